#pragma once
// Both real programs on a demo station: the folder laid out by the demo station generator (its
// carts, inventory, day logs and settings, the engine on free ports and the null output), the
// real durnell with its captures and a sped-up clock, the real corvane offscreen with preset
// answers, a client of the engine that keeps every line, and readers of what they leave behind:
// corvane's event log, the audit file and the tones in the captures.

#include "common/settings/pvIniFile.h"
#include "linkTestPeer.h"
#include "programTestUtil.h"
#include "tools/demoStation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <memory>
#include <vector>

namespace e2e {

using onairtest::freePort;
using onairtest::portListening;
using onairtest::waitUntil;

// The programs of the build folder (CV_BINARY_DIR).
inline QString binary(const char* name) {
    return qEnvironmentVariable("CV_BINARY_DIR") + QStringLiteral("/bin/") + QLatin1String(name);
}

// One program running in the station folder.
class Program {
public:
    ~Program() { kill(); }
    bool start(const QString& program, const QString& folder, const QProcessEnvironment& env) {
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(env);
        process_->setProcessChannelMode(QProcess::ForwardedChannels);
        process_->setWorkingDirectory(folder);
        process_->start(program, {});
        return process_->waitForStarted(10000);
    }
    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }
    void kill() {
        if (running()) {
            process_->kill();
            process_->waitForFinished(10000);
        }
    }
    // A close by signal; false when it did not end in time.
    bool terminate(int timeoutMs = 30000) {
        if (!running())
            return true;
        ::kill(pid_t(process_->processId()), SIGTERM);
        return waitUntil([&] { return !running(); }, timeoutMs);
    }

private:
    std::unique_ptr<QProcess> process_;
};

struct StationOptions {
    int carts = 6;
    int minSeconds = 1;
    int maxSeconds = 2;
    QDateTime start;      // invalid: now
    int leadSeconds = 60; // the log's first element comes at least this long after start
};

