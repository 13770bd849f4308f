#pragma once
// TfrmCVMainForm: the main window, which is the program. It owns the session object, the active
// cart list, the thread list and every worker the main program runs, and it is message driven:
// the engine link and the worker threads post it messages (platform::postMessage), which
// customEvent() dispatches on their number.
//
// Its life: creation (FormCreate, from the constructor), first showing (FormShow, which ends by
// posting WM_CV_STARTUP to itself), the start-up message (StartUpEvent), the close question
// (FormCloseQuery), the close (FormClose: save questions, the engine question, every thread
// stopped, the link closed) and destruction (FormDestroy, from the destructor; the event log
// stops last).
//
// Operations that belong to other parts of the main program (the on-air control, the logs and
// the inventory, decks 2 and 3, hot buttons, menus and views, automation, switchers) are called
// at their place in the life cycle through the hooks declared at the end of this class; their
// bodies live in cvMainFormHooks.cpp until those parts fill them.

#include "common/settings/iniEditor.h"
#include "corvane/automation/cvAppThread.h"
#include "corvane/automation/cvCOMThread.h"
#include "corvane/logedit/logWindow.h"
#include "corvane/onair/CartObj.h"
#include "corvane/onair/CorvaneSessionObj.h"
#include "corvane/onair/activeCartList.h"
#include "corvane/onair/dmIp.h"
#include "corvane/onair/shellHooks.h"
#include "platform/syncevent.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QDragMoveEvent;
class QActionGroup;
class QMenu;
class QMimeData;
class QTabWidget;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QVBoxLayout;

namespace admin {
class Tfrm_dxClock;
class Tfrm_dxCntDnClk;
class TfrmValidateRiboLog;
} // namespace admin
namespace database {
class TDMNexus;
}
namespace formats {
class TpvAuditRptThread;
struct TRiboLogRec;
} // namespace formats
namespace automation {
class TpvStartPlay;
class TpvStopPlay;
} // namespace automation
namespace logedit {
class TLogEditor;
class TMainLogs;
class TLogPages;
class TLogOpenCommands;
class TLogSession;
class TScanControl;
class TLogSearch;
class TSpotClipboard;
class TColumnMaps;
class TInventoryView;
} // namespace logedit
namespace scan {
class TcvTaskQueue;
}
namespace ui {
class TfrmGenericSplash;
}

namespace onair {

using automation::TcvAppThread;

class TOnceOnly;
class TSwitcherLink;
class TSwitcherStatusView;
class TAutomationRunning;
class TCvLogSession;
class TStatusPanels;
class TDeck;
class TRemoteStarts;
class TTarn_cxHotButton;
class TAudioClipboard;
class TfrmHotBtnCfg;
class Tfrm_cvHotBtns;
struct TEngineReply;
class TCrashReporter;
class TReportViewWidths;
struct TUnhandledError;

// The copy-data block another process sends the main window: the sender's parameter count and
// its text (one parameter, or several each ended by CR LF).
struct TCopyDataRec : platform::MessageRecord {
    std::uint32_t dwData = 0;
    QString Text;
};

// Splits the block into parameters: a count of 1 is one parameter holding the whole text;
// otherwise the text's lines, in order. The callback gets each parameter.
void ProcessParameterMessage(const TCopyDataRec& block,
                             const std::function<void(const QString&)>& onParameter);

// A text for the event log with every control character shown as "?".
QString withoutControlChars(const QString& text);

// The window holds the two day logs through TMainLogs (the log arrays, the inventory, the grid
// and hour models) shown in TLogPages, and answers what the logs ask of it as their TLogWindow.
class TfrmCVMainForm : public QMainWindow, public logedit::TLogWindow {
    Q_OBJECT
public:
    static constexpr const char* AppTitle = "Corvane 2";
    // The classic timer tick the waits count in.
    static constexpr int TickMs = 55;

    // Runs FormCreate.
    explicit TfrmCVMainForm(QWidget* parent = nullptr);
    // Runs FormDestroy (after stopping the threads when the window never closed).
    ~TfrmCVMainForm() override;

    // ---- life cycle
    void FormCreate();
    void FormShow();
    void StartUpEvent();
    // True when the window may close.
    bool FormCloseQuery();
    // True when the close went through; false when a save question was cancelled or a save failed.
    bool FormClose();
    void FormDestroy();
    void pTerminateAppThreads();
    void pClose_dmIP();
    void mnuExitClick();

    // A close asked for by a signal: the close question and the save questions are answered
    // Yes, the question to close the engine No, and each answer is logged.
    void pCloseBySignal(int signalNumber);

    // ---- engine link
    void pDoCommsSetup();
    bool pRequestHostInfo();
    void mnuConTCPServerClick();
    void mnuDisConTCPServerClick();

