/*
 * Carries a signal from its handler to the Qt event loop through a socket pair: the handler writes
 * to end 0, and the notifier on end 1 emits exitRequested for each byte. Install makes the pair
 * before it sets the handlers, and the destructor restores the default handlers before it closes
 * the pair, so that a handler has an open end to write to.
 */
#include "durnell/shell/signalExit.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace durnell {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onExitSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    if (signalPipe[0] >= 0) {
        const ssize_t n = ::write(signalPipe[0], &byte, 1);
        (void)n;
    }
}

} // namespace

TSignalExit::TSignalExit(QObject* parent) : QObject(parent) {}

TSignalExit::~TSignalExit() {
    if (notifier_) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
}

bool TSignalExit::Install() {
    if (notifier_)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return false;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Reads until the pair is empty; the non-blocking end then returns an error instead of
        // waiting.
        while (::read(signalPipe[1], &byte, 1) == 1)
            emit exitRequested(byte);
    });
    struct sigaction action = {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

} // namespace durnell
