// The operating modes (Emergency, Live, Automation, Satellite) and what each changes on the main
// window, the auto-segue button with its look, audit record and event-log line, and the menus
// "Play Through Directives" and "Wrap Log".

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/logedit/logPages.h"
#include "corvane/onair/statusPanels.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace onair {

namespace {

const QString kSource = QString::fromLatin1(TfrmCVMainForm::AppTitle);
const QString kAudioPrefs = QStringLiteral("AudioPrefs");

const QString kPlayThruOn = QStringLiteral("Play through Directives ENABLED");
const QString kPlayThruOff = QStringLiteral("Play through Directives DISABLED");

} // namespace

// The File menu and its separators must exist by now, because the first two actions are inserted
// in front of those separators.
void TfrmCVMainForm::createOnAirMenus() {
    // File: the emergency log and the manual open.
    mnuManualLogOpen_ = new QAction(QStringLiteral("Manual Log File Open"), this);
    mnuSaveEmergencyLog_ = new QAction(QStringLiteral("Save Log As Emgergency Log"), this);
    mnuFile_->insertAction(mnuNewLogSeparator_, mnuManualLogOpen_);
    mnuFile_->insertAction(mnuTCPSeparator_, mnuSaveEmergencyLog_);
    connect(mnuSaveEmergencyLog_, &QAction::triggered, this, [this] { pSaveAsEmergencyLog(); });

    // View: the day tabs.
    mnuView_ = menuBar()->addMenu(QStringLiteral("&View"));
    mnuShowDayTabs_ = mnuView_->addAction(QStringLiteral("Show Day Tabs"));
    mnuShowDayTabs_->setCheckable(true);
    mnuShowDayTabs_->setChecked(true);
    // Listens to toggled, which also fires on a setChecked from code; that is why pApplyOpMode
    // blocks the signal while it sets the check. The initial check above comes before this
    // connection, so it does not reach the slot.
    connect(mnuShowDayTabs_, &QAction::toggled, this, [this](bool shown) {
        if (logPages_)
            logPages_->tabs()->tabBar()->setVisible(shown);
    });

    // Options: the operating mode, Play Through Directives, Wrap Log.
    mnuOptions_ = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* mode = mnuOptions_->addMenu(QStringLiteral("Operation Mode"));
    modeGroup_ = new QActionGroup(this);
    // The position in this list is also the mode number: the menu refresh compares it with OpMode,
    // and ModeAction indexes by it. Reordering the names would tick and start the wrong mode.
    const char* const names[4] = {"Emergency", "Live", "Automation", "Satellite"};
    for (int m = 0; m < 4; ++m) {
        QAction* a = mode->addAction(QLatin1String(names[m]));
        a->setCheckable(true);
        modeGroup_->addAction(a);
        mnuModes_[size_t(m)] = a;
    }
    connect(mnuModes_[0], &QAction::triggered, this, [this] { mnuEmergencyClick(); });
    connect(mnuModes_[1], &QAction::triggered, this, [this] { mnuLiveClick(); });
    connect(mnuModes_[2], &QAction::triggered, this, [this] { mnuAutomationClick(); });
    connect(mnuModes_[3], &QAction::triggered, this, [this] { mnuSatelliteClick(); });
    // The item of the current mode is checked as the menu opens (none for "no mode").
    connect(mode, &QMenu::aboutToShow, this, [this] {
        const int m = session_->OpMode;
        // An exclusive group refuses to uncheck its checked action, so with "no mode" the old tick
        // would stay. Exclusivity is lifted for the refresh and put back after it. setChecked does
        // not emit triggered, so no mode handler runs here.
        modeGroup_->setExclusive(false);
        for (int i = 0; i < 4; ++i)
            mnuModes_[size_t(i)]->setChecked(i == m);
        modeGroup_->setExclusive(true);
    });
    mnuPlayThruDirectives_ = mnuOptions_->addAction(QStringLiteral("Play Through Directives"));
    mnuPlayThruDirectives_->setCheckable(true);
    mnuPlayThruDirectives_->setChecked(true);
    // Connected to triggered, which setChecked does not emit, so the flips here cannot call the
    // slot again. With the item on, the click turns it off, the next line turns it back on, and
    // the handler turns it off for good. The handler can thus also be called without a click and
    // still flip the state once.
    connect(mnuPlayThruDirectives_, &QAction::triggered, this, [this] {
        // The click toggles the check itself; the handler follows it.
        mnuPlayThruDirectives_->setChecked(!mnuPlayThruDirectives_->isChecked());
        mnuPlayThruDirectivesClick();
    });
    mnuWrapLog_ = mnuOptions_->addAction(QStringLiteral("Wrap Log"));
    mnuWrapLog_->setCheckable(true);
    connect(mnuWrapLog_, &QAction::triggered, this, [this] {
        // Undoes the click's own toggle, as for Play Through Directives, because mnuWrapLogClick
        // flips the check itself.
        mnuWrapLog_->setChecked(!mnuWrapLog_->isChecked());
        mnuWrapLogClick();
    });
}

