// The log tools against the plain work under them: the picker's scan of a folder of 5,000 day
// logs against a bare QDir listing of the same pattern; refilling the inventory view with 20,000
// carts against loading them with the inventory component; printing a 3,000-line log to PDF
// against drawing its row texts with QPdfWriter alone. The ratios are printed after the runs.
//   build/release/bench/logedit/logtools_bench [--benchmark_filter=...]
#include "corvane/logedit/inventoryView.h"
#include "corvane/logedit/logPrint.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/logedit/openLogDX.h"

#include "bench/logedit/offscreenBench.h"
#include "tests/common/formats/logFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace logedit;

namespace {

constexpr int kLogFiles = 5000;
constexpr int kCarts = 20000;
constexpr int kLogLines = 3000;

// Created at the first call, which main makes to obtain the program folder. Being static, it
// outlives the Qt application and is removed at program exit.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}
QString path(const QString& name) {
    return folder().path() + "/" + name;
}

// A station folder of day logs over the years (every tenth with its companion) and other files.
QString logFolder() {
    // The static initializer writes the files once per process, so both listing benchmarks see the
    // same folder whichever runs first, and repeated calls cost nothing. A subfolder keeps the
    // inventory and PDF files out of the scan.
    static const QString dir = [] {
        const QString d = path("logs");
        QDir().mkpath(d);
        const QDate first(2000, 1, 1);
        // Makes 5,000 S1 logs, 500 companions and 1,000 S2 logs, so a listing has 1,500 other
        // files to pass over.
        for (int i = 0; i < kLogFiles; ++i) {
            // Day 0 gives "010100S1.LOG". The dates end in 2013, so the two-digit year never makes
            // two names collide.
            const QString name = first.addDays(i).toString("MMddyy") + "S1.LOG";
            fixtures::writeFile(d + "/" + name, "x");
            // The first eight characters are the date and "S1", so the companion of "010100S1.LOG"
            // is "010100S1.MOD".
            if (i % 10 == 0)
                fixtures::writeFile(d + "/" + name.left(8) + ".MOD", "x");
            if (i % 5 == 0)
                fixtures::writeFile(d + "/" + first.addDays(i).toString("MMddyy") + "S2.LOG", "x");
        }
        return d;
    }();
    return dir;
}

void BM_PickerScan(benchmark::State& state) {
    const QString dir = logFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(scanLogFolder(dir, "S1"));
}
BENCHMARK(BM_PickerScan)->Unit(benchmark::kMillisecond);

void BM_QDirListing(benchmark::State& state) {
    // Fetched before the loop, so creating the files is never part of the timing.
    const QString dir = logFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QDir(dir).entryList({"??????S1.LOG"}, QDir::Files | QDir::Hidden | QDir::System));
}
BENCHMARK(BM_QDirListing)->Unit(benchmark::kMillisecond);

// Built once and shared, so the component's load and the view's refill work from the same 20,000
// records.
QString inventoryFile() {
    static const QString file = [] {
        QByteArray b;
        for (int i = 0; i < kCarts; ++i) {
            formats::TRiboInvRec r;
            // Five digits cover every index, so the carts are unique without a suffix.
            r.setCartText(QString::asprintf("%05d", i));
            r.setDescText(QString::asprintf("INVENTORY CART %05d", i));
            r.setLogLenText("00330");
            r.Length = r.AuxMark = 21050;
            // The two dates cycle with different periods, so their distance varies: cart 650 runs
            // from 45650 to 45950, cart 750 from 45050 to 46050.
            r.BegDate = formats::tarnDateToValue(45000 + i % 700);
            r.EndDate = formats::tarnDateToValue(45300 + i % 900);
            b += r.toBytes();
        }
        fixtures::writeFile(path("RBINVS1.DAT"), b);
        return path("RBINVS1.DAT");
    }();
    return file;
}

void BM_InventoryLoad(benchmark::State& state) {
    const QString file = inventoryFile();
    formats::TpvRiboInventory component;
    for (auto _ : state) {
        // A new array in each pass makes the load start empty; its allocation and release are
        // therefore timed too.
        formats::TRiboInvArray inv;
        component.fGetTarnInventory(inv, file);
        benchmark::DoNotOptimize(inv.data());
    }
}
BENCHMARK(BM_InventoryLoad)->Unit(benchmark::kMillisecond);

