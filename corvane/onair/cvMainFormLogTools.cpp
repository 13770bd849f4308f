// The log tools of the main window: the audio-folder scan control, the load and save progress
// in the status bar. The units themselves live in corvane/logedit; the window creates them
// with the play-log callbacks and hands them its messages.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/scan/cvTaskQueue.h"
#include "common/settings/stations.h"
#include "corvane/logedit/columnMaps.h"
#include "corvane/logedit/inventoryView.h"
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
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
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

void TfrmCVMainForm::createLogTools() {
    if (scanControl_ || !logs_)
        return;
    scanControl_ = std::make_unique<logedit::TScanControl>(*logs_, this);
    logedit::TScanControlHooks& h = scanControl_->hooks();
    h.taskQueue = [this] { return taskQueue_.get(); };
    h.localInvNodes = [this] { return formats::TNodeSet(session_->DisplayedInvNodes.to_ullong()); };

    QAction* update = new QAction(QStringLiteral("Manually Update Local Inventory"), this);
    update->setObjectName(QStringLiteral("mnuForceInvUpdate"));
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
        return logedit::fileOpenDialog(QStringLiteral("Select Inventory File"),
                                       QString::fromLatin1(kLogFileFilter), 2, this);
    };
    connect(mnuManualLogOpen_, &QAction::triggered, this, [this] {
        if (logCommands_)
            logCommands_->pManualLogOpen();
    });
    QAction* open = new QAction(QStringLiteral("Open a log"), this);
    open->setObjectName(QStringLiteral("abcTBBtnOpenLog"));
    open->setToolTip(QStringLiteral("Open a log"));
    logToolBar_->insertAction(logToolBar_->actions().value(0), open);
    connect(open, &QAction::triggered, mnuOpenLogFile_, &QAction::trigger);

    // Find, jumps and the spot clipboard on the Edit menu.
    logSearch_ = std::make_unique<logedit::TLogSearch>(*logs_, *logPages_, this);
    spotClipboard_ = std::make_unique<logedit::TSpotClipboard>(*logs_);
    spotClipboard_->hooks().gridHasFocus = [this](logedit::TLogDay day) {
        return logPages_ && logPages_->grid(day)->hasFocus();
    };
    QMenu* edit = nullptr;
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == QLatin1String("&Edit"))
            edit = a->menu();
    if (!edit)
        edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addSeparator();
    QAction* find = edit->addAction(QStringLiteral("Find"));
    QAction* findAgain = edit->addAction(QStringLiteral("Find Again"));
    edit->addSeparator();
    actCopySpotRecord_ = edit->addAction(QStringLiteral("Copy Spot Record"));
    actPasteSpotRecord_ = edit->addAction(QStringLiteral("Paste Spot Record"));
    QAction* clear = edit->addAction(QStringLiteral("Clear Spot Clipboard"));
    connect(find, &QAction::triggered, this, [this] { logSearch_->MIFindClick(); });
    connect(findAgain, &QAction::triggered, this, [this] { logSearch_->MIFindAgainClick(); });
    connect(actCopySpotRecord_, &QAction::triggered, this, [this] {
        const logedit::TLogDay day = logSearch_->visibleDay();
        spotClipboard_->pCopySpotRecord(logSearch_->activeRow(day), day);
    });
    connect(actPasteSpotRecord_, &QAction::triggered, this, [this] {
        const logedit::TLogDay day = logSearch_->visibleDay();
        spotClipboard_->fPasteSpotRecord(logSearch_->activeRow(day), day);
    });
    connect(clear, &QAction::triggered, this, [this] { spotClipboard_->pInitializeClpRec(); });
    connect(edit, &QMenu::aboutToShow, this, [this] {
        const logedit::TLogDay day = logSearch_->visibleDay();
        actPasteSpotRecord_->setEnabled(spotClipboard_->valid() && logPages_->grid(day)->hasFocus());
    });
    createColumnTools();

    // The inventory view beside the logs.
    inventoryView_ = new logedit::TInventoryView(*logs_, centralWidget());
    inventoryView_->setMaximumHeight(260);
    centralLayout_->addWidget(inventoryView_);
    inventoryView_->editCartHeader = [this](const QString& cart) {
        scanControl_->puMnuEditCartHdrClick(cart);
    };
    inventoryView_->forceInvUpdate = [this] { pForceInvUpdate(); };
    lh.loadInventoryView = [this] { inventoryView_->pLoadInvRV(); };
    lh.clearInventoryView = [this] { inventoryView_->pClearInventoryView(); };

    // Printing: File "Print Log" and the toolbar button.
    QAction* print = new QAction(QStringLiteral("Print Log"), this);
    print->setObjectName(QStringLiteral("MIPrintLog"));
    mnuFile_->insertAction(mnuNewLogSeparator_, print);
    connect(print, &QAction::triggered, this, &TfrmCVMainForm::pPrintLog);
    if (QAction* button = LogButton(logedit::TLogButton::PrintLog))
        connect(button, &QAction::triggered, this, &TfrmCVMainForm::pPrintLog);
    if (QAction* jump = LogButton(logedit::TLogButton::JumpCurrentTime))
        connect(jump, &QAction::triggered, this, [this] { logSearch_->abcTBBtnTimeJumpClick(); });

    connect(mnuFile_, &QMenu::aboutToShow, update,
            [update] { update->setVisible(logedit::readLogSettings().GenLocalInv); });
}

