// The log splice thread on a real database of either dialect: its passes run on the test's
// thread (Open, Pass, Close), except where the thread itself is the point.
#include "common/database/dbSchema.h"
#include "common/eventlog/pvLogThread.h"
#include "common/formats/byteFields.h"
#include "corvane/automation/DMcvLogSplice.h"
#include "corvane/automation/cvLogSpliceThread.h"
#include "platform/clock.h"
#include "tests/common/formats/uclFixtures.h"

#include "tests/common/database/dbTestSupport.h"
#include "tests/common/formats/logFixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace automation;
using namespace database;
using namespace database::test;
using formats::TRiboLogArray;
using formats::TRiboLogRec;
using platform::TDateTime;

namespace {

// Collects the thread's notifications.
class NotifySink : public QObject {
public:
    struct Note {
        int code;
        QString text;
        QString time;
    };
    std::vector<Note> notes;
    // Delivers what is queued for this object at once, without an event loop, and empties the list
    // while returning it. Each call therefore gives only the notes since the last one, and calling
    // it with the result unused discards them.
    std::vector<Note> take() {
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(notes, {});
    }

protected:
    void customEvent(QEvent* e) override {
        auto* m = static_cast<platform::PostedMessage*>(e);
        // The sink accepts only the splice thread's data message; others posted to it leave no
        // note.
        if (m->msg() != platform::msg::WM_CV_LSDATA)
            return;
        if (auto* r = m->recordAs<TLogSpliceNotify>())
            notes.push_back({r->Code, r->Text, r->SpliceTime});
    }
};

using fixtures::arrayOf;
using fixtures::directive;
using fixtures::fileOf;

// The line's first 66 columns (the loader keeps the body's last column as a terminator).
QString lineText(const TRiboLogRec& r) {
    // 1 column of type, 4 of time and 61 of body make the 66. The lengths are given explicitly
    // because the record's fields are fixed arrays, not terminated strings.
    return QString::fromLatin1(QByteArray(1, r.LineType) + QByteArray(r.LogTime.data(), 4) +
                               QByteArray(r.Body.data(), 61));
}

// Gives the log in the form in which the splice stores its copies, each line ended by CR LF, so
// that it can be compared byte for byte with the decompressed column.
QByteArray textOf(const TRiboLogArray& log) {
    QStringList lines;
    formats::TpvRiboGenLog().fLogToStrings(log, lines);
    QByteArray b;
    for (const QString& l : lines)
        b += l.toLatin1() + "\r\n";
    return b;
}

// The playing log: two hours of carts and directives.
const QList<QByteArray> kPlaying = {
    fixtures::infoLine(),
    directive("1300", "Top of 13"),
    fixtures::cart("1300", "01", "1001", "OLD ONE"),
    fixtures::cart("1300", "02", "1002", "OLD TWO"),
    directive("1400", "Top of 14"),
    fixtures::cart("1400", "01", "1003", "OLD THREE"),
    fixtures::cart("1400", "02", "1004", "OLD FOUR"),
    directive("1500", "Top of 15"),
    fixtures::cart("1500", "01", "1005", "OLD FIVE"),
};

// The new file: new carts at 13:00, a new 14:00 hour of three carts and a 15:00 hour.
const QList<QByteArray> kNewFile = {
    fixtures::infoLine(),
    directive("1300", "Top of 13"),
    fixtures::cart("1300", "01", "2001", "NEW ONE"),
    directive("1400", "New top of 14"),
    fixtures::cart("1400", "01", "2003", "NEW THREE"),
    fixtures::cart("1400", "02", "2004", "NEW FOUR"),
    fixtures::cart("1400", "03", "2009", "NEW EXTRA"),
    directive("1500", "Top of 15"),
    fixtures::cart("1500", "01", "2005", "NEW FIVE"),
    fixtures::cart("1500", "02", "2006", "NEW SIX"),
};

// Runs each test against a fresh environment of the dialect under test. The thread object is
// usually never resumed: a request is queued, Pass() serves it on the test's own thread, and the
// results can be read right after it without waiting. Lines stay in the writer's queue until
// lines() takes them, and notes wait for the sink's take().
class LogSpliceThreadTest : public ::testing::TestWithParam<TDbDialect> {
protected:
    void SetUp() override {
        env = std::make_unique<DialectEnv>(GetParam());
        DB_REQUIRE(*env);
        session = env->openSession();
        ASSERT_TRUE(session->Active());
        TDbError e;
        // The table has to exist before the thread's Open(), which opens it.
        ASSERT_TRUE(CreateTableFromSchema(*session, QStringLiteral("LogData"), true, &e))
            << e.text.toStdString();
        // Without a running writer nothing drains the queue, so lines() finds each line in the
        // order it was written.
        writer.BeginWithoutThread();
        thread.NotifyWindow = &sink;
        thread.LogThread = &writer;
        thread.ServerEngine = env->engine;
        thread.AliasName = QStringLiteral("Corvane");
        thread.AliasPath = env->aliasPath();
        thread.SpliceVerbose = true;
        file = dir.filePath(QStringLiteral("120524WXYZ.LOG"));
        ASSERT_TRUE(fixtures::writeFile(file, fileOf(kNewFile)));
        // Today at 06:00. The fraction is there on purpose: rows are expected under the date
        // alone, and a test can add 0.1 and still be on the same day.
        logDate = platform::Date() + 0.25;
    }
    void TearDown() override { writer.EndWithoutThread(); }

