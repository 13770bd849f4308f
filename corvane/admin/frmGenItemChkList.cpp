/*
 * Runs a modal check list and gives its lines back as text for printing, saving and the clipboard.
 * The marks and texts live in the items of the List widget without a second copy, so checkAll,
 * editItemText and the getters work on the same data. printList, saveList and copyList share
 * outputLines. pvChooseColumns shows the expected order: set the texts and permissions, add the
 * lines, fit the width, run the dialog, then read the items back by index.
 */
#include "corvane/admin/frmGenItemChkList.h"

#include "common/ui/pvPrintStrings.h"
#include "common/ui/textListFile.h"

#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace admin {

TfrmGenItemChkList::TfrmGenItemChkList(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Item List"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 0);
    TopPanel = new QLabel(this);
    TopPanel->setWordWrap(true);
    layout->addWidget(TopPanel);
    List = new QListWidget(this);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(List, 1);
    bottom_ = new QWidget(this);
    bottom_->setFixedHeight(41);
    OKButton = new QPushButton(QStringLiteral("&OK"), bottom_);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), bottom_);
    OKButton->setDefault(true);
    layout->addWidget(bottom_);
    // The buttons end the dialog with the platform's result codes, because pvChooseColumns
    // compares exec() with mrOk.
    connect(OKButton, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });

    Popup = new QMenu(this);
    CheckAllAction =
        Popup->addAction(QStringLiteral("Select All Items (Check All)"), this, [this] { checkAll(true); });
    UncheckAllAction = Popup->addAction(QStringLiteral("De-Select All Items (Uncheck All)"), this,
                                        [this] { checkAll(false); });
    Popup->addSeparator();
    PrintAction =
        Popup->addAction(QStringLiteral("Print List to Default Printer"), this, [this] { printList(); });
    SaveAction = Popup->addAction(QStringLiteral("Save List to File"), this, [this] { saveList(); });
    CopyAction = Popup->addAction(QStringLiteral("Copy List to Clipboard"), this, [this] { copyList(); });
    EditSeparator = Popup->addSeparator();
    EditAction = Popup->addAction(QStringLiteral("Edit Item Text"), this, [this] { editItemText(); });
    connect(Popup, &QMenu::aboutToShow, this, [this] { updatePopup(); });
    // The position of a scroll area's context menu is given in viewport coordinates, so the
    // viewport does the mapping.
    connect(List, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Popup->exec(List->viewport()->mapToGlobal(pos)); });
    List->setFocus();
}

void TfrmGenItemChkList::addItem(const QString& text, bool checked, bool enabled) {
    auto* item = new QListWidgetItem(text, List);
    // ItemIsEditable is left out, so a double click opens no in-place editor and the user renames
    // lines through editItemText. Without ItemIsEnabled the user cannot toggle the line's check
    // either.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    if (enabled)
        flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmGenItemChkList::setTopText(const QString& text) {
    TopPanel->setText(text);
}

int TfrmGenItemChkList::count() const {
    return List->count();
}
QString TfrmGenItemChkList::itemText(int index) const {
    // index must be within 0 to count() - 1, because QListWidget::item returns null outside it;
    // the two getters below have the same precondition.
    return List->item(index)->text();
}
bool TfrmGenItemChkList::itemChecked(int index) const {
    return List->item(index)->checkState() == Qt::Checked;
}
bool TfrmGenItemChkList::itemEnabled(int index) const {
    return List->item(index)->flags() & Qt::ItemIsEnabled;
}

void TfrmGenItemChkList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Measured again once the window has its shown size; false keeps the showing from resizing it.
    pFitListWidth(false);
    List->setFocus();
}

void TfrmGenItemChkList::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeButtons();
}

void TfrmGenItemChkList::placeButtons() {
    // The pair stays centred, 7 pixels apart.
    const int w = OKButton->sizeHint().width(), h = OKButton->sizeHint().height();
    const int cw = CancelButton->sizeHint().width();
    const int bw = std::max(w, cw);
    // For a panel 300 wide and buttons of 75, left is (300 - 157) / 2 = 71, and Cancel starts at
    // 71 + 75 + 7 = 153.
    const int left = (bottom_->width() - (2 * bw + 7)) / 2;
    const int top = (bottom_->height() - h) / 2;
    OKButton->setGeometry(left, top, bw, h);
    CancelButton->setGeometry(left + bw + 7, top, bw, h);
}

