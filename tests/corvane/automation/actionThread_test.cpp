// The action thread on a real embedded database with real threads: the walk of a task list,
// timers and their termination, the mode a task is tested against, the Start Play hand-shake,
// nested actions and the guard against an action that nests itself, what counts as a failed
// action, switcher tasks against the scripted switcher, and the audit records of each step.

#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/automation/cvCOMThread.h"
#include "corvane/automation/pvSwitchers.h"
#include "platform/clock.h"
#include "switcherSim.h"
#include "threadFixture.h"

#include <optional>

using namespace automation;
using namespace threadtest;
using namespace std::chrono_literals;

namespace {

// One audit record flattened for comparison: the text fields are already decoded to QString, and
// name holds the record's recNo text, which is the task or action name the tests search by.
struct AuditSeen {
    int kind;
    int status;
    QString relay;
    QString desc;
    QString name;
    QString channel;
};

// Adds an audit queue to the thread fixture. Each test builds tasks first, then an action whose
// lines refer to them by ID, then the thread through make(), and finally reads the owner's
// messages, the log lines and the pending audit records.
class ActionThread : public ThreadFixture {
protected:
    // Builds a thread that is wired up but not started. The task list is parsed from the action
    // row here, so the lines of the action must be final before the call. SwitcherThread is left
    // unset; a test that needs one assigns it before running. The row check is EXPECT_TRUE because
    // an ASSERT cannot return from a function with a result.
    std::unique_ptr<TcvActionThread> make(int actionID, std::uint8_t mode = omLive) {
        database::TDbTable& a = nexus->nxTblActionsSearch;
        a.Refresh();
        EXPECT_TRUE(a.Locate("ActionID", actionID));
        auto t = std::make_unique<TcvActionThread>(database::taskListFromData(a.AsBytes("Data")));
        t->ActionName = a.AsString("ActionName");
        t->ActionID = actionID;
        t->ServerEngine = nexus->ServerEngine();
        t->AliasName = nexus->AliasName();
        t->AliasPath = nexus->AliasPath();
        t->OwnerHandle = &owner;
        t->LogThread = &writer;
        t->AuditThread = &audit;
        t->SetOpMode(mode);
        return t;
    }
    // Runs the thread to its last message.
    void run(TcvActionThread& t, int ms = 10000) {
        // The wait ends on any amkExecutionComplete already in owner.actions, so a test that runs
        // a second thread must clear that list first. A timeout leaves this helper before WaitFor,
        // so a stuck thread is reported rather than joined here.
        t.Resume();
        ASSERT_TRUE(waitFor([&] { return owner.hasActionKind(amkExecutionComplete); }, ms));
        t.WaitFor();
    }
    bool failed() const { return owner.hasActionKind(amkActionFail); }
    std::vector<AuditSeen> audits() const {
        std::vector<AuditSeen> out;
        for (const formats::TAdtObject& o : audit.PendingRecords()) {
            const formats::TRiboAuditRec& r = o.Rec;
            // The channel is a fixed-size character array, so the length is bounded at 11 in case
            // no terminator lies within it.
            out.push_back({r.Kind, r.Status, r.relayText(), r.descText(), r.recNoText(),
                           QString::fromLatin1(r.Channel.data(), int(qstrnlen(r.Channel.data(), 11)))});
        }
        return out;
    }
    // Returns the first record that matches, or null; an empty name matches every name. The result
    // points into a static copy that the next call replaces, so finish with one record before
    // looking up another.
    const AuditSeen* findAudit(const QString& desc, const QString& name = {}) const {
        static std::vector<AuditSeen> keep;
        keep = audits();
        for (const AuditSeen& a : keep)
            if (a.desc == desc && (name.isEmpty() || a.name == name))
                return &a;
        return nullptr;
    }

    static std::unique_ptr<TpvTimer> timer(int ms) {
        auto t = std::make_unique<TpvTimer>();
        // ValidModes is a bit mask with one bit per mode number, so 0x0F admits modes 0 to 3 and
        // keeps the mode test out of the way.
        t->ValidModes = 0x0F;
        t->Duration = MsToDateTime(ms);
        return t;
    }
    static std::unique_ptr<TpvSetMode> setMode(std::uint8_t mode) {
        auto m = std::make_unique<TpvSetMode>();
        m->ValidModes = 0x0F;
        // Unlike ValidModes, this is the mode number itself and not a bit.
        m->Mode = mode;
        return m;
    }
    // Passing a single bit, such as 1u << omAutomation, gives a task that is skipped in every
    // other mode.
    static std::unique_ptr<TpvSetVoice> voice(std::uint8_t validModes = 0x0F) {
        auto v = std::make_unique<TpvSetVoice>();
        v->ValidModes = validModes;
        v->Voice = QStringLiteral("02");
        return v;
    }

