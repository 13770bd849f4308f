// The main window's side of the automation in the test's own process, with the engine's place
// taken by the test's peer: directive triggers of every code and mark in each mode, compared
// with the time they fired for, and the tasks an action thread hands the window (play from a
// cart list, stops by cart), with the lines they write and the commands on the wire.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRiboGenLog.h"
#include "common/ui/genericSplash.h"
#include "corvane/automation/pvTaskObject.h"
#include "corvane/logedit/logArrays.h"
#include "corvane/onair/CartObj.h"
#include "corvane/onair/automationRunning.h"
#include "corvane/onair/automationWindows.h"
#include "onAirWindowTest.h"

#include <QLabel>
#include <QListWidget>

using namespace onairtest;
using namespace automation;

namespace {

// Fixture shared by all tests here. Its helpers build a one-directive log, put tasks and actions
// into the form's own tables, and wait for action threads to end. A test stores its tasks first,
// because an action's data refers to them by the IDs that addTask returns, and it calls start()
// before any helper that uses the form or the loaded log.
class Automation : public OnAirWindowTest {
protected:
    // A log: the information line, a cart at 06:00 (index 1), the directive at 06:00 (index 2),
    // a cart after it (index 3).
    static QByteArray directiveLog(const QByteArray& directive) {
        // The information line is index 0, so the fixed indexes 1 to 3 hold only while the
        // directive passed in is exactly one record. The tests trigger index 2 and expect cart
        // 1002 at index 3.
        return infoLine() + cartLine("0600", "01", "1001", "FIRST CART") + directive +
               cartLine("0600", "02", "1002", "SECOND CART") + noteLine("0601", "End");
    }
    // The moment the directive at the index of today's log is due, as the log holds it.
    double directiveTime(int index) {
        const formats::TRiboLogArray& log = *logs().arrays().today();
        // The item's time counts seconds of the day and is turned into a fraction of a day: 06:00
        // is 21600 seconds, and 21600 / 86400 gives kDay + 0.25.
        return kDay + double(formats::TpvRiboGenLog::fGetItemTime(log[size_t(index)])) / 86400;
    }
    QStringList lines() { return eventLog(); }
    static bool has(const QStringList& lines, const QString& part) {
        // A match on part of a line is enough, so the expected texts can leave out whatever else
        // the line holds.
        for (const QString& l : lines)
            if (l.contains(part))
                return true;
        return false;
    }

