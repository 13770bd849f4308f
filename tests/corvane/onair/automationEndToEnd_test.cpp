// Automation with both real programs: a demo station, the real durnell on the null output and the
// real corvane offscreen, its embedded database filled by the test as the automation setup would.
// The start-up action; an event a few seconds ahead whose action plays a cart from a list on
// channel 2, waits, and sets the mode; a self-nesting action and a missing task; a close during a
// timer.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "corvane/automation/deviceMap.h"
#include "corvane/automation/pvSwitchers.h"
#include "corvane/automation/pvTaskObject.h"
#include "endToEnd.h"
#include "onAirApp.h"
#include "platform/dialogservice.h"
#include "switcherSim.h"

#include <QDirIterator>
#include <QSaveFile>

#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

using namespace e2e;
using namespace automation;

namespace {

// Gives the first line from the given index on that contains the text, or -1. The start line
// itself is searched, and a negative start counts as 0, so the -1 of a failed earlier search can
// be passed on: the search then covers the whole log.
int lineIndex(const QStringList& lines, const QString& part, int from = 0) {
    for (int i = std::max(0, from); i < lines.size(); ++i)
        if (lines[i].contains(part))
            return i;
    return -1;
}

// A directive line of a day log: the type, the time, and body text placed at its columns.
QByteArray directiveLine(const QTime& at, std::initializer_list<std::pair<int, QByteArray>> fields) {
    // Columns count from 1, so column 27 is offset 26. Each text overwrites as many blanks as it
    // is long, which keeps the later columns in place, and the cut to 62 drops an overrun. A line
    // is 69 bytes: D, four digits of time, 62 of body and the line end.
    QByteArray body(62, ' ');
    for (const auto& [col, text] : fields)
        body.replace(col - 1, text.size(), text);
    return "D" + at.toString("hhmm").toLatin1() + body.left(62) + "\r\n";
}
// The seconds mark of a directive: it falls due that many seconds into its minute.
QByteArray secondsMark(const QTime& at) {
    return ":" + QByteArray::number(at.second()).rightJustified(2, '0');
}
// Puts lines into today's log (before the station starts): after its information line, or after
// its first cart.
bool insertIntoToday(const DemoStation& station, const QByteArray& lines, bool afterFirstCart = false) {
    QFile f(station.station().todayLog);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray log = f.readAll();
    f.close();
    // Without a line end indexOf gives -1 and the sum 0, which the check below turns into a
    // failure.
    qsizetype at = log.indexOf('\n') + 1;
    // Finds the first line that begins with C, steps past the line end in front of it and goes on
    // to the start of the following line. The leading line end in the search text keeps a C in the
    // middle of a line from matching.
    if (afterFirstCart)
        at = log.indexOf('\n', log.indexOf("\nC") + 1) + 1;
    if (at <= 0)
        return false;
    log.insert(at, lines);
    // QSaveFile replaces the log at commit, so a short or failed write returns false and leaves
    // the old log as it was.
    QSaveFile out(station.station().todayLog);
    return out.open(QIODevice::WriteOnly) && out.write(log) == log.size() && out.commit();
}
bool insertAfterFirstCart(const DemoStation& station, const QByteArray& lines) {
    return insertIntoToday(station, lines, true);
}

// The station's database as the automation setup leaves it, opened from the test's process.
class StationDatabase {
public:
    // The old home is read in the initializer, before the body points the variable at the station.
    // The environment and the dialog service belong to the whole process, so tests keep the object
    // in a short block and let the destructor undo both. A failed activation is reported here and
    // kept for ok(), because a constructor cannot end the test.
    explicit StationDatabase(const DemoStation& station) : oldHome_(qgetenv("CORVANE_HOME")) {
        qputenv("CORVANE_HOME", station.path().toLocal8Bit());
        writer_.BeginWithoutThread();
        platform::setDialogService(&dialogs_);
        nexus_.LogThread = &writer_;
        nexus_.DBIniFileName = station.station().corvaneIni;
        QString message;
        ok_ = nexus_.fActivateDatabase(QString(), true, QString(), false, message);
        EXPECT_TRUE(ok_) << message.toStdString();
    }
    ~StationDatabase() {
        platform::setDialogService(nullptr);
        qputenv("CORVANE_HOME", oldHome_);
    }
    bool ok() const { return ok_; }