// Gives null for a mode outside 0 to 3, so callers have to test the result.
QAction* TfrmCVMainForm::ModeAction(int mode) const {
    return mode >= 0 && mode < 4 ? mnuModes_[size_t(mode)] : nullptr;
}

// The menu check is itself the setting, with no separate flag to keep in step. Before the menus
// are created the answer is false.
bool TfrmCVMainForm::fPlayThruDirectives() const {
    return mnuPlayThruDirectives_ && mnuPlayThruDirectives_->isChecked();
}

bool TfrmCVMainForm::fWrapLog() const {
    return mnuWrapLog_ && mnuWrapLog_->isChecked();
}

// ---- the modes

void TfrmCVMainForm::mnuEmergencyClick() {
    mnuModes_[0]->setChecked(true);
    // The mode has to be stored before pApplyOpMode, which takes it from the session and not as an
    // argument. The other three mode handlers keep the same order.
    session_->OpMode = omEmergency;
    logLine(QStringLiteral("User set Mode to Emergency."));
    pApplyOpMode();
}

void TfrmCVMainForm::mnuLiveClick() {
    mnuModes_[1]->setChecked(true);
    session_->OpMode = omLive;
    logLine(QStringLiteral("User set Mode to Live."));
    pApplyOpMode();
}

void TfrmCVMainForm::mnuAutomationClick() {
    mnuModes_[2]->setChecked(true);
    session_->OpMode = omAutomation;
    logLine(QStringLiteral("User set Mode to Automation."));
    pApplyOpMode();
}

void TfrmCVMainForm::mnuSatelliteClick() {
    mnuModes_[3]->setChecked(true);
    session_->OpMode = omSatellite;
    logLine(QStringLiteral("User set Mode to Satellite."));
    pApplyOpMode();
}