    // ---- station, audit thread, session report
    void pSetDefaultStation();
    void pRunAuditThread();
    void pShutDownAuditThread();
    // Destination 0 writes the report to the event log (1, a file, and 2, the viewer, come with
    // the troubleshooting views).
    void pOutputSessionProperties(const QString& title, int sections, int destination);
    // The default station's day log for the date: log folder + "mmddyy" + station code + ".LOG".
    QString fGetLogFileName(platform::TDateTime date) const;

    // ---- window messages from other processes
    void OnWMCopyData(const TCopyDataRec& block);
    void HandleParameter(const QString& parameter);
    void OnWM_CV_ACTIVATE();
    // The single-instance guard's requests become window messages of this window.
    void attachInstanceGuard(TOnceOnly* guard);

    // ---- state
    TCorvaneSessionObj& Session() { return *session_; }
    TdmIp* dmIP() const { return dmIP_.get(); }
    // The closing flag: set once the close has started its own steps. Replies and messages that
    // arrive after it are still handled, but start no play and no action.
    bool Closing() const { return tag_ != 0; }
    bool fOnAirActionsAllowed() const { return tag_ == 0; }
    settings::TIniEditor& Ini() { return ini_; }
    formats::TpvAuditRptThread* AuditThread() const { return auditThread_.get(); }
    // The database module; null when it could not be made.
    database::TDMNexus* DMNexus() const { return dmNexus_.get(); }
    scan::TcvTaskQueue* TaskQueue() const { return taskQueue_.get(); }
    TActiveCartList& ActiveCarts() { return activeCarts_; }
    // The thread list; null once the close has freed it.
    std::vector<std::unique_ptr<TcvAppThread>>* ThreadList() { return threadList_.get(); }
    // The two COM threads; null while they do not run.
    automation::TcvCOMThread* SwitcherThread() const { return switcherThread_.get(); }
    automation::TcvCOMThread* ExtCtrlThread() const { return extControlThread_.get(); }
    bool SaveDisplaySettings() const { return saveDisplaySettings_; }
    void SetSaveDisplaySettings(bool on) { saveDisplaySettings_ = on; }
    // The splash window that the start-up message closes (the window takes it over).
    void SetSplash(std::unique_ptr<ui::TfrmGenericSplash> splash);
    ui::TfrmGenericSplash* Splash() const { return splash_.get(); }
    // The splash window handed over (the setup window's start-up frees it); null once taken.
    std::unique_ptr<ui::TfrmGenericSplash> TakeSplash();
    bool StartUpComplete() const { return startUpComplete_; }

    // ---- on-air control: the decks, playing the next log element, Next-To-Play and the stops
    // (cvMainFormPlay.cpp)
    TDeck* Deck(int channel) const;
    // The deck-1 "Auto" button: auto-segue is on while it is down.
    QPushButton* AutoButton() const { return autoButton_; }
    // Sends one engine command ("P" play, "H" halt, "X" function; the letter and channel only
    // describe it). A failure is logged and shown for 3 seconds.
    bool fSerialCmd(char letter, int channel, const QString& command, const QString& cart);
    // Plays the element at Next-To-Play on the channel.
    void pPlayNextElement(bool force, int channel);
    // Next-To-Play becomes the first playable element after the index (with the end-of-log rules).
    void pSetNextToPlayAfter(int index);
    // Next-To-Play after an element moved from one index to another.
    void pUpdateNextPointer(int from, int to, int current);
    void pScrollToActiveCart();
    void D1PlayBtnClick();
    void D1StopBtnClick();
    // "Set Next to Play" of the grid's pop-up menu; the tag is the clicked row + 1.
    void PMISetNexttoPlayClick(int tag);
    void pStopBtnPress(int channel);
    void pStopAllPlay(int channel);
    // The deck shows no cart.
    bool fChannelIdle(int channel) const;
    int fGetLastActiveCartIdx() const;
    void pCheckForOrphanedCarts();
    void pDumpActiveCarts();
    QString fTarn_CartMacroConvert(const QString& cart);
    // The inventory's length (centiseconds) and description (25 characters) of the cart.
    bool fLookupInvCart(const QString& cart, std::int32_t& lengthCs, QString& description) const;

    // ---- audit records of the on-air control (cvMainFormAudit.cpp)
    void pAuditCartPlay(const QString& cart, const QString& description, std::int32_t lengthCs,
                        std::int32_t recordId, int channel, bool noSchedule, const QString& logTime,
                        const QString& relay);
    void pAuditAutoSegue(bool on);
    void pAuditStartStop(bool started);
    void pAuditVoice(const QString& voice);