// Compares the text widths with the viewport, allowing 15 pixels beside the text. With a viewport
// of 200 and one line of 300, required is 315, more than 185; with widen the window becomes 360
// wide if the screen has room, and the scroll bar stays off. If widening is not asked for, or the
// screen is too narrow, scrollRange_ keeps 315 and the scroll bar may appear. Lines that fit leave
// required at 0.
void TfrmGenItemChkList::pFitListWidth(bool widen) {
    scrollRange_ = 0;
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (List->count() == 0)
        return;
    const QFontMetrics fm(List->font());
    const int client = List->viewport()->width();
    int required = 0;
    for (int i = 0; i < List->count(); ++i) {
        const int w = fm.horizontalAdvance(List->item(i)->text());
        if (w > client - 15 && w > required)
            required = w + 15;
    }
    if (client - 15 >= required)
        return;
    if (widen) {
        const QScreen* s = screen() ? screen() : QApplication::primaryScreen();
        const int screenWidth = s ? s->geometry().width() : 0;
        if (screenWidth >= required + 45) {
            resize(required + 45, height());
            return;
        }
        resize(screenWidth - 20, height());
    }
    scrollRange_ = required;
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QStringList TfrmGenItemChkList::outputLines() const {
    QStringList lines;
    // Both prefixes are two characters long, so the text starts at the same character on checked
    // and unchecked lines.
    for (int i = 0; i < List->count(); ++i)
        lines << (itemChecked(i) ? QStringLiteral("X ") : QStringLiteral("  ")) + itemText(i);
    return lines;
}

void TfrmGenItemChkList::updatePopup() {
    const bool any = List->count() > 0;
    PrintAction->setEnabled(any && ui::fPrinterAvailable());
    CheckAllAction->setEnabled(any);
    UncheckAllAction->setEnabled(any);
    EditSeparator->setVisible(ItemEditAllowed);
    EditAction->setVisible(ItemEditAllowed);
    EditAction->setEnabled(List->currentItem() != nullptr && List->currentItem()->isSelected());
}

// Disabled lines keep their marks, since the caller fixed them and the commands for all lines must
// respect that.
void TfrmGenItemChkList::checkAll(bool checked) {
    for (int i = 0; i < List->count(); ++i)
        if (itemEnabled(i))
            List->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmGenItemChkList::printList() {
    const QString title =
        PrintTitlePrefix.isEmpty() ? windowTitle() : PrintTitlePrefix + ": " + windowTitle();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int pages = ui::printStringsStandard(outputLines(), List->font(), title);
    // The override is taken off before the message opens, or the wait cursor would stay on while
    // the user has to answer.
    QApplication::restoreOverrideCursor();
    platform::TimedMessageDlg(windowTitle() + QString::asprintf(": %d pages printed", pages),
                              platform::MsgDlgType::mtCustom, platform::mbOK, 0, platform::mrNone, this, 0);
}

void TfrmGenItemChkList::saveList() {
    platform::FileRequest request;
    request.kind = platform::FileRequestKind::Save;
    request.filter = QStringLiteral("Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*");
    request.defaultExtension = QStringLiteral("TXT");
    request.folder = platform::programFolder();
    request.owner = this;
    // A request confirmed without a file name is treated as cancelled.
    if (!platform::dialogs().chooseFile(request) || request.fileName.isEmpty())
        return;
    const QString name = request.fileName;
    QString error;
    if (!ui::writeTextListFile(name, outputLines(), &error))
        platform::TimedMessageDlg(QStringLiteral("Unable to save the list to ") + name + ": " + error,
                                  platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrNone, this,
                                  0);
}

void TfrmGenItemChkList::copyList() {
    ui::pCopyStringsToClipboard(outputLines());
}

bool pvChooseColumns(QWidget* owner, const QString& caption, std::vector<TCheckListItem>& items) {
    TfrmGenItemChkList dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setTopText(QStringLiteral("Checked items are displayed"));
    dialog.ItemEditAllowed = true;
    dialog.PrintTitlePrefix = QStringLiteral("Corvane 2");
    for (const TCheckListItem& item : items)
        dialog.addItem(item.caption, item.checked, item.enabled);
    // Fitting may resize the window, so it comes before the centring, which uses the final width.
    dialog.pFitListWidth(true);
    if (owner) {
        const QRect frame = owner->frameGeometry();
        dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    if (dialog.exec() != platform::mrOk)
        return false;
    // Line i belongs to items[i], as the lines were added in that order and are not sorted.
    // Captions may have been renamed, so the index is the link between the two; enabled is not the
    // user's to change and is left alone.
    for (int i = 0; i < dialog.count() && i < int(items.size()); ++i) {
        items[std::size_t(i)].caption = dialog.itemText(i);
        items[std::size_t(i)].checked = dialog.itemChecked(i);
    }
    return true;
}

void TfrmGenItemChkList::editItemText() {
    QListWidgetItem* item = List->currentItem();
    if (!ItemEditAllowed || !item)
        return;
    platform::InputRequest r;
    r.caption = QStringLiteral("Edit Item Text");
    r.prompt = QStringLiteral("Enter new Text");
    r.value = item->text();
    // An empty answer keeps the old text, so a line cannot lose its caption this way.
    if (platform::dialogs().inputQuery(r) && !r.value.isEmpty())
        item->setText(r.value);
}

} // namespace admin
