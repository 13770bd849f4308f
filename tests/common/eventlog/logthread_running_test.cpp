// The writer with its own thread: readiness, bursts, the drain at termination, trims while lines
// arrive, and maintenance on its period.

#include "eventlogTestUtil.h"

#include "platform/syncevent.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace eventlog;
using namespace eventlog::test;

using RunningLogTest = EventLogTest;

namespace {

// Runs the writer on its own thread against real files, while the test's thread pushes lines,
// moves the clock and waits. Each test sets the writer's fields, calls Resume and waits for
// ReadyEvent before it pushes, because the queue is null until the writer has started. Terminate
// followed by WaitFor makes the writer drain its queue and end, and the files are compared in full
// after that. While the writer runs, a test can only poll for a sign such as a line in the file.
bool fileHasLine(const QString& file, const QString& part) {
    const QStringList lines = fileLines(file, true);
    for (const QString& l : lines)
        if (l.contains(part))
            return true;
    return false;
}

} // namespace

TEST_F(RunningLogTest, ABurstIsWrittenWholeAndInOrderWithoutWaitsBetweenPasses) {
    platform::SyncEvent ready(true, false);
    TpvLogThread w;
    w.SingleLogFileName = path("burst.txt");
    w.ReadyEvent = &ready;
    EXPECT_EQ(w.Queue(), nullptr);
    w.Resume();
    ASSERT_TRUE(ready.wait(10000));
    ASSERT_NE(w.Queue(), nullptr);
    // 3000 lines take 300 passes; waiting 100 ms between them would take half a minute.
    for (int i = 0; i < 3000; ++i)
        w.PushLine(QString("burst %1").arg(i));
    // The 15 seconds are half of what 300 waits of 100 ms would take, so a writer that pauses
    // between full passes fails here.
    ASSERT_TRUE(waitUntil([&] { return w.GetQueueItemCount() == 0; }, 15000));
    w.Terminate();
    w.WaitFor();
    EXPECT_EQ(w.Queue(), nullptr);
    const QStringList lines = fileLines(path("burst.txt"));
    ASSERT_EQ(lines.size(), 3001); // and the up-time line of the termination
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(lines[i], QString("2009-11-30 10:20:30.456 burst %1").arg(i));
    // The up-time line is written although ThreadMessages is off. It shows zero because the test's
    // clock stands still.
    EXPECT_TRUE(lines[3000].startsWith("2009-11-30 10:20:30.456 [TpvLogThread: "));
    EXPECT_TRUE(lines[3000].endsWith("] Up time: 0 day(s), 00:00:00 (11/30/2009 10:20:30 AM)."));
}

TEST_F(RunningLogTest, TerminationWritesWhatIsStillQueued) {
    platform::SyncEvent ready(true, false);
    TpvLogThread w;
    w.SingleLogFileName = path("stop.txt");
    w.ThreadMessages = true;
    w.ReadyEvent = &ready;
    w.Resume();
    ASSERT_TRUE(ready.wait(10000));
    const QString p = w.Prefix();
    for (int i = 0; i < 500; ++i)
        w.PushLine(QString("pending %1").arg(i));
    // Nothing waits for the queue to empty first, so the drain has to write whatever the passes
    // have not yet taken.
    w.Terminate();
    w.WaitFor();
    const QStringList lines = fileLines(path("stop.txt"));
    // Three start lines, the 500 pushed ones, then the up-time and terminating lines. The last
    // pushed line is therefore at 3 + 499 = 502.
    ASSERT_EQ(lines.size(), 3 + 500 + 2);
    EXPECT_TRUE(lines[0].endsWith(p + "Started."));
    EXPECT_TRUE(lines[502].endsWith("pending 499"));
    EXPECT_TRUE(lines[503].endsWith(p + "Up time: 0 day(s), 00:00:00 (11/30/2009 10:20:30 AM)."));
    // How many items are left at the end depends on how far the thread got, so the counts are
    // matched as digits only.
    EXPECT_TRUE(
        QRegularExpression("^2009-11-30 10:20:30.456 \\[TpvLogThread: [0-9]+\\] Terminating\\. [0-9]+ "
                           "item\\(s\\) in queue, Size: [0-9]+$")
            .match(lines[504])
            .hasMatch())
        << lines[504].toStdString();
}

TEST_F(RunningLogTest, TerminationEndsWhenTheFileNeverOpens) {
    // A regular file cannot be a parent folder, so each open below it fails.
    writeFile(path("plain"), "x");
    platform::SyncEvent ready(true, false);
    TpvLogThread w;
    w.SingleLogFileName = path("plain/never.txt");
    w.ReadyEvent = &ready;
    w.Resume();
    ASSERT_TRUE(ready.wait(10000));
    for (int i = 0; i < 100; ++i)
        w.PushLine("lost");
    w.Terminate();
    w.WaitFor(); // returns: the drain gives up after a few failed passes
    EXPECT_EQ(w.Queue(), nullptr);
}

