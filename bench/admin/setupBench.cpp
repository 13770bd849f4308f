// The first visit of the setup window's Log Data page (the grid bound to the LogData table, its
// blobs left for when a row is viewed) over 2,000 rows with 100 KB blobs each, against a plain Qt
// SQL select of the other columns of the same rows. Prints both times and their ratio (window /
// plain select); the median of several runs counts.
//
//   admin_bench [rows] [runs]

#include "common/database/DMNexus.h"
#include "common/eventlog/pvLogThread.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "platform/dialogservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir home;
    qputenv("CORVANE_HOME", QFile::encodeName(home.path()));
    platform::HeadlessDialogService dialogs;
    platform::setDialogService(&dialogs);
    eventlog::TpvLogThread writer;
    writer.BeginWithoutThread();
    auto nexus = std::make_unique<database::TDMNexus>();
    nexus->LogThread = &writer;
    nexus->DBIniFileName = home.filePath("Corvane.ini");
    QString message;
    if (!nexus->fActivateDatabase(QString(), true, QString(), false, message)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(message));
        return 1;
    }

    // The rows, written once in one transaction on a connection of their own.
    {
        QSqlDatabase fill = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        fill.setDatabaseName(home.filePath("Data/Corvane.db"));
        if (!fill.open())
            return 1;
        QByteArray blob(100 * 1024, '\0');
        for (char& c : blob)
            c = char(QRandomGenerator::global()->bounded(256));
        fill.transaction();
        QSqlQuery q(fill);
        q.prepare(
            QStringLiteral("INSERT INTO \"LogData\" (\"DataType\", \"ActTime\", \"LogDate\", \"Data01\", "
                           "\"Data02\") VALUES (0, '2026-01-01 10:00:00', '2026-01-01', ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(blob);
            q.addBindValue(blob);
            if (!q.exec())
                return 1;
        }
        fill.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));

    std::vector<double> window, plain;
    for (int run = 0; run < runs; ++run) {
        // The module reads the table as it opened it; each run starts from all blobs loaded.
        nexus->nxTblLogData.SetBlobsOnDemand(false);
        nexus->nxTblLogData.Refresh();
        QElapsedTimer t;
        {
            admin::TfrmAutomationSetup w(nexus.get());
            t.start();
            w.pageControl()->setCurrentIndex(admin::TfrmAutomationSetup::pgLogData);
            window.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!w.gridBound(admin::TfrmAutomationSetup::pgLogData))
                return 1;
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            db.setDatabaseName(home.filePath("Data/Corvane.db"));
            db.open();
            t.start();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT \"ID\", \"DataType\", \"ActTime\", \"LogDate\", \"RecCreateDate\", "
                                  "\"RecEditDate\", \"RecEditBy\" FROM \"LogData\" ORDER BY \"ActTime\""));
            int n = 0;
            while (q.next())
                n += q.value(0).toInt() > 0 ? 1 : 0;
            plain.push_back(double(t.nsecsElapsed()) / 1e6);
            if (n != rows)
                return 1;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }
    const double w = median(window), p = median(plain);
    std::printf(
        "Log Data first visit, %d rows of 2 x 100 KB: window %.2f ms, plain select %.2f ms, ratio %.2f\n",
        rows, w, p, p > 0 ? w / p : 0.0);
    nexus.reset();
    platform::setDialogService(nullptr);
    return 0;
}
