// The queue's stamps, the writer's settings and names, and the lines a writer queues at its start.

#include "eventlogTestUtil.h"

#include "platform/files.h"

#include <QRegularExpression>

using namespace eventlog;
using namespace eventlog::test;

using LogQueueTest = EventLogTest;

// Checks the queue, the settings and the file names without starting the writer's thread. Lines
// enter through PushToQueue and leave through PopFromQueue or takeAll, already carrying the time
// that the fixture's clock showed when they were pushed. The writer tests set their fields first
// and then call BeginWithoutThread, which fills in defaults and, with ThreadMessages on, queues
// the lines about the settings.
TEST_F(LogQueueTest, LinesAreStampedWhenPushedAndPoppedOldestFirst) {
    TLogQueue q;
    EXPECT_EQ(q.GetLogQueueCount(), 0);
    clock_.set(at(2009, 3, 7, 5, 4, 3, 21));
    q.PushToQueue("first");
    clock_.set(at(2009, 3, 7, 23, 59, 59, 999));
    q.PushToQueue("[Corvane 2] second");
    clock_.set(at(2010, 1, 1)); // popping later does not change the stamps
    EXPECT_EQ(q.GetLogQueueCount(), 2);
    QString line;
    ASSERT_TRUE(q.PopFromQueue(line));
    EXPECT_EQ(line, "2009-03-07 05:04:03.021 first");
    ASSERT_TRUE(q.PopFromQueue(line));
    EXPECT_EQ(line, "2009-03-07 23:59:59.999 [Corvane 2] second");
    // A pop from the empty queue returns false and also clears the caller's string, which still
    // held the second line.
    EXPECT_FALSE(q.PopFromQueue(line));
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(q.GetLogQueueCount(), 0);
}

TEST_F(LogQueueTest, PushesFromManyThreadsAreAllKept) {
    TLogQueue q;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&q, t] {
            for (int i = 0; i < 500; ++i)
                q.PushToQueue(QString("t%1 %2").arg(t).arg(i));
        });
    // The threads hold q by reference and takeAll must find every push, so all of them are joined
    // before the queue is read.
    for (auto& th : threads)
        th.join();
    QStringList lines = takeAll(&q);
    ASSERT_EQ(lines.size(), 2000);
    // Each thread's lines keep their order.
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        // The stamp fills the first two space-separated fields, so field 2 names the thread and
        // field 3 its number: "2009-11-30 10:20:30.456 t2 17" gives t2 and 17. Lines of other
        // threads may lie between.
        for (const QString& l : lines)
            if (l.section(' ', 2, 2) == QString("t%1").arg(t)) {
                EXPECT_EQ(l.section(' ', 3, 3).toInt(), next++);
            }
        EXPECT_EQ(next, 500);
    }
}

TEST(LogThreadSettings, SettersKeepTheirRangesAndDefault) {
    struct Case {
        int value, days, interval;
    };
    // Days kept: 1 to 62, else 10. Interval: 1 to 1439 minutes, else 10.
    const Case cases[] = {{0, 10, 10},  {1, 1, 1},      {14, 14, 14},     {62, 62, 62},  {63, 10, 63},
                          {-1, 10, 10}, {720, 10, 720}, {1439, 10, 1439}, {1440, 10, 10}};
    // One value goes to both setters because their ranges differ: 63 is too many days and gives
    // 10, but stands as an interval. A value out of range falls to the default, not to the nearest
    // bound, so 1440 gives 10 and not 1439.
    for (const Case& c : cases) {
        TpvLogThread w;
        w.SetDailyLogMaxDays(c.value);
        w.SetAutoLogMaintenanceInterval(c.value);
        EXPECT_EQ(w.DailyLogMaxDays(), c.days) << c.value;
        EXPECT_EQ(w.AutoLogMaintenanceInterval(), c.interval) << c.value;
    }
}

TEST(LogThreadSettings, OpenFailuresAreReportedAtThinningCounts) {
    QList<int> reported;
    // Asking for each count makes a report too many fail as surely as a missing one. The step
    // grows tenfold at 10, 100 and 1000, so 100 and 200 are reported but 110 is not.
    for (int n = 1; n <= 5000; ++n)
        if (TpvLogThread::OpenFailureReported(n))
            reported << n;
    const QList<int> expected{1,   10,  20,  30,  40,  50,  60,  70,   80,   90,   100,  200,
                              300, 400, 500, 600, 700, 800, 900, 1000, 2000, 3000, 4000, 5000};
    EXPECT_EQ(reported, expected);
}

TEST_F(LogQueueTest, DailyFileNamesAndTheirDefaults) {
    TpvLogThread w;
    const double day = at(2009, 3, 7, 15, 0, 0);
    EXPECT_EQ(w.GetDailyLogFileName(day), platform::programFolder() + "20090307_EventLog.TXT");
    EXPECT_EQ(platform::programFolder(), dir_.path() + "/");
    w.LogFolder = "/var/log/station";
    w.LogFileSuffix = "_Corvane_EventLog";
    w.LogFileExt = "Txt";
    EXPECT_EQ(w.GetDailyLogFileName(day), "/var/log/station/20090307_Corvane_EventLog.Txt");
    // A slash already at the end of the folder is not doubled.
    w.LogFolder = "/var/log/station/";
    EXPECT_EQ(w.GetDailyLogFileName(at(2010, 12, 31)), "/var/log/station/20101231_Corvane_EventLog.Txt");
}

TEST_F(LogQueueTest, StartLinesTellTheSettings) {
    {
        TpvLogThread w;
        w.ThreadMessages = true;
        w.DailyLog = true;
        w.SetDailyLogMaxDays(14);
        w.AutoLogMaintenance = true;
        // 725 minutes are 12 * 60 + 5, which the last start line shows as 12:05:00.
        w.SetAutoLogMaintenanceInterval(725);
        w.StartVersion = "2.2";
        w.BeginWithoutThread();
        // The number in the prefix differs from run to run, so only its form is checked; the lines
        // are then compared with the prefix the writer really has.
        EXPECT_TRUE(QRegularExpression("^\\[TpvLogThread: [0-9]+\\] $").match(w.Prefix()).hasMatch())
            << w.Prefix().toStdString();
        const QString p = w.Prefix();
        const QString stamp = "2009-11-30 10:20:30.456 ";
        EXPECT_EQ(
            takeAll(w.Queue()),
            QStringList({stamp + p + "Started. Version: 2.2", stamp + p + "Daily log file enabled.",
                         stamp + p + "Daily log count: 14", stamp + p + "Automatic log maintenance enabled.",
                         stamp + p + "Log maintenance interval: 12:05:00"}));
    }
    {
        // Zeros become the defaults at the start; the engine's writer has no version.
        TpvLogThread w;
        w.ThreadMessages = true;
        w.BeginWithoutThread();
        const QString p = w.Prefix();
        const QString stamp = "2009-11-30 10:20:30.456 ";
        EXPECT_EQ(takeAll(w.Queue()),
                  QStringList({stamp + p + "Started.", stamp + p + "Single log file enabled.",
                               stamp + p + "Automatic log maintenance disabled."}));
        EXPECT_EQ(w.MaxLogSizeK, 100);
        EXPECT_EQ(w.DailyLogMaxDays(), 10);
        EXPECT_EQ(w.AutoLogMaintenanceInterval(), 10);
        EXPECT_EQ(w.SingleLogFileName, "pvThreadLog.txt");
    }
    {
        TpvLogThread w; // without ThreadMessages the writer says nothing of itself
        w.BeginWithoutThread();
        EXPECT_EQ(w.GetQueueItemCount(), 0);
    }
}