    // ---- engine replies (cvMainFormReplies.cpp)
    void OnWMSerialDataPkt(const TWM_SERIALDATAPKT& record);
    void OnWMSerialDataErr(const TWM_SERIALDATAERR& record);
    // Handles one reply without its code digit; false when it is malformed (nothing changed).
    bool pHandleSerData(const QString& reply);

    // ---- operating modes and auto-segue (cvMainFormModes.cpp)
    void pApplyOpMode();
    void mnuEmergencyClick();
    void mnuLiveClick();
    void mnuAutomationClick();
    void mnuSatelliteClick();
    void SpeedBtnAutoClick();
    void pSetAutoSegue(int source);
    void pRestoreAutoSegueButton();
    bool fAutoSegueDown() const;
    void mnuPlayThruDirectivesClick();
    void mnuWrapLogClick();
    bool fPlayThruDirectives() const;
    bool fWrapLog() const;
    QAction* ModeAction(int mode) const;
    QAction* PlayThruDirectivesAction() const { return mnuPlayThruDirectives_; }
    QAction* WrapLogAction() const { return mnuWrapLog_; }

    // ---- today's and tomorrow's log, the heartbeat and the day change (cvMainFormDayChange.cpp)
    bool fLoadPrimaryLog(const QString& fileName, bool& emergency);
    bool fLoadSecondaryLog(const QString& fileName);
    // The station's emergency log beside a day log: its folder + "eml_" + station code + ".LOG".
    QString fEmergencyLogName(const QString& dayLogFile) const;
    void pStartUpLoadTodaysLog();
    void pPlayOnStart();
    void pFileCheckEvent();
    void pHeartbeatCheck();
    void pTransition_SecToPrimary_Log();
    void pSaveAsEmergencyLog();
    // The file check's interval (60 seconds; CORVANE_FILE_CHECK_MS sets another for tests).
    static int fileCheckIntervalMs();

    // ---- the logs (cvMainFormLogs.cpp)
    // The day logs, the inventory and their models; null once the window is destroyed.
    logedit::TMainLogs* Logs() const { return logs_.get(); }
    logedit::TLogPages* LogPages() const { return logPages_; }
    logedit::TLogOpenCommands* LogCommands() const { return logCommands_.get(); }
    logedit::TLogSession* LogSession() const;
    TStatusPanels* StatusPanels() const { return statusPanels_; }
    QAction* LogButton(logedit::TLogButton button) const;

    // TLogWindow: what the logs ask of the main window.
    bool todayTabShown() const override;
    void setStatusText(int panel, const QString& text) override;
    void setStatusImage(int panel, int image) override;
    void setLogButtonEnabled(logedit::TLogButton button, bool enabled) override;
    void setCaption(const QString& caption) override;
    bool isLogRecActive(int recordId) const override;
    int lastActiveCartIdx() const override;
    bool updateDirectiveInfo(bool dump) override;
    void updateEventThreadDirectiveTime() override;
    void initFormFields() override;
    formats::TpvAuditRptThread* auditThread() const override;
    void setNextToPlayAfter(int index) override;
    void updateNextPointer(int from, int to, int current) override;
    database::TDMNexus* databaseModule() const override;
    // The editing of the logs: the item commands, the grids' keys and drops, saving, the Edit
    // menu and the grids' pop-up; null once the window is destroyed.
    logedit::TLogEditor* LogEditor() const { return logEditor_.get(); }
    QAction* SaveLogAction() const { return mnuSaveLog_; }
    QAction* SaveLogAsAction() const { return mnuSaveAs_; }

    // ---- menus and views, preferences, the crash reporter (cvMainFormShell.cpp)
    TShellHooks shellHooks;
    // Shows a dialog modally and returns its result; tests answer the dialog instead.
    std::function<int(QDialog& dialog)> showModal;
    void OnUnhandledException(const TUnhandledError& error);
    void mnuFileClick();
    void mnuViewClick();
    void mnuTroubleShootClick();
    void pUpdateLogMenuStates();
    void updateLogMenuStates() override;
    void mnuViewDebugLogClick();
    void mnuViewAudioScanLogClick();
    void mnuViewLogSourceFileClick();
    void mnuSystemUpTimeClick();
    void mnuViewSessionInfoClick();
    void mnuDmpSessionToEventLogClick();
    void mnuSaveSessionInfoToFileClick();
    void mnuGetHostInfoClick();
    void pViewStringList(const QStringList& list);
    void mnuAboutClick();
    // The lines of the About window's "Corvane Application Info".
    QStringList fApplicationInfo() const;
    void MIPrefsClick();
    void pDoPreferences();
    void mnuResetDisplayDefaultsClick();
    void pResetDisplayDefaults();
    void pDoLogValidate();
    // ---- placement, layout and the status bar (cvMainFormLayout.cpp)
    void pSaveWindowPlacement();
    void mnuShowToolbarClick();
    // The splitter between the log pages and the inventory view: shown at [MainUI] MainSplit, or
    // hidden at the bottom (the position left is kept in MainSplit).
    void pShowInventory(bool show);
    void mnuShowInventoryClick();
    // The inventory view's column widths per view, under the section prefix ("cvInv").
    void pLoadReportViewWidths(const QString& prefix);
    void pSaveReportViewWidths(const QString& prefix);
    void pOpenClockWindow();
    // Lays the seven quick hot buttons out in one column of the panel.
    void abcSpeedPanelHotButtonsResize(QWidget* panel, const QList<QWidget*>& buttons);
    void mnuShowClockClick();
    void FormResize();
    QSplitter* MainSplitter() const { return mainSplit_; }
    void mnuShowDayTabsClick();
    void cxPageLogPageChanging(int newIndex);
    void cxPageLogChange();
    void abcTBBNowPlayingJumpClick();
    void FormActivate();
    // A click on a status-bar panel (panel 1 saves the visible day's modified log).
    void StatusBarPanelClick(int panel);
    // The hint shown for the status bar while the mouse is over the panel (-1: none).
    QString fStatusBarHint(int panel, const QString& hint) const;

