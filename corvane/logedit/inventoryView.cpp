/*
 * Shows the cart inventory as a table that can be filtered, sorted, searched by typing, dragged
 * from and printed. Data runs from the logs' inventory array through a model that copies nothing,
 * then through a proxy that filters and sorts, to the table. Table rows are therefore proxy rows,
 * while record() takes array rows, and code crossing between them must map. Playing, editing,
 * clipboard and inventory update are callbacks set from outside, and an unset one is skipped. The
 * last current cart is remembered by its text, so that pLoadInvRV can select it again after the
 * array was replaced.
 */
#include "corvane/logedit/inventoryView.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logPrint.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace logedit {

namespace {

// Indexed by column number for both the screen header and the printed one, so an entry's place
// decides which column it heads.
const char* const kCaptions[InvFieldCount] = {"Cart",     "Description", "Log Length", "Length",
                                              "Aux Mark", "Beg Date",    "End Date"};

QString dateText(platform::TDateTime day) {
    return platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), day);
}

} // namespace

// ---- model and filter

void TInventoryModel::reload() {
    // The records are not held here, so the reset is what tells proxy and table to drop their
    // indexes and read everything again.
    beginResetModel();
    shown_ = true;
    endResetModel();
}

// Only the display is emptied; the inventory array itself is not touched.
void TInventoryModel::clear() {
    beginResetModel();
    shown_ = false;
    endResetModel();
}

// Null stands for no array or a row outside it, including the -1 of an invalid index, which is why
// data() needs no check of its own. The pointer leads into the array and must not be kept beyond
// its replacement.
const formats::TRiboInvRec* TInventoryModel::record(int row) const {
    const formats::TRiboInvArray* inv = inventory();
    return inv && row >= 0 && row < int(inv->size()) ? &(*inv)[size_t(row)] : nullptr;
}

int TInventoryModel::rowCount(const QModelIndex& parent) const {
    const formats::TRiboInvArray* inv = inventory();
    return parent.isValid() || !inv ? 0 : int(inv->size());
}

int TInventoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : InvFieldCount;
}

QVariant TInventoryModel::data(const QModelIndex& index, int role) const {
    const formats::TRiboInvRec* r = record(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ifCart:
            return r->cartText();
        case ifDescription:
            return r->descText();
        case ifLogLength:
            return r->logLenText();
        case ifLength:
            return formats::TpvRiboInventory::ftarnCalcTimeStr(r->Length);
        case ifAuxMark:
            return formats::TpvRiboInventory::ftarnCalcTimeStr(r->AuxMark);
        case ifBegDate:
            return dateText(formats::TpvRiboInventory::ftarnCalcBegDate(r->BegDate));
        case ifEndDate:
            return dateText(formats::TpvRiboInventory::ftarnCalcEndDate(r->EndDate));
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (index.column() == ifCart || index.column() == ifLogLength)
            return QVariant(Qt::AlignHCenter | Qt::AlignVCenter);
        // The cart and log length columns were centred above, so this takes the lengths and dates
        // from ifLength onwards.
        if (index.column() >= ifLength)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The state is worked out from the clock at each request, so a row can change colour at a
        // later repaint without a reload.
        switch (OvcDataRptViewInvDrawViewFieldEx(*r, platform::Now())) {
        case TInvColour::Future:
            return QColor(0, 128, 0);
        case TInvColour::Expired:
            return QColor(Qt::red);
        default:
            return {};
        }
    case Qt::FontRole: {
        // The same test as for the colour, so exactly the coloured rows are bold.
        if (OvcDataRptViewInvDrawViewFieldEx(*r, platform::Now()) == TInvColour::None)
            return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    default:
        return {};
    }
}

QVariant TInventoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= InvFieldCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QLatin1String(kCaptions[section]);
}

bool OvcDataRptViewInvFilter(const formats::TRiboInvRec& rec, int filter, const QStringList& masks,
                             platform::TDateTime now) {
    // The numbers are the positions in viewTitles(): 1 expired, 2 future, 3 by cart masks.
    // Position 0 and unknown numbers let every record pass. The dates are compared with the full
    // time, not with the start of the day.
    switch (filter) {
    case 1:
        return now > formats::TpvRiboInventory::ftarnCalcEndDate(rec.EndDate);
    case 2:
        return now < formats::TpvRiboInventory::ftarnCalcBegDate(rec.BegDate);
    case 3:
        // Without masks each cart passes, so a category that has none shows the whole inventory.
        return masks.isEmpty() || settings::fCartMatchesMaskList(rec.cartText(), masks);
    default:
        return true;
    }
}

