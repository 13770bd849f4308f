/*
 * Runs two folder watchers on temporary folders and a delayed task queue on a hand-moved clock. A
 * watcher test fills in the watcher's fields, calls Resume, and reads what the watcher posts from
 * a MessageSink declared before it, so the sink is destroyed after the watcher. Checks on the sink
 * come after pumpUntil, which waits for a condition, or pumpFor, which gives unwanted messages
 * time to show up. Terminate and then WaitFor end the thread. The queue test starts no watcher and
 * moves time itself.
 */
#include "common/scan/cvTaskQueue.h"
#include "common/scan/pvDirWatchThread.h"
#include "common/scan/pvDirWatcherExt.h"
#include "platform/clock.h"
#include "scanTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace scan;

namespace {

// Truncate makes a second call replace the old content. The file is closed when f goes out of
// scope, so a setMtime that follows is not undone by a late flush. A failed ASSERT leaves this
// helper, not the calling test.
void writeFile(const QString& path, const QByteArray& data = "data") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Sets access and modification time to the same whole second. Call it after writeFile, since
// writing sets the time to now.
void setMtime(const QString& path, time_t secs) {
    const struct timespec t[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0), 0);
}

} // namespace

TEST(DirWatcher, ABurstOfChangesGivesOneMessage) {
    testApp();
    QTemporaryDir dir;
    MessageSink sink;
    TpvDirWatcher w;
    w.Folder = dir.path();
    w.Owner = &sink;
    w.Resume();
    // The folder is changed after this message has arrived, when the watch is known to be running.
    ASSERT_TRUE(pumpUntil([&] { return sink.hasText("Watching folder " + dir.path()); }));

    // Files added, written, renamed and removed in one go.
    for (int i = 0; i < 20; ++i)
        writeFile(dir.filePath(QString("%1.Kub").arg(1000 + i)), QByteArray(4096, 'x'));
    // Both belong to the same burst, so they must not add a message of their own.
    QFile::rename(dir.filePath("1000.Kub"), dir.filePath("2000.Kub"));
    QFile::remove(dir.filePath("1001.Kub"));
    // Long enough for a second message to arrive if the burst were split.
    pumpFor(1200);
    ASSERT_EQ(sink.ofKind(dwChanged).size(), 1u);
    EXPECT_EQ(sink.ofKind(dwChanged)[0].msg, platform::msg::WM_DIRWATCHTHREADMSG);
    EXPECT_TRUE(sink.ofKind(dwChanged)[0].text.endsWith("] Change occurred in " + dir.path()));

    // A new subfolder is not a file change; a later file change is a second message.
    QDir(dir.path()).mkdir("sub");
    pumpFor(700);
    EXPECT_EQ(sink.ofKind(dwChanged).size(), 1u);
    // The watch does not reach into subfolders: a file written there leaves the count at one.
    writeFile(dir.filePath("sub/inner.Kub"));
    pumpFor(700);
    EXPECT_EQ(sink.ofKind(dwChanged).size(), 1u);
    // This file exists since the burst, so its content changes but no name is added or removed.
    writeFile(dir.filePath("1002.Kub"), "grown");
    ASSERT_TRUE(pumpUntil([&] { return sink.ofKind(dwChanged).size() == 2; }));

    w.Terminate();
    w.WaitFor();
    pumpFor(50);
    EXPECT_TRUE(sink.got.back().text.endsWith("] Execution complete."));
    // Each message starts with the thread's name and a number in brackets.
    const QRegularExpression prefix("^\\[TpvDirWatcherThread: \\d+\\] ");
    for (const Posted& p : sink.got)
        EXPECT_TRUE(prefix.match(p.text).hasMatch()) << p.text.toStdString();
    EXPECT_TRUE(sink.ofKind(dwFailure).empty());
}

