// CorvaneAdmin, the stand-alone administration program: the automation setup window on a
// database module of its own, with its own settings and event log.

#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/widgetDialogService.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/cvSetupPreferences.h"
#include "platform/closeSignals.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    platform::setProgramHomeVariable("CORVANE_HOME");
    platform::installCloseSignals();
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
    {
        admin::TfrmAutomationSetup window(nullptr, nullptr, args);
        admin::pInstallSetupPreferences(window);
        window.SetLogWriter(writer.get());
        std::unique_ptr<QSocketNotifier> signalNotifier =
            platform::closeSignalNotifier(&window, [&window](int) { window.reject(); });
        window.exec();
        signalNotifier.reset();
    }
    writer->Terminate();
    writer->WaitFor();
    platform::setDialogService(nullptr);
    return 0;
}
