#pragma once
// Small helpers of the settings tests: a station folder of their own and whole-file reads and writes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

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
    StationFolder() { setenv("CORVANE_HOME", dir_.path().toLocal8Bit().constData(), 1); }
    ~StationFolder() { unsetenv("CORVANE_HOME"); }
    QString path() const { return dir_.path() + '/'; }
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir dir_;
};

} // namespace settingstest