    // Waits the given ticks (or milliseconds) while handling messages.
    static void pWaitTicks(int ticks);
    static void pWaitMs(int milliseconds);

    // Remote starts and the keyboard starts (the poller owns the joystick input).
    TRemoteStarts* RemoteStarts() const { return remoteStarts_.get(); }
    bool fChkJoystick();
    void pPollRemoteStarts();
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void pDoAuditionPlay(int channel);
    void D2PlayBtnClick();
    void D3PlayBtnClick();
    void D2StopBtnClick();
    void D3StopBtnClick();
    bool fValidPlayCart(const QString& cart, const QString& routine) const;
    // Decks 2 and 3, the audio clipboard, dropped carts and the inventory's plays.
    TAudioClipboard* AudioClipboard() const { return D2Queue_; }
    void fcBtnD2LogClick(QPushButton* source);
    void mnuShowDeck2Click();
    void mnuShowDeck3Click();
    void pShowDecks();
    void pSetDeckDescription(int channel, const QString& text);
    void pSaveDeckSettings();
    void pPlayDroppedItem(int channel, const QMimeData* data);
    bool fDeckDragOver(const QMimeData* data) const;
    void pDeckDragDrop(int channel, const QMimeData* data);
    bool Deck1DescDragOver(const QMimeData* data) const;
    void Deck1DescDragDrop(const QMimeData* data);
    void puMnuPlayCartClick(const QString& cart);
    void puMnuPlayCart2Click(const QString& cart);
    void puMnuPlayCart3Click(const QString& cart);
    // A drag over the log information label above a grid is refused, and the grid's drag
    // scrolling stops.
    void LogInfoLabelDragOver(QDragMoveEvent* event);
    void pPlayInvCart(const QString& cart, int channel);
    void pAddInvCartToClipboard(const QString& cart);
    void mnuEnableDoubleClickInvClick();
    bool InvDoubleClickPlays() const;
    QAction* EnableDoubleClickInvAction() const { return mnuEnableDoubleClickInv_; }
    QAction* ShowDeckAction(int channel) const { return channel == 1 ? mnuShowDeck2_ : mnuShowDeck3_; }

    // Hot buttons: the seven quick buttons, the road every hot button runs, the count-down.
    void pExecuteHotButton(TTarn_cxHotButton* button);
    void B001Click(TTarn_cxHotButton* button);
    bool B001DragOver(const QMimeData* data) const;
    void B001DragDrop(TTarn_cxHotButton* button, const QMimeData* data);
    void B001MouseUp(TTarn_cxHotButton* button, const QPoint& globalPos);
    // The context menu of a quick button never opens: the request is handled here, so that it
    // does not reach the window (whose own menu would open over the button).
    void B001ContextPopup(TTarn_cxHotButton* button, const QPoint& mousePos, bool& handled);
    // Shows the configuration dialog modally (a test answers it in its place).
    std::function<int(TfrmHotBtnCfg&)> runHotBtnCfg;
    bool fFillHotButton(TTarn_cxHotButton* button, const QMimeData* data);
    void pLoadHotButton(TTarn_cxHotButton* button);
    void pSaveHotButton(TTarn_cxHotButton* button);
    void pGetHotButtonColors(QString& lastBG, QString& lastFG, QString& defaultFG, QString& defaultBG);
    void pSetHotButtonColors(const QString& bg, const QString& fg, const QString& defaultFG,
                             const QString& defaultBG);
    void pOpenCountDown(bool show);
    void pOpenHotButtonWall(bool show);
    void mnuShowHotBtnsClick();
    void HotBtnsExecute(Tfrm_cvHotBtns* wall, TTarn_cxHotButton* button);
    bool HotBtnsDropLogItem(TTarn_cxHotButton* sender, const QMimeData* data, TTarn_cxHotButton* button);
    Tfrm_cvHotBtns* HotButtonWall() const { return hotBtns_; }
    QAction* ShowCartWallAction() const { return mnuShowHotBtns_; }
    void mnuShowCountdownTimerClick();
    int fGetIntroTime(const QString& text) const;
    int DefaultHotButtonDeck() const { return defaultHotButtonDeck_; }
    // Part of the preferences' step: a changed default deck reloads the quick buttons.
    void applyDefaultDeck();
    TTarn_cxHotButton* QuickButton(int index) const;
    admin::Tfrm_dxCntDnClk* CountDown() const { return countDown_; }
    QAction* ShowCountdownAction() const { return mnuShowCountdownTimer_; }

