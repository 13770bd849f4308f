/*
 * Builds and fills the engine's About dialog and supplies its version text, notice text and two
 * small pictures, which are drawn in code. The constructor lays out the widgets and fills the
 * system tree at once, while product, version and notice stay blank or unknown until pSetDisplay
 * is called. The tree is rebuilt by pDoSystemInfoFrom, which relies on the first node made in the
 * constructor and adds the other sections after it.
 */
#include "durnell/shell/frmAbout.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace durnell {

// Fixed when the program is built: the macro must be a string literal, as QStringLiteral accepts
// nothing else.
QString engineVersionText() {
    return QStringLiteral(DURNELL_FILE_VERSION);
}

QString engineNoticeText() {
    return QStringLiteral("Audio engine of the Corvane on-air system");
}

QPixmap aptxLogoPicture() {
    QPixmap pix(120, 40);
    pix.fill(QColor(0, 0, 128));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    // Sized in pixels, not points, so the text keeps its proportion to the 40-pixel picture
    // whatever the screen's resolution.
    f.setPixelSize(24);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pix.rect(), Qt::AlignCenter, QStringLiteral("apt-X"));
    return pix;
}

QPixmap waveLogoPicture() {
    QPixmap pix(120, 40);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    QPainterPath wave;
    wave.moveTo(0, 20);
    // A sine around the middle line, y = 20, that dies away to the right. It swings by less than
    // 14 and so stays between 6 and 34: at x = 9 the line is near y = 7.5, while at the right edge
    // the swing is down to about 3. The minus sign turns the first half-wave upwards, as y grows
    // downwards.
    for (int x = 1; x < 120; ++x)
        wave.lineTo(x, 20 - 14 * std::sin(x / 6.0) * std::exp(-x / 80.0));
    p.drawPath(wave);
    return pix;
}

// Every widget gets a parent here or through its layout, so the dialog frees them all and the
// members are plain pointers into that tree.
TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("frmAbout"));
    setFixedSize(342, 361);
    auto* outer = new QVBoxLayout(this);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    signature_ = new QLabel(top);
    signature_->setObjectName(QStringLiteral("fcLabelSignature"));
    QFont sig(QStringLiteral("Arial"));
    sig.setBold(true);
    sig.setPixelSize(27);
    signature_->setFont(sig);
    signature_->setStyleSheet(QStringLiteral("color: #000080"));
    left->addWidget(signature_);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Version:"), top));
    version_ = new QLabel(QStringLiteral("Unknown"), top);
    version_->setObjectName(QStringLiteral("LabelVersion"));
    versionRow->addWidget(version_, 1);
    left->addLayout(versionRow);
    topLayout->addLayout(left, 1);
    notice_ = new QLabel(top);
    notice_->setObjectName(QStringLiteral("LabelNotice"));
    notice_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    notice_->setWordWrap(true);
    topLayout->addWidget(notice_, 1, Qt::AlignTop | Qt::AlignRight);
    outer->addWidget(top);

    auto* group = new QGroupBox(QStringLiteral(" System Information "), this);
    auto* groupLayout = new QVBoxLayout(group);
    tree_ = new QTreeWidget(group);
    tree_->setObjectName(QStringLiteral("TVSysInfo"));
    tree_->setHeaderHidden(true);
    tree_->setIndentation(20);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy the tree does not send customContextMenuRequested, and the menu
    // connected below would not open.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // This node must exist before pDoSystemInfo runs, as the fill takes it as top-level item 0 and
    // does not create it.
    new QTreeWidgetItem(tree_, {QStringLiteral("Operatiing System")});
    groupLayout->addWidget(tree_);
    outer->addWidget(group, 1);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMnuTreeView"));
    popup_->addAction(QStringLiteral("Expand All"), this, &TfrmAbout::puExpandAllNodesClick);
    popup_->addAction(QStringLiteral("Collapse All"), this, &TfrmAbout::puCollapseAllNodesClick);
    // The signal's position is relative to the tree's viewport, so it is mapped from there and not
    // from the tree itself.
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(tree_->viewport()->mapToGlobal(pos)); });

    logo_ = new QWidget(this);
    logo_->setObjectName(QStringLiteral("PanelLogo"));
    auto* logoLayout = new QHBoxLayout(logo_);
    auto* leftPicture = new QLabel(logo_);
    leftPicture->setPixmap(aptxLogoPicture());
    auto* rightPicture = new QLabel(logo_);
    rightPicture->setPixmap(waveLogoPicture());
    logoLayout->addWidget(leftPicture);
    logoLayout->addStretch();
    logoLayout->addWidget(rightPicture);
    // Hidden until pSetDisplay asks for the pictures.
    logo_->hide();
    outer->addWidget(logo_);

    auto* bottom = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    // Lets Enter close the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addStretch();
    outer->addLayout(bottom);

    // FormCreate.
    pDoSystemInfo();
    setWindowTitle(QStringLiteral("About "));
}

// Can be called again at any time: each call replaces all the texts and shows or hides the
// pictures, and leaves the system tree alone.
void TfrmAbout::pSetDisplay(const QString& product, const QString& version, const QString& notice,
                            bool showLogo) {
    setWindowTitle(QStringLiteral("About ") + product);
    signature_->setText(product);
    version_->setText(version);
    notice_->setText(notice);
    logo_->setVisible(showLogo);
}

void TfrmAbout::pDoSystemInfo() {
    pDoSystemInfoFrom(readEngineSystemTexts());
}

// Can be repeated without doubling entries. Item 1 is removed until only the first node is left,
// since the later nodes move up each time; the first node stays and loses only its children.
void TfrmAbout::pDoSystemInfoFrom(const EngineSystemTexts& texts) {
    // The tree starts again from its first node.
    while (tree_->topLevelItemCount() > 1)
        delete tree_->takeTopLevelItem(1);
    QTreeWidgetItem* os = tree_->topLevelItem(0);
    // takeChildren only detaches the items, which then belong to the caller and have to be
    // deleted.
    qDeleteAll(os->takeChildren());
    QString version;
    new QTreeWidgetItem(os, {osVersionFrom(texts, version) ? version : QStringLiteral("Unknown")});
    QStringList lines;
    // The registration lines are read by this call itself and do not come from the texts passed
    // in, unlike the version, memory and processor lines.
    if (pvGetOSRegistrationInfo(lines))
        for (const QString& line : lines)
            new QTreeWidgetItem(os, {line});
    // Called only after a reader has succeeded, so a section without data leaves no empty heading
    // in the tree.
    auto section = [this](const QString& title, const QStringList& children) {
        auto* node = new QTreeWidgetItem(tree_, {title});
        for (const QString& line : children)
            new QTreeWidgetItem(node, {line});
    };
    if (memInfoFrom(texts, lines))
        section(QStringLiteral("Memory Information"), lines);
    if (processorInfoFrom(texts, lines))
        section(QStringLiteral("Processor Information"), lines);
}

void TfrmAbout::puExpandAllNodesClick() {
    tree_->expandAll();
}

void TfrmAbout::puCollapseAllNodesClick() {
    tree_->collapseAll();
}

} // namespace durnell