    // Stores the object in its serialised form, so the caller may change and store the same object
    // again. The ID is read back after Post, from the record just written; action lines refer to
    // the task by it. EXPECT is used because ASSERT cannot return from a function with a result.
    int task(const QString& name, const TpvTaskObject& t) {
        database::TDbTable& tb = nexus_.nxTblTasks;
        EXPECT_TRUE(tb.Insert());
        tb.SetFieldValue("TaskName", name);
        tb.SetFieldValue("TaskType", t.TaskType);
        tb.SetFieldValue("Data", TaskObjectData(t));
        EXPECT_TRUE(tb.Post());
        return tb.AsInteger("TaskID");
    }
    int action(const QString& name, const QStringList& lines) {
        database::TDbTable& tb = nexus_.nxTblActions;
        EXPECT_TRUE(tb.Insert());
        tb.SetFieldValue("ActionName", name);
        tb.SetFieldValue("Data", database::taskListToData(lines));
        EXPECT_TRUE(tb.Post());
        return tb.AsInteger("ActionID");
    }
    // An action of one task that sets the voice.
    int voiceAction(const QString& name, const QString& taskName, const QString& voice) {
        TpvSetVoice task;
        task.ValidModes = 0x0F;
        task.Voice = voice;
        // The qualifier is needed: the local object hides the method of the same name.
        const int id = this->task(taskName, task);
        return action(name, {database::TaskListLine(taskName, {}, id)});
    }
    // Replaces the list of an action already stored. An action that calls itself needs this,
    // because its ID exists only once it has been posted.
    void setActionLines(int id, const QStringList& lines) {
        database::TDbTable& tb = nexus_.nxTblActions;
        ASSERT_TRUE(tb.Locate("ActionID", id));
        ASSERT_TRUE(tb.Edit());
        tb.SetFieldValue("Data", database::taskListToData(lines));
        ASSERT_TRUE(tb.Post());
    }
    int device(const QString& name, int port, int relayAction) {
        automation::TDeviceMap map;
        map.Rows = {{"Relay Inputs", 0, 0, {{"Relay 01", relayAction, 1, {{"Switch", 0, 0, {}}}}}}};
        QByteArray lockOut(32, '\0');
        // Sets the first of the 32 bytes and leaves the rest at zero; the relay test expects its
        // second closure to be refused by the lock-out.
        lockOut[0] = 60;
        database::TDbTable& tb = nexus_.nxTblExtDevices;
        EXPECT_TRUE(tb.Insert());
        tb.SetFieldValue("DeviceName", name);
        tb.SetFieldValue("DeviceType", 0);
        tb.SetFieldValue("DevicePort", port);
        tb.SetFieldValue("Data", automation::WriteDeviceMap(map));
        tb.SetFieldValue("LockOut", lockOut);
        EXPECT_TRUE(tb.Post());
        return tb.AsInteger("DeviceID");
    }
    void event(const QString& desc, const QTime& at, int actionID) {
        database::TDbTable& tb = nexus_.nxTblEvents;
        EXPECT_TRUE(tb.Insert());
        tb.SetFieldValue("EventTime", at);
        tb.SetFieldValue("EventDescription", desc);
        tb.SetFieldValue("EventEnabled", true);
        // A date range wide enough that the time of day alone decides when the event falls due.
        tb.SetDateTime("EventBegDate", platform::EncodeDate(2000, 1, 1));
        tb.SetDateTime("EventEndDate", platform::EncodeDate(2099, 12, 31));
        tb.SetFieldValue("EventActionID", actionID);
        TpvEvent ev;
        ev.ValidModes = 0x0F;
        tb.SetFieldValue("Data", TaskObjectData(ev));
        EXPECT_TRUE(tb.Post());
    }

private:
    QByteArray oldHome_;
    eventlog::TpvLogThread writer_;
    platform::HeadlessDialogService dialogs_;
    // Declared after the writer and the dialog service, so it is destroyed before them; it holds a
    // pointer to the writer.
    database::TDMNexus nexus_;
    bool ok_ = false;
};

// Generates a station for each test but leaves the start of the programs to the test, since the
// database and settings must be filled first. Tests that need other cart lengths or a different
// start generate the station again with their own options.
class AutomationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        onairtest::onAirApp();
        StationOptions options;
        options.leadSeconds = 3600; // the log stays quiet while the automation plays
        QString error;
        ASSERT_TRUE(station.generate(options, error)) << error.toStdString();
    }
    void TearDown() override {
        // Corvane gets up to 30 seconds to close by itself and is then killed; the engine goes
        // last, so it is still there during that close.
        station.corvane.terminate(30000);
        station.corvane.kill();
        station.engine.kill();
    }
    static std::unique_ptr<TpvTaskObject> anyMode(std::unique_ptr<TpvTaskObject> t) {
        t->ValidModes = 0x0F;
        return t;
    }
    static QString line(const QString& name, int id) { return database::TaskListLine(name, {}, id); }
    // The order matters: corvane needs the engine running, and the test's client connects before
    // corvane starts so that it hears the first plays too. The last wait holds the test until the
    // events thread has reported in the log.
    void startBoth() {
        ASSERT_TRUE(station.startEngine());
        ASSERT_TRUE(engine.connectTo(station.port()));
        ASSERT_TRUE(station.startCorvane());
        ASSERT_TRUE(station.waitForLog("Events thread ", 60000))
            << station.corvaneLog().join('\n').toStdString();
    }

    DemoStation station;
    EngineClient engine;
};

