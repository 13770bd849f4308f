/*
 * Runs the on-air program from its start to its exit code. ProgramEntry brings up the application
 * object, the instance guard, the dialog service and the splash in that order, then keeps the main
 * window alive in an inner block while the message loop runs. The form borrows the guard and takes
 * over the splash, and the dialog hooks refer to a local service, so the teardown runs in reverse
 * order. A second instance or a failed guard ends the start before a window is made.
 */
#include "corvane/onair/ProgramEntry.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/bitmapResource.h"
#include "common/ui/genericSplash.h"
#include "common/ui/monitors.h"
#include "common/ui/pvUtils.h"
#include "common/ui/widgetDialogService.h"
#include "corvane/onair/crashReporter.h"
#include "corvane/onair/cvMainForm.h"
#include "corvane/onair/wzOnceOnly.h"
#include "platform/closeSignals.h"
#include "platform/datetime.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace onair {

std::unique_ptr<ui::TfrmGenericSplash> fShowSplash() {
    QImage bitmap;
    // A missing picture does not stop the start: the null pointer goes on to the form's SetSplash.
    if (!ui::fLoadBitmapResource(QStringLiteral("SPLASH01"), bitmap))
        return nullptr;
    const int monitor = ui::pvGetIniMonitor(settings::fGetIniFileName(), QStringLiteral("MainUI"),
                                            QStringLiteral("MonitorNum"));
    auto splash = std::make_unique<ui::TfrmGenericSplash>();
    splash->SetImage(bitmap);
    splash->SetNotice(QStringLiteral("Corvane 2 is starting ..."));
    // At 0 or below the splash is not moved. A splash 400 wide on a monitor with left 1920 and
    // width 1920 goes to x = 1920 + 1520 / 2 = 2680.
    if (monitor > 0) {
        const QRect m = ui::monitorRect(monitor);
        splash->move(m.left() + (m.width() - splash->width()) / 2,
                     m.top() + (m.height() - splash->height()) / 2);
    }
    splash->show();
    // The message loop does not run yet, so the splash has to be painted at once.
    splash->repaint();
    return splash;
}

int ProgramEntry(int argc, char** argv) {
    platform::installCloseSignals();
    TCvApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TfrmCVMainForm::AppTitle));
    // Otherwise Qt would end the message loop as soon as the last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every short date the program shows or prints: the system's order, "dd", "mm" and "yyyy".
    platform::useSystemShortDateOrder();

    // One instance per user and program folder.
    TOnceOnly guard(QString::fromLatin1(kInstanceName));
    if (guard.AlreadyRunning()) {
        guard.ActivateRunningInstance();
        return 0;
    }
    if (guard.Failed()) {
        // No event log runs yet: the reason goes to the standard error.
        std::fprintf(stderr, "Corvane 2: %s\n", qPrintable(guard.ErrorText()));
        return 1;
    }

    // Dialogs: the preset answers first, then the program's own message windows. Every
    // question and its answer goes into the event log.
    ui::WidgetDialogService dialogService(platform::presetAnswersFromEnvironment());
    platform::setDialogService(&dialogService);
    platform::setDialogObserver([](const QString& message, const QString& answer) {
        QString text = message;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        eventlog::pLogEvent(QString::fromLatin1(TfrmCVMainForm::AppTitle),
                            "Dialog: " + withoutControlChars(text) + " Answer: " + answer,
                            eventlog::llNormal);
    });

    std::unique_ptr<ui::TfrmGenericSplash> splash = fShowSplash();

    int result = 0;
    {
        auto form = std::make_unique<TfrmCVMainForm>();
        form->SetSplash(std::move(splash));
        form->attachInstanceGuard(&guard);

        std::unique_ptr<QSocketNotifier> signalNotifier = platform::closeSignalNotifier(
            form.get(), [f = form.get()](int signo) { f->pCloseBySignal(signo); });

        form->show();
        result = QApplication::exec();
        // The notifier's callback holds a bare pointer to the form, so the notifier goes first.
        signalNotifier.reset();
        form.reset();
    }
    platform::setDialogObserver(nullptr);
    // The service is a local of this function, so the registered pointer must be cleared before it
    // dies.
    platform::setDialogService(nullptr);
    return result;
}

} // namespace onair
