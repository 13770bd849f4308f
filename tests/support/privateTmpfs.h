#pragma once
// A small file system of a test's own: a child process mounts a tmpfs of the given size over a
// folder in a mount namespace of its own and runs the test's body there, so that a disk that
// fills up can be tried without touching the machine's disks. Needs root (the tests' container
// runs as root); without it, or where the kernel refuses the private mount, the test skips, or
// fails under CV_TEST_NO_SKIP=1.
//
//     CV_ON_PRIVATE_TMPFS(dir.path(), "64k", [&] { return !save(big) && save(small); });
//
// The body runs in the child: it reports through its result only (true passes), and whatever it
// changes in the parent's memory is lost. The child leaves with _exit, so no test teardown runs
// twice.

#include "tests/support/peerSkip.h"

#include <QFile>
#include <QString>

#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

enum class TmpfsRun { Passed, Failed, NoMount };

inline TmpfsRun runOnPrivateTmpfs(const QString& folder, const char* size,
                                  const std::function<bool()>& body) {
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray options = QByteArray("size=") + size;
    const pid_t pid = fork();
    if (pid < 0)
        return TmpfsRun::Failed;
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) != 0)
            _exit(77);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return TmpfsRun::Failed;
    if (WEXITSTATUS(status) == 77)
        return TmpfsRun::NoMount;
    return WEXITSTATUS(status) == 0 ? TmpfsRun::Passed : TmpfsRun::Failed;
}

} // namespace testsupport

// Runs the body (the last argument, a callable returning bool; its commas need no parentheses) on
// a private tmpfs of the given size mounted over folder; the test fails when the body returns
// false.
#define CV_ON_PRIVATE_TMPFS(folder, size, ...)                                                               \
    do {                                                                                                     \
        if (geteuid() != 0)                                                                                  \
            CV_SKIP_MISSING_PEER("needs a private small file system (root)");                                \
        const ::testsupport::TmpfsRun cvTmpfsRun_ =                                                          \
            ::testsupport::runOnPrivateTmpfs((folder), (size), (__VA_ARGS__));                               \
        if (cvTmpfsRun_ == ::testsupport::TmpfsRun::NoMount)                                                 \
            CV_SKIP_MISSING_PEER("no private mount here");                                                   \
        EXPECT_EQ(cvTmpfsRun_, ::testsupport::TmpfsRun::Passed)                                              \
            << "the body failed on the small file system";                                                   \
    } while (0)
