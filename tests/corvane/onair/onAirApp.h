#pragma once

#include "corvane/onair/crashReporter.h"

#include <QApplication>

namespace onairtest {

// The application of the window tests: the program's own (errors leaving an event handler are
// reported), offscreen, named as the program, kept when its last window closes.
inline QApplication& onAirApp() {
    static int argc = 1;
    static char name[] = "onair_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* app = new onair::TCvApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Corvane 2"));
        QApplication::setQuitOnLastWindowClosed(false);
        return app;
    }();
    return *a;
}

} // namespace onairtest