    formats::TpvAuditRptThread audit;
};

TEST_F(ActionThread, TimerThenSetModePostsTheModeAfterTheWaitAndCompletes) {
    const int tTimer = addTask("Wait", *timer(300));
    const int tMode = addTask("Go auto", *setMode(omAutomation));
    const int a = addAction("Morning", {line("Wait", tTimer), line("Go auto", tMode)});
    auto t = make(a);
    // Taken before the thread starts and on the same clock as atMs, so the measured gap can be
    // longer than the timer but not shorter.
    const qint64 started = owner.clock.elapsed();
    run(*t);

    // The timer is handled inside the thread and posts no task message, so the mode change stands
    // alone in the list.
    ASSERT_EQ(owner.actionTasks(), std::vector<QString>{"SetOpMode"});
    for (const Owner::Action& m : owner.actions) {
        if (m.kind == amkTask) {
            EXPECT_GE(m.atMs - started, 300);
            EXPECT_EQ(m.taskType, ttSetMode);
            EXPECT_EQ(m.taskName, "Go auto");
        }
    }
    const QString prefix = QStringLiteral("[TcvActionThread: %1] ").arg(t->ThreadID());
    EXPECT_TRUE(owner.hasActionKind(amkOK));
    EXPECT_TRUE(owner.hasActionKind(amkSuccess));
    // The completion message must be the last one posted, and its info is the bare prefix with no
    // text after it.
    EXPECT_EQ(owner.actions.back().info, prefix);
    EXPECT_TRUE(hasLine(prefix + QStringLiteral("Wait (ID %1): Timer start. [00:00:00.300]").arg(tTimer)));
    EXPECT_TRUE(hasLine(QStringLiteral("Wait (ID %1): Timer end.").arg(tTimer)));
    EXPECT_TRUE(
        hasLine(QStringLiteral("Go auto (ID %1): Local context Mode updated: Automation Mode").arg(tMode)));
    EXPECT_TRUE(hasLine("Morning: Completed processing Action task list."));
    // The mode set by the task also remains as the thread's own mode after the walk.
    EXPECT_EQ(t->OpMode(), omAutomation);

    const AuditSeen* start = findAudit("Task Start", "Wait");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, formats::akRelayOn);
    EXPECT_EQ(start->status, formats::asTxnStarted);
    // For a task the relay text carries the task ID, while the completed action further down
    // leaves it empty.
    EXPECT_EQ(start->relay, QString::number(tTimer));
    const AuditSeen* done = findAudit("Action Completed", "Morning");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->status, formats::asOk);
    EXPECT_EQ(done->relay, "");
    // Set Mode writes no record of its own.
    EXPECT_EQ(findAudit("Task Start", "Go auto"), nullptr);
}

// A 20 second timer against a 3 second limit for completion: the test can pass only if Terminate
// cuts the wait short.
TEST_F(ActionThread, TerminatingDuringATimerEndsTheWalkAtTheNextLine) {
    const int tTimer = addTask("Long wait", *timer(20000));
    const int tMode = addTask("Go auto", *setMode(omAutomation));
    const int a = addAction("Closing", {line("Long wait", tTimer), line("Go auto", tMode)});
    auto t = make(a);
    t->Resume();
    // Terminating before the timer has begun would test a different path, so the log line is
    // awaited first. This is also why run() is not used here.
    ASSERT_TRUE(waitFor([&] { return hasLine("Timer start."); }));
    t->Terminate();
    ASSERT_TRUE(waitFor([&] { return owner.hasActionKind(amkExecutionComplete); }, 3000));
    t->WaitFor();

    EXPECT_TRUE(owner.actionTasks().empty());
    EXPECT_TRUE(hasLine(QStringLiteral("Long wait (ID %1): Timer termintated prematurely.").arg(tTimer)));
    // The last task named is still the timer, because the second line was not begun.
    EXPECT_TRUE(
        hasLine(QStringLiteral("Closing: List processing incomplete. Thread terminated. [Last Task: %1 "
                               "Task Index: 1 List Count: 2")
                    .arg(tTimer)));
    const AuditSeen* term = findAudit("Action Terminated", "Closing");
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->status, formats::asNotCompleted);
    EXPECT_EQ(findAudit("Action Completed"), nullptr);
}

