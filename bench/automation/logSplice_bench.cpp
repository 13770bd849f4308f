// The log splice thread's work on a 3,000-line day log, each measured against what it is built
// on: a whole splice (load the file, compress both texts, store the row, splice) against loading
// the file alone; a snapshot stored through the thread against a bare INSERT of the same bytes;
// the block compression of the log's text against one compression of the whole text. SQLite in
// a temporary folder. The ratios are printed after the runs.
//   build/release/bench/automation/logsplice_bench [--benchmark_filter=...]
#include "common/database/dbSchema.h"
#include "common/database/dbSession.h"
#include "common/formats/DIUclStreams.h"
#include "common/formats/byteFields.h"
#include "corvane/automation/cvLogSpliceThread.h"
#include "platform/clock.h"

#include "bench/ratioReporter.h"
#include "tests/common/formats/logFixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <ucl/ucl.h>

#include <cstdio>

using namespace formats;

namespace {

// The count includes the opening info line, so dayLogBytes adds 2,999 further lines.
// BM_LoadLogFile compares the loaded size with this same number.
constexpr int kLogLines = 3000;

// The log file and the database share this folder, which is made on the first call and removed at
// exit. engine() calls folder() while its own static is still being built, so the folder is
// completed first and therefore destroyed after the engine that has files in it.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A day of carts with a load directive every 20 lines.
QByteArray dayLogBytes() {
    QByteArray b;
    b += fixtures::infoLine();
    for (int i = 1; i < kLogLines; ++i) {
        const int secs = i * 86000 / kLogLines;
        const QByteArray hhmm = QString::asprintf("%02d%02d", secs / 3600, secs % 3600 / 60).toLatin1();
        if (i % 20 == 1)
            b += fixtures::logLine('D', hhmm.constData(), "LS00330 Block " + QByteArray::number(i / 20));
        else
            b += fixtures::cart(hhmm.constData(), QByteArray::number(10 + i % 20).constData(),
                                QByteArray::number(1000 + i % 8000).constData(), "BENCH CART");
    }
    return b;
}

QString logFile() {
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count. The static keeps the file from being written again, so the runs load the same bytes.
    static const QString file = [] {
        const QString f = folder().filePath("bench.LOG");
        fixtures::writeFile(f, dayLogBytes());
        return f;
    }();
    return file;
}

std::shared_ptr<const database::TDbEngine> engine() {
    // Built once and shared by the thread and the bare session. The LogData table is created
    // inside the initialiser, so it is there before a caller gets the engine.
    static const std::shared_ptr<const database::TDbEngine> e = [] {
        auto eng = database::TDbEngine::embedded(folder().path());
        database::TDbSession s(eng, QStringLiteral("Corvane"), folder().path());
        s.Open();
        database::CreateTableFromSchema(s, QStringLiteral("LogData"), true);
        return eng;
    }();
    return e;
}

// A thread whose passes run on the benchmark's own thread.
struct Splicer {
    // The engine, alias and path are set before Open. The day log is then loaded into playing,
    // which the benchmarks pass to their requests and BM_BareInsert turns into bytes.
    Splicer() {
        thread.ServerEngine = engine();
        thread.AliasName = QStringLiteral("Corvane");
        thread.AliasPath = folder().path();
        thread.Open();
        TpvRiboGenLog().fLoadLog(logFile(), playing, 100);
    }
    // The destructor body runs before the members are destroyed, so the thread is closed while
    // both it and playing still exist.
    ~Splicer() { thread.Close(); }
    automation::TcvLogSpliceThread thread;
    TRiboLogArray playing;
};

// Returns the log as it reads after being loaded and turned back into strings, not the raw bytes
// of the file. Each line ends in CR LF, the last one included. Both compression benchmarks take
// their input from here, which keeps their figures comparable.
QByteArray logText() {
    TRiboLogArray log;
    TpvRiboGenLog().fLoadLog(logFile(), log, 100);
    QStringList lines;
    TpvRiboGenLog().fLogToStrings(log, lines);
    QByteArray text;
    for (const QString& l : lines)
        text += l.toLatin1() + "\r\n";
    return text;
}

void BM_Splice(benchmark::State& state) {
    Splicer s;
    TRiboLogArray spliced;
    for (auto _ : state) {
        // The request and the pass that serves it run one after the other on this thread, so the
        // iteration's time covers the whole job and no waiting for another thread to wake.
        s.thread.RequestSplice(s.playing, logFile(), 1500, platform::Now());
        s.thread.Pass();
        // An empty or one-line result counts as a failure, since a splice that gave up early would
        // otherwise show as a very fast one. The break is needed because SkipWithError does not
        // leave the loop by itself.
        if (!s.thread.TakeSplicedLog(spliced) || spliced.size() < 2) {
            state.SkipWithError("the splice did not produce a log");
            break;
        }
        benchmark::DoNotOptimize(spliced.data());
    }
}
BENCHMARK(BM_Splice)->Unit(benchmark::kMillisecond);

void BM_LoadLogFile(benchmark::State& state) {
    TpvRiboGenLog genLog;
    TRiboLogArray log;
    for (auto _ : state) {
        // The same array is passed in each time, so the size test also catches a load that adds to
        // the old content: the second iteration would then hold 6,000 lines.
        if (!genLog.fLoadLog(logFile(), log, 100) || log.size() != std::size_t(kLogLines)) {
            state.SkipWithError("the log did not load");
            break;
        }
        benchmark::DoNotOptimize(log.data());
    }
}
BENCHMARK(BM_LoadLogFile)->Unit(benchmark::kMillisecond);

void BM_SnapshotStore(benchmark::State& state) {
    Splicer s;
    for (auto _ : state) {
        s.thread.RequestSnapshot(s.playing, platform::Now());
        s.thread.Pass();
    }
}
BENCHMARK(BM_SnapshotStore)->Unit(benchmark::kMillisecond);

void BM_BareInsert(benchmark::State& state) {
    Splicer s; // the same log, and the same database open beside it
    // The buffer starts with a four-byte little-endian record count, followed by the records in
    // log order; 3,000 records give the bytes B8 0B 00 00. It is built before the loop, so the
    // loop times the insert and not the conversion of the records.
    QByteArray bytes(4, '\0');
    formats::putLE<std::int32_t>(bytes.data(), std::int32_t(s.playing.size()));
    for (const TRiboLogRec& r : s.playing)
        bytes += r.toBytes();
    database::TDbSession session(engine(), QStringLiteral("Corvane"), folder().path());
    session.Open();
    // Nothing in the loop deletes rows, so the table grows by one row with each iteration. The
    // three values are bound in the order of the columns named in the statement.
    for (auto _ : state)
        session.exec(QStringLiteral(
                         "INSERT INTO \"LogData\" (\"DataType\", \"LogDate\", \"Data01\") VALUES (?, ?, ?)"),
                     {5, QDate::currentDate(), bytes}, nullptr);
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond);

void BM_CompressBlocks(benchmark::State& state) {
    const QByteArray text = logText();
    for (auto _ : state) {
        // Both buffers are made anew for each iteration: reading leaves src at its end, and dst
        // must start with an empty array. setData has to come before open, because QBuffer ignores
        // it once the device is open.
        QBuffer src;
        src.setData(text);
        src.open(QIODevice::ReadOnly);
        QByteArray out;
        QBuffer dst(&out);
        dst.open(QIODevice::WriteOnly);
        UclCompressBlocks(&src, &dst, 10, 4096);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the uncompressed input, so the throughput shown here and in BM_CompressWhole is in
    // bytes of log text per second.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CompressBlocks)->Unit(benchmark::kMillisecond);

void BM_CompressWhole(benchmark::State& state) {
    const QByteArray text = logText();
    // The output buffer is allocated once, outside the timing, and overwritten by each iteration.
    std::vector<unsigned char> out(std::size_t(uclBufferSize(text.size())));
    uclInitResult();
    for (auto _ : state) {
        // The compressor writes the produced length into outLen, so it is set to the buffer's size
        // again before each call.
        ucl_uint outLen = ucl_uint(out.size());
        ucl_nrv2e_99_compress(reinterpret_cast<const unsigned char*>(text.constData()), ucl_uint(text.size()),
                              out.data(), &outLen, nullptr, 10, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CompressWhole)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the SQL drivers are plugins
    benchmark::Initialize(&argc, argv);
    benchratio::RatioReporter reporter;
    // Has to run before the ratios are printed, as they are worked out from the runs the reporter
    // received here.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (real time):\n");
    reporter.printRatio("splice (load, compress, store, splice) / load of the file", "BM_Splice",
                        "BM_LoadLogFile");
    reporter.printRatio("snapshot stored by the thread / bare INSERT of the same bytes", "BM_SnapshotStore",
                        "BM_BareInsert");
    reporter.printRatio("block compression (4096) / one compression of the whole text", "BM_CompressBlocks",
                        "BM_CompressWhole");
    benchmark::Shutdown();
    return 0;
}
