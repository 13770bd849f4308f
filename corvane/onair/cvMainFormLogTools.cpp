// The log tools of the main window: the audio-folder scan control, the load and save progress
// in the status bar. The units themselves live in corvane/logedit; the window creates them
// with the play-log callbacks and hands them its messages.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/scan/cvTaskQueue.h"
#include "common/settings/stations.h"
#include "corvane/admin/frmGenItemChkList.h"
#include "corvane/admin/frmKubRecord.h"
#include "corvane/logedit/columnMaps.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/inventoryView.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/logPrint.h"
#include "corvane/logedit/logSearch.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/logedit/openLogDX.h"
#include "corvane/logedit/scanControl.h"
#include "corvane/logedit/spotClipboard.h"
#include "corvane/onair/cvLogSession.h"
#include "corvane/onair/statusPanels.h"

#include <QAction>
#include <QActionGroup>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace onair {

namespace {
// The filters of the open-file dialogs of the manual open.
constexpr const char* kLogFileFilter =
    "Tarn/Vantrell Log (??????S?.LOG)|??????S?.LOG|Inventory File|RBINV??.DAT|All Files|*.*";
} // namespace

// Runs once, and only after pInitLogGrids has made logs_, logPages_ and logEditor_, which the
// tools are built on. The File menu, its log separator and the log toolbar must also exist,
// because new items are inserted beside theirs. Without logs_ it does nothing, so a later call can
// still do the work.
void TfrmCVMainForm::createLogTools() {
    // scanControl_ doubles as the mark that the tools exist. Without this test a second call would
    // add every menu item and connection again.
    if (scanControl_ || !logs_)
        return;
    scanControl_ = std::make_unique<logedit::TScanControl>(*logs_, this);
    logedit::TScanControlHooks& h = scanControl_->hooks();
    // The queue is looked up on each call, so the hook follows whatever taskQueue_ holds at that
    // moment and not what it held here.
    h.taskQueue = [this] { return taskQueue_.get(); };
    // The session and the log formats use different set types, so the node set crosses between
    // them as a plain integer.
    h.localInvNodes = [this] { return formats::TNodeSet(session_->DisplayedInvNodes.to_ullong()); };
    // The audio-file header dialog of the tools windows.
    h.editKubHeader = [this](const QString& file, const QString&, bool allowEdit) {
        const admin::TKubRecordResult r =
            admin::pvShowKubRecord(this, file, allowEdit, [](const QString& line) {
                eventlog::pLogEvent(QStringLiteral("TfrmKubRecord"), line, eventlog::llNormal);
            });
        // Only the two named results are told apart; whatever else the dialog returns is reported
        // as Unreadable.
        return r == admin::TKubRecordResult::Committed ? logedit::TKubHeaderEdit::Committed
               : r == admin::TKubRecordResult::Closed  ? logedit::TKubHeaderEdit::Closed
                                                       : logedit::TKubHeaderEdit::Unreadable;
    };

    QAction* update = new QAction(QStringLiteral("Manually Update Local Inventory"), this);
    update->setObjectName(QStringLiteral("mnuForceInvUpdate"));
    // Inserting before the separator keeps the item in the group of log commands. "Print Log" is
    // inserted before the same separator further down and so lands after this one.
    mnuFile_->insertAction(mnuNewLogSeparator_, update);
    connect(update, &QAction::triggered, this, &TfrmCVMainForm::pForceInvUpdate);
    // The picker for the open, new-log and Save As commands; the open-file dialogs.
    logedit::TLogCommandHooks& lh = logs_->hooks();
    lh.pickStationAndDate = [this](const logedit::TLogPickerSetup& setup, logedit::TLogPick& pick) {
        return fPickStationAndDate(setup, pick);
    };
    lh.chooseLogFile = [this] {
        return logedit::fileOpenDialog(QStringLiteral("Open Log File"), QString::fromLatin1(kLogFileFilter),
                                       1, this);
    };
    lh.chooseInventoryFile = [this] {
        // Both dialogs share one filter list; they differ in the title and in the number passed
        // after the list.
        return logedit::fileOpenDialog(QStringLiteral("Select Inventory File"),
                                       QString::fromLatin1(kLogFileFilter), 2, this);
    };
    // logCommands_ is tested at the click, not here, because pFreeGridRowStates can drop it while
    // the menu item is still there.
    connect(mnuManualLogOpen_, &QAction::triggered, this, [this] {
        if (logCommands_)
            logCommands_->pManualLogOpen();
    });
    QAction* open = new QAction(QStringLiteral("Open a log"), this);
    open->setObjectName(QStringLiteral("abcTBBtnOpenLog"));
    open->setToolTip(QStringLiteral("Open a log"));
    // The button becomes the first on the toolbar. On an empty toolbar value(0) gives null, and
    // insertAction then simply appends.
    logToolBar_->insertAction(logToolBar_->actions().value(0), open);
    // The button triggers the menu item instead of calling the open command itself, so both take
    // the same path through createLogMenuItems' handler.
    connect(open, &QAction::triggered, mnuOpenLogFile_, &QAction::trigger);

    // Find, jumps and the spot clipboard on the Edit menu.
    logSearch_ = std::make_unique<logedit::TLogSearch>(*logs_, *logPages_, this);
    spotClipboard_ = std::make_unique<logedit::TSpotClipboard>(*logs_);
    spotClipboard_->hooks().gridHasFocus = [this](logedit::TLogDay day) {
        return logPages_ && logPages_->grid(day)->hasFocus();
    };
    // The paste into today's log is audited as an insert through the window's audit hook.
    spotClipboard_->hooks().pAuditLogChange = [this](int index, int kind) {
        // The log is fetched anew for each audit, and a missing log or an index outside it writes
        // no audit entry. With 10 records, index 9 is audited and index 10 is not.
        const formats::TRiboLogArray* log = logs_->arrays().today();
        if (log && index >= 0 && index < int(log->size()))
            pAuditLogChange(kind, QString(), (*log)[size_t(index)]);
    };
    // Their items go on the editor's Edit menu, the spot items and "Print Log" also on the grids'
    // pop-up.
    QMenu* edit = logEditor_->editMenu();
    edit->addSeparator();
    QAction* find = edit->addAction(QStringLiteral("Find"));
    QAction* findAgain = edit->addAction(QStringLiteral("Find Again"));
    edit->addSeparator();
    actCopySpotRecord = edit->addAction(QStringLiteral("Copy Spot Record"));
    actPasteSpotRecord = edit->addAction(QStringLiteral("Paste Spot Record"));
    QAction* clear = edit->addAction(QStringLiteral("Clear Spot Clipboard"));
    connect(find, &QAction::triggered, this, [this] { logSearch_->MIFindClick(); });
    connect(findAgain, &QAction::triggered, this, [this] { logSearch_->MIFindAgainClick(); });
    connect(actCopySpotRecord, &QAction::triggered, this, [this] {
        // The day is read once and used for both the row and the log, so that a row of one grid is
        // never applied to the other day's log.
        const logedit::TLogDay day = logSearch_->visibleDay();
        spotClipboard_->pCopySpotRecord(logSearch_->activeRow(day), day);
    });
    connect(actPasteSpotRecord, &QAction::triggered, this, [this] {
        const logedit::TLogDay day = logSearch_->visibleDay();
        spotClipboard_->fPasteSpotRecord(logSearch_->activeRow(day), day);
    });
    connect(clear, &QAction::triggered, this, [this] { spotClipboard_->pInitializeClpRec(); });
    QMenu* popup = logEditor_->gridPopup();
    popup->addSeparator();
    // These are the same action objects as on the Edit menu, so enabling or disabling one shows in
    // both menus at once.
    popup->addAction(actCopySpotRecord);
    popup->addAction(actPasteSpotRecord);
    popup->addAction(clear);
    popup->addSeparator();
    QAction* printFromPopup = popup->addAction(QStringLiteral("Print Log"));
    connect(printFromPopup, &QAction::triggered, this, &TfrmCVMainForm::pumnuPrintLogClick);
    // Their states follow the log menu states (pUpdateLogMenuStates).
    spotClipboard_->hooks().pUpdateCRecTimes = [this](logedit::TLogDay day, int index, int seconds) {
        logEditor_->pUpdateCRecTimes(index, seconds, day);
    };
    // The grid keys F2, F4 and F8 of the editor.
    lh.jumpToTime = [this](logedit::TLogDay day) { logSearch_->pJumpToTimeDialog(day); };
    // The search takes the direction as a number: 1 for backward, 0 for forward. The hook below
    // uses the same coding.
    lh.gotoNextDirective = [this](logedit::TLogDay day, bool backward) {
        logSearch_->pGotoNextDirective(backward ? 1 : 0, day);
    };
    lh.gotoNextOpenAvail = [this](logedit::TLogDay day, bool backward) {
        logSearch_->pGotoNextOpenAvail(backward ? 1 : 0, day);
    };
    // Comes after logSearch_ is made, since the hour list connected in there jumps through it
    // without a null test.
    createColumnTools();

    // The inventory view beside the logs.
    inventoryView_ = new logedit::TInventoryView(*logs_, centralWidget());
    // The log pages sit in the same layout with a stretch of 1 and this view has none, so spare
    // height goes to the logs. The cap stops the view from growing past 260 pixels.
    inventoryView_->setMaximumHeight(260);
    centralLayout_->addWidget(inventoryView_);
    inventoryView_->editCartHeader = [this](const QString& cart) {
        scanControl_->puMnuEditCartHdrClick(cart);
    };
    inventoryView_->forceInvUpdate = [this] { pForceInvUpdate(); };
    lh.loadInventoryView = [this] { inventoryView_->pLoadInvRV(); };
    // The cart dialogs' inventory panel shows a view of its own over the same inventory.
    lh.inventoryPanel = [this](QWidget* panel) {
        // The panel is the parent of the view and deletes it with itself. The view is filled here,
        // with its mask list first, and its carts can be dragged, but unlike the main view it is
        // not connected to the decks.
        auto* view = new logedit::TInventoryView(*logs_, panel);
        // A panel that already has a layout keeps it. Otherwise the new layout installs itself
        // through its parent argument, so the pointer need not be kept.
        if (!panel->layout())
            new QVBoxLayout(panel);
        panel->layout()->addWidget(view);
        view->pLoadMaskCombo();
        view->pLoadInvRV();
        connectInventoryDrag(view);
    };
    connectInventoryDrag(inventoryView_);
    connectInventoryToDecks(inventoryView_);
    // A row of today's grid dragged down over the view scrolls the grid.
    inventoryView_->dragScroller = logEditor_.get();
    lh.clearInventoryView = [this] { inventoryView_->pClearInventoryView(); };

    // Printing: File "Print Log" and the toolbar button.
    QAction* print = new QAction(QStringLiteral("Print Log"), this);
    print->setObjectName(QStringLiteral("MIPrintLog"));
    mnuFile_->insertAction(mnuNewLogSeparator_, print);
    connect(print, &QAction::triggered, this, &TfrmCVMainForm::MIPrintLogClick);
    // LogButton gives null for a button that the toolbar does not have, and the connection is then
    // left out.
    if (QAction* button = LogButton(logedit::TLogButton::PrintLog))
        connect(button, &QAction::triggered, this, &TfrmCVMainForm::abcTBBPrintLogClick);
    if (QAction* jump = LogButton(logedit::TLogButton::JumpCurrentTime))
        connect(jump, &QAction::triggered, this, &TfrmCVMainForm::abcTBBtnTimeJumpClick);

    // The setting is read each time the File menu opens, so a change to it shows at the next
    // opening without a restart. With update as the context object, the connection ends when that
    // action is destroyed.
    connect(mnuFile_, &QMenu::aboutToShow, update,
            [update] { update->setVisible(logedit::readLogSettings().GenLocalInv); });
}

