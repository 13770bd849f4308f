#pragma once
// Small helpers of the settings tests: a station folder of their own and whole-file reads and writes.

#include "common/programFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace settingstest {

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A temporary folder that is the program's folder while the object lives.
class StationFolder {
public:
    QString path() const { return dir_.path() + '/'; }
    QString file(const QString& name) const { return path() + name; }

private:
    testsupport::ProgramFolder dir_;
};

} // namespace settingstest
