#pragma once
// The inventory view of the main window (" Inventory View "): the loaded cart inventory in a
// sortable table with its view choice (all, expired, future carts, or the carts matching the
// masks of a cart category), the item colours, the type search, the drag start, the pop-up menu
// and the printed report with its header and footer. The same table model and filter serve the
// item dialogs' inventory panels. Main thread only.

#include "common/formats/pvRiboInventory.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTableView>

#include <functional>

class QAction;
class QComboBox;
class QDropEvent;
class QMenu;
class QPrinter;

namespace logedit {

class TMainLogs;
class TLogEditor;

// The seven fields of an inventory row.
enum TInvField : int {
    ifCart = 0,
    ifDescription = 1,
    ifLogLength = 2,
    ifLength = 3,
    ifAuxMark = 4,
    ifBegDate = 5,
    ifEndDate = 6,
    InvFieldCount = 7
};

// The inventory array as a table (it holds none of its own). It asks its source for the array
// at every read, so an array replaced or freed before the next refill is never read.
class TInventoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TInventoryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    // Where the array comes from (null: none).
    void setSource(std::function<const formats::TRiboInvArray*()> source) { source_ = std::move(source); }
    // Refills the table from the source; empties it.
    void reload();
    void clear();
    const formats::TRiboInvArray* inventory() const { return shown_ && source_ ? source_() : nullptr; }
    const formats::TRiboInvRec* record(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::function<const formats::TRiboInvArray*()> source_;
    bool shown_ = false;
};

// The views' filter: 0 all carts, 1 expired, 2 future, 3 the carts matching the mask list (an
// empty list hides nothing). The current date and time come from the program's clock.
class TInventoryFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TInventoryFilter(QObject* parent = nullptr);
    int filterIndex() const { return filter_; }
    void setFilterIndex(int filter);
    void setMasks(const QStringList& masks);
    const QStringList& masks() const { return masks_; }
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    int filter_ = 0;
    QStringList masks_;
};

// Whether a record is shown by a filter at the time; its colours (green bold: begins after
// today; red bold: ended before today; none otherwise).
bool OvcDataRptViewInvFilter(const formats::TRiboInvRec& rec, int filter, const QStringList& masks,
                             platform::TDateTime now);
enum class TInvColour { None, Future, Expired };
TInvColour OvcDataRptViewInvDrawViewFieldEx(const formats::TRiboInvRec& rec, platform::TDateTime now);

// The table of the view: the type search and the drag start.
class TInventoryTable : public QTableView {
    Q_OBJECT
public:
    explicit TInventoryTable(QWidget* parent = nullptr);
    // Starts dragging the current item's cart (the drag item of the log editing); empty: no drag.
    std::function<void(const QString& cart)> startDrag;
    // The keys the view takes before the table (true when taken).
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> keyDown;
    // Moves to the first cart starting with the typed text (keys within 1500 ms add to it).
    void typeSearch(const QString& text);

    // A left press that is no double click, with a current item, starts dragging it.
    void OvcDataRptViewInvMouseDown(Qt::MouseButton button, bool doubleClick);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString typed_;
    QElapsedTimer lastKey_;
};

class TInventoryView : public QGroupBox {
    Q_OBJECT
public:
    // The named views, in combo order.
    static const QStringList& viewTitles();
    static const QStringList& viewNames();

    TInventoryView(TMainLogs& logs, QWidget* parent = nullptr);

    TInventoryTable* table() const { return table_; }
    TInventoryModel& model() { return model_; }
    TInventoryFilter& filter() { return filter_; }
    QComboBox* viewCombo() const { return viewCombo_; }
    QComboBox* maskCombo() const { return maskCombo_; }
    QMenu* popupMenu() const { return popup_; }
    QAction* action(const QString& text) const;

    // The hooks of the decks and the audio clipboard: play the cart on a channel (0-2), add it
    // to the clipboard. Empty: their items are disabled.
    std::function<void(const QString& cart, int channel)> pPlayInvCart;
    std::function<void(const QString& cart)> pAddInvCartToClipboard;
    // "Add Cart to Clipboard": the current cart through the clipboard's hook.
    void puMnuAddToClipboardClick();
    // The table's keys: Ctrl+A adds the current cart to the clipboard. True when taken.
    bool OvcDataRptViewInvKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The header dialog of a cart and the manual update (the scan control).
    std::function<void(const QString& cart)> editCartHeader;
    std::function<void()> forceInvUpdate;
    // [MainUI] InvDblClick: a double click plays the cart on channel 0.
    bool playOnDoubleClick = false;
    // The log editing whose drag timer scrolls today's grid while a row of it is dragged over
    // the view (set on the main window's view only); none: every drag is refused.
    TLogEditor* dragScroller = nullptr;

    // A drag over the table and over the group box: a row of today's grid starts the drag timer
    // scrolling down (when it does not run yet) on entering or moving, and stops it on leaving;
    // nothing is dropped here. True when the event was taken (accepted or refused) here.
    bool OvcDataRptViewInvDragOver(QEvent* event);
    bool GroupBoxFiltersDragOver(QEvent* event);

    void pLoadInvRV();
    void pClearInventoryView();
    bool fInventoryViewHasItems() const { return model_.rowCount() > 0; }
    // The cart of the current item; empty when none.
    QString currentCart() const;
    QString rememberedCart() const { return rememberedCart_; }
    // Makes the item of the remembered cart current again.
    void OvcDataRptViewInvEnumerate();

    void OvcViewComboBox1SelectionChange();
    void pLoadMaskCombo();
    void pLoadMaskItems(const QString& category);
    void OvcCBMasksSelectionChange();
    // The name of the view shown ("AllCarts" ...), and choosing one by name.
    QString currentViewName() const;
    void selectView(const QString& name);
    void puRVPopupPopup();

    // The printed report's header (header true, lines 0-2) and footer (lines 0-1) texts; a tab
    // parts the left text from the right one.
    QString OvcDataRptViewInvGetPrintHeaderFooter(bool header, int line, int page = 0) const;
    // The hourglass while the view is busy.
    void OvcDataRptViewInvSignalBusy(bool busy);
    // Status panel 0 while a page prints.
    void OvcDataRptViewInvPrintStatus(int page);
    void pmnuPrintInventoryClick() { pPrintInventory(); }
    void pPrintInventory();
    // Prints the shown items on the printer; the number of pages.
    int printInventoryReport(QPrinter& printer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void currentItemChanged();
    bool dragOverInventory(QEvent* event);

    TMainLogs& logs_;
    TInventoryModel model_;
    TInventoryFilter filter_;
    TInventoryTable* table_;
    QComboBox* viewCombo_;
    QComboBox* maskCombo_;
    QMenu* popup_;
    QString rememberedCart_;
    // A row of today's grid is being dragged over the view.
    bool scrollingDrag_ = false;
};

} // namespace logedit
