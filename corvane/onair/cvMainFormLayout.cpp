// The main window's layout: its placement on the monitors, the toolbar and day tabs, the view
// keys kept in the settings, the status bar's clicks, hints and drags, the Now Playing jump and
// the activation that keeps the floating windows on top.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/monitors.h"
#include "corvane/logedit/inventoryView.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/reportViewWidths.h"
#include "corvane/onair/statusPanels.h"
#include "corvane/onair/windowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace onair {

using logedit::TLogDay;

namespace {

const QString kMainUI = QStringLiteral("MainUI");

// The splitter's position: the height of the log pages above it.
int splitPosition(const QSplitter* s) {
    // An empty splitter has no sizes, and value(0) then gives 0 instead of reading past the list.
    return s->sizes().value(0);
}

void setSplitPosition(QSplitter* s, int position) {
    // The sizes of a splitter's panes leave out the handle, so it comes off the height first. With
    // a height of 600 and a handle of 5, position 250 becomes {250, 345}, and position 600 is cut
    // to 595 and leaves the lower pane 0. Callers rely on that cut: passing the full height closes
    // the lower pane. The inner std::max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    const int total = s->height() - s->handleWidth();
    const int top = std::clamp(position, 0, std::max(0, total));
    s->setSizes({top, total - top});
}

// Tells the window of its activation and of the lock keys anywhere in the program.
class TActivationWatch : public QObject {
public:
    // The form is the parent, so the watch is deleted with it and no one needs to keep the
    // pointer.
    TActivationWatch(TfrmCVMainForm* form, TStatusPanels* panels)
        : QObject(form), form_(form), panels_(panels) {
        form->installEventFilter(this);
        // Key releases go to whichever widget has the focus, so the filter has to sit on the
        // application as well as on the form.
        qApp->installEventFilter(this);
    }

protected:
    // Resize and activation count for the form itself, not for its children, hence the comparison
    // with watched. Events are observed and not consumed: the base class returns false, so they go
    // on to their targets.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && event->type() == QEvent::Resize) {
            form_->FormResize();
        } else if (watched == form_ && event->type() == QEvent::WindowActivate) {
            // The lock keys may have been switched while another program had the focus, and those
            // key releases did not come through here.
            panels_->updateKeyboardState();
            form_->FormActivate();
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock)
                panels_->updateKeyboardState();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmCVMainForm* form_;
    TStatusPanels* panels_;
};

} // namespace

// ---- placement

