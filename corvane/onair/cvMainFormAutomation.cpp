// The main window's side of the automation threads: starting actions (the start-up, emergency,
// event, relay, directive and hot-button actions all come here), carrying out what the action
// threads post (mode, voice, play, stop, auto-segue), the event thread's start and its posts
// (actions to start, the next-event label, the directive trigger, the heartbeat), the running
// actions, the automation setup entry and the debug-mode command. The threads' bookkeeping is
// TAutomationRunning.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/ui/genItemList.h"
#include "common/ui/genericSplash.h"
#include "common/ui/monitors.h"
#include "corvane/automation/cvActionThread.h"
#include "corvane/automation/cvEventThread.h"
#include "corvane/automation/pvTaskObject.h"
#include "corvane/logedit/logArrays.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/CartObj.h"
#include "corvane/onair/CorvaneSessionObj.h"
#include "corvane/onair/automationRunning.h"
#include "corvane/onair/automationWindows.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace onair {

using automation::TcvActionThread;
using automation::TcvEventThread;
using automation::TWM_ActionThreadMsg;
using automation::TWM_EventThreadMsg;

namespace {

QString spanText(platform::TDateTime span) {
    return platform::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), span);
}

// Every task kind the setup window may create: 1 to 14.
constexpr unsigned AvailableTaskKinds = 0x7FFE;

} // namespace

// Adds the running-actions panel and the menu entries to widgets that must already exist: the
// central widget with its layout, and the Automation menu. Call it once during window
// construction, since each call would add another panel, another set of entries and another Help
// menu.
void TfrmCVMainForm::createAutomationRunning() {
    automationRunning_ = std::make_unique<TAutomationRunning>(centralWidget());
    centralLayout_->addWidget(automationRunning_->panel());

    mnuAutomation_->addSeparator();
    MIAutomationSetup_ = mnuAutomation_->addAction(QStringLiteral("Automation Setup"));
    MIDisplayRunningActions_ = mnuAutomation_->addAction(QStringLiteral("Display Running Actions"));
    connect(MIAutomationSetup_, &QAction::triggered, this, [this] { MIAutomationSetupClick(); });
    connect(MIDisplayRunningActions_, &QAction::triggered, this, [this] { MIDisplayRunningActionsClick(); });

    mnuHelp_ = menuBar()->addMenu(QStringLiteral("&Help"));
    MIDebugMode_ = mnuHelp_->addAction(QStringLiteral("Debug Mode"));
    MIDebugMode_->setCheckable(true);
    // With debug mode off, a click checks the item, the line in the handler unchecks it again, and
    // MIDebugModeClick then flips it to checked and reads it as on. The undo is needed because
    // MIDebugModeClick does its own flip. Qt's setChecked does not emit triggered, so this cannot
    // loop.
    connect(MIDebugMode_, &QAction::triggered, this, [this] {
        // The click toggles the check itself; the handler follows it.
        MIDebugMode_->setChecked(!MIDebugMode_->isChecked());
        MIDebugModeClick();
    });
    // The mode can be changed from elsewhere than this menu, so the check mark is read again from
    // the event log's flag each time the menu opens.
    connect(mnuHelp_, &QMenu::aboutToShow, this, [this] { mnuHelpMainClick(); });
}

// ---- starting actions

