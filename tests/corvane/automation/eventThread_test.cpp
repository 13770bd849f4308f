// The event thread on a real embedded database with a real thread and a clock the test moves:
// events of one second in identity order, a late pass that still fires once, the clock moved
// back and forward (summer time, a clock set by hand, a jump of hours), rows that cannot be used,
// the directive watch, the next-event label and the heartbeat.

#include "platform/clock.h"
#include "threadFixture.h"

using namespace automation;
using namespace threadtest;
using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

namespace {

// A fixed date keeps the cases independent of the day they run on. The times given to addEvent and
// to the clock are built on it, and the validity dates further down are this day plus or minus
// one.
const TDateTime Day = EncodeDate(2026, 6, 15);

// A TDateTime counts days, with the time of day as the fraction, so adding the encoded time to the
// date gives the moment: at(12, 0, 0) is Day + 0.5.
TDateTime at(int h, int m, int s, int ms = 0) {
    return Day + EncodeTime(h, m, s, ms);
}

class EventThread : public ThreadFixture {
protected:
    void SetUp() override {
        ThreadFixture::SetUp();
        // Two seconds before 14:00, set before any thread exists: a test that schedules an event
        // at 14:00:00 sees one pass of 1000 ms without it and the next one with it.
        clock.set(at(13, 59, 58));
        clock.setTick(1000);
    }
    void TearDown() override {
        // The thread holds plain pointers to the owner, the writer and the ready event, so it is
        // ended and joined before the base fixture takes its own parts down. A test that has
        // already reset the pointer skips this; one that left early through an ASSERT is covered
        // by it.
        if (thread) {
            thread->Terminate();
            thread->WaitFor();
        }
        thread.reset();
        ThreadFixture::TearDown();
    }
    // Everything is set before Resume, because the thread may read its settings as soon as it
    // runs. The ASSERT leaves only this helper, so a start that fails is recorded while the test
    // body continues.
    void start(std::uint8_t mode = omAutomation) {
        thread = std::make_unique<TcvEventThread>();
        thread->ServerEngine = nexus->ServerEngine();
        thread->AliasName = nexus->AliasName();
        thread->AliasPath = nexus->AliasPath();
        thread->OwnerHandle = &owner;
        thread->LogThread = &writer;
        thread->OpMode = mode;
        thread->ReadyEvent = &ready;
        // Ten seconds, so that a test can reach a re-read of the table with one move of the clock.
        thread->SetRefreshTime(0, 10);
        thread->Resume();
        ASSERT_TRUE(ready.wait(5000));
        settle();
    }
    // Waits until the thread has made two whole passes since now, and takes its posts.
    void settle() {
        // One pass is not enough: the one under way may have read the clock before the test moved
        // it. With a count of 7 here, 8 may still be that old pass, while at 9 a pass has begun
        // and ended after the move.
        const std::uint64_t p = thread->Passes();
        ASSERT_TRUE(waitFor([&] { return thread->Passes() >= p + 2; }));
        // The thread's posts wait in this thread's event queue; running them here fills the
        // owner's list on the test's thread, so the expectations that follow see the results of
        // both passes.
        QCoreApplication::processEvents();
    }
    // Moves both clocks as time passes.
    void pass(int ms) {
        clock.advanceMs(ms);
        settle();
    }
    // Moves the wall clock only, as a clock change does.
    void setWall(TDateTime t) {
        clock.set(t);
        settle();
    }
    // The actions stand in order of arrival, so comparing with a list checks order, number and
    // repeats at once.
    std::vector<int> firedActions() const {
        std::vector<int> out;
        for (const Owner::Event& e : owner.eventsOfKind(emkEvent))
            out.push_back(e.actionID);
        return out;
    }
    QString lastLabel() const {
        const auto labels = owner.eventsOfKind(emkChange);
        return labels.empty() ? QString() : labels.back().info;
    }