    // Writes the task to the form's own table, with its type beside the serialized object, and
    // reads the TaskID back from the posted record. The checks are EXPECT because gtest's ASSERT
    // macros need a function returning void.
    int addTask(const QString& name, const TpvTaskObject& task) {
        database::TDbTable& t = form->DMNexus()->nxTblTasks;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("TaskName", name);
        t.SetFieldValue("TaskType", task.TaskType);
        t.SetFieldValue("Data", TaskObjectData(task));
        EXPECT_TRUE(t.Post());
        return t.AsInteger("TaskID");
    }
    // The task lines carry the TaskIDs, so the tasks must be in their table before the action that
    // lists them. The ActionID returned is what pCreateActionThread takes.
    int addAction(const QString& name, const QStringList& taskLines) {
        database::TDbTable& t = form->DMNexus()->nxTblActions;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("ActionName", name);
        t.SetFieldValue("Data", database::taskListToData(taskLines));
        EXPECT_TRUE(t.Post());
        return t.AsInteger("ActionID");
    }
    // Waits up to ten seconds for the list of running actions to empty. It says nothing about
    // whether the tasks succeeded, and it is true at once if no action is running, so callers also
    // check the commands sent and the log lines.
    bool actionsDone() {
        return waitUntil([&] { return form->AutomationRunning()->runningNames().isEmpty(); }, 10000);
    }
};

// One trigger per case: the directive line, the mode, whether the trigger's time matches the
// directive's; the line it writes, the command it sends (empty: none) and Next-To-Play after it.
TEST_F(Automation, DirectiveTriggersByCodeMarkModeAndTime) {
    struct Case {
        const char* what;
        QByteArray directive;
        int mode;
        bool matches;
        QString line;
        QString command;
    };
    // Builds a directive at 06:00 from pairs of field number and text. In the cases below field 1
    // holds the code, field 8 the cart, field 3 the number of an action to execute, and field 27
    // the text with the mark.
    const auto D = [](std::initializer_list<std::pair<int, const char*>> f) {
        return logLine('D', "0600", f);
    };
    // The same code can run in one mode and be refused in another: play cart is sent in satellite
    // and ignored in automation. A voice is always two digits, so V$7 becomes 07 and V$123 becomes
    // 12. Hard sync sends 1002 because it moves Next-To-Play to the cart after the directive.
    const std::vector<Case> cases = {
        {"play cart in satellite", D({{1, "PC"}, {3, "00003"}, {8, "3001"}, {12, "JING"}, {27, "JINGLE"}}),
         onair::omSatellite, true, "Play CartDirective: Executing play of 3001", "5P30010"},
        {"play cart in automation", D({{1, "PC"}, {8, "3001"}}), onair::omAutomation, true,
         "Play CartDirective: Ignored. Automation mode is not supported.", ""},
        {"play cart a second late", D({{1, "PC"}, {8, "3001"}}), onair::omSatellite, false,
         "pProcessDirectiveTrigger: PlayCart Directive ignored because of time mismatch.", ""},
        {"play cart of two characters", D({{1, "PC"}, {8, "30"}}), onair::omSatellite, true,
         "Play Cart Directive Aborted: Invalid cart number: 30", ""},
        {"load window voice of one digit", D({{1, "LW"}, {3, "99"}, {27, "V$7"}}), onair::omAutomation, true,
         "Current Voice updated to: 07", ""},
        {"load window voice of three digits", D({{1, "LW"}, {3, "99"}, {27, "V$123"}}), onair::omAutomation,
         true, "Current Voice updated to: 12", ""},
        {"load window a second late", D({{1, "LW"}, {3, "99"}, {27, "V$7"}}), onair::omAutomation, false,
         "pProcessDirectiveTrigger: Load Window ignored because of time mismatch.", ""},
        {"execute function without a number", D({{1, "PV"}}), onair::omAutomation, true,
         "GetRelayNo Failed: ", ""},
        {"execute function of a missing action", D({{1, "PV"}, {3, "0999"}}), onair::omAutomation, true,
         "Execute Function Directive: Aborted. Action 999 does not exist.", ""},
        {"execute function in live", D({{1, "PV"}, {3, "0999"}}), onair::omLive, true,
         "Execute Function Directive: Ignored. Live mode is not supported.", ""},
        {"cast-off of a load required", D({{1, "LR"}, {3, "00006"}, {27, "$"}}), onair::omAutomation, true,
         "Load Required:Cast-Off Directive: NextToPlay updated.", ""},
        {"cast-off of a load play in automation", D({{1, "LP"}, {3, "00006"}, {27, "$"}}),
         onair::omAutomation, true, "Load Play Directive: Ignored. Automation mode is not supported.", ""},
        {"hard sync of a load required", D({{1, "LR"}, {3, "00006"}, {27, "!"}}), onair::omAutomation, true,
         "Load Required:Hard Sync Directive: NextToPlay updated. [pDoHardSync]", "5P1002"},
        {"hard sync a second late", D({{1, "LR"}, {3, "00006"}, {27, "!"}}), onair::omAutomation, false,
         "pProcessDirectiveTrigger: Hard Sync Directive ignored because of time mismatch.", ""},
        {"suspend automation", D({{1, "LR"}, {3, "00006"}, {27, "^"}}), onair::omAutomation, true,
         "Load Required:Suspend Automation Directive: Auto-Segue turned OFF.", ""},
        {"time-approximate", D({{1, "LS"}, {3, "00006"}, {27, "~"}}), onair::omAutomation, true,
         "Load Optional:Time-Approximate Directive: Ignored - not implemented.", ""},
        {"load play in satellite", D({{1, "LP"}, {3, "00006"}, {27, "V"}}), onair::omSatellite, true,
         "Load PlayDirective: Executing.", "5P1002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own start with its own log, so a changed Next-To-Play or auto-segue
        // state does not carry over to the next case.
        start(c.mode, "", "", directiveLog(c.directive));
        // Taken after the start, so that commands sent while starting are not counted as the
        // trigger's.
        const QStringList before = plays();
        // 1.0 / 86400 is one second as a fraction of a day. A case that must not match passes
        // 06:00:01 for a directive due at 06:00:00, which is enough for it to be refused.
        form->pProcessDirectiveTrigger(2, directiveTime(2) + (c.matches ? 0 : 1.0 / 86400));
        settle();
        QStringList sent = plays().mid(before.size());
        const QStringList log = lines();
        EXPECT_TRUE(has(log, c.line)) << c.line.toStdString();
        // An empty command means that nothing at all may be sent. Otherwise the start of the first
        // command is compared, which leaves the characters after the cart number open for cases
        // such as 5P1002.
        if (c.command.isEmpty()) {
            EXPECT_TRUE(sent.isEmpty()) << sent.join(' ').toStdString();
        } else {
            // first() must not be called on an empty list; a failure here ends the whole test,
            // including the cases still to come.
            ASSERT_FALSE(sent.isEmpty());
            EXPECT_TRUE(sent.first().startsWith(c.command)) << sent.first().toStdString();
        }
    }
}

// The directive watch keeps a directive through its own second, so that the event thread can
// fire it; a clock less than half a second before it does not count as past it either.
TEST_F(Automation, TheNextDirectiveStaysNextUntilItsSecondHasPassed) {
    struct Case {
        const char* what;
        double secondsOfDay; // the clock
        int nextIndex;
    };
    // The load directive at 06:01 is record 4, the play-cart directive at 06:02 record 6.
    const Case cases[] = {
        {"a second before", 6 * 3600 + 59.2, 4},
        {"four tenths before", 6 * 3600 + 59.6, 4},
        {"in its second", 6 * 3600 + 60.4, 4},
        {"its second passed", 6 * 3600 + 61.2, 6},
    };
    // One start serves all cases, and the clock moves forward through them as it would on the air.
    start(onair::omAutomation);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 6 * 3600 + 59.6 is 06:00:59.6, just short of the directive at 06:01:00, and 60.4 lies
        // within its second: both must still give record 4. At 61.2 that second is over and record
        // 6 becomes next.
        clock_.set(kDay + c.secondsOfDay / 86400);
        form->fUpdateDirectiveInfo();
        EXPECT_EQ(session().DirectiveTrack().NextIndex(), c.nextIndex);
    }
}

// The time passed with the trigger is what counts, not the clock when it is handled. Here the
// clock reads 06:00:02 while the trigger still carries 06:00:00, and the play goes out. Comparing
// with the current time would lose directives whenever the main thread is busy.
TEST_F(Automation, ATriggerHandledInALaterSecondStillMatchesTheTimeItFiredFor) {
    start(onair::omSatellite, "", "",
          directiveLog(logLine('D', "0600", {{1, "PC"}, {3, "00003"}, {8, "3001"}, {12, "JING"}})));
    // Read after the start, because the time comes from the loaded log.
    const double due = directiveTime(2);
    clock_.set(due + 2.0 / 86400); // the main thread was busy for two seconds
    form->pProcessDirectiveTrigger(2, due);
    settle();
    ASSERT_FALSE(plays().isEmpty());
    EXPECT_TRUE(plays().last().startsWith("5P30010"));
}

// Tasks count channels from one, while the commands, the active carts and the session's channels
// count from zero. Channel 2 in the task therefore becomes L1 on the wire and Channel 1 in the
// cart's entry.
TEST_F(Automation, StartPlayFromACartListAndStopPlayByCartOnTwoChannels) {
    start(onair::omAutomation);
    ASSERT_NE(form->DMNexus(), nullptr);
    TpvStartPlay play;
    play.ValidModes = 0x0F;
    play.PlayFromLog = false;
    play.CartMasks = "2001,2002";
    play.Channel = 2;
    const int tPlay = addTask("Play list", play);
    const int a = addAction("Cart list", {database::TaskListLine("Play list", {}, tPlay)});
    const QStringList before = plays();
    form->pCreateActionThread(a);
    ASSERT_TRUE(actionsDone());
    settle();
    // The whole list is compared: one play of the first cart in the list, and none of 2002.
    EXPECT_EQ(plays().mid(before.size()), QStringList{"5P2001L1"});
    int listed = 0;
    for (const auto& e : form->ActiveCarts().entries())
        if (e->CartNo == "2001") {
            ++listed;
            EXPECT_EQ(e->Channel, 1);
            EXPECT_EQ(e->Source, onair::psRLY);
        }
    EXPECT_EQ(listed, 1);

    // The same cart now also on channel 3: a stop by cart halts both streams.
    auto other = std::make_unique<onair::TCartObj>();
    // This entry is put in the list by hand, without a play command, so the stop has to find its
    // streams through the active carts.
    other->CartNo = "2001";
    other->Channel = 2;
    // The list takes ownership and leaves other null, so it must not be used after this.
    form->ActiveCarts().Add(std::move(other));
    TpvStopPlay stop;
    stop.ValidModes = 0x0F;
    // With this type the task finds its streams by CartNo, which is why no channel is set.
    stop.StopType = 1;
    stop.CartNo = "2001";
    const int tStop = addTask("Stop it", stop);
    const int b = addAction("Stop cart", {database::TaskListLine("Stop it", {}, tStop)});
    const QStringList mid = plays();
    form->pCreateActionThread(b);
    ASSERT_TRUE(actionsDone());
    settle();
    // One stop for each entry of the cart, 5H1 before 5H2. A stop that ended at the first match
    // would leave the second stream running.
    EXPECT_EQ(plays().mid(mid.size()), (QStringList{"5H1", "5H2"}));
    EXPECT_EQ(session().Channels[1].StopState, onair::ssRelayStop);
    EXPECT_EQ(session().Channels[2].StopState, onair::ssRelayStop);
    const QStringList log = lines();
    // The line names the channel counted from one and the command counted from zero, so H1 belongs
    // to channel 2.
    EXPECT_TRUE(has(log, "Channel 2 : H1"));
    EXPECT_TRUE(has(log, "Channel 3 : H2"));
    EXPECT_TRUE(has(log, "removed from list. [OnWM_CV_ACTIONDATA]"));
}

// Channels 5 and 0 lie beyond the two ends of the range. Both tasks are in one action, so the line
// from the stop also shows that the refused play did not end the action early.
TEST_F(Automation, AStopOrPlayOnAChannelThatDoesNotExistSendsNothing) {
    start(onair::omAutomation);
    TpvStartPlay play;
    play.ValidModes = 0x0F;
    play.PlayFromLog = false;
    play.CartMasks = "2001";
    play.Channel = 5;
    TpvStopPlay stop;
    stop.ValidModes = 0x0F;
    stop.Channel = 0;
    const int tPlay = addTask("Play five", play);
    const int tStop = addTask("Stop zero", stop);
    const int a = addAction("Bad channels", {database::TaskListLine("Play five", {}, tPlay),
                                             database::TaskListLine("Stop zero", {}, tStop)});
    const QStringList before = plays();
    form->pCreateActionThread(a);
    ASSERT_TRUE(actionsDone());
    settle();
    EXPECT_EQ(plays().mid(before.size()), QStringList{});
    const QStringList log = lines();
    EXPECT_TRUE(has(log, "StartPlay of cart 2001 ignored: channel 5 does not exist."));
    EXPECT_TRUE(has(log, "StopPlay ignored: channel 0 does not exist."));
}

TEST_F(Automation, AMissingActionIsReported) {
    start(onair::omAutomation);
    // No action with this ID was added. The call itself must report it, so the test checks the
    // dialog and the log without waiting for a thread.
    form->pCreateActionThread(4711);
    EXPECT_GT(dialogs.askedFor("ActionID 4711 not found."), 0);
    const QStringList log = lines();
    EXPECT_TRUE(has(log, "ActionID: 4711. Action not found, ignored. [pCreateActionThread]"));
}

} // namespace

