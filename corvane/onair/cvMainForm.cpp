// The main window's creation, first showing and start-up message.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/scan/cvTaskQueue.h"
#include "common/settings/cartCategories.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "common/ui/dxBusy.h"
#include "common/ui/genericSplash.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "corvane/logedit/columnMaps.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logSearch.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/logedit/scanControl.h"
#include "corvane/logedit/spotClipboard.h"
#include "corvane/onair/automationRunning.h"
#include "corvane/onair/automationWindows.h"
#include "corvane/onair/crashReporter.h"
#include "corvane/onair/cvLogSession.h"
#include "corvane/onair/remoteStarts.h"
#include "corvane/onair/reportViewWidths.h"
#include "corvane/onair/statusPanels.h"
#include "corvane/onair/switcherLink.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace onair {

namespace {
// Serves as the window title, the caption of the busy windows and the source name under which
// logLine writes to the event log.
const QString kSource = QString::fromLatin1(TfrmCVMainForm::AppTitle);
}

// Builds the decks, menus and tool bar first, then runs FormCreate, which makes the session and
// loads the settings. createShellMenus comes last, when both exist. Code called before FormCreate
// must not count on session_, which is still null there.
TfrmCVMainForm::TfrmCVMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TfrmCVMainForm"));
    setWindowTitle(kSource);
    auto* central = new QWidget(this);
    centralLayout_ = new QVBoxLayout(central);
    centralLayout_->setContentsMargins(2, 2, 2, 2);
    setCentralWidget(central);
    statusPanels_ = new TStatusPanels(statusBar());
    resize(1280, 760);
    createDecks();
    createMenus();
    createOnAirMenus();
    createAutomationMenu();
    createAutomationRunning();
    createLogToolBar();
    createHotKeys();
    createClockHooks();
    createDeckExtras();
    // The callbacks are in place before FormCreate runs, because FormCreate calls
    // pSetUpRemoteStarts. They capture this window, which also owns the object.
    remoteStarts_ = std::make_unique<TRemoteStarts>();
    remoteStarts_->logLine = [this](const QString& text) { logLine(text); };
    remoteStarts_->onPress = [this](TRemoteInput input) { pRemoteStartPress(input); };
    remoteStarts_->emergencyAction = [this] { pDoEmergencyAction(); };
    // Installed on the application, so the window's event filter sees events of other windows and
    // dialogs too, and from here on even while FormCreate is still running.
    qApp->installEventFilter(this);
    FormCreate();
    createShellMenus();
}

// After a normal close only FormDestroy is left to do. Otherwise the threads are ended first, then
// the TCP link is closed, and the window's own objects go last.
TfrmCVMainForm::~TfrmCVMainForm() {
    if (!closed_) {
        // Destroyed without having closed (the message loop ended otherwise): the threads still
        // stop before anything they might reach is freed.
        tag_ = 1;
        pTerminateAppThreads();
        pClose_dmIP();
    }
    FormDestroy();
}

void TfrmCVMainForm::logLine(const QString& text, int level) const {
    eventlog::pLogEvent(kSource, text, level);
}