TEST_F(ActionThread, SetModeChangesTheModeLaterTasksOfTheActionAreTestedAgainst) {
    // The same task row is used by two lines, so the mode in force is the only thing that differs
    // between its two outcomes.
    const int tVoiceAuto = addTask("Auto voice", *voice(1u << omAutomation));
    const int tMode = addTask("Go auto", *setMode(omAutomation));
    // The first voice task runs before the mode change and is skipped; the second after it.
    const int a = addAction(
        "Switch", {line("Auto voice", tVoiceAuto), line("Go auto", tMode), line("Auto voice", tVoiceAuto)});
    auto t = make(a, omLive);
    run(*t);

    EXPECT_EQ(owner.actionTasks(), (std::vector<QString>{"SetOpMode", "SetVoice"}));
    EXPECT_TRUE(hasLine(QStringLiteral("Auto voice (ID %1): Skipped. Not valid for current Mode: Live Mode.")
                            .arg(tVoiceAuto)));
    // Both records carry the same name, so findAudit would only show the first. Collecting the
    // statuses in order shows the skip before the mode change and the start after it.
    std::vector<int> statuses;
    for (const AuditSeen& s : audits())
        if (s.name == "Auto voice")
            statuses.push_back(s.status);
    EXPECT_EQ(statuses, (std::vector<int>{formats::asIgnored, formats::asTxnStarted}));
    EXPECT_FALSE(failed()) << "a skip is not a failure";
}

// Lines are resolved by the task ID they carry. A lookup by name could not tell these two rows
// apart and would not give SetVoice followed by StopPlay.
TEST_F(ActionThread, EachLineRunsItsOwnTaskEvenWhenTwoLinesShareAName) {
    auto v1 = voice();
    v1->Voice = "01";
    const int first = addTask("Voice", *v1);
    TpvStopPlay stop;
    stop.ValidModes = 0x0F;
    const int second = addTask("Voice", stop);
    const int a = addAction("Same names", {line("Voice", first), line("Voice", second)});
    auto t = make(a);
    run(*t);
    EXPECT_EQ(owner.actionTasks(), (std::vector<QString>{"SetVoice", "StopPlay"}));
}