TInvColour OvcDataRptViewInvDrawViewFieldEx(const formats::TRiboInvRec& rec, platform::TDateTime now) {
    // The time of day is cut off so that whole days are compared: at 45000.75 the day is 45000, an
    // end date of 45000 is still valid and 44999 has expired.
    const double day = std::floor(now);
    if (formats::TpvRiboInventory::ftarnCalcBegDate(rec.BegDate) > day)
        return TInvColour::Future;
    if (formats::TpvRiboInventory::ftarnCalcEndDate(rec.EndDate) < day)
        return TInvColour::Expired;
    return TInvColour::None;
}

TInventoryFilter::TInventoryFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

// Invalidating makes the proxy judge the rows again at once. The masks stay stored while another
// filter is chosen.
void TInventoryFilter::setFilterIndex(int filter) {
    filter_ = filter;
    invalidateFilter();
}

void TInventoryFilter::setMasks(const QStringList& masks) {
    masks_ = masks;
    invalidateFilter();
}

bool TInventoryFilter::filterAcceptsRow(int row, const QModelIndex&) const {
    // The cast is unchecked, so the source model must be a TInventoryModel. The clock is read for
    // each row, but a row is judged only when the filter runs, not as time passes.
    const auto* m = static_cast<const TInventoryModel*>(sourceModel());
    const formats::TRiboInvRec* r = m ? m->record(row) : nullptr;
    return r && OvcDataRptViewInvFilter(*r, filter_, masks_, platform::Now());
}

bool TInventoryFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* m = static_cast<const TInventoryModel*>(sourceModel());
    // The proxy passes source indexes here, so their rows go to record() without mapping.
    const formats::TRiboInvRec* a = m->record(left.row());
    const formats::TRiboInvRec* b = m->record(right.row());
    if (!a || !b)
        return false;
    // Lengths and dates are compared by their stored values because their texts sort wrongly:
    // "12/31/2023" would come after "01/01/2024". The other columns use the proxy's default
    // comparison.
    switch (left.column()) {
    case ifLength:
        return a->Length < b->Length;
    case ifAuxMark:
        return a->AuxMark < b->AuxMark;
    case ifBegDate:
        return a->BegDate < b->BegDate;
    case ifEndDate:
        return a->EndDate < b->EndDate;
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
}

// ---- the table

TInventoryTable::TInventoryTable(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("OvcDataRptViewInv"));
    setToolTip(QStringLiteral("Click on a column header to sort by that column"));
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
}

// Keys typed within 1500 ms of each other build one prefix: "1" and then "2" look for "12", but
// after a longer pause the "2" starts afresh. The search begins at the top row in the displayed
// order, ignores case and leaves the current row alone if nothing matches.
void TInventoryTable::typeSearch(const QString& text) {
    // The timer is invalid until the first key, which therefore starts with an empty prefix.
    if (!lastKey_.isValid() || lastKey_.elapsed() > 1500)
        typed_.clear();
    lastKey_.restart();
    typed_ += text;
    QAbstractItemModel* m = model();
    if (!m)
        return;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex i = m->index(row, ifCart);
        if (i.data().toString().startsWith(typed_, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            scrollTo(i);
            return;
        }
    }
}

void TInventoryTable::keyPressEvent(QKeyEvent* event) {
    // The owner's shortcuts come first; a key they take reaches neither the search nor the table.
    if (keyDown && keyDown(event->key(), event->modifiers()))
        return;
    const QString text = event->text();
    // Arrow keys have no text and Enter has no printable one, so these and the Ctrl and Alt
    // combinations go on to the table's own handling.
    if (!text.isEmpty() && text[0].isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeSearch(text);
        return;
    }
    QTableView::keyPressEvent(event);
}