// Reached through pHandPlayLogCallbacks. The tools are made first, on the first call that finds
// logs_; later calls only set the six callbacks again.
void TfrmCVMainForm::pHandLogProgressCallbacks() {
    createLogTools();
    // createLogTools returns silently when there are no logs, so the test is needed again before
    // genLog is touched.
    if (!logs_)
        return;
    formats::TpvRiboGenLog& genLog = logs_->genLog();
    // Of the callback's arguments only the position, and at the end also the success flag, is
    // passed on. The sender and the text are dropped.
    genLog.OnLoadBegin = [this](QObject*, int position, bool, const QString&) { GenLogLoadBegin(position); };
    genLog.OnLoadProgress = [this](QObject*, int position) { GenLogLoadProgress(position); };
    genLog.OnLoadEnd = [this](QObject*, int position, bool success) { GenLogLoadEnd(position, success); };
    genLog.OnSaveBegin = [this](QObject*, int position, bool, const QString&) { GenLogSaveBegin(position); };
    genLog.OnSaveProgress = [this](QObject*, int position) { GenLogSaveProgress(position); };
    genLog.OnSaveEnd = [this](QObject*, int position, bool success) { GenLogSaveEnd(position, success); };
}

void TfrmCVMainForm::GenLogLoadBegin(int position) {
    statusPanels_->beginProgress(position, QStringLiteral("Loading"));
    // repaint() draws at once, where update() would wait for the event loop. A load that keeps
    // this thread busy would otherwise hide the text until it is over.
    statusBar()->repaint();
}

