// The crash soak: a demo station on air (the real durnell on the null output, the real corvane
// offscreen, playing today's log in Automation mode) while a second writer saves the day logs,
// the inventory and both settings files, and the programs themselves write the audit file and
// their pending audit records. At random moments the engine, the main program or both are
// killed with SIGKILL (the writer with them), then started again. After each kill:
//   - every day log, the inventory, both settings files and the pending audit file is whole: its
//     bytes are one version that some process renamed into place (the preloaded rename journal
//     records a hash of each), or the version the soak started with;
//   - every audit file is a run of whole records, and what it held at the last check is still its
//     beginning (a record lost, changed or cut is a failure);
//   - no play is audited twice (two identical records of a played cart);
//   - after the restart the station is back on air as its start-up settings say: the engine
//     answers an information request, the main program loaded today's log at start-up, and the
//     log plays on (two carts of it start).
// Prints a line per kill and a summary (kills, checks, failures); exit status 1 on any failure.
//
//     crash_soak [kills] [--seed N] [--keep]          (20 kills by default)
//
// --keep leaves the station folder in place (it is also kept after a failure). The programs are
// those of the build folder (CV_BINARY_DIR, by default the one this program was built in).

#include "endToEnd.h"

#include "common/formats/byteFields.h"
#include "common/formats/pvRiboAudit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/prctl.h>
#include <unistd.h>

using namespace e2e;

namespace {

// A program of the soak, started with its own environment and its output appended to a file.
class Proc {
public:
    ~Proc() { sigkill(); }
    bool start(const QString& program, const QStringList& args, const QString& folder,
               const QProcessEnvironment& env, const QString& outFile) {
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(env);
        process_->setWorkingDirectory(folder);
        process_->setStandardOutputFile(outFile, QIODevice::Append);
        process_->setStandardErrorFile(outFile, QIODevice::Append);
        // A soak that dies leaves no program of it running.
        process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_->start(program, args);
        return process_->waitForStarted(10000);
    }
    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }
    void sigkill() {
        if (running()) {
            ::kill(pid_t(process_->processId()), SIGKILL);
            process_->waitForFinished(10000);
        }
    }
    bool terminate(int timeoutMs) {
        if (!running())
            return true;
        ::kill(pid_t(process_->processId()), SIGTERM);
        return waitUntil([&] { return !running(); }, timeoutMs);
    }
    pid_t pid() const { return running() ? pid_t(process_->processId()) : 0; }

private:
    std::unique_ptr<QProcess> process_;
};

QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool readFile(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return true;
}

// One audit file entry: its bytes and the fields the checks read.
struct AuditEntry {
    QByteArray bytes;
    int kind = 0;
};

// The entries of an audit file's bytes; false with the problem when the bytes are not a run of
// whole, sane records (a cut record at the end, or bytes that are no record).
bool parseAudit(const QByteArray& b, std::vector<AuditEntry>& entries, QString& problem) {
    static const int fieldSizes[6] = {8, 7, 25, 16, 11, 30};
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    qsizetype pos = 0;
    while (pos < b.size()) {
        if (pos + 17 > b.size()) {
            problem = QStringLiteral("a cut record at offset %1").arg(pos);
            return false;
        }
        const char* p = b.constData() + pos;
        const std::int64_t eventTime = formats::getLE<std::int32_t>(p);
        const int kind = formats::getLE<std::uint16_t>(p + 4);
        const int status = formats::getLE<std::uint16_t>(p + 14);
        if (kind >= formats::AuditKindCount || status >= formats::AuditStatusCount ||
            eventTime < now - 3 * 86400 || eventTime > now + 86400) {
            problem = QStringLiteral("no record at offset %1 (kind %2, status %3, time %4)")
                          .arg(pos)
                          .arg(kind)
                          .arg(status)
                          .arg(eventTime);
            return false;
        }
        qsizetype at = pos + 17;
        for (int size : fieldSizes) {
            const qsizetype end = b.indexOf(char(0xFF), at);
            if (end < 0 || end - at > size) {
                problem = end < 0 ? QStringLiteral("a cut record at offset %1").arg(pos)
                                  : QStringLiteral("a text too long in the record at offset %1").arg(pos);
                return false;
            }
            at = end + 1;
        }
        entries.push_back({b.mid(pos, at - pos), kind});
        pos = at;
    }
    return true;
}

class Soak {
public:
    Soak(int kills, std::uint32_t seed, bool keep) : kills_(kills), random_(seed), keep_(keep) {}

