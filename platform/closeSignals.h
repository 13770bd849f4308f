#pragma once
// SIGTERM and SIGINT as a call on the main thread's event loop: the handler only writes the
// signal's number into a socket pair, whose reading end the loop watches.

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace platform {

// Installs the handlers (once per process; before the application object is fine).
void installCloseSignals();
// A notifier that calls onSignal with the signal's number on the loop of the context's thread;
// null when the handlers could not be installed.
std::unique_ptr<QSocketNotifier> closeSignalNotifier(QObject* context,
                                                     std::function<void(int signo)> onSignal);

} // namespace platform
