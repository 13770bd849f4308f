/*
 * Runs an action's task list on its own thread, reading tasks and nested actions through a
 * database module that Execute creates and destroys. Execute hands the list to ProcessTaskList,
 * which finds each task's row and calls RunTask; a task that performs another action comes back
 * into ProcessTaskList with that action's list. Playback, recording and mode tasks are posted to
 * the owner window, timers are waited out here, and device commands go to the communication
 * threads. Failures gather in failed_, which decides the closing message, while log and audit
 * lines record the steps on the way.
 */
#include "corvane/automation/cvActionThread.h"

#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/automation/cvCOMThread.h"
#include "corvane/automation/pvSwitchers.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace automation {

using platform::TDateTime;

namespace {

QString spanText(TDateTime span) {
    return platform::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), span);
}

} // namespace

TDMcvAction::TDMcvAction()
    : nxTblTasks(QStringLiteral("nxTblTasks"), QStringLiteral("Tasks"), &nxSessionCV),
      nxTblActions(QStringLiteral("nxTblActions"), QStringLiteral("Actions"), &nxSessionCV) {}

// The tables are closed before the session they were opened through.
TDMcvAction::~TDMcvAction() {
    nxTblTasks.Close();
    nxTblActions.Close();
    nxSessionCV.Close();
}

TcvActionThread::TcvActionThread(const QStringList& taskList) : TcvActionThread_Base(taskList) {
    BreakEvent.reset();
    BreakDuration = 0;
}

// The thread must have ended before this class's members go, because Execute and the methods it
// calls use them up to their last line.
TcvActionThread::~TcvActionThread() {
    stopAndWait();
}

QString TcvActionThread::LogPrefix() const {
    return QStringLiteral("[TcvActionThread: %1] ").arg(ThreadID());
}

// A repeated mode is ignored without a log line. A change made while the thread is suspended is
// stored silently, and the tasks run later are tested against it.
void TcvActionThread::SetOpMode(std::uint8_t mode) {
    if (mode == opMode_.load())
        return;
    opMode_ = mode;
    if (!Suspended())
        log(QStringLiteral("cvOpMode updated to ") + OpModeLongName(mode) + '.');
}

void TcvActionThread::log(const QString& text) const {
    // logPrefix_ is filled at the start of Execute; lines logged before that build the prefix on
    // the spot.
    if (LogThread)
        LogThread->PushLine(logPrefix_.isEmpty() ? LogPrefix() + text : logPrefix_ + text);
}

void TcvActionThread::taskLine(const QString& name, int taskID, const QString& text) const {
    log(QStringLiteral("%1 (ID %2): %3").arg(name, QString::number(taskID), text));
}

void TcvActionThread::PostActionMsg(std::uint8_t kind, const QString& info, const TpvTaskObject* task,
                                    const QString& taskName) {
    if (!OwnerHandle)
        return;
    auto rec = std::make_unique<TWM_ActionThreadMsg>();
    rec->ThreadID = std::int32_t(ThreadID());
    rec->MsgKind = kind;
    // The receiver gets a copy of its own, because the message may be handled after RunTask has
    // destroyed the task it loaded.
    if (task)
        rec->TaskObj = CloneTaskObject(*task);
    rec->TaskName = taskName;
    rec->Info = info;
    platform::postMessage(OwnerHandle, platform::msg::WM_CV_ACTIONDATA, std::move(rec));
}

void TcvActionThread::postTask(const TpvTaskObject& task, const QString& name, const QString& operation) {
    PostActionMsg(amkTask, operation, &task, name);
}

void TcvActionThread::audit(int kind, int status, const QString& identity, const QString& description,
                            const QString& name, const QString& deviceCode) {
    if (!AuditThread)
        return;
    formats::TPendingAuditRec p;
    formats::TRiboAuditRec& r = p.Rec;
    // Clock and tick are read once, so the time fields of the record agree. Nothing is played for
    // such a record, hence the same tick for queued and end.
    const TDateTime now = platform::Now();
    const std::uint32_t tick = platform::GetTickCount();
    r.EventTime = std::int32_t(platform::toUnixSeconds(now));
    r.Kind = std::uint16_t(kind);
    r.Status = std::uint16_t(status);
    r.setRelay(identity);
    r.setDesc(description);
    if (!deviceCode.isEmpty()) {
        // The whole field holds the device code, zero-terminated.
        r.Channel.fill(0);
        // The code is cut to one byte less than the field, which leaves the last zero of the fill
        // in place.
        const QByteArray code = deviceCode.toLatin1().left(int(r.Channel.size()) - 1);
        std::copy(code.begin(), code.end(), r.Channel.begin());
    }
    r.setRecNo(name);
    r.QueuedTime = now;
    r.QueuedTick = tick;
    r.EndTick = tick;
    r.PlayResult = formats::prNone;
    r.Active = 1;
    p.Ready = 1;
    p.Written = 0;
    AuditThread->AddPendingRecord(p);
}