namespace {

TEST_F(Automation, TheSetupEntryOpensTheWindowAndTheSwitcherIsReadAgainAfterItCloses) {
    start(onair::omAutomation);
    // The program's splash window is handed to the first setup window that asks for it.
    auto* splash = new ui::TfrmGenericSplash;
    // The form owns the splash from here on. The raw pointer is kept to recognise it later by
    // address.
    form->SetSplash(std::unique_ptr<ui::TfrmGenericSplash>(splash));
    std::vector<onair::TAutomationSetupRequest> opened;
    std::vector<ui::TfrmGenericSplash*> handed;
    // Stands in for the setup window; returning from it counts as closing the window. It captures
    // locals of this test by reference, so it has to be removed before they go out of scope.
    onair::automationWindows().showAutomationSetup = [&](QWidget*, const onair::TAutomationSetupRequest& r) {
        opened.push_back(r);
        std::unique_ptr<ui::TfrmGenericSplash> taken;
        if (r.takeSplash)
            r.takeSplash(taken);
        // The splash taken is destroyed when this function returns, so the stored pointers may be
        // compared but not dereferenced.
        handed.push_back(taken.get());
    };
    form->MIAutomationSetupClick();
    form->pEnterAutomationSetup(3);
    settle();
    onair::automationWindows().showAutomationSetup = nullptr;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].page, 0);
    EXPECT_EQ(opened[1].page, 3);
    EXPECT_EQ(opened[0].availableTaskKinds, 0x7FFEu);
    EXPECT_TRUE(opened[0].iniFileName.endsWith("/Corvane.ini"));
    // The first window receives the splash and the second gets null, since ownership can be passed
    // on just once.
    EXPECT_EQ(handed, (std::vector<ui::TfrmGenericSplash*>{splash, nullptr}));
    EXPECT_EQ(form->Splash(), nullptr);
    const QStringList log = lines();
    // Each close is followed by the switcher's re-reading.
    EXPECT_EQ(log.filter("No audio switcher assigned.").size(), 2) << log.join('\n').toStdString();
}

