// The main window's shell operations that are not on-air control: the menus' states as they
// open, the troubleshooting views, the session report's other destinations, the About window's
// contents, the entry to the preferences and what follows it, the reset of the display
// settings and the crash reporter's question.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/settings/cartCategories.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "common/ui/aboutDX.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "common/ui/textListFile.h"
#include "corvane/admin/cvConfigPassword.h"
#include "corvane/admin/cvPrefs_v2.h"
#include "corvane/admin/dxCntDnClk.h"
#include "corvane/admin/frmValidateRiboLog.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/logSearch.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/logedit/spotClipboard.h"
#include "corvane/onair/automationWindows.h"
#include "corvane/onair/crashReporter.h"
#include "corvane/onair/cvHotBtns.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace onair {

using logedit::TLogDay;

namespace {

const QString kSource = QString::fromLatin1(TfrmCVMainForm::AppTitle);
const QString kScanLogName = QStringLiteral("Corvane_KubScanLog.txt");

// Some lines of the About window pass "No" to go with their wording; the default is "NO".
QString yesNo(bool on, const char* no = "NO") {
    return on ? QStringLiteral("Yes") : QString::fromLatin1(no);
}

// "%d day(s), hh:mm:ss" above one day, else "hh:mm:ss".
QString upTimeText(double days, const QString& longForm, const QString& shortForm) {
    // The whole days are split off and the rest is rounded to seconds. For 2.25 days this gives 2
    // and 21600 seconds, shown as "2 day(s), 06:00:00"; 0.5 days uses the short form with
    // "12:00:00".
    const int whole = int(days);
    const int seconds = int((days - whole) * 86400.0 + 0.5);
    const QString time =
        QString::asprintf("%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    // The long form needs %1 for the days and %2 for the time, the short form %1 for the time
    // alone. A caller's text has to follow that order.
    return days > 1 ? longForm.arg(whole).arg(time) : shortForm.arg(time);
}

// Returns the action it was given, so that the making, naming and storing of an item fit in one
// expression.
QAction* named(QAction* action, const char* name) {
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// ---- the crash reporter

void TfrmCVMainForm::pInstallCrashReporter() {
    // The handler captures this window, and the window owns the reporter through crashReporter_.
    crashReporter_ =
        std::make_unique<TCrashReporter>([this](const TUnhandledError& e) { OnUnhandledException(e); });
}

bool TfrmCVMainForm::fCrashReporterActive() const {
    return crashReporter_ != nullptr;
}

void TfrmCVMainForm::OnUnhandledException(const TUnhandledError& error) {
    // Logged before the box is shown, so the error is on record whatever the user answers. The box
    // takes No as its default, which leaves the details closed.
    logLine("Unhandled exception " + error.className + ": " + error.message + " Details in the *.ELF file");
    const int answer = platform::TimedMessageDlg("An error has occurred.\r\n" + error.className + "\r\n" +
                                                     error.message + "\r\n" + "Show error details?",
                                                 platform::MsgDlgType::mtWarning, platform::mbYesNo, 0,
                                                 platform::mrNo, this, 5000);
    if (answer == platform::mrYes && !error.reportFile.isEmpty())
        viewFile(error.reportFile, false);
}

// ---- the menus made here

QMenu* TfrmCVMainForm::helpMenu() {
    // Looks for the member first, then for a menu with this text, and adds one as a last resort. A
    // second call finds the menu added by the first, so no second Help menu appears.
    if (mnuHelp_)
        return mnuHelp_;
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Help"))
            return a->menu();
    return menuBar()->addMenu(QStringLiteral("&Help"));
}

// Sets the hooks and makes the items that the menu handlers below switch on and off. mnuFile_,
// mnuView_ and mnuTCPSeparator_ must exist already, as they are used here without a test.
void TfrmCVMainForm::createShellMenus() {
    // The preferences password: the prompt and the check of the administration's unit.
    shellHooks.checkPreferencesPassword = [this] {
        // Opens the settings file again by its path for the password check, instead of handing
        // over ini_ itself.
        const settings::TpvIniFile ini(ini_.AppendFilePath());
        switch (admin::fPromptConfigPassword(this, ini)) {
        case admin::TConfigPasswordCheck::Accepted:
            return TPasswordCheck::Accepted;
        case admin::TConfigPasswordCheck::Wrong:
            return TPasswordCheck::Wrong;
        case admin::TConfigPasswordCheck::Cancelled:
            break;
        }
        // A result that is neither accepted nor wrong also ends here and counts as cancelled, so
        // it does not open the preferences.
        return TPasswordCheck::Cancelled;
    };
    // The preferences window, modal over this window for the running station; true when it saved.
    shellHooks.showPreferences = [this](const QString& stationGUID, int) {
        admin::TfrmPrefs_v2 prefs(DMNexus(), this);
        prefs.setRunningStationGUID(stationGUID);
        prefs.EnterAutomationSetup = [this](int page) { pEnterAutomationSetup(page); };
        // The database pointer is copied into the function. The window is a local object, so the
        // function does not outlive this call; with no database module the window gets no server
        // list.
        if (database::TDMNexus* nexus = DMNexus())
            prefs.GetServerList = [nexus](QStringList& names) { return nexus->fGetNXServerNameList(names); };
        prefs.exec();
        // The window tells through its Tag that something was saved; the result of exec is not
        // used. pDoPreferences applies the new settings on true alone.
        return prefs.Tag == 1;
    };
    // File: "Validate Log".
    mnuValidateLog_ = named(new QAction(QStringLiteral("Validate Log"), this), "mnuValidateLog");
    mnuFile_->insertAction(mnuTCPSeparator_, mnuValidateLog_);
    connect(mnuValidateLog_, &QAction::triggered, this, [this] { pDoLogValidate(); });
    if (QAction* b = LogButton(logedit::TLogButton::ValidateLog))
        connect(b, &QAction::triggered, this, [this] { pDoLogValidate(); });
    // The states are worked out as the menu opens, so nothing has to refresh the File items when a
    // log is loaded or the link changes.
    connect(mnuFile_, &QMenu::aboutToShow, this, [this] { mnuFileClick(); });
    if (QAction* b = LogButton(logedit::TLogButton::JumpNowPlaying))
        connect(b, &QAction::triggered, this, [this] { abcTBBNowPlayingJumpClick(); });

    // The grids' pop-up: "Validate Log".
    if (logEditor_ && logEditor_->gridPopup()) {
        // Stays unset when there is no editor or pop-up, which is why pUpdateLogMenuStates tests
        // it before use.
        pmiValidateLog_ =
            named(logEditor_->gridPopup()->addAction(QStringLiteral("Validate Log")), "pmiValidateLog");
        connect(pmiValidateLog_, &QAction::triggered, this, [this] { pDoLogValidate(); });
    }
    // Edit: the preferences.
    if (logEditor_ && logEditor_->editMenu()) {
        logEditor_->editMenu()->addSeparator();
        QAction* prefs = named(logEditor_->editMenu()->addAction(QStringLiteral("Preferences")), "MIPrefs");
        connect(prefs, &QAction::triggered, this, [this] { MIPrefsClick(); });
    }

    // View.
    mnuShowToolbar_ = named(mnuView_->addAction(QStringLiteral("Show Toolbar")), "mnuShowToolbar");
    mnuShowToolbar_->setCheckable(true);
    mnuShowToolbar_->setChecked(true);
    connect(mnuShowToolbar_, &QAction::triggered, this, [this] { mnuShowToolbarClick(); });
    mnuShowInventory_ = named(mnuView_->addAction(QStringLiteral("Show Inventory")), "mnuShowInventory");
    mnuShowInventory_->setCheckable(true);
    mnuShowInventory_->setChecked(true);
    connect(mnuShowInventory_, &QAction::triggered, this, [this] { mnuShowInventoryClick(); });
    createInventorySplitter();
    mnuShowClock_ = named(mnuView_->addAction(QStringLiteral("Show Clock")), "mnuShowClock");
    mnuShowClock_->setCheckable(true);
    connect(mnuShowClock_, &QAction::triggered, this, [this] { mnuShowClockClick(); });
    // The floating windows that activation keeps on top.
    shellHooks.floatingWindows.push_back(
        [this]() -> QWidget* { return shellHooks.clockWindow ? shellHooks.clockWindow(false) : nullptr; });
    shellHooks.floatingWindows.push_back(
        [this]() -> QWidget* { return switcherStatus_ ? switcherStatus_->widget() : nullptr; });
    connect(mnuView_, &QMenu::aboutToShow, this, [this] { mnuViewClick(); });

    // Help: the troubleshooting views, the display defaults, About.
    QMenu* help = helpMenu();
    mnuTroubleShoot_ = help->addMenu(QStringLiteral("TroubleShooting"));
    mnuTroubleShoot_->setObjectName(QStringLiteral("mnuTroubleShoot"));
    // The slots take no arguments, so Qt drops the checked flag of triggered. The action is
    // returned so that the items whose state changes later can be kept in members.
    const auto item = [this](const char* text, const char* name, void (TfrmCVMainForm::*slot)()) {
        QAction* a = named(mnuTroubleShoot_->addAction(QLatin1String(text)), name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item("View Event Log", "mnuViewDebugLog", &TfrmCVMainForm::mnuViewDebugLogClick);
    mnuViewAudioScanLog_ =
        item("View Audio Scan Log", "mnuViewAudioScanLog", &TfrmCVMainForm::mnuViewAudioScanLogClick);
    mnuViewLogSourceFile_ =
        item("View Log Source File", "mnuViewLogSourceFile", &TfrmCVMainForm::mnuViewLogSourceFileClick);
    mnuTroubleShoot_->addSeparator();
    item("System Up Time", "mnuSystemUpTime", &TfrmCVMainForm::mnuSystemUpTimeClick);
    item("View Session Info", "mnuViewSessionInfo", &TfrmCVMainForm::mnuViewSessionInfoClick);
    item("Add Session Info to EventLog", "mnuDmpSessionToEventLog",
         &TfrmCVMainForm::mnuDmpSessionToEventLogClick);
    item("Save Session Info to File", "mnuSaveSessionInfoToFile",
         &TfrmCVMainForm::mnuSaveSessionInfoToFileClick);
    mnuGetHostInfo_ = item("Get Host Info", "mnuGetHostInfo", &TfrmCVMainForm::mnuGetHostInfoClick);
    connect(mnuTroubleShoot_, &QMenu::aboutToShow, this, [this] { mnuTroubleShootClick(); });
    help->addSeparator();
    QAction* reset =
        named(help->addAction(QStringLiteral("Reset Display Defaults")), "mnuResetDisplayDefaults");
    connect(reset, &QAction::triggered, this, [this] { mnuResetDisplayDefaultsClick(); });
    QAction* about = named(help->addAction(QStringLiteral("About")), "mnuAbout");
    connect(about, &QAction::triggered, this, [this] { mnuAboutClick(); });
    // The log editing shows its lists through the text viewer.
    if (logs_)
        logs_->hooks().viewStringList = [this](const QStringList& lines) { pViewStringList(lines); };
    // Runs last, when the items whose states it sets have been made.
    pUpdateLogMenuStates();
}

// ---- menu states

void TfrmCVMainForm::mnuFileClick() {
    // The facts are gathered here and the rules are left to fFileMenuStates. A change of when an
    // item is enabled belongs there; this method supplies the facts and applies the answers.
    TFileMenuFacts f;
    f.todayTab = todayTabShown();
    const TLogDay day = f.todayTab ? TLogDay::Today : TLogDay::Tomorrow;
    if (logs_) {
        f.logExists = logs_->arrays().log(day) != nullptr;
        f.count = logs_->arrays().count(day);
        f.inventoryLoaded = logs_->arrays().inventory() != nullptr;
    }
    const TLogTrackObj& track = session_->LogTrack();
    // The name and the modified flag are taken for the tab that is shown, like the log itself.
    // Mixing the two days would offer Save for the wrong log.
    f.hasFileName = !(f.todayTab ? track.L1FileName : track.L2FileName).isEmpty();
    f.modified = f.todayTab ? session_->L1Modified : session_->L2Modified;
    f.linkConnected = dmIP_ && dmIP_->Connected();
    const TFileMenuStates s = fFileMenuStates(f);
    mnuSaveAs_->setEnabled(s.saveAs);
    mnuSaveLog_->setEnabled(s.save);
    mnuSaveEmergencyLog_->setEnabled(s.saveEmergency);
    mnuValidateLog_->setEnabled(s.validate);
    // "Print Log" is the log tools' item; it follows the same rule.
    for (QAction* a : mnuFile_->actions())
        if (a->text() == QStringLiteral("Print Log"))
            a->setEnabled(s.print);
    mnuConTCPServer_->setEnabled(s.connect);
    mnuDisConTCPServer_->setEnabled(s.disconnect);
}

void TfrmCVMainForm::mnuViewClick() {
    if (mnuShowCartStatus_)
        mnuShowCartStatus_->setChecked(session_->ShowCartStatus);
    // isHidden tells whether the bar itself was hidden, while isVisible would also be false when
    // its window is not shown.
    mnuShowToolbar_->setChecked(logToolBar_ && !logToolBar_->isHidden());
    {
        // The clock is asked for with false, here and in the floating windows' list, and the
        // answer may be null. The item is then shown unchecked.
        QWidget* clock = shellHooks.clockWindow ? shellHooks.clockWindow(false) : nullptr;
        mnuShowClock_->setChecked(clock && clock->isVisible());
    }
    if (mnuShowDayTabs_ && logPages_)
        mnuShowDayTabs_->setChecked(!logPages_->tabs()->tabBar()->isHidden());
    // These items carry no state of their own: they show whether the window exists and is visible.
    if (mnuShowCountdownTimer_)
        mnuShowCountdownTimer_->setChecked(countDown_ && countDown_->isVisible());
    if (mnuShowHotBtns_)
        mnuShowHotBtns_->setChecked(hotBtns_ && hotBtns_->isVisible());
}

void TfrmCVMainForm::mnuTroubleShootClick() {
    mnuViewAudioScanLog_->setVisible(true);
    // The item stays visible but is disabled until the scan log is found in the program folder.
    mnuViewAudioScanLog_->setEnabled(QFileInfo::exists(platform::programFolder() + kScanLogName));
    mnuViewLogSourceFile_->setEnabled(logs_ && logs_->arrays().today());
    mnuGetHostInfo_->setEnabled(dmIP_ && dmIP_->Connected());
}

void TfrmCVMainForm::updateLogMenuStates() {
    pUpdateLogMenuStates();
}

void TfrmCVMainForm::pUpdateLogMenuStates() {
    // Needs both the logs and the editor, whose actions are used below without further tests. A
    // call made too early leaves the items as they are.
    if (!logs_ || !logEditor_)
        return;
    TLogMenuFacts f;
    f.todayTab = todayTabShown();
    const TLogDay day = f.todayTab ? TLogDay::Today : TLogDay::Tomorrow;
    const formats::TRiboLogArray* log = logs_->arrays().log(day);
    f.logLoaded = log != nullptr;
    f.count = logs_->arrays().count(day);
    f.activeRow = logEditor_->activeRow(day);
    // The row is checked against both ends before the log is indexed, since the active row can be
    // negative or lie past the end of a shorter log. 'C' is the line type that counts as a cart.
    f.activeIsCart =
        log && f.activeRow >= 0 && f.activeRow < f.count && (*log)[size_t(f.activeRow)].LineType == 'C';
    if (logPages_ && logPages_->grid(day))
        f.gridFocused = logPages_->grid(day)->hasFocus();
    f.inventoryLoaded = logs_->arrays().inventory() != nullptr;
    // Rows count from zero and the tag from one: row 0 gives tag 1, and a row of -1 gives 0.
    f.setNextTag = logEditor_->popupRow() + 1;
    // The existence test stands first so that fDatabaseActive is not asked without a database
    // module.
    f.databaseActive = fDatabaseModuleExists() && fDatabaseActive();
    f.clipboardHolds = spotClipboard_ && spotClipboard_->valid();
    f.lastSearch = logSearch_ && !logSearch_->searchDialog().lastSearchText().isEmpty();
    const TLogMenuStates s = fLogMenuStates(f);

    // The separator follows its item; otherwise a lone line would stay in the pop-up when the item
    // is hidden.
    logEditor_->PMISetNextToPlay->setVisible(s.setNextVisible);
    logEditor_->PMISetNextToPlaySeparator->setVisible(s.setNextVisible);
    logEditor_->PMISetNextToPlay->setEnabled(s.setNext);
    logEditor_->MIAddLogItem->setEnabled(s.add);
    logEditor_->PMIAddLogItem->setEnabled(s.add);
    logEditor_->MIEditLogItem->setEnabled(s.edit);
    logEditor_->PMIEditLogItem->setEnabled(s.edit);
    logEditor_->MIDeleteLogItem->setEnabled(s.remove);
    logEditor_->PMIDeleteLogItem->setEnabled(s.remove);
    if (pmiValidateLog_)
        pmiValidateLog_->setEnabled(s.popupValidate);
    // The log tools' items.
    if (actCopySpotRecord)
        actCopySpotRecord->setEnabled(s.copySpot);
    if (actPasteSpotRecord)
        actPasteSpotRecord->setEnabled(s.pasteSpot);
    // Sets the items this window has no pointers to by comparing their text. A missing menu is
    // skipped, and a text that matches nothing changes nothing.
    const auto setItems = [](QMenu* menu, const QString& text, bool enabled) {
        if (menu)
            for (QAction* a : menu->actions())
                if (a->text() == text)
                    a->setEnabled(enabled);
    };
    setItems(logEditor_->editMenu(), QStringLiteral("Find"), s.find);
    setItems(logEditor_->editMenu(), QStringLiteral("Find Again"), s.findAgain);
    setItems(logEditor_->editMenu(), QStringLiteral("Clear Spot Clipboard"), s.clearSpot);
    setItems(logEditor_->gridPopup(), QStringLiteral("Print Log"), s.popupPrint);
    if (MIAutomationSetup_)
        MIAutomationSetup_->setEnabled(s.automationSetup);
    // Other units receive the same states after the window's own items are set. An empty entry in
    // the list is passed over, because calling an empty std::function throws.
    for (const auto& hook : shellHooks.logMenuStateHooks)
        if (hook)
            hook(s);
}

// ---- validation

void TfrmCVMainForm::pDoLogValidate() {
    if (!logs_)
        return;
    // Takes today's log whichever tab is shown, together with its file name and date. These three
    // belong together, so they have to be changed together.
    const TLogTrackObj& track = session_->LogTrack();
    admin::pDoLogValidate(this, validateWindow_, logs_->arrays().today(), track.L1FileName, track.L1LogDate,
                          logs_->arrays().inventory(), session_->StationName);
}

// ---- the troubleshooting views

int TfrmCVMainForm::runModal(QDialog& dialog) {
    // showModal takes the place of exec when it is set, so that the dialog can be shown in another
    // way. The caller gets an int result in both cases.
    return showModal ? showModal(dialog) : dialog.exec();
}

void TfrmCVMainForm::viewFile(const QString& fileName, bool eventLogStyle) {
    // The event-log style opens at the file's end with the backward search.
    if (logEditor_)
        logEditor_->pViewLogFile(fileName, eventLogStyle);
}

void TfrmCVMainForm::mnuViewDebugLogClick() {
    const eventlog::TpvLogThread* writer = eventlog::appEventLog();
    // With daily logs the name depends on the date and is asked from the writer. Without a writer,
    // or with daily logs off, the fixed name in the program folder is used.
    if (!writer || !writer->DailyLog)
        viewFile(platform::programFolder() + QStringLiteral("Corvane_EventLog.Txt"), true);
    else
        viewFile(writer->GetDailyLogFileName(platform::Date()), true);
}

void TfrmCVMainForm::mnuViewAudioScanLogClick() {
    viewFile(platform::programFolder() + kScanLogName, true);
}

void TfrmCVMainForm::mnuViewLogSourceFileClick() {
    if (!logs_)
        return;
    const TLogTrackObj& track = session_->LogTrack();
    // Opens the file of the shown tab, and just when that day's log is loaded; a name left in the
    // log track without a loaded log is not enough.
    if (todayTabShown()) {
        if (logs_->arrays().today())
            viewFile(track.L1FileName, false);
    } else if (logs_->arrays().tomorrow()) {
        viewFile(track.L2FileName, false);
    }
}

void TfrmCVMainForm::mnuSystemUpTimeClick() {
    const eventlog::TpvLogThread* writer = eventlog::appEventLog();
    // The up time comes from the event log's thread, so without that thread there is nothing to
    // show.
    if (!writer) {
        ui::MsgDlg(QStringLiteral("System up time not available."), platform::MsgDlgType::mtInformation,
                   platform::mbOK);
        return;
    }
    ui::MsgDlg(upTimeText(writer->GetThreadUptime(), QStringLiteral("Corvane 2 up time: %1 day(s), %2."),
                          QStringLiteral("Corvane 2 up time: %1.")),
               platform::MsgDlgType::mtInformation, platform::mbOK);
}

void TfrmCVMainForm::mnuViewSessionInfoClick() {
    pOutputSessionProperties(QString(), rsAll, 2);
}

void TfrmCVMainForm::mnuDmpSessionToEventLogClick() {
    // The title is joined to the first line of the report, which tells this entry in the event log
    // from the reports written by the reply handlers.
    pOutputSessionProperties(QStringLiteral("User Added Session Info to Event Log"), rsAll, 0);
}

void TfrmCVMainForm::mnuSaveSessionInfoToFileClick() {
    pOutputSessionProperties(QString(), rsAll, 1);
}

void TfrmCVMainForm::pOutputSessionProperties(const QString& title, int sections, int destination) {
    QString fileName;
    // Destination 0 is the event log, 1 a file and 2 the text viewer. The file name is asked for
    // first, so that cancelling ends the call before the report is built.
    if (destination == 1) {
        fileName = platform::PromptForFileName(platform::FileRequestKind::Save, QString(),
                                               QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"),
                                               QStringLiteral("txt"), platform::programFolder(),
                                               ui::pvGetComputerName() + '_' + kSource + '_' +
                                                   QStringLiteral("SessionProperties.txt"),
                                               true, this);
        if (fileName.isEmpty())
            return;
    }
    QStringList lines;
    session_->pGetSessionReport(lines, sections);
    lines.prepend(title.isEmpty() ? QStringLiteral("Corvane 2 Session Properties")
                                  : "Corvane 2 Session Properties - " + title);
    lines.append(QStringLiteral("End Corvane 2 Session Properties"));
    switch (destination) {
    case 0:
        for (const QString& line : lines)
            logLine(line);
        break;
    case 1: {
        QString error;
        if (!ui::writeTextListFile(fileName, lines, &error)) {
            // A failed save is both logged and shown, because the user asked for the file and
            // would otherwise take it as written.
            logLine("Unable to save the session information to " + fileName + ": " + error +
                    " [pOutputSessionProperties]");
            ui::MsgDlg("Unable to save the session information.\r\n" + error, platform::MsgDlgType::mtWarning,
                       platform::mbOK);
        }
        break;
    }
    case 2:
        pViewStringList(lines);
        break;
    default:
        break;
    }
}

// The viewer works on files, so the list goes through a temporary one: make a name, write, view,
// delete. The list itself is not changed.
void TfrmCVMainForm::pViewStringList(const QStringList& list) {
    QString name;
    if (!ui::pvGetTempFileName(name)) {
        ui::MsgDlg(QStringLiteral("Unable to create a temp file for viewing."),
                   platform::MsgDlgType::mtInformation, platform::mbOK);
        return;
    }
    QString error;
    if (ui::writeTextListFile(name, list, &error))
        viewFile(name, false);
    else
        logLine("Unable to write the temporary file " + name + ": " + error + " [pViewStringList]");
    // remove also fails for a file that is not there. The second test counts that as deleted, so
    // the failure line is kept for a file that really stays behind.
    if (QFile::remove(name) || !QFileInfo::exists(name))
        logLine("Temporary file deleted. [ " + name + " ]", eventlog::llDebug);
    else
        logLine("Unable to delete temporary file. [ " + name + " ]", eventlog::llDebug);
}

// ---- Get Host Info

void TfrmCVMainForm::mnuGetHostInfoClick() {
    // Nothing is shown when the request could not be made. Otherwise the answers arrive as "SI"
    // replies, which onReplyHostInfo stores in the session.
    if (!pRequestHostInfo())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pWaitTicks(18);
    QApplication::restoreOverrideCursor();
    // The box shows what the session holds after the wait. If a reply is late, the value from
    // before the request appears in its place.
    ui::MsgDlgOverForm("Host Name: " + session_->HostName + "\r\n" +
                           "Work Directory: " + session_->HostWorkDir + "\r\n" +
                           "Node Number: " + QString::number(session_->HostNodeNumber) + "\r\n" +
                           "Stn Number: " + QString::number(session_->LogStationNumber),
                       platform::MsgDlgType::mtInformation, platform::mbOK, this);
}

// ---- About

QStringList TfrmCVMainForm::fApplicationInfo() const {
    const QString params = QStringLiteral("Params"), general = QStringLiteral("General");
    const QString remote = QStringLiteral("RemoteStart"), tcpip = QStringLiteral("TCPIP");
    QStringList l;
    // The up time line is left out without an event log writer; the sections that follow do not
    // depend on it.
    if (const eventlog::TpvLogThread* writer = eventlog::appEventLog())
        l << upTimeText(writer->GetThreadUptime(), QStringLiteral("Up time: %1 day(s), %2."),
                        QStringLiteral("Up time: %1."));
    l << QStringLiteral("--- Current Settings ---");
    l << "Current Mode: " + ModeShortName(session_->OpMode);
    l << "Current Station: " + session_->StationName;
    l << "Audio Engine: " + (dmIP_ ? dmIP_->HostText() : QString());
    l << (dmIP_ && dmIP_->Connected() ? QStringLiteral("Connection Status: Connected")
                                      : QStringLiteral("Connection Status: NOT Connected"));
    // The device names are read from the settings file and not asked from the engine, so they show
    // what is configured.
    l << "Primary (Air) Audio Device: " +
             ini_.ReadStr(params, QStringLiteral("OutPutDevName"), QStringLiteral("UKNOWN"));
    l << "Channel 2 Audio Device: " +
             ini_.ReadStr(params, QStringLiteral("OutPutDevName2"), QStringLiteral("UNKNOWN"));
    l << "Channel 3 Audio Device: " +
             ini_.ReadStr(params, QStringLiteral("OutPutDevName3"), QStringLiteral("UNKNOWN"));
    l << "TCPIP User Name: " + ini_.ReadStr(tcpip, QStringLiteral("UserName"), QStringLiteral("Corvane"));
    l << "TCPIP Event Logging: " + yesNo(dmIP_ && dmIP_->SocketLogEnabled(), "No");
    l << "Use Local Inventory: " + yesNo(ini_.ReadBool(params, QStringLiteral("GenLocalInv"), false));
    l << "Play Through Directives: " + yesNo(fPlayThruDirectives());
    l << "Log Wrap: " + yesNo(fWrapLog());
    // The defaults 100 and 500 repeat those of pSetUpRemoteStarts. They must stay equal, or this
    // list would show other values than the ones in use when the keys are missing.
    if (ini_.ReadBool(remote, QStringLiteral("Enabled"), false)) {
        l << QStringLiteral("Remote Starts: Enabled");
        l << "Remote Start Sensitivity: " +
                 QString::number(ini_.ReadInt(remote, QStringLiteral("RSInterval"), 100));
        l << "Remote Start Debounce: " +
                 QString::number(ini_.ReadInt(remote, QStringLiteral("RSDebounce"), 500));
    } else {
        l << QStringLiteral("Remote Starts: Disabled");
    }
    // These lines are read from the file because they describe the next start. Auto-segue is the
    // exception: it comes from the session, which pDoPreferences refreshes after a save.
    l << QStringLiteral("--- Startup Settings ---");
    l << "Startup Mode: " + ModeShortName(ini_.ReadInt(general, QStringLiteral("DefaultMode"), 0));
    l << "Default Station: " +
             ini_.ReadStr(general, QStringLiteral("DefaultStation"), QStringLiteral("UNKNOWN"));
    l << "Load Log at Startup: " + yesNo(ini_.ReadBool(general, QStringLiteral("LoadLogAtStartup"), false));
    l << "Play Log at Startup: " + yesNo(ini_.ReadBool(general, QStringLiteral("PlayLogAtStartup"), false));
    l << "Auto-Segue Auto-Enable: " + yesNo(session_->AutoSegueAutoEnable);
    if (dmNexus_) {
        l << QStringLiteral("--- Database ---");
        l << "Database Active: " + yesNo(dmNexus_->DatabaseActive(), "No");
        if (dmNexus_->LocalEngineActive())
            l << "Using local database: " + dmNexus_->LocalServerName();
        else
            l << "Using remote database: " + dmNexus_->TransportServerName();
    }
    l << QStringLiteral("--- Miscellaneous ---");
    const settings::TGeneralDataSet* stations = settings::StationsDataSet();
    const settings::TGeneralDataSet* masks = settings::CategoriesDataSet();
    // A data set that has not been made yet is shown as a count of 0.
    l << "Defined Stations: " + QString::number(stations ? stations->Count() : 0);
    l << "Defined Cart Masks: " + QString::number(masks ? masks->Count() : 0);
    l << (eventlog::DebugMode() ? QStringLiteral("Debug Mode: Enabled")
                                : QStringLiteral("Debug Mode: Disabled"));
    return l;
}

void TfrmCVMainForm::mnuAboutClick() {
    ui::TfrmAboutDX about(this);
    int major = 0, minor = 0, release = 0, build = 0;
    QString error;
    ui::pvGetFileVersion(major, minor, release, build, QString(), error);
    // Four zeros mean that no version could be read, and the version line is then left empty. The
    // error text is not shown.
    const bool noVersion = major == 0 && minor == 0 && release == 0 && build == 0;
    about.SetInfo(kSource, noVersion ? QString() : "Corvane v" + versionText(),
                  QStringLiteral("On-air playback and automation for the studio."));
    about.AddInfoSection(QStringLiteral("Corvane Application Info"), fApplicationInfo());
    runModal(about);
}

// ---- preferences

void TfrmCVMainForm::MIPrefsClick() {
    pDoPreferences();
}

// Runs in five steps: note the old values, ask for the password, show the window, reload masks and
// stations, then apply what was saved. A refused or cancelled password ends it before the window
// is opened.
void TfrmCVMainForm::pDoPreferences() {
    const QString general = QStringLiteral("General"), params = QStringLiteral("Params");
    // 1.
    const QString oldAudioDir = ini_.ReadStr(params, QStringLiteral("TarnAudioDir"), QString());
    const int oldDeck = ini_.ReadInt(QStringLiteral("HotButtonDialog"), QStringLiteral("Default_Deck"), 0);
    const bool oldCopyDesc = session_->CopyLogDescToTitle;

    // 2. The password.
    if (ini_.ReadBool(general, QStringLiteral("SecEnb"), false)) {
        eventlog::pLogEvent(QStringLiteral("pDoPreferences"),
                            QStringLiteral("pDoPreferences: Password dialog displayed."), eventlog::llDebug);
        // With no check installed the answer is Wrong, so a protected set-up stays closed instead
        // of opening without a password.
        const TPasswordCheck check = shellHooks.checkPreferencesPassword
                                         ? shellHooks.checkPreferencesPassword()
                                         : TPasswordCheck::Wrong;
        // Cancelling ends without a message, while a wrong password gets a box.
        if (check == TPasswordCheck::Cancelled)
            return;
        if (check != TPasswordCheck::Accepted) {
            ui::MsgDlg(QStringLiteral("Invalid Password"), platform::MsgDlgType::mtWarning, platform::mbOK);
            return;
        }
    }

    // 3. The window.
    logLine(QStringLiteral("Opening Preferences dialog."));
    // Stays false when there is no preferences window, so the last step is skipped and just the
    // lists are loaded again.
    bool saved = false;
    if (shellHooks.showPreferences) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        saved = shellHooks.showPreferences(session_->StationGUID, defaultHotButtonDeck_);
    } else {
        logLine(QStringLiteral("The preferences window is not available. [pDoPreferences]"));
    }
    logLine(QStringLiteral("Preferences dialog closed."));

    // 4. Always: the masks and stations again.
    {
        using namespace settings;
        TGeneralDataSet& categories = createCategoriesDataSet();
        pLoadCategoryInfo(QString(), QStringLiteral("Cart Masks"), false);
        // Sorted by the first column without regard to case; an empty set is left alone.
        if (categories.Count() > 0)
            categories.SortBy(0, sortAsciiNoCase);
        createStationsDataSet();
        pLoadStationsInfo(QString(), QStringLiteral("Stations"));
        TGeneralDataSet* stations = StationsDataSet();
        if (stations && stations->Count() > 0) {
            for (int i = 0; i < stations->Count(); ++i) {
                const TGeneralDataRecord* r = stations->GetRecord(i);
                // The running station is found by its GUID, so a changed name or number still
                // reaches the session. If the GUID is no longer in the list, the session keeps its
                // old station data.
                if (r->text(stnGUID).compare(session_->StationGUID, Qt::CaseInsensitive) != 0)
                    continue;
                session_->StationName = r->text(stnName);
                session_->StationCallLetters = r->text(stnID);
                session_->StationNumber = fStationNoToCode(r->text(stnNo));
                session_->StationFilePath = r->text(stnLogPath);
                session_->UseExternalInventory = r->value(stnUseInv).toBool();
                // The inventory file name is replaced just for a station that uses an external
                // inventory; otherwise the name in the log track stays.
                if (session_->UseExternalInventory)
                    session_->LogTrack().InvFileName = r->text(stnInvFile);
                break;
            }
        }
        if (logs_)
            for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow})
                logs_->repaintGrid(day);
    }
    if (!saved)
        return;

    // 5. The saved changes.
    logLine(QStringLiteral("Preferences changed by user."));
    const int level = ini_.ReadInt(general, QStringLiteral("EventLogDetail"), 0);
    // A level outside 0 to 4 is ignored, which also keeps the narrowing to int8_t below harmless.
    // The limit for debug mode is above 2: level 3 turns it on and level 2 turns it off, for the
    // writer's thread messages as well.
    if (level >= 0 && level <= 4 && level != eventlog::LogDetailLevel()) {
        logLine(QStringLiteral("Log detail level updated from preferences file."));
        eventlog::SetLogDetailLevel(std::int8_t(level));
        logLine("Event Logging Detail Level : " + eventlog::logLevelName(level) + '.');
        eventlog::SetDebugMode(level > 2);
        if (eventlog::TpvLogThread* writer = eventlog::appEventLog())
            writer->ThreadMessages = level > 2;
    }
    const int deck = ini_.ReadInt(QStringLiteral("HotButtonDialog"), QStringLiteral("Default_Deck"), 0);
    // Compared with the value noted before the window opened, so the hot button settings are
    // restored just after a real change of the deck.
    if (deck != oldDeck) {
        defaultHotButtonDeck_ = deck;
        pRestoreHotButtonSettings();
    }
    bool rescan = false;
    const QString nodes = ini_.ReadStr(params, QStringLiteral("LocalInvNodes"), settings::fGetNodeListText());
    // Both sides are compared as text, so the saved list is set against the form fInvNodesText
    // gives for the nodes now displayed.
    if (nodes != TCorvaneSessionObj::fInvNodesText(session_->DisplayedInvNodes)) {
        logLine(QStringLiteral("Viewed inventory distribution list changed. [pDoPreferences]"));
        QString error;
        if (!session_->pSetInvNodes(nodes, 0, &error))
            logLine("Invalid [Params] LocalInvNodes, all nodes kept: " + error + " [pDoPreferences]");
        rescan = true;
    }
    // Compared without regard to case, so a folder retyped in other letters does not cause a new
    // scan.
    if (ini_.ReadStr(params, QStringLiteral("TarnAudioDir"), QString())
            .compare(oldAudioDir, Qt::CaseInsensitive) != 0) {
        logLine(QStringLiteral("Audio folder changed. [pDoPreferences]"));
        rescan = true;
    }
    // A changed node list and a changed folder share one flag, so both together cause a single
    // scan. With the local inventory off there is nothing to scan or watch.
    if (rescan && ini_.ReadBool(params, QStringLiteral("GenLocalInv"), false)) {
        pRunKubScanThread();
        pRunDirWatchThread();
    }
    const int switcher = ini_.ReadInt(general, QStringLiteral("AudioSwitcher"), 0);
    if (switcher != session_->SwitcherInfo().SwitcherID) {
        logLine(QStringLiteral("Switcher ID has changed. [pDoPreferences]"));
        session_->SwitcherInfo().SwitcherID = switcher;
        // Set together with the new switcher before the message is posted, so that its handler
        // finds both values in place. processEvents then lets waiting events be delivered before
        // the remaining settings are applied.
        session_->SwitcherInfo().LastUpdate = 0;
        platform::postMessage(this, platform::msg::WM_CV_AUTOSETUP);
        QCoreApplication::processEvents();
    }
    session_->AutoSegueAutoEnable = ini_.ReadBool(general, QStringLiteral("AutoSegueAutoEnable"), false);
    const bool copyDesc =
        ini_.ReadBool(QStringLiteral("MainUI"), QStringLiteral("CopyLogDescToTitle"), false);
    // The lookup goes over both days' logs, so it is run just when the option really changed.
    if (copyDesc != oldCopyDesc) {
        session_->CopyLogDescToTitle = copyDesc;
        if (logs_) {
            logs_->pMusicLookup(logs_->arrays().today(), 1, 0, false);
            logs_->pMusicLookup(logs_->arrays().tomorrow(), 1, 0, false);
        }
    }
    // From here on the steps run after each save without a comparison. The repaint comes after the
    // colours and fonts, so the grids are drawn with the new ones.
    pLoadMaskCombo();
    settings::SetLogColors();
    pDoCommsSetup();
    pSetUpRemoteStarts();
    pSetLogFonts();
    if (logs_)
        for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow})
            logs_->repaintGrid(day);
    logLine(QStringLiteral("End preferences update. [pDoPreferences]"));
}

// ---- display defaults

void TfrmCVMainForm::mnuResetDisplayDefaultsClick() {
    pResetDisplayDefaults();
}

void TfrmCVMainForm::pResetDisplayDefaults() {
    for (const char* section : {"MainUI", "cvInv.AllCarts", "cvInv.ExpCarts", "cvInv.FutCarts",
                                "cvInv.UserCarts", "MainTableColMap", "TomorrowTableColMap"})
        ini_.EraseSection(QLatin1String(section));
    // Keeps the present layout from being saved over the sections just erased. The window itself
    // does not change now; the defaults take effect at the next start, as the box says.
    saveDisplaySettings_ = false;
    ui::MsgDlg(QStringLiteral("Default display settings will be used on next start of application"),
               platform::MsgDlgType::mtInformation, platform::mbOK);
    eventlog::pLogEvent(QStringLiteral("pResetDisplayDefaults"), QStringLiteral("Display settings re-set."),
                        0);
}

} // namespace onair