TEST_F(AutomationEndToEnd, TheStartUpActionAndAnEventThatPlaysWaitsAndSetsTheMode) {
    const QString cart = station.station().carts.front().cart;
    int eventAction = 0;
    {
        StationDatabase db(station);
        ASSERT_TRUE(db.ok());
        const int startUp = db.voiceAction("Start-up", "Voice five", "05");
        station.setCorvane("General", "StartupActionID", QString::number(startUp));
        station.setCorvane("General", "StartupActionName", "Start-up");

        TpvStartPlay play;
        play.ValidModes = 0x0F;
        play.PlayFromLog = false;
        // Cart 9999 gives the list a second entry; the log is checked below for no play of it.
        play.CartMasks = cart + ",9999";
        // Channels count from 1 and the engine's streams from 0, so channel 2 shows up in the
        // command as L1.
        play.Channel = 2;
        TpvTimer timer;
        timer.ValidModes = 0x0F;
        timer.Duration = MsToDateTime(1000);
        TpvSetMode mode;
        mode.ValidModes = 0x0F;
        mode.Mode = omSatellite;
        const int tPlay = db.task("Play list", play);
        const int tTimer = db.task("One second", timer);
        const int tMode = db.task("Satellite", mode);
        eventAction = db.action(
            "On the event", {line("Play list", tPlay), line("One second", tTimer), line("Satellite", tMode)});
    }
    startBoth();
    ASSERT_TRUE(station.waitForLog("Action Start-up completed successfully.", 30000))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(station.logHas("Voice five Current Voice set: 05"));

    // The event, a few seconds ahead; the thread finds it at its next refresh.
    {
        StationDatabase db(station);
        // Fourteen seconds leave the running events thread time to pick up the new record before
        // it falls due.
        db.event("Cart on two", QTime::currentTime().addSecs(14), eventAction);
    }
    ASSERT_TRUE(station.waitForLog("Events Change: ", 30000));
    ASSERT_TRUE(station.waitForLog("Received Events Data: Event Cart on two triggered.", 40000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(station.waitForLog("Action On the event completed successfully.", 30000))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return engine.saw("6SP" + cart); }, 15000));
    EXPECT_TRUE(waitUntil([&] { return engine.saw("6EE" + cart); }, 30000));

    const QStringList log = station.corvaneLog();
    const int sent = lineIndex(log, "Command Sent: [P" + cart + "L1]");
    const int timerEnd = lineIndex(log, "One second (ID", sent);
    const int satellite = lineIndex(log, "Object SetOpMode Satellite Mode", sent);
    EXPECT_GE(sent, 0) << log.join('\n').toStdString();
    EXPECT_GT(timerEnd, sent);
    EXPECT_GT(satellite, sent);
    EXPECT_EQ(lineIndex(log, "P9999"), -1) << "only the first cart of the list plays";
    EXPECT_GE(lineIndex(log, "Action Thread "), 0);
}

