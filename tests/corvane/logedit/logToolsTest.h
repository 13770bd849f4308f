#pragma once
// The frame of the log-tools tests on the real main window: the window test's station, plus a
// file of preset answers (CORVANE_ANSWERS) and modal windows driven while they are shown.
#include "mainWindowTest.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace logfix {

// Runs the action on the next modal window of that class once it is shown and ready. The timer
// keeps polling instead of waiting inside the action, since it may fire inside the window's own
// message handling.
template <class W>
void onModal(
    std::function<void(W*)> act, std::function<bool(W*)> ready = [](W*) { return true; }) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ready] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && ready(w)) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

class LogToolsTest : public MainWindowTest {
protected:
    void TearDown() override {
        MainWindowTest::TearDown();
        unsetenv("CORVANE_ANSWERS");
    }
    // Preset answers: lines "text prefix = answer".
    void presetAnswers(const QByteArray& lines) {
        const QString file = home.file("answers.txt");
        writeFile(file, lines);
        setenv("CORVANE_ANSWERS", QFile::encodeName(file).constData(), 1);
    }
    bool asked(const QString& text) const {
        for (const auto& q : dialogs.questions)
            if (q.message == text)
                return true;
        return false;
    }
    bool askedStarting(const QString& text) const {
        for (const auto& q : dialogs.questions)
            if (q.message.startsWith(text))
                return true;
        return false;
    }
};

} // namespace logfix