    // Members are destroyed in reverse order, so the thread must stay last: it goes before the
    // ready event it points to and before the clock it reads.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    platform::SyncEvent ready{true, false};
    std::unique_ptr<TcvEventThread> thread;
};

// The identities follow the order of insertion, 1 to 3. Both 14:00 events fire in the pass that
// reaches 14:00:00, and the label then goes straight to the third event.
TEST_F(EventThread, EventsOfOneSecondFireInIdentityOrderAndTheLabelMovesOn) {
    addEvent({at(14, 0, 0), "First", 11});
    addEvent({at(14, 0, 0), "Second", 12});
    addEvent({at(15, 30, 0), "Later", 13});
    start();
    EXPECT_EQ(lastLabel(), "2:00:00 PM First [ID: 1]");
    pass(1000);
    EXPECT_TRUE(firedActions().empty());
    pass(1000);
    EXPECT_EQ(firedActions(), (std::vector<int>{11, 12}));
    const auto fired = owner.eventsOfKind(emkEvent);
    EXPECT_EQ(fired[0].info, "Event First triggered.");
    EXPECT_EQ(fired[1].name, "Second");
    EXPECT_EQ(lastLabel(), "3:30:00 PM Later [ID: 3]");
    // Two more seconds on the same schedule show that an event already fired is not picked up
    // again.
    pass(1000);
    pass(1000);
    EXPECT_EQ(firedActions().size(), 2u);
    EXPECT_TRUE(hasLine("Event triggered: First"));
}

// The clock stands at 13:59:58. With 9:00 and 15:00 in the table the next one is 15:00; with 9:00
// alone nothing is left today and the label names 9:00 again, for tomorrow.
TEST_F(EventThread, TheFirstEventIsTheNextOneTodayOrTheEarliestTomorrow) {
    struct Case {
        std::vector<TDateTime> times;
        QString label;
    };
    // The expected labels stop before the number, so the cases do not depend on which identities
    // the rows get after the table is cleared.
    const std::vector<Case> cases = {
        {{EncodeTime(9, 0, 0, 0), EncodeTime(15, 0, 0, 0)}, "3:00:00 PM E1 [ID: "},
        {{EncodeTime(9, 0, 0, 0)}, "9:00:00 AM E0 [ID: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        clearEvents();
        for (std::size_t i = 0; i < c.times.size(); ++i)
            addEvent({Day + c.times[i], QStringLiteral("E%1").arg(i)});
        // Without this the first label found below would be one from the case before.
        owner.events.clear();
        start();
        const auto labels = owner.eventsOfKind(emkChange);
        ASSERT_FALSE(labels.empty());
        EXPECT_TRUE(labels.front().info.startsWith(c.label)) << labels.front().info.toStdString();
        thread->Terminate();
        thread->WaitFor();
        thread.reset();
    }
}

// The move from 13:59:58 by 5000 ms ends at 14:00:03, so no pass sees the due second itself. The
// event must be found by the span covered since the last pass, and its lateness of 3000 ms is
// logged.
TEST_F(EventThread, APassThatComesLateStillFiresTheEventOnce) {
    addEvent({at(14, 0, 0), "Top of hour", 21});
    start();
    pass(5000); // 13:59:58 -> 14:00:03 in one pass
    EXPECT_EQ(firedActions(), std::vector<int>{21});
    EXPECT_TRUE(hasLine("Event Top of hour was due at 14:00:00.000 and fires 3000 ms late."));
    pass(1000);
    // Longer than the ten-second refresh set in start(), so a table that is read again must not
    // bring the fired event back.
    pass(30000);
    EXPECT_EQ(firedActions(), std::vector<int>{21});
}

// The milliseconds count: 100 ms before the moment nothing fires, although the second 14:00:00 has
// begun. The second move ends at 14:00:00.600.
TEST_F(EventThread, TheEventWithMillisecondsFiresAtItsMoment) {
    addEvent({at(14, 0, 0, 500), "Half past", 31});
    start();
    pass(2400); // 14:00:00.400
    EXPECT_TRUE(firedActions().empty());
    pass(200);
    EXPECT_EQ(firedActions(), std::vector<int>{31});
}

// Wall-clock moves: each event fires once, or not at all after a jump of hours.
TEST_F(EventThread, ClockMovesFireEachEventOnceOrRestartTheWatch) {
    struct Move {
        TDateTime wall; // the wall clock after the move (the tick moves by tickMs)
        int tickMs;
    };
    struct Case {
        const char* what;
        TDateTime startAt;
        std::vector<std::pair<TDateTime, int>> events; // time, action
        std::vector<Move> moves;
        std::vector<int> fired;
        QString line;
    };
    // The tick tells how much time really passed, so the wall clock's difference from it is the
    // size of the change. In the last case the wall should read 13:59:59 after 1000 ms but reads
    // 10:59:58, hence 03:00:01 back. Changes of minutes or an hour keep the schedule: skipped
    // events are caught up and repeated times stay silent. Three hours restart it: the 14:00 and
    // 16:00 events that were jumped over never fire, and after the jump back the 11:00 event is
    // due again.
    const std::vector<Case> cases = {
        {"clock set back three minutes after the event",
         at(13, 59, 58),
         {{at(14, 0, 0), 1}, {at(13, 58, 0), 2}},
         {{at(14, 0, 1), 3000}, {at(13, 57, 1), 1000}, {at(13, 58, 30), 89000}, {at(14, 0, 5), 95000}},
         {1},
         {}},
        {"summer time begins: an hour skipped is caught up",
         at(1, 59, 58),
         {{at(2, 30, 0), 3}, {at(3, 0, 30), 4}},
         {{at(1, 59, 59), 1000}, {at(3, 0, 0), 1000}, {at(3, 0, 31), 31000}},
         {3, 4},
         {}},
        {"summer time ends: the repeated hour fires nothing again",
         at(2, 29, 58),
         {{at(2, 30, 0), 5}, {at(2, 45, 0), 6}},
         {{at(2, 45, 1), 900000 + 63000},
          {at(2, 0, 0), 1000},
          {at(2, 30, 0), 1800000},
          {at(2, 45, 2), 900000}},
         {5, 6},
         {}},
        {"a jump three hours ahead",
         at(13, 59, 58),
         {{at(14, 0, 0), 7}, {at(16, 0, 0), 8}},
         {{at(16, 59, 58), 1000}, {at(17, 0, 0), 2000}},
         {},
         "The clock moved forward by 02:59:59; the schedule restarts at"},
        {"a jump three hours back",
         at(13, 59, 58),
         {{at(11, 0, 0), 9}, {at(14, 0, 0), 10}},
         {{at(10, 59, 58), 1000}, {at(11, 0, 1), 3000}},
         {9},
         "The clock moved back by 03:00:01; the schedule restarts at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearEvents();
        for (const auto& [t, action] : c.events)
            addEvent({t, QStringLiteral("Event %1").arg(action), action});
        owner.events.clear();
        // Set before the thread starts, since the previous case left the clock wherever its last
        // move put it.
        clock.set(c.startAt);
        start();
        for (const Move& m : c.moves) {
            // The tick is moved by hand because setWall leaves it alone; setWall comes second, so
            // its settle() waits for passes that see both changes.
            clock.setTick(clock.tickCount() + std::uint32_t(m.tickMs));
            setWall(m.wall);
        }
        EXPECT_EQ(firedActions(), c.fired);
        // Only the two jumps of hours name a line. For the others an empty string means that
        // nothing is checked about the log.
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(hasLine(c.line));
        }
        thread->Terminate();
        thread->WaitFor();
        thread.reset();
    }
}

// All seven rows are due at 14:00:00 and the good one has the highest identity, so it fires only
// if none of the six before it ends the pass.
TEST_F(EventThread, RowsThatCannotBeUsedAreLoggedAndSkippedAndTheLoopGoesOn) {
    using S = EventRowSpec;
    addEvent({at(14, 0, 0), "Broken", 40, true, 0, 0, 0x0F, S::Corrupt});
    addEvent({at(14, 0, 0), "Off", 41, false});
    addEvent({at(14, 0, 0), "Expired", 42, true, 0, Day - 1});
    addEvent({at(14, 0, 0), "Not yet", 43, true, Day + 1});
    addEvent({at(14, 0, 0), "No object", 44, true, 0, 0, 0x0F, S::NoData});
    // The mode mask has one bit per operating mode. This row allows automation alone, and the
    // thread is started in live mode below.
    addEvent({at(14, 0, 0), "Auto only", 45, true, 0, 0, 1 << omAutomation});
    addEvent({at(14, 0, 0), "Good", 46});
    start(omLive);
    thread->HeartbeatMs = 1500;
    thread->SetHeartbeat(true);
    pass(2000);
    EXPECT_EQ(firedActions(), std::vector<int>{46});
    EXPECT_TRUE(hasLine("Event Broken object could not be loaded"));
    EXPECT_TRUE(hasLine("Event Off is disabled.  The event was skipped."));
    EXPECT_TRUE(hasLine("Event Expired is not valid for this date. The event was skipped."));
    EXPECT_TRUE(hasLine("Event Not yet is not valid for this date. The event was skipped."));
    EXPECT_TRUE(hasLine("Event No object does not have a valid event object. The event was skipped."));
    EXPECT_TRUE(hasLine("Event Auto only was skipped.  Reason: Not valid for current Mode: Live Mode."));
    // The loop goes on: heartbeats keep coming.
    pass(1000);
    pass(1000);
    EXPECT_GE(owner.eventsOfKind(emkHeartbeat).size(), 1u);
    EXPECT_EQ(owner.eventsOfKind(emkHeartbeat).front().info, "Heartbeat triggered.");
}

TEST_F(EventThread, TheHeartbeatIsMeasuredOnTheTickAcrossItsWrap) {
    // This is 256 ms before a 32-bit tick wraps. After 900 ms it reads 644, and only an unsigned
    // difference still gives 900. The next move makes it 1100, past the interval of 1000, and 500
    // more stay below a second beat.
    clock.setTick(0xFFFFFF00u);
    start();
    thread->HeartbeatMs = 1000;
    thread->SetHeartbeat(true);
    pass(900);
    EXPECT_TRUE(owner.eventsOfKind(emkHeartbeat).empty());
    pass(200); // the tick wrapped
    EXPECT_EQ(owner.eventsOfKind(emkHeartbeat).size(), 1u);
    pass(500);
    EXPECT_EQ(owner.eventsOfKind(emkHeartbeat).size(), 1u);
}

TEST_F(EventThread, TheDirectiveWatchFiresOnceAndANewTimeRearmsIt) {
    clock.set(at(12, 29, 59));
    start();
    // The milliseconds are dropped when the time is set. If they were kept, the pass at
    // 12:30:00.200 would come too early for 12:30:00.400 and fire nothing.
    thread->SetDirectiveTime(at(12, 30, 0, 400));
    EXPECT_EQ(thread->DirectiveTime(), at(12, 30, 0));
    pass(800);
    EXPECT_TRUE(owner.eventsOfKind(emkTrigger).empty());
    pass(400); // 12:30:00.200
    auto triggers = owner.eventsOfKind(emkTrigger);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].info, "Log Directive triggered.");
    EXPECT_EQ(triggers[0].directiveTime, at(12, 30, 0));
    thread->SetDirectiveTime(at(12, 30, 0));
    pass(100);
    pass(1000);
    EXPECT_EQ(owner.eventsOfKind(emkTrigger).size(), 1u) << "the same time again does not re-arm";
    // A different time clears the fired state at once, before any pass. The 58000 ms that follow
    // end at 12:30:59.300, still short of it.
    thread->SetDirectiveTime(at(12, 31, 0));
    EXPECT_FALSE(thread->DirectiveFired());
    pass(58000);
    EXPECT_EQ(owner.eventsOfKind(emkTrigger).size(), 1u);
    pass(1000); // 12:31:00.300, a pass that covers the moment
    triggers = owner.eventsOfKind(emkTrigger);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[1].directiveTime, at(12, 31, 0));
}