    // The lines written since the last call, without their stamps and the thread's prefix.
    QStringList lines() {
        // Reading removes the lines, so a call with its result unused clears the log before the
        // step under test.
        QStringList out;
        QString line;
        while (writer.Queue() && writer.Queue()->PopFromQueue(line)) {
            // The stamp takes the first 24 characters. A line without the thread's prefix is
            // marked instead of passed through, so it cannot equal an expected text by accident.
            line = line.mid(24);
            const QString prefix = thread.Prefix();
            if (line.startsWith(prefix))
                line = line.mid(prefix.size());
            else
                line = "(no prefix) " + line;
            out << line;
        }
        return out;
    }

    // The LogData rows as (DataType, LogDate, Data01, Data02), in index order.
    struct Row {
        int type;
        QDate day;
        QByteArray data01;
        QByteArray data02;
        bool data01Null;
    };
    // Reads through the test's own session and not through the thread's tables, so the rows are
    // seen as another connection sees them. A failed query is recorded as a test failure and
    // leaves the list empty.
    std::vector<Row> rows() {
        std::vector<Row> out;
        TDbError e;
        EXPECT_TRUE(session->exec(
            QStringLiteral("SELECT \"DataType\", \"LogDate\", \"Data01\", \"Data02\" FROM "
                           "\"LogData\" ORDER BY \"ID\""),
            {}, &e,
            [&](const QSqlQuery& q) {
                out.push_back({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toByteArray(),
                               q.value(3).toByteArray(), q.value(2).isNull()});
            }))
            << e.text.toStdString();
        return out;
    }

    bool exec(const QString& sql) {
        TDbError e;
        const bool ok = session->exec(sql, {}, &e);
        EXPECT_TRUE(ok) << e.text.toStdString();
        return ok;
    }

    // Makes writes to LogData fail (or lets them through again), in the dialect's own form.
    void refuseLogDataWrites(bool refuse) {
        // PostgreSQL needs a function for its trigger but lets one trigger cover both insert and
        // update; SQLite takes the RAISE in the body but needs one trigger per operation. Both
        // raise the same words, which the test looks for in the notification.
        const bool pg = GetParam() == TDbDialect::PostgreSQL;
        if (refuse && pg) {
            exec("CREATE FUNCTION refuse_logdata() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'LogData is "
                 "read-only'; END; $$ LANGUAGE plpgsql");
            exec("CREATE TRIGGER refuse_logdata BEFORE INSERT OR UPDATE ON \"LogData\" FOR EACH ROW EXECUTE "
                 "FUNCTION refuse_logdata()");
        } else if (refuse) {
            exec(
                "CREATE TRIGGER refuse_insert BEFORE INSERT ON LogData BEGIN SELECT RAISE(ABORT, 'LogData is "
                "read-only'); END");
            exec(
                "CREATE TRIGGER refuse_update BEFORE UPDATE ON LogData BEGIN SELECT RAISE(ABORT, 'LogData is "
                "read-only'); END");
        } else if (pg) {
            exec("DROP TRIGGER refuse_logdata ON \"LogData\"");
        } else {
            exec("DROP TRIGGER refuse_insert");
            exec("DROP TRIGGER refuse_update");
        }
    }