// A drag begins with the press itself and carries the cart text of the current row, whichever
// column was clicked.
void TInventoryTable::OvcDataRptViewInvMouseDown(Qt::MouseButton button, bool doubleClick) {
    if (button == Qt::LeftButton && !doubleClick && currentIndex().isValid() && startDrag)
        startDrag(model()->index(currentIndex().row(), ifCart).data().toString());
}

void TInventoryTable::mousePressEvent(QMouseEvent* event) {
    // The base class must run first, because it makes the clicked row current and the drag reads
    // the current row.
    QTableView::mousePressEvent(event);
    OvcDataRptViewInvMouseDown(event->button(), false);
}

void TInventoryTable::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // The flag keeps the second press of a double click from starting another drag.
    OvcDataRptViewInvMouseDown(event->button(), true);
}

// ---- the view

const QStringList& TInventoryView::viewTitles() {
    // The position of a title is passed on as the filter number, so the order must agree with the
    // cases in OvcDataRptViewInvFilter.
    static const QStringList t{"All Carts", "Expired Carts", "Future Carts", "User Filters"};
    return t;
}

const QStringList& TInventoryView::viewNames() {
    // Matched to viewTitles() by position, so both lists must keep the same order and length.
    static const QStringList n{"AllCarts", "ExpCarts", "FutCarts", "UserCarts"};
    return n;
}

TInventoryView::TInventoryView(TMainLogs& logs, QWidget* parent)
    : QGroupBox(QStringLiteral(" Inventory View "), parent), logs_(logs) {
    setObjectName(QStringLiteral("GroupBoxInventory"));
    auto* layout = new QVBoxLayout(this);
    auto* combos = new QHBoxLayout;
    viewCombo_ = new QComboBox(this);
    viewCombo_->setObjectName(QStringLiteral("OvcViewComboBox1"));
    viewCombo_->addItems(viewTitles());
    maskCombo_ = new QComboBox(this);
    maskCombo_->setObjectName(QStringLiteral("OvcCBMasks"));
    maskCombo_->setToolTip(QStringLiteral("Cart Filters"));
    maskCombo_->hide();
    combos->addWidget(viewCombo_);
    combos->addWidget(maskCombo_, 1);
    layout->addLayout(combos);
    table_ = new TInventoryTable(this);
    // The model gets a function instead of a pointer, so it can ask for the array afresh after a
    // replacement.
    model_.setSource([this] { return logs_.arrays().inventory(); });
    filter_.setSourceModel(&model_);
    table_->setModel(&filter_);
    // setModel gives the table a new selection model, so this connection has to come after it.
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { currentItemChanged(); });
    table_->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's indicator; column -1 returns the rows to the
    // array's order until a header is clicked.
    table_->sortByColumn(-1, Qt::AscendingOrder);
    layout->addWidget(table_, 1);

    popup_ = new QMenu(this);
    // These texts are also the keys that action() looks up, here and in puRVPopupPopup, so a
    // changed text must be changed in each place.
    for (const char* item : {"Print Inventory", "Play Cart (Channel 1)", "Play Cart (Channel 2)",
                             "Play Cart (Channel 3)", "Edit Cart Information", "Add Cart to Clipboard",
                             "Manually Update Local Inventory", "Load Inventory"})
        popup_->addAction(QLatin1String(item));
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(table_->viewport()->mapToGlobal(at)); });
    // The states are refreshed just before the menu appears, as the current item and the settings
    // may have changed since the last time.
    connect(popup_, &QMenu::aboutToShow, this, [this] { puRVPopupPopup(); });
    connect(action("Print Inventory"), &QAction::triggered, this, [this] { pmnuPrintInventoryClick(); });
    // The callback counts channels from 0, the menu from 1: "Play Cart (Channel 1)" passes channel
    // 0.
    for (int channel = 0; channel < 3; ++channel)
        connect(action(QStringLiteral("Play Cart (Channel %1)").arg(channel + 1)), &QAction::triggered, this,
                [this, channel] {
                    if (pPlayInvCart && !currentCart().isEmpty())
                        pPlayInvCart(currentCart(), channel);
                });
    connect(action("Edit Cart Information"), &QAction::triggered, this, [this] {
        if (editCartHeader && !currentCart().isEmpty())
            editCartHeader(currentCart());
    });
    connect(action("Add Cart to Clipboard"), &QAction::triggered, this,
            [this] { puMnuAddToClipboardClick(); });
    connect(action("Manually Update Local Inventory"), &QAction::triggered, this, [this] {
        if (forceInvUpdate)
            forceInvUpdate();
    });
    connect(action("Load Inventory"), &QAction::triggered, this, [this] { logs_.LoadInventory1Click(); });
    table_->keyDown = [this](int key, Qt::KeyboardModifiers modifiers) {
        return OvcDataRptViewInvKeyDown(key, modifiers);
    };
    // A double click plays on channel 0, the menu's Channel 1, and only while playOnDoubleClick is
    // set.
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] {
        if (playOnDoubleClick && pPlayInvCart && !currentCart().isEmpty())
            pPlayInvCart(currentCart(), 0);
    });
    // Connected after the combo was filled, so adding the titles does not run the handler during
    // construction.
    connect(viewCombo_, &QComboBox::currentIndexChanged, this, [this] { OvcViewComboBox1SelectionChange(); });
    connect(maskCombo_, &QComboBox::currentIndexChanged, this, [this] { OvcCBMasksSelectionChange(); });

    setAcceptDrops(true);
    // Over the table, drag events go to its viewport and not to the group box. The viewport must
    // accept drops and be filtered for the view to see them.
    table_->viewport()->setAcceptDrops(true);
    table_->viewport()->installEventFilter(this);
}

