#pragma once
// A temporary folder that is the program's folder (CORVANE_HOME) while the object lives, so that
// every test runs on a station folder of its own and leaves the environment as it found it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class ProgramFolder {
public:
    ProgramFolder() {
        if (dir_.isValid())
            qputenv("CORVANE_HOME", QFile::encodeName(dir_.path()));
    }
    ~ProgramFolder() { qunsetenv("CORVANE_HOME"); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); } // without a closing "/"
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