    // Stores a type 1 row of the day directly.
    void storeSnapshotRow(const QByteArray& data01, TDateTime actTime) {
        // Goes round the thread with a data module of its own, so a test can store bytes and times
        // that the thread itself would never write.
        TDMcvLogSplice dm(env->engine, QStringLiteral("Corvane"), env->aliasPath());
        ASSERT_TRUE(dm.Open());
        ASSERT_TRUE(dm.nxTblLogData.Insert());
        dm.nxTblLogData.SetFieldValue("DataType", 1);
        dm.nxTblLogData.SetDateTime("ActTime", actTime);
        // LogDate is the whole day of the fixture's logDate, whatever actTime says. Rows stored by
        // one test thus share the date and differ only in ActTime, unless the test changes logDate
        // in between.
        dm.nxTblLogData.SetDateTime("LogDate", std::floor(logDate));
        dm.nxTblLogData.SetFieldValue("Data01", data01);
        ASSERT_TRUE(dm.nxTblLogData.Post()) << dm.nxTblLogData.LastError().text.toStdString();
    }

    std::unique_ptr<DialectEnv> env;
    std::unique_ptr<TDbSession> session;
    QTemporaryDir dir;
    QString file;
    TDateTime logDate = 0;
    eventlog::TpvLogThread writer;
    NotifySink sink;
    // Declared last and so destroyed first, while the writer and the sink it points to still
    // exist.
    TcvLogSpliceThread thread;
};

TEST_P(LogSpliceThreadTest, StartsWithItsSettingsAndEndsComplete) {
    // Zero is not usable for either setting, and Open() replaces it and logs the result: 62 days
    // of storage and 60 minutes between maintenance runs.
    thread.MaxStorageDays = 0;
    thread.MaintenanceInterval = 0;
    ASSERT_TRUE(thread.Open());
    EXPECT_EQ(lines(), (QStringList{"Thread start.", "Data storage maximum: 62 days.",
                                    "Data maintenance interval: 60 minutes.", "Database tables opened."}));
    thread.Close();
    const auto notes = sink.take();
    // Code 1 reports the opened tables and code 2 the orderly end. Both texts carry the prefix, as
    // the log lines do.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, 1);
    EXPECT_EQ(notes[0].text, thread.Prefix() + "Database tables opened.");
    EXPECT_EQ(notes[1].code, 2);
    EXPECT_EQ(notes[1].text, thread.Prefix() + "LogSplice thread execution complete.");
}

TEST_P(LogSpliceThreadTest, SpliceFromTheMatchingDirectiveKeepsWhatPrecedesIt) {
    ASSERT_TRUE(thread.Open());
    lines();
    sink.take();
    TRiboLogArray playing = arrayOf(kPlaying, 4123450, 3);
    // The new ids must not meet those in use. With 4123456 as the highest, the base becomes 42 and
    // the new log is numbered from 4200000; the load then moves the base on to 43 for the next
    // splice.
    playing[3].RecordID = 4123456; // the highest id
    const TRiboLogArray before = playing;
    // Index 3 is a cart at 13:00, not a directive. The search runs forward from there and stops at
    // element 4, the directive at 14:00, which is the time the notification gives.
    ASSERT_TRUE(thread.RequestSplice(playing, file, 3, logDate));
    thread.Pass();

    const auto notes = sink.take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, 0);
    EXPECT_EQ(notes[0].text, thread.Prefix() + "Log splice completed successfully.");
    EXPECT_EQ(notes[0].time, "14:00");
    EXPECT_EQ(thread.BaseLogID(), 43);

    TRiboLogArray spliced;
    ASSERT_TRUE(thread.TakeSplicedLog(spliced));
    // The playing log's directive at 14:00 is element 4, the new log's element 3: four kept, then
    // the new log's seven elements from its 14:00 directive on.
    ASSERT_EQ(spliced.size(), 4u + (kNewFile.size() - 3));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(spliced[size_t(k)], before[size_t(k)]) << k; // aired flags and ids stay
    for (int k = 4; k < int(spliced.size()); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lineText(spliced[size_t(k)]), QString::fromLatin1(kNewFile[k - 1].left(66)));
        // Ids are given while the whole new file is loaded, before it is cut. The first element
        // taken over is the file's element 3, so it carries 4200003 and not 4200000.
        EXPECT_EQ(spliced[size_t(k)].RecordID, 4200000 + k - 1);
        EXPECT_EQ(spliced[size_t(k)].AiredOK, 0);
    }
    // Taken once; the thread's copy is cut.
    TRiboLogArray again;
    EXPECT_FALSE(thread.TakeSplicedLog(again));

    // The type 0 row holds both versions as text.
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].type, 0);
    EXPECT_EQ(stored[0].day, platform::toQDateTime(logDate).date());
    EXPECT_EQ(fixtures::uclDecompressed(stored[0].data01), textOf(before));
    TRiboLogArray fresh;
    // Loaded with another starting id than the splice used. The comparison still holds because the
    // text form of a log does not contain the ids.
    ASSERT_TRUE(formats::TpvRiboGenLog().fLoadLog(file, fresh, 0));
    EXPECT_EQ(fixtures::uclDecompressed(stored[0].data02), textOf(fresh));
    // Each line takes 69 bytes, 67 characters and the CR LF, so the ten lines of the new file give
    // 690.
    EXPECT_EQ(fixtures::uclDecompressed(stored[0].data02).size(), kNewFile.size() * 69);
}

