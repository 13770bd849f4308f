/*
 * Runs TpvFileCopyThread on real folders and checks its posted result, its log lines and the bytes
 * left on disk; the full-disk test calls the two copy functions directly. Thread runs go through
 * runCopy, which starts a log writer, runs one copy to its end, delivers the posted message, then
 * stops the log and reads it. The thread tests call testApp() first, since posted messages are
 * delivered through the application object. Several tests check one rule: a failed copy leaves the
 * old target's bytes and no extra file beside it.
 */
#include "common/eventlog/pvLogThread.h"
#include "common/formats/fileCopy.h"
#include "common/scan/pvFileCopyThread.h"
#include "scanTestSupport.h"
#include "tests/support/privateTmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace scan;

namespace {

// A file that cannot be opened reads as empty, so the checks below compare with contents that are
// not empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves only this helper on failure, so the calling test runs on. The bytes are
// flushed when f is destroyed at the end.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Runs one copy with an event-log writer of its own and returns the posted result and the lines.
struct CopyRun {
    Posted result;
    QString lines;
    QString lastLine;
};

CopyRun runCopy(const QTemporaryDir& dir, const QString& source, bool useTemp, const QString& target) {
    MessageSink sink;
    eventlog::TpvLogThread log;
    log.SingleLogFileName = dir.filePath("copy.log");
    platform::SyncEvent ready;
    log.ReadyEvent = &ready;
    log.Resume();
    ready.wait(5000);
    CopyRun run;
    {
        TpvFileCopyThread t(source, useTemp, target);
        t.TargetWindow = &sink;
        t.LogThread = &log;
        t.Resume();
        t.WaitFor();
        // Read after WaitFor(), when the thread can no longer change it, and before t goes out of
        // scope.
        run.lastLine = t.MessageText;
    }
    // The result sits in the event queue until it is pumped. If none comes within 2 seconds, the
    // count below reports it.
    pumpUntil([&] { return !sink.got.empty(); }, 2000);
    // The log is read only after its thread has ended, so no line can still be outstanding. The
    // thread also holds a pointer to ready, a local of this function.
    log.Terminate();
    log.WaitFor();
    EXPECT_EQ(sink.got.size(), 1u);
    if (!sink.got.empty())
        run.result = sink.got[0];
    run.lines = QString::fromUtf8(readAll(dir.filePath("copy.log")));
    // Several runs share one folder, so the log is removed to keep these lines out of the next
    // run's text.
    QFile::remove(dir.filePath("copy.log"));
    return run;
}

} // namespace

TEST(FileCopy, ThroughATemporaryFileReplacesAReadOnlyTarget) {
    testApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    const QString source = dir.filePath("RBINVCV.DAT");
    const QString target = dir.filePath("out/RBINV01.DAT");
    writeFile(source, QByteArray(55 * 40, 'n'));
    writeFile(target, "old inventory");
    // Mode 0444 forbids writing into the file, but a rename over it needs write permission on the
    // folder only.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    const struct stat before = [&] {
        struct stat st;
        ::stat(QFile::encodeName(target).constData(), &st);
        return st;
    }();

    const CopyRun run = runCopy(dir, source, true, target);
    EXPECT_EQ(run.result.msg, platform::msg::WM_FCTHREADMSG);
    EXPECT_EQ(run.result.kind, 0);
    EXPECT_EQ(run.result.text, source + " to " + target + " copy successful.");
    EXPECT_EQ(readAll(target), QByteArray(55 * 40, 'n'));
    // The temporary name is the target's with another extension, RBINV01.DAT to RBINV01.^^^, in
    // the same folder, so that the rename stays within one file system.
    EXPECT_FALSE(QFile::exists(dir.filePath("out/RBINV01.^^^")));
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file renamed into place, not rewritten in place

    const QString temp = dir.filePath("out/RBINV01.^^^");
    for (const QString& line :
         {"Thread started. Source File: " + source + " Target File: " + target + ".",
          "Copy " + source + " to temporary file " + temp + " successful.",
          "Target file " + target + " already exists.", "Read-only attribute removed from " + target + ".",
          "Rename of " + temp + " to RBINV01.DAT successful.",
          source + " to " + target + " copy successful."})
        EXPECT_TRUE(run.lines.contains("] " + line)) << line.toStdString() << "\n" << run.lines.toStdString();
    EXPECT_TRUE(run.lines.contains("[TpvFileCopyThread: "));
    EXPECT_EQ(run.lastLine, source + " to " + target + " copy successful.");
}