void TfrmCVMainForm::pHandPlayLogCallbacks() {
    createLogTools();
    if (!logs_)
        return;
    formats::TpvRiboGenLog& genLog = logs_->genLog();
    genLog.OnLoadBegin = [this](QObject*, int position, bool, const QString&) {
        statusPanels_->beginProgress(position, QStringLiteral("Loading"));
        statusBar()->repaint();
    };
    genLog.OnLoadProgress = [this](QObject*, int position) { statusPanels_->setProgress(position); };
    genLog.OnLoadEnd = [this](QObject*, int position, bool success) {
        statusPanels_->endProgress(position,
                                   success ? QStringLiteral("Load Log OK") : QStringLiteral("Load FAILED"));
        statusBar()->repaint();
    };
    genLog.OnSaveBegin = [this](QObject*, int position, bool, const QString&) {
        statusPanels_->beginProgress(position, QStringLiteral("Saving"));
        statusBar()->repaint();
    };
    genLog.OnSaveProgress = genLog.OnLoadProgress;
    genLog.OnSaveEnd = [this](QObject*, int position, bool success) {
        statusPanels_->endProgress(position,
                                   success ? QStringLiteral("Save Log OK") : QStringLiteral("Save FAILED"));
        statusBar()->repaint();
    };
}

bool TfrmCVMainForm::fPickStationAndDate(const logedit::TLogPickerSetup& setup, logedit::TLogPick& pick) {
    settings::TGeneralDataSet* stations = settings::StationsDataSet();
    logedit::TfrmOpenLogDX picker(this);
    picker.setWindowTitle(setup.caption);
    picker.pSetStationColumns(stations, settings::stnGUID, settings::stnName, settings::stnID,
                              settings::stnNo, settings::stnLogPath, settings::stnUseInv,
                              settings::stnInvFile);
    picker.ScanMode = setup.scanMode;
    picker.InitialStationGUID = setup.initialStationGUID;
    picker.RequireLogFile = setup.requireLogFile;
    picker.AllowDoubleClick = setup.allowDoubleClick;
    picker.ShowScanInfo = setup.showScanInfo;
    picker.HelpContextID = setup.helpContextID;
    if (picker.exec() != QDialog::Accepted)
        return false;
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
    using logedit::TLogDay;
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        logedit::TLogGridView* grid = logPages_->grid(day);
        QHeaderView* header = grid->horizontalHeader();
        header->setSectionsMovable(true);
        // A header drag exchanges the two columns' fields; the visual order stays as it is.
        connect(header, &QHeaderView::sectionMoved, this, [this, header, day](int, int from, int to) {
            header->blockSignals(true);
            header->moveSection(to, from);
            header->blockSignals(false);
            columnMaps_->OvcLogTableColumnsChanged(day, from, to);
        });
        auto topChanged = [this, day] { columnMaps_->OvcLogTableTopLeftCellChanged(day); };
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, topChanged);
        connect(&logs_->gridModel(day), &QAbstractItemModel::modelReset, this, topChanged);
        connect(&logs_->gridModel(day), &QAbstractItemModel::rowsInserted, this, topChanged);
    }

    // View, "Log Display".
    QMenu* display = mnuView_->addMenu(QStringLiteral("Log Display"));
    QMenu* spot = display->addMenu(QStringLiteral("&Spot Times"));
    auto* spotGroup = new QActionGroup(this);
    const char* const spotNames[3] = {"None", "Log Times", "Estimated Air Times"};
    const char* const spotLines[3] = {"User sets spot times to be hidden.",
                                      "User sets spot times to be shown as log times.",
                                      "User sets spot times to be shown as estimated air times."};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* a = spot->addAction(QLatin1String(spotNames[mode]));
        a->setCheckable(true);
        spotGroup->addAction(a);
        mnuSpotTimes_[size_t(mode)] = a;
        connect(a, &QAction::triggered, this, [this, mode, spotLines] {
            session_->LogTimesDisplayType = mode;
            mnuSpotTimes_[size_t(mode)]->setChecked(true);
            logs_->repaintGrid(todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
            eventlog::pLogEvent(QStringLiteral("Menu"), QLatin1String(spotLines[mode]), eventlog::llDebug);
        });
    }
    connect(spot, &QMenu::aboutToShow, this, [this] {
        const int mode = session_->LogTimesDisplayType;
        if (mode >= 0 && mode < 3)
            mnuSpotTimes_[size_t(mode)]->setChecked(true);
    });
    mnuShowCartStatus_ = display->addAction(QStringLiteral("Cart Status Displayed"));
    mnuShowCartStatus_->setCheckable(true);
    connect(mnuShowCartStatus_, &QAction::triggered, this, [this] {
        session_->ShowCartStatus = !session_->ShowCartStatus;
        mnuShowCartStatus_->setChecked(session_->ShowCartStatus);
        logs_->repaintGrid(TLogDay::Today);
        logs_->repaintGrid(TLogDay::Tomorrow);
        eventlog::pLogEvent(QStringLiteral("Menu"),
                            session_->ShowCartStatus
                                ? QStringLiteral("User sets problem cart information to be shown.")
                                : QStringLiteral("User sets problem cart information to be hidden."),
                            eventlog::llNormal);
    });
    connect(mnuView_, &QMenu::aboutToShow, this,
            [this] { mnuShowCartStatus_->setChecked(session_->ShowCartStatus); });
    display->addSeparator();
    mnuShowHideColumns_ = display->addAction(QStringLiteral("Show/Hide Columns (Today's Log)"));
    mnuShowAllColumns_ = display->addAction(QStringLiteral("Show All Log Columns (Today's Log)"));
    connect(mnuShowHideColumns_, &QAction::triggered, this, [this] {
        columnMaps_->mnuSetLogColumnVisibilityClick(todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
    });
    connect(mnuShowAllColumns_, &QAction::triggered, this, [this] {
        columnMaps_->mnuMakeAllLogColumnsVisibleClick(todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
    });
    connect(display, &QMenu::aboutToShow, this, [this] { mnuLogDisplayClick(); });

    // The hour list: a double click or Enter jumps to the hour; its pop-up sets the font size.
    QListView* hours = logPages_->hourList();
    connect(hours, &QListView::doubleClicked, this,
            [this](const QModelIndex& i) { logSearch_->pJumpToHour(i.row()); });
    connect(hours, &QListView::activated, this,
            [this](const QModelIndex& i) { logSearch_->pJumpToHour(i.row()); });
    hours->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* hoursMenu = new QMenu(hours);
    QAction* larger = hoursMenu->addAction(QStringLiteral("Make Hour Totals Text Larger"));
    QAction* smaller = hoursMenu->addAction(QStringLiteral("Make Hour Totals Text Smaller"));
    QAction* reset = hoursMenu->addAction(QStringLiteral("Reset to Default"));
    connect(larger, &QAction::triggered, this, [this] { columnMaps_->pumnuMakeHourTotalsTextLargerClick(); });
    connect(smaller, &QAction::triggered, this,
            [this] { columnMaps_->pumnuMakeHourTotalsTextSmallerClick(); });
    connect(reset, &QAction::triggered, this, [this] { columnMaps_->pumnuHourTotalsResetClick(); });
    connect(hoursMenu, &QMenu::aboutToShow, this, [this, larger, smaller, reset] {
        const int size = columnMaps_->hourFontSize();
        larger->setEnabled(size < 16);
        smaller->setEnabled(size > 8);
        reset->setEnabled(size != 8);
    });
    connect(hours, &QWidget::customContextMenuRequested, hoursMenu,
            [hours, hoursMenu](const QPoint& at) { hoursMenu->popup(hours->mapToGlobal(at)); });
}

void TfrmCVMainForm::mnuLogDisplayClick() {
    const bool today = todayTabShown();
    mnuShowHideColumns_->setText(today ? QStringLiteral("Show/Hide Columns (Today's Log)")
                                       : QStringLiteral("Show/Hide Columns (Tomorrow's Log)"));
    mnuShowAllColumns_->setText(today ? QStringLiteral("Show All Log Columns (Today's Log)")
                                      : QStringLiteral("Show All Log Columns (Tomorrow's Log)"));
}

void TfrmCVMainForm::pLoadColumnMaps() {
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

void TfrmCVMainForm::pPrintLog() {
    if (!logs_)
        return;
    const logedit::TLogDay day = todayTabShown() ? logedit::TLogDay::Today : logedit::TLogDay::Tomorrow;
    logedit::TLogPrintJob job;
    job.log = logs_->arrays().log(day);
    job.stationName = logSession_->stationName();
    job.logDate = logSession_->logDate(day);
    job.spotTimes = logSession_->spotTimesDisplay();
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
    dlg.setSearchField(ini_.ReadInt(QStringLiteral("LogSearchDlg"), QStringLiteral("Type"), 0));
    dlg.setLastSearchText(
        ini_.ReadStr(QStringLiteral("LogSearchDlg"), QStringLiteral("SearchString"), QString()));
}

void TfrmCVMainForm::pSaveSearchDialogSettings() {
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
    return scanControl_ && scanControl_->fShutDownKubScanThread();
}

void TfrmCVMainForm::pShutDownWatchThread() {
    if (scanControl_)
        scanControl_->pShutDownWatchThread();
}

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

void TfrmCVMainForm::pForceInvUpdate() {
    if (scanControl_)
        scanControl_->pForceInvUpdate();
}

} // namespace onair