TEST_P(LogSpliceThreadTest, SpliceWritesItsStepsInOrder) {
    ASSERT_TRUE(thread.Open());
    lines();
    TRiboLogArray playing = arrayOf(kPlaying, 4123450);
    playing[3].RecordID = 4123456;
    ASSERT_TRUE(thread.RequestSplice(playing, file, 3, logDate));
    thread.Pass();
    QStringList got = lines();
    // The two times of the save vary: compared by their start.
    ASSERT_EQ(got.size(), 11) << got.join("\n").toStdString();
    EXPECT_TRUE(got[4].startsWith("Starting save of original logs: ")) << got[4].toStdString();
    EXPECT_TRUE(got[5].startsWith("Save of original logs complete: ")) << got[5].toStdString();
    got.remove(4, 2);
    EXPECT_EQ(
        got, (QStringList{"Log splice signaled.", "Base log ID updated from source log: 42.",
                          "Starting log ID for updated source log: 4200000.",
                          "Base log ID updated after log load: 43.",
                          // (the save's two lines)
                          "Original Log Record Count: 9 New Log Record Count: 10",
                          "Matching directives found, splicing from 14:00",
                          "Spliced Log Record Count (Pre-Resize): 11",
                          "Spliced Log Record Count(Post-Resize): 11", "Log splice completed successfully."}))
        << got.join("\n").toStdString();
}

TEST_P(LogSpliceThreadTest, SplicesThatFindNoPointLeaveThePlayingLog) {
    // A new log without a directive at 14:00 (a cart sits there), and one that ends before it.
    const QList<QByteArray> noDirectiveAt14 = {fixtures::infoLine(), directive("1300", "Top of 13"),
                                               fixtures::cart("1400", "01", "2003", "NEW THREE"),
                                               fixtures::cart("1500", "01", "2005", "NEW FIVE")};
    const QList<QByteArray> endsAt13 = {fixtures::infoLine(), directive("1300", "Top of 13"),
                                        fixtures::cart("1310", "01", "2003", "NEW THREE")};
    // The 14:00 directive of the playing log meets a cart here, so the search goes on to 15:00,
    // where both logs have a directive.
    const QList<QByteArray> cartAt14DirectiveAt15 = {
        fixtures::infoLine(), fixtures::cart("1400", "01", "2003", "NEW THREE"),
        directive("1500", "Top of 15"), fixtures::cart("1500", "01", "2005", "NEW FIVE")};
    struct Case {
        const char* name;
        QList<QByteArray> newFile; // empty: no file at all
        int index;
        int code;
        QString text; // the notification's text; "{P}" stands for the prefix
        QString time;
        int splicedSize; // 0: nothing spliced
        QString line;    // a line the case writes
    };
    // Index 8 lies behind the last directive, element 7, so the base log offers no point (code 3).
    // The file that ends at 13:10 has nothing to set against 14:00 (also code 3). Where only carts
    // face the directives the search runs out, and the notification names 15:00, the last time
    // tried (code 4). The final case keeps the seven elements before the 15:00 directive and adds
    // the new log's last two.
    const Case cases[] = {
        {"index after the last directive", kNewFile, 8, 3,
         "Unable to find a directive on the base log to set as splice point.", "", 0,
         "Unable to find a directive on the base log to set as splice point."},
        {"no later time in the new log", endsAt13, 3, 3,
         "Unable to find any log times on the new log beyond 14:00", "14:00", 0,
         "Unable to find any log times on the new log beyond 14:00"},
        {"no matching pair", noDirectiveAt14, 3, 4, "{P}Unable to splice log.", "15:00", 0,
         "Unable to find matching directives for log splice."},
        {"no file", {}, 3, 4, "Unable to load log: {F}", "", 0, "Unable to load log: {F}"},
        // The 14:00 directive has a cart against it; the one at 15:00 matches.
        {"the next directive matches", cartAt14DirectiveAt15, 3, 0, "{P}Log splice completed successfully.",
         "15:00", 7 + 2, "Matching directives found, splicing from 15:00"},
    };
    ASSERT_TRUE(thread.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One thread serves all the cases, so what the previous one logged and posted is dropped
        // first.
        lines();
        sink.take();
        const QString f = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".LOG");
        // For the case with an empty list no file is written, and the load fails on the missing
        // path.
        if (!c.newFile.isEmpty()) {
            ASSERT_TRUE(fixtures::writeFile(f, fileOf(c.newFile)));
        }
        const TRiboLogArray playing = arrayOf(kPlaying, 100, 2);
        ASSERT_TRUE(thread.RequestSplice(playing, f, c.index, logDate));
        thread.Pass();
        const auto notes = sink.take();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].code, c.code);
        // Not all the texts carry the prefix: the two of code 3 and the failed load come without
        // it, so the case says where it stands.
        EXPECT_EQ(notes[0].text, QString(c.text).replace("{P}", thread.Prefix()).replace("{F}", f));
        EXPECT_EQ(notes[0].time, c.time);
        TRiboLogArray after;
        if (c.splicedSize == 0) {
            // The thread's copy is the playing log as handed over; the main window clears it.
            ASSERT_TRUE(thread.TakeSplicedLog(after));
            EXPECT_EQ(after, playing);
        } else {
            ASSERT_TRUE(thread.TakeSplicedLog(after));
            EXPECT_EQ(int(after.size()), c.splicedSize);
            // Holds for the one case with a splice: element 7 is the first after the kept part and
            // must be the new log's directive at 15:00.
            EXPECT_EQ(lineText(after[7]), QString::fromLatin1(cartAt14DirectiveAt15[2].left(66)));
        }
        const QStringList got = lines();
        EXPECT_TRUE(got.contains(QString(c.line).replace("{F}", f))) << got.join("\n").toStdString();
    }
}