TEST(FileCopy, DirectCopyAndTheErrors) {
    testApp();
    QTemporaryDir dir;
    const QString source = dir.filePath("RBINVCV.DAT");
    writeFile(source, "inventory");

    CopyRun run = runCopy(dir, source, false, dir.filePath("copy.DAT"));
    EXPECT_EQ(run.result.kind, 0);
    EXPECT_EQ(readAll(dir.filePath("copy.DAT")), "inventory");

    struct Case {
        QString source, target, text;
    } cases[] = {
        {"", dir.filePath("x.DAT"), "Error: No source file name."},
        {source, "", "Error: No target file name."},
        {dir.filePath("none.DAT"), dir.filePath("x.DAT"),
         "Error: Source file " + dir.filePath("none.DAT") + " does not exist. File copy failed."},
        {source, dir.filePath("nowhere/x.DAT"),
         "Error: Target folder " + dir.filePath("nowhere") + "/ does not exist. File copy failed."},
    };
    for (const Case& c : cases) {
        // Missing names and folders give the same text in both modes, unlike a failure during the
        // copy itself, whose text depends on the mode.
        for (bool temp : {true, false}) {
            run = runCopy(dir, c.source, temp, c.target);
            EXPECT_EQ(run.result.kind, 1);
            EXPECT_EQ(run.result.text, c.text);
            EXPECT_TRUE(run.lines.contains("] " + c.text));
        }
    }
    // The temporary name is taken by a folder: the copy fails and the target stays as it was.
    writeFile(dir.filePath("keep.DAT"), "kept");
    QDir(dir.path()).mkdir("keep.^^^");
    run = runCopy(dir, source, true, dir.filePath("keep.DAT"));
    EXPECT_EQ(run.result.kind, 1);
    // 21 is EISDIR on Linux: the temporary name cannot be opened for writing because a folder
    // holds it.
    EXPECT_EQ(run.result.text, "Error: File copy to temporary file failed with error code 21.");
    EXPECT_EQ(readAll(dir.filePath("keep.DAT")), "kept");
}

namespace {

// Hidden and system entries are listed too, so a leftover under a dotted name or a dangling link
// shows up in the comparison.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(FileCopy, AFailedReadLeavesTheTargetAsItWas) {
    testApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    QDir(dir.path()).mkdir("unreadable"); // a folder opens, but reading it fails
    const QString target = dir.filePath("out/RBINV01.DAT");
    struct Case {
        bool useTemp;
        QString text;
    } cases[] = {
        {false, "Error: File copy failed with error code 21 : Is a directory."},
        {true, "Error: File copy to temporary file failed with error code 21."},
    };
    for (const Case& c : cases) {
        writeFile(target, "the good inventory");
        // The source opens and only the read fails, so a copy that emptied the target before its
        // first read would be caught here.
        const CopyRun run = runCopy(dir, dir.filePath("unreadable"), c.useTemp, target);
        EXPECT_EQ(run.result.kind, 1);
        EXPECT_EQ(run.result.text, c.text);
        EXPECT_EQ(readAll(target), "the good inventory") << c.useTemp;
        EXPECT_EQ(entries(dir.filePath("out")), QStringList{"RBINV01.DAT"}) << c.useTemp;
    }
}

TEST(FileCopy, AFullDiskLeavesTheTargetAsItWas) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    const QString source = dir.filePath("RBINVCV.DAT");
    writeFile(source, QByteArray(256 * 1024, 'n')); // more than the small disk holds
    const QString out = dir.filePath("out");
    // The 8 KiB target leaves at most 56 KiB free, so the 256 KiB copy begins to write and runs
    // out of space partway. The source lies outside the small disk.
    CV_ON_PRIVATE_TMPFS(out, "64k", [&] {
        const QString target = out + "/RBINV01.DAT";
        const QByteArray good(8 * 1024, 'g');
        bool ok = true;
        for (bool direct : {true, false}) {
            QFile f(target);
            ok = ok && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(good) == good.size();
            // QFile can still hold the 8 KiB in its buffer; closing writes them out before the
            // copy starts.
            f.close();
            int err = 0;
            const formats::CopyResult r =
                direct ? formats::copyFileWithStamp(source, target, &err)
                       : formats::copyFileToTemporary(source, out + "/RBINV01.^^^", &err);
            ok = ok && r == formats::CopyResult::Write && err == ENOSPC && readAll(target) == good &&
                 entries(out) == QStringList{"RBINV01.DAT"};
        }
        return ok;
    });
}

TEST(FileCopy, LinksInTheTargetFolderAreNeverWrittenThrough) {
    testApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    const QString source = dir.filePath("RBINVCV.DAT");
    writeFile(source, "new inventory");
    const QString victim = dir.filePath("victim");
    const QString target = dir.filePath("out/RBINV01.DAT");
    for (bool useTemp : {true, false}) {
        writeFile(victim, "not to be touched");
        // Frees the name for the second pass, where the first pass has left a regular file and
        // symlink() would fail on an existing name.
        QFile::remove(target);
        // A link planted at the temporary name, and one bearing the target's own name.
        const QString planted = useTemp ? dir.filePath("out/RBINV01.^^^") : target;
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()),
                  0);
        const CopyRun run = runCopy(dir, source, useTemp, target);
        EXPECT_EQ(run.result.kind, 0) << run.result.text.toStdString();
        EXPECT_EQ(readAll(victim), "not to be touched") << useTemp;
        EXPECT_EQ(readAll(target), "new inventory") << useTemp;
        // The link itself has to be gone, neither kept under the target's name nor renamed onto
        // it.
        EXPECT_FALSE(QFileInfo(target).isSymLink()) << useTemp;
        EXPECT_EQ(entries(dir.filePath("out")), QStringList{"RBINV01.DAT"}) << useTemp;
    }
}