void TfrmCVMainForm::pCreateActionThread(int actionID) {
    // A row of checks comes first, each ending the start on failure; a thread is built only once
    // all have passed. The failures that are audited pass true as the last argument, where the
    // callers' own start records pass false. Those callers audit before calling, so a start
    // refused here for a missing database or action leaves two records, the request and its
    // failure.
    const QString id = QString::number(actionID);
    if (Closing()) {
        logLine("Action: " + id + " not started, the program is closing. [pCreateActionThread]");
        return;
    }
    if (!dmNexus_) {
        pAuditActionEvent(1, 0, actionID, 9, QString(), QStringLiteral("<DB not initialized>"), true);
        logLine("Action: " + id + " aborted.  DB not initialized. [pCreateActionThread]");
        platform::TimedMessageDlg(QStringLiteral("Database module not initialized."),
                                  platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, this,
                                  3000);
        return;
    }
    if (!fDatabaseActive()) {
        pAuditActionEvent(1, 0, actionID, 9, QString(), QStringLiteral("<DB not connected>"), true);
        logLine("Action: " + id + " aborted.  DB not connected. [pCreateActionThread]");
        platform::TimedMessageDlg(QStringLiteral("Database not active."), platform::MsgDlgType::mtWarning,
                                  platform::mbOK, 0, platform::mrOk, this, 3000);
        return;
    }
    // The search table is read again, so that an action saved a moment ago is found.
    database::TDbTable& actions = dmNexus_->nxTblActionsSearch;
    actions.Refresh();
    // Looking up the ActionID by itself tells a missing row from a row whose Data is null. The
    // first is audited, logged and shown to the user; the second ends the start quietly at the
    // Data check below.
    if (actions.Lookup(QStringLiteral("ActionID"), actionID, QStringLiteral("ActionID")).isNull()) {
        pAuditActionEvent(1, 0, actionID, 9, QString(), QStringLiteral("<Missing Action>"), true);
        logLine("ActionID: " + id + ". Action not found, ignored. [pCreateActionThread]");
        platform::TimedMessageDlg("ActionID " + id + " not found.", platform::MsgDlgType::mtWarning,
                                  platform::mbOK, 0, platform::mrOk, this, 5000);
        return;
    }
    const QVariant data = actions.Lookup(QStringLiteral("ActionID"), actionID, QStringLiteral("Data"));
    if (data.isNull())
        return;
    const QStringList tasks = database::taskListFromData(data.toByteArray());
    const QString name =
        actions.Lookup(QStringLiteral("ActionID"), actionID, QStringLiteral("ActionName")).toString();
    // Data that is present but yields no tasks is logged and audited under the action's name,
    // without a message box, and no thread is made for it.
    if (tasks.isEmpty()) {
        logLine("No Tasks assigned to action " + name + ". [pCreateActionThread]");
        pAuditActionEvent(1, 0, actionID, 9, QString(), name + QStringLiteral(": No Tasks"), true);
        return;
    }
    if (!threadList_)
        return;
    // Everything the thread works with is set before Resume, because from then on it runs
    // alongside this code. The switcher, external control, log and audit threads are passed as
    // plain pointers: the action thread does not own them, some may be null, and those given must
    // outlive it.
    auto thread = std::make_unique<TcvActionThread>(tasks);
    thread->OwnerHandle = this;
    thread->DebugLog = eventlog::DebugMode();
    thread->SetOpMode(session_->OpMode);
    thread->ActionName = name;
    thread->ActionID = actionID;
    thread->AliasName = dmNexus_->AliasName();
    thread->AliasPath = dmNexus_->AliasPath();
    thread->ServerEngine = dmNexus_->ServerEngine();
    thread->SwitcherThread = switcherThread_.get();
    thread->ExtCtrlThread = extControlThread_.get();
    thread->LogThread = eventlog::appEventLog();
    thread->AuditThread = auditThread_.get();
    // The list takes ownership on the next line and leaves the local unique_ptr empty, so the
    // plain pointer is kept for the calls that follow. Growth of the list moves the owning
    // pointers, not the thread objects, so it stays valid until the entry is erased.
    TcvActionThread* t = thread.get();
    // The thread is in the list before it starts, because its completion post is matched to a list
    // entry by thread ID, and a thread not found there would be neither freed nor taken off the
    // panel.
    threadList_->push_back(std::move(thread));
    t->Resume();
    automationRunning_->addRunning(name, t->ThreadID());
    logLine("Action thread " + QString::number(t->ThreadID()) + " running. [pCreateActionThread]");
}