TEST_P(LogSpliceThreadTest, NotificationTextIsCutTo300) {
    ASSERT_TRUE(thread.Open());
    sink.take();
    // The 20 characters before the path and the 324 of the file name alone exceed the limit,
    // whatever the temporary directory is called. No such file exists, so the load fails and the
    // path goes into the text.
    const QString longName = dir.filePath(QString(320, 'x') + ".LOG");
    ASSERT_TRUE(thread.RequestSplice(arrayOf(kPlaying, 100), longName, 3, logDate));
    thread.Pass();
    const auto notes = sink.take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text.size(), 300);
    EXPECT_EQ(notes[0].text, ("Unable to load log: " + longName).left(300));
}

// The second snapshot differs from the first only in its aired flags and is requested for a later
// time of the same day. It must replace the first: one row is left, and reading it back gives the
// second log.
TEST_P(LogSpliceThreadTest, SnapshotsKeepOneRowPerDateAndReadBack) {
    ASSERT_TRUE(thread.Open());
    lines();
    const TRiboLogArray first = arrayOf(kPlaying, 100, 1);
    const TRiboLogArray second = arrayOf(kPlaying, 100, 4);
    ASSERT_TRUE(thread.RequestSnapshot(first, logDate));
    thread.Pass();
    ASSERT_TRUE(thread.RequestSnapshot(second, logDate + 0.1)); // the same day, later
    thread.Pass();
    const QString day = platform::FormatDateTime("mm/dd/yyyy", logDate);
    EXPECT_EQ(lines(), (QStringList{"Log snapshot signaled.", "Log snapshot complete. [" + day + "]",
                                    "Log snapshot signaled.", "Log snapshot complete. [" + day + "]"}));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].type, 1);
    EXPECT_EQ(stored[0].day, platform::toQDateTime(logDate).date());
    // The blob is a 4-byte little-endian count followed by 172 bytes per record: 4 + 172 * 9 =
    // 1552 for the playing log.
    ASSERT_EQ(stored[0].data01.size(), 4 + 172 * int(kPlaying.size()));
    EXPECT_EQ(formats::getLE<std::int32_t>(stored[0].data01.constData()), kPlaying.size());

    // Read back, the file older than the snapshot: no splice.
    TRiboLogArray restored;
    // The third argument is the file's time. A day ago is older than the snapshot just stored, so
    // the snapshot is returned as it is and the file is not spliced in.
    EXPECT_TRUE(thread.LoadLogSnapShot(file, restored, platform::Now() - 1, logDate));
    EXPECT_EQ(restored, second);
    const QStringList got = lines();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], "Log snapshot data loaded from database.");
    EXPECT_TRUE(got[1].startsWith("Log snapshot date (") && got[1].endsWith("), no further action required."))
        << got[1].toStdString();
    // Another day has none.
    EXPECT_FALSE(thread.LoadLogSnapShot(file, restored, platform::Now(), logDate + 1));
    EXPECT_EQ(lines(), QStringList{"Log snapshot data not found for log date " +
                                   platform::FormatDateTime("mm/dd/yyyy", logDate + 1)});
}

