/*
 * Shows a list of texts in a dialog and prints, saves or copies it from a pop-up menu. The list
 * widget itself holds the texts, and the three commands read them back through items(). Width
 * fitting runs when the caller asks for it and again at each showing, the second time without
 * resizing the window. Printing and saving log their failures and report them in a message.
 */
#include "common/ui/genItemList.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/pvPrintStrings.h"
#include "common/ui/textListFile.h"
#include "common/ui/waitCursor.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ui {

namespace {
// The room the list's frame, its scroll bar and the side panels take beside the widest text.
constexpr int itemMargin = 15;
constexpr int windowMargin = 45;

} // namespace

TfrmGenItemList::TfrmGenItemList(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmGenItemList"));
    setWindowTitle(QStringLiteral("Item List"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    top_ = new QLabel(this);
    top_->setObjectName(QStringLiteral("PanelTop"));
    top_->setAlignment(Qt::AlignCenter);
    top_->setMinimumHeight(30);
    outer->addWidget(top_);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(10, 0, 10, 0); // the two 10-pixel side panels
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListBox"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    middle->addWidget(list_);
    outer->addLayout(middle, 1);

    bottom_ = new QWidget(this);
    bottom_->setObjectName(QStringLiteral("PanelBottom"));
    bottom_->setFixedHeight(41);
    ok_ = new QPushButton(QStringLiteral("&OK"), bottom_);
    ok_->setObjectName(QStringLiteral("BtnOK"));
    ok_->resize(75, 25);
    outer->addWidget(bottom_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    popup_ = new QMenu(this);
    print_ =
        popup_->addAction(QStringLiteral("Print List to Default Printer"), this, &TfrmGenItemList::printList);
    save_ = popup_->addAction(QStringLiteral("Save List to File"), this, &TfrmGenItemList::saveList);
    copy_ = popup_->addAction(QStringLiteral("Copy List to Clipboard"), this, &TfrmGenItemList::copyList);
    connect(popup_, &QMenu::aboutToShow, this, [this] { print_->setEnabled(fPrinterAvailable()); });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(list_->viewport()->mapToGlobal(pos)); });
    print_->setEnabled(fPrinterAvailable());
    // Comes last because resizeEvent uses ok_ and bottom_.
    resize(400, 300);
}

void TfrmGenItemList::setTopPanelCaption(const QString& caption) {
    top_->setText(caption);
}

// Replaces the whole list but does not refit the width; call AdjustWidthToItems afterwards if the
// window should grow.
void TfrmGenItemList::setItems(const QStringList& items) {
    list_->clear();
    list_->addItems(items);
}

QStringList TfrmGenItemList::items() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        out << list_->item(i)->text();
    return out;
}

int TfrmGenItemList::listClientWidth() const {
    // Before the first showing the list may not have its final size yet, so the layout is made to
    // apply now; otherwise the width measured would be out of date.
    if (layout())
        layout()->activate();
    return list_->width() - 2 * list_->frameWidth();
}

void TfrmGenItemList::setScrollWidth(int width) {
    scrollWidth_ = width;
    // The number is only kept for scrollWidth(). The list works out its own scroll range, and the
    // policy merely allows or forbids the bar.
    list_->setHorizontalScrollBarPolicy(width > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TfrmGenItemList::AdjustWidthToItems(bool growWindow) {
    // Forgets the result of an earlier run, so the early returns below leave a list that does not
    // scroll.
    setScrollWidth(0);
    if (list_->count() == 0)
        return;
    const int client = listClientWidth();
    const QFontMetrics fm = list_->fontMetrics();
    int needed = 0;
    for (int i = 0; i < list_->count(); ++i) {
        const int w = fm.horizontalAdvance(list_->item(i)->text());
        // needed stays 0 while the texts fit. With a client width of 300 the limit is 285, so a
        // single text of 320 gives needed = 335.
        if (w > client - itemMargin && w > needed)
            needed = w + itemMargin;
    }
    if (needed <= client - itemMargin)
        return;
    if (!growWindow) {
        setScrollWidth(needed);
        return;
    }
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, the width is set equal to what is wanted, so the test below takes the
    // growing branch.
    const int screenWidth = screen ? screen->geometry().width() : needed + windowMargin;
    // A needed width of 335 makes the window 335 + 45 = 380 wide. On a narrower screen the window
    // stops 20 pixels short of the screen's width and the list scrolls for the rest.
    if (screenWidth < needed + windowMargin) {
        resize(screenWidth - 20, height());
        setScrollWidth(needed);
    } else {
        resize(needed + windowMargin, height());
    }
}

// Used only in the printed title; the visible panel is set by setTopPanelCaption.
void TfrmGenItemList::SetTopText(const QString& text) {
    if (text != topText_)
        topText_ = text;
}

void TfrmGenItemList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Passes false so that showing does not change the window's size; growing has to be requested
    // before. A window grown for its texts normally measures as wide enough here and needs no
    // scrolling.
    AdjustWidthToItems(false);
}

void TfrmGenItemList::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The bottom panel has no layout, so the button is centred by hand: at a width of 400 it goes
    // to (400 - 75) / 2 = 162 across and (41 - 25) / 2 = 8 down.
    ok_->move((bottom_->width() - ok_->width()) / 2, (bottom_->height() - ok_->height()) / 2);
}

void TfrmGenItemList::printList() {
    // A top text "Studio" with the caption "Item List" prints as "Studio: Item List"; without a
    // top text the caption stands alone.
    const QString title =
        topText_.isEmpty() ? windowTitle() : topText_ + QStringLiteral(": ") + windowTitle();
    int pages = 0;
    QString error;
    {
        WaitCursor wait;
        pages = printStringsStandard(items(), list_->font(), title, stdBottomMargin, &error);
    }
    // Below zero means failure, with the reason in error; zero is still reported as a page count.
    if (pages < 0) {
        eventlog::pLogEvent(QStringLiteral("GenItemList"), error + QStringLiteral(" [printList]"), 0);
        platform::MessageDlg(error, platform::MsgDlgType::mtError, platform::mbOK);
        return;
    }
    platform::MessageDlg(windowTitle() + QString::asprintf(": %d page(s) printed", pages),
                         platform::MsgDlgType::mtInformation, platform::mbOK);
}

void TfrmGenItemList::saveList() {
    const QString path =
        platform::PromptForFileName(platform::FileRequestKind::Save, QString(),
                                    QStringLiteral("Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*"),
                                    QStringLiteral("TXT"), platform::programFolder(), QString(), false, this);
    // No file chosen: nothing is written and nothing is said. A successful save is silent too.
    if (path.isEmpty())
        return;
    QString error;
    if (!writeTextListFile(path, items(), &error)) {
        // The two-argument arg() fills both places at once, so a "%2" inside the path is not taken
        // for a place to fill.
        const QString text = QStringLiteral("Unable to save the list to %1: %2").arg(path, error);
        eventlog::pLogEvent(QStringLiteral("GenItemList"), text + QStringLiteral(" [saveList]"), 0);
        platform::MessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK);
    }
}

void TfrmGenItemList::copyList() {
    pCopyStringsToClipboard(items());
}

} // namespace ui
