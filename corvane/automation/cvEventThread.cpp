/*
 * Watches the clock and fires the rows of the Events table and one directive time. Each pass of
 * Execute covers the span from the last covered moment, exclusive, to now, inclusive, so that a
 * late pass loses nothing and no event fires twice unless the clock jumps. passDirective tests the
 * watch time against the span; passEvents sends the due rows through CheckEvent and picks the next
 * one. When nothing fired, refresh rereads the table at the set interval. Results go to the owner
 * window as posted records. The watch time is shared with its setter and getters under
 * directiveMutex_.
 */
#include "corvane/automation/cvEventThread.h"

#include "common/eventlog/pvLogThread.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace automation {

using platform::TDateTime;

namespace {

constexpr std::int64_t DayMs = 86400000;

// Moments are compared as whole milliseconds, because day fractions in a double seldom match
// exactly.
std::int64_t toMs(TDateTime dt) {
    return std::llround(dt * platform::MSecsPerDay);
}
TDateTime fromMs(std::int64_t ms) {
    return double(ms) / platform::MSecsPerDay;
}
// Rounds down where C++ division rounds toward zero: -1 ms belongs to day -1, not to day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// Drops the sign, which the caller puts into words; 3725900 ms gives 01:02:05.
QString spanText(std::int64_t ms) {
    const std::int64_t s = std::llabs(ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QChar('0'))
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
}

} // namespace

TDMcvEvent::TDMcvEvent()
    : nxTblEvents(QStringLiteral("nxTblEvents"), QStringLiteral("Events"), &nxSessionCV) {}

TDMcvEvent::~TDMcvEvent() {
    // The table uses the session, so it is closed first.
    nxTblEvents.Close();
    nxSessionCV.Close();
}

TcvEventThread::TcvEventThread()
    : refreshInterval_(platform::EncodeTime(0, 0, 20, 0)), HeartbeatStart(platform::GetTickCount()) {}

TcvEventThread::~TcvEventThread() {
    // Called here and not left to a base destructor, because Execute uses members of this class
    // that would be gone by then.
    stopAndWait();
}

QString TcvEventThread::LogPrefix() const {
    return QStringLiteral("[TcvEventThread: %1] ").arg(ThreadID());
}

void TcvEventThread::log(const QString& text) const {
    if (LogThread)
        LogThread->PushLine(LogPrefix() + text);
}

void TcvEventThread::post(std::uint8_t kind, const QString& info, TDateTime directiveTime) {
    if (!OwnerHandle)
        return;
    auto rec = std::make_unique<TWM_EventThreadMsg>();
    rec->ThreadID = std::int32_t(ThreadID());
    rec->MsgKind = kind;
    // CheckEvent sets these two before it posts emkEvent; records of other kinds carry whatever
    // the last fired event left in them.
    rec->EventActionID = EventActionID;
    rec->EventName = EventName;
    rec->Info = info;
    rec->DirectiveTime = directiveTime;
    platform::postMessage(OwnerHandle, platform::msg::WM_CV_EVENTDATA, std::move(rec));
}

void TcvEventThread::SetRefreshTime(int minutes, int seconds) {
    // Zero for both is refused and the old interval stays. Otherwise each part is corrected by
    // itself: 5 minutes 90 seconds becomes 05:20.
    if (minutes == 0 && seconds == 0) {
        log(QStringLiteral("Database refresh time cannot be set to zero."));
        return;
    }
    if (minutes >= 60 || minutes < 0) {
        log(QStringLiteral("Database refresh minutes value [%1] out of range, set to default [0].")
                .arg(minutes));
        minutes = 0;
    }
    if (seconds >= 60 || seconds < 0) {
        log(QStringLiteral("Database refresh seconds value [%1] out of range, set to default [20].")
                .arg(seconds));
        seconds = 20;
    }
    refreshInterval_ = platform::EncodeTime(0, minutes, seconds, 0);
    log(QStringLiteral("Events table refresh interval updated: ") +
        platform::FormatDateTime(QStringLiteral("nn:ss"), refreshInterval_.load()) + '.');
}