// The request is audited before the checks in pCreateActionThread, so the record exists even when
// the action is then refused.
void TfrmCVMainForm::pRunStartUpAction(int actionID, const QString& actionName) {
    pAuditActionEvent(1, 0, actionID, 9, QString(), actionName, false);
    pCreateActionThread(actionID);
}

// The wrap and play-through settings and the next element are put in place first and stay so even
// when no emergency action is configured; only the action itself depends on the ini file.
void TfrmCVMainForm::pDoEmergencyAction() {
    logLine(QStringLiteral("Emergency Action initiated."));
    mnuWrapLog_->setVisible(true);
    mnuWrapLog_->setChecked(true);
    mnuPlayThruDirectives_->setEnabled(true);
    mnuPlayThruDirectives_->setChecked(true);
    // A next element of zero or below means there is no usable position in the log, so one is
    // looked for from the top.
    if (session_->NextToPlay <= 0)
        pSetNextToPlayAfter(0);
    // An entry that is absent reads as 0, which is treated, like a negative number, as no
    // emergency action.
    const int id = ini_.ReadInt(QStringLiteral("General"), QStringLiteral("EmergencyActionID"), 0);
    if (id <= 0) {
        logLine(QStringLiteral("No emergency Action is defined, no action taken. [pDoEmergencyAction]"));
        return;
    }
    logLine("Emergency Action called. ID: " + QString::number(id));
    pAuditActionEvent(1, 0, id, 9, QString(),
                      ini_.ReadStr(QStringLiteral("General"), QStringLiteral("EmergencyActionName"), {}),
                      false);
    pCreateActionThread(id);
}

void TfrmCVMainForm::pRemoveRunningEvent(std::uint32_t threadID) {
    automationRunning_->pRemoveRunningEvent(threadID);
}

// Reads the thread list and not the panel, so an action is shown until its completion post has
// been handled and its entry erased.
void TfrmCVMainForm::pDisplayRunningActions() {
    QStringList lines;
    for (TcvActionThread* t : TAutomationRunning::actionThreads(threadList_.get()))
        lines << "Thread " + QString::number(t->ThreadID()) + ": " + t->ActionName;
    if (lines.isEmpty()) {
        platform::TimedMessageDlg(QStringLiteral("There are no running Actions to display"),
                                  platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrOk,
                                  this, 3000);
        return;
    }
    // An installed hook replaces the built-in list window completely; the code below runs only
    // when there is none.
    if (automationWindows().runningActions) {
        automationWindows().runningActions(this, QStringLiteral("Running Actions"), lines);
        return;
    }
    ui::TfrmGenItemList list(this);
    list.setWindowTitle(QStringLiteral("Running Actions"));
    list.setItems(lines);
    list.AdjustWidthToItems(false);
    list.SetTopText(QStringLiteral("Corvane 2"));
    ui::centreOverParentWindow(&list);
    list.exec();
}

// ---- what the action threads post

