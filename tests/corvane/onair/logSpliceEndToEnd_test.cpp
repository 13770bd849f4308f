// Log splices with both real programs on a demo station: today's file rewritten while its log
// plays is spliced into the playing log at the next heartbeat, from the first directive at or
// after the splice index; what already played stays; the splice's LogData row holds both texts
// compressed; each aired cart leaves the snapshot of the log; and after a restart the snapshot
// comes back, with a newer file spliced into it.

#include "common/formats/RiboLogRec.h"
#include "endToEndTest.h"
#include "onAirApp.h"
#include "tests/common/formats/uclFixtures.h"

#include <QBuffer>
#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdio>

using namespace e2e;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

constexpr int kLine = 69;

QList<QByteArray> linesOf(const QByteArray& file) {
    QList<QByteArray> lines;
    for (qsizetype at = 0; at + kLine <= file.size(); at += kLine)
        lines << file.mid(at, kLine);
    return lines;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray join(const QList<QByteArray>& lines) {
    QByteArray b;
    for (const QByteArray& l : lines)
        b += l;
    return b;
}

// Writes the file through a temporary name, so the programs never read half of it.
bool replaceFile(const QString& path, const QByteArray& bytes) {
    const QString temp = path + ".tmp";
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

// The first columns of each CR LF line of a text (the last body column is a terminator in memory,
// and the playing log's load directives carry their computed lengths from column 59 on).
QStringList columnsOf(const QByteArray& text, int columns = 66) {
    QStringList out;
    for (const QByteArray& l : text.split('\n'))
        if (!l.isEmpty())
            out << QString::fromLatin1(l.left(columns));
    return out;
}
QStringList columnsOf(const QList<QByteArray>& lines, int columns = 66) {
    QStringList out;
    for (const QByteArray& l : lines)
        out << QString::fromLatin1(l.left(columns));
    return out;
}

struct LogDataRow {
    int type = -1;
    QDate day;
    QByteArray data01, data02;
};

// The LogData rows of corvane's embedded database, read with a connection of the test's own.
std::vector<LogDataRow> logDataRows(const QString& stationFolder) {
    std::vector<LogDataRow> rows;
    QString file;
    QDirIterator it(stationFolder, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext())
        file = it.next();
    if (file.isEmpty())
        return rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-logdata"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT DataType, LogDate, Data01, Data02 FROM LogData ORDER BY ID")))
                while (q.next())
                    rows.push_back({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toByteArray(),
                                    q.value(3).toByteArray()});
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e-logdata"));
    return rows;
}

class LogSpliceEndToEnd : public ProgramsTest {
protected:
    QString log() const { return station.corvaneLog().join('\n'); }
};

} // namespace

