// The main program's event log: pLogEvent's lines and levels, the start and stop of the daily
// writer, and where the detail level comes from.

#include "eventlogTestUtil.h"

#include "common/eventlog/pvAppEventLog.h"
#include "platform/files.h"

#include <QFileInfo>

using namespace eventlog;
using namespace eventlog::test;

namespace {

// Runs the application log against a temporary folder and a fixed clock. The detail level, the
// debug mode and the writer are shared by the whole process, so they are reset both before and
// after each test.
class AppEventLogTest : public EventLogTest {
protected:
    AppEventLogTest() {
        SetLogDetailLevel(0);
        SetDebugMode(false);
    }
    ~AppEventLogTest() override {
        // The writer is stopped here because the base class then removes the folder and the clock
        // it works with. Most tests have stopped it already or did not start it, so the call must
        // also cope with no writer running.
        pStopAppEventLog();
        SetLogDetailLevel(0);
        SetDebugMode(false);
    }
    // The date in the name comes from the fixture's clock, 30 November 2009, not from the day of
    // the run.
    QString todaysFile() const { return path("20091130_Corvane_EventLog.Txt"); }
};

} // namespace

TEST_F(AppEventLogTest, LinesCarryTheirPaddedTagAndPassTheLevel) {
    // A line passes when its level is not above the detail level: at 2, a line of level 2 is
    // written and one of level 3 is dropped.
    SetLogDetailLevel(2);
    pLogEventAlways("Corvane 2", "before the start: nothing");
    pStartAppEventLogDays(14);
    ASSERT_NE(appEventLog(), nullptr);
    EXPECT_EQ(appEventLog()->DailyLogMaxDays(), 14);
    EXPECT_EQ(appEventLog()->SingleLogFileName, platform::programFolder() + "Corvane_EventLog.Txt");
    pLogEventAlways("Corvane 2", "Started.");
    // Tags are padded to ten characters: nine get one space and an empty tag gets ten. Twelve stay
    // whole, and 300 are cut to 255.
    pLogEvent("ABCDEFGHI", "nine", 0);
    pLogEvent("ABCDEFGHIJKL", "twelve", 0);
    pLogEvent("", "no tag", llNormal);
    pLogEvent(QString(300, 'T'), "long", 0);
    pLogEvent("Level", "three at two: dropped", llDebug);
    pLogEvent("Level", "two at two", llHigh);
    pLogEvent("Level", "negative levels pass", -1);
    SetLogDetailLevel(3);
    pLogEvent("Level", "three at three", llDebug);
    pLogEvent("Level", "four at three: dropped", llDevelopment);
    SetLogDetailLevel(4);
    pLogEvent("Level", "three at four", llDebug);
    // A ready-made line gets the time in front but no tag, since it brings its own.
    pPushAppLogLine("[TWorker: 12] a worker's own line");
    // The file is read after the stop, when the queued lines and the two closing lines have been
    // written.
    pStopAppEventLog();
    EXPECT_EQ(appEventLog(), nullptr);
    pLogEventAlways("Corvane 2", "after the stop: nothing");

    const QString s = "2009-11-30 10:20:30.456 ";
    QStringList lines = fileLines(todaysFile());
    ASSERT_EQ(lines.size(), 12);
    // The up time line carries the writer's own prefix, so it is checked by its ending and removed
    // before the exact comparison. The clock stands still, hence the zero duration.
    EXPECT_TRUE(lines.takeLast().contains("] Up time: 0 day(s), 00:00:00 (11/30/2009 10:20:30 AM)."));
    EXPECT_EQ(lines, QStringList({s + "[Corvane 2 ] Started.", s + "[ABCDEFGHI ] nine",
                                  s + "[ABCDEFGHIJKL] twelve", s + "[          ] no tag",
                                  s + "[" + QString(255, 'T') + "] long", s + "[Level     ] two at two",
                                  s + "[Level     ] negative levels pass", s + "[Level     ] three at three",
                                  s + "[Level     ] three at four", s + "[TWorker: 12] a worker's own line",
                                  s + "[Corvane 2 ] Application closing."}));
}