TEST_P(LogSpliceThreadTest, SnapshotAndSpliceRequestedTogetherAreBothStoredRight) {
    ASSERT_TRUE(thread.Open());
    // The two logs differ in their aired flags and the two requests in their dates, so a log or
    // date taken from the wrong request shows up in the rows or in the log read back.
    const TRiboLogArray forSnapshot = arrayOf(kPlaying, 100, 5);
    const TRiboLogArray forSplice = arrayOf(kPlaying, 100, 1);
    ASSERT_TRUE(thread.RequestSnapshot(forSnapshot, logDate - 1)); // yesterday's log
    ASSERT_TRUE(thread.RequestSplice(forSplice, file, 3, logDate));
    // One pass serves both requests. The splice's row comes first in the order of ID, although the
    // snapshot was requested first.
    thread.Pass();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].type, 0);
    EXPECT_EQ(stored[0].day, platform::toQDateTime(logDate).date());
    EXPECT_EQ(fixtures::uclDecompressed(stored[0].data01), textOf(forSplice));
    EXPECT_EQ(stored[1].type, 1);
    EXPECT_EQ(stored[1].day, platform::toQDateTime(logDate - 1).date());
    TRiboLogArray restored;
    ASSERT_TRUE(thread.LoadLogSnapShot(file, restored, platform::Now() - 2, logDate - 1));
    EXPECT_EQ(restored, forSnapshot);
    TRiboLogArray spliced;
    ASSERT_TRUE(thread.TakeSplicedLog(spliced));
    // The flags come from the log handed over for the splice, with element 1 aired and element 2
    // not, and not from the snapshot's log with more elements aired.
    EXPECT_EQ(spliced[1].AiredOK, 1);
    EXPECT_EQ(spliced[2].AiredOK, 0);
    EXPECT_EQ(spliced.size(), 11u);
}

TEST_P(LogSpliceThreadTest, RefusedWriteReportsFailureAndTheNextRequestIsServed) {
    ASSERT_TRUE(thread.Open());
    lines();
    sink.take();
    refuseLogDataWrites(true);
    ASSERT_TRUE(thread.RequestSnapshot(arrayOf(kPlaying, 100, 1), logDate));
    thread.Pass();
    auto notes = sink.take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, 4);
    EXPECT_TRUE(notes[0].text.startsWith(thread.Prefix() + "Unable to save log snapshot. "))
        << notes[0].text.toStdString();
    // The database's own message is passed on in the notification, so the reason for the failure
    // reaches the main window.
    EXPECT_TRUE(notes[0].text.contains("LogData is read-only")) << notes[0].text.toStdString();
    EXPECT_TRUE(rows().empty());
    // A failed request is finished all the same. If it stayed pending, the thread would remain
    // busy with it.
    EXPECT_FALSE(thread.Busy());

    // A splice meanwhile still splices; its copies are not stored.
    ASSERT_TRUE(thread.RequestSplice(arrayOf(kPlaying, 100), file, 3, logDate));
    thread.Pass();
    notes = sink.take();
    ASSERT_EQ(notes.size(), 1u);
    // Storing the copies is secondary to the splice: its failure is logged once, and the
    // notification still says code 0.
    EXPECT_EQ(notes[0].code, 0);
    EXPECT_TRUE(lines().filter("PerformSplice: Unable to save copies of the original logs. ").size() == 1);

    refuseLogDataWrites(false);
    ASSERT_TRUE(thread.RequestSnapshot(arrayOf(kPlaying, 100, 2), logDate));
    thread.Pass();
    // A snapshot that succeeds posts nothing; only its row and its log lines show it.
    EXPECT_TRUE(sink.take().empty());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].type, 1);
}

