// The schema: the registry and its definitions, and creating, verifying, evolving and
// restructuring stored tables on both engines.

#include "common/database/dbSchema.h"
#include "common/database/dbSession.h"
#include "common/database/sqlDialect.h"
#include "dbTestSupport.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace database;
using namespace database::test;

namespace {

// Runs a query and returns one string for each row, with the cells joined by a bar, so that a
// whole result can be compared at once: 1 and "Timer" become "1|Timer". NULL is spelled out to
// tell it from an empty text. A failed query marks the test as failed and returns the rows
// collected until then.
QStringList column(TDbSession& s, const QString& sql, const QVariantList& values = {}) {
    QStringList out;
    TDbError e;
    EXPECT_TRUE(s.exec(sql, values, &e, [&](const QSqlQuery& q) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join('|');
    })) << e.text.toStdString();
    return out;
}

} // namespace

TEST(SchemaRegistry, SevenTablesInOrderEachEndingWithTheRecordStamps) {
    EXPECT_EQ(GetSchemaVersion(), "6");
    EXPECT_EQ(registeredTables(),
              QStringList({"Actions", "Events", "ExtDevices", "LogData", "Music", "Tasks", "WorkStns"}));
    for (const QString& name : registeredTables()) {
        auto def = GetTableDictionary(name);
        ASSERT_TRUE(def) << name.toStdString();
        // Four is the least that leaves room for the identity in front and the three stamps at the
        // end, both checked below.
        ASSERT_GE(def->fields.size(), 4);
        // The last three names are cut off by position: Actions has eight fields, so its tail
        // starts at index 5.
        QStringList tail = def->fieldNames().mid(def->fields.size() - 3);
        EXPECT_EQ(tail, QStringList({"RecCreateDate", "RecEditDate", "RecEditBy"})) << name.toStdString();
        EXPECT_EQ(def->fields.first().type, TFieldType::AutoInc) << name.toStdString();
        // A new definition each time, equal to the one the schema keeps.
        EXPECT_EQ(def->definitionText(), registeredDefinition(name)->definitionText());
    }
    EXPECT_EQ(GetTableDictionary("NoSuchTable"), nullptr);
}

TEST(SchemaRegistry, DefinitionsHoldTheirKeysAndDefaults) {
    auto actions = GetTableDictionary("Actions");
    EXPECT_EQ(actions->fieldNames(), QStringList({"ActionID", "ActionName", "RelayNo", "ListID", "Data",
                                                  "RecCreateDate", "RecEditDate", "RecEditBy"}));
    const TIndexDef* name = actions->index("NameIdx");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->unique);
    // The index has two fields, of which just the first is compared as a text key.
    ASSERT_EQ(name->fields.size(), 2);
    EXPECT_TRUE(name->fields[0].textKey);
    EXPECT_FALSE(name->fields[1].textKey);
    EXPECT_EQ(actions->field("ActionName")->defaultValue, "<New>");
    // An empty default is a kind of its own, distinct from having no default, which is what
    // RecEditBy is checked for below.
    EXPECT_EQ(actions->field("ListID")->defaultKind, TDefaultKind::Empty);

    auto events = GetTableDictionary("Events");
    ASSERT_EQ(events->indexes.size(), 1);
    EXPECT_EQ(events->indexes[0].name, "TimeIdx");
    EXPECT_EQ(events->field("EventTime")->defaultKind, TDefaultKind::Now);

    auto devices = GetTableDictionary("ExtDevices");
    EXPECT_TRUE(devices->field("DeviceName")->required);
    EXPECT_EQ(devices->field("LockOut")->size, 32);

    auto music = GetTableDictionary("Music");
    // CartNo is a text key, and the last test shows the effect on stored rows: "m100" collides
    // with "M100". Misc is not part of such a key.
    EXPECT_TRUE(music->isTextKeyField("CartNo"));
    EXPECT_TRUE(music->isTextKeyField("Artist"));
    EXPECT_FALSE(music->isTextKeyField("Misc"));
    EXPECT_EQ(music->field("RecEditBy")->defaultKind, TDefaultKind::None);
}

// The tests run against the session of the dialect they are given and count on a database without
// tables at the start; one of them expects Tasks to be the sole table at its end.
class SchemaTest : public DialectTest {
protected:
    // An older form of a registered table.
    static TTableDef older(const QString& table, const std::function<void(TTableDef&)>& change) {
        // The change is made to a copy, so the registry keeps the form that the stored table is
        // later compared with.
        TTableDef def = *registeredDefinition(table);
        change(def);
        return def;
    }
};