void TcvEventThread::SetHeartbeat(bool on) {
    if (heartbeatOn_.load() == on)
        return;
    // The start is renewed before the flag goes on, so the thread cannot see the heartbeat enabled
    // with an old start and fire at once.
    if (on)
        HeartbeatStart = platform::GetTickCount();
    heartbeatOn_ = on;
}

void TcvEventThread::SetDirectiveTime(TDateTime t) {
    const std::int64_t ms = toMs(t);
    // Cuts to the whole second, downward for negative values too: 1500 becomes 1000 and -300
    // becomes -1000.
    const TDateTime whole = fromMs(ms - ((ms % 1000) + 1000) % 1000);
    {
        std::lock_guard lock(directiveMutex_);
        // Setting the same second again does not re-arm it, so a directive that has fired stays
        // fired.
        if (whole == directiveTime_)
            return;
        DirectiveUpdating = true;
        PrevDirectiveTime = directiveTime_;
        directiveTime_ = whole;
        directiveFired_ = false;
        DirectiveUpdating = false;
    }
    if (DebugLog)
        log(QStringLiteral("Directive watch time set to ") +
            platform::FormatDateTime(QStringLiteral("mm/dd/yy hh:nn:ss.zzz"), whole));
}

TDateTime TcvEventThread::DirectiveTime() const {
    std::lock_guard lock(directiveMutex_);
    return directiveTime_;
}

bool TcvEventThread::DirectiveFired() const {
    std::lock_guard lock(directiveMutex_);
    return directiveFired_;
}

bool TcvEventThread::readRows() {
    database::TDbTable& t = DataModule->nxTblEvents;
    // On failure the rows of the last good read stay in use.
    if (!t.Refresh())
        return false;
    // Pointers to rows end here; what must outlive a reread is copied by takeNext.
    rows_.clear();
    for (t.First(); !t.Eof(); t.Next()) {
        EventRow r;
        r.id = t.AsInteger("EventID");
        const TDateTime time = t.AsDateTime("EventTime");
        // Keeps the time of day only: a stored 1.25 becomes 06:00.
        r.timeMs = ((toMs(time) % DayMs) + DayMs) % DayMs;
        r.time = fromMs(r.timeMs);
        r.desc = t.AsString("EventDescription").left(30);
        r.enabled = t.AsBoolean("EventEnabled");
        // Whole days, so that an event is still valid throughout its end date.
        r.begDate = std::floor(t.AsDateTime("EventBegDate"));
        r.endDate = std::floor(t.AsDateTime("EventEndDate"));
        r.actionID = t.AsInteger("EventActionID");
        r.hasData = !t.IsNull("Data");
        r.data = t.AsBytes("Data");
        rows_.push_back(std::move(r));
    }
    return true;
}

// Finds the first moment strictly after afterMs, taking times already past as tomorrow's: at 23:00
// an event of 06:00 lies seven hours ahead. Disabled and out-of-date rows take part too, as only
// CheckEvent sorts them out. Equal moments go to the lower ID, the order in which passEvents fires
// them. Returns false only when there are no rows.
bool TcvEventThread::FindNext(std::int64_t afterMs, std::int64_t& atMs, const EventRow*& row) const {
    row = nullptr;
    const std::int64_t day = floorDiv(afterMs, DayMs) * DayMs;
    for (const EventRow& r : rows_) {
        std::int64_t at = day + r.timeMs;
        if (at <= afterMs)
            at += DayMs;
        if (!row || at < atMs || (at == atMs && r.id < row->id)) {
            row = &r;
            atMs = at;
        }
    }
    return row != nullptr;
}

void TcvEventThread::takeNext(const EventRow& row, std::int64_t atMs) {
    NextEventID = row.id;
    NextEventTime = row.time;
    NextEventDesc = row.desc;
    nextAtMs_ = atMs;
    haveNext_ = true;
}

QString TcvEventThread::labelText() const {
    return platform::FormatDateTime(QStringLiteral("h:nn:ss AM/PM"), NextEventTime) + ' ' + NextEventDesc +
           QStringLiteral(" [ID: %1]").arg(NextEventID);
}

