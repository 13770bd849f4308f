// Automation with both real programs: a demo station, the real durnell on the null output and the
// real corvane offscreen, its embedded database filled by the test as the automation setup would.
// The start-up action; an event a few seconds ahead whose action plays a cart from a list on
// channel 2, waits, and sets the mode; a self-nesting action and a missing task; a close during a
// timer.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "corvane/automation/pvTaskObject.h"
#include "endToEnd.h"
#include "onAirApp.h"
#include "platform/dialogservice.h"

#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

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

} // namespace
