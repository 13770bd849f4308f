#pragma once
// The event thread: watches the Events table for the life of the main program and tells the
// main window when a scheduled event is due (it then starts the event's action). It also carries
// the directive watch time of the log on air, the heartbeat that drives the day-change check, and
// the text of the window's next-event label.
//
// Each pass covers the time since the one before, so an event or a watch time whose moment fell
// between two passes still fires, once, in time and then identity order. The wall clock is
// checked against the monotonic tick: after the clock moves back by up to 90 minutes (the end of
// summer time, a clock set by hand) nothing fires again until the clock passes the latest moment
// already covered; a move forward of up to 90 minutes is caught up; a jump of more than 90
// minutes either way restarts the watch at the new time.

#include "common/database/dbSession.h"
#include "common/database/dbTable.h"
#include "corvane/automation/cvWorkerThread.h"
#include "platform/datetime.h"
#include "platform/messages.h"
#include "platform/syncevent.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace eventlog {
class TpvLogThread;
}

namespace automation {

// Posted with WM_CV_EVENTDATA; the receiver frees it.
struct TWM_EventThreadMsg : platform::MessageRecord {
    std::int32_t ThreadID = 0;
    std::uint8_t MsgKind = 0;
    std::int32_t EventActionID = 0;
    QString EventName;
    QString Info;
    // A trigger: the watch time it fired for.
    platform::TDateTime DirectiveTime = 0;
};
enum EventMsgKind : std::uint8_t {
    emkEvent = 0,
    emkOK = 1,
    emkSuccess = 2,
    emkError = 3,
    emkFailure = 4,
    emkDBError = 5,
    emkInfo = 6,
    emkChange = 7,
    emkTrigger = 8,
    emkExecutionComplete = 9,
    emkHeartbeat = 10,
};

class TDMcvEvent {
public:
    TDMcvEvent();
    ~TDMcvEvent();
    database::TDbSession nxSessionCV;
    database::TDbTable nxTblEvents;
};

class TcvEventThread : public TcvWorkerThread {
public:
    // The largest clock move that is followed rather than restarted from.
    static constexpr std::int64_t MaxClockStepMs = 90 * 60 * 1000;
    static constexpr int PassMs = 25;

    TcvEventThread();
    ~TcvEventThread() override;

    // Set by the creator before Resume().
    QString AliasName;
    QString AliasPath;
    std::shared_ptr<const database::TDbEngine> ServerEngine;
    QObject* OwnerHandle = nullptr; // outlives the thread; null: nothing is posted
    eventlog::TpvLogThread* LogThread = nullptr;
    platform::SyncEvent* ReadyEvent = nullptr; // set once the loop starts; outlives the start
    std::atomic<int> HeartbeatMs{60000};

    // Written by the main window while the thread runs.
    std::atomic<bool> DebugLog{true};
    std::atomic<std::uint8_t> OpMode{1};

    bool DebugFlag() const override { return DebugLog.load(); }
    void SetDebugFlag(bool on) override { DebugLog = on; }
    QString LogPrefix() const;

    void SetRefreshTime(int minutes, int seconds);
    platform::TDateTime RefreshInterval() const { return refreshInterval_.load(); }
    void SetHeartbeat(bool on);
    bool HeartbeatOn() const { return heartbeatOn_.load(); }
    // The watch time, its milliseconds dropped; a new time re-arms the trigger.
    void SetDirectiveTime(platform::TDateTime t);
    platform::TDateTime DirectiveTime() const;
    bool DirectiveFired() const;

    // Passes of the loop made so far (for a caller that waits for the thread to see a change).
    std::uint64_t Passes() const { return passes_.load(); }

protected:
    void Execute() override;

private:
    struct EventRow {
        std::int32_t id = 0;
        std::int64_t timeMs = 0; // time of day
        platform::TDateTime time = 0;
        QString desc;
        bool enabled = true;
        platform::TDateTime begDate = 0;
        platform::TDateTime endDate = 0;
        std::int32_t actionID = 0;
        bool hasData = false;
        QByteArray data;
    };
    struct Due {
        std::int64_t atMs; // the moment it is due
        const EventRow* row;
    };

    bool readRows();
    // The first moment after the given one at which an event is due; false without rows.
    bool FindNext(std::int64_t afterMs, std::int64_t& atMs, const EventRow*& row) const;
    void takeNext(const EventRow& row, std::int64_t atMs);
    QString labelText() const;
    void CheckEvent(const EventRow& row, std::int64_t atMs);
    void postNoEvents();
    void refresh(std::int64_t nowMs);
    void passDirective(std::int64_t fromMs, std::int64_t toMs);
    bool passEvents(std::int64_t fromMs, std::int64_t toMs);
    void post(std::uint8_t kind, const QString& info, platform::TDateTime directiveTime = 0);
    void log(const QString& text) const;

    std::unique_ptr<TDMcvEvent> DataModule;
    std::vector<EventRow> rows_;
    bool tablesOpen_ = false;
    bool failed_ = false;

    // Event last found valid, carried by every post.
    std::int32_t EventActionID = 0;
    QString EventName = QStringLiteral("Unknown");
    std::int32_t LastEventID = 0;
    platform::TDateTime LastEventTime = 0;
    QString LastEventDesc;
    std::int32_t NextEventID = 0;
    platform::TDateTime NextEventTime = 0;
    QString NextEventDesc;
    std::int64_t nextAtMs_ = 0;
    bool haveNext_ = false;
    int noEventsCount_ = 0;

    std::atomic<platform::TDateTime> refreshInterval_;
    std::atomic<bool> heartbeatOn_{false};
    std::atomic<std::uint32_t> HeartbeatStart;

    // The watch time and its trigger; SetDirectiveTime holds the lock while it stores a new time
    // (DirectiveUpdating), and a pass that finds it held leaves the watch to the next pass.
    mutable std::mutex directiveMutex_;
    std::atomic<bool> DirectiveUpdating{false};
    platform::TDateTime directiveTime_ = 0;
    platform::TDateTime PrevDirectiveTime = 0;
    bool directiveFired_ = false;
    std::int64_t directiveSkippedFromMs_ = -1; // where a skipped watch span began (thread only)

    std::atomic<std::uint64_t> passes_{0};
};

} // namespace automation
