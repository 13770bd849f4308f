// The line difference engine on two 20,000-line day logs, hashing included, against GNU diff on
// the same two files (the process with its reading and its output to /dev/null): one pair with
// 1 % of the lines changed, put in or dropped at scattered places, one pair with a 5,000-line
// block moved from the start to the end. The ratios are printed after the runs.
//   build/release/bench/compare/compare_bench [--benchmark_filter=...]
#include "corvane/admin/compare/DiffUnit.h"
#include "corvane/admin/compare/HashUnit.h"

#include "bench/ratioReporter.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 20000;

// One folder for the whole process, removed at exit. pairOf reaches it through save while its own
// static is being built, so the files are in place before a command line names them.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString& name) {
    return folder().path() + "/" + name;
}

// Day-log lines: time, cart, title, length.
QStringList dayLog(std::mt19937& rng) {
    QStringList lines;
    // The time field is i * 4 padded to six digits, from "000000" to "079996". It differs on each
    // line, so no two base lines are equal and a line has one possible partner in an unchanged
    // copy.
    for (int i = 0; i < kLines; ++i)
        lines << QStringLiteral("%1 C%2 TITLE %3 ARTIST %4 %5")
                     .arg(i * 4, 6, 10, QLatin1Char('0'))
                     .arg(rng() % 100000, 5, 10, QLatin1Char('0'))
                     .arg(rng() % 1000)
                     .arg(rng() % 500)
                     .arg(rng() % 600, 5, 10, QLatin1Char('0'));
    return lines;
}

QStringList scattered(const QStringList& base, std::mt19937& rng) {
    QStringList out;
    for (const QString& line : base) {
        // Each of the three edits has a chance of 1 in 300, together about 1 %: of 20,000 lines
        // roughly 67 are dropped, 67 get a new line before them and 67 are replaced.
        const unsigned r = rng() % 300;
        if (r == 0)
            continue; // dropped
        // There is no continue here, so the original line still follows the new one. This case
        // therefore makes the output one line longer, while r == 2 keeps the length.
        if (r == 1)
            out << QStringLiteral("NEW %1").arg(rng());
        out << (r == 2 ? QStringLiteral("CHANGED %1").arg(rng()) : line);
    }
    return out;
}

QStringList movedBlock(const QStringList& base) {
    return base.mid(5000) + base.mid(0, 5000);
}

void save(const QStringList& lines, const QString& name) {
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    // join puts CR LF between the lines, and the extra one ends the last line. The file is closed
    // when f goes out of scope, so its content is written out before diff is started.
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

struct Pair {
    QStringList a, b;
    QString fileA, fileB;
};

// Index 0 is the scattered pair and index 1 the moved block. The pairs and their files are made on
// the first call, which both runners make before their timed loop. The fixed seed gives the same
// lines on each run, as long as the order of the draws from rng stays the same.
const Pair& pairOf(int which) {
    static const std::vector<Pair> pairs = [] {
        std::mt19937 rng(2026);
        const QStringList base = dayLog(rng);
        std::vector<Pair> p;
        p.push_back(
            {base, scattered(base, rng), QStringLiteral("base.log"), QStringLiteral("scattered.log")});
        p.push_back({base, movedBlock(base), QStringLiteral("base.log"), QStringLiteral("moved.log")});
        save(base, QStringLiteral("base.log"));
        save(p[0].b, QStringLiteral("scattered.log"));
        save(p[1].b, QStringLiteral("moved.log"));
        return p;
    }();
    return pairs[std::size_t(which)];
}

void runCompare(benchmark::State& state, int which, int precision) {
    const Pair& pair = pairOf(which);
    compare::TDiff diff;
    diff.setPrecision(precision);
    for (auto _ : state) {
        // The hash arrays are filled inside the loop, so allocation and hashing count towards the
        // time, just as GNU diff has to read and hash its files. The TDiff object itself is reused
        // between iterations.
        std::vector<std::uint32_t> a, b;
        a.reserve(std::size_t(pair.a.size()));
        b.reserve(std::size_t(pair.b.size()));
        for (const QString& line : pair.a)
            a.push_back(compare::CalcLineHash(line, false, false));
        for (const QString& line : pair.b)
            b.push_back(compare::CalcLineHash(line, false, false));
        if (!diff.RunCompare(a.data(), b.data(), int(a.size()), int(b.size())))
            state.SkipWithError("the comparison failed");
        benchmark::DoNotOptimize(diff.ChangeCount());
    }
    // Set after the loop from the last comparison, so a change in the engine's result shows up
    // next to its time.
    state.counters["changes"] = diff.ChangeCount();
}

void gnuDiff(benchmark::State& state, int which) {
    const Pair& pair = pairOf(which);
    const std::string command =
        "diff " + path(pair.fileA).toStdString() + " " + path(pair.fileB).toStdString() + " > /dev/null";
    for (auto _ : state) {
        // std::system goes through a shell, so the start of the shell and of diff are part of each
        // measured iteration.
        const int status = std::system(command.c_str());
        // diff exits with 0 for equal files, 1 for differing ones and 2 for trouble. These files
        // differ, so 1 is the normal outcome; a shell that cannot find diff returns 127 and is
        // caught here. A status of -1 means that no child process could be started.
        if (status == -1 || WEXITSTATUS(status) > 1)
            state.SkipWithError("diff did not run");
    }
}

void BM_RunCompare_Scattered(benchmark::State& s) {
    runCompare(s, 0, 5);
}
void BM_RunCompare_Moved(benchmark::State& s) {
    runCompare(s, 1, 5);
}
// The same pair as BM_RunCompare_Moved but with precision 1 instead of 5, so the two differ by
// that setting alone.
void BM_RunCompareBounded_Moved(benchmark::State& s) {
    runCompare(s, 1, 1);
}
void BM_GnuDiff_Scattered(benchmark::State& s) {
    gnuDiff(s, 0);
}
void BM_GnuDiff_Moved(benchmark::State& s) {
    gnuDiff(s, 1);
}

// Wall-clock time is needed for the comparison: diff works in a child process, and its processor
// time does not appear in this process's own.
BENCHMARK(BM_RunCompare_Scattered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiff_Scattered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunCompare_Moved)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunCompareBounded_Moved)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiff_Moved)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchratio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("1 % scattered changes: RunCompare / GNU diff", "BM_RunCompare_Scattered",
                        "BM_GnuDiff_Scattered");
    reporter.printRatio("5,000-line block moved: RunCompare / GNU diff", "BM_RunCompare_Moved",
                        "BM_GnuDiff_Moved");
    // BM_GnuDiff_Moved is the divisor here as well as in the ratio before, so the two moved-block
    // figures can be compared directly.
    reporter.printRatio("5,000-line block moved: RunCompare precision 1 / GNU diff",
                        "BM_RunCompareBounded_Moved", "BM_GnuDiff_Moved");
    benchmark::Shutdown();
    return 0;
}