TEST_F(AutomationEndToEnd, ASelfNestingActionAMissingTaskAndACloseDuringATimer) {
    int nesting = 0, missing = 0, waiting = 0;
    {
        StationDatabase db(station);
        ASSERT_TRUE(db.ok());
        // The action is posted empty to get its ID, the task then points at that ID, and the list
        // is filled in last. This closes the loop from the action through its task back to itself.
        nesting = db.action("Nesting", {});
        TpvFunction call;
        call.ValidModes = 0x0F;
        call.ActionID = nesting;
        const int tCall = db.task("Call myself", call);
        db.setActionLines(nesting, {line("Call myself", tCall)});
        missing = db.action("Missing", {line("Gone", 4242)});
        TpvTimer timer;
        timer.ValidModes = 0x0F;
        // Two minutes, far longer than the 30 seconds allowed for the close, so the close must cut
        // the timer short to pass.
        timer.Duration = MsToDateTime(120000);
        TpvSetVoice voice;
        voice.ValidModes = 0x0F;
        const int tTimer = db.task("Long wait", timer);
        const int tVoice = db.task("Voice", voice);
        waiting = db.action("Waiting", {line("Long wait", tTimer), line("Voice", tVoice)});
        // The start-up action runs the first; the others come from events.
        station.setCorvane("General", "StartupActionID", QString::number(nesting));
    }
    startBoth();
    ASSERT_TRUE(station.waitForLog("Action Nesting failed.", 30000))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(station.logHas(QStringLiteral("Action %1 nests itself; not run.").arg(nesting)));
    {
        StationDatabase db(station);
        const QTime at = QTime::currentTime().addSecs(14);
        db.event("Missing task", at, missing);
        db.event("Long timer", at, waiting);
    }
    ASSERT_TRUE(station.waitForLog("Action Missing failed.", 45000))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(station.logHas("Task 4242 not found in Tasks table."));
    // The timer's line has to be in the log before the close, or corvane might end before the wait
    // began. Ten seconds are enough because the line is written while the two-minute timer runs,
    // not at its end.
    ASSERT_TRUE(station.waitForLog("Long wait (ID", 10000));
    // The close asks the waiting thread to end: its timer stops and the list is left incomplete.
    ASSERT_TRUE(station.corvane.terminate(30000));
    const QStringList log = station.corvaneLog();
    const int premature = lineIndex(log, "Timer termintated prematurely.");
    EXPECT_GE(premature, 0) << log.join('\n').toStdString();
    EXPECT_GT(
        lineIndex(log, "Waiting: List processing incomplete. Thread terminated. [Last Task: ", premature),
        premature);
    EXPECT_EQ(lineIndex(log, "Voice (ID"), -1) << "no task runs after the close";
}

