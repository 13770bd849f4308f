// The writer's passes, up-time lines, open failures, maintenance and trimming, run step by step on
// the test's thread against real files.

#include "eventlogTestUtil.h"

#include <QDir>
#include <QFileInfo>

using namespace eventlog;
using namespace eventlog::test;

namespace {

// Drives the writer one step at a time on the test's thread, so the outcome of each pass can be
// checked exactly. BeginWithoutThread comes first; then HandleLogItem moves queued lines to the
// file, while pDoUptimeUpdate and pDoLogMaint do their work directly and queue lines about it.
// Those reports share the queue with the pushed lines, so a test can read them with takeAll or let
// later passes write them. The fixture's clock supplies the stamps and decides which day's file is
// used.
class LogPassTest : public EventLogTest {
protected:
    // A daily writer in the temporary folder, started without its thread.
    void startDaily(TpvLogThread& w) {
        // The settings must be in place before the start, which reads them. ThreadMessages stays
        // off, so no start lines mix with the lines a test counts.
        w.DailyLog = true;
        w.LogFolder = dir_.path();
        w.SetDailyLogMaxDays(14);
        w.BeginWithoutThread();
    }
    // The name is built here and not asked of the writer, so a wrong name from the writer shows up
    // as a missing file. 30 November 2009 gives 20091130_EventLog.TXT.
    QString daily(int y, int m, int d) const {
        return path(QString::asprintf("%04d%02d%02d_EventLog.TXT", y, m, d));
    }
};

} // namespace

TEST_F(LogPassTest, APassAppendsAtMostTenLinesToTodaysFile) {
    TpvLogThread w;
    startDaily(w);
    writeFile(daily(2009, 11, 30), "old line\r\n");
    for (int i = 0; i < 25; ++i) {
        w.PushLine(QString("[Corvane 2] line %1").arg(i));
        clock_.advanceMs(1);
    }
    EXPECT_TRUE(w.HandleLogItem());
    QStringList lines = fileLines(daily(2009, 11, 30));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "old line");
    EXPECT_EQ(lines[1], "2009-11-30 10:20:30.456 [Corvane 2] line 0");
    EXPECT_EQ(lines[10], "2009-11-30 10:20:30.465 [Corvane 2] line 9");
    EXPECT_EQ(w.GetQueueItemCount(), 15);
    // The 25 lines take passes of 10, 10 and 5.
    EXPECT_TRUE(w.HandleLogItem());
    EXPECT_TRUE(w.HandleLogItem());
    EXPECT_EQ(w.GetQueueItemCount(), 0);
    EXPECT_TRUE(w.HandleLogItem()); // nothing to do
    lines = fileLines(daily(2009, 11, 30));
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[25], "2009-11-30 10:20:30.480 [Corvane 2] line 24");
    EXPECT_EQ(w.fGetLogFileSize(), QFileInfo(daily(2009, 11, 30)).size());
    // Ending the writer queues the up-time line and writes it out before the queue is released.
    // Its stamp is .481, the start plus 25 steps.
    w.EndWithoutThread();
    EXPECT_EQ(w.Queue(), nullptr);
    EXPECT_EQ(fileLines(daily(2009, 11, 30)).value(26),
              "2009-11-30 10:20:30.481 " + w.Prefix() +
                  "Up time: 0 day(s), 00:00:00 (11/30/2009 10:20:30 AM).");
}