    int run() {
        QString error;
        StationOptions options;
        options.carts = 240;
        options.minSeconds = 1;
        options.maxSeconds = 3;
        options.leadSeconds = 5;
        if (!station_.generate(options, error)) {
            std::fprintf(stderr, "crash_soak: %s\n", qPrintable(error));
            return 1;
        }
        folder_ = QFileInfo(station_.path()).canonicalFilePath();
        journal_ = folder_ + QStringLiteral("/soak-journal.txt");
        const demo::DemoStation& s = station_.station();
        wholeFiles_ = {s.todayLog, s.tomorrowLog, s.inventoryFile, s.corvaneIni, s.durnellIni};
        for (QString& f : wholeFiles_)
            f = QFileInfo(f).canonicalFilePath();
        pendingFile_ = folder_ + QStringLiteral("/_Pending_AR.dat");
        for (const QString& f : wholeFiles_) {
            QByteArray bytes;
            if (!readFile(f, bytes)) {
                std::fprintf(stderr, "crash_soak: cannot read %s\n", qPrintable(f));
                return 1;
            }
            known_[f].insert(sha256Hex(bytes));
        }
        std::printf("crash soak: %d kills, station %s\n", kills_, qPrintable(folder_));
        std::fflush(stdout);

        if (!startEngine() || !startCorvane() || !startWriter(0) || !backOnAir(true)) {
            fail(QStringLiteral("the station did not go on air at the start"));
            return finish();
        }
        for (int round = 1; round <= kills_; ++round) {
            const int what = pick(0, 9); // engine, main program, both
            const bool engine = what < 4 || what >= 7;
            const bool corvane = what >= 4;
            waitUntil([] { return false; }, pick(500, 8000));
            // Every other kill of the main program comes the moment a record lands in the audit
            // file: its pending audit records are then being updated.
            const bool onAudit = corvane && pick(0, 1) == 1;
            if (onAudit)
                waitForAuditGrowth(15000);
            // One moment for all: the signals go out before any of them is waited for.
            if (engine && engine_.pid())
                ::kill(engine_.pid(), SIGKILL);
            if (corvane && corvane_.pid())
                ::kill(corvane_.pid(), SIGKILL);
            if (writer_.pid())
                ::kill(writer_.pid(), SIGKILL);
            if (engine)
                engine_.sigkill();
            if (corvane)
                corvane_.sigkill();
            writer_.sigkill();
            ++killed_[engine && corvane ? 2 : engine ? 0 : 1];
            const int failuresBefore = failures_;
            std::printf("kill %2d: %s%s", round,
                        engine && corvane ? "engine and main program"
                        : engine          ? "engine"
                                          : "main program",
                        onAudit ? " (as an audit record landed)" : "");
            std::fflush(stdout);
            checkFiles(!corvane_.running());
            bool restarted = true;
            if (engine && !startEngine()) {
                fail(QStringLiteral("the engine did not start again"));
                restarted = false;
            }
            if (corvane && !startCorvane()) {
                fail(QStringLiteral("the main program did not start again"));
                restarted = false;
            }
            if (!startWriter(round))
                fail(QStringLiteral("the writer did not start again"));
            if (restarted && !backOnAir(corvane))
                fail(QStringLiteral("the station is not back on air"));
            checkFiles(false);
            std::printf(failures_ == failuresBefore ? " - ok\n" : "\n");
            std::fflush(stdout);
        }
        writer_.sigkill();
        // The end: a close of the main program (it saves its settings) and of the engine.
        if (!corvane_.terminate(60000))
            fail(QStringLiteral("the main program did not close"));
        if (!engine_.terminate(30000))
            fail(QStringLiteral("the engine did not close"));
        checkFiles(true);
        return finish();
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void fail(const QString& text) {
        ++failures_;
        std::printf("\n  FAILURE: %s", qPrintable(text));
        std::fflush(stdout);
    }

    QProcessEnvironment baseEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString lib =
            qEnvironmentVariable("CV_BINARY_DIR") + QStringLiteral("/bench/soak/libcv_soak_journal.so");
        env.insert(QStringLiteral("LD_PRELOAD"), lib);
        env.insert(QStringLiteral("SOAK_JOURNAL"), journal_);
        env.insert(QStringLiteral("SOAK_WATCH"), folder_);
        // A sanitizer build takes the preloaded library before its runtime.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DURNELL_HOME"), folder_);
        return env;
    }

