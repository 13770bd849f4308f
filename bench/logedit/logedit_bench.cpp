// Loading a 3,000-line day log into the main window's logs (the array, the grid models, the
// load-directive totals and the hour totals, with inventory lengths in use), with and without the
// first paint of the grid, against loading the same file with the play-log component alone; the
// ratios are printed after the runs.
//   build/release/bench/logedit/logedit_bench [--benchmark_filter=...]
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"

#include "bench/logedit/offscreenBench.h"
#include "tests/common/formats/logFixtures.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace logedit;

namespace {

constexpr int kLogLines = 3000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}
QString path(const char* name) {
    return folder().path() + "/" + name;
}

// A day of hours: a program title and a note at the top of each hour, breaks of a load directive
// and six spots, music carts, a play-cart jingle.
QByteArray dayLogBytes() {
    QByteArray b;
    auto line = [&](char type, int secs, const QByteArray& body) {
        b += fixtures::logLine(
            type, QString::asprintf("%02d%02d", secs / 3600 % 24, secs % 3600 / 60).toLatin1().constData(),
            body);
    };
    line('I', 0, "       WCVN                        cv2.2.0");
    int seq = 0;
    for (int i = 1; i < kLogLines; ++i) {
        const int secs = i * 86000 / kLogLines;
        const int k = i % 25;
        if (k == 0) {
            line('P', secs, "THE HOUR SHOW                  06000  PROG");
            seq = 0;
        } else if (k == 1) {
            line('L', secs, "A LOG NOTE FOR THE OPERATOR");
        } else if (k == 8) {
            line('D', secs, "LR00300                   LOAD REQUIRED BREAK");
            seq = 0;
        } else if (k == 20) {
            line('D', secs,
                 "PC00030" + QString::asprintf("%04d", 9000 + i % 100).toLatin1() +
                     "JING       PRD1PLAY THE JINGLE              000456");
        } else {
            line('C', secs,
                 QString::asprintf(":%02d%04dDESCRIPTION OF %05d     00330SPOT000123  P001", ++seq % 60,
                                   i % 4000, i)
                     .toLatin1());
        }
    }
    return b;
}

QByteArray inventoryBytes() {
    QByteArray b;
    for (int i = 0; i < 4000; ++i) {
        formats::TRiboInvRec r;
        r.setCartText(QString::asprintf("%04d", i));
        r.setDescText(QString::asprintf("INVENTORY CART %05d", i));
        r.setLogLenText("00330");
        r.Length = r.AuxMark = 21050;
        r.BegDate = formats::tarnDateToValue(45000);
        r.EndDate = formats::tarnDateToValue(47000);
        b += r.toBytes();
    }
    return b;
}

// The logs of a main window: the session, the window's services (defaults), the pages shown.
struct Window {
    TLogSessionState session;
    TLogWindow window;
    TMainLogs logs{session, window};
    TLogPages pages{logs};
    Window() {
        fixtures::writeFile(path("RBINVS1.DAT"), inventoryBytes());
        logs.fLoadInv(path("RBINVS1.DAT"), true);
        session.InventoryAvailable = true;
        session.ShowCartStatus = true;
        session.LogTimesDisplayType = 2;
        pages.resize(1200, 600);
        pages.show();
        QCoreApplication::processEvents();
    }
    void load() {
        logs.fLoadLog(TLogDay::Today, path("030524S1.LOG"));
        logs.pUpdateLoadDirectiveLengths(TLogDay::Today);
        logs.pGetHourTotals(TLogDay::Today);
    }
};

void BM_GenLogLoad(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    formats::TpvRiboGenLog g;
    formats::TRiboLogArray log;
    for (auto _ : state) {
        g.fLoadLog(path("030524S1.LOG"), log, 500000);
        benchmark::DoNotOptimize(log.data());
    }
}
BENCHMARK(BM_GenLogLoad);

void BM_WindowLoad(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    Window w;
    for (auto _ : state)
        w.load();
    state.counters["records"] = w.logs.arrays().count(TLogDay::Today);
}
BENCHMARK(BM_WindowLoad);

void BM_WindowLoadAndPaint(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    Window w;
    for (auto _ : state) {
        w.load();
        benchmark::DoNotOptimize(w.pages.grid(TLogDay::Today)->grab());
    }
}
BENCHMARK(BM_WindowLoadAndPaint);

// The paint alone, of the loaded log.
void BM_GridPaint(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    Window w;
    w.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.pages.grid(TLogDay::Today)->grab());
}
BENCHMARK(BM_GridPaint);

} // namespace

int main(int argc, char** argv) {
    return benchlog::runOffscreenBenchmarks(
        argc, argv, folder().path(), [](const benchratio::RatioReporter& r) {
            r.printRatio("load into the window / play-log component alone", "BM_WindowLoad", "BM_GenLogLoad",
                         66);
            r.printRatio("load into the window and paint the grid / play-log component alone",
                         "BM_WindowLoadAndPaint", "BM_GenLogLoad", 66);
            r.printRatio("paint of the loaded grid / play-log component alone", "BM_GridPaint",
                         "BM_GenLogLoad", 66);
        });
}