TEST(DirWatcher, AMissingFolderFailsOnceAndStillStops) {
    testApp();
    QTemporaryDir dir;
    MessageSink sink;
    TpvDirWatcher w;
    w.Folder = dir.filePath("absent");
    w.Owner = &sink;
    w.Resume();
    ASSERT_TRUE(pumpUntil([&] { return !sink.got.empty(); }));
    // A watcher that kept retrying would post its failure again in this time.
    pumpFor(300);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].kind, dwFailure);
    EXPECT_TRUE(sink.got[0].text.endsWith("] Change notification handle creation failed!"));
    // The thread must still react to Terminate after the failure, and end within a second.
    const auto start = std::chrono::steady_clock::now();
    w.Terminate();
    w.WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    pumpFor(50);
    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_EQ(sink.got[1].kind, dwInfo);
    EXPECT_TRUE(sink.got[1].text.endsWith("] Execution complete."));
}

TEST(PollingWatcher, NoticesCountsAndNewerFilesAtEachInterval) {
    testApp();
    QTemporaryDir dir;
    for (int i = 0; i < 250; ++i) // more than 100: the walk pauses between hundreds
        writeFile(dir.filePath(QString("%1.Kub").arg(3000 + i)));
    // The newest matching time is now known: 3249.Kub has 1500000249.
    for (int i = 0; i < 250; ++i)
        setMtime(dir.filePath(QString("%1.Kub").arg(3000 + i)), 1500000000 + i);
    // Newer than the other files but outside the mask, so the count reported below must stay at
    // 250.
    writeFile(dir.filePath("notes.txt"));
    MessageSink sink;
    TpvDirWatcherExt w(QStringList{dir.path()});
    // The interval is a fraction of a day: 0.3 / 86400 is 0.3 seconds, which the message shows as
    // 00:00:00.
    w.ScanInterval = 0.3 / 86400;
    w.TargetWindow = &sink;
    w.FileMask = "*.Kub";
    w.Verbose = true;
    w.Resume();
    ASSERT_TRUE(pumpUntil([&] { return sink.hasText("Folder scan interval: 00:00:00"); }));
    // The first five messages are checked by position, so the interval message waited for above is
    // at least the sixth.
    const QStringList start = sink.texts();
    ASSERT_GE(start.size(), 6);
    EXPECT_TRUE(start[0].endsWith("] Scan thread start."));
    EXPECT_TRUE(start[1].endsWith("] Reference scan starting."));
    EXPECT_TRUE(start[2].endsWith("] Scan of " + dir.path() + "/ complete."));
    EXPECT_TRUE(start[3].contains("] Scan Complete. Count: 250 Last Stamp: "));
    EXPECT_TRUE(start[4].endsWith("] Folder scan thread ready."));
    EXPECT_TRUE(QRegularExpression("^\\[TpvDirWatcherExt : \\d+\\] ").match(start[0]).hasMatch());

    // Quiet intervals report nothing.
    ASSERT_TRUE(pumpUntil([&] { return sink.hasText("Check for updated files triggered."); }));
    // Spans at least two intervals of 0.3 s.
    pumpFor(800);
    EXPECT_TRUE(sink.ofKind(dwChanged).empty());

    // A file copied in with an old time still counts; so does a removed one, and a rewritten one.
    auto expectChange = [&](const std::function<void()>& change, const char* what) {
        SCOPED_TRACE(what);
        // Counted before the change, so messages from earlier steps cannot satisfy the wait below.
        const std::size_t before = sink.ofKind(dwChanged).size();
        change();
        ASSERT_TRUE(pumpUntil([&] { return sink.ofKind(dwChanged).size() > before; }, 3000));
        EXPECT_TRUE(sink.ofKind(dwChanged).back().text.endsWith("] File changes detected."));
        // Settle: the next check after the change finds nothing new.
        pumpFor(900);
        // A check may fall in the middle of a change and report it twice, so the count is taken
        // after a pause and must then hold still.
        const std::size_t settled = sink.ofKind(dwChanged).size();
        pumpFor(900);
        EXPECT_EQ(sink.ofKind(dwChanged).size(), settled);
    };
    expectChange(
        [&] {
            // The time is older than the known newest one, so the higher count, 251 after 250,
            // gives the file away. The lower-case extension also shows that the mask ignores case.
            writeFile(dir.filePath("old.kub"));
            setMtime(dir.filePath("old.kub"), 1000000000);
        },
        "added with an old time");
    // 3005.Kub does not have the newest time, so the drop from 251 to 250 files has to be noticed.
    expectChange([&] { QFile::remove(dir.filePath("3005.Kub")); }, "removed");
    expectChange(
        [&] {
            // The count stays at 250 here; what changes is the newest time, from 1500000249 to
            // 1600000000.
            writeFile(dir.filePath("3006.Kub"), "newer");
            setMtime(dir.filePath("3006.Kub"), 1600000000);
        },
        "rewritten");
    // Files that do not match the mask are not looked at.
    const std::size_t before = sink.ofKind(dwChanged).size();
    writeFile(dir.filePath("other.txt"));
    pumpFor(1000);
    EXPECT_EQ(sink.ofKind(dwChanged).size(), before);

    w.Terminate();
    w.WaitFor();
    pumpFor(50);
    EXPECT_TRUE(sink.got.back().text.endsWith("] Terminating."));
}