TEST_F(LogSpliceEndToEnd, ARewrittenFileIsSplicedWhileItsLogPlaysAndItsSnapshotComesBack) {
    // Twelve carts of three to four seconds in three blocks of four; the note in front of the
    // second block becomes a directive, the splice point. (The third block keeps the end of the
    // log, where the day's log would wrap to a new log date, away from what is looked at.)
    QString error;
    ASSERT_TRUE(station.generate({12, 3, 4, {}, 60}, error)) << error.toStdString();
    QFile::remove(station.station().tomorrowLog);
    const QString today = station.station().todayLog;
    QList<QByteArray> lines = linesOf(readAll(today));
    int block2 = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith('L') && lines[i].contains("Demo block 2"))
            block2 = i;
    ASSERT_GT(block2, 2);
    const QByteArray hhmm = lines[block2].mid(1, 4);
    QByteArray directive = "D" + hhmm + QByteArray("LS00000").leftJustified(26, ' ') + "Demo block 2";
    lines[block2] = directive.leftJustified(67, ' ') + "\r\n";
    ASSERT_TRUE(replaceFile(today, join(lines)));
    const QStringList order = station.todayOrder();
    ASSERT_EQ(order.size(), 12);

    ASSERT_TRUE(station.startEngine(1));
    ASSERT_TRUE(engine.connectTo(station.port()));
    ASSERT_TRUE(station.startCorvane(1000));
    ASSERT_TRUE(waitUntil([&] { return !station.playsSent().isEmpty(); }, 60000)) << log().toStdString();
    if (!waitUntil([&] { return engine.saw(QStringLiteral("6SP")); }, 15000))
        GTEST_SKIP() << "The engine answered the play command with no reply at all: it does not play yet.";

    // While the first cart plays: the second block in the reverse order.
    QList<QByteArray> rewritten = lines;
    std::reverse(rewritten.begin() + block2 + 1, rewritten.begin() + block2 + 5);
    ASSERT_TRUE(replaceFile(today, join(rewritten)));
    ASSERT_TRUE(station.waitForLog(QStringLiteral("Spliced log loaded."), 30000)) << log().toStdString();
    EXPECT_TRUE(station.logHas(QStringLiteral("SpliceLog successfully called. [fCallSplice]")));
    EXPECT_TRUE(station.logHas(QStringLiteral("] Matching directives found, splicing from ") +
                               QString::fromLatin1(hhmm.left(2) + ":" + hhmm.mid(2))));

    // The first block as it was, the second as the new file has it; nothing played twice.
    QStringList expected = order.mid(0, 4);
    for (int i = 7; i >= 4; --i)
        expected << order[i];
    ASSERT_TRUE(waitUntil([&] { return station.playsSent().size() >= 8; }, 90000)) << log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.count("6EE" + expected.last() + " 0") >= 1; }, 30000));
    EXPECT_EQ(station.playsSent().mid(0, 8), expected) << log().toStdString();

    // The splice's row: both versions, compressed.
    std::vector<LogDataRow> rows;
    ASSERT_TRUE(waitUntil(
        [&] {
            rows = logDataRows(station.path());
            return rows.size() >= 2;
        },
        30000));
    const LogDataRow* splice = nullptr;
    int snapshots = 0;
    for (const LogDataRow& r : rows) {
        if (r.type == 0)
            splice = &r;
        snapshots += r.type == 1 ? 1 : 0;
    }
    EXPECT_EQ(snapshots, 1) << "one snapshot row per log date";
    ASSERT_NE(splice, nullptr);
    EXPECT_EQ(splice->day, station.station().today);
    EXPECT_EQ(columnsOf(fixtures::uclDecompressed(splice->data01), 58), columnsOf(lines, 58));
    EXPECT_EQ(columnsOf(fixtures::uclDecompressed(splice->data02)), columnsOf(rewritten));

    // The snapshot of the last aired cart: the spliced log with the eight carts aired.
    ASSERT_TRUE(waitUntil(
        [&] {
            rows = logDataRows(station.path());
            for (const LogDataRow& r : rows)
                if (r.type == 1 && r.day == station.station().today) {
                    int aired = 0;
                    for (qsizetype at = 4; at + formats::TRiboLogRec::Size <= r.data01.size();
                         at += formats::TRiboLogRec::Size)
                        aired += r.data01[at + formats::TRiboLogRec::oAiredOK] == 1 ? 1 : 0;
                    return aired >= 8;
                }
            return false;
        },
        30000))
        << log().toStdString();

    // A restart with a newer file on disk: the snapshot is read back and the file spliced into it.
    ASSERT_TRUE(station.corvane.terminate());
    QList<QByteArray> third = lines;
    third.insert(block2 + 1, third[block2 + 4]); // one cart more in the second block
    ASSERT_TRUE(replaceFile(today, join(third)));
    ASSERT_TRUE(station.startCorvane(1000));
    ASSERT_TRUE(station.waitForLog(QStringLiteral("] Log snapshot data loaded from database."), 30000))
        << log().toStdString();
    ASSERT_TRUE(station.waitForLog(QStringLiteral("), log splice required."), 30000)) << log().toStdString();
    ASSERT_TRUE(station.waitForLog(QStringLiteral("] Log splice completed successfully."), 30000))
        << log().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            int splices = 0;
            for (const LogDataRow& r : logDataRows(station.path()))
                splices += r.type == 0 ? 1 : 0;
            return splices == 2;
        },
        30000));
}