TEST_F(Automation, DebugModeFollowsTheItemAndTheDetailLevelOnlyBetweenNormalAndDebug) {
    struct Case {
        int levelBefore;
        bool on;
        int levelAfter;
    };
    // Switching on raises level 0 to 3, and switching off lowers 3 to 0. Level 4 stays as it is
    // both ways, so a level chosen outside this pair is not lost.
    const std::vector<Case> cases = {{0, true, 3}, {4, true, 4}, {3, false, 0}, {4, false, 4}};
    start(onair::omAutomation);
    // The loop over the threads below would check nothing if no thread were running.
    ASSERT_TRUE(form->fEventThreadExists());
    for (const Case& c : cases) {
        // Level and switch in one number: 41 is level 4 switched on, 30 is level 3 switched off.
        SCOPED_TRACE(c.levelBefore * 10 + c.on);
        eventlog::SetLogDetailLevel(std::int8_t(c.levelBefore));
        // Set to the opposite of the wanted state, because the click toggles the mode.
        eventlog::SetDebugMode(!c.on);
        // The mode was changed without the menu, and opening the Help menu brings the item's check
        // mark into line with it before the click.
        form->mnuHelpMainClick();
        EXPECT_EQ(form->MIDebugMode_->isChecked(), !c.on);
        form->MIDebugModeClick();
        EXPECT_EQ(eventlog::DebugMode(), c.on);
        EXPECT_EQ(eventlog::LogDetailLevel(), c.levelAfter);
        for (const auto& t : *form->ThreadList()) {
            // Communication threads are left out of this check; the others must take over the new
            // flag at once.
            if (!t->IsComThread()) {
                EXPECT_EQ(t->DebugFlag(), c.on);
            }
        }
    }
    // Level and mode are set through the event log's own functions and not through the form, so
    // they are put back for the tests that follow.
    eventlog::SetLogDetailLevel(0);
    eventlog::SetDebugMode(false);
    const QStringList log = lines();
    EXPECT_TRUE(has(log, "User: Debug mode set ON."));
    EXPECT_TRUE(has(log, "User: Log detail level set to Debug."));
    EXPECT_TRUE(has(log, "User: Log detail level set to Normal."));
    EXPECT_TRUE(has(log, ") updated for logging detail change."));
}