bool TInventoryView::eventFilter(QObject* watched, QEvent* event) {
    // A handled drag event ends here, so the table's own drag handling does not answer it
    // differently.
    if (watched == table_->viewport() && OvcDataRptViewInvDragOver(event))
        return true;
    return QGroupBox::eventFilter(watched, event);
}

void TInventoryView::dragEnterEvent(QDragEnterEvent* event) {
    GroupBoxFiltersDragOver(event);
}

void TInventoryView::dragMoveEvent(QDragMoveEvent* event) {
    GroupBoxFiltersDragOver(event);
}

void TInventoryView::dragLeaveEvent(QDragLeaveEvent* event) {
    GroupBoxFiltersDragOver(event);
}

void TInventoryView::dropEvent(QDropEvent* event) {
    GroupBoxFiltersDragOver(event);
}

bool TInventoryView::OvcDataRptViewInvDragOver(QEvent* event) {
    return dragOverInventory(event);
}

bool TInventoryView::GroupBoxFiltersDragOver(QEvent* event) {
    return dragOverInventory(event);
}

// Shared by the viewport's event filter and the group box's own handlers, so a drag behaves alike
// over both. The result is true for the four drag events, even when the drag is refused, and false
// for others.
bool TInventoryView::dragOverInventory(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        TLogDay day = TLogDay::Today;
        int row = 0;
        // The view takes no drop: the drag is refused, but a row of today's grid keeps the
        // move events coming (an ignored enter would end them) so that the timer runs on.
        if (dragScroller && fReadLogRowMimeData(drag->mimeData(), day, row) && day == TLogDay::Today) {
            scrollingDrag_ = true;
            // Move events arrive continuously, and a timer that already runs must not be started
            // again by each of them.
            if (!dragScroller->dragTimer()->isActive())
                dragScroller->startDragTimer(1);
            if (event->type() == QEvent::DragEnter)
                drag->acceptProposedAction();
            else
                drag->ignore();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        // The flag is set only by a row of today's grid, so the end of any other drag leaves the
        // scroller alone.
        if (scrollingDrag_ && dragScroller)
            dragScroller->OvcLogTableEndDrag();
        scrollingDrag_ = false;
        return true;
    case QEvent::Drop:
        static_cast<QDropEvent*>(event)->ignore();
        // A drop here is refused but still ends the drag, and no leave event follows it, so the
        // scroller is stopped here as well.
        if (scrollingDrag_ && dragScroller)
            dragScroller->OvcLogTableEndDrag();
        scrollingDrag_ = false;
        return true;
    default:
        return false;
    }
}

void TInventoryView::puMnuAddToClipboardClick() {
    if (pAddInvCartToClipboard && !currentCart().isEmpty())
        pAddInvCartToClipboard(currentCart());
}