TEST_F(EventThread, AnEmptyTableSaysSoAtOnce) {
    start();
    EXPECT_EQ(lastLabel(), "There are no scheduled events.");
    EXPECT_TRUE(hasLine("Events table is empty."));
    // A row added later shows after the next refresh.
    addEvent({at(18, 0, 0), "Evening", 50});
    // Just over the ten-second refresh interval, so the table is read again and the new row found.
    pass(11000);
    EXPECT_EQ(lastLabel(), "6:00:00 PM Evening [ID: 1]");
}

TEST_F(EventThread, WithoutTheDatabaseTheWatchAndHeartbeatStillRunAndTheEndIsAFailure) {
    // Set up by hand instead of with start(), which would name the database. The ready event must
    // still be signalled, and the heartbeat must run although no table was opened.
    thread = std::make_unique<TcvEventThread>();
    thread->OwnerHandle = &owner;
    thread->LogThread = &writer;
    thread->ReadyEvent = &ready;
    thread->HeartbeatMs = 500;
    thread->SetHeartbeat(true);
    thread->Resume();
    ASSERT_TRUE(ready.wait(5000));
    settle();
    pass(600);
    thread->Terminate();
    thread->WaitFor();
    QCoreApplication::processEvents();
    ASSERT_FALSE(owner.events.empty());
    EXPECT_EQ(owner.events.front().kind, emkDBError);
    EXPECT_EQ(owner.eventsOfKind(emkHeartbeat).size(), 1u);
    // Guards the index below: with fewer than two events the unsigned size() - 2 would wrap.
    ASSERT_GE(owner.events.size(), 2u);
    EXPECT_EQ(owner.events[owner.events.size() - 2].kind, emkFailure);
    EXPECT_EQ(owner.events.back().kind, emkExecutionComplete);
    EXPECT_TRUE(owner.events.back().info.endsWith("Events thread execution complete."));
    thread.reset();
}

