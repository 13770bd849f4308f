// CorvaneAdmin, the stand-alone administration program: the automation setup window on a
// database module of its own, with its own settings and event log.

#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/widgetDialogService.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler only writes into this socket pair; the window closes from the event loop.
int signalFds[2] = {-1, -1};

extern "C" void onCloseSignal(int signo) {
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(signalFds[1], &b, 1);
}

void installCloseSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onCloseSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    platform::setProgramHomeVariable("CORVANE_HOME");
    installCloseSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvaneAdmin"));

    ui::WidgetDialogService dialogService(platform::presetAnswersFromEnvironment());
    platform::setDialogService(&dialogService);

    // One event-log file of its own in the program's folder.
    auto writer = std::make_unique<eventlog::TpvLogThread>();
    writer->SingleLogFileName = platform::programFolder() + QStringLiteral("CorvaneAdmin_EventLog.Txt");
    writer->DailyLog = false;
    writer->MaxLogSizeK = 3000;
    writer->Resume();

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    int result = 0;
    {
        admin::TfrmAutomationSetup window(nullptr, nullptr, args);
        window.SetLogWriter(writer.get());
        std::unique_ptr<QSocketNotifier> signalNotifier;
        if (signalFds[0] >= 0) {
            signalNotifier = std::make_unique<QSocketNotifier>(signalFds[0], QSocketNotifier::Read);
            QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &window, [&window] {
                unsigned char b = 0;
                if (::read(signalFds[0], &b, 1) == 1)
                    window.reject();
            });
        }
        window.exec();
        signalNotifier.reset();
    }
    writer->Terminate();
    writer->WaitFor();
    platform::setDialogService(nullptr);
    return result;
}