// Brings the window in line with session_->OpMode. The switch sets the menus and the day tabs; the
// audit record, caption and threads that follow are handled for every mode value, including one
// the switch does not know.
void TfrmCVMainForm::pApplyOpMode() {
    const int mode = session_->OpMode;
    QTabBar* tabs = logPages_ ? logPages_->tabs()->tabBar() : nullptr;
    // Sets the tab bar and its menu check together. The blocker keeps the toggled slot from
    // setting the bar a second time, and the bar may still be missing when there are no log pages.
    auto setTabsHidden = [&](bool hidden) {
        if (tabs)
            tabs->setVisible(!hidden);
        if (mnuShowDayTabs_) {
            const QSignalBlocker block(mnuShowDayTabs_);
            mnuShowDayTabs_->setChecked(!hidden);
        }
    };
    const bool tabsHidden = ini_.ReadBool(kAudioPrefs, QStringLiteral("ShowDayTabs"), false);
    switch (mode) {
    case omEmergency:
        // With the tab bar hidden and its menu item gone the user cannot change the day there, so
        // today's page is brought up as well.
        setTabsHidden(true);
        pShowTodayTab();
        mnuOpenLogFile_->setVisible(true);
        mnuNewLog_->setVisible(true);
        mnuNewLogSeparator_->setVisible(true);
        mnuManualLogOpen_->setVisible(true);
        mnuWrapLog_->setVisible(true);
        mnuShowDayTabs_->setVisible(false);
        mnuPlayThruDirectives_->setEnabled(true);
        break;
    case omLive:
        setTabsHidden(tabsHidden);
        mnuOpenLogFile_->setVisible(true);
        mnuManualLogOpen_->setVisible(true);
        mnuWrapLog_->setVisible(true);
        mnuShowDayTabs_->setVisible(true);
        mnuNewLog_->setVisible(false);
        mnuNewLogSeparator_->setVisible(false);
        mnuPlayThruDirectives_->setEnabled(true);
        break;
    case omAutomation:
    // Both modes hide the log-opening items and Wrap Log, and differ in Play Through Directives:
    // Automation switches it on and leaves it changeable, Satellite switches it off and locks it.
    // Live and Emergency just unlock the item, so its check stays as it was last set.
    case omSatellite: {
        setTabsHidden(tabsHidden);
        mnuOpenLogFile_->setVisible(false);
        mnuNewLog_->setVisible(false);
        mnuNewLogSeparator_->setVisible(false);
        mnuManualLogOpen_->setVisible(false);
        mnuWrapLog_->setVisible(false);
        mnuShowDayTabs_->setVisible(true);
        const bool automation = mode == omAutomation;
        mnuPlayThruDirectives_->setChecked(automation);
        mnuPlayThruDirectives_->setEnabled(automation);
        // setChecked does not run the click handler, so the panel has to be set here: 5 goes with
        // enabled and 6 with disabled, as in mnuPlayThruDirectivesClick.
        pSetStatusPanel(4, automation ? 5 : 6, automation ? kPlayThruOn : kPlayThruOff);
        break;
    }
    // A value outside the four modes leaves the menus and tabs as they are.
    default:
        break;
    }
    // 2. The auto-segue record names the mode.
    pAuditAutoSegue(fAutoSegueDown());
    // 3. The caption.
    const QString longName = ModeLongName(mode);
    // Without a station name the middle part is left out, so the caption shows no empty field
    // between two dashes.
    if (session_->StationName.isEmpty())
        setWindowTitle(QStringLiteral("%1 - %2").arg(kSource, longName));
    else
        setWindowTitle(QStringLiteral("%1 - %2 - %3").arg(kSource, session_->StationName, longName));
    // 4. The event thread and the action threads take the mode.
    pApplyOpModeToThreads();
}

// ---- auto-segue

bool TfrmCVMainForm::fAutoSegueDown() const {
    // Reads the button itself, which holds the auto-segue state; false until createDecks has made
    // it.
    return autoButton_ && autoButton_->isChecked();
}

void TfrmCVMainForm::SpeedBtnAutoClick() {
    // The button's click has already toggled its down state.
    pSetAutoSegue(0);
}

// Automation and Satellite force the button down whatever the ini file holds; the other modes take
// the stored value, down if there is none. setChecked does not emit clicked, so the look, audit
// record and log line wait for a call of pSetAutoSegue.
void TfrmCVMainForm::pRestoreAutoSegueButton() {
    const int mode = session_->OpMode;
    const bool down = mode == omAutomation || mode == omSatellite
                          ? true
                          : ini_.ReadBool(kAudioPrefs, QStringLiteral("AutoSegue"), true);
    autoButton_->setChecked(down);
}

