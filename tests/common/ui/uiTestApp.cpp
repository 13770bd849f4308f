/*
 * Supplies the one QApplication that the GUI tests share and the timers that answer modal windows
 * for them. A modal call blocks its caller but keeps the event loop running, so a watcher started
 * beforehand can still fire and act on the window.
 */
#include "uiTestApp.h"

#include <QTimer>

#include <memory>

namespace uitest {

QApplication& app() {
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // The windows are tested offscreen, whatever the environment holds.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Corvane 2"));
        return a;
    }();
    return *instance;
}

void whenModalMatching(std::function<bool(QDialog*)> match, std::function<void(QDialog*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, match, action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || !match(dlg))
            return;
        // Stopped before the action runs, since the action may open another modal window whose
        // event loop would fire this timer again.
        timer->stop();
        timer->deleteLater();
        action(dlg);
    });
    timer->start();
}

void whenModal(std::function<void(QDialog*)> action) {
    whenModalMatching([](QDialog*) { return true; }, std::move(action));
}

Answers::Answers(std::initializer_list<std::pair<QString, QString>> presets) {
    for (const auto& [question, answer] : presets)
        service.presets().add(question, answer);
    platform::setDialogService(&service);
    platform::setDialogObserver([this](const QString& m, const QString& a) { seen << m + "=" + a; });
}

Answers::~Answers() {
    platform::setDialogObserver(nullptr);
    platform::setDialogService(nullptr);
}

} // namespace uitest