void TfrmCVMainForm::GenLogLoadProgress(int position) {
    statusPanels_->setProgress(position);
}

void TfrmCVMainForm::GenLogLoadEnd(int position, bool success) {
    // Success and failure both end the progress display; only the closing text differs, so a
    // failed load does not leave the bar standing.
    statusPanels_->endProgress(position,
                               success ? QStringLiteral("Load Log OK") : QStringLiteral("Load FAILED"));
    statusBar()->repaint();
}

void TfrmCVMainForm::GenLogSaveBegin(int position) {
    statusPanels_->beginProgress(position, QStringLiteral("Saving"));
    statusBar()->repaint();
}

void TfrmCVMainForm::GenLogSaveProgress(int position) {
    statusPanels_->setProgress(position);
}

void TfrmCVMainForm::GenLogSaveEnd(int position, bool success) {
    // Ends the display that GenLogSaveBegin started, on failure as well as on success.
    statusPanels_->endProgress(position,
                               success ? QStringLiteral("Save Log OK") : QStringLiteral("Save FAILED"));
    statusBar()->repaint();
}

// Fills pick only after the dialog was accepted and the chosen station was found. On false, pick
// is exactly as the caller passed it, so a caller can keep its earlier choice.
bool TfrmCVMainForm::fPickStationAndDate(const logedit::TLogPickerSetup& setup, logedit::TLogPick& pick) {
    settings::TGeneralDataSet* stations = settings::StationsDataSet();
    logedit::TfrmOpenLogDX picker(this);
    picker.setWindowTitle(setup.caption);
    // The picker is told which columns of the station table to use, so the same column constants
    // serve here and in the reading of the record below.
    picker.pSetStationColumns(stations, settings::stnGUID, settings::stnName, settings::stnID,
                              settings::stnNo, settings::stnLogPath, settings::stnUseInv,
                              settings::stnInvFile);
    picker.ScanMode = setup.scanMode;
    picker.InitialStationGUID = setup.initialStationGUID;
    picker.RequireLogFile = setup.requireLogFile;
    picker.AllowDoubleClick = setup.allowDoubleClick;
    picker.ShowScanInfo = setup.showScanInfo;
    picker.HelpContextID = setup.helpContextID;
    if (picker.ShowModal() != QDialog::Accepted)
        return false;
    // The dialog yields only the station's place in the table; the details come from the record
    // itself. A null table or a record that is not found counts as no choice.
    const settings::TGeneralDataRecord* r =
        stations ? stations->GetRecord(picker.selectedStation()) : nullptr;
    if (!r)
        return false;
    pick.stationGUID = r->text(settings::stnGUID);
    pick.stationName = r->text(settings::stnName);
    pick.stationID = r->text(settings::stnID);
    pick.stationNumber = r->text(settings::stnNo);
    pick.logFolder = r->text(settings::stnLogPath);
    pick.useInventory = r->value(settings::stnUseInv).toBool();
    pick.inventoryFile = r->text(settings::stnInvFile);
    pick.date = picker.selectedDate();
    return true;
}