// What ends an action "failed." and what does not.
TEST_F(ActionThread, FailuresAndSkipsOfTheSteps) {
    // lines is a function so that the task rows of a case are created in its own turn of the loop.
    // expectedLine is a fragment of a log line, and failed says whether the action must end with
    // amkActionFail or amkSuccess.
    struct Case {
        const char* what;
        std::function<QStringList()> lines;
        QString expectedLine;
        bool failed;
    };
    const std::vector<Case> cases = {
        {"a missing task", [] { return QStringList{line("Gone", 4242)}; },
         "Task 4242 not found in Tasks table.", true},
        {"a task row without data",
         [this] { return QStringList{line("Empty", addTaskRow("Empty", ttSetVoice, {}, false))}; },
         "has no data.", true},
        {"a task whose object cannot be loaded",
         [this] {
             // The voice text claims more bytes than the stream holds.
             QByteArray data = TaskObjectData(*voice());
             // Byte six from the end becomes 127. The offset depends on the two-character text set
             // in voice(); a voice text of another length would need another offset.
             data[data.size() - 6] = char(0x7f);
             return QStringList{line("Broken", addTaskRow("Broken", ttSetVoice, data))};
         },
         "object could not be loaded from database.", true},
        {"a switcher task without its COM thread",
         [this] {
             // make() assigns no switcher thread, so the task has nothing to send through and must
             // fail before any device is involved.
             TpvDOutUpdate d;
             d.ValidModes = 0x0F;
             d.SwitcherType = 0;
             return QStringList{line("Pulse", addTask("Pulse", d))};
         },
         "No COM thread is assigned.", true},
        {"a command without the external-control thread",
         [this] {
             TpvSendCommand c;
             c.ValidModes = 0x0F;
             c.Command = "GO";
             return QStringList{line("Cmd", addTask("Cmd", c))};
         },
         "No external control COM thread is assigned.", true},
        {"a nested action that does not exist",
         [this] {
             TpvFunction f;
             f.ValidModes = 0x0F;
             f.ActionID = 9999;
             return QStringList{line("Nest", addTask("Nest", f))};
         },
         "ActionID 9999 could not be found.", true},
        {"a line without a task identity", [] { return QStringList{"Nothing here"}; },
         "holds no task identity", true},
        {"a task not valid in the mode",
         [this] { return QStringList{line("Auto only", addTask("Auto only", *voice(1u << omAutomation)))}; },
         "Skipped. Not valid for current Mode: Live Mode.", false},
        {"a clock task out of its drift",
         [this] {
             TpvSetClock c;
             c.ValidModes = 0x0F;
             c.AllowedDrift = 0;
             // Half an hour away, wrapped to stay within 0 to 59: at minute 45 the target is 15.
             // That is outside a drift of 0 even if the minute turns before the task runs.
             c.Minute = std::int16_t((platform::DecodeTime(platform::Now()).minute + 30) % 60);
             return QStringList{line("Clock", addTask("Clock", c))};
         },
         "[SetClock]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the completion message of the previous case would satisfy run() at once,
        // and its failure would be counted for this case too.
        owner.actions.clear();
        // The description doubles as the action name, cut to 30 characters: "a switcher task
        // without its COM thread" becomes "a switcher task without its CO".
        const int a = addAction(QString::fromLatin1(c.what).left(30), c.lines());
        auto t = make(a);
        run(*t);
        EXPECT_TRUE(hasLine(c.expectedLine));
        EXPECT_EQ(failed(), c.failed);
        // In each of these cases success and failure exclude one another, so a skipped step still
        // ends in amkSuccess.
        EXPECT_EQ(owner.hasActionKind(amkSuccess), !c.failed);
    }
    // Audit records are not cleared between the cases, so they can be looked up after the loop. A
    // missing task has no name to record; a placeholder stands in for it and the relay text keeps
    // the ID.
    const AuditSeen* missing = findAudit("Task Missing", "<Missing Task>");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->status, formats::asNotCompleted);
    EXPECT_EQ(missing->relay, "4242");
    const AuditSeen* noCom = findAudit("No device communication.", "Pulse");
    ASSERT_NE(noCom, nullptr);
    EXPECT_EQ(noCom->kind, formats::akPcToSw);
    EXPECT_EQ(noCom->status, formats::asNotCompleted);
}

TEST_F(ActionThread, NestedActionsRunInsideTheThreadAndAnActionOnThePathIsNotEntered) {
    const int tVoice = addTask("Voice", *voice());
    const int emptyAction = addAction("Nothing", {});
    const int inner = addAction("Inner", {line("Voice", tVoice)});
    // Outer starts out empty because the calls form a cycle: a function task needs the ID of the
    // action it calls, and that ID exists only once the action has been added. The real lines
    // follow through setActionLines, before make() reads them.
    const int outer = addAction("Outer", {});
    const auto function = [this](const QString& name, int actionID) {
        TpvFunction f;
        f.ValidModes = 0x0F;
        f.ActionID = actionID;
        return addTask(name, f);
    };
    const int callEmpty = function("Call empty", emptyAction);
    const int callInner = function("Call inner", inner);
    const int callOuter = function("Call outer", outer);
    // Outer runs Inner, which ends by calling Outer again.
    setActionLines(inner, {line("Voice", tVoice), line("Call outer", callOuter)});
    setActionLines(outer,
                   {line("Call empty", callEmpty), line("Call inner", callInner), line("Voice", tVoice)});

    auto t = make(outer);
    run(*t);
    // One SetVoice comes from Inner and one from Outer's last line. Neither the empty action nor
    // the refused call back to Outer stops the walk of the list that made the call.
    EXPECT_EQ(owner.actionTasks(), (std::vector<QString>{"SetVoice", "SetVoice"}));
    EXPECT_TRUE(hasLine(QStringLiteral("Action %1 nests itself; not run.").arg(outer)));
    // A second start line would mean Outer had been entered again from Inner.
    EXPECT_EQ(countLines("Outer: Processing Action task list."), 1);
    EXPECT_TRUE(hasLine("Inner: Completed processing Action task list."));
    EXPECT_TRUE(failed());

    const AuditSeen* none = findAudit("<Action: No Tasks>", "Nothing");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->status, formats::asNotCompleted);
    EXPECT_EQ(none->relay, QString::number(emptyAction));
    // The refused call is audited under the name of the action that was not entered, with a status
    // that sets it apart from a start that went ahead.
    const AuditSeen* self = findAudit("Action Start", "Outer");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->status, formats::asNotCompleted);
}