void TcvEventThread::postNoEvents() {
    // Makes passEvents return at once until a refresh finds rows again.
    haveNext_ = false;
    // Posts on the first call and then at every 180th, about once an hour at a 20 second refresh,
    // so that an empty table does not flood the window.
    if (noEventsCount_ % 180 == 0)
        post(emkChange, QStringLiteral("There are no scheduled events."));
    if (++noEventsCount_ > 4320)
        noEventsCount_ = 0;
}

void TcvEventThread::CheckEvent(const EventRow& row, std::int64_t atMs) {
    const QString& d = row.desc;
    // The date comes from the due moment, not from now: an event of 23:59:59 handled just after
    // midnight is judged by the day it was due.
    const TDateTime dueDate = double(floorDiv(atMs, DayMs));
    if (!row.enabled) {
        log(QStringLiteral("Event ") + d + QStringLiteral(" is disabled.  The event was skipped."));
        return;
    }
    if (dueDate < row.begDate || dueDate > row.endDate) {
        log(QStringLiteral("Event ") + d +
            QStringLiteral(" is not valid for this date. The event was skipped."));
        return;
    }
    if (!row.hasData) {
        log(QStringLiteral("Event ") + d + QStringLiteral(" does not have a valid event object.") +
            QStringLiteral(" The event was skipped."));
        return;
    }
    QString error;
    std::unique_ptr<TpvTaskObject> obj = LoadTaskObject(ttEvent, row.data, error);
    if (!obj) {
        // A damaged row costs only its own event.
        log(QStringLiteral("Event ") + d + QStringLiteral(" object could not be loaded (") + error +
            QStringLiteral("). The event was skipped."));
        return;
    }
    QString reason;
    if (obj->CheckValid(OpMode.load(), reason)) {
        // Set before posting, since post copies both into the record.
        EventActionID = row.actionID;
        EventName = d;
        post(emkEvent, QStringLiteral("Event ") + d + QStringLiteral(" triggered."));
    } else {
        log(QStringLiteral("Event ") + d + QStringLiteral(" was skipped.  Reason: ") + reason);
    }
}

void TcvEventThread::passDirective(std::int64_t startMs, std::int64_t endMs) {
    TDateTime fired = 0;
    {
        // Does not wait for a setter that holds the lock, so the pass goes on to the events.
        std::unique_lock lock(directiveMutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            // The span stays open for the next pass.
            if (directiveSkippedFromMs_ < 0)
                directiveSkippedFromMs_ = startMs;
            log(QStringLiteral("Directive time is being updated, directive time not checked."));
            return;
        }
        // Reaches back over the passes that found the lock taken, so a moment that fell in them is
        // still seen.
        if (directiveSkippedFromMs_ >= 0)
            startMs = std::min(startMs, directiveSkippedFromMs_);
        directiveSkippedFromMs_ = -1;
        // Zero means that no directive is being watched.
        if (directiveFired_ || directiveTime_ == 0)
            return;
        // Example: for a pass from 12:00:00.190 to 12:00:00.200 the look-back starts at
        // 11:59:59.700, so a watch time of 12:00:00 set a moment ago fires.
        const std::int64_t at = toMs(directiveTime_);
        // A watch time set just after its moment still fires within half a second.
        if (at > std::min(startMs, endMs - 500) && at <= endMs) {
            // The look-back makes successive spans overlap; this flag keeps the directive from
            // firing in each of them.
            directiveFired_ = true;
            fired = directiveTime_;
        }
    }
    if (fired == 0)
        return;
    if (DebugLog) {
        log(QStringLiteral("Directive Triggered. [") +
            platform::FormatDateTime(QStringLiteral("hh:nn:ss:zzz"), fired) + ']');
        log(QStringLiteral("Posting Directive Trigger Message."));
    }
    post(emkTrigger, QStringLiteral("Log Directive triggered."), fired);
}

