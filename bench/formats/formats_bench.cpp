// Loading and saving a 3,000-line day log and a 20,000-cart inventory, each measured against a
// plain read or write of the same bytes; the ratios are printed after the runs.
//   build/release/bench/formats/formats_bench [--benchmark_filter=...]
#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"
#include "platform/files.h"

#include "bench/ratioReporter.h"
#include "tests/common/formats/logFixtures.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace formats;

namespace {

// The count includes the information line that opens the log, so the generated lines after it run
// from 1 to 2999.
constexpr int kLogLines = 3000;
// More carts than four digits can number, which is why inventoryBytes adds a suffix to the second
// half.
constexpr int kCarts = 20000;

// The folder is created at the first call, shared by the benchmarks, and removed with its contents
// when the static is destroyed at program exit.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}
QString path(const char* name) {
    return folder().path() + "/" + name;
}

// The bytes depend only on the constants, so a load and its plain counterpart work on identical
// content even though each builds its own copy.
QByteArray dayLogBytes() {
    QByteArray b;
    b.reserve(kLogLines * 69);
    // Turns seconds of the day into HHMM: 43000 gives 11 hours and 3400 seconds over, so "1156".
    // The temporary text lives until the end of the whole expression, long enough for the call
    // that takes its pointer.
    auto line = [&](char type, int secs, const QByteArray& body) {
        b += fixtures::logLine(
            type, QString::asprintf("%02d%02d", secs / 3600, secs % 3600 / 60).toLatin1().constData(), body);
    };
    line('I', 0, "DAY LOG");
    int seq = 0;
    for (int i = 1; i < kLogLines; ++i) {
        // Spreads the lines evenly over the day. The last one, i = 2999, gets 85971 seconds, or
        // "2352", so the hour stays below 24 and the times never run backwards.
        const int secs = i * 86000 / kLogLines;
        // Every tenth line is a note that restarts the sequence, so the carts between two notes
        // are numbered 01 to 09.
        if (i % 10 == 0) {
            line('L', secs, "A LOG NOTE");
            seq = 0;
        } else {
            line('C', secs,
                 QString::asprintf(":%02d%04dDESCRIPTION OF CART %05d   00330SPOT000123  P001", ++seq % 60, i,
                                   i)
                     .toLatin1());
        }
    }
    return b;
}

// Only the cart and the description differ between records; lengths and dates are the same
// throughout.
QByteArray inventoryBytes() {
    QByteArray b;
    for (int i = 0; i < kCarts; ++i) {
        TRiboInvRec r;
        // The suffix keeps the cart texts unique: record 2345 becomes "2345" and record 12345
        // becomes "2345B".
        r.setCartText(QString::asprintf("%04d", i % 10000) + (i >= 10000 ? "B" : ""));
        r.setDescText(QString::asprintf("INVENTORY CART %05d", i));
        r.setLogLenText("00330");
        r.Length = r.AuxMark = 21050;
        r.BegDate = tarnDateToValue(45000);
        r.EndDate = tarnDateToValue(47000);
        b += r.toBytes();
    }
    return b;
}

// The file is written before the loop, so only the loading is timed. The component and the array
// live across passes, so each later pass is handed the array the previous one filled.
void BM_DayLogLoad(benchmark::State& state) {
    fixtures::writeFile(path("day.log"), dayLogBytes());
    TpvRiboGenLog g;
    TRiboLogArray log;
    for (auto _ : state) {
        g.fLoadLog(path("day.log"), log, 0);
        // Makes the compiler treat the loaded data as used, so the work can't be dropped as having
        // no effect.
        benchmark::DoNotOptimize(log.data());
    }
}
BENCHMARK(BM_DayLogLoad);

void BM_DayLogPlainRead(benchmark::State& state) {
    fixtures::writeFile(path("day.log"), dayLogBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(fixtures::readFile(path("day.log")));
}
BENCHMARK(BM_DayLogPlainRead);

// The log is loaded once before the timing and saved under another name, which leaves the source
// file as it was.
void BM_DayLogSave(benchmark::State& state) {
    fixtures::writeFile(path("day.log"), dayLogBytes());
    TpvRiboGenLog g;
    TRiboLogArray log;
    g.fLoadLog(path("day.log"), log, 0);
    for (auto _ : state)
        g.fSaveLog(path("saved.log"), log, false, false); // the headless service answers Yes
}
// Real time decides how many passes are run, because time spent waiting for the disk does not show
// up as CPU time.
BENCHMARK(BM_DayLogSave)->UseRealTime();

void BM_DayLogPlainWrite(benchmark::State& state) {
    const QByteArray bytes = dayLogBytes();
    for (auto _ : state)
        fixtures::writeFile(path("plain.log"), bytes);
}
BENCHMARK(BM_DayLogPlainWrite)->UseRealTime();

// The second yardstick for a save: it shows how much of the distance from a plain write comes from
// replacing the file atomically.
void BM_DayLogAtomicWrite(benchmark::State& state) {
    const QByteArray bytes = dayLogBytes();
    for (auto _ : state)
        platform::writeFileAtomically(path("atomic.log"), bytes);
}
BENCHMARK(BM_DayLogAtomicWrite)->UseRealTime();

// Follows the pattern of BM_DayLogLoad: the file is prepared untimed, then read into one array
// that is reused.
void BM_InventoryLoad(benchmark::State& state) {
    fixtures::writeFile(path("RBINVCV.DAT"), inventoryBytes());
    TpvRiboInventory c;
    TRiboInvArray inv;
    for (auto _ : state) {
        c.fGetTarnInventory(inv, path("RBINVCV.DAT"));
        benchmark::DoNotOptimize(inv.data());
    }
}
BENCHMARK(BM_InventoryLoad);

void BM_InventoryPlainRead(benchmark::State& state) {
    fixtures::writeFile(path("RBINVCV.DAT"), inventoryBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(fixtures::readFile(path("RBINVCV.DAT")));
}
BENCHMARK(BM_InventoryPlainRead);

// Saves to a different name than the one loaded, so each pass starts from the same records and the
// input file stays unchanged.
void BM_InventorySave(benchmark::State& state) {
    fixtures::writeFile(path("RBINVCV.DAT"), inventoryBytes());
    TpvRiboInventory c;
    TRiboInvArray inv;
    c.fGetTarnInventory(inv, path("RBINVCV.DAT"));
    QString msg;
    for (auto _ : state)
        c.fSaveTarnInventory(inv, path("RBINVSV.DAT"), msg);
}
BENCHMARK(BM_InventorySave)->UseRealTime();

void BM_InventoryPlainWrite(benchmark::State& state) {
    const QByteArray bytes = inventoryBytes();
    for (auto _ : state)
        fixtures::writeFile(path("plain.dat"), bytes);
}
BENCHMARK(BM_InventoryPlainWrite)->UseRealTime();

void BM_InventoryAtomicWrite(benchmark::State& state) {
    const QByteArray bytes = inventoryBytes();
    for (auto _ : state)
        platform::writeFileAtomically(path("atomic.dat"), bytes);
}
BENCHMARK(BM_InventoryAtomicWrite)->UseRealTime();

void BM_InventorySortByCart(benchmark::State& state) {
    fixtures::writeFile(path("RBINVCV.DAT"), inventoryBytes());
    TpvRiboInventory c;
    TRiboInvArray loaded;
    c.fGetTarnInventory(loaded, path("RBINVCV.DAT"));
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass takes a fresh copy and puts it in isDesc order with the clock stopped. Without
        // this, every pass after the first would sort an array already in isCart order. The copy
        // is released at the end of the pass, with the clock running again.
        TRiboInvArray inv = loaded;
        c.ftarnCartSort(inv, TInvSort::isDesc);
        state.ResumeTiming();
        c.ftarnCartSort(inv, TInvSort::isCart);
    }
}
BENCHMARK(BM_InventorySortByCart);

} // namespace

// Initialize must come first, since it takes the benchmark flags out of the arguments. The
// reporter has to outlive the runs because the ratios are computed from what it collected.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchratio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (real time):\n");
    // The two names must match the benchmark functions, in the order of the label: the measured
    // work first, then what it is divided by.
    reporter.printRatio("day log load / plain read of the same bytes", "BM_DayLogLoad", "BM_DayLogPlainRead");
    reporter.printRatio("day log save / plain write of the same bytes", "BM_DayLogSave",
                        "BM_DayLogPlainWrite");
    reporter.printRatio("day log save / temporary file + flush + rename", "BM_DayLogSave",
                        "BM_DayLogAtomicWrite");
    reporter.printRatio("inventory load / plain read of the same bytes", "BM_InventoryLoad",
                        "BM_InventoryPlainRead");
    reporter.printRatio("inventory save / plain write of the same bytes", "BM_InventorySave",
                        "BM_InventoryPlainWrite");
    reporter.printRatio("inventory save / temporary file + flush + rename", "BM_InventorySave",
                        "BM_InventoryAtomicWrite");
    benchmark::Shutdown();
    return 0;
}
