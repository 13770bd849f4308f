#pragma once
// The application of the engine's window tests: drawn offscreen, also when the test was started
// without the setting; made once for the whole test program.

#include <QApplication>

namespace enginetest {

inline void ensureWindowApplication() {
    static int argc = 1;
    static char name[] = "engine_window_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

} // namespace enginetest
