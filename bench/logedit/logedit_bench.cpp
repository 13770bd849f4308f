// Loading a 3,000-line day log into the main window's logs (the array, the grid models, the
// load-directive totals and the hour totals, with inventory lengths in use), with and without the
// first paint of the grid, against loading the same file with the play-log component alone; the
// music lookup over that log with 10,000 music rows in the embedded database against the same
// look-ups as plain prepared queries; an item inserted at row 1 by the editor (cart renumbering,
// totals, the grid's model) against the play-log component's insertion alone. The ratios are
// printed after the runs.
//   build/release/bench/logedit/logedit_bench [--benchmark_filter=...]
#include "common/database/DMNexus.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logItemRecords.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"

#include "bench/ratioReporter.h"
#include "tests/common/formats/logFixtures.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// The window's services: the defaults, and the database module when one is given.
struct BenchWindow : TLogWindow {
    database::TDMNexus* db = nullptr;
    database::TDMNexus* databaseModule() const override { return db; }
};

// The logs of a main window: the session, the window's services, the pages shown.
struct Window {
    TLogSessionState session;
    BenchWindow window;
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

// The embedded database with 10,000 music rows, the carts 0000-9999 of station 0.
// Freed in main, while the application still runs.
std::unique_ptr<database::TDMNexus> nexus;

database::TDMNexus& musicDatabase() {
    if (!nexus) {
        nexus = std::make_unique<database::TDMNexus>();
        QString message;
        if (!nexus->fActivateDatabase(QString(), true, QString(), false, message)) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(message));
            std::exit(1);
        }
        QSqlDatabase db = QSqlDatabase::database(nexus->nxSessionMain.ConnectionName());
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO Music (StationID, CartNo, Title, Artist) VALUES (0, ?, ?, ?)");
        for (int i = 0; i < 10000; ++i) {
            insert.addBindValue(QString::asprintf("%04d", i));
            insert.addBindValue(QString::asprintf("SONG TITLE %05d", i));
            insert.addBindValue(QString::asprintf("ARTIST %05d", i));
            insert.exec();
        }
        db.commit();
        nexus->nxTblMusicData.Refresh();
    }
    return *nexus;
}

void BM_MusicLookup(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    Window w;
    w.window.db = &musicDatabase();
    w.load();
    for (auto _ : state)
        w.logs.pMusicLookup(w.logs.arrays().today(), 1, 0, false);
}
BENCHMARK(BM_MusicLookup)->Unit(benchmark::kMillisecond);

// The same look-ups as prepared queries, the titles and artists written into the same records.
void BM_MusicQueryAlone(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    formats::TpvRiboGenLog g;
    formats::TRiboLogArray log;
    g.fLoadLog(path("030524S1.LOG"), log, 500000);
    QSqlQuery q(QSqlDatabase::database(musicDatabase().nxSessionMain.ConnectionName()));
    q.prepare("SELECT Title, Artist FROM Music WHERE CartNo = ? AND StationID = ?");
    for (auto _ : state) {
        for (size_t i = 1; i < log.size(); ++i) {
            formats::TRiboLogRec& rec = log[i];
            if (rec.LineType != 'C')
                continue;
            q.addBindValue(rec.bodyField(4, 7));
            q.addBindValue(0);
            q.exec();
            if (q.next()) {
                rec.setTitleText(q.value(0).toString());
                rec.setArtistText(q.value(1).toString());
            }
        }
    }
}
BENCHMARK(BM_MusicQueryAlone)->Unit(benchmark::kMillisecond);

// An open avail inserted at row 1 by the editor; the log is put back outside the timing.
void BM_EditorInsertAtRow1(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    Window w;
    w.load();
    w.session.track(TLogDay::Today).loaded = true;
    TLogEditor editor(w.logs, w.pages, nullptr);
    // The log's first note a minute after midnight, so that an item may go before it.
    (*w.logs.arrays().today())[1].setLogTime("0001");
    const formats::TRiboLogArray original = *w.logs.arrays().today();
    for (auto _ : state) {
        editor.setActiveRow(TLogDay::Today, 1);
        if (!editor.pItemInsert(ikOpenAvail, emInsert, TLogDay::Today)) {
            state.SkipWithError("the insert was refused");
            break;
        }
        state.PauseTiming();
        *w.logs.arrays().today() = original;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorInsertAtRow1);

void BM_InsertLogItemAlone(benchmark::State& state) {
    fixtures::writeFile(path("030524S1.LOG"), dayLogBytes());
    formats::TpvRiboGenLog g;
    formats::TRiboLogArray log;
    g.fLoadLog(path("030524S1.LOG"), log, 500000);
    log[1].setLogTime("0001");
    const formats::TRiboLogArray original = log;
    const formats::TRiboLogRec rec = fOpenAvailRecord(1, 900000);
    QString message;
    for (auto _ : state) {
        g.fInsertLogItem(log, rec, message, 1);
        state.PauseTiming();
        log = original;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertLogItemAlone);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CORVANE_HOME", QFile::encodeName(folder().path()));
    int qargc = 1;
    char name[] = "logedit_bench";
    char* qargv[] = {name, nullptr};
    QApplication app(qargc, qargv);
    benchmark::Initialize(&argc, argv);
    benchratio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (real time):\n");
    reporter.printRatio("load into the window / play-log component alone", "BM_WindowLoad", "BM_GenLogLoad",
                        66);
    reporter.printRatio("load into the window and paint the grid / play-log component alone",
                        "BM_WindowLoadAndPaint", "BM_GenLogLoad", 66);
    reporter.printRatio("paint of the loaded grid / play-log component alone", "BM_GridPaint",
                        "BM_GenLogLoad", 66);
    reporter.printRatio("music lookup of the log / the same prepared queries alone", "BM_MusicLookup",
                        "BM_MusicQueryAlone", 66);
    reporter.printRatio("editor's insert at row 1 / the component's insertion alone", "BM_EditorInsertAtRow1",
                        "BM_InsertLogItemAlone", 66);
    nexus.reset();
    benchmark::Shutdown();
    return 0;
}
