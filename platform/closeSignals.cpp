/*
 * Hands signals to the event loop through a process-wide socket pair: the handler writes to end 1
 * and the notifier watches end 0. installCloseSignals has to succeed first, or closeSignalNotifier
 * returns null.
 */
#include "platform/closeSignals.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int signalFds[2] = {-1, -1};

extern "C" void onCloseSignal(int signo) {
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(signalFds[1], &b, 1);
}

} // namespace

void installCloseSignals() {
    // A second call finds the pair open and changes nothing.
    if (signalFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onCloseSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

std::unique_ptr<QSocketNotifier> closeSignalNotifier(QObject* context,
                                                     std::function<void(int signo)> onSignal) {
    if (signalFds[0] < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalFds[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, context, [onSignal = std::move(onSignal)] {
        unsigned char b = 0;
        // Takes one byte per activation; the notifier fires again while more are waiting, so each
        // byte gets its own call.
        if (::read(signalFds[0], &b, 1) == 1)
            onSignal(b);
    });
    return notifier;
}

} // namespace platform
