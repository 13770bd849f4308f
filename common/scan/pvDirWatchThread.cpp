/*
 * Runs an inotify watch on one folder and turns its events into text messages for the owner.
 * Execute waits with poll, empties the descriptor with drainEvents, swallows the rest of a burst
 * and then posts one change message. The waits are bounded, so Terminated is tested again after
 * about half a second without events.
 */
#include "common/scan/pvDirWatchThread.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace scan {

namespace {

// IN_ONLYDIR makes the watch fail on a path that is no folder; IN_EXCL_UNLINK drops events for
// files already unlinked but still open.
constexpr std::uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                    IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_EXCL_UNLINK;

// Reads every pending event; true when one of them concerns a file of the folder (or the folder
// itself, or the kernel lost events).
bool drainEvents(int fd) {
    alignas(struct inotify_event) char buf[8192];
    bool fileChange = false;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // The descriptor is non-blocking, so an empty queue ends the loop here instead of hanging
        // the thread.
        if (n <= 0)
            break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(p);
            if (!(ev->mask & IN_ISDIR) || (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)))
                fileChange = true;
            // Events vary in size: ev->len bytes of name follow the fixed part.
            p += sizeof(struct inotify_event) + ev->len;
        }
    }
    return fileChange;
}

bool readable(int fd, int milliseconds) {
    struct pollfd pfd {
        fd, POLLIN, 0
    };
    int r;
    do
        r = ::poll(&pfd, 1, milliseconds);
    while (r < 0 && errno == EINTR);
    return r > 0 && (pfd.revents & POLLIN);
}

} // namespace

TpvDirWatcher::~TpvDirWatcher() {
    StopAndWait();
}

void TpvDirWatcher::post(std::uint8_t kind, const QString& text) {
    platform::postMessage(Owner, platform::msg::WM_DIRWATCHTHREADMSG,
                          std::make_unique<TThreadTextMsg>(kind, prefix_ + text));
}

void TpvDirWatcher::Execute() {
    prefix_ = "[TpvDirWatcherThread: " + currentThreadIdText() + "] ";
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int wd = fd < 0 ? -1 : ::inotify_add_watch(fd, QFile::encodeName(Folder).constData(), WatchMask);
    if (wd < 0) {
        post(dwFailure, "Change notification handle creation failed!");
        // Without a watch the thread idles until told to stop.
        while (!Terminated())
            SleepUnlessTerminated(100);
    } else {
        post(dwInfo, "Watching folder " + Folder);
        while (!Terminated()) {
            if (!readable(fd, WaitMs) || !drainEvents(fd))
                continue;
            // Let the burst finish, so that it gives one message.
            const auto start = std::chrono::steady_clock::now();
            // Changes at 0, 80 and 160 ms are posted once at about 260 ms, while a steady stream
            // is cut off soon after 500 ms.
            while (!Terminated() &&
                   std::chrono::steady_clock::now() - start < std::chrono::milliseconds(WaitMs) &&
                   readable(fd, SettleMs))
                drainEvents(fd);
            post(dwChanged, "Change occurred in " + Folder);
        }
    }
    if (fd >= 0)
        ::close(fd);
    post(dwInfo, "Execution complete.");
}

} // namespace scan