void TfrmCVMainForm::OnWM_CV_ACTIONDATA(std::unique_ptr<platform::MessageRecord> record) {
    // The handler owns the record. One of another type is dropped here, and the unique_ptr frees
    // it on return.
    auto* rec = dynamic_cast<TWM_ActionThreadMsg*>(record.get());
    if (!rec)
        return;
    // rec points into record, which is freed a few lines down, so each value needed later is
    // copied out first. The task object is moved out instead and lives until the handler returns.
    // rec must not be used after the reset.
    const std::uint32_t id = std::uint32_t(rec->ThreadID);
    const QString name = rec->TaskName;
    const QString info = rec->Info;
    const int kind = rec->MsgKind;
    const std::unique_ptr<automation::TpvTaskObject> task = std::move(rec->TaskObj);
    record.reset();
    const auto line = [&](const QString& what, const QString& text, int level = 0) {
        logLine(QStringLiteral("Thread %1 Action %2: %3").arg(id).arg(what, text), level);
    };
    switch (kind) {
    case automation::amkTask: {
        line(name + QStringLiteral(" Data"), info);
        // A task message without its object has nothing to carry out, so it ends after being
        // logged.
        if (!task)
            return;
        // TaskType alone decides which class the object is cast to. The casts are static and
        // unchecked, so a type value must stay paired with its class; a mismatch would be
        // undefined behaviour.
        switch (task->TaskType) {
        // A function task is only noted here, at debug level; this handler starts nothing for it.
        case automation::ttFunction:
            line(QStringLiteral("Action"),
                 "Object Action " +
                     QString::number(static_cast<const automation::TpvFunction&>(*task).ActionID),
                 eventlog::llDebug);
            break;
        case automation::ttSetMode: {
            const int mode = static_cast<const automation::TpvSetMode&>(*task).Mode;
            line(QStringLiteral("SetOpMode"), "Object SetOpMode " + automation::OpModeLongName(mode));
            // pApplyOpMode is given no mode, so the session must hold the new one before the call.
            session_->OpMode = std::uint8_t(mode);
            pApplyOpMode();
            break;
        }
        case automation::ttSetVoice: {
            const QString voice = static_cast<const automation::TpvSetVoice&>(*task).Voice;
            line(QStringLiteral("SetVoice"), name + " Current Voice set: " + voice);
            session_->pSetVoice(voice);
            // The audit takes the voice from the session after pSetVoice, so it records what is
            // now current and not merely what the task asked for.
            pAuditVoice(session_->CurrentVoice);
            break;
        }
        case automation::ttStartPlay:
            pActionStartPlay(id, static_cast<const automation::TpvStartPlay&>(*task));
            break;
        // Neither recording task acts on anything here; at debug detail or above their properties
        // are written to the event log, one entry each.
        case automation::ttStartRecord:
        case automation::ttStopRecord:
            if (eventlog::LogDetailLevel() >= eventlog::llDebug) {
                QStringList props;
                task->GetProperties(&props);
                for (const QString& p : props)
                    eventlog::pLogEvent(QStringLiteral("ObjectInfo"), p, 0);
            }
            break;
        case automation::ttStopPlay:
            pActionStopPlay(static_cast<const automation::TpvStopPlay&>(*task));
            break;
        // State 0 checks the button and every other value unchecks it. The button is set before
        // pSetAutoSegue, which is not told the state in its argument.
        case automation::ttSetAutoSegue:
            if (autoButton_)
                autoButton_->setChecked(static_cast<const automation::TpvSetAutoSegue&>(*task).State == 0);
            pSetAutoSegue(1);
            break;
        default:
            break;
        }
        break;
    }
    case automation::amkOK:
    case automation::amkSuccess:
    case automation::amkError:
    case automation::amkActionFail:
    case automation::amkDBError:
    case automation::amkInfo: {
        // The message kind is the index, with an empty slot for 0. The order must follow the
        // numbering of the kinds, and a new kind added to these cases needs its own word here, or
        // the read goes past the end of the table.
        static const char* const words[] = {"",
                                            "Action OK: ",
                                            "Action Success: ",
                                            "Action Error: ",
                                            "Action ActionFail: ",
                                            "Action DBError: ",
                                            "Action Info: "};
        logLine(QLatin1String(words[kind]) + info);
        break;
    }
    case automation::amkExecutionComplete: {
        logLine("Action ExecutionComplete: " + info);
        // A thread no longer in the list has been dealt with already, so a repeated completion
        // post is logged and then ignored.
        const int index = TAutomationRunning::actionThreadIndex(threadList_.get(), id);
        if (index < 0)
            return;
        // Freeing the entry waits for the thread, whose last act was this post.
        threadList_->erase(threadList_->begin() + index);
        // The thread object is gone by now; id is the copy taken from the message, so it can still
        // be used to clear the panel.
        pRemoveRunningEvent(id);
        logLine("Action Thread " + QString::number(id) + " removed from list. [OnWM_CV_ACTIONDATA]");
        break;
    }
    default:
        break;
    }
}