TEST_P(SchemaTest, EmptyDatabaseIsReportedWhollyAndEvolvedInRegistryOrder) {
    // Verifying only reports: it names all seven tables as different and creates none, since the
    // evolving call below still finds each of them missing. Positions count from 1.
    QStringList positions, differences;
    EXPECT_FALSE(VerifyAllTables(
        *session, [&](const QString& t, int pos) { positions << t + '@' + QString::number(pos); },
        [&](const QString& t) { differences << t; }));
    EXPECT_EQ(differences, registeredTables());
    EXPECT_EQ(positions.first(), "Actions@1");
    EXPECT_EQ(positions.last(), "WorkStns@7");

    QStringList checks;
    TDbError e;
    ASSERT_TRUE(EvolveAllTables(
        *session, rmByName,
        [&](const QString& t, int pos, int r) { checks << QString("%1@%2=%3").arg(t).arg(pos).arg(r); }, {},
        {}, &e))
        << e.text.toStdString();
    // The number after the equals sign is the result of the check, 1 for a table that is not
    // there. A later test also shows 0 for an equal table and 2 for a different one.
    EXPECT_EQ(checks, QStringList({"Actions@1=1", "Events@2=1", "ExtDevices@3=1", "LogData@4=1", "Music@5=1",
                                   "Tasks@6=1", "WorkStns@7=1"}));
    EXPECT_EQ(session->tableNames(),
              QStringList({"Actions", "Events", "ExtDevices", "LogData", "Music", "Tasks", "WorkStns"}));
    EXPECT_TRUE(VerifyAllTables(*session, {}, {}));
}

TEST_P(SchemaTest, CreateAllTablesReportsEachTableInOrderAndRefusesToReplaceWithoutOverwrite) {
    QStringList calls;
    TDbError e;
    ASSERT_TRUE(CreateAllTables(
        *session, false, [&](const QString& t, int p) { calls << t + ':' + QString::number(p); }, &e))
        << e.text.toStdString();
    // The number passed here is 1 for each table, unlike the running position that EvolveAllTables
    // reports.
    EXPECT_EQ(calls, QStringList({"Actions:1", "Events:1", "ExtDevices:1", "LogData:1", "Music:1", "Tasks:1",
                                  "WorkStns:1"}));
    // This row serves as a marker: it is still there after the refused creation and gone after the
    // one that may overwrite.
    ASSERT_TRUE(session->exec("INSERT INTO \"WorkStns\" (\"WrkStnName\") VALUES (?)", {"Studio A"}, &e));

    EXPECT_FALSE(CreateTableFromSchema(*session, "WorkStns", false, &e));
    EXPECT_EQ(column(*session, "SELECT count(*) FROM \"WorkStns\""), QStringList{"1"});
    ASSERT_TRUE(CreateTableFromSchema(*session, "WorkStns", true, &e)) << e.text.toStdString();
    EXPECT_EQ(column(*session, "SELECT count(*) FROM \"WorkStns\""), QStringList{"0"});
    EXPECT_FALSE(CreateTableFromSchema(*session, "Nonsense", false, &e));
    EXPECT_EQ(e.code, DBERR_USAGE);
}

TEST_P(SchemaTest, EqualTableChecksZeroAndIsLeftAlone) {
    TDbError e;
    ASSERT_TRUE(CreateTableFromSchema(*session, "Tasks", false, &e));
    ASSERT_TRUE(
        session->exec("INSERT INTO \"Tasks\" (\"TaskName\", \"TaskType\") VALUES (?, ?)", {"Timer", 8}, &e));
    // The definition text taken before and after the checks shows that CheckTable just looks. The
    // row and its identity must be unchanged as well.
    QString before = storedDefinitionText(*session, "Tasks");
    EXPECT_EQ(CheckTable(*session, "Tasks", &e), ctEqual);
    EXPECT_EQ(CheckTable(*session, "Music", &e), ctMissing);
    EXPECT_EQ(storedDefinitionText(*session, "Tasks"), before);
    EXPECT_EQ(column(*session, "SELECT \"TaskID\", \"TaskName\" FROM \"Tasks\""), QStringList{"1|Timer"});
}