TEST_P(LogSpliceThreadTest, MaintenanceKeepsTheStorageDays) {
    // The test's clock is in place before the thread opens, so the first interval counts from noon
    // of this day and moves only when the test moves it.
    platform::ManualClock clock(platform::EncodeDate(2026, 5, 20) + 0.5);
    platform::ScopedClock scoped(clock);
    logDate = clock.now();
    // The three rows share one LogDate, so only ActTime can tell them apart. When maintenance
    // runs, 61 minutes after noon, the middle row is 62 days and 61 minutes old and still stays;
    // the limit is not applied to the minute.
    storeSnapshotRow("old", clock.now() - 63);
    storeSnapshotRow("kept", clock.now() - 62);
    storeSnapshotRow("new", clock.now() - 1);
    ASSERT_TRUE(thread.Open());
    lines();
    thread.Pass();
    EXPECT_TRUE(lines().isEmpty()); // not due yet
    // One minute past the 60-minute interval. After this run the count starts again: 30 minutes
    // more are too few, and another 31 make 61.
    clock.advanceMs(61 * 60 * 1000);
    thread.Pass();
    EXPECT_EQ(lines(), (QStringList{"Automatic maintenance signaled.",
                                    "Data maintentance complete. 1 records removed from table."}));
    auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].data01, "kept");
    EXPECT_EQ(stored[1].data01, "new");
    // Not again until the interval has passed once more; then nothing to remove.
    clock.advanceMs(30 * 60 * 1000);
    thread.Pass();
    EXPECT_TRUE(lines().isEmpty());
    clock.advanceMs(31 * 60 * 1000);
    thread.Pass();
    EXPECT_EQ(lines(),
              (QStringList{"Automatic maintenance signaled.", "Data maintenance: no records to remove."}));
}

TEST_P(LogSpliceThreadTest, StoredSnapshotsThatDoNotHoldTheirCountAreRefused) {
    const TRiboLogArray good = arrayOf(kPlaying, 100, 2);
    QByteArray bytes(4, '\0');
    for (const TRiboLogRec& r : good)
        bytes += r.toBytes();
    // Cuts bytes from the end and then writes the count over the four placeholder bytes. It works
    // on a copy, so the cases do not affect each other's data.
    auto withCount = [&](std::int32_t count, int cut = 0) {
        QByteArray b = bytes.left(bytes.size() - cut);
        formats::putLE<std::int32_t>(b.data(), count);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray data;
        bool loaded;
        QString line; // "{D}" the date
    };
    // The count must be positive and covered by whole records. With nine records stored, a count
    // of ten is refused, and so is nine with the last record one byte short. Two bytes cannot hold
    // a count at all, and an empty column is reported in its own words. The whole blob shows that
    // the layout built here is one the thread accepts.
    const Case cases[] = {
        {"count 0", withCount(0), false, "Log snapshot for {D} is not valid."},
        {"negative count", withCount(-3), false, "Log snapshot for {D} is not valid."},
        {"count beyond the data", withCount(int(good.size()) + 1), false,
         "Log snapshot for {D} is not valid."},
        {"last record cut", withCount(int(good.size()), 1), false, "Log snapshot for {D} is not valid."},
        {"shorter than a count", QByteArray("\x01\x00", 2), false, "Log snapshot for {D} is not valid."},
        {"empty", QByteArray(), false, "Log snapshot for {D} has no data (null BLOB). LoadSnapShot failed."},
        {"whole", withCount(int(good.size())), true, "Log snapshot data loaded from database."},
    };
    ASSERT_TRUE(thread.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM \"LogData\"");
        // The row is dated a day after the file time passed below, so a snapshot that loads is
        // returned without a splice.
        storeSnapshotRow(c.data, platform::Now() + 1);
        lines();
        // The target starts with another log, which shows that a refused snapshot leaves the
        // caller's log untouched instead of emptying it or filling part of it.
        TRiboLogArray log = arrayOf(kNewFile, 7);
        const TRiboLogArray before = log;
        EXPECT_EQ(thread.LoadLogSnapShot(file, log, platform::Now(), logDate), c.loaded);
        const QStringList got = lines();
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got[0], QString(c.line).replace("{D}", platform::FormatDateTime("mm/dd/yyyy", logDate)));
        EXPECT_EQ(log, c.loaded ? good : before);
    }
}