bool TcvEventThread::passEvents(std::int64_t startMs, std::int64_t endMs) {
    // Spares the idle passes a walk through the rows. This relies on nextAtMs_ being renewed after
    // each firing and each reread.
    if (!tablesOpen_ || !haveNext_ || nextAtMs_ > endMs)
        return false;
    std::vector<Due> due;
    // Tries the rows on each day the span touches, so a pass from 23:59:59.990 to 00:00:00.005
    // finds events on both sides of midnight.
    for (std::int64_t day = floorDiv(startMs, DayMs); day <= floorDiv(endMs, DayMs); ++day)
        for (const EventRow& r : rows_) {
            const std::int64_t at = day * DayMs + r.timeMs;
            if (at > startMs && at <= endMs)
                due.push_back({at, &r});
        }
    // The entries point into rows_, which must not be reread until the loop below is done.
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.atMs != b.atMs ? a.atMs < b.atMs : a.row->id < b.row->id;
    });
    for (const Due& e : due) {
        log(QStringLiteral("Event triggered: ") + e.row->desc);
        if (endMs - e.atMs > 1000)
            log(QStringLiteral("Event ") + e.row->desc + QStringLiteral(" was due at ") +
                platform::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), fromMs(e.atMs)) +
                QStringLiteral(" and fires %1 ms late.").arg(endMs - e.atMs));
        CheckEvent(*e.row, e.atMs);
        LastEventID = e.row->id;
        LastEventTime = e.row->time;
        LastEventDesc = e.row->desc;
    }
    std::int64_t at = 0;
    const EventRow* next = nullptr;
    // Searches from the end of the span, not from the present time, so an event falling due while
    // the others were handled is left for the next pass.
    if (FindNext(endMs, at, next)) {
        takeNext(*next, at);
        post(emkChange, labelText());
    }
    return !due.empty();
}

void TcvEventThread::refresh(std::int64_t nowMs) {
    if (!readRows())
        return;
    if (rows_.empty()) {
        postNoEvents();
        return;
    }
    noEventsCount_ = 0;
    std::int64_t at = 0;
    const EventRow* next = nullptr;
    FindNext(nowMs, at, next);
    // Compares ID and time only. takeNext still runs for an unchanged event, as its due moment or
    // description may differ, but the window gets no new label.
    const bool same = haveNext_ && next->id == NextEventID && next->time == NextEventTime;
    takeNext(*next, at);
    if (same)
        return;
    post(emkChange, labelText());
    if (DebugLog)
        log(QStringLiteral("Next event: ") + next->desc + QStringLiteral(" (Execution Time: ") +
            platform::TimeToStr(next->time) + ')');
}