    // Keys before the controls and drops on the decks (part of the window's event filter).
    bool fFormEventFilter(QObject* watched, QEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void dispatchMessage(unsigned msg, std::unique_ptr<platform::MessageRecord> record);
    void createMenus();
    void logLine(const QString& text, int level = 0) const;
    // The answer given for a close by signal, logged with the question.
    int signalAnswer(const QString& question, int answer, const QString& routine) const;
    bool pSaveModifiedLogs();
    void pStartFileCheckTrigger();
    void pStartDatabaseThreads();
    void pConvertOldSettings();
    void pRestoreSessionSettings();
    QString versionText() const;
    void createDecks();
    void createOnAirMenus();
    void pRestoreOnAirSettings();
    void pSaveOnAirSettings();
    // Reply handlers, each given the whole reply read.
    void onReplyEndOfMessage(const TEngineReply& r);
    void onReplyEndOfElement(const TEngineReply& r);
    void onReplyHalt(const TEngineReply& r);
    void onReplyHostInfo(const TEngineReply& r);
    void onReplyStatus(const TEngineReply& r);
    void onReplyPlay(const TEngineReply& r, const QString& text);
    void onReplyRefused(const TEngineReply& r, const QString& what, const QString& box, int autoSegOffMs,
                        int auditKind);
    void onLinkConnected();
    void onLinkDisconnected();
    void pCloseCartsOfLostEngine();
    // The channel section of the session report, when the detail level is above 2.
    void reportChannels(const QString& label);
    // Auto-segue on after a refusal: false when a whole pass of the log started nothing.
    bool fAutoPlayMayGoOn(const QString& cart);
    int fPlayableCount() const;
    void scrollTodayTo(int recordIndex, bool active);
    void createLogToolBar();
    void createLogMenuItems();
    void createShellMenus();
    void createInventorySplitter();
    QMenu* helpMenu();
    void viewFile(const QString& fileName, bool eventLogStyle);
    int runModal(QDialog& dialog);

    void pRemoteStartPress(int input);
    void pDeckPlayBtnClick(int channel);
    void createHotKeys();
    int fReadDefaultDeck();
    std::array<TTarn_cxHotButton*, 7> quickButtons_{};
    QTabWidget* NBLeft_ = nullptr;
    admin::Tfrm_dxCntDnClk* countDown_ = nullptr;
    admin::Tfrm_dxClock* clock_ = nullptr;
    void createClockHooks();
    Tfrm_cvHotBtns* hotBtns_ = nullptr;
    QAction* mnuShowHotBtns_ = nullptr;
    std::vector<std::pair<int, QString>> fActionList();
    QAction* mnuShowCountdownTimer_ = nullptr;
    void createDeckExtras();
    void connectInventoryToDecks(logedit::TInventoryView* view);
    QString fClipboardLine(const QMimeData* data) const;
    bool fPlayLooseCart(const QString& cart, int channel, std::uint8_t source, const QString& description,
                        const QString& routine, std::int32_t recordId = 0, int logIndex = 0,
                        std::int64_t logLengthMs = 0, const QString& logTime = QString(),
                        const QString& relay = QString());
    TAudioClipboard* D2Queue_ = nullptr;
    QWidget* queueGroup_ = nullptr;
    QAction* mnuShowDeck2_ = nullptr;
    QAction* mnuShowDeck3_ = nullptr;
    QAction* mnuEnableDoubleClickInv_ = nullptr;
    std::unique_ptr<TRemoteStarts> remoteStarts_;

    int tag_ = 0; // the closing flag
    std::unique_ptr<TCorvaneSessionObj> session_;
    std::unique_ptr<QTimer> fileCheckTrigger_; // the timer-pool trigger of the file check
    QStringList workingList_;
    QStringList invFilterList_;
    TActiveCartList activeCarts_;
    std::unique_ptr<std::vector<std::unique_ptr<TcvAppThread>>> threadList_;
    std::unique_ptr<automation::TcvCOMThread> switcherThread_;
    std::unique_ptr<automation::TcvCOMThread> extControlThread_;
    std::unique_ptr<formats::TpvAuditRptThread> auditThread_;
    std::unique_ptr<platform::SyncEvent> auditThreadReady_;
    std::unique_ptr<scan::TcvTaskQueue> taskQueue_;
    int defaultHotButtonDeck_ = 0;
    settings::TIniEditor ini_;
    std::unique_ptr<TdmIp> dmIP_;
    std::unique_ptr<database::TDMNexus> dmNexus_;
    bool saveDisplaySettings_ = true;
    std::unique_ptr<ui::TfrmGenericSplash> splash_;
    std::unique_ptr<TCvLogSession> logSession_;
    std::unique_ptr<logedit::TMainLogs> logs_;
    std::unique_ptr<logedit::TLogOpenCommands> logCommands_;
    std::unique_ptr<logedit::TLogEditor> logEditor_;
    QAction* mnuSaveLog_ = nullptr;
    QAction* mnuSaveAs_ = nullptr;
    logedit::TLogPages* logPages_ = nullptr;
    QVBoxLayout* centralLayout_ = nullptr;
    TStatusPanels* statusPanels_ = nullptr;
    QToolBar* logToolBar_ = nullptr;
    std::map<logedit::TLogButton, QAction*> logButtons_;
    std::array<TDeck*, 3> decks_{};
    QPushButton* autoButton_ = nullptr;
    QMenu* mnuOptions_ = nullptr;
    QMenu* mnuView_ = nullptr;
    std::array<QAction*, 4> mnuModes_{};
    QActionGroup* modeGroup_ = nullptr;
    QAction* mnuPlayThruDirectives_ = nullptr;
    QAction* mnuWrapLog_ = nullptr;
    QAction* mnuManualLogOpen_ = nullptr;
    QAction* mnuShowDayTabs_ = nullptr;
    QAction* mnuSaveEmergencyLog_ = nullptr;
    // The link came back after it dropped: the carts of the lost engine are checked against the
    // engine's status lines for a moment before they are closed.
    bool linkDropped_ = false;
    std::unique_ptr<QTimer> linkCheck_;
    struct TLostCart {
        QString cart;
        int channel;
        std::uint32_t startTicks;
        int recordId;
        bool is(const TCartObj& c) const {
            return c.CartNo == cart && c.Channel == channel && c.StartTicks == startTicks &&
                   c.RecordID == recordId;
        }
    };
    std::vector<TLostCart> linkCheckCarts_;
    // The channel whose next log element could not be sent while the link was down (-1: none):
    // in Automation with auto-segue it plays once the link is back.
    int logPlayLostChannel_ = -1;
    // Plays refused in a row while auto-segue goes on (a whole pass of them stops auto-play).
    int refusedInRow_ = 0;
    bool inTransition_ = false;

    bool shown_ = false;
    bool startUpComplete_ = false;
    bool closeInProgress_ = false;
    bool closePending_ = false;
    bool closed_ = false;
    bool destroyed_ = false;
    int closeSignal_ = 0;

    QMenu* mnuFile_ = nullptr;
    QAction* mnuConTCPServer_ = nullptr;
    QAction* mnuDisConTCPServer_ = nullptr;
    QAction* mnuTCPSeparator_ = nullptr;
    QAction* mnuExit_ = nullptr;
    // The automation menu and the switcher link.
    QMenu* mnuAutomation_ = nullptr;
    QAction* MISwitcher_ = nullptr;
    QAction* mnuDisplaySwitcherRelayMap_ = nullptr;
    std::unique_ptr<TSwitcherLink> switcherLink_;
    std::unique_ptr<TSwitcherStatusView> switcherStatus_;
    QAction* mnuOpenLogFile_ = nullptr;
    QAction* mnuNewLog_ = nullptr;
    QAction* mnuNewLogSeparator_ = nullptr;

    // The shell's menu items and state.
    std::unique_ptr<TCrashReporter> crashReporter_;
    QMenu* mnuTroubleShoot_ = nullptr;
    QAction* mnuValidateLog_ = nullptr;
    QAction* pmiValidateLog_ = nullptr;
    QAction* mnuShowToolbar_ = nullptr;
    QAction* mnuShowInventory_ = nullptr;
    QAction* mnuShowClock_ = nullptr;
    QSplitter* mainSplit_ = nullptr;
    std::unique_ptr<TReportViewWidths> invWidths_;
    QString invWidthsView_; // the view whose widths the table shows
    QAction* mnuViewAudioScanLog_ = nullptr;
    QAction* mnuViewLogSourceFile_ = nullptr;
    QAction* mnuGetHostInfo_ = nullptr;
    QPointer<admin::TfrmValidateRiboLog> validateWindow_;

    // ---- hooks: operations of other parts of the main program, called at their place in the
    // life cycle. Until those parts fill them they do nothing (cvMainFormHooks.cpp names the
    // part each belongs to).
public:
    // On-air control (later parts): the count-down window of a starting cart, the Play buttons
    // of decks 2 and 3, the log snapshot and the splice of a changed log file, the event thread.
    void pStartCountDown(const QString& typeCode, const QString& cart, int channel);
    void pStopCountDown(const QString& cart, int channel);
    void pUpdateDeckPlayButtons();
    void pRestoreLogSnapShot();
    // True when the splice of the changed file into today's log was accepted.
    bool fCallSplice(const QString& fileName, platform::TDateTime logDate);
    bool fEventThreadExists() const;
    // The logs and the inventory in the main window.
    void pInitLogGrids();
    void pDisableLogGrids();
    void pInitHourTotals();
    void pHandPlayLogCallbacks();
    void pLoadMaskCombo();
    void pInitializeClpRec();
    void pLoadColumnMaps();
    void pSaveColumnMaps();
    void pSetLogFonts();
    void pUpdateStatusLED();
    // Saves today's (day 0) or tomorrow's (day 1) log to the file; false when it was not saved.
    bool fSaveLogFile(int day, const QString& fileName);
    // Lets the operator name the file and saves the log under it; false when it was not saved.
    bool fDoSaveLogAs(int day);
    void pFreeLogsAndInventory();
    bool fInventoryViewHasItems() const;
    void pClearInventoryView();
    // The audit record of a change of today's log (kinds 30-33; text is the splice time of 33).
    void pAuditLogChange(int kind, const QString& text, const formats::TRiboLogRec& rec);
    void pFreeGridRowStates();
    // Audio-folder scan control.
    void pRunKubScanThread();
    void pRunDirWatchThread();
    bool fShutDownKubScanThread();
    void pShutDownWatchThread();
    void OnWM_KubTHREADMSG(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_DIRWATCHTHREADMSG(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_CV_FCDATA(std::unique_ptr<platform::MessageRecord> record);
    // The database module (cvMainFormDatabase.cpp).
    bool fCreateDatabaseModule();
    bool fDatabaseModuleExists() const;
    bool fDatabaseActive() const;
    void pConnectToDB();
    void pFreeDatabaseModule();
    // Automation, switchers, COM threads, the log splice thread, directives.
    void pStartExternalControl(int comPort, int baudRate);
    void pStartSwitcher();
    void pCreateLogSpliceThread();
    void pRunStartUpAction(int actionID, const QString& actionName);
    void pCreateEventThread();
    bool fUpdateDirectiveInfo();
    void pUpdateEventThreadDirectiveTime();
    void OnWM_CV_COMDATA(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_CV_ACTIONDATA(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_CV_EVENTDATA(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_CV_AUTOSETUP();
    void OnWM_CV_AUDITDATA(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_CV_LSDATA(std::unique_ptr<platform::MessageRecord> record);
    // The switcher and external-control link (cvMainFormSwitcher.cpp; its state is TSwitcherLink).
    void pCreateSwitcherThread(int deviceID, int comPort, int baudRate);
    void pCreateExtCtrlThread(int comPort, int baudRate);
    void pStopSwitcherThread();
    void pStopExtCtrlThread();
    void pLoadRelayMap(TpvSwitcherInfo& info);
    void pHandleSwitcherData(const QString& text);
    void pAuditActionEvent(int switcherNo, int row, int actionID, int kind, const QString& data,
                           const QString& name, bool failed);
    void pShowSwitcherStatus();
    void MISwitcherClick();
    void MIAutomationClick();
    void mnuDisplaySwitcherRelayMapClick();
    // The close's step for the switcher status window: its place and visibility saved, then freed.
    void pCloseSwitcherStatus();
    // Starts an action (the action threads' part fills it).
    void pCreateActionThread(int actionID);
    void createAutomationMenu();
    // The action and event threads (cvMainFormAutomation.cpp; their bookkeeping is
    // TAutomationRunning) and the directives on air (cvMainFormDirectives.cpp).
    void createAutomationRunning();
    TAutomationRunning* AutomationRunning() const { return automationRunning_.get(); }
    void pRemoveRunningEvent(std::uint32_t threadID);
    void pDoEmergencyAction();
    void pDisplayRunningActions();
    void MIDisplayRunningActionsClick() { pDisplayRunningActions(); }
    void pApplyOpModeToThreads();
    void pEnterAutomationSetup(int page);
    void MIAutomationSetupClick();
    void mnuHelpMainClick();
    void MIDebugModeClick();
    // Carries out the directive at the index; a trigger gives the watch time it fired for, which
    // the directive's time is compared with (0: the clock's second now).
    void pProcessDirectiveTrigger(int index, platform::TDateTime triggerTime = 0);
    void pDoHardSync(int index, int channel, int mark, int code);
    std::unique_ptr<TAutomationRunning> automationRunning_;
    QAction* MIAutomationSetup_ = nullptr;
    QAction* MIDisplayRunningActions_ = nullptr;
    QMenu* mnuHelp_ = nullptr;
    QAction* MIDebugMode_ = nullptr;

private:
    void pActionStartPlay(std::uint32_t threadID, const automation::TpvStartPlay& task);
    void pActionStopPlay(const automation::TpvStopPlay& task);
    void pPlayCartDirective(int index, const formats::TRiboLogRec& rec, int code);

public:
    // Decks, remote starts, hot buttons, tool windows.
    void pClearDeckDescriptions();
    void pRestoreDeckSettings();
    void pFitDecks();
    void pSetUpRemoteStarts();
    void pRestoreHotButtonSettings();
    void pOpenStartUpWindows();
    void pCloseToolWindows();
    // Menus, views, placement, status bar.
    void pInstallCrashReporter();
    bool fCrashReporterActive() const;
    void pInitFormFields();
    void pShowTodayTab();
    void pInstallHintHandler();
    void pLoadInvColumnWidths();
    void pRestoreWindowPlacement();
    void pRestoreViewSettings();
    void pSaveViewSettings();
    void pSetHelpContexts();
    void pSetStatusPanel(int panel, int image, const QString& text);
    void pRestoreSearchDialogSettings();
    void pSaveSearchDialogSettings();

    // ---- the log tools: scan control, picker, find, column maps, inventory view, printing
    // (cvMainFormLogTools.cpp)
    logedit::TScanControl* ScanControl() const { return scanControl_.get(); }
    logedit::TLogSearch* LogSearch() const { return logSearch_.get(); }
    logedit::TSpotClipboard* SpotClipboard() const { return spotClipboard_.get(); }
    logedit::TColumnMaps* ColumnMaps() const { return columnMaps_.get(); }
    logedit::TInventoryView* InventoryView() const { return inventoryView_; }
    // Opening of View, "Log Display": the column items name the visible tab's log.
    void mnuLogDisplayClick();
    void pForceInvUpdate();
    // Prints the visible tab's log: File, the toolbar button and the grid pop-up.
    void pPrintLog();
    void MIPrintLogClick();
    void abcTBBPrintLogClick();
    void pumnuPrintLogClick();
    void abcTBBtnTimeJumpClick();
    // The play-log component's progress in status panel 0.
    void GenLogLoadBegin(int position);
    void GenLogLoadProgress(int position);
    void GenLogLoadEnd(int position, bool success);
    void GenLogSaveBegin(int position);
    void GenLogSaveProgress(int position);
    void GenLogSaveEnd(int position, bool success);
    // View, "Log Display", "&Spot Times" and "Cart Status Displayed".
    void mnuSTNoneClick();
    void mnuSTLogTimesClick();
    void mnuSTEstAirTImesClick();
    void mnuShowSpotTimesClick();
    void mnuShowCartStatusClick();
    // The hour list: jump to the hour of a line; Enter (true when handled); its pop-up.
    void cxLBHourTotalsDblClick(const QModelIndex& index);
    bool cxLBHourTotalsKeyDown(int key);
    void puHoursMnuPopup();
    // The station-and-date picker of the open, new-log and Save As commands.
    bool fPickStationAndDate(const logedit::TLogPickerSetup& setup, logedit::TLogPick& pick);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLogTools();
    // The progress of the play-log component's loads and saves, and the log tools' units.
    void pHandLogProgressCallbacks();
    void connectInventoryDrag(logedit::TInventoryView* view);
    void pSetSpotTimes(int mode, const char* line);
    void createColumnTools();
    std::unique_ptr<logedit::TScanControl> scanControl_;
    std::unique_ptr<logedit::TLogSearch> logSearch_;
    std::unique_ptr<logedit::TSpotClipboard> spotClipboard_;
    QAction* actCopySpotRecord = nullptr;
    QAction* actPasteSpotRecord = nullptr;
    QMenu* hoursMenu_ = nullptr;
    QObject* hourList_ = nullptr;
    std::unique_ptr<logedit::TColumnMaps> columnMaps_;
    std::array<QAction*, 3> mnuSpotTimes_{};
    QAction* mnuShowCartStatus_ = nullptr;
    QAction* mnuShowHideColumns_ = nullptr;
    QAction* mnuShowAllColumns_ = nullptr;
    logedit::TInventoryView* inventoryView_ = nullptr;
};

} // namespace onair