TEST_F(LogPassTest, StationTextIsWrittenAsSingleBytes) {
    TpvLogThread w;
    w.SingleLogFileName = path("single.txt");
    w.BeginWithoutThread();
    w.PushLine(QString::fromUtf8("Café – “Ünïcode” 日"));
    EXPECT_TRUE(w.HandleLogItem());
    QFile f(path("single.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each character becomes one Windows-1252 byte, and one without a place there becomes a
    // question mark. The literal is split after \xEF because the next letter, c, is a hex digit
    // and would be read as part of the escape.
    EXPECT_EQ(f.readAll(), QByteArray("2009-11-30 10:20:30.456 Caf\xE9 \x96 \x93\xDCn\xEF"
                                      "code\x94 ?\r\n"));
}

TEST_F(LogPassTest, LinesQueuedBeforeMidnightGoIntoTheNewDaysFileAheadOfTheUpTimeLine) {
    clock_.set(at(2009, 11, 30, 23, 59, 59, 0));
    TpvLogThread w; // created at 23:59:59
    startDaily(w);
    w.PushLine("before midnight 1");
    clock_.advanceMs(500);
    w.PushLine("before midnight 2");
    clock_.set(at(2009, 12, 1, 0, 0, 1, 200));
    // The file is chosen by the day of the pass, not by the stamps, so lines of 30 November land
    // in the file of 1 December. The up-time line is queued behind them, and the second call
    // covers it.
    EXPECT_TRUE(w.HandleLogItem());
    EXPECT_TRUE(w.HandleLogItem());
    EXPECT_FALSE(QFileInfo::exists(daily(2009, 11, 30)));
    const QString p = w.Prefix();
    EXPECT_EQ(
        fileLines(daily(2009, 12, 1)),
        QStringList(
            {"2009-11-30 23:59:59.000 before midnight 1", "2009-11-30 23:59:59.500 before midnight 2",
             "2009-12-01 00:00:01.200 " + p + "Up time: 0 day(s), 00:00:02 (11/30/2009 11:59:59 PM)."}));
    // The day's up-time line is written once.
    w.PushLine("later");
    // Three lines plus this one make 4; a repeated up-time line would make 5.
    EXPECT_TRUE(w.HandleLogItem());
    EXPECT_EQ(fileLines(daily(2009, 12, 1)).size(), 4);
}

TEST_F(LogPassTest, UpTimeCountsWholeDays) {
    clock_.set(at(2009, 11, 27, 8, 0, 0));
    TpvLogThread w;
    startDaily(w);
    // From 27 November 8:00 to 30 November 8:00 are three whole days, and the rest is 2:20:30. The
    // milliseconds are not shown.
    clock_.set(at(2009, 11, 30, 10, 20, 30, 456));
    w.pDoUptimeUpdate();
    EXPECT_EQ(takeAll(w.Queue()), QStringList({"2009-11-30 10:20:30.456 " + w.Prefix() +
                                               "Up time: 3 day(s), 02:20:30 (11/27/2009 8:00:00 AM)."}));
}

TEST_F(LogPassTest, FailedOpensAreReportedAtThinningCountsAndTheLinesWaitForTheFile) {
    writeFile(path("plain"), "a regular file, not a folder");
    TpvLogThread w;
    w.SingleLogFileName = path("plain/log.txt"); // its parent is a file: every open fails
    w.BeginWithoutThread();
    w.PushLine("kept while the file cannot be opened");
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(w.HandleLogItem());
    // A failed pass must leave the pushed line in the queue, at its place ahead of the reports.
    EXPECT_EQ(w.GetQueueItemCount(), 3); // the line and the reports of failures 1 and 10

    // Replacing the file with a folder of the same name makes the unchanged log path usable, so
    // the next open succeeds.
    ASSERT_TRUE(QFile::remove(path("plain")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("plain"));
    // The first good pass adds a line with the error count behind the others, so passes go on
    // until the queue is empty. The assertion ends the loop if an open fails again.
    while (w.GetQueueItemCount() > 0)
        ASSERT_TRUE(w.HandleLogItem());
    const QString s = "2009-11-30 10:20:30.456 ";
    const QString p = s + w.Prefix();
    const QString name = path("plain/log.txt");
    EXPECT_EQ(fileLines(name), QStringList({s + "kept while the file cannot be opened",
                                            p + "Unable to open log file " + name + " for write. (1)",
                                            p + "Unable to open log file " + name + " for write. (10)",
                                            p + "Last write error count: 15"}));
}

TEST_F(LogPassTest, ManyFailedOpensReportTheirCounts) {
    writeFile(path("plain"), "x");
    TpvLogThread w;
    w.SingleLogFileName = path("plain/log.txt");
    w.BeginWithoutThread();
    w.PushLine("waiting");
    for (int i = 0; i < 3000; ++i)
        ASSERT_FALSE(w.HandleLogItem());
    // No line could reach a file, so the reports are read from the queue itself.
    QStringList lines = takeAll(w.Queue());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.takeFirst().endsWith(" waiting"));
    QStringList counts;
    for (const QString& l : lines) {
        EXPECT_TRUE(
            l.contains(w.Prefix() + "Unable to open log file " + path("plain/log.txt") + " for write. ("));
        // The text after the last bracket is taken, and its closing bracket cut: "for write. (20)"
        // gives 20.
        counts << l.section('(', -1).chopped(1);
    }
    EXPECT_EQ(counts.join(','),
              "1,10,20,30,40,50,60,70,80,90,100,200,300,400,500,600,700,800,900,1000,2000,3000");
}

TEST_F(LogPassTest, DailyMaintenanceDeletesTheDaysOfItsWindowOnly) {
    TpvLogThread w;
    startDaily(w); // 14 days kept; today is 30 November 2009
    // Daily files for every day from 1 October to 30 November.
    for (double d = at(2009, 10, 1); d <= at(2009, 11, 30); d += 1)
        writeFile(w.GetDailyLogFileName(d), "x\r\n");
    // A folder of the name of 10 November cannot be deleted as a file.
    ASSERT_TRUE(QFile::remove(daily(2009, 11, 10)));
    // The inner folder keeps this one from being empty, so it cannot be removed as an empty folder
    // either.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QFileInfo(daily(2009, 11, 10)).fileName() + "/inside"));
    w.pDoLogMaint();

    const QString p = "2009-11-30 10:20:30.456 " + w.Prefix() + "Log file maintenance: ";
    QStringList expected;
    // The newest day deleted is 30 - 14 = 16 November, and the window reaches 14 days back from
    // there, to the 3rd. Files from before the 3rd stay, however old. The lines come newest day
    // first, and the folder of the 10th leaves 13 deletions.
    for (int day = 16; day >= 3; --day) {
        if (day == 10)
            expected << p + "Unable to delete file " + daily(2009, 11, 10);
        else
            expected << p + "Deleted file " + daily(2009, 11, day);
    }
    expected << p + "Deleted 13 file(s).";
    EXPECT_EQ(takeAll(w.Queue()), expected);
    for (double d = at(2009, 10, 1); d <= at(2009, 11, 30); d += 1) {
        platform::DateParts dp = platform::DecodeDate(d);
        bool inWindow = dp.month == 11 && dp.day >= 3 && dp.day <= 16 && dp.day != 10;
        // The folder of 10 November still counts as existing, which is why that day is left out of
        // the window.
        EXPECT_EQ(QFileInfo::exists(w.GetDailyLogFileName(d)), !inWindow) << dp.month << "/" << dp.day;
    }

    // Nothing left in the window: no summary line.
    w.pDoLogMaint();
    // Days without a file are passed over silently, but the folder is tried and reported again on
    // each run.
    EXPECT_EQ(takeAll(w.Queue()), QStringList({p + "Unable to delete file " + daily(2009, 11, 10)}));
}

namespace {

// A single file of `lines` lines of 98 characters each (100 bytes with CR LF), numbered.
QByteArray numberedLines(int lines) {
    // The number is padded to six digits to keep the lines equal in length: 6 + 1 + 91 = 98. It
    // also makes each line different, so a cut at the wrong line is noticed.
    QByteArray all;
    for (int i = 0; i < lines; ++i)
        all += QByteArray::number(i).rightJustified(6, '0') + " " + QByteArray(91, 'x') + "\r\n";
    return all;
}

} // namespace

TEST_F(LogPassTest, TrimmingKeepsTheNewestWholeLinesThroughABackup) {
    TpvLogThread w;
    w.SingleLogFileName = path("scan.log");
    w.BeginWithoutThread();                          // limit 100 (100,000 bytes)
    const QByteArray original = numberedLines(2500); // 250,000 bytes
    writeFile(path("scan.log"), original);
    w.pDoLogMaint();

    // Lines are dropped until their text (98 characters each) reaches 250,000 - 50,000: the
    // first 2041 lines; the 459 after them stay whole.
    QFile f(path("scan.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 2040 lines make 199,920 characters, short of 200,000, and one more makes 200,018. CR LF is
    // not counted while dropping, so the 45,900 bytes kept come out below half the limit.
    EXPECT_EQ(f.readAll(), original.mid(2041 * 100));
    // The backup exists only during the trim and is deleted once it has succeeded.
    EXPECT_FALSE(QFileInfo::exists(path("scan.BK1")));
    const QString p = "2009-11-30 10:20:30.456 " + w.Prefix();
    EXPECT_EQ(takeAll(w.Queue()), QStringList({p + "Log file maintenance started. [250000]",
                                               p + "Log file maintenance complete. [45900]"}));
}

TEST_F(LogPassTest, AFileWithinItsLimitIsLeftAlone) {
    TpvLogThread w;
    w.SingleLogFileName = path("scan.log");
    w.MaxLogSizeK = 1;
    w.BeginWithoutThread();
    // A limit of 1 means 1000 bytes, not 1024, and a file of exactly that size is not trimmed.
    writeFile(path("scan.log"), numberedLines(10)); // exactly 1000 bytes
    w.pDoLogMaint();
    EXPECT_EQ(QFileInfo(path("scan.log")).size(), 1000);
    EXPECT_EQ(takeAll(w.Queue()), QStringList({"2009-11-30 10:20:30.456 " + w.Prefix() +
                                               "Log file maximum size: 1000 Current Size: 1000"}));
}

TEST_F(LogPassTest, AFailedTrimLeavesTheFileAsItWas) {
    // A backup that cannot be deleted (here a folder of its name) stops the trim.
    const QByteArray original = numberedLines(30);
    TpvLogThread w;
    w.SingleLogFileName = path("a.log");
    w.MaxLogSizeK = 1;
    w.BeginWithoutThread();
    writeFile(path("a.log"), original);
    // The backup's name replaces the extension, so a.log needs a.BK1, and a folder with something
    // in it cannot be deleted as a file.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("a.BK1/inside"));
    w.pDoLogMaint();
    QFile f(path("a.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    // The started line is queued before the backup is tried, so it stands alone: a trim that stops
    // queues no completion line.
    EXPECT_EQ(takeAll(w.Queue()), QStringList({"2009-11-30 10:20:30.456 " + w.Prefix() +
                                               "Log file maintenance started. [3000]"}));
}
