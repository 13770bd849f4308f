#pragma once
// What the engine's window tests share: their application (drawn offscreen, also when the test
// was started without the setting; made once for the whole test program) and the reading of the
// event log the engine wrote in its folder.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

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

// The lines of the engine's event logs in the folder without their time stamps; the log writer
// must have stopped.
inline QStringList engineLogTexts(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QString& f : dir.entryList({"*_Durnell_EventLog.dmp"})) {
        QFile file(dir.filePath(f));
        file.open(QIODevice::ReadOnly);
        for (QString line : QString::fromUtf8(file.readAll()).split('\n')) {
            line.remove('\r');
            if (line.size() > 24)
                out << line.mid(24);
        }
    }
    return out;
}

} // namespace enginetest