class DemoStation {
public:
    // False with the reason.
    bool generate(const StationOptions& o, QString& error) {
        port_ = freePort();
        xfrPort_ = freePort();
        while (xfrPort_ == port_)
            xfrPort_ = freePort();
        demo::DemoStationOptions options;
        options.folder = dir_.path();
        options.force = true;
        options.carts = o.carts;
        options.minSeconds = o.minSeconds;
        options.maxSeconds = o.maxSeconds;
        options.listenPort = port_;
        options.xfrPort = xfrPort_;
        options.nullOutput = true;
        options.start = o.start.isValid() ? o.start : QDateTime::currentDateTime();
        options.leadSeconds = o.leadSeconds;
        if (!demo::fGenerateDemoStation(options, station_, error))
            return false;
        QDir().mkpath(captures());
        // Questions answered at once: the on-air boxes, the link's, the close.
        writeAnswers({"Close Corvane 2 ? = Yes", "Do you want to close the audio engine? = No",
                      "Disconnected from audio server = OK", "Unable to connect to audio server = OK",
                      "Cart = OK", "No element of the log = OK", "Inventory file = OK"});
        return true;
    }
    const demo::DemoStation& station() const { return station_; }
    // Leaves the folder in place at the end (to look at what the programs left).
    void keep() { dir_.setAutoRemove(false); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString captures() const { return dir_.filePath(QStringLiteral("captures")); }
    quint16 port() const { return port_; }

    void writeAnswers(const QStringList& lines) {
        QFile f(file(QStringLiteral("answers.txt")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(lines.join('\n').toUtf8() + '\n');
    }
    // Sets keys of Corvane.ini.
    void setCorvane(const QString& section, const QString& key, const QString& value) {
        settings::TpvMemIniFile ini(station_.corvaneIni);
        ini.WriteString(section, key, value);
        ini.UpdateFile();
    }

    // Starts the engine (every stream on the null output, its captures kept, its clock sped up)
    // and waits until it listens.
    // With hold, an output that falls behind its clock waits for its data (a capture then holds
    // exactly what was played); without it the gap plays as silence, as on a sound card.
    bool startEngine(double speed = 4, bool hold = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DURNELL_HOME"), path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DURNELL_CAPTURE_DIR"), captures());
        env.insert(QStringLiteral("DURNELL_NULL_SPEED"), QString::number(speed));
        env.insert(QStringLiteral("DURNELL_NULL_HOLD"), hold ? QStringLiteral("1") : QStringLiteral("0"));
        if (!engine.start(binary("durnell"), path(), env))
            return false;
        return waitUntil([&] { return engine.running() && portListening(port_); }, 30000);
    }
    // Starts the main program (offscreen, preset answers, the file check every second).
    bool startCorvane(int fileCheckMs = 1000) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), path());
        env.insert(QStringLiteral("DURNELL_HOME"), path());
        env.insert(QStringLiteral("CORVANE_ANSWERS"), file(QStringLiteral("answers.txt")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CORVANE_FILE_CHECK_MS"), QString::number(fileCheckMs));
        return corvane.start(binary("corvane"), path(), env);
    }

    // Corvane's event-log lines without their time stamp.
    QStringList corvaneLog() const {
        QStringList lines;
        for (const QString& name :
             QDir(path()).entryList({QStringLiteral("*_Corvane_EventLog.Txt")}, QDir::Files, QDir::Name)) {
            QFile f(file(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& raw : f.readAll().split('\n')) {
                QString l = QString::fromLatin1(raw).trimmed();
                if (l.size() > 24)
                    lines << l.mid(24);
            }
        }
        return lines;
    }
    bool logHas(const QString& text) const {
        for (const QString& l : corvaneLog())
            if (l.contains(text))
                return true;
        return false;
    }
    bool waitForLog(const QString& text, int timeoutMs = 30000) const {
        return waitUntil([&] { return logHas(text); }, timeoutMs);
    }
    // The carts of the play commands corvane sent, in order.
    QStringList playsSent() const {
        QStringList carts;
        const QString tag = QStringLiteral("[fSerialCmd] Command Sent: [P");
        for (const QString& l : corvaneLog())
            if (l.startsWith(tag))
                carts << l.mid(tag.size(), 4);
        return carts;
    }
    // The carts of today's log in log order (the generator's report).
    QStringList todayOrder() const { return station_.todayOrder; }
    QStringList tomorrowOrder() const { return station_.tomorrowOrder; }
    int frequencyOf(const QString& cart) const {
        for (const demo::DemoCart& c : station_.carts)
            if (c.cart == cart)
                return c.frequency;
        return 0;
    }

    Program engine;
    Program corvane;

private:
    QTemporaryDir dir_;
    demo::DemoStation station_;
    quint16 port_ = 0, xfrPort_ = 0;
};

// A client of the engine that logs in and keeps every line it sends; its lines are found by
// the text they start with.
class EngineClient : public onairtest::EngineWatcher {
public:
    bool connectTo(quint16 port) { return EngineWatcher::connectTo(port, "watcher"); }
    // The reply lines, status lines left out.
    QStringList replies() const {
        QStringList out;
        for (const QString& l : lines())
            if (l.startsWith('6') && !l.startsWith(QLatin1String("6ST")))
                out << l;
        return out;
    }
    bool saw(const QString& prefix) const { return count(prefix) > 0; }
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& l : lines())
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// The carts played, as the audit file of the day holds them: one record per audited event; the
// cart of each PlayCart record with its status.
struct AuditPlay {
    QString cart;
    int status = 0;
};
inline std::vector<AuditPlay> auditPlays(const QString& file) {
    std::vector<AuditPlay> plays;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return plays;
    const QByteArray b = f.readAll();
    qsizetype at = 0;
    while (at + 17 <= b.size()) {
        const int kind = int(std::uint8_t(b[at + 4])) | int(std::uint8_t(b[at + 5])) << 8;
        const int status = int(std::uint8_t(b[at + 14])) | int(std::uint8_t(b[at + 15])) << 8;
        at += 17;
        QStringList texts;
        for (int t = 0; t < 6; ++t) {
            const qsizetype end = b.indexOf(char(0xFF), at);
            if (end < 0)
                return plays;
            texts << QString::fromLatin1(b.mid(at, end - at));
            at = end + 1;
        }
        if (kind == 0)
            plays.push_back({texts[0], status});
    }
    return plays;
}

// A tone heard in the captures: its frequency, its length, and its first and last sound samples.
struct Tone {
    int frequency = 0;
    int ms = 0;
    std::size_t begin = 0, end = 0;
};
struct Capture {
    int rate = 0, channels = 0;
    std::vector<std::int16_t> samples; // the first channel
};
inline bool readCapture(const QString& path, Capture& c) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF"))
        return false;
    auto u32 = [&](qsizetype i) {
        return std::uint32_t(std::uint8_t(b[i])) | std::uint32_t(std::uint8_t(b[i + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[i + 2])) << 16 | std::uint32_t(std::uint8_t(b[i + 3])) << 24;
    };
    qsizetype at = 12;
    while (at + 8 <= b.size()) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = qsizetype(u32(at + 4));
        if (id == "fmt ") {
            c.channels = int(std::uint8_t(b[at + 10]));
            c.rate = int(u32(at + 12));
        } else if (id == "data" && c.channels > 0) {
            const qsizetype frames = std::min(size, b.size() - at - 8) / (2 * c.channels);
            c.samples.resize(size_t(frames));
            for (qsizetype i = 0; i < frames; ++i) {
                const qsizetype o = at + 8 + i * 2 * c.channels;
                c.samples[size_t(i)] = std::int16_t(std::uint8_t(b[o]) | std::uint8_t(b[o + 1]) << 8);
            }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}
// The captures' file names of stream 1, in order.
inline QStringList captureFiles(const QString& folder) {
    QStringList out;
    for (const QString& n :
         QDir(folder).entryList({QStringLiteral("stream1-*.wav")}, QDir::Files, QDir::Name))
        out << folder + '/' + n;
    return out;
}
// The tones of one capture: runs of sound separated by at least 2 ms of silence (a tone passes
// its zero crossings in a sample or two), each with its frequency counted from its zero
// crossings.
// A tone ends where the capture stays quiet for quietMs (2 ms by default; a benchmark of short
// gaps asks for less).
inline std::vector<Tone> tonesOf(const Capture& c, double quietMs = 2.0) {
    std::vector<Tone> tones;
    const int quiet = std::max(1, int(c.rate * quietMs / 1000));
    const std::size_t n = c.samples.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && std::abs(c.samples[i]) < 64)
            ++i;
        if (i >= n)
            break;
        const std::size_t begin = i;
        std::size_t last = i, silent = 0;
        int crossings = 0;
        for (; i < n && silent < std::size_t(quiet); ++i) {
            if (std::abs(c.samples[i]) < 64) {
                ++silent;
            } else {
                silent = 0;
                last = i;
            }
            if (i > begin && (c.samples[i - 1] < 0) != (c.samples[i] < 0))
                ++crossings;
        }
        const double seconds = double(last - begin + 1) / c.rate;
        if (seconds > 0.05)
            tones.push_back(
                {int(std::lround(crossings / 2.0 / seconds)), int(std::lround(seconds * 1000)), begin, last});
    }
    return tones;
}
inline std::vector<Tone> capturedTones(const QString& folder) {
    std::vector<Tone> all;
    for (const QString& path : captureFiles(folder)) {
        Capture c;
        if (readCapture(path, c))
            for (const Tone& t : tonesOf(c))
                all.push_back(t);
    }
    return all;
}
inline bool sameTone(int heard, int expected) {
    return std::abs(heard - expected) <= std::max(5, expected / 50);
}

} // namespace e2e