TEST_F(AppEventLogTest, DebugModeAtTheStartBringsTheWritersOwnLines) {
    // Debug mode is set before the start, so that the writer's very first messages are already
    // included.
    SetDebugMode(true);
    pStartAppEventLogDays(99); // out of range: 10 days
    TpvLogThread* w = appEventLog();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Queue(), nullptr); // published only once its queue exists
    EXPECT_TRUE(w->ThreadMessages);
    // The prefix is copied while the writer runs; after the stop, w must not be used.
    const QString p = "2009-11-30 10:20:30.456 " + w->Prefix();
    pStartAppEventLogDays(14); // a second start keeps the running writer
    EXPECT_EQ(appEventLog(), w);
    pStopAppEventLog();
    const QStringList lines = fileLines(todaysFile());
    // More lines may follow, but the checks below index up to the eighth.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(
        lines.mid(0, 5),
        QStringList({p + "Started. Version: 2.2", p + "Daily log file enabled.", p + "Daily log count: 10",
                     p + "Automatic log maintenance enabled.", p + "Log maintenance interval: 12:00:00"}));
    // The closing line carries the program's tag and comes before the writer's own last messages,
    // so it is queued before the writer ends.
    EXPECT_EQ(lines[5], "2009-11-30 10:20:30.456 [Corvane 2 ] Application closing.");
    EXPECT_TRUE(lines[6].startsWith(p + "Up time: "));
    EXPECT_TRUE(lines[7].startsWith(p + "Terminating. "));
}

TEST_F(AppEventLogTest, SwitchesAndTheSettingSetTheLevel) {
    struct Case {
        int startLevel;
        QStringList args;
        int setting;
        int level;
        bool debug;
    };
    // Switches and setting can raise the level but not lower it: "/DeBuG" gives 3 and a setting of
    // 4 lifts it to 4, while a start at 2 with a setting of 1 stays at 2. A switch needs the slash
    // and the whole word, in either case. Debug mode is on from level 3.
    const Case cases[] = {
        {0, {}, 0, 0, false},
        {0, {"Corvane", "/debug"}, 0, 3, true},
        {0, {"/DeBuG"}, 4, 4, true},    // the file's higher level wins
        {0, {"/DEVDEBUG"}, 1, 4, true}, // stays at 4
        {0, {"/DEVDEBUG", "/DEBUG"}, 0, 4, true},
        {4, {"/DEBUG"}, 0, 4, true},
        {0, {"-DEBUG", "/DEBUGX", "DEBUG"}, 0, 0, false},
        {0, {}, 2, 2, false},
        {0, {}, 3, 3, true},
        {0, {}, 7, 0, false}, // ignored
        {2, {}, 1, 2, false},
    };
    for (const Case& c : cases) {
        // The level is reset for each case because it would otherwise carry over from the one
        // before.
        SetLogDetailLevel(std::int8_t(c.startLevel));
        SetDebugMode(false);
        applyLogSwitches(c.args);
        applyEventLogDetailSetting(c.setting);
        EXPECT_EQ(LogDetailLevel(), c.level) << c.args.join(' ').toStdString() << " / " << c.setting;
        EXPECT_EQ(DebugMode(), c.debug) << c.args.join(' ').toStdString() << " / " << c.setting;
    }
    SetLogDetailLevel(1);
    // The result tells whether the level changed: 1 to 2 does, 2 to 2 does not.
    EXPECT_TRUE(applyEventLogDetailSetting(2));
    EXPECT_FALSE(applyEventLogDetailSetting(2));
    EXPECT_EQ(
        QStringList({logLevelName(0), logLevelName(1), logLevelName(2), logLevelName(3), logLevelName(4)}),
        QStringList({"Normal", "Medium", "High", "Debug", "Development"}));
}
