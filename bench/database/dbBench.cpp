// Inserting and reading back 10,000 Events rows through TDMNexus (its table component, with the
// record stamps) against the same statements run through the bare Qt SQL driver, on the embedded
// SQLite engine and on a PostgreSQL server started for the run. Prints the times and their ratios
// (module time / bare time); the median of several runs counts.
//
//   database_bench [rows] [runs]

#include "common/database/DMNexus.h"
#include "common/database/dbSchema.h"
#include "common/database/recordStamps.h"
#include "common/database/sqlDialect.h"
#include "common/database/storedPassword.h"
#include "common/settings/pvIniFile.h"
#include "tests/support/pgServer.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace database;

namespace {

// The values that differ from row to row. The dates and record stamps are not kept here; each
// route supplies them while it inserts.
struct Row {
    QTime time;
    QString description;
    bool enabled;
    int actionId;
    QByteArray data;
};

std::vector<Row> makeRows(int n) {
    std::vector<Row> rows;
    rows.reserve(n);
    // 7919 shares no factor with the 86,400,000 ms of a day, so times repeat only after that many
    // rows, and beyond 10,910 rows they are no longer in insertion order: row 10911 wraps to
    // 00:00:04.209. The product is taken in qint64 because an int would overflow above about
    // 271,000 rows. Two rows in three are enabled, and the mask keeps the fill byte between 0 and
    // 127.
    for (int i = 0; i < n; ++i)
        rows.push_back({QTime(0, 0).addMSecs(int((qint64(i) * 7919) % 86400000)),
                        QStringLiteral("Event %1").arg(i), i % 3 != 0, i % 50,
                        QByteArray(32, char(i & 0x7f))});
    return rows;
}

// The order is a contract with viaDriver, which binds its values by the positions 0 to 9 in this
// list. A column added or moved here needs the same change there.
const QStringList insertColumns = {"EventTime",    "EventDescription", "EventEnabled", "EventBegDate",
                                   "EventEndDate", "EventActionID",    "Data",         "RecCreateDate",
                                   "RecEditDate",  "RecEditBy"};

QString columnList(const QStringList& names) {
    QStringList q;
    for (const QString& n : names)
        q << quoteName(n);
    return q.join(", ");
}

// The statements the table component issues for these posts and for its read.
QString insertSql() {
    // One mark per column, so the number of parameters follows insertColumns.
    QStringList marks;
    for (int i = 0; i < insertColumns.size(); ++i)
        marks << "?";
    // The three texts go into one arg call, which replaces the markers in a single pass, so a
    // percent sign inside a column list would not be taken for a marker. RETURNING lists the
    // fields of the whole definition, more than were inserted.
    return QStringLiteral("INSERT INTO \"Events\" (%1) VALUES (%2) RETURNING %3")
        .arg(columnList(insertColumns), marks.join(", "),
             columnList(registeredDefinition("Events")->fieldNames()));
}

// EventID settles the order of rows with equal times, so the order is fully determined.
QString selectSql() {
    return QStringLiteral("SELECT %1 FROM \"Events\" ORDER BY \"EventTime\", \"EventID\"")
        .arg(columnList(registeredDefinition("Events")->fieldNames()));
}

// Milliseconds. A figure stays 0 when its phase was not reached because an earlier step failed.
struct Times {
    double insertMs = 0, readMs = 0;
};

// Takes a copy, so the caller's order survives the sort. With five runs it returns the third
// smallest; with an even count it returns the upper of the two middle values, for example the
// third of four.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Called at the start of each measurement by both routes, so rows left by one are not met by the
// other.
bool emptyEvents(TDbSession& s) {
    TDbError e;
    if (!CreateTableFromSchema(s, "Events", true, &e)) {
        std::fprintf(stderr, "cannot make the Events table: %s\n", qPrintable(e.text));
        return false;
    }
    return true;
}

Times viaNexus(TDMNexus& nexus, const std::vector<Row>& rows) {
    Times t;
    TDbTable& events = nexus.nxTblEvents;
    // The table component is closed before its table is made again, then given its index and
    // reopened. All of this happens before the clock starts.
    events.Close();
    if (!emptyEvents(nexus.nxSessionMain) || !events.SetIndexName("TimeIdx") || !events.Open())
        return t;
    const QDate today = QDate::currentDate();
    QElapsedTimer clock;
    clock.start();
    for (const Row& r : rows) {
        events.Insert();
        events.SetFieldValue("EventTime", r.time);
        events.SetFieldValue("EventDescription", r.description);
        events.SetFieldValue("EventEnabled", r.enabled);
        events.SetFieldValue("EventBegDate", today);
        events.SetFieldValue("EventEndDate", today);
        events.SetFieldValue("EventActionID", r.actionId);
        events.SetFieldValue("Data", r.data);
        if (!events.Post()) {
            std::fprintf(stderr, "post failed: %s\n", qPrintable(events.LastError().text));
            return t;
        }
    }
    // Nanoseconds divided by a million; the read time below is converted the same way.
    t.insertMs = double(clock.nsecsElapsed()) / 1e6;
    // The field names are fetched before the clock restarts, so looking them up is not part of the
    // read time.
    const QStringList fields = events.Definition()->fieldNames();
    clock.restart();
    qint64 sum = 0;
    // The refresh belongs to the read and is timed with it, as the bare route's select is.
    events.Refresh();
    for (events.First(); !events.Eof(); events.Next())
        for (const QString& f : fields)
            sum += events.FieldValue(f).isNull() ? 0 : 1;
    t.readMs = double(clock.nsecsElapsed()) / 1e6;
    // The check expects a value in each field of each row, including those the loop did not set,
    // such as the stamps. A null field or a wrong number of rows gives a message, but the times
    // are still returned.
    if (sum != qint64(rows.size()) * fields.size())
        std::fprintf(stderr, "read back %lld values, expected %lld\n", sum,
                     qint64(rows.size()) * fields.size());
    return t;
}

// schemaSession serves to set up the table and nothing else; the measured statements go through
// db.
Times viaDriver(QSqlDatabase& db, TDbDialect dialect, TDbSession& schemaSession,
                const std::vector<Row>& rows) {
    Times t;
    if (!emptyEvents(schemaSession))
        return t;
    const TTableDef* def = registeredDefinition("Events");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString user = currentUserName();
    // Prepared once, before the clock starts, and run again for each row with new values.
    QSqlQuery insert(db);
    if (!insert.prepare(insertSql())) {
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(insert.lastError().text()));
        return t;
    }
    QElapsedTimer clock;
    clock.start();
    for (const Row& r : rows) {
        // Taken anew for each row and bound to both the creation and the edit stamp, so the two
        // are equal in a new row.
        QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz");
        insert.bindValue(0, r.time.toString("HH:mm:ss.zzz"));
        insert.bindValue(1, r.description);
        // SQLite has no boolean type, so the flag is bound as 1 or 0; PostgreSQL gets a real
        // boolean for its column.
        insert.bindValue(2,
                         dialect == TDbDialect::SQLite ? QVariant(r.enabled ? 1 : 0) : QVariant(r.enabled));
        insert.bindValue(3, today);
        insert.bindValue(4, today);
        insert.bindValue(5, r.actionId);
        insert.bindValue(6, r.data);
        insert.bindValue(7, now);
        insert.bindValue(8, now);
        insert.bindValue(9, user);
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(insert.lastError().text()));
            return t;
        }
        // The returned row is read in full and then dropped, so fetching it counts towards the
        // insert time.
        QVector<QVariant> back;
        while (insert.next())
            for (int i = 0; i < def->fields.size(); ++i)
                back << insert.value(i);
        // Releases the result of RETURNING, so the prepared statement is free to run for the next
        // row.
        insert.finish();
    }
    t.insertMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    QSqlQuery select(db);
    // Has to be set before exec. It spares the driver from keeping rows for backward moves, which
    // the loop does not need.
    select.setForwardOnly(true);
    qint64 sum = 0;
    if (select.exec(selectSql()))
        while (select.next())
            for (int i = 0; i < def->fields.size(); ++i)
                sum += select.value(i).isNull() ? 0 : 1;
    t.readMs = double(clock.nsecsElapsed()) / 1e6;
    return t;
}