TEST_P(SchemaTest, OlderActionsTableGainsListIdAndKeepsEveryRowAndItsCounter) {
    TDbError e;
    TTableDef old = older("Actions", [](TTableDef& d) { d.removeField("ListID"); });
    ASSERT_TRUE(createTableFromDefinition(*session, old, false, &e)) << e.text.toStdString();
    const char* insert =
        "INSERT INTO \"Actions\" (\"ActionName\", \"RelayNo\", \"Data\", \"RecEditBy\") VALUES (?, ?, ?, ?)";
    ASSERT_TRUE(session->exec(insert, {"Top of hour", 3, QByteArray("Timer : x = 1\r\n"), "alice"}, &e));
    ASSERT_TRUE(session->exec(insert, {"News", -1, QByteArray(), "bob"}, &e));
    // This row gets identity 3 and is deleted at once, so the counter stands higher than the
    // highest identity left, which is 2. A restructuring that set the counter from the remaining
    // rows would hand out 3 again.
    ASSERT_TRUE(session->exec(insert, {"Gone", 9, QByteArray(), "carol"}, &e));
    ASSERT_TRUE(session->exec("DELETE FROM \"Actions\" WHERE \"ActionName\" = ?", {"Gone"}, &e));
    // The creation date is included so that copied rows which were stamped anew would show up as
    // different. The order is given because SQL promises none without it.
    QStringList before = column(*session, "SELECT \"ActionID\", \"ActionName\", \"RelayNo\", \"RecEditBy\", "
                                          "\"RecCreateDate\" FROM \"Actions\" ORDER BY \"ActionID\"");
    EXPECT_EQ(CheckTable(*session, "Actions", &e), ctDifferent);

    QStringList progress;
    ASSERT_TRUE(RestructureTable(
        *session, "Actions", rmByName, {},
        [&](const QString& t, int p) { progress << t + ':' + QString::number(p); }, &e))
        << e.text.toStdString();
    EXPECT_EQ(CheckTable(*session, "Actions", &e), ctEqual);
    // Three reports come from one successful run, in rising order, and the last one is 90 and not
    // 100.
    EXPECT_EQ(progress, QStringList({"Actions:10", "Actions:60", "Actions:90"}));
    EXPECT_EQ(
        column(*session,
               "SELECT \"ActionID\", \"ActionName\", \"RelayNo\", \"RecEditBy\", \"RecCreateDate\" FROM "
               "\"Actions\" ORDER BY \"ActionID\""),
        before);
    // Both kept rows predate the field and have nothing to copy into it.
    EXPECT_EQ(column(*session, "SELECT \"ListID\" FROM \"Actions\""), QStringList({"NULL", "NULL"}));
    QStringList data;
    // The stored task list is read on its own to show that its bytes, the line end included, came
    // through the copy unchanged.
    session->exec("SELECT \"Data\" FROM \"Actions\" WHERE \"ActionID\" = ?", {1}, &e,
                  [&](const QSqlQuery& q) { data << q.value(0).toString(); });
    EXPECT_EQ(data, QStringList{"Timer : x = 1\r\n"});

    // The counter goes on after the highest identity ever given (the deleted row's 3).
    ASSERT_TRUE(session->exec(insert, {"Weather", 1, QByteArray(), "dan"}, &e));
    EXPECT_EQ(column(*session, "SELECT max(\"ActionID\") FROM \"Actions\""), QStringList{"4"});
}

TEST_P(SchemaTest, FieldMissingFromTheNewFormLosesItsDataUnlessTheCallbackNamesATarget) {
    TDbError e;
    TTableDef old = older("Tasks", [](TTableDef& d) {
        // With the new name the field has no counterpart in the registered form, so copying by
        // name alone would lose its contents.
        d.fields[d.fieldIndex("TaskName")].name = "TaskTitle";
        d.indexes.removeAt(1); // the name index used the old field
        d.addField("Scratch", TFieldType::ShortString, 20);
    });
    ASSERT_TRUE(createTableFromDefinition(*session, old, false, &e)) << e.text.toStdString();
    ASSERT_TRUE(
        session->exec("INSERT INTO \"Tasks\" (\"TaskTitle\", \"TaskType\", \"Scratch\") VALUES (?, ?, ?)",
                      {"Set clock", 2, "old notes"}, &e));
    QStringList offered;
    // The callback is asked only about old fields that the new form lacks, here two of them. Its
    // answer names the field to fill: "Set clock" moves from TaskTitle to TaskName, while Scratch
    // gets no target and its notes are dropped.
    ASSERT_TRUE(RestructureTable(
        *session, "Tasks", rmByName,
        [&](const QString& t, const QString& f) {
            offered << t + '.' + f;
            return f == "TaskTitle" ? QStringLiteral("TaskName") : QString();
        },
        {}, &e))
        << e.text.toStdString();
    EXPECT_EQ(offered, QStringList({"Tasks.TaskTitle", "Tasks.Scratch"}));
    // The columns must match the registered ones in order too, and the scratch field must be gone.
    EXPECT_EQ(session->columnNames("Tasks"), registeredDefinition("Tasks")->fieldNames());
    EXPECT_EQ(column(*session, "SELECT \"TaskName\", \"TaskType\" FROM \"Tasks\""),
              QStringList{"Set clock|2"});
}