// Publishes the button's state but does not change it, so a caller sets the check first.
// pPlayNextElement does so before passing 8, which logs "AutoSeg Update from Auto-Enable flag:
// Auto-Segue ENABLED".
void TfrmCVMainForm::pSetAutoSegue(int source) {
    const bool down = fAutoSegueDown();
    const QString hint = down ? QStringLiteral("Auto-Segue ENABLED") : QStringLiteral("Auto-Segue DISABLED");
    autoButton_->setStyleSheet(down ? QStringLiteral("QPushButton { color: #ffff00; background: #404040; "
                                                     "font-weight: bold; }")
                                    : QStringLiteral("QPushButton { color: #c0c0c0; background: #404040; }"));
    autoButton_->setToolTip(hint);
    pAuditAutoSegue(down);
    // Indexed by source, so the order is fixed by the numbers callers pass: 0 is the button click,
    // 8 the auto-enable flag. A new entry also needs the upper bound in the test below raised.
    static const char* const prefixes[] = {"AutoSeg [Auto] Btn Click: ",
                                           "AutoSeg Relay Update: ",
                                           "AutoSeg Update from Mode Set: ",
                                           "AutoSeg Update from Preferences: ",
                                           "AutoSeg Update from Deck 2: ",
                                           "AutoSeg Update from Deck 3: ",
                                           "AutoSeg Update from RemoteStart: ",
                                           "AutoSeg Update from F10 key: ",
                                           "AutoSeg Update from Auto-Enable flag: "};
    const QString prefix = source >= 0 && source <= 8 ? QLatin1String(prefixes[source])
                                                      : QStringLiteral("AutoSeg update source unknown: ");
    logLine(prefix + hint);
}

// ---- Play Through Directives and Wrap Log

void TfrmCVMainForm::mnuPlayThruDirectivesClick() {
    // The flip happens here, so the state is read after it and panel and log line show the new
    // value.
    mnuPlayThruDirectives_->setChecked(!mnuPlayThruDirectives_->isChecked());
    const bool on = fPlayThruDirectives();
    pSetStatusPanel(4, on ? 5 : 6, on ? kPlayThruOn : kPlayThruOff);
    logLine(on ? QStringLiteral("Play Thru Directives ENABLED by user.")
               : QStringLiteral("Play Thru Directives DISABLED by user."));
}

void TfrmCVMainForm::mnuWrapLogClick() {
    mnuWrapLog_->setChecked(!mnuWrapLog_->isChecked());
    // Panel 5 carries the wrap state in Emergency mode alone; pRestoreOnAirSettings gives it to
    // tomorrow's log status in the other modes, and writing here would overwrite that.
    if (session_->OpMode == omEmergency) {
        const bool on = fWrapLog();
        pSetStatusPanel(5, on ? 5 : 6,
                        on ? QStringLiteral("Log Wrap ENABLED") : QStringLiteral("Log Wrap DISABLED"));
    }
}

// ---- the settings of the first showing and of the close

void TfrmCVMainForm::pRestoreOnAirSettings() {
    // Runs after createOnAirMenus, since the actions are used without a null test. With nothing
    // stored, play-through starts on and wrap starts off.
    const bool playThru = ini_.ReadBool(kAudioPrefs, QStringLiteral("PlayThruDirectives"), true);
    mnuPlayThruDirectives_->setChecked(playThru);
    pSetStatusPanel(4, playThru ? 5 : 6, playThru ? kPlayThruOn : kPlayThruOff);
    const bool wrap = ini_.ReadBool(kAudioPrefs, QStringLiteral("WrapLog"), false);
    mnuWrapLog_->setChecked(wrap);
    // OpMode must be set before this call, because it decides which of its two uses panel 5 gets.
    if (session_->OpMode != omEmergency)
        pSetStatusPanel(5, 4, QStringLiteral("Tomorrow's log status"));
    else
        pSetStatusPanel(5, wrap ? 5 : 6,
                        wrap ? QStringLiteral("Log Wrap ENABLED") : QStringLiteral("Log Wrap DISABLED"));
}

// Stores what the controls show at this moment, under the keys that pRestoreOnAirSettings and
// pRestoreAutoSegueButton read back, so the key names must stay the same in both places. A control
// that does not exist yet would be stored as off.
void TfrmCVMainForm::pSaveOnAirSettings() {
    ini_.WriteBool(kAudioPrefs, QStringLiteral("WrapLog"), fWrapLog());
    ini_.WriteBool(kAudioPrefs, QStringLiteral("PlayThruDirectives"), fPlayThruDirectives());
    ini_.WriteBool(kAudioPrefs, QStringLiteral("AutoSegue"), fAutoSegueDown());
}

} // namespace onair