// Waits by polling every 10 ms instead of one long sleep, so a termination request is noticed
// quickly. Termination is tested before the elapsed time: a terminated thread gets false even when
// the span has just run out. A span of 500 ms returns true at the first poll that finds 500 or
// more ticks gone, and a span of zero returns true at once.
bool TcvActionThread::WaitSpan(TDateTime span) {
    const std::int64_t ms = TimeToMs(span);
    const std::uint32_t start = platform::GetTickCount();
    for (;;) {
        if (Terminated())
            return false;
        if (std::int64_t(TickDiff(start, platform::GetTickCount())) >= ms)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TcvActionThread::Execute() {
    logPrefix_ = LogPrefix();
    if (DebugLog)
        log(QStringLiteral("Thread start."));
    bool tablesOpen = false;
    DataModule = std::make_unique<TDMcvAction>();
    // The session is opened here and not in the constructor because it belongs to the thread that
    // opens it. The chain stops at the first step that fails, and one failure is enough to leave
    // the whole list unprocessed.
    if (OpenThreadSession(DataModule->nxSessionCV, ServerEngine, AliasName, AliasPath) &&
        DataModule->nxTblTasks.SetIndexName("IDIdx") && DataModule->nxTblTasks.Open() &&
        DataModule->nxTblActions.SetIndexName("IDIdx") && DataModule->nxTblActions.Open()) {
        tablesOpen = true;
        PostActionMsg(amkOK, logPrefix_ + QStringLiteral("Database tables opened."));
        if (DebugLog)
            log(QStringLiteral("Database tables opened."));
    } else {
        PostActionMsg(amkDBError, logPrefix_ + QStringLiteral("Database tables could not be opened."));
        log(QStringLiteral("Database tables could not be opened."));
        failed_ = true;
    }
    if (tablesOpen) {
        if (TaskList.isEmpty()) {
            log(QStringLiteral("Task list for action ") + ActionName + QStringLiteral(" is empty."));
            failed_ = true;
        } else {
            // The path starts with this action's own number, so a nested action that leads back to
            // it is recognised.
            nesting_ = {ActionID};
            ProcessTaskList(TaskList, ActionName);
        }
    } else {
        log(ActionName + QStringLiteral(": Task list could not be processed."));
    }
    // The module is destroyed on the thread that opened its session, and before the owner is told
    // the outcome.
    DataModule.reset();
    if (!failed_)
        PostActionMsg(amkSuccess, logPrefix_ + QStringLiteral("Action ") + ActionName +
                                      QStringLiteral(" completed successfully."));
    else
        PostActionMsg(amkActionFail,
                      logPrefix_ + QStringLiteral("Action ") + ActionName + QStringLiteral(" failed."));
    TaskList.clear();
    if (DebugLog)
        log(QStringLiteral("Thread execution complete."));
    // Posted after success and failure alike, and after the outcome message; Execute sends nothing
    // behind it.
    PostActionMsg(amkExecutionComplete, logPrefix_);
}

// Walks one list, either the action's own or that of a nested action. A line without a task number
// ends this list, while a missing task only marks the action as failed: with tasks 5, 7 and 9 and
// no row for 7, tasks 5 and 9 still run. When a nested list stops early on a bad line, the outer
// list goes on with its next task.
void TcvActionThread::ProcessTaskList(const QStringList& list, const QString& label) {
    log(label + QStringLiteral(": Processing Action task list."));
    for (int i = 0; i < list.size(); ++i) {
        if (Terminated()) {
            audit(formats::akRelayOn, formats::asNotCompleted, QString(), QStringLiteral("Action Terminated"),
                  label);
            // The index is that of the task that would have run next: a list of five stopped after
            // its second task reports index 2 and count 5. The last task can belong to a nested
            // list, since lastTaskID_ is shared by all levels.
            log(label + QStringLiteral(": List processing incomplete. Thread terminated. ") +
                QStringLiteral("[Last Task: %1 Task Index: %2 List Count: %3]")
                    .arg(lastTaskID_)
                    .arg(i)
                    .arg(list.size()));
            return;
        }
        // Each line names its own task: the identity after its last "=".
        int taskID = 0;
        if (!database::TaskLineID(list[i], taskID)) {
            log(label + QStringLiteral(": Task line \"") + list[i] +
                QStringLiteral("\" holds no task identity; list processing stopped."));
            failed_ = true;
            return;
        }
        lastTaskID_ = taskID;
        // FindKey also places the table on the row that RunTask reads.
        if (DataModule->nxTblTasks.FindKey({taskID})) {
            RunTask(taskID);
        } else {
            audit(formats::akRelayOn, formats::asNotCompleted, QString::number(taskID),
                  QStringLiteral("Task Missing"), QStringLiteral("<Missing Task>"));
            log(QStringLiteral("Task %1 not found in Tasks table.").arg(taskID));
            failed_ = true;
        }
    }
    // This record says that the walk reached the end of the list, not that every task succeeded;
    // that is kept in failed_.
    audit(formats::akRelayOn, formats::asOk, QString(), QStringLiteral("Action Completed"), label);
    log(label + QStringLiteral(": Completed processing Action task list."));
}

// Expects nxTblTasks to stand on the task's row. Name, kind and object are all taken from the row
// before the task is carried out, because a nested action moves the same cursor to other tasks.
void TcvActionThread::RunTask(int taskID) {
    if (Terminated())
        return;
    database::TDbTable& t = DataModule->nxTblTasks;
    QString name = t.AsString("TaskName");
    if (name.isEmpty())
        name = QStringLiteral("UnNamed Task");
    const QString id = QString::number(taskID);
    if (t.IsNull("Data")) {
        log(QStringLiteral(" Task ") + name + QStringLiteral(" [") + id + QStringLiteral("] has no data."));
        failed_ = true;
        return;
    }
    const int kind = t.AsInteger("TaskType");
    QString error;
    std::unique_ptr<TpvTaskObject> task = LoadTaskObject(kind, t.AsBytes("Data"), error);
    if (!task) {
        log(QStringLiteral("Task ") + name + QStringLiteral(" [") + id +
            QStringLiteral("] object could not be loaded from database."));
        failed_ = true;
        return;
    }
    QString reason;
    // A task that does not apply in the current mode is skipped with an "ignored" audit record.
    // This is not a failure, so failed_ stays as it is.
    if (!task->CheckValid(OpMode(), reason)) {
        audit(formats::akRelayOn, formats::asIgnored, id, QStringLiteral("Task Start"), name);
        taskLine(name, taskID, QStringLiteral("Skipped. ") + reason);
        return;
    }
    const auto started = [&] {
        audit(formats::akRelayOn, formats::asTxnStarted, id, QStringLiteral("Task Start"), name);
    };
    // For tasks the owner window carries out: the start is audited, a copy of the task is posted
    // and the log line written, then the list goes on without waiting for a result.
    const auto posted = [&](const QString& operation, const QString& line) {
        started();
        postTask(*task, name, operation);
        taskLine(name, taskID, line);
    };
    switch (kind) {
    case ttFadeAudio:
        break;
    case ttFunction:
        runNestedAction(*task, taskID, name);
        break;
    case ttSetClock: {
        QString text;
        const bool set = static_cast<const TpvSetClock&>(*task).SetSystemClock(platform::Now(), text);
        audit(formats::akRelayOn, set ? formats::asOk : formats::asNotCompleted, id,
              QStringLiteral("Task Start"), name);
        taskLine(name, taskID, text + QStringLiteral(" [SetClock]"));
        break;
    }
    case ttSetMode: {
        postTask(*task, name, QStringLiteral("SetOpMode"));
        taskLine(name, taskID, QStringLiteral("SetOpMode posted."));
        // Later tasks of this action are tested against the new mode at once.
        opMode_ = static_cast<const TpvSetMode&>(*task).Mode;
        taskLine(name, taskID, QStringLiteral("Local context Mode updated: ") + OpModeLongName(OpMode()));
        break;
    }
    case ttSetVoice:
        posted(QStringLiteral("SetVoice"), QStringLiteral("SetVoice posted."));
        break;
    case ttStartPlay:
        runStartPlay(*task, taskID, name);
        break;
    case ttStartRecord:
        posted(QStringLiteral("StartRecord"), QStringLiteral("StartRecord posted."));
        break;
    case ttStopPlay:
        posted(QStringLiteral("StopPlay"), QStringLiteral("StopPlay posted."));
        break;
    case ttTimer: {
        const TDateTime duration = static_cast<const TpvTimer&>(*task).Duration;
        started();
        taskLine(name, taskID, QStringLiteral("Timer start. [") + spanText(duration) + ']');
        // The wait blocks this thread, which is what delays the tasks after the timer.
        if (WaitSpan(duration))
            taskLine(name, taskID, QStringLiteral("Timer end."));
        else
            taskLine(name, taskID, QStringLiteral("Timer termintated prematurely."));
        break;
    }
    case ttDOutUpdate:
    case ttSwitcherUpdate:
    case ttSwitcherFade:
        runSwitcherTask(*task, taskID, name);
        break;
    case ttStopRecord:
        posted(QStringLiteral("StopRecord"), QStringLiteral("StopRecord posted."));
        break;
    case ttSendCommand:
        runSendCommand(*task, taskID, name);
        break;
    case ttSetAutoSegue:
        posted(QStringLiteral("SetAutoSegue"), QStringLiteral("SetAutoSegue posted."));
        break;
    default:
        taskLine(name, taskID, QStringLiteral("Unknown TaskType"));
        break;
    }
}

// Runs another action's list inside this one, on the same thread and tables. Name and list are
// copied out of the Actions row first, since deeper nesting moves that cursor too.
void TcvActionThread::runNestedAction(const TpvTaskObject& task, int taskID, const QString& name) {
    const int actionID = static_cast<const TpvFunction&>(task).ActionID;
    database::TDbTable& a = DataModule->nxTblActions;
    if (!a.FindKey({actionID})) {
        log(QStringLiteral("ActionID %1 could not be found.").arg(actionID));
        failed_ = true;
        return;
    }
    const QString actionName = a.AsString("ActionName");
    if (a.IsNull("Data")) {
        log(QStringLiteral("No data for Action ") + actionName + '.');
        failed_ = true;
        return;
    }
    // An action already on the path would walk itself without end.
    if (std::find(nesting_.begin(), nesting_.end(), actionID) != nesting_.end()) {
        log(QStringLiteral("Action %1 nests itself; not run.").arg(actionID));
        audit(formats::akRelayOn, formats::asNotCompleted, QString::number(actionID),
              QStringLiteral("Action Start"), actionName);
        failed_ = true;
        return;
    }
    const QStringList list = database::taskListFromData(a.AsBytes("Data"));
    taskLine(name, taskID, QStringLiteral("Perform Action ") + actionName);
    // An empty nested list is audited but does not fail the action, unlike an empty list of the
    // action itself in Execute.
    if (list.isEmpty()) {
        audit(formats::akRelayOn, formats::asNotCompleted, QString::number(actionID),
              QStringLiteral("<Action: No Tasks>"), actionName);
        return;
    }
    audit(formats::akRelayOn, formats::asTxnStarted, QString::number(actionID),
          QStringLiteral("Action Start"), actionName);
    // nesting_ holds only the actions now being run, from the outermost inwards. If action 3
    // performs 8 and 8 performs 3, the path is 3, 8 and the second 3 is refused. Because the
    // number is taken off afterwards, action 3 may perform 8 twice in a row.
    nesting_.push_back(actionID);
    ProcessTaskList(list, actionName);
    nesting_.pop_back();
}

// Posts the play request and holds the list until BreakEvent is set, then waits for the duration
// left in BreakDuration. The event is reset before the post; reset afterwards, a quick release
// could be wiped out and the wait would run to its limit.
void TcvActionThread::runStartPlay(const TpvTaskObject& task, int taskID, const QString& name) {
    BreakEvent.reset();
    audit(formats::akRelayOn, formats::asTxnStarted, QString::number(taskID), QStringLiteral("Task Start"),
          name);
    postTask(task, name, QStringLiteral("StartPlay"));
    taskLine(name, taskID, QStringLiteral("StartPlay posted."));
    bool released = false;
    // Waits in slices of 50 ms so that termination is noticed between them. With a limit of 200
    // the slices begin at 0, 50, 100 and 150, and the fourth ends the loop.
    for (int waited = 0; !Terminated(); waited += 50) {
        if (BreakEvent.wait(50)) {
            released = true;
            break;
        }
        if (waited + 50 >= StartPlayReleaseLimitMs)
            break;
    }
    // Without a release in time the list moves on to its next task, and the action is not marked
    // as failed.
    if (!released && !Terminated()) {
        taskLine(
            name, taskID,
            QStringLiteral("StartPlay not released after %1 seconds.").arg(StartPlayReleaseLimitMs / 1000));
        return;
    }
    // Read only after the event, so whoever releases the wait must store the duration before
    // setting it. A duration of zero lets the list continue at once.
    const TDateTime duration = BreakDuration.load();
    taskLine(name, taskID, QStringLiteral("StartPlay duration ") + spanText(duration));
    if (duration > 0) {
        if (WaitSpan(duration))
            taskLine(name, taskID, QStringLiteral("StartPlay Timer end."));
        else
            taskLine(name, taskID, QStringLiteral("StartPlay Timer terminated prematurely."));
    }
}

// Turns the task into a plan of command text, log lines and audit records, sends the command and
// then writes the records. The casts rely on TaskType matching the object's class, with every kind
// other than the first two taken as a fade.
void TcvActionThread::runSwitcherTask(const TpvTaskObject& task, int taskID, const QString& name) {
    const QString id = QString::number(taskID);
    if (!SwitcherThread) {
        audit(formats::akPcToSw, formats::asNotCompleted, id, QStringLiteral("No device communication."),
              name);
        taskLine(name, taskID, QStringLiteral("No COM thread is assigned."));
        failed_ = true;
        return;
    }
    TSwitcherTaskPlan plan;
    if (task.TaskType == ttDOutUpdate)
        plan = DOutCommand(static_cast<const TpvDOutUpdate&>(task));
    else if (task.TaskType == ttSwitcherUpdate)
        plan = SwitcherUpdateCommand(static_cast<const TpvSwitcherUpdate&>(task));
    else
        plan = SwitcherFadeCommand(static_cast<const TpvSwitcherFade&>(task));
    if (!plan.StartLine.isEmpty())
        taskLine(name, taskID, plan.StartLine);
    // The records say what happened, so they follow the send.
    bool sent = true;
    if (!plan.Command.isEmpty())
        sent = SwitcherThread->SendText(plan.Command);
    if (!sent)
        failed_ = true;
    // A failed send overrides the status of each planned record: two records planned as done are
    // both written as not completed.
    for (const TSwitcherAudit& a : plan.Audits)
        audit(a.Kind, sent ? a.Status : formats::asNotCompleted, id, a.Description, name, a.DeviceCode);
    if (!plan.FinishLine.isEmpty())
        taskLine(name, taskID, plan.FinishLine);
}

void TcvActionThread::runSendCommand(const TpvTaskObject& task, int taskID, const QString& name) {
    const auto& cmd = static_cast<const TpvSendCommand&>(task);
    const QString id = QString::number(taskID);
    taskLine(name, taskID, QStringLiteral("Send Command start."));
    if (!ExtCtrlThread) {
        audit(formats::akPcToSw, formats::asNotCompleted, id, QStringLiteral("No device communication."),
              name);
        taskLine(name, taskID, QStringLiteral("No external control COM thread is assigned."));
        failed_ = true;
        return;
    }
    audit(formats::akRelayOn, formats::asTxnStarted, id, QStringLiteral("Task Start"), name);
    bool sent = false;
    // Text marked AsIs is sent as it comes from the task; other text is first converted to bytes.
    // A conversion that fails leaves sent false and so counts as a failed send.
    if (cmd.AsIs) {
        sent = ExtCtrlThread->SendText(cmd.GetCommandText());
    } else {
        TExtCmdArray bytes;
        if (TextToExtCmd(cmd.Command, bytes, cmd.AddReturn, cmd.AddLineFeed))
            sent = ExtCtrlThread->SendBytes(bytes, int(bytes.size()) - 1);
    }
    if (!sent)
        failed_ = true;
    taskLine(name, taskID, QStringLiteral("Send Command finish."));
}

} // namespace automation
