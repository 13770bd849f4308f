// Table components on both engines: posting with record stamps, defaults, keys that ignore case,
// the duplicate-key code, searches by index, and the same results from both engines.

#include "common/database/dbSchema.h"
#include "common/database/dbTable.h"
#include "common/database/recordStamps.h"
#include "common/database/sqlDialect.h"
#include "dbTestSupport.h"
#include "platform/clock.h"

#include <QDate>
#include <QSqlQuery>
#include <QTime>

#include <ctime>
#include <thread>

using namespace database;
using namespace database::test;
using platform::EncodeDate;
using platform::EncodeTime;

namespace {

// Opens a table of a fresh schema with the record stamps installed.
std::unique_ptr<TDbTable> openTable(TDbSession& s, const QString& name, const QString& index = {}) {
    // The component name is "tbl" plus the table name, and the table works on the session passed
    // in, so the session has to stay open for as long as the returned table is used.
    auto t = std::make_unique<TDbTable>("tbl" + name, name, &s);
    // The hook is set before the table is handed out, so a test's first post already carries the
    // stamps.
    t->BeforePost = stampRecord;
    // The index is chosen before the table opens. These checks are EXPECT and not ASSERT because
    // an ASSERT can only return from a void function; a failed open is therefore reported, but the
    // table is still returned.
    EXPECT_TRUE(t->SetIndexName(index));
    EXPECT_TRUE(t->Open()) << t->LastError().text.toStdString();
    return t;
}

// Reads one field from the first row to the last in the order of the current index. The cursor is
// left at the end, so a caller must search or move again before it reads a single row.
QStringList walk(TDbTable& t, const QString& field) {
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.AsString(field);
    return out;
}

// The chain stops at the first refused step. A refused Post leaves the insert pending, so a caller
// that expects a refusal has to Cancel before going on. The default relay of -1 is also the table
// definition's own default.
bool addAction(TDbTable& t, const QString& name, int relay = -1) {
    return t.Insert() && t.SetFieldValue("ActionName", name) && t.SetFieldValue("RelayNo", relay) && t.Post();
}

} // namespace

// Runs each of its tests once per engine, on a schema whose tables have just been created, so
// identities start at 1 and the tests can name them outright.
class TableTest : public DialectTest {
protected:
    void SetUp() override {
        DialectTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the code below would go on to use a session that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        TDbError e;
        ASSERT_TRUE(CreateAllTables(*session, false, {}, &e)) << e.text.toStdString();
    }
};

TEST_P(TableTest, InsertStampsCreateEditAndUserEditStampsOnlyEditAndUser) {
    // The odd 250 ms are deliberate: the stamps must come back with their milliseconds on both
    // engines. The clock is declared before the ScopedClock that installs it, so it outlives its
    // use.
    platform::ManualClock clock(EncodeDate(2024, 3, 5) + EncodeTime(8, 15, 30, 250));
    platform::ScopedClock use(clock);
    auto t = openTable(*session, "Tasks", "IDIdx");
    ASSERT_TRUE(t->Insert());
    t->SetFieldValue("TaskName", "Top of hour");
    t->SetFieldValue("TaskType", 8);
    ASSERT_TRUE(t->Post()) << t->LastError().text.toStdString();
    // The engine assigns the identity, yet it can be read right after Post, without a Refresh.
    EXPECT_EQ(t->AsInteger("TaskID"), 1);
    EXPECT_EQ(t->FieldValue("RecCreateDate").toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(8, 15, 30, 250)));
    EXPECT_EQ(t->FieldValue("RecEditDate"), t->FieldValue("RecCreateDate"));
    EXPECT_EQ(t->AsString("RecEditBy"), currentUserName());
    EXPECT_FALSE(currentUserName().isEmpty());

    // Ninety minutes take 08:15:30.250 to 09:45:30.250, so a create stamp wrongly renewed by the
    // edit would show.
    clock.advanceMs(90 * 60 * 1000);
    ASSERT_TRUE(t->Edit());
    t->SetFieldValue("TaskInfo", "Every hour");
    ASSERT_TRUE(t->Post());
    // Reads the rows again, so the checks below see what the engine stored and not what the edit
    // left in the component.
    ASSERT_TRUE(t->Refresh());
    ASSERT_TRUE(t->FindKey({1}));
    EXPECT_EQ(t->FieldValue("RecCreateDate").toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(8, 15, 30, 250)));
    EXPECT_EQ(t->FieldValue("RecEditDate").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 45, 30, 250)));
    // The same stamp read as a day number must equal the clock's value to within a few units in
    // the last place, so the trip through the engine costs no milliseconds.
    EXPECT_DOUBLE_EQ(t->AsDateTime("RecEditDate"), clock.now());
    EXPECT_EQ(t->AsString("TaskName"), "Top of hour");
    EXPECT_EQ(t->AsString("TaskInfo"), "Every hour");
}