// Waits in a nested event loop, so painting, timers, posted messages and user input go on
// meanwhile. A caller must expect other handlers of this window to have run, and state to have
// changed, by the time it returns.
void TfrmCVMainForm::pWaitMs(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfrmCVMainForm::pWaitTicks(int ticks) {
    pWaitMs(ticks * TickMs);
}

void TfrmCVMainForm::SetSplash(std::unique_ptr<ui::TfrmGenericSplash> splash) {
    splash_ = std::move(splash);
}

// Hands over ownership and leaves splash_ null, so the later tests of splash_ in the conversions
// and in StartUpEvent skip their splash steps. The move is needed because a unique_ptr member
// cannot be copied out.
std::unique_ptr<ui::TfrmGenericSplash> TfrmCVMainForm::TakeSplash() {
    return std::move(splash_);
}

QString TfrmCVMainForm::versionText() const {
    int major = 0, minor = 0, release = 0, build = 0;
    QString error;
    ui::pvGetFileVersion(major, minor, release, build, QString(), error);
    return QString::asprintf("%d.%d.%d [Build: %d.%d.%d.%d]", major, minor, release, major, minor, release,
                             build);
}

void TfrmCVMainForm::createMenus() {
    mnuFile_ = menuBar()->addMenu(QStringLiteral("&File"));
    mnuConTCPServer_ = mnuFile_->addAction(QStringLiteral("Connect to TCP Server"));
    mnuDisConTCPServer_ = mnuFile_->addAction(QStringLiteral("Disconnect from TCP Server"));
    mnuTCPSeparator_ = mnuFile_->addSeparator();
    // Menu items appear in the order they are added, so this call has to stay between the
    // separator and Exit for the log items to stand there.
    createLogMenuItems();
    mnuExit_ = mnuFile_->addAction(QStringLiteral("E&xit"));
    // Shown by the comms set-up.
    mnuConTCPServer_->setVisible(false);
    mnuDisConTCPServer_->setVisible(false);
    mnuTCPSeparator_->setVisible(false);
    connect(mnuConTCPServer_, &QAction::triggered, this, &TfrmCVMainForm::mnuConTCPServerClick);
    connect(mnuDisConTCPServer_, &QAction::triggered, this, &TfrmCVMainForm::mnuDisConTCPServerClick);
    connect(mnuExit_, &QAction::triggered, this, &TfrmCVMainForm::mnuExitClick);
    // Works out the enabled states each time the menu opens, so a change of the connection need
    // not update the menu. With no dmIP_ object the state counts as not connected, which leaves
    // Connect enabled and Disconnect greyed.
    connect(mnuFile_, &QMenu::aboutToShow, this, [this] {
        const bool connected = dmIP_ && dmIP_->Connected();
        mnuConTCPServer_->setEnabled(!connected);
        mnuDisConTCPServer_->setEnabled(connected);
    });
}

// ---- creation

void TfrmCVMainForm::FormCreate() {
    // 1. Placement is restored at the first showing; the crash reporter goes in first.
    pInstallCrashReporter();

    // 2. Session and the window's lists.
    session_ = std::make_unique<TCorvaneSessionObj>();
    fileCheckTrigger_.reset();
    workingList_.clear();
    activeCarts_.Clear();
    threadList_ = std::make_unique<std::vector<std::unique_ptr<TcvAppThread>>>();
    taskQueue_ = std::make_unique<scan::TcvTaskQueue>();
    pClearDeckDescriptions();

    // 3, 4. Log grids and hour totals; the inventory view's filter list.
    pInitLogGrids();
    pInitHourTotals();
    invFilterList_.clear();

    // 5. Command-line switches.
    eventlog::applyLogSwitches(QCoreApplication::arguments().mid(1));

    // 6. The event log.
    settings::pStartAppEventLog();
    // The crash reporter was installed in step 1, before the event log was started, so it gets the
    // log only now.
    if (crashReporter_)
        crashReporter_->setEventLog(eventlog::appEventLog());

    // 7. Start-up lines.
    {
        // Asks for the version directly, because the error text is needed when the call fails;
        // versionText gives no sign of failure.
        int major = 0, minor = 0, release = 0, build = 0;
        QString error;
        if (ui::pvGetFileVersion(major, minor, release, build, QString(), error))
            logLine("Corvane 2 starting. Version: " + versionText());
        else
            logLine("Corvane 2 starting. Version info not available. " + error);
    }
    logLine("User: " + ui::pvGetUserName() + " Machine: " + ui::pvGetComputerName());
    // The program runs on the system's own allocator.
    logLine(QStringLiteral("Default memory manager installed."));
    logLine(fCrashReporterActive() ? QStringLiteral("EurekaLog is ACTIVE. Version 5.1.12")
                                   : QStringLiteral("EurekaLog is INACTIVE."));
    logLine("Compiler: " + ui::pvGetCompilerName(false));
    logLine("Command-line: " + QCoreApplication::arguments().join(' '));

    // 8. The settings file.
    ini_.SetFileName(QStringLiteral("Corvane.ini"));
    // Name and location must both be set before the reads below, which begin with the detail
    // level.
    ini_.SetFileLocation(settings::TFileLocation::ApplicationPath);
    logLine(QStringLiteral("Settings file in Application directory. [ Corvane.ini ]"));

    // 9. Detail level.
    {
        const int level = ini_.ReadInt(QStringLiteral("General"), QStringLiteral("EventLogDetail"), 0);
        logLine("Ini EventLogDetail: " + QString::number(level) + '.');
        if (eventlog::applyEventLogDetailSetting(level))
            logLine(QStringLiteral("Log detail level updated from preferences file."));
        // Asks the event log for its level again instead of printing the number read, so the line
        // shows the level really in force.
        logLine("Event Logging Detail Level : " + eventlog::logLevelName(eventlog::LogDetailLevel()) + '.');
    }

    // 10. The inventory view's column widths.
    pLoadInvColumnWidths();

    // 11. Operating mode at start; a value that names no mode is the default, Emergency.
    {
        int mode = ini_.ReadInt(QStringLiteral("General"), QStringLiteral("DefaultMode"), 0);
        // The range is tested while the value is still an int. After the cast to eight bits below,
        // 256 would have become 0 and -1 would have become 255, and a bad setting could pass for a
        // valid mode.
        if (mode < omEmergency || mode > omSatellite) {
            logLine("Invalid [General] DefaultMode " + QString::number(mode) +
                    ", Emergency used. [FormCreate]");
            mode = omEmergency;
        }
        session_->OpMode = std::uint8_t(mode);
        logLine("Startup operating mode : " + ModeShortName(mode));
    }

    // 12. The play-log component's callbacks.
    pHandPlayLogCallbacks();

    // 13. Cart masks and stations.
    {
        // Both tables are filled before step 14, which sets the default station and fills the mask
        // combo. pConvertOldSettings calls the same two methods again after it has changed the
        // tables.
        settings::TGeneralDataSet& categories = settings::createCategoriesDataSet();
        settings::pLoadCategoryInfo(QString(), QStringLiteral("Cart Masks"), false);
        if (categories.Count() > 0)
            categories.SortBy(0, settings::sortAsciiNoCase);
        settings::createStationsDataSet();
        settings::pLoadStationsInfo(QString(), QStringLiteral("Stations"));
    }

    // 14. Default station, log colours and the window's fields.
    pSetDefaultStation();
    settings::SetLogColors();
    pLoadMaskCombo();
    pSetUpRemoteStarts();
    pInitFormFields();
    pInitializeClpRec();
    pShowTodayTab();

    // 15. The database module.
    if (!fDatabaseModuleExists())
        fCreateDatabaseModule();

    // 16. Column maps and hints.
    pLoadColumnMaps();
    pInstallHintHandler();
}

// ---- first showing

void TfrmCVMainForm::showEvent(QShowEvent* event) {
    // The window can be shown many times, but FormShow runs at the first showing alone. Later show
    // events end after the base class has handled them.
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    // Set before FormShow, which runs nested event loops and may open message boxes. A second show
    // event arriving during those would otherwise start FormShow again.
    shown_ = true;
    try {
        FormShow();
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Exception: ") + e.what() + " [FormShow]");
        // FormShow posts this message as its last step, so an exception would have skipped it.
        // Posting it here still lets StartUpEvent run, though the remaining steps of FormShow are
        // not made up.
        platform::postMessage(this, platform::msg::WM_CV_STARTUP);
    }
}

// Moves station and cart mask sections of older settings into the present tables. It runs before
// FormShow restores the view settings, and the two parts are independent: a failed station
// conversion does not keep the masks from being converted.
void TfrmCVMainForm::pConvertOldSettings() {
    // Version-1 station sections.
    if (settings::fOldStationsExist()) {
        ui::TfrmdxBusy busy(this);
        busy.SetMessage(kSource, QStringLiteral("... Updating Stations table ..."));
        if (splash_)
            splash_->hide();
        busy.show();
        // The nested loop gives the busy window time to be painted before the conversion occupies
        // the main thread.
        pWaitMs(750);
        QString message;
        if (settings::pConvertStationsInfo01(message, true)) {
            // The default station was chosen in FormCreate from the table as it was before the
            // conversion, so it is set again.
            pSetDefaultStation();
        } else {
            // Hidden first, so that the busy window does not stand in front of the message box.
            busy.hide();
            ui::MsgDlg("Updating v1 stations info to v2 failed.\r\n" + message,
                       platform::MsgDlgType::mtWarning, platform::mbOK);
        }
    }
    // The old cart mask sections.
    if (settings::fOldMasksExist()) {
        ui::TfrmdxBusy busy(this);
        busy.SetMessage(kSource, QStringLiteral("... Updating Cart Masks table ..."));
        if (splash_)
            splash_->hide();
        settings::TGeneralDataSet* categories = settings::CategoriesDataSet();
        // An absent or empty table takes the old masks without a question. When masks are present
        // the operator decides: Yes passes true to add them to the list, and No converts nothing.
        if (!categories || categories->Count() == 0) {
            busy.show();
            pWaitMs(750);
            settings::pConvertOldMasks(false);
        } else if (ui::MsgDlg(
                       QStringLiteral("Old cart mask information is present in your preferences file.\r\n"
                                      "Do you want to add the masks to your existing list?"),
                       platform::MsgDlgType::mtConfirmation, platform::mbYesNo) == platform::mrYes) {
            busy.show();
            pWaitMs(750);
            settings::pConvertOldMasks(true);
        }
        pLoadMaskCombo();
    }
}

// Missing keys give the defaults shown. The first two fields are the ones TCvLogSession passes on
// to the log views, so they are read before pRestoreViewSettings.
void TfrmCVMainForm::pRestoreSessionSettings() {
    const QString mainUI = QStringLiteral("MainUI");
    session_->LogTimesDisplayType = ini_.ReadInt(mainUI, QStringLiteral("ShowSpotTimes"), 0);
    session_->ShowCartStatus = ini_.ReadBool(mainUI, QStringLiteral("ShowCartStatus"), false);
    session_->CopyLogDescToTitle = ini_.ReadBool(mainUI, QStringLiteral("CopyLogDescToTitle"), false);
    session_->AutoSegueAutoEnable =
        ini_.ReadBool(QStringLiteral("General"), QStringLiteral("AutoSegueAutoEnable"), false);
}

void TfrmCVMainForm::FormShow() {
    // 1. Placement, look and log fonts.
    pRestoreWindowPlacement();
    pSetLogFonts();

    // 2, 3. Settings of older versions.
    pConvertOldSettings();

    // 4. View settings.
    pRestoreSessionSettings();
    pRestoreViewSettings();
    pRestoreDeckSettings();
    pRestoreOnAirSettings();
    pRestoreAutoSegueButton();
    pSetAutoSegue(3);
    pRestoreSearchDialogSettings();
    pRestoreHotButtonSettings();
    pApplyOpMode();
    logLine(QStringLiteral("Main UI settings restored. [FormShow]"));

    // 5. The inventory nodes shown.
    {
        // Without the key, the text of fGetNodeListText is used. A list that pSetInvNodes refuses
        // is logged and start-up goes on.
        const QString nodes = ini_.ReadStr(QStringLiteral("Params"), QStringLiteral("LocalInvNodes"),
                                           settings::fGetNodeListText());
        QString error;
        if (!session_->pSetInvNodes(nodes, 0, &error))
            logLine("Invalid [Params] LocalInvNodes, all nodes kept: " + error + " [FormShow]");
    }

    // 6. The engine link.
    pWaitTicks(18);
    // The wait before this call runs the event loop, so the window can paint and answer events
    // while FormShow is only half done.
    pDoCommsSetup();

    // 7. The audit thread and its first records.
    pRunAuditThread();
    // The thread is started before the first records are made. The auto-segue record comes after
    // step 4, so that it shows the button as restored from the settings.
    pAuditStartStop(true);
    pAuditAutoSegue(fAutoSegueDown());

    // 8. The program builds the inventory itself.
    if (ini_.ReadBool(QStringLiteral("Params"), QStringLiteral("GenLocalInv"), false)) {
        pRunKubScanThread();
        pRunDirWatchThread();
    }

    // 9. Help contexts and the deck layout.
    pSetHelpContexts();
    pFitDecks();

    // 10. The start-up message.
    platform::postMessage(this, platform::msg::WM_CV_STARTUP);
}

// ---- the start-up message

void TfrmCVMainForm::StartUpEvent() {
    // An exception in steps 1 to 5 ends the rest of them: if pConnectToDB throws, today's log is
    // not loaded and no start-up action runs. Step 6 lies behind the handlers and is reached
    // either way.
    try {
        // 1. The splash goes.
        QCoreApplication::processEvents();
        logLine(QStringLiteral("Entering StartUpEvent."));
        pWaitMs(750);
        if (splash_) {
            splash_->hide();
            splash_->repaint();
            splash_.reset();
        }

        // 2. The database and the threads that need it.
        if (fDatabaseModuleExists()) {
            // The active state is asked after the attempt to connect. If the database stays
            // inactive, its threads are not started, but the log, the action and play on start
            // still follow.
            pConnectToDB();
            if (fDatabaseActive())
                pStartDatabaseThreads();
        } else {
            logLine(QStringLiteral("dmNexus database module not assigned, database is not accessible."));
        }

        // 3. Today's log.
        if (ini_.ReadBool(QStringLiteral("General"), QStringLiteral("LoadLogAtStartup"), false)) {
            TLogTrackObj& track = session_->LogTrack();
            // The date is read once and both days are worked out from it, so midnight passing in
            // between cannot split them. On 30 June, L1 gets 30 June and L2 gets 1 July. Names and
            // dates must be in the track before pStartUpLoadTodaysLog is called.
            const platform::TDateTime today = platform::Date();
            track.L1FileName = fGetLogFileName(today);
            track.L1LogDate = today;
            track.L2LogDate = today + 1;
            track.L2FileName = fGetLogFileName(today + 1);
            pStartUpLoadTodaysLog();
        }

        // 4. The start-up action.
        {
            // IDs begin at 1; a missing key gives 0, which means that no action is set.
            const int id = ini_.ReadInt(QStringLiteral("General"), QStringLiteral("StartupActionID"), 0);
            if (id < 1) {
                logLine(QStringLiteral("StartUpEvent: No start-up Action is defined."));
            } else {
                logLine("StartUpEvent: Start-up Action called. ID: " + QString::number(id));
                pRunStartUpAction(
                    id, ini_.ReadStr(QStringLiteral("General"), QStringLiteral("StartupActionName"), {}));
            }
        }

        // 5. Play on start.
        pPlayOnStart();
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Exception: ") + e.what() + " [StartUpEvent]");
    } catch (...) {
        logLine(QStringLiteral("Exception: unknown error. [StartUpEvent]"));
    }

    // 6. Always: the heartbeat, the directives, the session report and the start-up windows.
    auto step = [this](const char* what, const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            logLine(QStringLiteral("Exception in ") + what + ": " + e.what() + " [StartUpEvent]");
        } catch (...) {
            logLine(QStringLiteral("Exception in ") + what + ". [StartUpEvent]");
        }
    };
    step("message handling", [] { QCoreApplication::processEvents(); });
    // Cleared outside the first try block, so a start-up that failed part way does not leave the
    // session marked as starting. Messages already waiting are handled before this, while the flag
    // is still set.
    session_->StartingUp = false;
    // The fallback asks whether an event thread exists, not whether the database is active, so the
    // timer also takes over when pCreateEventThread returns without having made a thread.
    step("heartbeat", [this] {
        if (fDatabaseModuleExists() && fDatabaseActive())
            pCreateEventThread();
        // Until an event thread beats, the file check of the timer pool is the heartbeat.
        if (!fEventThreadExists())
            pStartFileCheckTrigger();
    });
    step("directives", [this] {
        if (fUpdateDirectiveInfo())
            pUpdateEventThreadDirectiveTime();
    });
    step("session report", [this] { pOutputSessionProperties(QStringLiteral("StartUpEvent"), rsAll, 0); });
    step("windows", [this] { pOpenStartUpWindows(); });

    startUpComplete_ = true;
    // A close held over during start-up is carried out now. The zero timer lets this method return
    // first, so the window is not closed while its start-up code is still on the stack.
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

// Called by StartUpEvent once the database is active. External control is off unless enabled in
// the settings, and then defaults to COM port 1 at 9600 baud.
void TfrmCVMainForm::pStartDatabaseThreads() {
    // External control.
    const QString ext = QStringLiteral("ExternalControl");
    if (ini_.ReadBool(ext, QStringLiteral("Enabled"), false))
        pStartExternalControl(ini_.ReadInt(ext, QStringLiteral("COMPort"), 1),
                              ini_.ReadInt(ext, QStringLiteral("BaudRate"), 9600));
    // The switcher: its device identity goes into the session's switcher record.
    const int switcher = ini_.ReadInt(QStringLiteral("General"), QStringLiteral("AudioSwitcher"), 0);
    // Stored before pStartSwitcher is called, and also when it is below 1, so the session's record
    // shows that no switcher is assigned.
    session_->SwitcherInfo().SwitcherID = switcher;
    if (switcher < 1)
        logLine(QStringLiteral("No audio switcher assigned, COM thread not created."));
    else
        pStartSwitcher();
    // The log splice thread.
    pCreateLogSpliceThread();
}

// Makes the timer that stands in for an event thread. It belongs to the thread that calls this
// method, so pFileCheckEvent runs in that thread's event loop and holds it up for as long as a
// check takes.
void TfrmCVMainForm::pStartFileCheckTrigger() {
    fileCheckTrigger_ = std::make_unique<QTimer>();
    fileCheckTrigger_->setInterval(fileCheckIntervalMs());
    QObject::connect(fileCheckTrigger_.get(), &QTimer::timeout, this, [this] {
        // Caught inside the handler because an exception must not pass through Qt's event loop.
        // The timer keeps running, so the next check still takes place.
        try {
            pFileCheckEvent();
        } catch (const std::exception& e) {
            logLine(QStringLiteral("Exception: ") + e.what() + " [pFileCheckEvent]");
        }
    });
    fileCheckTrigger_->start();
    // When the timer did not start it is freed again, so a fileCheckTrigger_ that is set after
    // this method stands for a running timer.
    if (!fileCheckTrigger_->isActive()) {
        fileCheckTrigger_.reset();
        logLine(QStringLiteral("pFileCheckEvent trigger creation failed."));
        return;
    }
    logLine(QStringLiteral("pFileCheckEvent initialized. [StartUpEvent]"), eventlog::llDebug);
}

} // namespace onair
