/*
 * A background thread reads what the program under test writes to a pseudo-terminal, appends it to
 * a buffer byte by byte, and writes back the scripted replies whose command the buffer then ends
 * with. Test threads share the buffer and the script with it under one mutex, and a condition
 * variable wakes those that wait for a text. The destructor stops the thread through a pipe and
 * joins it before closing the descriptors, since the thread polls them.
 */
#include "switcherSim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

TSwitcherSim::TSwitcherSim() {
    termios raw{};
    // Raw mode turns echo and line editing off; with echo on, the replies sent to the program
    // would come back and be recorded as received.
    cfmakeraw(&raw);
    char name[128] = {};
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    deviceName_ = QString::fromLocal8Bit(name);
    if (pipe(wake_) != 0) {
        ::close(master_);
        ::close(slave_);
        master_ = slave_ = -1;
        return;
    }
    // Started last, so that after a failed constructor the destructor finds no thread to stop.
    reader_ = std::thread([this] { readLoop(); });
}

TSwitcherSim::~TSwitcherSim() {
    if (reader_.joinable()) {
        const char c = 'q';
        (void)!::write(wake_[1], &c, 1);
        reader_.join();
    }
    for (int fd : {master_, slave_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

void TSwitcherSim::readLoop() {
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        char buf[512];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            continue;
        std::vector<QByteArray> replies;
        {
            std::lock_guard lock(mutex_);
            // Matching after each byte finds several commands in one read: with A and B scripted,
            // reading AB queues both replies in that order.
            for (ssize_t i = 0; i < n; ++i) {
                received_ += buf[i];
                for (const auto& [command, reply] : script_)
                    if (received_.endsWith(command))
                        replies.push_back(reply);
            }
        }
        // Replies are sent after the lock is released, so a write that blocks does not hold up
        // received() or answer().
        changed_.notify_all();
        for (const QByteArray& r : replies)
            send(r);
    }
}

void TSwitcherSim::answer(const QByteArray& command, const QByteArray& reply) {
    std::lock_guard lock(mutex_);
    script_.emplace_back(command, reply);
}

bool TSwitcherSim::send(const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        at += n;
    }
    return true;
}

bool TSwitcherSim::sendInPieces(const std::vector<QByteArray>& pieces, std::chrono::milliseconds pause) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(pause);
        if (!send(pieces[i]))
            return false;
    }
    return true;
}

QByteArray TSwitcherSim::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool TSwitcherSim::waitForReceived(const QByteArray& text, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.contains(text); });
}

void TSwitcherSim::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

} // namespace testsupport