TEST(PollingWatcher, RecursesIntoSubfoldersWhenAsked) {
    testApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a/b");
    // Folder a holds no matching file yet, so a count of 2 needs a walk that goes on through it to
    // a/b.
    writeFile(dir.filePath("1.Kub"));
    writeFile(dir.filePath("a/b/2.Kub"));
    MessageSink sink;
    TpvDirWatcherExt w(QStringList{dir.path() + "/"});
    w.ScanInterval = 0.2 / 86400;
    w.TargetWindow = &sink;
    w.FileMask = "*.Kub";
    w.Recurse = true;
    w.Verbose = true;
    w.Resume();
    ASSERT_TRUE(pumpUntil([&] { return sink.hasText("Scan Complete. Count: 2 "); }));
    EXPECT_TRUE(sink.hasText("Scan of " + dir.path() + "/a/b/ complete."));
    // With its old time the new file shows up through the count, 3 after 2.
    writeFile(dir.filePath("a/3.Kub"));
    setMtime(dir.filePath("a/3.Kub"), 1000000000);
    ASSERT_TRUE(pumpUntil([&] { return !sink.ofKind(dwChanged).empty(); }));
    w.Terminate();
    w.WaitFor();
}

TEST(TaskQueue, ItemsComeDueTogetherAfterTheirDelay) {
    platform::ManualClock clock(45000.5);
    // Must be in place before platform::Now() is called, so that the times come from the manual
    // clock.
    platform::ScopedClock use(clock);
    TcvTaskQueue q;
    TAudioScanItem item;
    EXPECT_EQ(item.ItemState, 0);
    item.QueuedAt = platform::Now();
    q.pAddScanItem(item);
    clock.advanceMs(10000);
    // The same object is added again with a later time. The checks below hold only if the queue
    // keeps its own copy of each item.
    item.QueuedAt = platform::Now();
    q.pAddScanItem(item);
    TAudioScanItem bare;
    bare.ItemState = 1;
    q.pAddScanItem(bare); // not a queued task: not added
    EXPECT_EQ(q.fQueueCount(), 2);

    clock.advanceMs(19999); // the first is 29.999 s old
    EXPECT_FALSE(q.fCheckReady());
    EXPECT_EQ(q.HandledCount, 0);
    // The first item is now 30 s old and is removed. The second, queued 10 s later, is 20 s old
    // and stays.
    clock.advanceMs(1); // 30 s
    EXPECT_TRUE(q.fCheckReady());
    EXPECT_EQ(q.HandledCount, 1);
    EXPECT_EQ(q.fQueueCount(), 1);

    // Several changes within the delay: one heartbeat removes them all, one scan starts.
    for (int i = 0; i < 3; ++i) {
        // Counted from the start of the test, these are queued at 32, 34 and 36 s.
        clock.advanceMs(2000);
        item.QueuedAt = platform::Now();
        q.pAddScanItem(item);
    }
    // The clock stands at 76 s, so the four items are 66, 44, 42 and 40 s old, all past the delay.
    clock.advanceMs(40000);
    EXPECT_TRUE(q.fCheckReady());
    EXPECT_EQ(q.HandledCount, 4);
    EXPECT_EQ(q.fQueueCount(), 0);
    // HandledCount belongs to the latest call: it goes back to 0 when nothing is due.
    EXPECT_FALSE(q.fCheckReady());
    EXPECT_EQ(q.HandledCount, 0);
}
