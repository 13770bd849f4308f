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

#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <thread>

using namespace e2e;
using namespace automation;

namespace {

int lineIndex(const QStringList& lines, const QString& part, int from = 0) {
    for (int i = std::max(0, from); i < lines.size(); ++i)
        if (lines[i].contains(part))
            return i;
    return -1;
}

// The station's database as the automation setup leaves it, opened from the test's process.
class StationDatabase {
public:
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
    database::TDMNexus nexus_;
    bool ok_ = false;
};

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
        station.corvane.terminate(30000);
        station.corvane.kill();
        station.engine.kill();
    }
    static std::unique_ptr<TpvTaskObject> anyMode(std::unique_ptr<TpvTaskObject> t) {
        t->ValidModes = 0x0F;
        return t;
    }
    static QString line(const QString& name, int id) { return database::TaskListLine(name, {}, id); }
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
        TpvSetVoice voice;
        voice.ValidModes = 0x0F;
        voice.Voice = "05";
        const int tVoice = db.task("Voice five", voice);
        const int startUp = db.action("Start-up", {line("Voice five", tVoice)});
        station.setCorvane("General", "StartupActionID", QString::number(startUp));
        station.setCorvane("General", "StartupActionName", "Start-up");

        TpvStartPlay play;
        play.ValidModes = 0x0F;
        play.PlayFromLog = false;
        play.CartMasks = cart + ",9999";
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
        nesting = db.action("Nesting", {});
        TpvFunction call;
        call.ValidModes = 0x0F;
        call.ActionID = nesting;
        const int tCall = db.task("Call myself", call);
        db.setActionLines(nesting, {line("Call myself", tCall)});
        missing = db.action("Missing", {line("Gone", 4242)});
        TpvTimer timer;
        timer.ValidModes = 0x0F;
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
        route.ChannelSets = {{1, 3, 1}, {2, 5, 0}};
        const int tPulse = db.task("Pulse three", pulse);
        const int tRoute = db.task("Route", route);
        const int relayAction =
            db.action("On relay one", {line("Pulse three", tPulse), line("Route", tRoute)});
        deviceID = db.device("Studio A", 1, relayAction);
        station.setCorvane("General", "AudioSwitcher", QString::number(deviceID));
        station.setCorvane("SerialPorts", "COM1", switcher.deviceName());
    }
    startBoth();
    ASSERT_TRUE(station.waitForLog("COM1 port opened. (9600 baud)", 20000))
        << station.corvaneLog().join('\n').toStdString();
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
    const QByteArray audit = auditBytes(station);
    EXPECT_TRUE(audit.contains(DOutDeviceCode(3).toLatin1())) << audit.size();
    EXPECT_TRUE(audit.contains("Pulse three"));
}

} // namespace
