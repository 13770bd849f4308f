#pragma once
// Runs the real corvane in a station folder of its own (offscreen, dialogs answered by preset
// answers) and reads its event log back.

#include "linkTestPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace onairtest {

inline QString corvaneProgram() {
    return qEnvironmentVariable("CV_BINARY_DIR") + QStringLiteral("/bin/corvane");
}

// A station folder: Corvane.ini, the preset answers and, once the program ran, its event log.
class Station {
public:
    Station() { writeAnswers({}); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    void writeIni(const QByteArray& text) { write(file(QStringLiteral("Corvane.ini")), text); }
    void writeAnswers(const QStringList& lines) {
        write(file(QStringLiteral("answers.txt")), lines.join('\n').toUtf8() + '\n');
    }

    // Every line of the event log files, without the time stamp (the 24 characters of
    // "yyyy-mm-dd hh:nn:ss.zzz "), in file order.
    QStringList logLines() const {
        QStringList lines;
        const QStringList files =
            QDir(dir_.path()).entryList({QStringLiteral("*_Corvane_EventLog.Txt")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(file(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& raw : f.readAll().split('\n')) {
                QString l = QString::fromLatin1(raw);
                while (l.endsWith('\r'))
                    l.chop(1);
                if (l.size() > 24)
                    lines << l.mid(24);
            }
        }
        return lines;
    }
    // The main program's own lines, without their "[Corvane 2 ] " tag.
    QStringList appLines() const {
        QStringList out;
        const QString tag = QStringLiteral("[Corvane 2 ] ");
        for (const QString& l : logLines())
            if (l.startsWith(tag))
                out << l.mid(tag.size());
        return out;
    }
    bool logHas(const QString& text) const {
        for (const QString& l : logLines())
            if (l.contains(text))
                return true;
        return false;
    }
    int logCount(const QString& text) const {
        int n = 0;
        for (const QString& l : logLines())
            n += l.contains(text) ? 1 : 0;
        return n;
    }

private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    QTemporaryDir dir_;
};

// The program running in a station folder.
class Corvane {
public:
    explicit Corvane(const Station& station, const QStringList& args = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), station.path());
        env.insert(QStringLiteral("DURNELL_HOME"), station.path());
        env.insert(QStringLiteral("CORVANE_ANSWERS"), station.file(QStringLiteral("answers.txt")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setWorkingDirectory(station.path());
        process_.start(corvaneProgram(), args);
    }
    ~Corvane() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool started() { return process_.waitForStarted(10000); }
    qint64 pid() const { return process_.processId(); }
    void signal(int signo) { ::kill(pid_t(process_.processId()), signo); }
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Waits for the end while the test's own event loop keeps running (a peer of the test may
    // have to answer meanwhile).
    bool finished(int timeoutMs) {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }

private:
    QProcess process_;
};

// The index after the last expected line when every expected text starts a line of the list in
// this order; otherwise the expected text not found.
struct InOrder {
    bool ok = true;
    QString missing;
};
inline InOrder linesInOrder(const QStringList& lines, const QStringList& expected) {
    int at = 0;
    for (const QString& e : expected) {
        while (at < lines.size() && !lines[at].startsWith(e))
            ++at;
        if (at == lines.size())
            return {false, e};
        ++at;
    }
    return {};
}

} // namespace onairtest