TEST_F(RunningLogTest, LinesPushedDuringATrimAreWrittenAfterIt) {
    QByteArray old;
    for (int i = 0; i < 300; ++i)
        old +=
            "old line " + QByteArray::number(i).rightJustified(4, '0') + " " + QByteArray(84, '-') + "\r\n";
    writeFile(path("trim.log"), old); // 30,000 bytes, 100 per line

    // The events are declared before the writer and so destroyed after it, since the writer refers
    // to them through ReadyEvent and the callback.
    platform::SyncEvent ready(true, false), trimStarted(true, false), pushed(true, false);
    TpvLogThread w;
    w.SingleLogFileName = path("trim.log");
    w.MaxLogSizeK = 20;
    w.ReadyEvent = &ready;
    // The callback holds the trim open until the test has pushed its lines. Its time limit keeps a
    // failing test from blocking the writer for good.
    w.OnTrimStarted = [&] {
        trimStarted.set();
        pushed.wait(10000);
    };
    w.Resume();
    ASSERT_TRUE(ready.wait(10000));
    w.pMaintainLogSize();
    ASSERT_TRUE(trimStarted.wait(10000));
    for (int i = 0; i < 25; ++i)
        w.PushLine(QString("during trim %1").arg(i));
    pushed.set();
    ASSERT_TRUE(waitUntil([&] { return fileHasLine(path("trim.log"), "Log file maintenance complete."); }));
    w.Terminate();
    w.WaitFor();

    // Old lines are dropped until their text (98 characters each) reaches 30,000 - 10,000: the
    // first 205; the 95 after them stay whole.
    const QStringList lines = fileLines(path("trim.log"));
    ASSERT_EQ(lines.size(), 95 + 1 + 25 + 1 + 1); // and the up-time line of the termination
    EXPECT_EQ(lines[0], QString::fromLatin1(old.mid(205 * 100, 98)));
    EXPECT_EQ(lines[94], QString::fromLatin1(old.mid(299 * 100, 98)));
    const QString s = "2009-11-30 10:20:30.456 " + w.Prefix();
    EXPECT_EQ(lines[95], s + "Log file maintenance started. [30000]");
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(lines[96 + i], QString("2009-11-30 10:20:30.456 during trim %1").arg(i));
    // 9500 is the 95 kept lines of 100 bytes, so this size leaves out the lines that waited in the
    // queue.
    EXPECT_EQ(lines[121], s + "Log file maintenance complete. [9500]");
    EXPECT_TRUE(lines[122].startsWith(s + "Up time: "));
    EXPECT_FALSE(QFileInfo::exists(path("trim.BK1")));
}

TEST_F(RunningLogTest, AutomaticMaintenanceRunsWhenItsPeriodHasPassed) {
    platform::SyncEvent ready(true, false);
    TpvLogThread w;
    w.DailyLog = true;
    w.LogFolder = dir_.path();
    w.SetDailyLogMaxDays(10);
    w.AutoLogMaintenance = true;
    w.SetAutoLogMaintenanceInterval(90); // 1 h 30 min
    w.ThreadMessages = true;
    w.ReadyEvent = &ready;
    // With 10 days kept on 30 November, 20 November is the newest day that maintenance deletes.
    const QString tooOld = w.GetDailyLogFileName(at(2009, 11, 20));
    writeFile(tooOld, "x\r\n");
    w.Resume();
    ASSERT_TRUE(ready.wait(10000));
    // That nothing happens cannot be polled for, so the test gives the thread some real time and
    // then looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(QFileInfo::exists(tooOld));
    clock_.set(at(2009, 11, 30, 11, 50, 0)); // not yet 1 h 30 min after the start
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(QFileInfo::exists(tooOld));
    // The start was at 10:20:30.456, so 11:50:00 is about half a minute short of the period and
    // 11:51:00 about half a minute past it.
    clock_.set(at(2009, 11, 30, 11, 51, 0));
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(tooOld); }));
    const QString today = w.GetDailyLogFileName(at(2009, 11, 30));
    // The file disappears before its summary line is written, so the line needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return fileHasLine(today, "Log file maintenance: Deleted 1 file(s)."); }));
    w.Terminate();
    w.WaitFor();
    const QString s = "2009-11-30 11:51:00.000 " + w.Prefix();
    const QStringList lines = fileLines(today);
    EXPECT_TRUE(
        lines.contains("2009-11-30 10:20:30.456 " + w.Prefix() + "Log maintenance interval: 01:30:00"));
    // The place of this line is looked up and the next two are compared relative to it. For an
    // index past the end, value() gives an empty string, so a missing line fails its check without
    // an invalid access.
    const qsizetype signaled = lines.indexOf(s + "Automatic maintenance signaled.");
    ASSERT_GE(signaled, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(signaled + 1), s + "Log file maintenance: Deleted file " + tooOld);
    EXPECT_EQ(lines.value(signaled + 2), s + "Log file maintenance: Deleted 1 file(s).");
}
