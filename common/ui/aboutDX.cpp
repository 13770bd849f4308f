/*
 * Builds the About box and turns its system information tree into text for a file or the printer.
 * The constructor gathers the machine's facts and puts them in the tree; after that the tree is
 * their store, and saving and printing read it back through treeAsText. Sections that a caller
 * adds therefore appear in both outputs too. SetInfo supplies the name and version that both
 * outputs quote, so it belongs before the window is shown. A failure to save or print goes to the
 * event log as well as to a message.
 */
#include "common/ui/aboutDX.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/monitors.h"
#include "common/ui/pvPrintStrings.h"
#include "common/ui/pvUtils.h"
#include "common/ui/textListFile.h"
#include "common/ui/waitCursor.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString stars = QString(70, '*');

// Passing the tree or the node as parent to an item's constructor both appends the item and hands
// over its ownership, so nothing here is deleted by hand.
QTreeWidgetItem* addNode(QTreeWidget* tree, const QString& title, const QStringList& lines) {
    auto* node = new QTreeWidgetItem(tree, {title});
    for (const QString& line : lines)
        new QTreeWidgetItem(node, {line});
    return node;
}

// Counts the parents up to the top. A top-level item has a null parent() and so depth 0; a line
// under a section has depth 1.
int depthOf(const QTreeWidgetItem* item) {
    int depth = 0;
    for (auto* p = item->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

} // namespace

// The optional facts are stored only when their routine returns true. Otherwise the optional stays
// empty, which fillSystemInfo takes as a section to leave out or a version to call unknown.
AboutSystemInfo machineSystemInfo() {
    AboutSystemInfo info;
    QString os;
    if (pvGetOSVersion(os))
        info.osVersion = os;
    info.computerName = pvGetComputerName();
    info.userName = pvGetUserName();
    // Only the owner of the registration lines is shown: no organisation, no product number.
    QStringList details;
    if (pvGetOSRegistrationInfo(details)) {
        // With no owner line among the details this list is present but empty, and fillSystemInfo
        // then adds nothing for it.
        QStringList owner;
        for (const QString& line : details)
            if (line.startsWith(QLatin1String("Registered Owner: ")))
                owner << line;
        info.osDetails = owner;
    }
    QStringList list;
    if (pvGetMemInfo(list))
        info.memory = list;
    if (pvGetMonitorInfo(list))
        info.display = list;
    if (pvGetProcessorInfo(list))
        info.processor = list;
    // Appears only under the display section, so it is not shown when the monitor query fails.
    info.colorDepth = pvGetColorDepthAsString();
    return info;
}

TfrmAboutDX::TfrmAboutDX(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAboutDX"));
    auto* outer = new QVBoxLayout(this);

    signature_ = new QLabel(this);
    signature_->setObjectName(QStringLiteral("LabelSignature"));
    QFont sig = signature_->font();
    sig.setBold(true);
    sig.setItalic(true);
    sig.setPointSize(20);
    signature_->setFont(sig);
    outer->addWidget(signature_);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Version:"), this));
    version_ = new QLabel(this);
    version_->setObjectName(QStringLiteral("LabelVersion"));
    versionRow->addWidget(version_, 1);
    outer->addLayout(versionRow);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("LabelNotice"));
    outer->addWidget(notice_);

    auto* group = new QGroupBox(QStringLiteral(" System Information "), this);
    auto* groupLayout = new QVBoxLayout(group);
    tree_ = new QTreeWidget(group);
    tree_->setObjectName(QStringLiteral("TreeSysInfo"));
    tree_->setHeaderHidden(true);
    tree_->setIndentation(20);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont treeFont(QStringLiteral("Arial"));
    treeFont.setPointSize(8);
    tree_->setFont(treeFont);
    // Without this policy the tree would not emit customContextMenuRequested, and the menu
    // connected to it below would not open.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    groupLayout->addWidget(tree_);
    outer->addWidget(group, 1);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    outer->addLayout(buttons);

    popup_ = new QMenu(this);
    popup_->addAction(QStringLiteral("Expand All"), this, &TfrmAboutDX::ExpandAll);
    popup_->addAction(QStringLiteral("Collapse All"), this, &TfrmAboutDX::CollapseAll);
    popup_->addSeparator();
    popup_->addAction(QStringLiteral("Save Info to File"), this, &TfrmAboutDX::SaveInfoToFile);
    print_ = popup_->addAction(QStringLiteral("Print Info (Default Printer)"), this, &TfrmAboutDX::PrintInfo);
    // Sets the state for callers that read printAction() before the menu has opened; aboutToShow
    // asks again each time, as a printer may come or go while the window exists.
    print_->setEnabled(fPrinterAvailable());
    connect(popup_, &QMenu::aboutToShow, this, [this] { print_->setEnabled(fPrinterAvailable()); });
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(tree_->viewport()->mapToGlobal(pos)); });

    resize(420, 460);
    // The tree must exist by now, since filling it starts by clearing it.
    fillSystemInfo(machineSystemInfo());
    setWindowTitle(QStringLiteral("About "));
}