// Each median is taken separately, so the insert and read figures of one engine may come from
// different runs. The ratio is median over median: 300 ms against 200 ms prints 1.50.
void report(const char* dialect, const std::vector<Times>& nexus, const std::vector<Times>& bare, int rows) {
    std::vector<double> ni, nr, bi, br;
    for (const Times& t : nexus) {
        ni.push_back(t.insertMs);
        nr.push_back(t.readMs);
    }
    for (const Times& t : bare) {
        bi.push_back(t.insertMs);
        br.push_back(t.readMs);
    }
    auto line = [&](const char* what, double n, double b) {
        // A bare time of 0, left by failed runs, prints a ratio of 0.00 instead of dividing by
        // zero.
        std::printf("%-11s %-22s %12.1f %14.1f %8.2f\n", dialect, what, n, b, b > 0 ? n / b : 0.0);
    };
    // The texts are held in named arrays because line receives bare pointers into them.
    QByteArray insertText = QStringLiteral("insert %1 rows").arg(rows).toUtf8();
    QByteArray readText = QStringLiteral("read back %1 rows").arg(rows).toUtf8();
    line(insertText.constData(), median(ni), median(bi));
    line(readText.constData(), median(nr), median(br));
}

void run(TDbDialect dialect, int rowCount, int runs) {
    // Declared first and so destroyed last: the module and the bare connection are gone before the
    // folder with the database is removed.
    QTemporaryDir home;
    qputenv("CORVANE_HOME", QFile::encodeName(home.path()));
    QString ini = home.path() + "/Corvane.ini";
    QString server;
    if (dialect == TDbDialect::PostgreSQL) {
        test::PgServer& pg = test::PgServer::instance();
        // A missing server is reported on standard output with its reason, and this engine's rows
        // are left out; the SQLite figures printed earlier stand.
        if (!pg.available()) {
            std::printf("%-11s (no PostgreSQL server: %s)\n", "PostgreSQL",
                        qPrintable(pg.reason().left(200)));
            return;
        }
        pg.recreateDatabase();
        server = pg.serverName();
        QString stored;
        // The password goes into the ini file in its protected form. This file is the one
        // DBIniFileName names below, so it has to be written before the activation.
        protectPassword(test::PgServer::Password, ini, stored);
        settings::TpvIniFile file(ini);
        file.WriteString("Database", "DefRemSrvrUserName", test::PgServer::User);
        file.WriteString("Database", "DefRemSrvrPassword", stored);
    }
    TDMNexus nexus;
    nexus.DBIniFileName = ini;
    QString message;
    // Activation alone is not enough: the engine in use must also be the requested one, or the
    // figures would be printed under the wrong name.
    if (!nexus.fActivateDatabase(server, dialect == TDbDialect::SQLite, QString(), false, message) ||
        nexus.LocalEngineActive() != (dialect == TDbDialect::SQLite)) {
        std::fprintf(stderr, "activation failed: %s\n", qPrintable(message));
        return;
    }
    // The bare driver on the same database, as the module's session opens it.
    QSqlDatabase db;
    if (dialect == TDbDialect::SQLite) {
        db = QSqlDatabase::addDatabase("QSQLITE", "bench-bare");
        // The path comes from the module's own engine, so both routes work on one database file.
        db.setDatabaseName(nexus.ServerEngine()->databaseFile(nexus.AliasName(), nexus.AliasPath()));
        // The module keeps its connection to the same file open, so this one waits up to 10
        // seconds for a lock instead of failing at once.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    } else {
        test::PgServer& pg = test::PgServer::instance();
        db = QSqlDatabase::addDatabase("QPSQL", "bench-bare");
        db.setHostName("127.0.0.1");
        db.setPort(pg.port());
        db.setDatabaseName("Corvane");
        db.setUserName(test::PgServer::User);
        db.setPassword(test::PgServer::Password);
    }
    if (!db.open()) {
        std::fprintf(stderr, "bare connection failed: %s\n", qPrintable(db.lastError().text()));
        return;
    }
    // synchronous belongs to the connection and not to the file, so it must be set here after
    // open. With WAL, NORMAL does not sync on each commit, which weighs heavily when each row is
    // its own transaction.
    if (dialect == TDbDialect::SQLite) {
        QSqlQuery q(db);
        q.exec("PRAGMA journal_mode=WAL");
        q.exec("PRAGMA synchronous=NORMAL");
    }
    const std::vector<Row> rows = makeRows(rowCount);
    std::vector<Times> viaModule, viaBare;
    // The routes take turns on the same rows, so a slow spell of the machine is less likely to
    // fall on one of them alone. The component's table is closed in between, because viaDriver
    // makes the Events table again.
    for (int i = 0; i < runs; ++i) {
        viaModule.push_back(viaNexus(nexus, rows));
        nexus.nxTblEvents.Close();
        viaBare.push_back(viaDriver(db, dialect, nexus.nxSessionMain, rows));
    }
    report(dialect == TDbDialect::SQLite ? "SQLite" : "PostgreSQL", viaModule, viaBare, rowCount);
    db.close();
    // Qt wants no handle left on a connection when it is removed, so db is first replaced by an
    // empty one. The name is then free for the next call, which registers it with another driver.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("bench-bare");
    qunsetenv("CORVANE_HOME");
}

} // namespace

int main(int argc, char** argv) {
    test::ensureApp();
    // atoi gives 0 for text that is not a number, and max raises that to 1, so there is at least
    // one row and one run for the median.
    int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    std::printf("%-11s %-22s %12s %14s %8s\n", "engine", "operation", "TDMNexus ms", "bare Qt SQL ms",
                "ratio");
    run(TDbDialect::SQLite, rows, runs);
    run(TDbDialect::PostgreSQL, rows, runs);
    return 0;
}