// The refill of the view (and the enumeration that finds the remembered cart), its first
// screen painted.
void BM_LoadInvRV(benchmark::State& state) {
    TLogSessionState session;
    TLogWindow window;
    // Each object is built from the ones declared before it, so this order matters; destruction
    // runs the other way, with the view going first.
    TMainLogs logs(session, window);
    logs.fLoadInv(inventoryFile(), true);
    TInventoryView view(logs);
    view.resize(700, 400);
    view.show();
    // A first, untimed fill, needed so that there are rows to select from before the loop starts.
    view.pLoadInvRV();
    // Selects row 19998 when all carts are listed, near the end, so that looking for the
    // remembered cart has to pass almost the whole list.
    view.table()->setCurrentIndex(view.filter().index(kCarts - 2, 0));
    for (auto _ : state) {
        view.pLoadInvRV();
        // Grabbing renders the widget at once, so the painting falls inside the timing without
        // waiting for the event loop.
        benchmark::DoNotOptimize(view.table()->grab());
    }
    // Shows in the results how many rows the filter let through, a check that the view really was
    // full.
    state.counters["rows"] = view.filter().rowCount();
}
BENCHMARK(BM_LoadInvRV)->Unit(benchmark::kMillisecond);

// Record 0 is the information line, followed by 2,999 carts at rising times. The time and sequence
// texts are kept in named variables so that their pointers stay valid during the call.
formats::TRiboLogArray printLog() {
    formats::TRiboLogArray log{fixtures::recordOfLine(fixtures::infoLine())};
    for (int i = 1; i < kLogLines; ++i) {
        const int secs = i * 86000 / kLogLines;
        const QByteArray hhmm = QString::asprintf("%02d%02d", secs / 3600, secs / 60 % 60).toLatin1();
        const QByteArray seq = QString::asprintf("%02d", i % 60).toLatin1();
        log.push_back(fixtures::recordOfLine(
            fixtures::cart(hhmm.constData(), seq.constData(),
                           QString::asprintf("%04d", i % 9000).toLatin1().constData(), "A SPOT OF THE LOG")));
    }
    return log;
}

void BM_PrintLog(benchmark::State& state) {
    const formats::TRiboLogArray log = printLog();
    TLogPrintJob job;
    // The job holds only a pointer, so the log must stay alive and in place for as long as the job
    // is printed.
    job.log = &log;
    job.stationName = "Station One";
    job.logDate = 45356;
    job.spotTimes = 1;
    int pages = 0;
    for (auto _ : state) {
        // A new printer per pass makes each one a complete document, written to the same file
        // name.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path("log.pdf"));
        pages = printLogReport(printer, job);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintLog)->Unit(benchmark::kMillisecond);

// The same row texts drawn one line each on A4 pages with QPdfWriter.
void BM_PdfWriterLines(benchmark::State& state) {
    const formats::TRiboLogArray log = printLog();
    for (auto _ : state) {
        QPdfWriter writer(path("plain.pdf"));
        // Declared after the writer so that it is destroyed first: painting has to end before its
        // device goes away.
        QPainter p(&writer);
        p.setFont(QFont("Arial", 10));
        // Measured after the font is set, and in the writer's own resolution, so the spacing fits
        // the text drawn.
        const int line = p.fontMetrics().height();
        // The y given to drawText is the baseline, so the first row starts one line down rather
        // than above the page's top edge.
        int y = line;
        // Skips record 0, the information line, which is not a cart row.
        for (size_t i = 1; i < log.size(); ++i) {
            p.drawText(0, y, fPrintCartRow(log[i], 1));
            y += line;
            // Tested after the step, for the next row. With a height of 1000 and a line of 100,
            // baselines run from 100 to 900; 1000 exceeds 900 and starts a new page.
            if (y > writer.height() - line) {
                writer.newPage();
                y = line;
            }
        }
    }
}
BENCHMARK(BM_PdfWriterLines)->Unit(benchmark::kMillisecond);

} // namespace

// The shared runner creates the Qt application the widgets need before any benchmark runs, and
// calls this function with the collected times once all runs are over.
int main(int argc, char** argv) {
    return benchlog::runOffscreenBenchmarks(
        argc, argv, folder().path(), [](const benchratio::RatioReporter& r) {
            r.printRatio("picker scan of 5,000 logs / QDir listing", "BM_PickerScan", "BM_QDirListing", 66);
            r.printRatio("inventory view refill of 20,000 carts / inventory load", "BM_LoadInvRV",
                         "BM_InventoryLoad", 66);
            r.printRatio("3,000-line log printed to PDF / its lines by QPdfWriter", "BM_PrintLog",
                         "BM_PdfWriterLines", 66);
        });
}