TEST_P(SchemaTest, RestructureThatFailsLeavesTheOldTableWhole) {
    TDbError e;
    // An older Tasks without the required TaskType: its rows cannot fill the new form.
    TTableDef old = older("Tasks", [](TTableDef& d) { d.removeField("TaskType"); });
    ASSERT_TRUE(createTableFromDefinition(*session, old, false, &e));
    ASSERT_TRUE(session->exec("INSERT INTO \"Tasks\" (\"TaskName\") VALUES (?)", {"Orphan"}, &e));
    QString oldText = storedDefinitionText(*session, "Tasks");

    // The row has no value for the required TaskType and no callback offers one, so the copy fails
    // after the work has begun. The checks that follow show that nothing of it remains.
    EXPECT_FALSE(RestructureTable(*session, "Tasks", rmByName, {}, {}, &e));
    EXPECT_EQ(e.code, DBERR_REQUIRED) << e.text.toStdString();
    // A transaction left open would swallow the work that the caller does next on this session.
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(session->columnNames("Tasks"), old.fieldNames());
    EXPECT_EQ(storedDefinitionText(*session, "Tasks"), oldText);
    EXPECT_EQ(column(*session, "SELECT \"TaskID\", \"TaskName\" FROM \"Tasks\""), QStringList{"1|Orphan"});
    // Finding Tasks alone shows that no half-filled helper table was left behind.
    EXPECT_EQ(session->tableNames(), QStringList{"Tasks"});
    EXPECT_EQ(CheckTable(*session, "Tasks", &e), ctDifferent);
}

TEST_P(SchemaTest, ByPositionTheNthOldFieldFillsTheNthNewOne) {
    TDbError e;
    // Just the names change, not the number or order of the fields, so positions still correspond.
    // The indexes are cleared because they refer to the old names.
    TTableDef old = older("WorkStns", [](TTableDef& d) {
        d.fields[0].name = "StnKey";
        d.fields[1].name = "StnLabel";
        d.indexes.clear();
    });
    ASSERT_TRUE(createTableFromDefinition(*session, old, false, &e));
    ASSERT_TRUE(session->exec("INSERT INTO \"WorkStns\" (\"StnLabel\", \"RecEditBy\") VALUES (?, ?)",
                              {"Booth", "x"}, &e));
    // Matched by name, the two renamed fields would find no target. By position StnKey fills
    // WrkStnID and StnLabel fills WrkStnName, while RecEditBy keeps both its name and its place.
    ASSERT_TRUE(RestructureTable(*session, "WorkStns", rmByPosition, {}, {}, &e)) << e.text.toStdString();
    EXPECT_EQ(column(*session, "SELECT \"WrkStnID\", \"WrkStnName\", \"RecEditBy\" FROM \"WorkStns\""),
              QStringList{"1|Booth|x"});
}

TEST_P(SchemaTest, EvolveCreatesWhatIsMissingAndRestructuresWhatDiffers) {
    TDbError e;
    // The setup mixes all three states: Events is equal, Music lacks a field, and the other five
    // tables do not exist.
    ASSERT_TRUE(CreateTableFromSchema(*session, "Events", false, &e));
    ASSERT_TRUE(createTableFromDefinition(
        *session, older("Music", [](TTableDef& d) { d.removeField("Misc"); }), false, &e));
    ASSERT_TRUE(
        session->exec("INSERT INTO \"Music\" (\"CartNo\", \"Title\") VALUES (?, ?)", {"M100", "Song"}, &e));
    QStringList checks;
    ASSERT_TRUE(EvolveAllTables(
        *session, rmByName, [&](const QString& t, int, int r) { checks << t + '=' + QString::number(r); }, {},
        {}, &e))
        << e.text.toStdString();
    // The numbers are the states found before any work on the table: Music is reported as 2 and is
    // then restructured, keeping its row with NULL in the added field.
    EXPECT_EQ(checks, QStringList({"Actions=1", "Events=0", "ExtDevices=1", "LogData=1", "Music=2", "Tasks=1",
                                   "WorkStns=1"}));
    EXPECT_TRUE(VerifyAllTables(*session, {}, {}));
    EXPECT_EQ(column(*session, "SELECT \"CartNo\", \"Title\", \"Misc\" FROM \"Music\""),
              QStringList{"M100|Song|NULL"});
    // The unique cart index is back, ignoring case.
    EXPECT_FALSE(session->exec("INSERT INTO \"Music\" (\"CartNo\") VALUES (?)", {"m100"}, &e));
    EXPECT_EQ(e.code, DBERR_KEYVIOL);
}

// Each test of the suite runs once for each dialect. The suite name must be that of the fixture
// class, as this is what connects the values to the tests.
INSTANTIATE_TEST_SUITE_P(Dialects, SchemaTest, ::testing::Values(TDbDialect::SQLite, TDbDialect::PostgreSQL),
                         dialectLabel);