// First lets the waiting action thread go on, then plays either from the log or a single cart. In
// satellite mode a play from the log needs a known active directive, and the element after that
// directive is made the next to play.
void TfrmCVMainForm::pActionStartPlay(std::uint32_t threadID, const automation::TpvStartPlay& task) {
    TDirectiveTrackObj& track = session_->DirectiveTrack();
    const bool satellite = session_->OpMode == omSatellite;
    // The thread is released before anything is sent.
    if (TcvActionThread* t = TAutomationRunning::findActionThread(threadList_.get(), threadID)) {
        // The duration stays 0 except for a play from the log in satellite mode, with an active
        // directive that has not yet passed; then it is that directive's length.
        platform::TDateTime duration = 0;
        if (task.PlayFromLog && satellite && track.ActiveIndex() >= 0) {
            pSetNextToPlayAfter(track.ActiveIndex());
            if (!session_->DirectivePassed)
                duration = track.ActiveLength();
        }
        // BreakDuration is written before the event is set, so that the thread finds the right
        // value once it is released.
        t->BreakDuration = duration;
        t->BreakEvent.set();
        logLine("Action thread " + QString::number(threadID) +
                " BreakEvent set. Duration: " + spanText(duration));
    }
    if (task.PlayFromLog) {
        if (!satellite)
            pPlayNextElement(true, 0);
        else if (track.ActiveIndex() < 0)
            logLine("Action thread " + QString::number(threadID) +
                    " PlayFromLog aborted. Log ActiveDirective is unknown.");
        else
            pPlayNextElement(false, 0);
        return;
    }
    // Only the first entry of the list is played: "1234,5678" plays 1234. Empty parts are skipped,
    // so ",5678" plays 5678, and a list with nothing in it plays nothing.
    const QStringList carts = task.CartMasks.split(',', Qt::SkipEmptyParts);
    if (carts.isEmpty())
        return;
    // Tasks count channels from 1 to 3, while the session, the commands and the active carts count
    // from 0, hence the subtraction below.
    if (task.Channel < 1 || task.Channel > 3) {
        logLine("StartPlay of cart " + carts.first().trimmed() + " ignored: channel " +
                QString::number(task.Channel) + " does not exist. [OnWM_CV_ACTIONDATA]");
        return;
    }
    const QString cart = fTarn_CartMacroConvert(carts.first().trimmed());
    const int channel = task.Channel - 1;
    // With a converted cart number of 1234 and task channel 2, the command is "P1234L1".
    const QString command = "P" + cart + "L" + QString::number(channel);
    // Nothing is entered as playing or audited unless the command was accepted, so the active
    // carts and the audit do not show a play that was refused.
    if (!fSerialCmd('P', channel, command, cart))
        return;
    session_->pSetLastPlaySource(channel, psRLY);
    std::int32_t lengthCs = 0;
    QString description;
    // The length is set back to 0 when the lookup fails, so no value it may have left behind is
    // used. The cart still plays, with an unknown length.
    if (!fLookupInvCart(cart, lengthCs, description))
        lengthCs = 0;
    auto entry = std::make_unique<TCartObj>();
    entry->CartNo = cart;
    entry->Channel = channel;
    entry->Source = psRLY;
    // Inventory lengths are in hundredths of a second: 3000 becomes 30000 ms.
    entry->LengthMs = std::uint32_t(lengthCs) * 10;
    activeCarts_.Add(std::move(entry));
    // This play has no log entry behind it, so the record ID is 0, noSchedule is true and the log
    // time and relay are empty. pAuditCartPlay looks the cart up again and prefers the inventory's
    // length to the one passed.
    pAuditCartPlay(cart, description, lengthCs, 0, channel, true, QString(), QString());
}