TEST_P(LogSpliceThreadTest, NewerFileIsSplicedIntoTheRestoredSnapshot) {
    // The clock at 13:30: the splice index is the first element at or after it, the 14:00
    // directive.
    platform::ManualClock clock(platform::EncodeDate(2026, 5, 20) + 13.5 / 24);
    platform::ScopedClock scoped(clock);
    logDate = clock.now();
    ASSERT_TRUE(thread.Open());
    const TRiboLogArray aired = arrayOf(kPlaying, 100, 3);
    ASSERT_TRUE(thread.RequestSnapshot(aired, logDate));
    thread.Pass();
    lines();
    sink.take();
    TRiboLogArray log;
    // The file counts as about 14 minutes newer than the snapshot (0.01 day), so the call restores
    // the snapshot and splices the file into it before it returns, with no Pass() in between.
    ASSERT_TRUE(thread.LoadLogSnapShot(file, log, clock.now() + 0.01, logDate));
    const QStringList got = lines();
    EXPECT_TRUE(got.contains("Log splice completed successfully.")) << got.join("\n").toStdString();
    EXPECT_TRUE(sink.take().empty()); // no notifications for a restore
    ASSERT_EQ(log.size(), 4u + 7u);
    // The part before the 14:00 directive comes from the snapshot with its ids and aired flags;
    // only what follows is taken from the file.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(log[size_t(k)], aired[size_t(k)]);
    EXPECT_EQ(lineText(log[4]), QString::fromLatin1(kNewFile[3].left(66)));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u); // the snapshot and the splice's copies
    EXPECT_EQ(stored[1].type, 0);
}

TEST_P(LogSpliceThreadTest, RunsOnItsOwnThread) {
    // Here the thread opens its tables and makes its passes itself, so the test has to wait for
    // results that the other tests read directly.
    thread.Resume();
    ASSERT_NE(thread.ThreadID(), 0u);
    QElapsedTimer t;
    t.start();
    // The timer is started once, so the 20 seconds are shared by all the waits of this test. The
    // notes are left in the list, and a code that arrived earlier is found at once; this works
    // because each code awaited here is a different one.
    auto waitFor = [&](int code) {
        while (t.elapsed() < 20000) {
            QCoreApplication::sendPostedEvents(&sink);
            for (const auto& n : sink.notes)
                if (n.code == code)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_TRUE(waitFor(1));
    ASSERT_TRUE(thread.RequestSplice(arrayOf(kPlaying, 100), file, 3, logDate));
    ASSERT_TRUE(waitFor(0));
    // The notification comes once the log can be taken, as the main window takes it.
    TRiboLogArray spliced;
    ASSERT_TRUE(thread.TakeSplicedLog(spliced));
    EXPECT_EQ(spliced.size(), 11u);
    ASSERT_TRUE(thread.RequestSnapshot(arrayOf(kPlaying, 100, 2), logDate));
    TRiboLogArray restored;
    // No notification announces a stored snapshot, so the test tries to read it back, at most 200
    // times with 10 ms between. The comparison after the loop fails if it never appeared.
    for (int i = 0; i < 200 && !thread.LoadLogSnapShot(file, restored, platform::Now() - 1, logDate); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(restored, arrayOf(kPlaying, 100, 2));
    thread.Terminate();
    thread.WaitFor();
    // The last note was posted before the thread ended and is still queued for the sink; the wait
    // delivers it.
    EXPECT_TRUE(waitFor(2));
}

// Each TEST_P above runs once per dialect, with the label as part of its name.
INSTANTIATE_TEST_SUITE_P(Dialects, LogSpliceThreadTest,
                         ::testing::Values(TDbDialect::SQLite, TDbDialect::PostgreSQL), dialectLabel);

TEST(LogSpliceThread, TablesThatCannotOpenEndTheThread) {
    // This test has no database environment, so it sees to the application object itself, which
    // the posted notifications need.
    ensureApp();
    NotifySink sink;
    eventlog::TpvLogThread writer;
    writer.BeginWithoutThread();
    TcvLogSpliceThread thread;
    thread.NotifyWindow = &sink;
    thread.LogThread = &writer;
    thread.Resume();
    // No Terminate() is needed: without an engine the tables do not open, and the thread ends by
    // itself. It reports code 5 for the tables and then code 4 where an orderly end would give
    // code 2.
    thread.WaitFor();
    const auto notes = sink.take();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, 5);
    EXPECT_EQ(notes[0].text, thread.Prefix() + "Database tables could not be opened.");
    EXPECT_EQ(notes[1].code, 4);
    EXPECT_EQ(notes[1].text, thread.Prefix() + "LogSplice thread execution failed.");
    // Requests find no database: a snapshot cannot be restored.
    TRiboLogArray log;
    // A call after the thread has ended must return false instead of reaching for tables that were
    // never opened.
    EXPECT_FALSE(thread.LoadLogSnapShot("x", log, 0, 0));
    writer.EndWithoutThread();
}

} // namespace
