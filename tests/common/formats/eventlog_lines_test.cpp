// Bad input is reported in the program's event log, each line ending in the routine's name.
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/PVDisk.h"
#include "common/formats/RiboLogList.h"
#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"
#include "common/programFolder.h"

#include "logFixtures.h"
#include "tests/support/peerSkip.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace formats;
using namespace fixtures;

// Drives each loader or saver into a failure while the event log runs, then stops the log and
// looks for the resulting lines in its file. The program folder is a fresh one, so the inputs and
// the event log share one directory.
TEST(FormatsEventLog, FailuresAreLoggedWithTheirRoutine) {
    testsupport::ProgramFolder home;
    eventlog::SetLogDetailLevel(0);
    eventlog::pStartAppEventLogDays(14);
    {
        RecordingDialogs dialogs;
        TpvRiboGenLog g;
        TRiboLogArray log;
        g.fLoadLog(home.path() + "/missing.log", log, 0);
        ASSERT_TRUE(writeFile(home.path() + "/odd.log", infoLine() + logLine('Q', "1000", "ODD LINE")));
        g.fLoadLog(home.path() + "/odd.log", log, 0);
        // The parent folder does not exist, so the file cannot be created.
        g.fSaveLog(home.path() + "/no/folder/x.log", log, false, false);

        TpvRiboInventory inv;
        TRiboInvArray carts;
        // 54 bytes are too few for one inventory record, which gives the "no whole record" message
        // rather than an open error.
        ASSERT_TRUE(writeFile(home.path() + "/RBINVZZ.DAT", QByteArray(54, 'x')));
        inv.fGetTarnInventory(carts, home.path() + "/RBINVZZ.DAT");

        // Four zero bytes read as a record count of 0, below the minimum of 1.
        QByteArray bytes("\0\0\0\0", 4);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TRiboLogList list;
        QString error;
        LoadRiboLogFromStream(buffer, list, error);
    }
    eventlog::pStopAppEventLog();

    const QStringList files = QDir(home.path()).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString text = QString::fromLatin1(readFile(home.path() + "/" + files[0]));
    const QStringList expected = {
        "[RiboGenLog] Unable to open the log " + home.path() +
            "/missing.log: No such file or directory [fLoadLogFile]",
        "[RiboGenLog] Skipped a line of unknown type in " + home.path() + "/odd.log: Line 2: \"Q1000ODD LINE",
        "[RiboGenLog] Unable to create the file: " + home.path() + "/no/folder/x.log.",
        "[RiboInv   ] The inventory " + home.path() +
            "/RBINVZZ.DAT holds no whole record. [fGetTarnInventory]",
        "[RiboLogLst] Error loading log data from stream. Record count 0 is below 1. [LoadRiboLogFromStream]",
    };
    for (const QString& e : expected)
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\nin:\n" << text.toStdString();
    // The expected text for the skipped line breaks off inside the quoted line, so its ending is
    // checked here. The quote before the bracket tells it from the missing.log entry, which ends
    // in the same routine name.
    EXPECT_TRUE(text.contains("\" [fLoadLogFile]"));
    EXPECT_TRUE(text.contains("[fSaveLog]"));
}

namespace {

// Makes statfs fail with EACCES in this process from now on (a child's), as a drive whose free
// space the system will not tell. False when the kernel takes no filter here.
bool refuseFreeSpaceCalls() {
    // The filter loads the system call number. On a match with statfs the jump skips 0
    // instructions and reaches the EACCES return; otherwise it skips 1 and lands on the allow
    // return.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statfs, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The no-new-privileges flag has to come first: without it the kernel refuses a filter from an
    // unprivileged process.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

} // namespace

TEST(FormatsEventLog, AnUnreadableFreeSpaceIsLoggedAndTheLogStillSaved) {
    testsupport::ProgramFolder home;
    const QString name = home.path() + "/0601.log";
    ASSERT_TRUE(writeFile(name, infoLine()));
    // A seccomp filter cannot be removed once installed, so it goes into a child and the test
    // process keeps its statfs.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!refuseFreeSpaceCalls())
            _exit(77);
        // Probes that the filter really affects the free space query; if the query still succeeds,
        // the case cannot be tested and 77 asks the parent to skip.
        TDiskSpace space;
        if (pvGetDiskSpace(home.path(), space))
            _exit(77); // the filter did not take
        eventlog::SetLogDetailLevel(0);
        eventlog::pStartAppEventLogDays(14);
        RecordingDialogs dialogs;
        dialogs.answers = {platform::mrYes}; // overwrite the old log
        TpvRiboGenLog g;
        TRiboLogArray log(3);
        const bool saved = g.fSaveLog(name, log, false, false);
        eventlog::pStopAppEventLog();
        // The child leaves by _exit so that it does not run the test runner's exit handlers a
        // second time. The result travels only in the exit code: 0 saved, 1 not saved, 77 skip.
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only after a normal exit, so a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        CV_SKIP_MISSING_PEER("no system-call filter here");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the log was not saved";
    // Three records of LineSize bytes each show that the old content was replaced, not appended
    // to.
    EXPECT_EQ(readFile(name).size(), 3 * TRiboLogRec::LineSize);
    const QStringList files = QDir(home.path()).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString text = QString::fromLatin1(readFile(home.path() + "/" + files[0]));
    const QString line = "[RiboGenLog] The free space of the drive of " + name +
                         " could not be read; the log is saved without that check. [fSaveLog]";
    EXPECT_TRUE(text.contains(line)) << text.toStdString();
}