// Stop type 0 stops whatever plays on one channel; any other type stops a given cart wherever it
// is playing.
void TfrmCVMainForm::pActionStopPlay(const automation::TpvStopPlay& task) {
    if (task.StopType == 0) {
        if (task.Channel < 1 || task.Channel > 3) {
            logLine("StopPlay ignored: channel " + QString::number(task.Channel) +
                    " does not exist. [OnWM_CV_ACTIONDATA]");
            return;
        }
        pStopAllPlay(task.Channel - 1);
        return;
    }
    const QString cart = fTarn_CartMacroConvert(task.CartNo);
    // The channels are gathered before any command goes out, so changes to activeCarts_ during the
    // sending cannot upset the iteration. A cart playing on two channels is stopped on both.
    std::vector<int> channels;
    for (const auto& e : activeCarts_.entries())
        if (e->CartNo == cart)
            channels.push_back(e->Channel);
    if (channels.empty()) {
        logLine("RelayStop for cart " + cart + " ignored, cart is not playing.");
        return;
    }
    for (const int channel : channels) {
        // The engine reads the stream from the command's last character.
        const QString command = "H" + QString::number(channel);
        // The stop state is set only when the command was accepted. The log counts channels from
        // 1, so channel 1 sends "H1" and is logged as "Channel 2 : H1".
        if (fSerialCmd('H', channel, command, cart)) {
            session_->pSetStopState(channel, ssRelayStop);
            eventlog::pLogEvent(QStringLiteral("RelayStop"),
                                "Channel " + QString::number(channel + 1) + " : " + command, 0);
        }
    }
}

// ---- the event thread