// The thread posts StartPlay, blocks until BreakEvent is set, then waits for BreakDuration before
// it takes the next line. The callback plays the owner's part in this exchange and must be in
// place before the thread runs.
TEST_F(ActionThread, StartPlayWaitsForTheReleaseAndThenTheBreakDuration) {
    TpvStartPlay play;
    play.ValidModes = 0x0F;
    const int tPlay = addTask("Play", play);
    const int tVoice = addTask("Voice", *voice());
    const int a = addAction("Break", {line("Play", tPlay), line("Voice", tVoice)});
    auto t = make(a);
    qint64 releasedAt = 0;
    owner.onAction = [&](const Owner::Action& m) {
        if (m.kind == amkTask && m.info == "StartPlay") {
            std::this_thread::sleep_for(100ms);
            // The duration has to be stored before the event is set, since the thread may read it
            // as soon as it wakes. releasedAt is taken before the set as well, so the 250 ms lower
            // bound holds however quickly the thread continues.
            t->BreakDuration = MsToDateTime(250);
            releasedAt = owner.clock.elapsed();
            t->BreakEvent.set();
        }
    };
    run(*t);
    ASSERT_EQ(owner.actionTasks(), (std::vector<QString>{"StartPlay", "SetVoice"}));
    EXPECT_GE(owner.actions.back().atMs, releasedAt);
    for (const Owner::Action& m : owner.actions) {
        if (m.info == "SetVoice") {
            EXPECT_GE(m.atMs - releasedAt, 250);
        }
    }
    EXPECT_TRUE(hasLine(QStringLiteral("Play (ID %1): StartPlay duration 00:00:00.250").arg(tPlay)));
    EXPECT_TRUE(hasLine("StartPlay Timer end."));
}

TEST_F(ActionThread, AStartPlayNeverReleasedGivesUpAndTheActionGoesOn) {
    TpvStartPlay play;
    play.ValidModes = 0x0F;
    const int tPlay = addTask("Play", play);
    const int tVoice = addTask("Voice", *voice());
    const int a = addAction("Unreleased", {line("Play", tPlay), line("Voice", tVoice)});
    auto t = make(a);
    // Nothing sets BreakEvent in this test, so the limit alone ends the wait. It is given in
    // milliseconds and logged in seconds: 1000 appears as 1. It must stay well below the 10
    // seconds that run() allows.
    t->StartPlayReleaseLimitMs = 1000;
    run(*t);
    EXPECT_EQ(owner.actionTasks(), (std::vector<QString>{"StartPlay", "SetVoice"}));
    EXPECT_TRUE(hasLine(QStringLiteral("Play (ID %1): StartPlay not released after 1 seconds.").arg(tPlay)));
}