bool TInventoryView::OvcDataRptViewInvKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The modifiers must be exactly Ctrl; Ctrl+Shift+A is passed on. Ctrl+A counts as handled even
    // without a current cart, which keeps it from the table's own select-all.
    if (key != Qt::Key_A || modifiers != Qt::ControlModifier)
        return false;
    puMnuAddToClipboardClick();
    return true;
}

// Finds an item by its exact text, null if there is none. Callers use the result directly, so they
// must pass a text from the constructor's list.
QAction* TInventoryView::action(const QString& text) const {
    for (QAction* a : popup_->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

QString TInventoryView::currentCart() const {
    const QModelIndex i = table_->currentIndex();
    // The table's index belongs to the proxy, so the cart is read through filter_. The row's cart
    // column is used whichever cell is current.
    return i.isValid() ? filter_.index(i.row(), ifCart).data().toString() : QString();
}

void TInventoryView::currentItemChanged() {
    // The cart is taken while the item is current, so that a refill after the array was
    // replaced needs nothing of the old array.
    if (const QString cart = currentCart(); !cart.isEmpty())
        rememberedCart_ = cart;
}

void TInventoryView::pLoadInvRV() {
    // The wait cursor needs a QApplication; under a plain QCoreApplication the list is still
    // loaded, without it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        OvcDataRptViewInvSignalBusy(true);
    table_->setUpdatesEnabled(false);
    model_.reload();
    eventlog::pLogEvent(QStringLiteral("pLoadInvRV"), QStringLiteral("Inventory report view updated."),
                        eventlog::llDebug);
    table_->setUpdatesEnabled(true);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        OvcDataRptViewInvSignalBusy(false);
    // The reset in reload() dropped the current item, so the selection can be restored only after
    // it.
    OvcDataRptViewInvEnumerate();
}

void TInventoryView::pClearInventoryView() {
    model_.clear();
}

void TInventoryView::OvcDataRptViewInvEnumerate() {
    const formats::TRiboInvArray* inv = model_.inventory();
    if (rememberedCart_.isEmpty() || !inv)
        return;
    // The records are compared as they are stored, and only the item found is mapped into the
    // view's order.
    for (size_t row = 0; row < inv->size(); ++row) {
        if ((*inv)[row].cartText() != rememberedCart_)
            continue;
        // A cart that the filter hides maps to an invalid index; then nothing is selected, and the
        // cart stays remembered for a later load.
        const QModelIndex i = filter_.mapFromSource(model_.index(int(row), ifCart));
        if (i.isValid()) {
            table_->setCurrentIndex(i);
            table_->scrollTo(i);
        }
        // The search ends at the first record with this cart, even if the filter hides it.
        return;
    }
}

void TInventoryView::OvcViewComboBox1SelectionChange() {
    const int view = viewCombo_->currentIndex();
    maskCombo_->setVisible(viewCombo_->currentText() == QLatin1String("User Filters"));
    // An empty selection, index -1, is treated as position 0, all carts.
    filter_.setFilterIndex(view < 0 ? 0 : view);
}

QString TInventoryView::currentViewName() const {
    // value() gives an empty string for an index outside the list.
    return viewNames().value(viewCombo_->currentIndex());
}

void TInventoryView::selectView(const QString& name) {
    const int i = int(viewNames().indexOf(name));
    // An unknown name falls back to the first view. If the index changes, the combo's signal
    // applies the filter, so nothing more is needed here.
    viewCombo_->setCurrentIndex(i < 0 ? 0 : i);
}

void TInventoryView::pLoadMaskCombo() {
    // The first item added to an empty combo becomes current and would fire
    // OvcCBMasksSelectionChange, which switches to filter 3. Blocking the signals lets the combo
    // be filled without changing the view.
    maskCombo_->blockSignals(true);
    if (maskCombo_->count() > 0)
        maskCombo_->clear();
    settings::TGeneralDataSet* categories = settings::CategoriesDataSet();
    if (!categories) {
        // This early exit must unblock too, or the combo would stay mute for good.
        maskCombo_->blockSignals(false);
        eventlog::pLogEvent(
            QStringLiteral("Corvane 2"),
            QStringLiteral("pLoadMaskCombo: Cart mask combo box not loaded. Dataset not assigned."),
            eventlog::llNormal);
        return;
    }
    for (int i = 0; i < categories->Count(); ++i)
        maskCombo_->addItem(categories->GetRecord(i)->text(0));
    maskCombo_->blockSignals(false);
    if (maskCombo_->count() > 0) {
        maskCombo_->setCurrentIndex(0);
        eventlog::pLogEvent(QStringLiteral("Corvane 2"),
                            QStringLiteral("pLoadMaskCombo: Cart mask combo box loaded."), eventlog::llDebug);
        // The first item is already current from the filling, so setCurrentIndex(0) emits nothing
        // and the masks have to be loaded explicitly.
        pLoadMaskItems(maskCombo_->currentText());
    } else {
        // No category means no masks, and the user filter then shows every cart.
        filter_.setMasks({});
    }
}

void TInventoryView::pLoadMaskItems(const QString& category) {
    if (!settings::CategoriesDataSet()) {
        filter_.setMasks({});
        eventlog::pLogEvent(
            QStringLiteral("Corvane 2"),
            QStringLiteral("pLoadMaskItems: Cart mask items combo box not loaded. Dataset not assigned."),
            eventlog::llNormal);
        return;
    }
    // A category's masks are one comma-separated text: "A, B" becomes "A" and "B", the blank being
    // trimmed below.
    QStringList masks = settings::fGetCategoryMasks(category).split(',', Qt::SkipEmptyParts);
    for (QString& m : masks)
        m = m.trimmed();
    filter_.setMasks(masks);
    eventlog::pLogEvent(QStringLiteral("Corvane 2"),
                        QStringLiteral("pLoadMaskItems: Cart mask items combo box loaded."),
                        eventlog::llDebug);
}

void TInventoryView::OvcCBMasksSelectionChange() {
    pLoadMaskItems(maskCombo_->currentText());
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Choosing a category always means the user filter, so number 3 is set here without asking the
    // view combo. The new masks are already in place by then.
    filter_.setFilterIndex(3);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TInventoryView::puRVPopupPopup() {
    const bool items = fInventoryViewHasItems();
    // Playing, editing and the clipboard act on the current cart, so they need a current row as
    // well as a filled view.
    const bool current = items && table_->currentIndex().isValid();
    action("Print Inventory")->setEnabled(items);
    for (int channel = 1; channel <= 3; ++channel)
        action(QStringLiteral("Play Cart (Channel %1)").arg(channel))
            ->setEnabled(current && bool(pPlayInvCart));
    // Enabled without looking at the callback; the click handler tests editCartHeader itself.
    action("Edit Cart Information")->setEnabled(current);
    action("Add Cart to Clipboard")->setEnabled(current && bool(pAddInvCartToClipboard));
    // This item is hidden rather than greyed, and the setting is read at each opening, so a change
    // shows the next time.
    action("Manually Update Local Inventory")->setVisible(readLogSettings().GenLocalInv);
}

QString TInventoryView::OvcDataRptViewInvGetPrintHeaderFooter(bool header, int line, int page) const {
    if (header && line == 0)
        return "Inventory Report\t" +
               platform::FormatDateTime(QStringLiteral("mm/dd/yyyy h:mm ampm"), platform::Now());
    if (header && line == 1) {
        QString title = "[ " + viewCombo_->currentText();
        if (currentViewName().toUpper() == QLatin1String("USERCARTS"))
            title += " - " + maskCombo_->currentText();
        return title + " ]";
    }
    if (!header && line == 1)
        return "File: " + logs_.session().inventoryFileName() + "\tPage: " + QString::number(page);
    return {};
}

void TInventoryView::OvcDataRptViewInvSignalBusy(bool busy) {
    // Override cursors are stacked, so each call with true needs exactly one with false, or the
    // wait cursor remains.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TInventoryView::OvcDataRptViewInvPrintStatus(int page) {
    logs_.window().setStatusText(0, "Printing Inv page " + QString::number(page));
}

// Prints the proxy's rows, so the report has the filter and order seen on screen. Returns the
// number of pages, or 0 if painting on the printer could not begin.
int TInventoryView::printInventoryReport(QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QFont body(QStringLiteral("Arial"), 9);
    QFont headerFont = body;
    headerFont.setBold(true);
    // Measured for the printer, so the line height is in the same pixels as the page rectangle.
    const double line = QFontMetricsF(body, &printer).height();
    // The columns scaled to the page by the designed widths.
    const double widths[InvFieldCount] = {0.7, 2.6, 0.8, 0.9, 0.9, 1.0, 1.0};
    // The widths add up to 7.9, so the description gets 2.6 / 7.9, about a third of the page, at
    // any paper size or resolution.
    double total = 0;
    for (double w : widths)
        total += w;
    int pageNo = 1;
    int row = 0;
    const int rows = filter_.rowCount();
    auto twoParts = [&](const QString& text, double y, const QFont& f) {
        p.setFont(f);
        const QStringList parts = text.split('\t');
        p.drawText(QRectF(0, y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter, parts.value(0));
        if (parts.size() > 1)
            p.drawText(QRectF(0, y, page.width(), line), Qt::AlignRight | Qt::AlignVCenter, parts.value(1));
    };
    // The test comes at the end, so an empty list still prints one page with headings and footer.
    do {
        OvcDataRptViewInvPrintStatus(pageNo);
        double y = 0;
        // The third header line is empty and separates the titles from the column captions.
        for (int i = 0; i < 3; ++i, y += line)
            twoParts(OvcDataRptViewInvGetPrintHeaderFooter(true, i), y, i == 0 ? headerFont : body);
        p.setFont(headerFont);
        double x = 0;
        for (int c = 0; c < InvFieldCount; ++c) {
            const double w = page.width() * widths[c] / total;
            p.drawText(QRectF(x, y, w, line), Qt::AlignLeft | Qt::AlignVCenter, QLatin1String(kCaptions[c]));
            x += w;
        }
        y += line;
        p.setFont(body);
        // Two lines at the bottom are reserved for the footer. With a height of 1000 and lines of
        // 20, rows start at 80 and must end by 960, which makes 44 rows a page.
        while (row < rows && y + line <= page.height() - 2 * line) {
            x = 0;
            for (int c = 0; c < InvFieldCount; ++c) {
                const double w = page.width() * widths[c] / total;
                const QModelIndex i = filter_.index(row, c);
                p.drawText(QRectF(x, y, w, line),
                           Qt::Alignment(i.data(Qt::TextAlignmentRole).toInt()) | Qt::AlignVCenter,
                           i.data().toString());
                x += w;
            }
            y += line;
            ++row;
        }
        twoParts(OvcDataRptViewInvGetPrintHeaderFooter(false, 0, pageNo), page.height() - 2 * line, body);
        twoParts(OvcDataRptViewInvGetPrintHeaderFooter(false, 1, pageNo), page.height() - line, body);
        // A new page is begun only while rows remain, so no empty page follows the last row and
        // pageNo ends as the page count.
        if (row < rows) {
            printer.newPage();
            ++pageNo;
        }
    } while (row < rows);
    p.end();
    return pageNo;
}

void TInventoryView::pPrintInventory() {
    // Making the first row current lets the next test serve for both cases: with no valid current
    // index left, the view is empty.
    if (!table_->currentIndex().isValid() && filter_.rowCount() > 0)
        table_->setCurrentIndex(filter_.index(0, 0));
    if (!table_->currentIndex().isValid()) {
        platform::MessageDlg(QStringLiteral("There are no items to print"),
                             platform::MsgDlgType::mtInformation, platform::mbOK);
        return;
    }
    TfrmLogPrintSetup setup(this);
    setup.setWindowTitle(QStringLiteral("Corvane 2 Print Inventory"));
    if (setup.exec() != QDialog::Accepted)
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (setup.destination() == TfrmLogPrintSetup::File) {
        // Output to a file is written as PDF and needs a name; without one the method ends with
        // nothing printed.
        if (setup.fileName().isEmpty())
            return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(setup.fileName());
    }
    printInventoryReport(printer);
    eventlog::pLogEvent(QStringLiteral("pPrintInventory"),
                        "Inventory printed. [ " + logs_.session().inventoryFileName() + " ]",
                        eventlog::llDebug);
    logs_.window().setStatusText(0, QStringLiteral("Print inventory complete."));
}

} // namespace logedit
