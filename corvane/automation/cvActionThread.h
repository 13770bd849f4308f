#pragma once
// The action thread: runs one action, an ordered list of tasks, on a worker thread with its own
// database session. Waits, serial device commands and the clock are carried out here; what
// touches the window, the session or the engine (mode, voice, play, recording, auto-segue) is
// posted to the main window as a copy of the task (WM_CV_ACTIONDATA). A function task runs
// another action's list inside the same thread. Every step goes to the event log and, for most
// kinds, to the audit thread.

#include "common/database/dbSession.h"
#include "common/database/dbTable.h"
#include "corvane/automation/cvWorkerThread.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/datetime.h"
#include "platform/messages.h"
#include "platform/syncevent.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace eventlog {
class TpvLogThread;
}
namespace formats {
class TpvAuditRptThread;
}

namespace automation {

class TcvCOMThread;

// Posted with WM_CV_ACTIONDATA; the receiver owns the record and the task copy in it.
struct TWM_ActionThreadMsg : platform::MessageRecord {
    std::int32_t ThreadID = 0;
    std::uint8_t MsgKind = 0;
    std::unique_ptr<TpvTaskObject> TaskObj; // kind 0 only
    QString TaskName;                       // kind 0 only
    QString Info;                           // kind 0: the operation; otherwise the message
};
enum ActionMsgKind : std::uint8_t {
    amkTask = 0,
    amkOK = 1,
    amkSuccess = 2,
    amkError = 3,
    amkActionFail = 4,
    amkDBError = 5,
    amkInfo = 6,
    amkExecutionComplete = 7,
};

// The thread's database objects: its own session on the shared engine and the two tables.
class TDMcvAction {
public:
    TDMcvAction();
    ~TDMcvAction();
    database::TDbSession nxSessionCV;
    database::TDbTable nxTblTasks;
    database::TDbTable nxTblActions;
};

class TcvActionThread_Base : public TcvWorkerThread {
public:
    explicit TcvActionThread_Base(const QStringList& taskList) : TaskList(taskList) {}
    Kind ThreadKind() const override { return Kind::Other; }

protected:
    QStringList TaskList; // the thread's own copy of the task lines
};

class TcvActionThread : public TcvActionThread_Base {
public:
    // How long a Start Play task waits for the main window to release it.
    static constexpr int StartPlayReleaseMs = 30000;

    // Created suspended with a copy of the list.
    explicit TcvActionThread(const QStringList& taskList);
    ~TcvActionThread() override;

    // Set by the creator before Resume().
    QString ActionName;
    std::int32_t ActionID = 0; // the action whose list this is (the nesting guard)
    QString AliasName;
    QString AliasPath;
    std::shared_ptr<const database::TDbEngine> ServerEngine;
    QObject* OwnerHandle = nullptr; // outlives the thread; null: nothing is posted
    formats::TpvAuditRptThread* AuditThread = nullptr;
    TcvCOMThread* SwitcherThread = nullptr;
    TcvCOMThread* ExtCtrlThread = nullptr;
    eventlog::TpvLogThread* LogThread = nullptr;
    // A test may shorten the Start Play release wait.
    int StartPlayReleaseLimitMs = StartPlayReleaseMs;

    // The Start Play hand-shake: the main window writes BreakDuration, then sets BreakEvent.
    platform::SyncEvent BreakEvent{true, false};
    std::atomic<platform::TDateTime> BreakDuration{0};
    std::atomic<bool> DebugLog{false};

    // Stores the mode the tasks are tested against; logged once the thread runs.
    void SetOpMode(std::uint8_t mode);
    std::uint8_t OpMode() const { return opMode_.load(); }
    bool DebugFlag() const override { return DebugLog.load(); }
    void SetDebugFlag(bool on) override { DebugLog = on; }
    QString LogPrefix() const;

    // Waits the time of day of the span in 10 ms sleeps against the tick count; false when
    // termination was asked for.
    bool WaitSpan(platform::TDateTime span);

protected:
    void Execute() override;

private:
    void ProcessTaskList(const QStringList& list, const QString& label);
    void RunTask(int taskID);
    void runNestedAction(const TpvTaskObject& task, int taskID, const QString& name);
    void runSwitcherTask(const TpvTaskObject& task, int taskID, const QString& name);
    void runSendCommand(const TpvTaskObject& task, int taskID, const QString& name);
    void runStartPlay(const TpvTaskObject& task, int taskID, const QString& name);
    void PostActionMsg(std::uint8_t kind, const QString& info, const TpvTaskObject* task = nullptr,
                       const QString& taskName = {});
    void postTask(const TpvTaskObject& task, const QString& name, const QString& operation);
    // One audit record of the thread (kind 10 or 16).
    void audit(int kind, int status, const QString& identity, const QString& description, const QString& name,
               const QString& deviceCode = {});
    void log(const QString& text) const;
    void taskLine(const QString& name, int taskID, const QString& text) const;

    std::atomic<std::uint8_t> opMode_{omLive};
    std::unique_ptr<TDMcvAction> DataModule;
    QString logPrefix_;
    bool failed_ = false;
    int lastTaskID_ = -1;
    std::vector<int> nesting_; // the actions whose lists are being walked, outermost first
};

} // namespace automation
