// TDMNexus: activation of the embedded engine and of a remote PostgreSQL server with its
// fallback, the server list and choice, the module's lines and report, the stored password, and
// the module's table components.

#include "common/database/DMNexus.h"
#include "common/database/dbSchema.h"
#include "common/database/recordStamps.h"
#include "common/database/storedPassword.h"
#include "common/eventlog/pvLogThread.h"
#include "common/programFolder.h"
#include "common/settings/pvIniFile.h"
#include "dbTestSupport.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "tests/support/pgServerTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <thread>

using namespace database;
using namespace database::test;

namespace {

// Each expected line appears, in this order, among the lines.
::testing::AssertionResult inOrder(const QStringList& lines, const QStringList& expected) {
    // The index where the search for the next expected line begins. Other lines may lie between
    // the matches: among A, B, C the expectation A, C holds, but C, A fails because the search for
    // A starts behind C.
    int at = 0;
    for (const QString& e : expected) {
        int found = -1;
        for (int i = at; i < lines.size() && found < 0; ++i)
            if (lines[i] == e)
                found = i;
        if (found < 0)
            return ::testing::AssertionFailure()
                   << "missing or out of order: \"" << e.toStdString() << "\" in\n"
                   << lines.join('\n').toStdString();
        // Stepping past the match means that a line expected twice must also have been logged
        // twice.
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

// A file that cannot be opened reads as empty, and a check that some text is absent then passes.
// The test that searches the engine log for the password therefore also requires the log to have
// content.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test gets its own program folder, settings path, log writer and module. The module is
// created but not activated, so that a test can first write the settings which activation is going
// to read.
class NexusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(home.isValid());
        ini = home.path() + "/Corvane.ini";
        // lines() takes the entries out of the queue itself, so no writer thread should be
        // emptying it at the same time.
        writer.BeginWithoutThread();
        platform::setDialogService(&dialogs);
        nexus = std::make_unique<TDMNexus>();
        nexus->LogThread = &writer;
        nexus->DBIniFileName = ini;
    }
    void TearDown() override {
        // The module goes first, while the writer and the dialog service it may use still exist.
        // The global service pointer is cleared next, before the dialogs member it points to is
        // destroyed with the fixture.
        nexus.reset();
        platform::setDialogService(nullptr);
    }
    // The module's lines since the last call, without stamp and source.
    QStringList lines() {
        QStringList out;
        QString line;
        const QString tag = "[DMNexus   ] ";
        while (writer.Queue() && writer.Queue()->PopFromQueue(line)) {
            // Entries without the tag come from other sources. They have been popped by now, so
            // they are gone for later calls as well.
            int at = line.indexOf(tag);
            if (at >= 0)
                out << line.mid(at + tag.size());
        }
        // The queue is empty after each call, so the collected lines are kept for tests that must
        // search everything read so far.
        all << out;
        return out;
    }
    // A failed assertion in a helper leaves just the helper; the calling test is marked as failed
    // but goes on. The same holds for setLogin.
    void setIni(const QString& section, const QString& key, const QString& value) {
        ASSERT_TRUE(settings::TpvIniFile(ini).WriteString(section, key, value));
    }
    QString readIni(const QString& section, const QString& key) {
        return settings::TpvIniFile(ini).ReadString(section, key, QString());
    }
    // The list is stored as a count and numbered entries that start at zero with two digits. Two
    // names give ServerCount 2, RemoteServer_00 and RemoteServer_01.
    void setServerList(const QStringList& names) {
        setIni("DBServerList", "ServerCount", QString::number(names.size()));
        for (int i = 0; i < names.size(); ++i)
            setIni("DBServerList", QString::asprintf("RemoteServer_%2.2d", i), names[i]);
    }
    // The flag chooses which stored form the module will meet: the protected text, or the clear
    // text that activation has to convert.
    void setLogin(const QString& password, bool protect) {
        setIni("Database", "DefRemSrvrUserName", PgServer::User);
        QString stored = password;
        if (protect) {
            ASSERT_TRUE(protectPassword(password, ini, stored));
        }
        setIni("Database", "DefRemSrvrPassword", stored);
    }
    // The empty third argument leaves the local server name to its default. The message is filled
    // on success as well as on failure, which is why tests compare it in both cases and print it
    // when an activation fails.
    bool activate(const QString& remote, bool local, bool allowRemote = false) {
        return nexus->fActivateDatabase(remote, local, QString(), allowRemote, message);
    }

    // Members are destroyed in reverse order, so the folder comes first in order to outlive
    // everything that may still have files open in it.
    testsupport::ProgramFolder home;
    QString ini;
    eventlog::TpvLogThread writer;
    platform::HeadlessDialogService dialogs;
    std::unique_ptr<TDMNexus> nexus;
    QString message;
    QStringList all;
};

#define PG_OR_SKIP() CV_REQUIRE_PG_SERVER()

TEST_F(NexusTest, EmbeddedStartOnAnEmptyFolderCreatesTheTablesAndOpensEveryComponent) {
    // The local flag wins over the remote name: the name given here must have no effect at all.
    ASSERT_TRUE(activate("ignored.example:5432", true)) << message.toStdString();
    EXPECT_EQ(message, "Local database engine started.");
    EXPECT_TRUE(nexus->LocalEngineActive());
    EXPECT_TRUE(nexus->DatabaseActive());
    QString data = home.path() + "/Data/";
    QStringList got = lines();
    // The order explains the report of 0 tables: it is written once the engine has started but
    // before the tables are created, and the creation line follows the end of the report.
    EXPECT_TRUE(inOrder(
        got, {"Remote Administration disabled. [fStartNxLocalEngine]", "Local database engine started.",
              "--- Start Database Property Report [fStartNxLocalEngine] ---", "DB Transport inactive.",
              "DB Transport Data Compression: 0 = No Compression.", "DB Local Server Name: Corvane",
              "DB Local AliasName: Corvane", "DB Local AliasPath: " + data, "DB event logging disabled.",
              "DB Alias count: 1", "DB Alias 1: Corvane", "DB Corvane has 0 tables.",
              "--- End Database Property Report [fStartNxLocalEngine] ---",
              "Creating database tables. Table version: 6"}));
    EXPECT_FALSE(got.join('\n').contains("remote server")); // no remote start was tried
    EXPECT_TRUE(QFileInfo::exists(data + "Corvane.db"));
    EXPECT_TRUE(QFileInfo(home.path() + "/TempData").isDir());
    for (TDbTable* t :
         {&nexus->nxTblTasks, &nexus->nxTblExtDevices, &nexus->nxTblActions, &nexus->nxTblWrkStns,
          &nexus->nxTblEvents, &nexus->nxTblLogData, &nexus->nxTblMusicData, &nexus->nxTblActionsSearch})
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
    // Eight components are open above on seven stored tables, so two of them must share a table.
    EXPECT_EQ(nexus->nxSessionMain.tableNames().size(), 7);
}

TEST_F(NexusTest, MatchingTablesAreUpToDateAndAnOlderOneIsRestructuredKeepingItsRows) {
    // The same folder is activated three times: empty, then with matching tables, then with an
    // Actions table that lacks a field. Each pass uses a new module, as after a program restart.
    ASSERT_TRUE(activate("", true));
    ASSERT_TRUE(nexus->nxTblActions.Insert());
    nexus->nxTblActions.SetFieldValue("ActionName", "Legal ID");
    ASSERT_TRUE(nexus->nxTblActions.Post());
    // The new module is built before the assignment destroys the old one. It is not activated
    // until the old one is gone, and it needs its log writer and settings name set again.
    nexus = std::make_unique<TDMNexus>();
    nexus->LogThread = &writer;
    nexus->DBIniFileName = ini;
    // This discards what the first activation logged, so that the checks below see the second one
    // alone.
    lines();
    ASSERT_TRUE(activate("", true));
    QStringList got = lines();
    EXPECT_TRUE(got.contains("Database tables are up-to-date. Version: 6"));
    EXPECT_FALSE(got.join('\n').contains("Restructuring"));
    // The module must let go of its database before the session below replaces a table in it.
    nexus.reset();

    // The Actions table of an older version, without ListID.
    {
        TDbSession s(TDbEngine::embedded(home.path() + "/Data/"));
        ASSERT_TRUE(s.Open());
        // This is a copy, so removing the field leaves the registered definition as it is, and the
        // next activation finds a difference.
        TTableDef old = *registeredDefinition("Actions");
        old.removeField("ListID");
        TDbError e;
        // Overwriting drops the stored Actions table together with the "Legal ID" row. That is why
        // exactly one record, "Sweeper", is expected after the restructuring.
        ASSERT_TRUE(createTableFromDefinition(s, old, true, &e)) << e.text.toStdString();
        ASSERT_TRUE(s.exec("INSERT INTO \"Actions\" (\"ActionName\", \"RelayNo\") VALUES (?, ?)",
                           {"Sweeper", 4}, &e));
    }
    nexus = std::make_unique<TDMNexus>();
    nexus->LogThread = &writer;
    nexus->DBIniFileName = ini;
    ASSERT_TRUE(activate("", true));
    EXPECT_TRUE(lines().contains("Restructuring database tables. Updating to v 6"));
    ASSERT_EQ(nexus->nxTblActions.RecordCount(), 1);
    EXPECT_EQ(nexus->nxTblActions.AsString("ActionName"), "Sweeper");
    EXPECT_EQ(nexus->nxTblActions.AsInteger("RelayNo"), 4);
    // The old row has no value for the added field, so it stays NULL instead of getting an
    // invented one.
    EXPECT_TRUE(nexus->nxTblActions.IsNull("ListID"));
    EXPECT_TRUE(VerifyAllTables(nexus->nxSessionMain, {}, {}));
}

TEST_F(NexusTest, RemoteConnectionsOfTheEmbeddedEngineAreLoggedWithThePostgreSqlAdvice) {
    ASSERT_TRUE(nexus->fActivateDatabase("", true, "StudioDB", true, message));
    QStringList got = lines();
    ASSERT_TRUE(inOrder(got, {"Remote Administration enabled. [fStartNxLocalEngine]"}));
    // The advice is expected directly after this line, so its position is needed. value() gives an
    // empty string past the end of the list, which fails the check instead of stopping the
    // program.
    int at = int(got.indexOf("Remote Administration enabled. [fStartNxLocalEngine]"));
    EXPECT_TRUE(got.value(at + 1).contains("PostgreSQL server")) << got.value(at + 1).toStdString();
    EXPECT_TRUE(got.contains("DB Local Server Name: StudioDB"));
    EXPECT_TRUE(got.contains("DB Transport RespondToBroadcasts = FALSE."));
    EXPECT_EQ(nexus->LocalServerName(), "StudioDB");
}

TEST_F(NexusTest, UnreachableRemoteServerWithNoAnsweringServersEndsInTheEmbeddedEngine) {
    QString dead = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    // Neither entry can answer: the first is the dead port itself and the second is no usable host
    // name. The list shrinks to 0 names, and activation goes on to the embedded engine with
    // nothing to choose from.
    setServerList({dead, "* Unknown Server *"});
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(activate(dead, false)) << message.toStdString();
    EXPECT_LT(clock.elapsed(), 8000); // a refused connection is an answer; nobody waits out the time-out
    EXPECT_TRUE(nexus->LocalEngineActive());
    EXPECT_TRUE(nexus->DatabaseActive());
    EXPECT_EQ(message, "Local database engine started.");
    EXPECT_TRUE(inOrder(
        lines(), {"Unable to connect to remote server " + dead, "Getting list of available remote servers.",
                  "0 server names retrieved. [fGetNXServerNameList]",
                  "Remote Administration disabled. [fStartNxLocalEngine]", "Local database engine started.",
                  "Creating database tables. Table version: 6"}));
}

TEST_F(NexusTest, RemoteServerWithAProtectedPasswordServesTheTablesAndThePasswordStaysHidden) {
    PG_OR_SKIP();
    setLogin(PgServer::Password, true);
    // Logging is switched on before activation so that the engine log covers the login too, the
    // moment when the password is in use.
    nexus->pSetupNexusDBLogging(true, false);
    nexus->DBVerbose = true;
    QString server = PgServer::instance().serverName();
    ASSERT_TRUE(activate(server, false)) << message.toStdString();
    EXPECT_FALSE(nexus->LocalEngineActive());
    EXPECT_TRUE(nexus->DatabaseActive());
    EXPECT_EQ(nexus->TransportServerName(), server);
    EXPECT_EQ(nexus->ServerEngine()->dialect(), TDbDialect::PostgreSQL);
    QStringList got = lines();
    // The alias path is empty for a remote server, as no local data folder is involved. The table
    // creation line comes last because the tables are made through the connection that has just
    // been reported.
    EXPECT_TRUE(
        inOrder(got, {"Database event logging enabled. [pSetupNexusDBLogging]",
                      "CommandHandler event logging disabled. [pSetupNexusDBLogging]",
                      "Connected to remote server " + server, "Database activated.",
                      "--- Start Database Property Report [fStartNxRemoteEngine] ---", "DB Transport active.",
                      "DB Transport Server RunTimeName: " + server, "DB Transport Server Name: " + server,
                      "DB Transport Mode: nxtmSend.",
                      "DB Local AliasPath: ", "DB event logging enabled. File: " + nexus->EngineLogFileName(),
                      "--- End Database Property Report [fStartNxRemoteEngine] ---",
                      "Creating database tables. Table version: 6"}));
    // The missing local file shows that the embedded engine was not started alongside the remote
    // one.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Data/Corvane.db"));
    EXPECT_EQ(nexus->nxSessionMain.tableNames().size(), 7);

    ASSERT_TRUE(nexus->nxTblWrkStns.Insert());
    nexus->nxTblWrkStns.SetFieldValue("WrkStnName", "Studio B");
    ASSERT_TRUE(nexus->nxTblWrkStns.Post());
    // The edit stamp is filled in on the remote engine as well, without the test setting the
    // field.
    EXPECT_EQ(nexus->nxTblWrkStns.AsString("RecEditBy"), currentUserName());

    QByteArray secret = PgServer::Password;
    // The lines have already been taken from the queue, so the search goes through the collected
    // ones.
    EXPECT_FALSE(all.join('\n').toUtf8().contains(secret));
    EXPECT_FALSE(fileBytes(nexus->EngineLogFileName()).contains(secret));
    EXPECT_FALSE(fileBytes(ini).contains(secret));
    // An empty log would let the search for the password pass without having searched anything.
    EXPECT_FALSE(fileBytes(nexus->EngineLogFileName()).isEmpty());
}

TEST_F(NexusTest, ClearTextPasswordOfAnOlderFileLogsInAndIsStoredProtected) {
    PG_OR_SKIP();
    // The password is written in clear text and no key exists yet, so the key file examined below
    // can come from the activation alone.
    setLogin(PgServer::Password, false);
    ASSERT_TRUE(activate(PgServer::instance().serverName(), false)) << message.toStdString();
    EXPECT_FALSE(nexus->LocalEngineActive());
    QString stored = readIni("Database", "DefRemSrvrPassword");
    EXPECT_TRUE(isProtectedPassword(stored));
    QString back;
    // Turning the stored text back proves that the conversion kept the password itself and did not
    // just replace the entry with something that looks protected.
    ASSERT_TRUE(unprotectPassword(stored, ini, back));
    EXPECT_EQ(back, PgServer::Password);
    EXPECT_FALSE(fileBytes(ini).contains(PgServer::Password));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(passwordKeyFile(ini)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(lines().join('\n').contains("stored protected now"));
}

TEST_F(NexusTest, RefusedLoginFallsBackToTheEmbeddedEngineWithoutShowingThePassword) {
    PG_OR_SKIP();
    setLogin("not-the-password", true);
    ASSERT_TRUE(activate(PgServer::instance().serverName(), false)) << message.toStdString();
    EXPECT_TRUE(nexus->LocalEngineActive());
    QStringList got = lines();
    // The server is reached first and refuses the login afterwards, so both the connected line and
    // the failure appear before the fallback.
    EXPECT_TRUE(inOrder(got, {"Connected to remote server " + PgServer::instance().serverName(),
                              "Unable to activate database", "Local database engine started."}));
    // The line after the failure carries the reason. Its wording is left open and just the routine
    // name at its end is checked.
    int at = int(got.indexOf("Unable to activate database"));
    EXPECT_TRUE(got.value(at + 1).endsWith("[fStartNxRemoteEngine]")) << got.value(at + 1).toStdString();
    EXPECT_FALSE(got.join('\n').contains("not-the-password"));
}

TEST_F(NexusTest, ServerWithoutTheCorvaneDatabaseIsReportedAndNotReplaced) {
    PG_OR_SKIP();
    // The server still answers and the login is right, but the database is gone. Unlike a refused
    // login this must not end in the embedded engine, where the operator would go on working with
    // other data.
    ASSERT_TRUE(PgServer::instance().dropDatabase());
    setLogin(PgServer::Password, true);
    EXPECT_FALSE(activate(PgServer::instance().serverName(), false));
    EXPECT_EQ(message,
              "Database Corvane does not exist.\r\nContact your administrator to correct the problem.");
    EXPECT_FALSE(nexus->DatabaseActive());
    EXPECT_FALSE(nexus->LocalEngineActive());
    // The log gets the first sentence alone, while the message for the operator adds the advice on
    // a second line.
    EXPECT_TRUE(lines().contains("Database Corvane does not exist."));
}

TEST_F(NexusTest, OperatorPicksAnAnsweringServerFromTheListAndMakesItTheDefault) {
    PG_OR_SKIP();
    QString pg = PgServer::instance().serverName();
    QString dead = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    // The dead server comes first in the list but is not offered: the log below counts 1 name out
    // of these two.
    setServerList({dead, pg});
    setLogin(PgServer::Password, true);
    // The preset names the server by its text and ticks the box. The tick is what makes the module
    // write the choice back as the default remote server.
    dialogs.presets().add("Select DB Server", pg + "|checked");
    QStringList asked;
    platform::setDialogObserver([&](const QString& m, const QString& a) { asked << m + " -> " + a; });
    ASSERT_TRUE(activate(dead, false)) << message.toStdString();
    // The observer refers to the local list, so it has to be removed before that list goes out of
    // scope.
    platform::setDialogObserver({});
    EXPECT_FALSE(nexus->LocalEngineActive());
    EXPECT_EQ(asked, QStringList{"Select DB Server -> " + pg + "|checked"});
    EXPECT_EQ(readIni("Database", "DefRemoteServer"), pg);
    EXPECT_TRUE(inOrder(
        lines(), {"Unable to connect to remote server " + dead, "Getting list of available remote servers.",
                  "1 server names retrieved. [fGetNXServerNameList]", "User selected db server: " + pg,
                  "Default remote server updated to: " + pg, "DB Transport Server Name: " + pg}));
}

TEST_F(NexusTest, UnansweredServerChoiceEndsInTheEmbeddedEngine) {
    PG_OR_SKIP();
    // One server answers, so there is something to choose from, and the embedded engine can be
    // reached here only through the unanswered dialog. No login is stored because no server gets
    // chosen.
    setServerList({PgServer::instance().serverName()});
    // No preset answer: the headless dialog cancels, as the window does when its time runs out.
    ASSERT_TRUE(activate(QString(), false));
    EXPECT_TRUE(nexus->LocalEngineActive());
    QStringList got = lines();
    EXPECT_TRUE(
        inOrder(got, {"Getting list of available remote servers.",
                      "1 server names retrieved. [fGetNXServerNameList]", "Local database engine started."}));
    EXPECT_FALSE(got.join('\n').contains("User selected db server"));
    EXPECT_TRUE(readIni("Database", "DefRemoteServer").isEmpty());
}

TEST_F(NexusTest, ModuleTablesStampRecordsAndComputeTheirLookupAndTextFields) {
    // Time stands still at 6:00 on 4 November 2024, so stamps can be compared with the clock
    // itself instead of with a span of time.
    platform::ManualClock clock(platform::EncodeDate(2024, 11, 4) + platform::EncodeTime(6, 0, 0, 0));
    platform::ScopedClock use(clock);
    ASSERT_TRUE(activate("", true));
    TDbTable& actions = nexus->nxTblActions;
    ASSERT_TRUE(actions.Insert());
    actions.SetFieldValue("ActionName", "Station ID");
    ASSERT_TRUE(actions.Post());
    int actionId = actions.AsInteger("ActionID");
    EXPECT_DOUBLE_EQ(actions.AsDateTime("RecCreateDate"), clock.now());

    TDbTable& events = nexus->nxTblEvents;
    ASSERT_TRUE(events.Insert());
    events.SetFieldValue("EventActionID", actionId);
    ASSERT_TRUE(events.Post());
    // The description is looked up in Actions through the stored id; the test never sets it. The
    // id 999 below belongs to no action, and that record is still posted, with an empty
    // description.
    EXPECT_EQ(events.AsString("EventActionDesc"), "Station ID");
    ASSERT_TRUE(events.Insert());
    events.SetFieldValue("EventActionID", 999);
    ASSERT_TRUE(events.Post());
    EXPECT_EQ(events.AsString("EventActionDesc"), "");

    TDbTable& logData = nexus->nxTblLogData;
    QByteArray big(200000, 'x');
    // Types 0 and 1 have a text and 5 has none, so the three records cover both outcomes of the
    // computed field.
    for (int type : {0, 1, 5}) {
        ASSERT_TRUE(logData.Insert());
        logData.SetFieldValue("DataType", type);
        logData.SetFieldValue("LogDate", QDate(2024, 11, 4));
        logData.SetFieldValue("Data01", big);
        ASSERT_TRUE(logData.Post()) << logData.LastError().text.toStdString();
    }
    // FindKey takes its values in the field order of the chosen index, here the date and then the
    // type, so the index must be selected before the searches below.
    ASSERT_TRUE(logData.SetIndexName("IdxLogDate"));
    ASSERT_TRUE(logData.FindKey({QDate(2024, 11, 4), 1}));
    EXPECT_EQ(logData.AsString("DataTypeText"), "Saved Status");
    EXPECT_EQ(logData.AsBytes("Data01"), big); // read when asked for
    ASSERT_TRUE(logData.FindKey({QDate(2024, 11, 4), 0}));
    EXPECT_EQ(logData.AsString("DataTypeText"), "Log Splice");
    ASSERT_TRUE(logData.FindKey({QDate(2024, 11, 4), 5}));
    EXPECT_EQ(logData.AsString("DataTypeText"), "");

    TDbTable& devices = nexus->nxTblExtDevices;
    // The ports cover none, one inside the range, the highest one that has a text, and one beyond
    // it.
    for (int port : {0, 3, 8, 12}) {
        ASSERT_TRUE(devices.Insert());
        devices.SetFieldValue("DeviceName", QString("Port %1").arg(port));
        devices.SetFieldValue("DeviceType", 1);
        devices.SetFieldValue("DevicePort", port);
        ASSERT_TRUE(devices.Post());
    }
    QStringList ports;
    for (devices.First(); !devices.Eof(); devices.Next())
        ports << devices.AsString("PortString");
    EXPECT_EQ(ports, QStringList({"<None>", "COM3", "COM8", ""}));
    EXPECT_EQ(nexus->DSExtDevices.rowCount(), 4);
    // Rows count from 0, so row 1 is the second device, the one on port 3. The column is found by
    // name, which keeps the check independent of the field order.
    EXPECT_EQ(
        nexus->DSExtDevices.data(nexus->DSExtDevices.index(1, nexus->DSExtDevices.columnOf("PortString"))),
        QVariant("COM3"));

    // The posts to the four other tables above have left this time alone; it belongs to changes of
    // the music table.
    EXPECT_EQ(nexus->MusicChangedAt, 0.0);
    // Moving the clock by five seconds makes the expected time differ from that of the earlier
    // posts.
    clock.advanceMs(5000);
    ASSERT_TRUE(nexus->nxTblMusicData.Insert());
    nexus->nxTblMusicData.SetFieldValue("CartNo", "M001");
    ASSERT_TRUE(nexus->nxTblMusicData.Post());
    EXPECT_DOUBLE_EQ(nexus->MusicChangedAt, clock.now());
}

TEST_F(NexusTest, WorkerThreadOpensItsOwnSessionOnTheModulesEngine) {
    ASSERT_TRUE(activate("", true));
    // The engine and names are copied before the thread starts, so the worker does not touch the
    // module. It needs a session of its own because a Qt database connection may be used only in
    // the thread that created it.
    auto engine = nexus->ServerEngine();
    QString alias = nexus->AliasName(), path = nexus->AliasPath();
    QString result;
    std::thread worker([&] {
        TDbSession own(engine, alias, path);
        TDbError e;
        // A failure to open puts its text into result, which the main thread reads only after
        // join(). The early return further down leaves result empty, and that fails the comparison
        // as well.
        if (!own.Open(&e)) {
            result = e.text;
            return;
        }
        TDbTable tasks("nxTblTasks", "Tasks", &own);
        // This table is not one of the module's, so the stamping has to be attached here. Without
        // it the check of RecEditBy at the end would find no user name.
        tasks.BeforePost = stampRecord;
        if (!tasks.SetIndexName("IDIdx") || !tasks.Open() || !tasks.Insert())
            return;
        tasks.SetFieldValue("TaskName", "Worker task");
        tasks.SetFieldValue("TaskType", 0);
        result = tasks.Post() ? QStringLiteral("posted") : tasks.LastError().text;
    });
    worker.join();
    EXPECT_EQ(result, "posted");
    // The module opened its table before the worker added the row and has to read it again. The
    // key is 1 because this is the first task in a new table.
    ASSERT_TRUE(nexus->nxTblTasks.Refresh());
    ASSERT_TRUE(nexus->nxTblTasks.FindKey({1}));
    EXPECT_EQ(nexus->nxTblTasks.AsString("TaskName"), "Worker task");
    EXPECT_EQ(nexus->nxTblTasks.AsString("RecEditBy"), currentUserName());
}

TEST_F(NexusTest, LoggingSwitchAndSettingsWithoutAFileName) {
    nexus->pSetupNexusDBLogging(true, true);
    // Switching on writes two lines, one for each kind of logging, but switching off writes a
    // single one, even though the second argument is still true.
    nexus->pSetupNexusDBLogging(false, true);
    nexus->DBIniFileName.clear();
    // Without a file name the answer is an empty text and not the default "x" passed in. The
    // refusal is logged instead.
    EXPECT_EQ(nexus->DBReadIni("Database", "DefRemoteServer", "x"), "");
    nexus->DBWriteIni("Database", "DefRemoteServer", "x");
    EXPECT_EQ(lines(), QStringList({"Database event logging enabled. [pSetupNexusDBLogging]",
                                    "CommandHandler event logging enabled. [pSetupNexusDBLogging]",
                                    "Database event logging disabled. [pSetupNexusDBLogging]",
                                    "No ini filename, read ini entry aborted.",
                                    "No ini filename, write ini entry aborted."}));
    // Without a writer a log call simply drops its text, so the module can be used before one is
    // attached.
    nexus->LogThread = nullptr;
    nexus->DBLog("DMNexus", "dropped");
    EXPECT_TRUE(lines().isEmpty());
}