// Covers the path from a task through the COM thread to the bytes at the port, first with a
// working port and then with one that cannot be opened.
TEST_F(ActionThread, SwitcherTasksReachTheSwitcherByteExactAndAreAuditedAfterTheSend) {
    testsupport::TSwitcherSim sim;
    ASSERT_TRUE(sim.isOpen());
    TcvCOMThread com;
    com.PortDevice = sim.deviceName();
    com.LogThread = &writer;
    com.Resume();
    // Gives the COM thread time to open the port before the first task sends.
    std::this_thread::sleep_for(200ms);

    TpvDOutUpdate pulse;
    pulse.ValidModes = 0x0F;
    pulse.SwitcherType = swtSS82;
    pulse.DOut = 3;
    const int tPulse = addTask("Pulse", pulse);
    TpvSwitcherUpdate upd;
    upd.ValidModes = 0x0F;
    upd.SwitcherType = swtSS82;
    upd.ChannelSets = {{1, 3, 1}, {2, 5, 0}};
    const int tUpd = addTask("Route", upd);
    const int a = addAction("Switching", {line("Pulse", tPulse), line("Route", tUpd)});
    auto t = make(a);
    t->SwitcherThread = &com;
    run(*t);

    // The action can complete before its bytes have arrived, so the end of the last command is
    // awaited before the whole traffic is compared. Output 3 gives *0OR3P, and the two channel
    // sets follow in one string closed by *0SL.
    ASSERT_TRUE(sim.waitForReceived("*0034*0057*0SL", 3s)) << sim.received().toStdString();
    EXPECT_EQ(sim.received(), QByteArray("*0OR3P*0034*0057*0SL"));
    EXPECT_FALSE(failed());
    // Other records may carry the task's name, so the kind is matched too. The record is copied
    // out because audits() returns a temporary list that ends with the loop.
    std::optional<AuditSeen> dout;
    for (const AuditSeen& s : audits())
        if (s.name == "Pulse" && s.kind == formats::akPcToSw)
            dout = s;
    ASSERT_TRUE(dout.has_value());
    EXPECT_EQ(dout->status, formats::asTxnStarted);
    EXPECT_EQ(dout->channel, DOutDeviceCode(3));
    EXPECT_TRUE(hasLine(QStringLiteral("Route (ID %1): Switcher Update finish. [*0034*0057*0SL]").arg(tUpd)));

    // A port that is not open refuses the send: the record says so and the action failed.
    com.PostQuit();
    // The quit request comes before the wait, because the COM thread keeps serving its port until
    // told to stop.
    com.WaitFor();
    TcvCOMThread closed;
    closed.PortDevice = home.filePath("no-such-port");
    closed.LogThread = &writer;
    closed.Resume();
    std::this_thread::sleep_for(200ms);
    // The messages of the first run include a completion, which would end the next run() before
    // the refused send had happened.
    owner.actions.clear();
    const int b = addAction("Refused", {line("Pulse", tPulse)});
    auto t2 = make(b);
    t2->SwitcherThread = &closed;
    run(*t2);
    EXPECT_TRUE(failed());
    // The first run also audited Pulse with this kind, but as asTxnStarted. Filtering on
    // asNotCompleted leaves just the refused send.
    int refused = 0;
    for (const AuditSeen& s : audits())
        if (s.name == "Pulse" && s.kind == formats::akPcToSw && s.status == formats::asNotCompleted)
            ++refused;
    EXPECT_EQ(refused, 1);
    closed.PostQuit();
    closed.WaitFor();
}

TEST_F(ActionThread, WithoutTheDatabaseNoTaskRunsAndTheActionFails) {
    const int tVoice = addTask("Voice", *voice());
    const int a = addAction("No db", {line("Voice", tVoice)});
    auto t = make(a);
    // Dropped after make(), so the thread already holds its task list but cannot look up the tasks
    // in it. Only the thread's own reference goes; the fixture keeps its database.
    t->ServerEngine.reset();
    run(*t);
    EXPECT_TRUE(owner.actionTasks().empty());
    EXPECT_TRUE(owner.hasActionKind(amkDBError));
    EXPECT_TRUE(failed());
    EXPECT_TRUE(hasLine("No db: Task list could not be processed."));
}

TEST_F(ActionThread, SetOpModeIsLoggedOnlyOnceTheThreadRuns) {
    // The timer keeps the thread alive for 400 ms, which is the window for changing the mode from
    // outside while it runs.
    const int tTimer = addTask("Wait", *timer(400));
    const int a = addAction("Modes", {line("Wait", tTimer)});
    auto t = make(a, omLive);
    t->SetOpMode(omSatellite);
    EXPECT_FALSE(hasLine("cvOpMode updated to"));
    t->Resume();
    // Ensures the thread is past its start, so that a missing log line below means an unchanged
    // mode and not a thread that was not yet running.
    ASSERT_TRUE(waitFor([&] { return hasLine("Timer start."); }));
    t->SetOpMode(omSatellite); // unchanged: nothing
    t->SetOpMode(omAutomation);
    ASSERT_TRUE(waitFor([&] { return owner.hasActionKind(amkExecutionComplete); }));
    t->WaitFor();
    EXPECT_EQ(countLines("cvOpMode updated to Automation Mode."), 1);
    // With the count above, this shows that the automation line is the only one: neither the
    // change before the start nor the repeated satellite mode was logged.
    EXPECT_EQ(countLines("cvOpMode updated to"), 1);
}

} // namespace