void TfrmCVMainForm::pRestoreWindowPlacement() {
    const QList<ui::MonitorInfo> monitors = ui::monitorList();
    // The frame is the border and title bar around the client area. The placement is worked out
    // with both, since resize() takes the client size while move() takes the corner of the frame.
    const QSize frame = frameGeometry().size() - geometry().size();
    const TStoredPlacement stored = fReadPlacement(ini_);
    TPlacement p = fRestorePlacement(monitors, stored, geometry().size(), frame);
    for (const QString& line : p.logLines)
        logLine(line, eventlog::llHigh);
    // The maximized and minimized states are cleared before the resize and move, so that these set
    // the normal geometry. Maximizing comes last for the same reason: the window then has that
    // normal geometry to return to.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    resize(p.clientSize);
    // The window may not get as small as asked: its position follows the size it took.
    if (frameGeometry().size() != p.clientSize + frame)
        p = fRestorePlacement(monitors, stored, geometry().size(), frameGeometry().size() - p.clientSize);
    // move() places the frame's corner, which is the same point pSaveWindowPlacement stores
    // through frameGeometry().topLeft().
    move(p.windowPos);
    if (p.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmCVMainForm::pSaveWindowPlacement() {
    // The state is stored beside the geometry, because the rectangle alone does not tell a
    // maximized or minimized window from a normal one.
    const Qt::WindowStates state = windowState();
    pWritePlacement(ini_, ui::monitorList(), frameGeometry().topLeft(), frameGeometry().size(),
                    geometry().size(), state.testFlag(Qt::WindowMaximized),
                    state.testFlag(Qt::WindowMinimized));
}

// ---- the view keys of the first showing and the close

void TfrmCVMainForm::pRestoreViewSettings() {
    // The default counts when the key is missing: toolbar and inventory start shown, the clock
    // unchecked.
    const bool toolbar = ini_.ReadBool(kMainUI, QStringLiteral("ShowToolBar"), true);
    if (logToolBar_)
        logToolBar_->setVisible(toolbar);
    if (mnuShowToolbar_)
        mnuShowToolbar_->setChecked(toolbar);
    // This sets the check mark and opens no window; pOpenClockWindow does that.
    if (mnuShowClock_)
        mnuShowClock_->setChecked(
            ini_.ReadBool(QStringLiteral("ClockDlg"), QStringLiteral("ShowClock"), false));
    if (mnuShowInventory_) {
        const bool inventory = ini_.ReadBool(kMainUI, QStringLiteral("ShowInventory"), true);
        // The check is set before the panel is moved, since FormResize goes by the check. The
        // panel is then moved by a direct call, because setChecked() does not emit triggered().
        mnuShowInventory_->setChecked(inventory);
        pShowInventory(inventory);
    }
    if (inventoryView_) {
        // The inventory view: its view, its cart mask and its sort column.
        const int view = ini_.ReadInt(kMainUI, QStringLiteral("InvView"), 0);
        // An index outside the list leaves the combo as it is. A real change of index also runs
        // the handler connected in createInventorySplitter, which swaps the column widths to the
        // restored view.
        if (view >= 0 && view < inventoryView_->viewCombo()->count())
            inventoryView_->viewCombo()->setCurrentIndex(view);
        // The mask is looked up by its text, whole and without regard to case, so it survives a
        // reordering of the list. A text no longer in the list gives -1 and the current mask
        // stays.
        const int mask = inventoryView_->maskCombo()->findText(
            ini_.ReadStr(kMainUI, QStringLiteral("InviewCartMask"), QString()), Qt::MatchFixedString);
        if (mask >= 0)
            inventoryView_->maskCombo()->setCurrentIndex(mask);
        // The key holds the column number without a direction, so the restored sort is ascending.
        // The default of -1 fails the range check and leaves the table's order alone.
        const int column = ini_.ReadInt(kMainUI, QStringLiteral("InvSortCol"), -1);
        if (column >= 0 && column < inventoryView_->model().columnCount())
            inventoryView_->table()->sortByColumn(column, Qt::AscendingOrder);
    }
    if (logPages_) {
        const int size = ini_.ReadInt(kMainUI, QStringLiteral("HoursFontSize"), 0);
        // Both the default of 0 and the -1 that pointSize() gives for a font sized in pixels are
        // passed over here.
        if (size > 0) {
            // The list's own font is copied and changed in size alone, which keeps its family and
            // style.
            QFont f = logPages_->hourList()->font();
            f.setPointSize(size);
            logPages_->hourList()->setFont(f);
        }
        logPages_->setHoursSplit(ini_.ReadInt(kMainUI, QStringLiteral("HoursSplit"), 85));
    }
    if (NBLeft_) {
        // A page the notebook no longer has leaves it on its first.
        const int page = ini_.ReadInt(kMainUI, QStringLiteral("NBLeftPage"), 0);
        if (page >= 0 && page < NBLeft_->count())
            NBLeft_->setCurrentIndex(page);
    }
}

// A part of the window that does not exist mostly skips its keys, so their stored values stay. The
// toolbar differs: without one, ShowToolBar is written as false.
void TfrmCVMainForm::pSaveViewSettings() {
    pSaveWindowPlacement();
    pSaveReportViewWidths(QStringLiteral("cvInv"));
    // isHidden() tells whether the toolbar itself was hidden. isVisible() would also be false when
    // just the main window is hidden, and would then store the wrong choice at the close.
    ini_.WriteBool(kMainUI, QStringLiteral("ShowToolBar"), logToolBar_ && !logToolBar_->isHidden());
    if (mnuShowClock_) {
        // The tool windows may have gone already: the check then tells what was shown.
        QWidget* clock = shellHooks.clockWindow ? shellHooks.clockWindow(false) : nullptr;
        ini_.WriteBool(QStringLiteral("ClockDlg"), QStringLiteral("ShowClock"),
                       clock ? clock->isVisible() : mnuShowClock_->isChecked());
    }
    if (mnuShowInventory_ && mainSplit_) {
        const bool inventory = mnuShowInventory_->isChecked();
        ini_.WriteBool(kMainUI, QStringLiteral("ShowInventory"), inventory);
        // With the inventory hidden the splitter stands at its bottom, and storing that would lose
        // the height to return to. pShowInventory has already dealt with the position when it was
        // hidden.
        if (inventory)
            ini_.WriteInt(kMainUI, QStringLiteral("MainSplit"), splitPosition(mainSplit_));
    }
    if (inventoryView_) {
        ini_.WriteInt(kMainUI, QStringLiteral("InvView"), inventoryView_->viewCombo()->currentIndex());
        ini_.WriteStr(kMainUI, QStringLiteral("InviewCartMask"), inventoryView_->maskCombo()->currentText());
        ini_.WriteInt(kMainUI, QStringLiteral("InvSortCol"),
                      inventoryView_->table()->horizontalHeader()->sortIndicatorSection());
    }
    if (logPages_) {
        ini_.WriteInt(kMainUI, QStringLiteral("HoursSplit"), logPages_->hoursSplit());
        ini_.WriteInt(kMainUI, QStringLiteral("HoursFontSize"), logPages_->hourList()->font().pointSize());
        // Saved true when the tabs are hidden.
        ini_.WriteBool(QStringLiteral("AudioPrefs"), QStringLiteral("ShowDayTabs"),
                       logPages_->tabs()->tabBar()->isHidden());
    }
    if (NBLeft_)
        ini_.WriteInt(kMainUI, QStringLiteral("NBLeftPage"), NBLeft_->currentIndex());
}

// ---- the inventory panel

void TfrmCVMainForm::createInventorySplitter() {
    // The splitter is built once and needs both views. Until it exists, pShowInventory and
    // FormResize do nothing.
    if (!logPages_ || !inventoryView_ || mainSplit_)
        return;
    mainSplit_ = new QSplitter(Qt::Vertical, centralWidget());
    mainSplit_->setObjectName(QStringLiteral("MainSplit"));
    // Hiding the inventory means giving it a height of 0, which the splitter allows just for
    // collapsible panes; otherwise it would stop at the minimum height.
    mainSplit_->setChildrenCollapsible(true);
    // The place in the layout is read before the pages are taken out, as it cannot be found
    // afterwards. The splitter goes in at the same place.
    const int at = centralLayout_->indexOf(logPages_);
    centralLayout_->removeWidget(logPages_);
    centralLayout_->removeWidget(inventoryView_);
    // A maximum height on the view would limit how far up the handle can be dragged.
    inventoryView_->setMaximumHeight(QWIDGETSIZE_MAX);
    mainSplit_->addWidget(logPages_);
    mainSplit_->addWidget(inventoryView_);
    // When the window grows, the extra height goes to the log pages and the inventory keeps its
    // own.
    mainSplit_->setStretchFactor(0, 1);
    mainSplit_->setStretchFactor(1, 0);
    centralLayout_->insertWidget(at < 0 ? 0 : at, mainSplit_, 1);
    // Each view shows its own column widths.
    pLoadInvColumnWidths();
    // The connection is made after the widths are loaded, so invWidthsView_ already names the view
    // the header shows when the first change arrives.
    connect(inventoryView_->viewCombo(), &QComboBox::currentIndexChanged, this, [this] {
        if (!invWidths_)
            return;
        QHeaderView* header = inventoryView_->table()->horizontalHeader();
        // The combo already stands on the new view here, so the old one is known just from
        // invWidthsView_. The header's widths must be filed under that name before it is replaced.
        // Going from view A to view B, A's widths are stored, the name becomes B, and B's widths
        // are applied. In another order A's widths would end up under B.
        invWidths_->setWidths(invWidthsView_, TReportViewWidths::headerWidths(header));
        invWidthsView_ = inventoryView_->currentViewName();
        TReportViewWidths::applyWidths(header, invWidths_->widths(invWidthsView_));
    });
}

void TfrmCVMainForm::pLoadInvColumnWidths() {
    pLoadReportViewWidths(QStringLiteral("cvInv"));
}

void TfrmCVMainForm::pLoadReportViewWidths(const QString& prefix) {
    if (!inventoryView_)
        return;
    // Override cursors are stacked, so each set needs its restore. The early return stands before
    // the set, and a new one in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QHeaderView* header = inventoryView_->table()->horizontalHeader();
    if (!invWidths_)
        invWidths_ = std::make_unique<TReportViewWidths>();
    invWidths_->load(ini_, prefix, logedit::TInventoryView::viewNames(),
                     TReportViewWidths::headerWidths(header));
    // This name ties the header's present widths to a view; the view change and the save both file
    // widths under it.
    invWidthsView_ = inventoryView_->currentViewName();
    TReportViewWidths::applyWidths(header, invWidths_->widths(invWidthsView_));
    QApplication::restoreOverrideCursor();
}

// The prefix has to be the one used for loading, or the widths are written where the next start
// does not look for them.
void TfrmCVMainForm::pSaveReportViewWidths(const QString& prefix) {
    if (!inventoryView_ || !invWidths_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Widths of views left earlier were stored at the change of view. Those of the view now shown
    // exist in the header alone, so they are collected before the save.
    invWidths_->setWidths(invWidthsView_,
                          TReportViewWidths::headerWidths(inventoryView_->table()->horizontalHeader()));
    invWidths_->save(ini_, prefix);
    QApplication::restoreOverrideCursor();
}

void TfrmCVMainForm::pShowInventory(bool show) {
    if (!mainSplit_)
        return;
    if (show) {
        // The stored position is the height of the log pages, not of the inventory. Without a
        // stored value it is 250, cut to fit by setSplitPosition.
        setSplitPosition(mainSplit_, ini_.ReadInt(kMainUI, QStringLiteral("MainSplit"), 250));
        pScrollToActiveCart();
        return;
    }
    // The position is kept only while the inventory is not already at the bottom.
    const int position = splitPosition(mainSplit_);
    // With a height of 600 and a handle of 5, a hidden inventory puts the position at 595.
    // Positions below 593 are stored, so hiding it a second time does not overwrite the useful
    // value with 595.
    if (position < mainSplit_->height() - mainSplit_->handleWidth() - 2)
        ini_.WriteInt(kMainUI, QStringLiteral("MainSplit"), position);
    setSplitPosition(mainSplit_, mainSplit_->height());
}

void TfrmCVMainForm::mnuShowInventoryClick() {
    pShowInventory(mnuShowInventory_->isChecked());
}

void TfrmCVMainForm::FormResize() {
    // After a change of height the closed position is a different number, so it is set again. The
    // check mark decides, and nothing is written to the settings.
    if (mainSplit_ && mnuShowInventory_ && !mnuShowInventory_->isChecked())
        setSplitPosition(mainSplit_, mainSplit_->height());
}

// ---- the quick hot buttons

void TfrmCVMainForm::abcSpeedPanelHotButtonsResize(QWidget* panel, const QList<QWidget*>& buttons) {
    if (!panel)
        return;
    constexpr int kMargin = 2, kRowGap = 2;
    // At most seven buttons are placed. A null entry still uses up its index, so the buttons after
    // it keep their places and a gap remains.
    for (int i = 0; i < buttons.size() && i < 7; ++i)
        if (buttons[i])
            buttons[i]->setGeometry(fQuickButtonRect(panel->size(), i, kMargin, kMargin, kRowGap));
}

// ---- the clock window

void TfrmCVMainForm::pOpenClockWindow() {
    // Called with false, the hook looks for a window that already exists; with true it is asked to
    // provide one. An existing window ends the method here, so a second is not requested.
    if (!shellHooks.clockWindow || shellHooks.clockWindow(false))
        return;
    if (QWidget* clock = shellHooks.clockWindow(true)) {
        clock->show();
        // Showing the clock may take the activation, and this gives it back to the main window.
        activateWindow();
    }
}

void TfrmCVMainForm::mnuShowClockClick() {
    QWidget* clock = shellHooks.clockWindow ? shellHooks.clockWindow(false) : nullptr;
    if (mnuShowClock_->isChecked()) {
        if (clock)
            clock->show();
        else
            pOpenClockWindow();
    } else if (clock && clock->isVisible()) {
        // The window is hidden, not destroyed, so checking the item again shows the same one.
        clock->hide();
    }
}

// ---- the toolbar and the day tabs

void TfrmCVMainForm::mnuShowToolbarClick() {
    if (logToolBar_)
        logToolBar_->setVisible(mnuShowToolbar_->isChecked());
}

void TfrmCVMainForm::mnuShowDayTabsClick() {
    mnuShowDayTabs_->setChecked(!mnuShowDayTabs_->isChecked());
}

void TfrmCVMainForm::cxPageLogPageChanging(int newIndex) {
    if (!logs_)
        return;
    // Whatever is not the Today page is treated as Tomorrow, including the -1 a tab widget reports
    // when it has no page.
    const bool today = newIndex == int(TLogDay::Today);
    logs_->pGetHourTotals(today ? TLogDay::Today : TLogDay::Tomorrow);
    // The action is found by its object name. If that name changes, the lookup gives null and the
    // enabling silently stops.
    if (QAction* open = findChild<QAction*>(QStringLiteral("abcTBBtnOpenLog")))
        open->setEnabled(today);
}

void TfrmCVMainForm::cxPageLogChange() {
    pUpdateStatusLED();
    pUpdateLogMenuStates();
}

void TfrmCVMainForm::abcTBBNowPlayingJumpClick() {
    if (!logs_ || !todayTabShown() || !logs_->arrays().today())
        return;
    const int index = fGetLastActiveCartIdx();
    // With 40 rows, indexes 1 to 39 scroll. Zero, a negative index or one past the end leaves the
    // grid where it is.
    if (index > 0 && index < logs_->arrays().count(TLogDay::Today))
        scrollTodayTo(index, false);
}

// ---- activation

void TfrmCVMainForm::FormActivate() {
    // The visible windows are gathered first, so that with none of them showing the main window's
    // place in the stacking order is not touched.
    QList<QWidget*> shown;
    for (const auto& provider : shellHooks.floatingWindows)
        if (QWidget* w = provider ? provider() : nullptr)
            if (w->isVisible())
                shown << w;
    if (shown.isEmpty())
        return;
    // The floating windows come up after the main window, and keep their stay-on-top flag.
    raise();
    // Each raise goes above the one before, so the last window in the provider order ends on top.
    for (QWidget* w : shown)
        w->raise();
}

// ---- the status bar

void TfrmCVMainForm::StatusBarPanelClick(int panel) {
    if (panel != 1)
        return;
    // The flag belongs to the day whose tab is shown. A click with nothing to save ends below,
    // before the log line is written.
    const bool modified = todayTabShown() ? session_->L1Modified : session_->L2Modified;
    if (!modified || !logEditor_)
        return;
    logLine(QStringLiteral("User-initiated Quick Log Save."));
    logEditor_->actSaveModifiedLogExecute();
}

QString TfrmCVMainForm::fStatusBarHint(int panel, const QString& hint) const {
    return statusPanels_ ? statusPanels_->hintFor(panel, hint) : hint;
}

void TfrmCVMainForm::pInstallHintHandler() {
    // Without the status panels nothing below is connected, and that includes the handlers for a
    // change of day tab.
    if (!statusPanels_)
        return;
    // The first reading of the lock keys; later ones come from the activation watch.
    statusPanels_->updateKeyboardState();
    connect(statusPanels_, &TStatusPanels::panelClicked, this,
            [this](int panel) { StatusBarPanelClick(panel); });
    connect(statusPanels_, &TStatusPanels::dragOverBar, this, [this](bool over) {
        if (!logEditor_ || !logEditor_->dragTimer())
            return;
        QTimer* timer = logEditor_->dragTimer();
        // The check for a running timer keeps repeated reports of the same state from starting it
        // again or stopping it twice.
        if (over && !timer->isActive())
            logEditor_->startDragTimer(1);
        else if (!over && timer->isActive()) {
            logEditor_->startDragTimer(0);
            // stop() comes after startDragTimer(0), so the timer is idle whatever that call did to
            // it.
            timer->stop();
        }
    });
    // This method is meant to run once per window: another call would add a second watch and a
    // second set of connections, and each click would then be handled twice.
    new TActivationWatch(this, statusPanels_);
    if (logPages_) {
        // The tab about to change, then the change itself.
        connect(logPages_->tabs(), &QTabWidget::currentChanged, this, [this](int index) {
            cxPageLogPageChanging(index);
            cxPageLogChange();
        });
    }
}

// ---- the log display's working fields

void TfrmCVMainForm::pInitFormFields() {
    // The decoded rows the grids keep (the current row's record among them) start again; the
    // default colours of cart rows (navy on the button face, no style) come from the cart
    // categories whenever no category matches.
    if (logs_)
        for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow})
            logs_->gridModel(day).invalidateRowCache();
}

// ---- help contexts

void TfrmCVMainForm::pSetHelpContexts() {
    // The lambda takes any QObject type and passes over null, so controls that were not created
    // need no check of their own.
    const auto set = [](auto* o, int context) {
        if (o)
            o->setProperty("helpContext", context);
    };
    set(this, 25099);
    if (logPages_) {
        set(logPages_->hourList(), 19095);
        set(logPages_->grid(TLogDay::Today), 19096);
        set(logPages_->grid(TLogDay::Tomorrow), 25176);
    }
    set(statusBar(), 25073);
    set(autoButton_, 25074);
    if (inventoryView_) {
        set(inventoryView_->viewCombo(), 19093);
        set(inventoryView_->maskCombo(), 19082);
        set(inventoryView_->table(), 19092);
    }
    // Channel 0 differs from the other two: its play button has its own context, and its log
    // button is given none here.
    for (int channel = 0; channel < 3; ++channel) {
        TDeck* deck = Deck(channel);
        if (!deck)
            continue;
        set(deck, 25087);
        set(deck->stopButton(), 25075);
        set(deck->playButton(), channel == 0 ? 25076 : 25082);
        if (channel > 0)
            set(deck->logButton(), 25083);
    }
    // The quick hot buttons (25077), the audio clipboard (25084) and the running-actions panel
    // (25086) carry theirs from the units that make them.
}

} // namespace onair