void TfrmCVMainForm::createColumnTools() {
    columnMaps_ = std::make_unique<logedit::TColumnMaps>(*logs_, *logPages_);
    // Column visibility through the check-list window of the tools windows.
    columnMaps_->chooseLogColumns = [this](const QString& caption, const QString& topText,
                                           std::vector<logedit::TLogColumnItem>& items) {
        admin::TfrmGenItemChkList list(this);
        list.setWindowTitle(caption);
        list.setTopText(topText);
        // The captions can be edited as well as ticked, which is why both are copied back after
        // the dialog.
        list.ItemEditAllowed = true;
        list.PrintTitlePrefix = QString::fromLatin1(AppTitle);
        for (const logedit::TLogColumnItem& item : items)
            list.addItem(item.caption, item.visible, item.enabled);
        list.pFitListWidth(true);
        // Centres the list on the window, and must follow the width fitting because it uses the
        // final size. For a window at 100,100 of 800 by 600 the centre is 499,399; a list of 300
        // by 400 has its own centre at 149,199, so it goes to 350,200.
        list.move(geometry().center() - list.rect().center());
        if (list.exec() != QDialog::Accepted)
            return false;
        list.hide();
        // Row i of the list stands for items[i], since the rows were added in that order. The loop
        // stops at the shorter of the two, so neither is read past its end.
        for (int i = 0; i < list.count() && i < int(items.size()); ++i) {
            items[size_t(i)].caption = list.itemText(i);
            items[size_t(i)].visible = list.itemChecked(i);
        }
        return true;
    };
    using logedit::TLogDay;
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        logedit::TLogGridView* grid = logPages_->grid(day);
        QHeaderView* header = grid->horizontalHeader();
        header->setSectionsMovable(true);
        // A header drag exchanges the two columns' fields; the visual order stays as it is.
        connect(header, &QHeaderView::sectionMoved, this, [this, header, day](int, int from, int to) {
            // Moving the section back emits sectionMoved too. With the signals on, this handler
            // would call itself again and again. Dragging the column at place 2 to place 5 gives
            // from 2 and to 5; the section goes back from 5 to 2, and the column maps are then
            // told 2 and 5.
            header->blockSignals(true);
            header->moveSection(to, from);
            header->blockSignals(false);
            columnMaps_->OvcLogTableColumnsChanged(day, from, to);
        });
        // The first visible row can change without a scroll, when the model is reset or rows are
        // inserted, so the two model signals call the same handler as the scroll bar.
        auto topChanged = [this, day] { columnMaps_->OvcLogTableTopLeftCellChanged(day); };
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, topChanged);
        connect(&logs_->gridModel(day), &QAbstractItemModel::modelReset, this, topChanged);
        connect(&logs_->gridModel(day), &QAbstractItemModel::rowsInserted, this, topChanged);
    }

    // View, "Log Display".
    QMenu* display = mnuView_->addMenu(QStringLiteral("Log Display"));
    QMenu* spot = display->addMenu(QStringLiteral("&Spot Times"));
    // An action group is exclusive by default, so ticking one mode clears the other two.
    auto* spotGroup = new QActionGroup(this);
    const char* const spotNames[3] = {"None", "Log Times", "Estimated Air Times"};
    // The loop index is the mode: it is the position in mnuSpotTimes_ and also the value that
    // pSetSpotTimes stores in the session. Names, array and handlers must therefore keep the same
    // order.
    for (int mode = 0; mode < 3; ++mode) {
        QAction* a = spot->addAction(QLatin1String(spotNames[mode]));
        a->setCheckable(true);
        spotGroup->addAction(a);
        mnuSpotTimes_[size_t(mode)] = a;
    }
    connect(mnuSpotTimes_[0], &QAction::triggered, this, &TfrmCVMainForm::mnuSTNoneClick);
    connect(mnuSpotTimes_[1], &QAction::triggered, this, &TfrmCVMainForm::mnuSTLogTimesClick);
    connect(mnuSpotTimes_[2], &QAction::triggered, this, &TfrmCVMainForm::mnuSTEstAirTImesClick);
    connect(spot, &QMenu::aboutToShow, this, &TfrmCVMainForm::mnuShowSpotTimesClick);
    mnuShowCartStatus_ = display->addAction(QStringLiteral("Cart Status Displayed"));
    mnuShowCartStatus_->setCheckable(true);
    connect(mnuShowCartStatus_, &QAction::triggered, this, &TfrmCVMainForm::mnuShowCartStatusClick);
    // The tick is taken from the session each time the View menu opens, so it is right even if the
    // flag was changed elsewhere.
    connect(mnuView_, &QMenu::aboutToShow, this,
            [this] { mnuShowCartStatus_->setChecked(session_->ShowCartStatus); });
    display->addSeparator();
    mnuShowHideColumns_ = display->addAction(QStringLiteral("Show/Hide Columns (Today's Log)"));
    mnuShowAllColumns_ = display->addAction(QStringLiteral("Show All Log Columns (Today's Log)"));
    connect(mnuShowHideColumns_, &QAction::triggered, this, [this] {
        // The day is decided at the click from the tab then shown. mnuLogDisplayClick words the
        // item for the same tab when the menu opens.
        columnMaps_->mnuSetLogColumnVisibilityClick(todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
    });
    connect(mnuShowAllColumns_, &QAction::triggered, this, [this] {
        columnMaps_->mnuMakeAllLogColumnsVisibleClick(todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
    });
    connect(display, &QMenu::aboutToShow, this, [this] { mnuLogDisplayClick(); });

    // The hour list: a double click or Enter jumps to the hour; its pop-up sets the font size.
    QListView* hours = logPages_->hourList();
    connect(hours, &QListView::doubleClicked, this, &TfrmCVMainForm::cxLBHourTotalsDblClick);
    // A plain copy of the address, kept so that eventFilter can recognise the list without going
    // through logPages_.
    hourList_ = hours;
    // The window's eventFilter sees the list's key presses first and passes them to
    // cxLBHourTotalsKeyDown; that is how Enter reaches the jump.
    hours->installEventFilter(this);
    hours->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* hoursMenu = new QMenu(hours);
    // puHoursMnuPopup finds these three items by position, so their order here must stay larger,
    // smaller, reset.
    QAction* larger = hoursMenu->addAction(QStringLiteral("Make Hour Totals Text Larger"));
    QAction* smaller = hoursMenu->addAction(QStringLiteral("Make Hour Totals Text Smaller"));
    QAction* reset = hoursMenu->addAction(QStringLiteral("Reset to Default"));
    connect(larger, &QAction::triggered, this, [this] { columnMaps_->pumnuMakeHourTotalsTextLargerClick(); });
    connect(smaller, &QAction::triggered, this,
            [this] { columnMaps_->pumnuMakeHourTotalsTextSmallerClick(); });
    connect(reset, &QAction::triggered, this, [this] { columnMaps_->pumnuHourTotalsResetClick(); });
    hoursMenu_ = hoursMenu;
    connect(hoursMenu, &QMenu::aboutToShow, this, &TfrmCVMainForm::puHoursMnuPopup);
    connect(hours, &QWidget::customContextMenuRequested, hoursMenu,
            [hours, hoursMenu](const QPoint& at) { hoursMenu->popup(hours->mapToGlobal(at)); });
}

// The mode is used as an array index without a test and must be 0, 1 or 2, as the three handlers
// below pass it.
void TfrmCVMainForm::pSetSpotTimes(int mode, const char* line) {
    session_->LogTimesDisplayType = mode;
    // setChecked does not emit triggered, so this does not lead back into the menu handlers.
    mnuSpotTimes_[size_t(mode)]->setChecked(true);
    const logedit::TLogDay day = todayTabShown() ? logedit::TLogDay::Today : logedit::TLogDay::Tomorrow;
    // Painting is held off while the grid's contents are refreshed and takes place once when
    // updates are allowed again. Only the grid of the shown tab is refreshed here.
    logPages_->grid(day)->setUpdatesEnabled(false);
    logs_->repaintGrid(day);
    logPages_->grid(day)->setUpdatesEnabled(true);
    eventlog::pLogEvent(QStringLiteral("Menu"), QLatin1String(line), eventlog::llDebug);
}

void TfrmCVMainForm::mnuSTNoneClick() {
    pSetSpotTimes(0, "User sets spot times to be hidden.");
}

void TfrmCVMainForm::mnuSTLogTimesClick() {
    pSetSpotTimes(1, "User sets spot times to be shown as log times.");
}

void TfrmCVMainForm::mnuSTEstAirTImesClick() {
    pSetSpotTimes(2, "User sets spot times to be shown as estimated air times.");
}

// Sets the tick from the session just before the submenu opens. A stored value outside 0 to 2
// leaves the ticks as they are and does not index past the array.
void TfrmCVMainForm::mnuShowSpotTimesClick() {
    const int mode = session_->LogTimesDisplayType;
    if (mode >= 0 && mode < 3)
        mnuSpotTimes_[size_t(mode)]->setChecked(true);
}

void TfrmCVMainForm::mnuShowCartStatusClick() {
    // The session flag is what counts, not the tick. The click has already flipped the tick by
    // itself, so it is then set from the new flag to keep the two from drifting apart.
    session_->ShowCartStatus = !session_->ShowCartStatus;
    mnuShowCartStatus_->setChecked(session_->ShowCartStatus);
    // Both grids are repainted, not just the shown one, so the other tab is already right when the
    // user turns to it.
    logs_->repaintGrid(logedit::TLogDay::Today);
    logs_->repaintGrid(logedit::TLogDay::Tomorrow);
    eventlog::pLogEvent(QStringLiteral("Menu"),
                        session_->ShowCartStatus
                            ? QStringLiteral("User sets problem cart information to be shown.")
                            : QStringLiteral("User sets problem cart information to be hidden."),
                        eventlog::llNormal);
}

void TfrmCVMainForm::cxLBHourTotalsDblClick(const QModelIndex& index) {
    // The index is invalid when the list has no current item. Otherwise the row number itself is
    // handed over as the hour.
    if (index.isValid())
        logSearch_->pJumpToHour(index.row());
}

bool TfrmCVMainForm::cxLBHourTotalsKeyDown(int key) {
    // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so both
    // are accepted. True means the key is used up, even if no item was current and no jump took
    // place.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    cxLBHourTotalsDblClick(logPages_->hourList()->currentIndex());
    return true;
}

void TfrmCVMainForm::puHoursMnuPopup() {
    const int size = columnMaps_->hourFontSize();
    const QList<QAction*> items = hoursMenu_->actions();
    // The text size is kept between 8 and 16, with 8 as the default. At 8 only "larger" is
    // offered, at 12 all three items, at 16 only "smaller" and the reset.
    items.value(0)->setEnabled(size < 16);
    items.value(1)->setEnabled(size > 8);
    items.value(2)->setEnabled(size != 8);
}

bool TfrmCVMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The form's own filter goes first, and what it consumes does not reach the hour list.
    if (fFormEventFilter(watched, event))
        return true;
    // Compared by address only: the list may be in its destruction.
    if (watched == hourList_ && event->type() == QEvent::KeyPress &&
        cxLBHourTotalsKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Runs each time the Log Display menu opens, so the two captions name the log that a click would
// change.
void TfrmCVMainForm::mnuLogDisplayClick() {
    const bool today = todayTabShown();
    mnuShowHideColumns_->setText(today ? QStringLiteral("Show/Hide Columns (Today's Log)")
                                       : QStringLiteral("Show/Hide Columns (Tomorrow's Log)"));
    mnuShowAllColumns_->setText(today ? QStringLiteral("Show All Log Columns (Today's Log)")
                                      : QStringLiteral("Show All Log Columns (Tomorrow's Log)"));
}

void TfrmCVMainForm::pLoadColumnMaps() {
    // The maps exist only once createColumnTools has run; before that, loading, saving and setting
    // the fonts do nothing.
    if (!columnMaps_)
        return;
    columnMaps_->pLoadColumnMap(logedit::TLogDay::Today);
    columnMaps_->pLoadColumnMap(logedit::TLogDay::Tomorrow);
}

void TfrmCVMainForm::pSaveColumnMaps() {
    if (columnMaps_)
        columnMaps_->pSaveColumnMaps();
}

void TfrmCVMainForm::pSetLogFonts() {
    if (columnMaps_)
        columnMaps_->pSetLogFonts();
}

void TfrmCVMainForm::abcTBBtnTimeJumpClick() {
    if (logSearch_)
        logSearch_->abcTBBtnTimeJumpClick();
}

void TfrmCVMainForm::connectInventoryDrag(logedit::TInventoryView* view) {
    // A press on a cart drags its record as the log grids and the cart dialogs take it.
    view->table()->startDrag = [view](const QString&) {
        // The text passed to the hook is ignored; the cart is taken from the table's current row.
        const QModelIndex current = view->table()->currentIndex();
        // The table shows a filtered model, so its row must be mapped back before the record is
        // looked up. If the filter hides the first two source rows and the order is kept, row 0 of
        // the table is source row 2.
        const formats::TRiboInvRec* rec =
            current.isValid() ? view->model().record(view->filter().mapToSource(current).row()) : nullptr;
        if (!rec)
            return;
        auto* drag = new QDrag(view->table());
        // QDrag takes ownership of the MIME data, hence the release() from the smart pointer.
        drag->setMimeData(logedit::fInventoryCartMimeData(*rec).release());
        // Only a copy is offered, so a drop target cannot ask for the cart to be moved out of the
        // inventory. The call returns when the drag has ended.
        drag->exec(Qt::CopyAction);
    };
}

bool TfrmCVMainForm::fInventoryViewHasItems() const {
    return inventoryView_ && inventoryView_->fInventoryViewHasItems();
}

void TfrmCVMainForm::pClearInventoryView() {
    if (inventoryView_)
        inventoryView_->pClearInventoryView();
}

void TfrmCVMainForm::pLoadMaskCombo() {
    if (inventoryView_)
        inventoryView_->pLoadMaskCombo();
}

void TfrmCVMainForm::MIPrintLogClick() {
    pPrintLog();
}

void TfrmCVMainForm::abcTBBPrintLogClick() {
    pPrintLog();
}

void TfrmCVMainForm::pumnuPrintLogClick() {
    pPrintLog();
}

void TfrmCVMainForm::pPrintLog() {
    if (!logs_)
        return;
    // The day is fixed once, so that the log, its date and its file name all belong to the same
    // tab.
    const logedit::TLogDay day = todayTabShown() ? logedit::TLogDay::Today : logedit::TLogDay::Tomorrow;
    logedit::TLogPrintJob job;
    job.log = logs_->arrays().log(day);
    job.stationName = logSession_->stationName();
    job.logDate = logSession_->logDate(day);
    job.spotTimes = logSession_->spotTimesDisplay();
    // The namespace is needed: a plain pPrintLog would find this method and not the free function
    // that does the printing.
    logedit::pPrintLog(job, logSession_->logFileName(day), this);
}

void TfrmCVMainForm::pInitializeClpRec() {
    if (spotClipboard_)
        spotClipboard_->pInitializeClpRec();
}

void TfrmCVMainForm::pRestoreSearchDialogSettings() {
    if (!logSearch_)
        return;
    logedit::TfrmSearchDlg& dlg = logSearch_->searchDialog();
    // With nothing stored yet, the search field is 0 and the text empty. The section and key names
    // must match those in pSaveSearchDialogSettings.
    dlg.setSearchField(ini_.ReadInt(QStringLiteral("LogSearchDlg"), QStringLiteral("Type"), 0));
    dlg.setLastSearchText(
        ini_.ReadStr(QStringLiteral("LogSearchDlg"), QStringLiteral("SearchString"), QString()));
}

void TfrmCVMainForm::pSaveSearchDialogSettings() {
    // Without a search tool nothing is written, so the values stored earlier stay in place.
    if (!logSearch_)
        return;
    logedit::TfrmSearchDlg& dlg = logSearch_->searchDialog();
    ini_.WriteInt(QStringLiteral("LogSearchDlg"), QStringLiteral("Type"), dlg.searchField());
    ini_.WriteStr(QStringLiteral("LogSearchDlg"), QStringLiteral("SearchString"), dlg.lastSearchText());
}

// ---- audio-folder scan control

void TfrmCVMainForm::pRunKubScanThread() {
    if (scanControl_)
        scanControl_->pRunKubScanThread();
}

void TfrmCVMainForm::pRunDirWatchThread() {
    if (scanControl_)
        scanControl_->pRunDirWatchThread();
}

bool TfrmCVMainForm::fShutDownKubScanThread() {
    // False can mean that there is no scan control as well as that the shutdown did not succeed.
    return scanControl_ && scanControl_->fShutDownKubScanThread();
}

void TfrmCVMainForm::pShutDownWatchThread() {
    if (scanControl_)
        scanControl_->pShutDownWatchThread();
}

// The record is owned by this call. If the scan control or the logs are gone, it is not passed on
// and is freed on return. This message needs logs_ too, unlike the two below.
void TfrmCVMainForm::OnWM_KubTHREADMSG(std::unique_ptr<platform::MessageRecord> record) {
    if (scanControl_ && logs_)
        scanControl_->OnWM_KubTHREADMSG(std::move(record));
}

void TfrmCVMainForm::OnWM_DIRWATCHTHREADMSG(std::unique_ptr<platform::MessageRecord> record) {
    if (scanControl_)
        scanControl_->OnWM_DIRWATCHTHREADMSG(std::move(record));
}

void TfrmCVMainForm::OnWM_CV_FCDATA(std::unique_ptr<platform::MessageRecord> record) {
    if (scanControl_)
        scanControl_->OnWM_CV_FCDATA(std::move(record));
}

// Shared by the File menu item and the inventory view's own update request.
void TfrmCVMainForm::pForceInvUpdate() {
    if (scanControl_)
        scanControl_->pForceInvUpdate();
}

} // namespace onair