TEST_F(EventThread, RefreshTimeLimits) {
    // Never resumed; the setter is called directly and needs only the log.
    TcvEventThread t;
    t.LogThread = &writer;
    struct Case {
        int minutes, seconds;
        QString line;
        TDateTime interval;
    };
    // Each part is checked alone, and a bad one falls back to its own default while the other
    // stays: 75:05 becomes 00:05 and 2:90 becomes 2:20. Zero for both gives 20 seconds.
    const std::vector<Case> cases = {
        {0, 0, "Database refresh time cannot be set to zero.", EncodeTime(0, 0, 20, 0)},
        {0, 10, "Events table refresh interval updated: 00:10.", EncodeTime(0, 0, 10, 0)},
        {75, 5, "Database refresh minutes value [75] out of range, set to default [0].",
         EncodeTime(0, 0, 5, 0)},
        {2, 90, "Database refresh seconds value [90] out of range, set to default [20].",
         EncodeTime(0, 2, 20, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        t.SetRefreshTime(c.minutes, c.seconds);
        EXPECT_TRUE(hasLine(c.line));
        // Intervals are fractions of a day, so the tolerance of 1e-9 is about 0.09 ms.
        EXPECT_NEAR(t.RefreshInterval(), c.interval, 1e-9);
    }
}

} // namespace