// Every audit file of the station, as bytes.
QByteArray auditBytes(const DemoStation& station) {
    // Files that cannot be opened are left out, and the order of the others is not fixed, so the
    // result suits a search for a text but not a comparison.
    QByteArray all;
    QDirIterator it(station.path(), {"*.ADT", "*.adt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

TEST_F(AutomationEndToEnd, ARelayClosureRunsItsActionOnceAndItsSwitcherTasksReachTheSwitcher) {
    testsupport::TSwitcherSim switcher;
    ASSERT_TRUE(switcher.isOpen());
    // The reply must be ready before corvane starts, as it may ask for the state as soon as the
    // port is open.
    switcher.answer("*0SL", "S0L1,0,0,0,0,0,0,0,0\r\n");
    int deviceID = 0;
    {
        StationDatabase db(station);
        ASSERT_TRUE(db.ok());
        TpvDOutUpdate pulse;
        pulse.ValidModes = 0x0F;
        pulse.SwitcherType = swtSS82;
        pulse.DOut = 3;
        TpvSwitcherUpdate route;
        route.ValidModes = 0x0F;
        route.SwitcherType = swtSS82;
        // Two channel sets make two commands: the switcher is expected to receive *0034 and then
        // *0057, after the pulse of output 3 as *0OR3P and before the query *0SL.
        route.ChannelSets = {{1, 3, 1}, {2, 5, 0}};
        const int tPulse = db.task("Pulse three", pulse);
        const int tRoute = db.task("Route", route);
        const int relayAction =
            db.action("On relay one", {line("Pulse three", tPulse), line("Route", tRoute)});
        deviceID = db.device("Studio A", 1, relayAction);
        // The device's ID links the settings to the record, and its port 1 matches COM1, which
        // leads to the simulator.
        station.setCorvane("General", "AudioSwitcher", QString::number(deviceID));
        station.setCorvane("SerialPorts", "COM1", switcher.deviceName());
    }
    startBoth();
    ASSERT_TRUE(station.waitForLog("COM1 port opened. (9600 baud)", 20000))
        << station.corvaneLog().join('\n').toStdString();
    // Lets the start-up traffic settle before the buffer is cleared; a late query would otherwise
    // stand in front of the pulse and break the startsWith check.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    switcher.clearReceived();
    ASSERT_TRUE(switcher.send("S0P,A,1,0\r\n"));
    ASSERT_TRUE(station.waitForLog("Action On relay one completed successfully.", 20000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(switcher.waitForReceived("*0034*0057*0SL", std::chrono::milliseconds(5000)));
    EXPECT_TRUE(switcher.received().startsWith("*0OR3P*0034*0057*0SL")) << switcher.received().toStdString();
    // A second closure inside the lock-out starts nothing.
    ASSERT_TRUE(switcher.send("S0P,A,1,0\r\n"));
    ASSERT_TRUE(station.waitForLog("Relay 1 ignored. [Lock-Out]", 20000));
    EXPECT_EQ(station.corvaneLog().filter("Action On relay one completed successfully.").size(), 1);

    ASSERT_TRUE(station.corvane.terminate(30000));
    // Read after corvane has ended, so that it is no longer writing to the files.
    const QByteArray audit = auditBytes(station);
    EXPECT_TRUE(audit.contains(DOutDeviceCode(3).toLatin1())) << audit.size();
    EXPECT_TRUE(audit.contains("Pulse three"));
}

// A stop by cart halts every stream that plays the cart: the engine is told the stream in the
// command's last character.
TEST_F(AutomationEndToEnd, StopPlayByCartHaltsBothChannelsThatPlayIt) {
    // Carts of exactly 30 seconds outlast the two-second timer, so both channels still play when
    // the stop comes. The hour of lead keeps the log from starting plays of its own.
    StationOptions options;
    options.carts = 2;
    options.minSeconds = options.maxSeconds = 30;
    options.leadSeconds = 3600;
    QString error;
    ASSERT_TRUE(station.generate(options, error)) << error.toStdString();
    const QString cart = station.station().carts.front().cart;
    {
        StationDatabase db(station);
        ASSERT_TRUE(db.ok());
        TpvStartPlay play;
        play.ValidModes = 0x0F;
        play.PlayFromLog = false;
        play.CartMasks = cart;
        play.Channel = 1;
        const int tOne = db.task("On one", play);
        // Same object, other channel: the first record already holds its own serialised data and
        // keeps channel 1.
        play.Channel = 3;
        const int tThree = db.task("On three", play);
        TpvTimer timer;
        timer.ValidModes = 0x0F;
        timer.Duration = MsToDateTime(2000);
        const int tTimer = db.task("Two seconds", timer);
        TpvStopPlay stop;
        stop.ValidModes = 0x0F;
        stop.StopType = 1;
        stop.CartNo = cart;
        const int tStop = db.task("Stop the cart", stop);
        const int startUp =
            db.action("Play and stop", {line("On one", tOne), line("On three", tThree),
                                        line("Two seconds", tTimer), line("Stop the cart", tStop)});
        station.setCorvane("General", "StartupActionID", QString::number(startUp));
    }
    ASSERT_TRUE(station.startEngine(1));
    ASSERT_TRUE(engine.connectTo(station.port()));
    ASSERT_TRUE(station.startCorvane());
    ASSERT_TRUE(station.waitForLog("Action Play and stop completed successfully.", 60000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(station.waitForLog("Command Sent: [H2]", 10000))
        << station.corvaneLog().join('\n').toStdString();
    const QStringList log = station.corvaneLog();
    // Channel 1 is stream 0 and channel 3 stream 2: plays end in L0 and L2, halts are H0 and H2.
    // H1 must not appear, because channel 2 plays nothing.
    const int first = lineIndex(log, "Command Sent: [P" + cart + "L0]");
    const int third = lineIndex(log, "Command Sent: [P" + cart + "L2]");
    const int haltOne = lineIndex(log, "Command Sent: [H0]");
    const int haltThree = lineIndex(log, "Command Sent: [H2]");
    EXPECT_GE(first, 0) << log.join('\n').toStdString();
    EXPECT_GT(third, first);
    EXPECT_GT(haltOne, third);
    EXPECT_GT(haltThree, third);
    EXPECT_EQ(lineIndex(log, "Command Sent: [H1]"), -1);
    EXPECT_GE(lineIndex(log, "Channel 1 : H0"), 0);
    EXPECT_GE(lineIndex(log, "Channel 3 : H2"), 0);
    // Both plays of the thirty-second cart end at the halt, long before the cart would.
    EXPECT_TRUE(waitUntil([&] { return engine.count("6EE" + cart) >= 2; }, 15000))
        << engine.lines().join('\n').toStdString();
}

// Two directives put after the first cart of today's log, which Automation mode plays at once:
// an Execute Function a few seconds into a minute runs its action, and a Hard Sync at the next
// minute halts the first cart, long before its end, and plays the cart after the directive.
TEST_F(AutomationEndToEnd, HardSyncAndExecuteFunctionInAutomation) {
    StationOptions options;
    options.carts = 2;
    // The first cart must still be playing at the sync, which lies at most 105 seconds ahead of
    // the time taken below; 150 seconds leave room.
    options.minSeconds = options.maxSeconds = 150;
    // The log began ten minutes ago, so that the directives put after its first cart keep their
    // times (a directive is never earlier than the elements above it).
    options.start = QDateTime::currentDateTime().addSecs(-600);
    options.leadSeconds = 0;
    QString error;
    ASSERT_TRUE(station.generate(options, error)) << error.toStdString();
    const QStringList order = station.todayOrder();
    ASSERT_EQ(order.size(), 2);
    int actionID = 0;
    {
        StationDatabase db(station);
        ASSERT_TRUE(db.ok());
        actionID = db.voiceAction("From the log", "Voice seven", "07");
    }
    station.setCorvane("General", "DefaultMode", QString::number(omAutomation));
    const QTime now = QTime::currentTime();
    QTime sync = now.addSecs(45);
    // Cutting the time 45 seconds ahead to its minute and adding 60 seconds gives a full minute
    // more than 45 and at most 105 seconds away. From 10:00:20 the steps are 10:01:05, 10:01:00
    // and 10:02:00.
    sync = QTime(sync.hour(), sync.minute()).addSecs(60);
    // Falls at second 45 of the minute before, 10:01:45 in that example, so more than 30 seconds
    // remain for the start-up, and its mark is :45.
    const QTime function = sync.addSecs(-15);
    // The lines go in by time, function before sync. The action's ID is padded to four digits, so
    // 12 would be written PV0012; the sync carries no seconds mark and falls on the minute.
    ASSERT_TRUE(insertAfterFirstCart(
        station, directiveLine(function, {{1, "PV" + QByteArray::number(actionID).rightJustified(4, '0')},
                                          {27, secondsMark(function) + " FUNCTION"}}) +
                     directiveLine(sync, {{1, "LR00006"}, {27, "! HARD SYNC"}})));
    ASSERT_TRUE(station.startEngine(1));
    ASSERT_TRUE(engine.connectTo(station.port()));
    ASSERT_TRUE(station.startCorvane());
    ASSERT_TRUE(waitUntil([&] { return engine.saw("6SP" + order[0]); }, 30000))
        << station.corvaneLog().join('\n').toStdString();
    const int waitMs = int(now.msecsTo(sync)) + 30000;
    ASSERT_TRUE(station.waitForLog("Action From the log completed successfully.", waitMs))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(station.logHas(QStringLiteral("Starting Action: %1 .").arg(actionID)));
    EXPECT_TRUE(station.logHas("Voice seven Current Voice set: 07"));
    ASSERT_TRUE(station.waitForLog("Hard Sync Directive: NextToPlay updated. [pDoHardSync]", waitMs))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.saw("6SP" + order[1]); }, 15000))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(engine.saw("6EE" + order[0]));
    EXPECT_EQ(station.playsSent().mid(0, 2), order) << station.corvaneLog().join('\n').toStdString();
    const QStringList log = station.corvaneLog();
    const int synced = lineIndex(log, "Hard Sync Directive: NextToPlay updated. [pDoHardSync]");
    // Both searches begin at the sync line, so an earlier halt or play cannot satisfy them.
    EXPECT_GT(lineIndex(log, "Command Sent: [H0]", synced), synced);
    EXPECT_GT(lineIndex(log, "Command Sent: [P" + order[1], synced), synced);
}

// In Satellite mode a Play Cart directive plays its own cart and a Load Play directive a minute
// later the log's next cart, each at its second.
TEST_F(AutomationEndToEnd, LoadPlayAndPlayCartInSatellite) {
    const QString jingle = station.station().carts.back().cart;
    const QString next = station.station().todayOrder.front();
    ASSERT_NE(jingle, next);
    station.setCorvane("General", "DefaultMode", QString::number(omSatellite));
    const QTime now = QTime::currentTime();
    const QTime playCart = now.addSecs(25);
    const QTime loadPlay = playCart.addSecs(60); // each directive in a minute of its own
    // Both directives stand right below the information line, above the carts, so the first cart
    // is still the log's next when the Load Play falls due.
    ASSERT_TRUE(insertIntoToday(
        station, directiveLine(playCart, {{1, "PC00003" + jingle.toLatin1() + "JING"},
                                          {27, secondsMark(playCart) + " JINGLE"}}) +
                     directiveLine(loadPlay, {{1, "LP00006"}, {27, secondsMark(loadPlay) + " LOAD PLAY"}})));
    startBoth();
    ASSERT_TRUE(station.waitForLog("Play CartDirective: Executing play of " + jingle, 60000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(station.waitForLog("Load PlayDirective: Executing.", 90000))
        << station.corvaneLog().join('\n').toStdString();
    // The directive's log line does not yet show that its play was sent, so the count is awaited
    // before the order is compared.
    ASSERT_TRUE(waitUntil([&] { return station.playsSent().size() >= 2; }, 10000));
    EXPECT_EQ(station.playsSent().mid(0, 2), (QStringList{jingle, next}))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_GE(lineIndex(station.corvaneLog(), "Command Sent: [P" + jingle + "0]"), 0);
    EXPECT_TRUE(waitUntil([&] { return engine.saw("6SP" + jingle) && engine.saw("6SP" + next); }, 15000));
}

// Both programs in a time zone where midnight is a minute and a half away: today's log lies in
// the past, so the next directive is the first of tomorrow's log; in Satellite mode its trigger
// makes tomorrow's log today's.
class LocalZone {
public:
    // A zone whose clock now reads the given time of day.
    explicit LocalZone(const QTime& localNow) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        const int utc = QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay() / 1000;
        // Seconds east of UTC, brought into 0 to 86399; the added day is needed because % keeps
        // the sign in C++. Local 01:00 at 12:00 UTC gives 3600 - 43200 = -39600, then 46800, or 13
        // hours.
        const int east = ((localNow.msecsSinceStartOfDay() / 1000 - utc) % 86400 + 86400) % 86400;
        // A POSIX zone string counts west as positive, hence the minus for an offset east. Local
        // 23:59:30 at 12:00 UTC becomes CVT-11:59:30. Programs started later inherit the variable.
        qputenv("TZ", QStringLiteral("CVT-%1:%2:%3")
                          .arg(east / 3600, 2, 10, QChar('0'))
                          .arg(east / 60 % 60, 2, 10, QChar('0'))
                          .arg(east % 60, 2, 10, QChar('0'))
                          .toLatin1());
        ::tzset();
    }
    // A variable that was not set must be removed again, not set to empty: an empty TZ means UTC,
    // an absent one the system's zone.
    ~LocalZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray old_;
    bool had_;
};

TEST_F(AutomationEndToEnd, ADirectiveOnTomorrowsLogSwitchesToTomorrowsLog) {
    // Thirty seconds are left of the local day. The zone has to be set before the station is
    // generated and the programs start, so that all of them agree on the date; it lasts until the
    // end of the test body.
    LocalZone zone(QTime(23, 59, 30));
    StationOptions options;
    options.start = QDateTime::currentDateTime();
    ASSERT_EQ(options.start.time().hour(), 23);
    QString error;
    ASSERT_TRUE(station.generate(options, error)) << error.toStdString();
    station.setCorvane("General", "DefaultMode", QString::number(omSatellite));
    // Worked out from the station's own day, since the current date moves on at midnight during
    // the test.
    const QString tomorrow = station.station().today.addDays(1).toString("MM/dd/yyyy");
    startBoth();
    ASSERT_TRUE(station.waitForLog("Next Directive not found on Today log.", 30000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(station.waitForLog("Directive is on Tomorrow's log, checking for transition.", 150000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(station.waitForLog("pTransition_SecToPrimary_Log entered.", 10000));
    EXPECT_TRUE(station.waitForLog("pHeartbeatCheck L1LogDate: " + tomorrow, 10000))
        << station.corvaneLog().join('\n').toStdString();
}

} // namespace