void TfrmCVMainForm::pCreateEventThread() {
    // Without a thread list or a database module no event thread is made, and nothing is logged.
    if (!threadList_ || !dmNexus_)
        return;
    auto thread = std::make_unique<TcvEventThread>();
    thread->OwnerHandle = this;
    thread->DebugLog = true;
    thread->OpMode = session_->OpMode;
    thread->AliasName = dmNexus_->AliasName();
    thread->AliasPath = dmNexus_->AliasPath();
    thread->ServerEngine = dmNexus_->ServerEngine();
    thread->LogThread = eventlog::appEventLog();
    thread->SetRefreshTime(0, 10);
    bool ok = false;
    // Tests run the heartbeat as fast as the file check.
    const int beatMs = qEnvironmentVariableIntValue("CORVANE_FILE_CHECK_MS", &ok);
    // A variable that is unset, not a number, zero or negative leaves the thread's own heartbeat
    // interval in place.
    if (ok && beatMs > 0)
        thread->HeartbeatMs = beatMs;
    thread->SetHeartbeat(true);
    platform::SyncEvent& ready = automationRunning_->eventThreadReady();
    // The event belongs to automationRunning_ and outlasts a single thread, so a signal left from
    // an earlier start would end the wait below at once.
    ready.reset();
    thread->ReadyEvent = &ready;
    TcvEventThread* t = thread.get();
    threadList_->push_back(std::move(thread));
    t->Resume();
    // Blocks the calling thread, looking every 100 ms, until the new thread signals that it is
    // ready. The Finished test ends the wait for a thread that stops without signalling. No window
    // messages are handled meanwhile.
    while (!ready.wait(0) && !t->Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    logLine("Events thread " + QString::number(t->ThreadID()) + " created.");
}

bool TfrmCVMainForm::fEventThreadExists() const {
    return !TAutomationRunning::eventThreads(threadList_.get()).empty();
}

void TfrmCVMainForm::OnWM_CV_EVENTDATA(std::unique_ptr<platform::MessageRecord> record) {
    auto* rec = dynamic_cast<TWM_EventThreadMsg*>(record.get());
    if (!rec)
        return;
    // As with the action messages, the values are copied out because rec is invalid once the
    // record is reset.
    const QString info = rec->Info;
    const int actionID = rec->EventActionID;
    const QString name = rec->EventName;
    const int kind = rec->MsgKind;
    const platform::TDateTime directiveTime = rec->DirectiveTime;
    record.reset();
    switch (kind) {
    case automation::emkEvent:
        logLine("Received Events Data: " + info + " ActionID: " + QString::number(actionID));
        // The event is audited before the start is tried, so it is on record even if
        // pCreateActionThread refuses it.
        pAuditActionEvent(1, 0, actionID, 9, QString(), name, false);
        pCreateActionThread(actionID);
        break;
    case automation::emkOK:
    case automation::emkSuccess:
    case automation::emkError:
    case automation::emkFailure:
    case automation::emkDBError:
    case automation::emkInfo:
    case automation::emkExecutionComplete: {
        // Indexed by message kind, so the empty slots must stay: they keep "Events Execution
        // Complete: " at index 9.
        static const char* const words[] = {"",
                                            "Events OK: ",
                                            "Events Success: ",
                                            "Events Error: ",
                                            "Events Failure: ",
                                            "Events DB Error: ",
                                            "Events Info: ",
                                            "",
                                            "",
                                            "Events Execution Complete: "};
        logLine(QLatin1String(words[kind]) + info);
        break;
    }
    case automation::emkChange:
        automationRunning_->showNextEvent(info);
        logLine("Events Change: " + info);
        break;
    case automation::emkTrigger:
        logLine("Events Trigger: " + info);
        // The trigger is handled with the next directive as it stands now. Only afterwards is the
        // directive information updated, and the event thread gets a new time only when that
        // update reports success. Updating first could hand the wrong index to the trigger.
        pProcessDirectiveTrigger(session_->DirectiveTrack().NextIndex(), directiveTime);
        if (fUpdateDirectiveInfo())
            pUpdateEventThreadDirectiveTime();
        break;
    case automation::emkHeartbeat:
        logLine(info);
        pHeartbeatCheck();
        break;
    default:
        break;
    }
}

// Brings threads already running into line with the session's mode; new ones are given it when
// they are created. Only a thread whose mode differs is written to and logged, so repeated calls
// add no log lines, and other kinds of thread are passed over.
void TfrmCVMainForm::pApplyOpModeToThreads() {
    const std::uint8_t mode = session_->OpMode;
    if (!threadList_)
        return;
    for (auto it = threadList_->rbegin(); it != threadList_->rend(); ++it) {
        if (auto* e = dynamic_cast<TcvEventThread*>(it->get())) {
            if (e->OpMode != mode) {
                e->OpMode = mode;
                logLine("Event Thread (" + QString::number(e->ThreadID()) + ") updated for mode change.");
            }
        } else if (auto* a = dynamic_cast<TcvActionThread*>(it->get())) {
            if (a->OpMode() != mode) {
                a->SetOpMode(mode);
                logLine("Action Thread (" + QString::number(a->ThreadID()) + ") updated for mode change.");
            }
        }
    }
}

// ---- menus

void TfrmCVMainForm::pEnterAutomationSetup(int page) {
    eventlog::pLogEvent(QString::fromLatin1(AppTitle), QStringLiteral("Entering automation setup."),
                        eventlog::llDebug);
    // Lets pending events, such as repaints, run before the setup window opens. Other handlers may
    // therefore run inside this call.
    QCoreApplication::processEvents();
    if (automationWindows().showAutomationSetup) {
        TAutomationSetupRequest request;
        request.page = page;
        request.iniFileName = QDir(platform::programFolder()).filePath(QStringLiteral("Corvane.ini"));
        request.logDetailLevel = eventlog::LogDetailLevel();
        // Bit n stands for task kind n: 0x7FFE has bits 1 to 14 set and bit 0 clear.
        request.availableTaskKinds = AvailableTaskKinds;
        request.logWriter = eventlog::appEventLog();
        request.nexus = dmNexus_.get();
        // The window calls this when it wants the splash, and ownership passes to it then. The
        // function holds a pointer to this form, so it must not be kept longer than the form
        // lives.
        request.takeSplash = [this](std::unique_ptr<ui::TfrmGenericSplash>& into) { into = TakeSplash(); };
        automationWindows().showAutomationSetup(this, request);
    }
    // Posted even when no setup window is installed, and handled later from the message queue, not
    // within this call.
    platform::postMessage(this, platform::msg::WM_CV_AUTOSETUP);
}

void TfrmCVMainForm::MIAutomationSetupClick() {
    // The time is noted first so that a music change made during setup can be recognised
    // afterwards. This relies on pEnterAutomationSetup returning only when the setup is finished.
    const platform::TDateTime before = dmNexus_ ? dmNexus_->MusicChangedAt : 0;
    pEnterAutomationSetup(0);
    if (!dmNexus_ || dmNexus_->MusicChangedAt <= before || !logs_)
        return;
    logLine(QStringLiteral("Starting music database lookup. [Preferences Change]"));
    if (formats::TRiboLogArray* today = logs_->arrays().today(); today && logs_->hooks().musicLookup)
        logs_->hooks().musicLookup(*today, 0);
    logLine(QStringLiteral("Finished music database lookup. [Preferences Change]"));
}

void TfrmCVMainForm::mnuHelpMainClick() {
    MIDebugMode_->setChecked(eventlog::DebugMode());
}

void TfrmCVMainForm::MIDebugModeClick() {
    // The method flips the check itself and takes the new state as the mode, so every call toggles
    // debug mode, whoever makes it.
    MIDebugMode_->setChecked(!MIDebugMode_->isChecked());
    const bool on = MIDebugMode_->isChecked();
    eventlog::SetDebugMode(on);
    const std::int8_t level = eventlog::LogDetailLevel();
    if (on) {
        logLine(QStringLiteral("User: Debug mode set ON."));
        // Turning the mode on only ever raises the detail level, and turning it off lowers it only
        // from exactly debug. Normal goes to debug and back to normal, while a level above debug
        // is kept both ways. The earlier level is not remembered, so one below normal ends at
        // normal.
        if (level < eventlog::llDebug) {
            eventlog::SetLogDetailLevel(eventlog::llDebug);
            logLine("User: Log detail level set to " + eventlog::logLevelName(eventlog::llDebug) + ".");
        }
    } else {
        logLine(QStringLiteral("User: Debug mode set OFF."));
        if (level == eventlog::llDebug) {
            eventlog::SetLogDetailLevel(eventlog::llNormal);
            logLine("User: Log detail level set to " + eventlog::logLevelName(eventlog::llNormal) + ".");
        }
    }
    if (eventlog::TpvLogThread* w = eventlog::appEventLog())
        w->ThreadMessages = on;
    if (auditThread_)
        auditThread_->LogFlag = on;
    if (switcherThread_)
        switcherThread_->DebugLog = on;
    if (extControlThread_)
        extControlThread_->DebugLog = on;
    if (dmNexus_)
        dmNexus_->DBVerbose = on;
    if (!threadList_)
        return;
    for (auto it = threadList_->rbegin(); it != threadList_->rend(); ++it) {
        automation::TcvAppThread* t = it->get();
        // Com threads are left alone, and threads already at the wanted setting are skipped, so
        // that only real changes are logged.
        if (t->IsComThread() || t->DebugFlag() == on)
            continue;
        const char* what = nullptr;
        if (dynamic_cast<TcvEventThread*>(t))
            what = "Event Thread (";
        else if (dynamic_cast<TcvActionThread*>(t))
            what = "Action Thread (";
        else if (t->ThreadKind() == automation::TcvAppThread::Kind::LogSplice)
            what = "LogSplice Thread (";
        // A thread of any other kind has no label and keeps its debug flag unchanged.
        if (!what)
            continue;
        t->SetDebugFlag(on);
        logLine(QLatin1String(what) + QString::number(t->ThreadID()) +
                ") updated for logging detail change.");
    }
}

} // namespace onair