    bool startEngine() {
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("DURNELL_NULL_HOLD"), QStringLiteral("1"));
        if (!engine_.start(binary("durnell"), {}, folder_, env, folder_ + QStringLiteral("/durnell.out")))
            return false;
        if (!waitUntil([&] { return engine_.running() && portListening(station_.port()); }, 30000))
            return false;
        return true;
    }

    bool startCorvane() {
        startupsBefore_ = countInLog(QStringLiteral("StartUp - Primary log loaded"));
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), folder_);
        env.insert(QStringLiteral("CORVANE_ANSWERS"), station_.file(QStringLiteral("answers.txt")));
        return corvane_.start(binary("corvane"), {}, folder_, env, folder_ + QStringLiteral("/corvane.out"));
    }

    bool startWriter(int round) {
        const demo::DemoStation& s = station_.station();
        const QString program =
            qEnvironmentVariable("CV_BINARY_DIR") + QStringLiteral("/bench/soak/cv_soak_writer");
        const QStringList args = {QStringLiteral("--today"),       s.todayLog,
                                  QStringLiteral("--tomorrow"),    s.tomorrowLog,
                                  QStringLiteral("--inventory"),   s.inventoryFile,
                                  QStringLiteral("--corvane-ini"), s.corvaneIni,
                                  QStringLiteral("--durnell-ini"), s.durnellIni,
                                  QStringLiteral("--seed"),        QString::number(pick(1, 1 << 30)),
                                  QStringLiteral("--run"),         QString::number(round)};
        return writer_.start(program, args, folder_, baseEnvironment(),
                             folder_ + QStringLiteral("/writer.out"));
    }

    int countInLog(const QString& text) const {
        int n = 0;
        for (const QString& l : station_.corvaneLog())
            n += l.contains(text) ? 1 : 0;
        return n;
    }

    // The total size of the audit files.
    qint64 auditBytes() const {
        qint64 total = 0;
        QDirIterator it(folder_ + QStringLiteral("/Logs"), {QStringLiteral("*.ADT"), QStringLiteral("*.adt")},
                        QDir::Files);
        while (it.hasNext())
            total += QFileInfo(it.next()).size();
        return total;
    }

    // Returns as soon as the audit files grow (polled every millisecond), or after the time-out.
    void waitForAuditGrowth(int timeoutMs) {
        const qint64 before = auditBytes();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && auditBytes() == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
            ::usleep(1000);
        }
    }

    // The engine answers, the main program (when it started again) loaded today's log, and two
    // carts of the log start.
    bool backOnAir(bool corvaneRestarted) {
        // A new client: it counts only what starts from now on.
        client_ = std::make_unique<EngineClient>();
        if (!client_->connectTo(station_.port())) {
            std::printf("\n  the engine takes no connection");
            return false;
        }
        client_->send("5I01");
        if (!waitUntil([&] { return client_->saw(QStringLiteral("6SI01")); }, 10000)) {
            std::printf("\n  the engine does not answer its information request");
            return false;
        }
        if (corvaneRestarted &&
            !waitUntil(
                [&] { return countInLog(QStringLiteral("StartUp - Primary log loaded")) > startupsBefore_; },
                60000)) {
            std::printf("\n  the main program did not load today's log at start-up");
            return false;
        }
        const QStringList order = station_.todayOrder();
        const QSet<QString> logCarts(order.begin(), order.end());
        auto logStarts = [&] {
            int n = 0;
            for (const QString& l : client_->replies())
                n += l.startsWith(QLatin1String("6SP")) && logCarts.contains(l.mid(3, 4)) ? 1 : 0;
            return n;
        };
        if (!waitUntil([&] { return logStarts() >= 2; }, 60000)) {
            std::printf("\n  the log does not play on (%d of its carts started in 60 s)", logStarts());
            return false;
        }
        ++checks_;
        return true;
    }

    // The rename journal: every version of a file in the station folder that a process renamed
    // into place.
    void readJournal() {
        QByteArray text;
        if (!readFile(journal_, text))
            return;
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 5)
                continue;
            const QString target = QDir::cleanPath(QString::fromLocal8Bit(parts.mid(4).join(' ')));
            known_[target].insert(parts[0]);
        }
    }

    // A file's bytes as found; false (a failure unless it may be missing) when it is not there.
    bool snapshot(const QString& file, bool mayBeMissing, QByteArray& bytes) {
        if (!QFileInfo::exists(file)) {
            if (!mayBeMissing)
                fail(file + QStringLiteral(" is missing"));
            return false;
        }
        if (!readFile(file, bytes)) {
            fail(QStringLiteral("cannot read ") + file);
            return false;
        }
        return true;
    }

    void checkWhole(const QString& file, const QByteArray& bytes) {
        ++checks_;
        const QByteArray hash = sha256Hex(bytes);
        if (!known_.value(file).contains(hash)) {
            fail(QStringLiteral("%1 is no version that was written (%2 bytes, %3 versions known)")
                     .arg(file)
                     .arg(bytes.size())
                     .arg(known_.value(file).size()));
            keepCopy(file, bytes);
        }
    }

    void keepCopy(const QString& file, const QByteArray& bytes) {
        QFile out(file + QStringLiteral(".soak-bad-%1").arg(failures_));
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }

    // The audit files: whole records, the last check's bytes still at their start, no play twice.
    // While the main program runs, a record being appended may be seen half written: such a
    // file is read again once before it counts as torn.
    void checkAudit(bool mainProgramStopped) {
        QDirIterator it(folder_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral(".adt"), Qt::CaseInsensitive))
                continue;
            QByteArray bytes;
            std::vector<AuditEntry> entries;
            QString problem;
            bool whole = false;
            for (int attempt = 0; attempt < (mainProgramStopped ? 1 : 3) && !whole; ++attempt) {
                if (attempt > 0)
                    waitUntil([] { return false; }, 300);
                entries.clear();
                whole = readFile(path, bytes) && parseAudit(bytes, entries, problem);
            }
            ++checks_;
            if (!whole) {
                fail(path + QStringLiteral(" is torn: ") + problem);
                keepCopy(path, bytes);
                continue;
            }
            const QByteArray before = audits_.value(path);
            if (!bytes.startsWith(before))
                fail(path + QStringLiteral(" lost or changed what it held at the last check"));
            audits_[path] = bytes;
            QMap<QByteArray, int> plays;
            for (const AuditEntry& e : entries)
                if (e.kind == formats::akPlayCart)
                    ++plays[e.bytes];
            for (auto i = plays.cbegin(); i != plays.cend(); ++i)
                if (i.value() > 1) {
                    const QByteArray& b = i.key();
                    const qsizetype cartEnd = b.indexOf(char(0xFF), 17);
                    if (!reportedDoubles_.contains(b))
                        fail(QStringLiteral("the play of cart %1 (record time %2) is audited %3 times in %4")
                                 .arg(QString::fromLatin1(b.mid(17, cartEnd - 17)))
                                 .arg(formats::getLE<std::int32_t>(b.constData()))
                                 .arg(i.value())
                                 .arg(path));
                    reportedDoubles_.insert(b);
                }
            plays_ = 0;
            for (auto i = plays.cbegin(); i != plays.cend(); ++i)
                plays_ += i.value();
        }
    }

    // The whole-file checks: each file is hashed before the journal is read, so that a version
    // found on disk was journaled before it (the journal line goes out before the rename).
    void checkFiles(bool mainProgramStopped) {
        QMap<QString, QByteArray> found;
        for (const QString& f : wholeFiles_)
            if (QByteArray bytes; snapshot(f, false, bytes))
                found[f] = bytes;
        if (QByteArray bytes; snapshot(pendingFile_, true, bytes))
            found[pendingFile_] = bytes;
        readJournal();
        for (auto i = found.cbegin(); i != found.cend(); ++i)
            checkWhole(i.key(), i.value());
        checkAudit(mainProgramStopped);
    }

    int finish() {
        int versions = 0;
        for (const QString& f : wholeFiles_)
            versions += int(known_.value(f).size());
        std::printf("\ncrash soak: %d kills (engine %d, main program %d, both %d), %d checks, %d failures; "
                    "%d file versions written, %d plays audited\n",
                    killed_[0] + killed_[1] + killed_[2], killed_[0], killed_[1], killed_[2], checks_,
                    failures_, versions, plays_);
        if (failures_ > 0 || keep_) {
            station_.keep();
            std::printf("station folder kept: %s\n", qPrintable(folder_));
        }
        return failures_ > 0 ? 1 : 0;
    }

    const int kills_;
    std::mt19937 random_;
    const bool keep_;
    DemoStation station_;
    QString folder_, journal_, pendingFile_;
    QStringList wholeFiles_;
    QMap<QString, QSet<QByteArray>> known_;
    QMap<QString, QByteArray> audits_;
    QSet<QByteArray> reportedDoubles_;
    Proc engine_, corvane_, writer_;
    std::unique_ptr<EngineClient> client_;
    int startupsBefore_ = 0;
    int killed_[3] = {0, 0, 0};
    int checks_ = 0, failures_ = 0, plays_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("CV_BINARY_DIR"))
        qputenv("CV_BINARY_DIR", CV_BINARY_DIR_DEFAULT);
    int kills = 20;
    std::uint32_t seed = std::random_device{}();
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--seed") && i + 1 < argc)
            seed = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a.toInt() > 0)
            kills = a.toInt();
        else {
            std::fprintf(stderr, "usage: crash_soak [kills] [--seed N] [--keep]\n");
            return 2;
        }
    }
    std::printf("crash soak: seed %u\n", seed);
    return Soak(kills, seed, keep).run();
}