// Clearing the tree also drops the sections added with AddInfoSection, so refill first and add
// sections afterwards.
void TfrmAboutDX::fillSystemInfo(const AboutSystemInfo& info) {
    tree_->clear();
    QStringList os{info.osVersion.value_or(QStringLiteral("Unknown")),
                   QStringLiteral("Computer Name: ") + info.computerName,
                   QStringLiteral("User Name: ") + info.userName};
    if (info.osDetails)
        os += *info.osDetails;
    addNode(tree_, QStringLiteral("Operating System"), os);
    if (info.memory)
        addNode(tree_, QStringLiteral("Memory Information"), *info.memory);
    if (info.display)
        addNode(tree_, QStringLiteral("Display Information"),
                *info.display + QStringList{QStringLiteral("--- Color Information ---"),
                                            QStringLiteral("Depth: ") + info.colorDepth});
    if (info.processor)
        addNode(tree_, QStringLiteral("Processor Information"), *info.processor);
}

void TfrmAboutDX::showEvent(QShowEvent* event) {
    // Runs at each showing, so a window that was closed and is shown again is centred anew.
    centreOverParentWindow(this);
    QDialog::showEvent(event);
}

// The name reaches further than the signature: it is the Product line of both outputs, part of the
// suggested file name and, through the window title, the title of the printout.
void TfrmAboutDX::SetInfo(const QString& name, const QString& version, const QString& notice) {
    setWindowTitle(QStringLiteral("About ") + name);
    signature_->setText(name);
    version_->setText(version);
    notice_->setText(notice);
}

void TfrmAboutDX::AddInfoSection(const QString& title, const QStringList& lines) {
    addNode(tree_, title, lines);
}

// Changes a copy of the label's present font, so the bold and italic set by the constructor stay.
void TfrmAboutDX::setSignatureSize(int points) {
    QFont f = signature_->font();
    f.setPointSize(points);
    signature_->setFont(f);
}

void TfrmAboutDX::ExpandAll() {
    tree_->expandAll();
}

void TfrmAboutDX::CollapseAll() {
    tree_->collapseAll();
}

QStringList TfrmAboutDX::treeAsText() const {
    QStringList out;
    // The iterator visits each node before its children and takes in collapsed branches, so the
    // text does not depend on what is expanded. A section "Memory" with one line "Total" gives an
    // empty line, "Memory", then "Total" after five blanks.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const int depth = depthOf(*it);
        if (depth == 0)
            out << QString();
        out << QString(5 * depth, ' ') + (*it)->text(0);
    }
    return out;
}

QStringList TfrmAboutDX::infoFileLines() const {
    QStringList out{stars,
                    QString(),
                    QStringLiteral("Product: ") + signature_->text(),
                    QStringLiteral("Version: ") + version_->text(),
                    QString(),
                    stars};
    // treeAsText begins with its own empty line, so none is added before it. With an empty tree
    // the whole block is skipped, which avoids a second row of stars with nothing above it.
    if (tree_->topLevelItemCount() > 0)
        out << treeAsText() << QString() << stars;
    out << QString() << QStringLiteral("Time Stamp: ") + platform::DateTimeToStr(platform::Now()) << QString()
        << stars;
    return out;
}

QStringList TfrmAboutDX::printLines() const {
    QStringList out{QString(), QStringLiteral("Product: ") + signature_->text(),
                    QStringLiteral("Version: ") + version_->text()};
    // No test for an empty tree is needed here: an empty list adds nothing.
    out << treeAsText() << QString()
        << QStringLiteral("Time Stamp: ") + platform::DateTimeToStr(platform::Now());
    return out;
}

void TfrmAboutDX::SaveInfoToFile() {
    const QString path = platform::PromptForFileName(
        platform::FileRequestKind::Save, QStringLiteral("Save Application Info"),
        QStringLiteral("Text File (*.TXT)|*.TXT|All Files (*.*)|*.*"), QStringLiteral("TXT"),
        platform::programFolder(), signature_->text() + QStringLiteral("_Info.txt"), true, this);
    // An empty path means that no file was chosen, and the command ends without a message.
    if (path.isEmpty())
        return;
    bool ok = false;
    QString error;
    {
        // The inner block destroys the wait cursor before a warning can open.
        WaitCursor wait;
        ok = writeTextListFile(path, infoFileLines(), &error);
    }
    if (!ok) {
        eventlog::pLogEvent(QStringLiteral("AboutDX"),
                            QStringLiteral("Unable to save %1: %2 [SaveInfoToFile]").arg(path, error), 0);
        platform::ShowWarning(QStringLiteral("Unable to save the file.\n\rFilename: ") + path, this);
    }
}

void TfrmAboutDX::PrintInfo() {
    int pages = 0;
    QString error;
    {
        WaitCursor wait;
        pages = printStringsStandard(printLines(), tree_->font(), windowTitle(), 0.5, &error);
    }
    // A negative count signals failure, and error then holds the text to show. Zero counts as
    // success and is reported as "0 pages printed".
    if (pages < 0) {
        eventlog::pLogEvent(QStringLiteral("AboutDX"), error + QStringLiteral(" [PrintInfo]"), 0);
        platform::MessageDlg(error, platform::MsgDlgType::mtError, platform::mbOK);
        return;
    }
    platform::MessageDlg(QString::asprintf("%d pages printed", pages), platform::MsgDlgType::mtCustom,
                         platform::mbOK);
}

} // namespace ui