void TcvEventThread::Execute() {
    {
        // A watch time set before this point is dropped; ReadyEvent, set further down, marks the
        // moment from which one holds.
        std::lock_guard lock(directiveMutex_);
        directiveFired_ = false;
        directiveTime_ = 0;
        PrevDirectiveTime = 0;
    }
    noEventsCount_ = 0;
    if (DebugLog) {
        log(QStringLiteral("Thread start."));
        log(QStringLiteral("Events table refresh interval: ") +
            platform::FormatDateTime(QStringLiteral("nn:ss"), refreshInterval_.load()));
    }
    DataModule = std::make_unique<TDMcvEvent>();
    database::TDbTable& table = DataModule->nxTblEvents;
    // The chain stops at the first step that fails, and the order matters: the index is chosen
    // before the open, the rows are read after it.
    tablesOpen_ = OpenThreadSession(DataModule->nxSessionCV, ServerEngine, AliasName, AliasPath) &&
                  table.SetIndexName("TimeIdx") && table.Open() && readRows();
    if (tablesOpen_) {
        post(emkOK, LogPrefix() + QStringLiteral("Database tables opened."));
        if (DebugLog)
            log(QStringLiteral("Database tables opened."));
    } else {
        post(emkDBError, LogPrefix() + QStringLiteral("Database tables could not be opened."));
        log(QStringLiteral("Database tables could not be opened."));
        // The thread runs on without its table: directives and the heartbeat still work, and only
        // the closing report tells of the failure.
        failed_ = true;
    }

    std::int64_t nowMs = toMs(platform::Now());
    if (tablesOpen_) {
        if (rows_.empty()) {
            log(QStringLiteral("Events table is empty."));
            postNoEvents();
        } else {
            std::int64_t at = 0;
            const EventRow* first = nullptr;
            FindNext(nowMs, at, first);
            takeNext(*first, at);
            post(emkChange, labelText());
            log(QStringLiteral("Initial event: ") + first->desc + QStringLiteral(" (Execution Time: ") +
                platform::TimeToStr(first->time) + ')');
        }
    }
    LastEventID = 0;
    LastEventTime = 0;
    LastEventDesc.clear();
    std::int64_t lastRefreshMs = nowMs;
    std::int64_t coveredMs = nowMs; // the latest moment a pass has looked at
    std::int64_t lastWallMs = nowMs;
    std::uint32_t lastTick = platform::GetTickCount();
    // Set after a failed open too, so that a creator waiting for it is not held up.
    if (ReadyEvent)
        ReadyEvent->set();

    while (!Terminated()) {
        nowMs = toMs(platform::Now());
        const std::uint32_t tick = platform::GetTickCount();
        // How far the wall clock moved beyond the time that passed.
        const std::int64_t stepMs = (nowMs - lastWallMs) - std::int64_t(TickDiff(lastTick, tick));
        lastWallMs = nowMs;
        lastTick = tick;
        // If the wall clock gains 3600010 ms while 10 ms of ticks pass, the step is 3600000 ms,
        // logged as forward by 01:00:00.
        if (std::llabs(stepMs) > MaxClockStepMs) {
            log(QStringLiteral("The clock moved %1 by %2; the schedule restarts at %3.")
                    .arg(stepMs > 0 ? QStringLiteral("forward") : QStringLiteral("back"), spanText(stepMs),
                         platform::DateTimeToStr(fromMs(nowMs))));
            // Events jumped over by a forward step are not fired; after a step back, those in the
            // repeated stretch come round again.
            coveredMs = nowMs;
            directiveSkippedFromMs_ = -1;
            lastRefreshMs = nowMs;
            if (tablesOpen_)
                refresh(nowMs);
        }
        const std::int64_t spanFrom = coveredMs;
        // After a small step back the span is empty until the clock has passed the covered moment,
        // so nothing fires twice.
        const std::int64_t spanTo = std::max(coveredMs, nowMs);
        coveredMs = spanTo;

        passDirective(spanFrom, spanTo);
        if (heartbeatOn_ && TickDiff(HeartbeatStart.load(), tick) > std::uint32_t(HeartbeatMs.load())) {
            // Counts anew from this pass, so a long delay gives one heartbeat and not a burst.
            HeartbeatStart = tick;
            post(emkHeartbeat, QStringLiteral("Heartbeat triggered."));
        }
        bool fired = false;
        if (tablesOpen_) {
            fired = passEvents(spanFrom, spanTo);
            const std::int64_t intervalMs = toMs(refreshInterval_.load());
            if (!fired && (nowMs > lastRefreshMs + intervalMs || nowMs < lastRefreshMs - MaxClockStepMs)) {
                // Searches from the covered moment, not from nowMs, which may lie slightly before
                // it and would bring back an event already fired.
                refresh(spanTo);
                lastRefreshMs = nowMs;
            }
        }
        ++passes_;
        // A pass that fired goes round again without sleeping, as handling the events may have
        // taken time in which others fell due.
        if (!fired)
            std::this_thread::sleep_for(std::chrono::milliseconds(PassMs));
    }

    // The table and session are closed on this thread before the end is reported.
    DataModule.reset();
    const QString done = failed_ ? QStringLiteral("Events thread execution failed.")
                                 : QStringLiteral("Events thread executed successfully.");
    post(failed_ ? emkFailure : emkSuccess, LogPrefix() + done);
    if (DebugLog) {
        log(done);
        log(QStringLiteral("Events thread execution complete."));
    }
    // Posted last, after the success or failure record, so the window can take it as the end of
    // the thread's messages.
    post(emkExecutionComplete, LogPrefix() + QStringLiteral("Events thread execution complete."));
}

} // namespace automation
