#pragma once
// Runs the real corvane in a station folder of its own (offscreen, dialogs answered by preset
// answers) and reads its event log back.

#include "linkTestPeer.h"
#include "tests/testPorts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

namespace onairtest {

inline QString corvaneProgram() {
    return qEnvironmentVariable("CV_BINARY_DIR") + QStringLiteral("/bin/corvane");
}
inline QString durnellProgram() {
    return qEnvironmentVariable("CV_BINARY_DIR") + QStringLiteral("/bin/durnell");
}

// A TCP port on 127.0.0.1 that nothing listens on now.
inline quint16 freePort() {
    return quint16(testports::reservePort());
}

inline bool portListening(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool up = s.waitForConnected(200);
    s.abort();
    return up;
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
    explicit Corvane(const Station& station, const QStringList& args = {},
                     const QProcessEnvironment& extra = QProcessEnvironment()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        env.insert(QStringLiteral("CORVANE_HOME"), station.path());
        env.insert(QStringLiteral("DURNELL_HOME"), station.path());
        env.insert(QStringLiteral("CORVANE_ANSWERS"), station.file(QStringLiteral("answers.txt")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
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
    QString errorText() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
};

// The real audio engine in a station folder (its DURNELL_HOME), on free ports.
class Durnell {
public:
    explicit Durnell(const QString& folder) : folder_(folder), port_(freePort()), xfrPort_(freePort()) {
        while (xfrPort_ == port_)
            xfrPort_ = freePort();
        QFile ini(folder_ + QStringLiteral("/Durnell.ini"));
        if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ini.write("[Params]\r\n[TCPIP]\r\nListenPort=" + QByteArray::number(port_) +
                      "\r\nXfrPort=" + QByteArray::number(xfrPort_) + "\r\n");
    }
    ~Durnell() { kill(); }
    quint16 port() const { return port_; }

    // Starts the engine and waits until its text server listens.
    bool start() {
        process_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DURNELL_HOME"), folder_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_->setProcessEnvironment(env);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->setWorkingDirectory(folder_);
        process_->start(durnellProgram(), {});
        if (!process_->waitForStarted(10000))
            return false;
        return waitUntil([&] { return running() && portListening(port_); }, 30000);
    }
    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }
    void kill() {
        if (running()) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    void terminate() {
        if (running()) {
            ::kill(pid_t(process_->processId()), SIGTERM);
            waitUntil([&] { return !running(); }, 20000);
        }
    }
    bool finished(int timeoutMs) {
        return waitUntil([&] { return !running(); }, timeoutMs);
    }
    int exitCode() const {
        return process_ && process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    }
    // The engine's event-log text.
    QString log() const {
        QString text;
        for (const QString& name :
             QDir(folder_).entryList({QStringLiteral("*Durnell_EventLog*")}, QDir::Files)) {
            QFile f(folder_ + '/' + name);
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromLatin1(f.readAll());
        }
        return text;
    }

private:
    QString folder_;
    quint16 port_;
    quint16 xfrPort_;
    std::unique_ptr<QProcess> process_;
};

// A client of the engine that logs in and keeps every line the engine sends it.
class EngineWatcher : public QObject {
public:
    bool connectTo(quint16 port, const QByteArray& name) {
        lines_.clear();
        times_.clear();
        buffer_.clear();
        socket_ = std::make_unique<QTcpSocket>();
        QObject::connect(socket_.get(), &QTcpSocket::readyRead, this, [this] {
            buffer_ += socket_->readAll();
            qsizetype lf;
            const double now = double(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count()) /
                               1000.0;
            while ((lf = buffer_.indexOf('\n')) >= 0) {
                lines_ << QString::fromLatin1(buffer_.left(lf)).trimmed();
                times_.push_back(now);
                buffer_.remove(0, lf + 1);
            }
        });
        socket_->connectToHost(QHostAddress::LocalHost, port);
        if (!socket_->waitForConnected(5000))
            return false;
        socket_->write("1" + name + "\r\n");
        return socket_->flush();
    }
    bool saw(const QString& line) const { return lines_.contains(line); }
    int count(const QString& line) const { return int(lines_.count(line)); }
    const QStringList& lines() const { return lines_; }
    // When each line arrived: milliseconds since 1970 on the system clock (the clock of the
    // programs' event-log stamps).
    const std::vector<double>& lineTimes() const { return times_; }
    void send(const QByteArray& line) {
        socket_->write(line + "\r\n");
        socket_->flush();
    }

private:
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray buffer_;
    QStringList lines_;
    std::vector<double> times_;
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