TEST_F(Automation, NoRunningActionsAndNoEmergencyActionAreSaidSo) {
    start(onair::omAutomation);
    form->pDisplayRunningActions();
    EXPECT_EQ(dialogs.askedFor("There are no running Actions to display"), 3000);
    form->pDoEmergencyAction();
    // The emergency action switches the log wrap on even though no action is defined to run.
    EXPECT_TRUE(form->WrapLogAction()->isChecked());
    const QStringList log = lines();
    EXPECT_TRUE(has(log, "Emergency Action initiated."));
    EXPECT_TRUE(has(log, "No emergency Action is defined, no action taken. [pDoEmergencyAction]"));
}

} // namespace

namespace {

TEST_F(Automation, ARunningActionIsListedWithItsThreadUntilItEnds) {
    start(onair::omAutomation);
    TpvTimer timer;
    timer.ValidModes = 0x0F;
    // 1.5 seconds, long enough for the action to be still running while its list is checked, as
    // the test does not advance the clock until afterwards.
    timer.Duration = MsToDateTime(1500);
    const int tWait = addTask("Wait", timer);
    const int a = addAction("Slow one", {database::TaskListLine("Wait", {}, tWait)});
    form->pCreateActionThread(a);
    // The name is listed as soon as the call returns, with no wait for the thread to get going.
    EXPECT_EQ(form->AutomationRunning()->runningNames(), QStringList{"Slow one"});
    QString caption;
    QStringList shown;
    // Takes the place of the list window and copies what it would show. It refers to the two
    // locals above and is removed right after the call.
    onair::automationWindows().runningActions = [&](QWidget*, const QString& c, const QStringList& l) {
        caption = c;
        shown = l;
    };
    form->pDisplayRunningActions();
    onair::automationWindows().runningActions = nullptr;
    EXPECT_EQ(caption, "Running Actions");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Thread ")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(": Slow one")) << shown[0].toStdString();
    // The timer counts the clock's ticks: the clock moves on until the action has ended.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each poll moves the clock 50 ms, so the 1500 ms timer needs about 30 of them.
            clock_.advanceMs(50);
            return form->AutomationRunning()->runningNames().isEmpty();
        },
        10000));
    EXPECT_TRUE(form->AutomationRunning()->runningNames().isEmpty());
}

} // namespace