TEST_P(TableTest, AClosedTableRefusesEveryOperationAndSaysWhy) {
    // The session is open but Open is not called on this table, which leaves the closed table as
    // the reason for the refusals below.
    TDbTable closed("tblActions", "Actions", session.get());
    const struct {
        const char* what;
        std::function<bool()> run;
    } cases[] = {
        {"Refresh", [&] { return closed.Refresh(); }},
        {"FindKey", [&] { return closed.FindKey({1}); }},
        {"FindNearest", [&] { return closed.FindNearest({1}); }},
        {"Locate", [&] { return closed.Locate("ActionName", "x"); }},
        {"Insert", [&] { return closed.Insert(); }},
        {"Edit", [&] { return closed.Edit(); }},
        {"Delete", [&] { return closed.Delete(); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.run()) << c.what;
        EXPECT_EQ(closed.LastError().code, DBERR_USAGE) << c.what;
        // The message begins with the component's name from the constructor, "tblActions", not
        // with the table's name "Actions".
        EXPECT_EQ(closed.LastError().text, "tblActions: the table is not open.") << c.what;
    }
    // Moves on a closed table do nothing.
    closed.First();
    closed.Next();
    // With Eof true at once, a loop such as the one in walk ends without reading a field.
    EXPECT_TRUE(closed.Eof());
}

TEST_P(TableTest, InsertWithoutValuesTakesTheDefinitionsDefaults) {
    auto events = openTable(*session, "Events", "TimeIdx");
    ASSERT_TRUE(events->Insert());
    EXPECT_EQ(events->AsString("EventDescription"), "<New Event>"); // shown before the post
    ASSERT_TRUE(events->Post()) << events->LastError().text.toStdString();
    EXPECT_EQ(events->AsString("EventDescription"), "<New Event>");
    EXPECT_EQ(events->FieldValue("EventEnabled"), QVariant(true));
    EXPECT_EQ(events->FieldValue("EventStation"), QVariant(0));
    EXPECT_EQ(events->FieldValue("EventActionID"), QVariant(0));
    EXPECT_EQ(events->FieldValue("EventBegDate").toDate(), QDate::currentDate());
    EXPECT_TRUE(events->FieldValue("EventTime").toTime().isValid());
    // A field without a default stays null and does not turn into an empty byte array.
    EXPECT_TRUE(events->IsNull("Data"));

    auto actions = openTable(*session, "Actions");
    // Posting with no value set at all succeeds here, because the defaults cover what the table
    // requires.
    ASSERT_TRUE(actions->Insert() && actions->Post());
    EXPECT_EQ(actions->AsString("ActionName"), "<New>");
    EXPECT_EQ(actions->AsInteger("RelayNo"), -1);
    EXPECT_TRUE(actions->IsNull("ListID"));
}

TEST_P(TableTest, EngineDefaultsOfNowFollowTheStationsLocalTime) {
    // A zone far from the server's: the engine's "now" must be this station's wall clock.
    QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14
    tzset();
    // The fixture's session was opened under the old zone, so a new one is opened after tzset has
    // made the C library read the changed TZ.
    auto local = env->openSession();
    QDateTime created;
    QDate day;
    TDbError e;
    // Plain SQL goes past the table component and its BeforePost hook, so both values come from
    // the engine's own defaults. fromDbValue turns each raw column into the type its field
    // definition asks for.
    ASSERT_TRUE(local->exec(
        "INSERT INTO \"Events\" DEFAULT VALUES RETURNING \"RecCreateDate\", \"EventBegDate\"", {}, &e,
        [&](const QSqlQuery& q) {
            created =
                fromDbValue(*registeredDefinition("Events")->field("RecCreateDate"), q.value(0)).toDateTime();
            day = fromDbValue(*registeredDefinition("Events")->field("EventBegDate"), q.value(1)).toDate();
        }))
        << e.text.toStdString();
    // The wall clock is read while the far zone is still in force; after the restore it would give
    // another local time.
    QDateTime wall = QDateTime::currentDateTime();
    local.reset();
    qputenv("TZ", savedTz);
    tzset();
    // A minute leaves room for a slow run, while a default in UTC would be off by 14 hours, or
    // 50,400,000 ms.
    EXPECT_LT(std::abs(created.msecsTo(wall)), 60000)
        << created.toString(Qt::ISODate).toStdString() << " vs " << wall.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(day, wall.date());
}

TEST_P(TableTest, DuplicateKeyIgnoresCaseAndReportsCode9729WithTheInsertKept) {
    // Music: the cart number is unique per station, without regard to case.
    auto m = openTable(*session, "Music", "CartIdx");
    auto addSong = [&](const QString& cart, int station) {
        return m->Insert() && m->SetFieldValue("CartNo", cart) && m->SetFieldValue("StationID", station) &&
               m->Post();
    };
    // "ab12" at station 0 and "AB12" at station 1 can both exist, because the station is part of
    // the key.
    ASSERT_TRUE(addSong("ab12", 0));
    ASSERT_TRUE(addSong("AB12", 1));
    ASSERT_TRUE(m->Insert());
    // "Ab12" at station 1 matches "AB12" at station 1 once case is ignored, so this post must
    // fail.
    m->SetFieldValue("CartNo", "Ab12");
    m->SetFieldValue("StationID", 1);
    EXPECT_FALSE(m->Post());
    EXPECT_EQ(m->LastError().code, DBERR_KEYVIOL) << m->LastError().text.toStdString();
    // 0x2601 is 9729 in decimal, the form in which the code appears in the comparison of both
    // engines at the end.
    EXPECT_EQ(m->LastError().code, 0x2601);
    // The refused record stays in insert state with its typed values, so it can be corrected and
    // posted again or cancelled.
    EXPECT_EQ(m->State(), TDataSetState::dsInsert);
    EXPECT_EQ(m->AsString("CartNo"), "Ab12");
    m->Cancel();
    EXPECT_EQ(m->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(m->RecordCount(), 2);
    // The search ignores case, but the field still reads as it was stored, "ab12".
    ASSERT_TRUE(m->FindKey({"AB12", 0}));
    EXPECT_EQ(m->AsString("CartNo"), "ab12");

    // An edit onto another row's key is refused the same way.
    ASSERT_TRUE(m->Edit());
    // Moving "ab12" from station 0 to 1 meets the existing "AB12" there.
    m->SetFieldValue("StationID", 1);
    EXPECT_FALSE(m->Post());
    EXPECT_EQ(m->LastError().code, DBERR_KEYVIOL);
    m->Cancel();

    // The action name index holds the identity too: equal names are different keys.
    auto t = openTable(*session, "Actions", "NameIdx");
    ASSERT_TRUE(addAction(*t, "Morning Show"));
    ASSERT_TRUE(addAction(*t, "MORNING show"));
    // The names are equal without case, so the identity decides their order: 1 before 2.
    EXPECT_EQ(walk(*t, "ActionID"), QStringList({"1", "2"}));
}

TEST_P(TableTest, RequiredFieldLeftEmptyIsRefused) {
    auto t = openTable(*session, "ExtDevices");
    ASSERT_TRUE(t->Insert());
    t->SetFieldValue("DeviceType", 2);
    EXPECT_FALSE(t->Post());
    EXPECT_EQ(t->LastError().code, DBERR_REQUIRED) << t->LastError().text.toStdString();
    // The refused insert is still pending, so adding the missing name and posting again is enough;
    // no second Insert is needed.
    t->SetFieldValue("DeviceName", "Switcher");
    EXPECT_TRUE(t->Post()) << t->LastError().text.toStdString();
}

TEST_P(TableTest, TextKeysFindAndSortWithoutRegardToCase) {
    auto t = openTable(*session, "Actions", "NameIdx");
    for (const char* n : {"weather", "Zulu", "_late", "Éclair", "Alpha", "eclair", "beta", "ALPHA 2"})
        ASSERT_TRUE(addAction(*t, QString::fromUtf8(n))) << n << t->LastError().text.toStdString();
    // The accented É sorts beside the plain e, not after Z as its code would put it. "Éclair" was
    // added fourth and "eclair" sixth, yet "eclair" comes first, so the accent is weighed before
    // the identity.
    EXPECT_EQ(walk(*t, "ActionName"), QStringList({"_late", "Alpha", "ALPHA 2", "beta", "eclair",
                                                   QString::fromUtf8("Éclair"), "weather", "Zulu"}));
    ASSERT_TRUE(t->FindKey({"WEATHER"}));
    EXPECT_EQ(t->AsString("ActionName"), "weather");
    // Giving just the leading part of the key is enough; the identity that completes the index can
    // be left out.
    ASSERT_TRUE(t->FindKey({"alpha"}));
    EXPECT_EQ(t->AsString("ActionName"), "Alpha");
    // A key must match the whole text: "alph" is a mere beginning of "Alpha" and finds nothing.
    EXPECT_FALSE(t->FindKey({"alph"}));
    EXPECT_EQ(t->AsString("ActionName"), "Alpha"); // the cursor stays
    // No name equals "C", so the search lands on the first one after it: "beta" lies before,
    // "eclair" follows.
    ASSERT_TRUE(t->FindNearest({"C"}));
    EXPECT_EQ(t->AsString("ActionName"), "eclair");
    ASSERT_TRUE(t->Locate("ActionName", "ZULU"));
    EXPECT_EQ(t->AsString("ActionName"), "Zulu");
}

TEST_P(TableTest, TimeIndexOrdersEventsAndFindNearestFallsBackToTheLastRow) {
    auto t = openTable(*session, "Events", "TimeIdx");
    auto add = [&](QTime time, const QString& d) {
        return t->Insert() && t->SetFieldValue("EventTime", time) &&
               t->SetFieldValue("EventDescription", d) && t->Post();
    };
    ASSERT_TRUE(add(QTime(18, 30), "Evening"));
    ASSERT_TRUE(add(QTime(14, 0), "News A"));
    ASSERT_TRUE(add(QTime(9, 0), "Morning"));
    ASSERT_TRUE(add(QTime(14, 0), "News B"));
    // Half a second past 14:00 sorts after both 14:00 rows, so milliseconds count in the index.
    // The two equal times are ordered by identity, 2 and then 4.
    ASSERT_TRUE(add(QTime(14, 0, 0, 500), "Half past"));
    EXPECT_EQ(walk(*t, "EventDescription"),
              QStringList({"Morning", "News A", "News B", "Half past", "Evening"}));
    // The key may be a whole date and time: only its time of day counts.
    ASSERT_TRUE(t->FindNearest({EncodeDate(2024, 6, 1) + EncodeTime(10, 0, 0, 0)}));
    // 10:00 lies between Morning at 9:00 and News A at 14:00. Had the date counted, the key would
    // lie past every row and the search would have ended on Evening.
    EXPECT_EQ(t->AsString("EventDescription"), "News A");
    // The second part of the key is the event's identity, so 14:00 with 4 passes over News A,
    // whose identity is 2.
    ASSERT_TRUE(t->FindNearest({QTime(14, 0), 4}));
    EXPECT_EQ(t->AsString("EventDescription"), "News B");
    // 19:00 is later than the last event at 18:30; the search still succeeds and rests on that
    // last row.
    ASSERT_TRUE(t->FindNearest({QTime(19, 0)}));
    EXPECT_EQ(t->AsString("EventDescription"), "Evening");
    ASSERT_TRUE(t->FindKey({QTime(14, 0)}));
    EXPECT_EQ(t->AsInteger("EventID"), 2);
    // FindKey has no such fallback: one second off is a miss.
    EXPECT_FALSE(t->FindKey({QTime(14, 0, 1)}));
}

TEST_P(TableTest, EditMovingARowAlongTheIndexAndDeleteKeepTheCursorSound) {
    auto t = openTable(*session, "WorkStns", "NamIdx");
    for (const char* n : {"Bravo", "Alpha", "Delta", "Charlie"}) {
        ASSERT_TRUE(t->Insert() && t->SetFieldValue("WrkStnName", n) && t->Post());
    }
    ASSERT_TRUE(t->FindKey({"Alpha"}));
    ASSERT_TRUE(t->Edit());
    // The new name moves the row from the first place to the last, and the cursor has to follow it
    // there.
    t->SetFieldValue("WrkStnName", "Echo");
    ASSERT_TRUE(t->Post());
    t->Next(); // the rows are in index order again; Echo is last
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(walk(*t, "WrkStnName"), QStringList({"Bravo", "Charlie", "Delta", "Echo"}));
    ASSERT_TRUE(t->FindKey({"charlie"}));
    ASSERT_TRUE(t->Delete());
    EXPECT_EQ(t->AsString("WrkStnName"), "Delta"); // the next row
    t->Last();
    ASSERT_TRUE(t->Delete());
    // No row follows the deleted one, so the cursor rests on the row before it, while Eof still
    // tells a forward loop to stop.
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->AsString("WrkStnName"), "Delta");
    EXPECT_EQ(walk(*t, "WrkStnName"), QStringList({"Bravo", "Delta"}));
}

TEST_P(TableTest, TextsAreCutToTheFieldSizeAndByteArraysKeepTheirLength) {
    auto t = openTable(*session, "ExtDevices");
    ASSERT_TRUE(t->Insert());
    t->SetFieldValue("DeviceName", QString(40, 'x'));
    t->SetFieldValue("DeviceType", 1);
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    t->SetFieldValue("LockOut", QByteArray("\x05\x00\x3b", 3));
    ASSERT_TRUE(t->Post()) << t->LastError().text.toStdString();
    ASSERT_TRUE(t->Refresh());
    EXPECT_EQ(t->AsString("DeviceName"), QString(30, 'x'));
    QByteArray lockOut = t->AsBytes("LockOut");
    // The three bytes are filled up with zeros to the field's 32. This check is fatal because the
    // lines below index into the array.
    ASSERT_EQ(lockOut.size(), 32);
    EXPECT_EQ(lockOut[0], 5);
    EXPECT_EQ(lockOut[2], 0x3b);
    EXPECT_EQ(lockOut[31], 0);
    EXPECT_FALSE(t->SetFieldValue("DeviceID", 7)); // the counter is the engine's
    EXPECT_FALSE(t->SetFieldValue("NoSuchField", 7));
}

TEST_P(TableTest, ChangesOfAnotherSessionAppearOnRefresh) {
    auto t = openTable(*session, "Actions", "IDIdx");
    ASSERT_TRUE(addAction(*t, "Mine"));
    auto other = env->openSession();
    auto t2 = openTable(*other, "Actions", "IDIdx");
    ASSERT_TRUE(addAction(*t2, "Theirs"));
    // The component keeps the rows it has read, so the other session's new row is not counted
    // before a Refresh.
    EXPECT_EQ(t->RecordCount(), 1);
    ASSERT_TRUE(t->Refresh());
    EXPECT_EQ(walk(*t, "ActionName"), QStringList({"Mine", "Theirs"}));
    // A key search finds a row this component has not read yet.
    ASSERT_TRUE(addAction(*t2, "Third"));
    ASSERT_TRUE(t->FindKey({3}));
    EXPECT_EQ(t->AsString("ActionName"), "Third");
}

TEST_P(TableTest, SessionServesOnlyTheThreadThatOpenedIt) {
    auto t = openTable(*session, "Actions");
    TDbError e;
    // Starts as true, so the false checked below can only have come from exec. Joining in the same
    // statement ends the thread before its results are read.
    bool ran = true;
    std::thread([&] { ran = session->exec("SELECT 1", {}, &e); }).join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(e.code, DBERR_USAGE);
    // A thread of its own opens its own session on the same engine.
    QString seen;
    std::thread([&] {
        // The session is created and opened inside the thread, since it serves the thread that
        // opens it. The table is declared after it and so is destroyed first.
        TDbSession own(env->engine, "Corvane", env->aliasPath());
        if (!own.Open(&e))
            return;
        TDbTable actions("nxTblActions", "Actions", &own);
        actions.BeforePost = stampRecord;
        if (actions.Open() && addAction(actions, "From thread"))
            seen = actions.AsString("RecEditBy");
    }).join();
    // If the open or the insert fails, seen stays empty and cannot equal the user's name; the
    // session's error text is then shown.
    EXPECT_EQ(seen, currentUserName()) << e.text.toStdString();
    ASSERT_TRUE(t->Refresh());
    EXPECT_EQ(walk(*t, "ActionName"), QStringList{"From thread"});
}

INSTANTIATE_TEST_SUITE_P(Dialects, TableTest, ::testing::Values(TDbDialect::SQLite, TDbDialect::PostgreSQL),
                         dialectLabel);

// The same operations on both engines give the same rows, values and errors.
TEST(BothDialects, SameOperationsGiveTheSameResults) {
    // One millisecond before midnight: the second event's stamp already falls on 3 January, so
    // both engines must carry the change of day alike.
    platform::ManualClock clock(EncodeDate(2025, 1, 2) + EncodeTime(23, 59, 59, 999));
    platform::ScopedClock use(clock);
    // Writes each result as text into one list, refusals included, so that two runs can be
    // compared line by line.
    auto script = [&](TDbDialect dialect, QStringList& out) {
        // The first run leaves the clock 6 ms further on; without this reset the second run's
        // stamps would differ.
        clock.set(EncodeDate(2025, 1, 2) + EncodeTime(23, 59, 59, 999));
        DialectEnv env(dialect);
        if (env.skip() || env.failed()) {
            out << env.skipReason() + env.failReason();
            return;
        }
        auto s = env.openSession();
        TDbError e;
        out << QString::number(EvolveAllTables(*s, rmByName, {}, {}, {}, &e));
        // Action names sort without regard to case; the name index also holds the identity, so
        // equal names are two keys. Cart numbers are unique per station.
        auto actions = openTable(*s, "Actions", "NameIdx");
        for (const char* n : {"Weather", "news", "Éclair", "eclair", "NEWS", "alpha"})
            addAction(*actions, QString::fromUtf8(n));
        out << walk(*actions, "ActionName").join(',') << walk(*actions, "ActionID").join(',');
        auto music = openTable(*s, "Music", "CartIdx");
        // The station is left unset, so the carts compete on the number alone: "M100" meets
        // "m100", "m200" meets "M200", and "x1" is free.
        for (const char* cart : {"m100", "M200", "M100", "m200", "x1"}) {
            bool added = music->Insert() && music->SetFieldValue("CartNo", cart) && music->Post();
            out << QStringLiteral("%1:%2").arg(cart).arg(added ? 0 : music->LastError().code);
            // A refused post keeps the insert open, so it must be dropped before the next one
            // starts.
            if (!added)
                music->Cancel();
        }
        out << walk(*music, "CartNo").join(',');
        auto events = openTable(*s, "Events", "TimeIdx");
        for (int i = 0; i < 6; ++i) {
            events->Insert();
            // The hours run 12, 11, 10 twice and the milliseconds grow by 125, so the insert order
            // differs from the index order. In time order the identities are 3, 6, 2, 5, 1, 4.
            events->SetFieldValue("EventTime", QTime(12 - i % 3, 30, 15, 125 * i));
            events->SetFieldValue("EventEnabled", i % 2 == 0);
            events->SetFieldValue("EventBegDate", QDate(2024, 2, 29));
            events->SetFieldValue("Data", QByteArray("\x00\x01\xff", 3) + QByteArray::number(i));
            events->Post();
            // Gives each event a stamp of its own, so a mixed-up stamp cannot go unnoticed.
            clock.advanceMs(1);
        }
        for (events->First(); !events->Eof(); events->Next()) {
            QStringList row;
            // The names come from the definition, so both engines list the columns in the same
            // order. The byte field is written in hex because its bytes need not be readable text.
            for (const QString& f : events->Definition()->fieldNames())
                row << f + '=' +
                           (f == "Data" ? QString::fromLatin1(events->AsBytes(f).toHex())
                                        : events->AsString(f));
            out << row.join(';');
        }
        // The first event at or after 11:00 is the one at 11:30:15.125, identity 2.
        events->FindNearest({QTime(11, 0)});
        out << events->AsString("EventID");
    };
    QStringList lite, pg;
    script(TDbDialect::SQLite, lite);
    script(TDbDialect::PostgreSQL, pg);
    // Without a server the second list has no rows to compare, so this is settled before the lists
    // meet.
    if (PgServer::instance().missing())
        CV_SKIP_MISSING_PEER(PgServer::instance().reason().toStdString());
    EXPECT_EQ(lite, pg);
    // Equal lists could still share one mistake, so these entries are also checked against fixed
    // values. Entry 0 is the result of the schema step and 1 and 2 are the action names and
    // identities; 3 to 7 are the five carts and 8 is the final list.
    EXPECT_EQ(lite.mid(3, 6),
              QStringList({"m100:0", "M200:0", "M100:9729", "m200:9729", "x1:0", "m100,M200,x1"}));
}