namespace {

// After today's last directive the next one is the first of tomorrow's log; its trigger in
// Automation mode with a Cast-Off mark makes tomorrow's log today's before it is carried out on it.
TEST_F(Automation, ADirectiveOnTomorrowsLogSwitchesToTomorrowsLog) {
    // Index 0 is the information line, 1 the note, 2 the directive at 00:01 and 3 the cart after
    // it; the checks below rely on these positions.
    QByteArray tomorrow = infoLine();
    tomorrow += noteLine("0000", "Tomorrow");
    tomorrow += logLine('D', "0001", {{1, "LR"}, {3, "00006"}, {27, "$ BREAK"}});
    tomorrow += cartLine("0001", "01", "2001", "TOMORROW ONE");
    // Written before the start, so that the file check finds it and loads it as the second log.
    write(logFile(QStringLiteral("030624S1.LOG")), tomorrow);
    start(onair::omAutomation);
    form->pFileCheckEvent();
    ASSERT_TRUE(session().L2Valid);
    // 23:59, after the last directive of today's log, so the search has to go on into tomorrow's.
    clock_.set(kDay + (23.0 * 3600 + 59 * 60) / 86400);
    form->fUpdateDirectiveInfo();
    // A reference to the session's live object: its values are checked before the trigger, which
    // changes logs.
    const onair::TDirectiveTrackObj& track = session().DirectiveTrack();
    ASSERT_EQ(track.NextIndex(), 2);
    // Index 2 exists in today's log too, so the date is what tells the two apart.
    EXPECT_EQ(track.NextLogDate(), kDay + 1);
    EXPECT_EQ(std::floor(track.NextTime()), kDay + 1);
    // 60 seconds past midnight, which is 00:01 on the following day. The trigger's time must
    // include the day, as NextTime does.
    const double due = kDay + 1 + 60.0 / 86400;
    clock_.set(due);
    form->pProcessDirectiveTrigger(track.NextIndex(), due);
    EXPECT_EQ(session().LogTrack().L1LogDate, kDay + 1);
    // Record 3 of what is now today's log is the cart written above, so the records were switched
    // along with the date.
    EXPECT_EQ(logs().arrays().today()->at(3).bodyField(4, 7), "2001");
    const QStringList log = lines();
    EXPECT_TRUE(
        has(log, "Directive is on Tomorrow's log, checking for transition. [pProcessDirectiveTrigger]"));
    // The switch already made the cart after the directive next; the directive then finds it so.
    EXPECT_TRUE(
        has(log, "Load Required:Cast-Off Directive: Aborted, NextToPlay is at or beyond directive location. "
                 "Actual: 3 Target: 2"));
}

} // namespace
