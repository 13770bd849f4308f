// The automation setup window offscreen: its administration start (switches and settings), the
// detail level and task kinds it is given, its start-up on a connected module, the binding of
// its pages on first visit, the button states, the settings file and the event-log viewer; and
// the administration program run as a real process on the embedded database and on the test's
// PostgreSQL server.

#include "common/database/DMNexus.h"
#include "common/database/storedPassword.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/ALed.h"
#include "common/ui/logView.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "setupWindowFixture.h"
#include "support/pgServerTest.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>

using admin::TfrmAutomationSetup;

namespace {

// The detail level and the debug flag are read and set through free functions, so they outlive any
// window. Both are reset on the way in and on the way out; a case that ends at level 3 with debug
// on would otherwise decide what the next one starts from.
struct LevelGuard {
    LevelGuard() {
        eventlog::SetLogDetailLevel(0);
        eventlog::SetDebugMode(false);
    }
    ~LevelGuard() {
        eventlog::SetLogDetailLevel(0);
        eventlog::SetDebugMode(false);
    }
};

// Matches the beginning of a line only, so that lines with a changing tail, such as the load
// times, can be counted by their fixed part. The comparison is case-sensitive.
int countStarting(const QStringList& lines, const QString& prefix) {
    int n = 0;
    for (const QString& l : lines)
        n += l.startsWith(prefix) ? 1 : 0;
    return n;
}

TEST(AutomationSetupAdmin, SwitchesAndTheDetailSettingOfAnAdministrationStart) {
    uitest::app();
    struct Case {
        const char* name;
        QStringList args;
        QString detail; // [General] EventLogDetail; null: not written
        int levelBefore;
        int level;
        bool debug;
    };
    // The level is only ever raised here: the switch takes 0 to 3 but leaves 4 alone, and a stored
    // 1 does not lower 2. In the first case the stored 0 does not undo the switch either. Debug
    // output comes with the switch or with a stored 3, while "5" and "x" leave level and flag as
    // they were.
    const std::vector<Case> cases{
        {"debug switch in any case", {"/dEbUg"}, "0", 0, 3, true},
        {"switch keeps a higher level", {"/DEBUG"}, {}, 4, 4, true},
        {"other arguments", {"/debugx", "debug"}, {}, 0, 0, false},
        {"setting 2", {}, "2", 0, 2, false},
        {"setting 3 turns debug on", {}, "3", 0, 3, true},
        {"setting 5 is ignored", {}, "5", 0, 0, false},
        {"setting below the level", {}, "1", 2, 2, false},
        {"setting not a number", {}, "x", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared ahead of the window, so it is destroyed after it and resets the level last. Its
        // constructor also clears the level, which is why levelBefore is set after it.
        LevelGuard guard;
        eventlog::SetLogDetailLevel(std::int8_t(c.levelBefore));
        testsupport::ProgramFolder home;
        // A null string is not the same as an empty one: the cases with {} write no key at all, so
        // the window starts without the setting. The file has to be written before the window is
        // built, because the constructor already applies it.
        if (!c.detail.isNull()) {
            ASSERT_TRUE(settings::TpvIniFile(home.filePath("CorvaneAdmin.ini"))
                            .WriteString("General", "EventLogDetail", c.detail));
        }
        // With no nexus passed in, the window takes the administration role and has a nexus of its
        // own, not yet connected. Compare makeWindow() below, which passes one and gets the other
        // role.
        TfrmAutomationSetup window(nullptr, nullptr, c.args);
        EXPECT_EQ(eventlog::LogDetailLevel(), c.level);
        EXPECT_EQ(eventlog::DebugMode(), c.debug);
        EXPECT_TRUE(window.AdministrationMode());
        EXPECT_NE(window.Nexus(), nullptr);
        EXPECT_FALSE(window.Nexus()->DatabaseActive()) << "no connection before it is shown";
        EXPECT_EQ(window.windowTitle(), "Corvane Administration");
        EXPECT_EQ(window.IniFileName(), home.filePath("CorvaneAdmin.ini"));
    }
}

TEST(AutomationSetupAdmin, LogDetailAndAvailableTasks) {
    uitest::app();
    LevelGuard guard;
    // Declared before the window, which keeps a pointer to it, so the writer is still there when
    // the window is destroyed.
    eventlog::TpvLogThread writer;
    writer.BeginWithoutThread();
    testsupport::ProgramFolder home;
    TfrmAutomationSetup window(nullptr);
    window.SetLogWriter(&writer);

    // The debug flag follows the level upwards only: 0 and 2 leave it off, 3 turns it on, and
    // going back to 0 does not clear it.
    window.pSetLogDetail(0);
    EXPECT_FALSE(eventlog::DebugMode());
    window.pSetLogDetail(2);
    EXPECT_EQ(eventlog::LogDetailLevel(), 2);
    EXPECT_FALSE(eventlog::DebugMode());
    window.pSetLogDetail(3);
    EXPECT_TRUE(eventlog::DebugMode());
    window.pSetLogDetail(0);
    EXPECT_EQ(eventlog::LogDetailLevel(), 0);
    EXPECT_TRUE(eventlog::DebugMode()) << "lowering the level leaves debug output on";

    // The set of tasks is shared state outside the window. The test starts from the default, which
    // equals 0x7FFE as the first call shows, and puts that value back at its end.
    admintasks::taskEditShared().AvailableTasks = admintasks::DefaultAvailableTasks;
    window.pSetLogDetail(3);
    // Discards whatever raising the level may have logged, so that the next check sees only the
    // lines of pSetAvailableTasks().
    setuptest::drainLog(writer);
    window.pSetAvailableTasks(0x7FFE);
    EXPECT_TRUE(setuptest::drainLog(writer).isEmpty()) << "the same set changes nothing";
    window.pSetAvailableTasks(0x0006);
    EXPECT_EQ(admintasks::taskEditShared().AvailableTasks, 0x0006u);
    EXPECT_EQ(setuptest::drainLog(writer), QStringList{"[frmAutomationSetup] Available Tasks updated."});
    window.pSetAvailableTasks(0x7FFE);
    setuptest::drainLog(writer);

    // Without a settings file the reads are empty and logged; below their level nothing is.
    window.SetIniFileName(QString());
    // The caller's default is not used in this case: the result is an empty string, not "default".
    EXPECT_EQ(window.fReadSetupIniStr("General", "X", "default"), "");
    window.pWriteSetupIniStr("General", "X", "1");
    EXPECT_EQ(setuptest::drainLog(writer),
              (QStringList{"[frmAutomationSetup] No ini filename, read ini entry aborted.",
                           "[frmAutomationSetup] No ini filename, read ini entry aborted."}));
    window.pSetLogDetail(2);
    setuptest::drainLog(writer);
    // The set does change here, from 0x7FFE to 0x0002. The silence is due to the detail level
    // alone, since the same kind of change was logged at level 3 above.
    window.pSetAvailableTasks(0x0002);
    EXPECT_TRUE(setuptest::drainLog(writer).isEmpty());
    // Restores the shared set, which later tests in this process would otherwise find reduced.
    window.pSetAvailableTasks(0x7FFE);

    // A window given no writer writes nothing.
    window.SetLogWriter(nullptr);
    window.pLogSetupMsg("x", 0);
    EXPECT_TRUE(setuptest::drainLog(writer).isEmpty());
}

// Runs the window on a nexus that is already active, as a program that owns the connection would.
// The windows are locals of each test body, so they are gone before the database members of the
// fixture are destroyed.
class AutomationSetupInProgram : public ::testing::Test {
protected:
    // Runs before the first fixture object is built. The members, db among them, are constructed
    // before SetUp() is called, so creating the application there would be too late for them.
    static void SetUpTestSuite() { uitest::app(); }
    void SetUp() override {
        QString message;
        ASSERT_TRUE(db.activate(message)) << message.toStdString();
        nexus = db.nexus.get();
        // Raised only after the activation, and followed by a drain, so that a test finds the
        // lines of its window and not those of the database start.
        eventlog::SetLogDetailLevel(3);
        setuptest::drainLog(db.writer);
    }
    // The window is returned unshown, so a test can still choose the start page before the
    // start-up runs. Passing the current level back in keeps the level 3 of SetUp().
    std::unique_ptr<TfrmAutomationSetup> makeWindow() {
        auto w = std::make_unique<TfrmAutomationSetup>(nexus);
        w->SetLogWriter(&db.writer);
        w->SetIniFileName(db.home.filePath("Corvane.ini"));
        w->pSetLogDetail(eventlog::LogDetailLevel());
        return w;
    }
    // Shows the window and lets the start-up message run.
    void start(TfrmAutomationSetup& w) {
        w.show();
        // The start-up runs from the event loop after show(), not inside it. QTRY_VERIFY keeps
        // processing events until the status text appears, for five seconds by default.
        QTRY_VERIFY(w.statusText()->text().startsWith("Connected"));
    }
    // Inserts rows named "Row 0", "Row 1" and so on. The fields are set between Insert() and
    // Post(), which stores the row. TaskType is filled only where the table has that field, so one
    // helper serves several tables. It returns void because ASSERT_TRUE needs that.
    void addRows(database::TDbTable& t, const QString& field, int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(t.Insert());
            t.SetFieldValue(field, QStringLiteral("Row %1").arg(i));
            if (t.HasField("TaskType"))
                t.SetFieldValue("TaskType", 3);
            ASSERT_TRUE(t.Post());
        }
    }

    // First member, hence destroyed last: the level is reset after the database and its writer are
    // gone.
    LevelGuard guard;
    testsupport::EmbeddedNexus db;
    // Borrowed from db, which owns the object; set in SetUp() and never deleted here.
    database::TDMNexus* nexus = nullptr;
};

TEST_F(AutomationSetupInProgram, StartUpShowsTheConnectionWithoutConnectingAgain) {
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), "Corvane Automation Configuration");
    EXPECT_FALSE(w->AdministrationMode());
    start(*w);
    EXPECT_EQ(w->statusText()->text(), "Connected to local database: Corvane");
    EXPECT_TRUE(w->statusIndicator()->Value());
    const QStringList lines = setuptest::drainLog(db.writer);
    EXPECT_EQ(countStarting(lines, "[frmAutomationSetup] Starting."), 1);
    EXPECT_EQ(countStarting(lines, "[frmAutomationSetup] Connected to local database: Corvane"), 1);
    // This line belongs to the start that opens the connection itself, as the process test further
    // down expects it. On a nexus that is already active it must not appear.
    EXPECT_EQ(countStarting(lines, "[frmAutomationSetup] Starting database."), 0);
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains("engine started")) << l.toStdString();
    EXPECT_EQ(nexus->DBIniFileName, db.home.filePath("Corvane.ini"));
    w->close();
    EXPECT_EQ(countStarting(setuptest::drainLog(db.writer), "[CorvaneAdmin] Closing."), 1);
}

TEST_F(AutomationSetupInProgram, PagesAreBoundOnceOnTheirFirstVisit) {
    // Three work stations and four log rows make the expected rows distinct: 0 for a first visit,
    // 2 for a row chosen by the test, 3 for the last log row.
    addRows(nexus->nxTblWrkStns, "WrkStnName", 3);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(nexus->nxTblLogData.Insert());
        nexus->nxTblLogData.SetFieldValue("DataType", 1);
        ASSERT_TRUE(nexus->nxTblLogData.Post());
    }
    auto w = makeWindow();
    start(*w);
    setuptest::drainLog(db.writer);
    EXPECT_FALSE(w->gridBound(TfrmAutomationSetup::pgWorkStations));
    w->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgWorkStations);
    EXPECT_TRUE(w->gridBound(TfrmAutomationSetup::pgWorkStations));
    EXPECT_EQ(w->grid(TfrmAutomationSetup::pgWorkStations)->currentIndex().row(), 0);
    // Moves off row 0, so that the second visit can tell a kept position from a grid that was
    // bound and focused again.
    w->grid(TfrmAutomationSetup::pgWorkStations)
        ->setCurrentIndex(w->grid(TfrmAutomationSetup::pgWorkStations)->model()->index(2, 0));
    w->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgLogData);
    EXPECT_EQ(w->grid(TfrmAutomationSetup::pgLogData)->currentIndex().row(), 3) << "Log Data on its last row";
    w->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgWorkStations);
    EXPECT_EQ(w->grid(TfrmAutomationSetup::pgWorkStations)->currentIndex().row(), 2) << "not refocused";
    const QStringList lines = setuptest::drainLog(db.writer);
    EXPECT_EQ(countStarting(lines, "[frmAutomationSetup] WorkStations data load start: "), 1);
    EXPECT_EQ(countStarting(lines, "[frmAutomationSetup] Log Data load start: "), 1);
    // Two times with milliseconds, anchored at the end of the line, for example "start:
    // 10:02:03.456 ET: 00:00:00.012". The values vary from run to run, so only their form is
    // checked.
    const QRegularExpression times(R"(start: \d\d:\d\d:\d\d\.\d{3} ET: \d\d:\d\d:\d\d\.\d{3}$)");
    for (const QString& l : lines) {
        if (l.contains("load start: ")) {
            EXPECT_TRUE(times.match(l).hasMatch()) << l.toStdString();
        }
    }

    // A reconnection unbinds all and binds the current page again.
    w->pUnbindGrids();
    EXPECT_TRUE(w->gridBound(TfrmAutomationSetup::pgWorkStations));
    EXPECT_FALSE(w->gridBound(TfrmAutomationSetup::pgLogData));
}

TEST_F(AutomationSetupInProgram, StartPageAndButtonStates) {
    // None of these values moves the window away from its first page; 8 and -1 are not taken over
    // as an index.
    for (int page : {0, 8, -1}) {
        auto w = makeWindow();
        w->SetStartPage(page);
        EXPECT_EQ(w->pageControl()->currentIndex(), 0) << page;
    }
    auto w = makeWindow();
    // Has to come before the window is shown: the start-up then binds this page without any visit
    // by the user.
    w->SetStartPage(TfrmAutomationSetup::pgTasks);
    start(*w);
    EXPECT_TRUE(w->gridBound(TfrmAutomationSetup::pgTasks));
    struct Rule {
        const char* caption;
        int page;
    };
    const std::vector<Rule> rules{{"&Delete Task", 4},     {"&Task Usage", 4},      {"&Delete Action", 3},
                                  {"&Validate Action", 3}, {"&Delete Resource", 2}, {"&Resouce Usage", 2},
                                  {"&Delete Event", 5}};
    // All the tables are still empty, so the buttons that act on a selected row are off, while
    // those that add one are on.
    for (const Rule& r : rules)
        EXPECT_FALSE(w->button(r.caption)->isEnabled()) << r.caption;
    for (const char* add : {"&Add Task", "&Add Action", "&Add Resource", "&Add Event"})
        EXPECT_TRUE(w->button(add)->isEnabled()) << add;

    // These rows go in through the nexus and not through the window, so the test asks for the new
    // button states itself.
    addRows(nexus->nxTblTasks, "TaskName", 1);
    addRows(nexus->nxTblActions, "ActionName", 1);
    w->pUpdateButtonStates();
    EXPECT_TRUE(w->button("&Delete Task")->isEnabled());
    // Both tables now hold one row, yet only the Tasks button is on: a button needs a bound grid
    // as well as a row. The visit below binds the Actions page and turns its buttons on without
    // another call.
    EXPECT_FALSE(w->button("&Delete Action")->isEnabled()) << "the Actions page is not bound yet";
    w->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgActions);
    EXPECT_TRUE(w->button("&Delete Action")->isEnabled());
    EXPECT_TRUE(w->button("&Validate Action")->isEnabled());
}

TEST_F(AutomationSetupInProgram, EventLogViewerKeepsItsSearchSettings) {
    auto w = makeWindow();
    {
        uitest::Answers answers;
        w->pViewLog(db.home.filePath("missing.txt"));
        EXPECT_EQ(answers.seen,
                  QStringList{"Unable to load file " + db.home.filePath("missing.txt") + "=OK"});
        EXPECT_EQ(setuptest::drainLog(db.writer),
                  QStringList{"[pViewLog  ] Unable to load file " + db.home.filePath("missing.txt")});
    }
    const QString file = db.home.filePath("CorvaneAdmin_EventLog.Txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first\r\nsecond\r\n");
    }
    settings::TpvIniFile ini(w->IniFileName());
    // Written in lower case and expected back as "True" below: the window reads the value in
    // either form and stores it with a capital.
    ini.WriteString("FileViewDlg", "ShowSearch", "true");
    ini.WriteString("FileViewDlg", "SearchStr", "sec");
    QString caption;
    bool searchShown = false;
    // Installed before ViewEventLog(), which does not return until the dialog is closed. The
    // handler runs while the dialog is open and ends it with accept().
    uitest::whenModal([&](QDialog* d) {
        auto* view = qobject_cast<ui::TfrmLogView*>(d);
        ASSERT_NE(view, nullptr);
        caption = view->windowTitle();
        searchShown = view->searchPanel()->isVisible();
        // Both values differ from what the file held, so finding them there afterwards shows that
        // the window saved the state of the dialog. GlobalSearch is left alone and is still
        // written, as False.
        view->caseBox()->setChecked(true);
        view->searchField()->setText("first");
        view->accept();
    });
    w->ViewEventLog();
    EXPECT_EQ(caption, "View Event Log: " + file);
    EXPECT_TRUE(searchShown);
    EXPECT_EQ(ini.ReadString("FileViewDlg", "CaseSensitive", ""), "True");
    EXPECT_EQ(ini.ReadString("FileViewDlg", "ShowSearch", ""), "True");
    EXPECT_EQ(ini.ReadString("FileViewDlg", "GlobalSearch", ""), "False");
    EXPECT_EQ(ini.ReadString("FileViewDlg", "SearchStr", ""), "first");
}

// ---- the administration program as a process

class AdminProgram : public ::testing::Test {
protected:
    // To be called before runUntil(), because the program takes its settings from this file while
    // starting.
    void writeIni(const QString& section, const QString& key, const QString& value) {
        ASSERT_TRUE(settings::TpvIniFile(home.filePath("CorvaneAdmin.ini")).WriteString(section, key, value));
    }
    // Runs the program until the log holds the line, then ends it with SIGTERM; the log's lines.
    QStringList runUntil(const QString& awaited) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the program at the folder of this test, so it reads the settings written there
        // and leaves its event log in the same place.
        env.insert("CORVANE_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CORVANEADMIN_BIN), {});
        EXPECT_TRUE(p.waitForStarted(10000));
        const QString logFile = home.filePath("CorvaneAdmin_EventLog.Txt");
        QString text;
        // Up to 600 rounds of 50 ms, about 30 seconds in all. The whole log is read again each
        // round; while the file does not exist yet, the text stays empty and the loop goes on.
        for (int i = 0; i < 600 && !text.contains(awaited); ++i) {
            QTest::qWait(50);
            QFile f(logFile);
            if (f.open(QIODevice::ReadOnly))
                text = QString::fromLatin1(f.readAll());
        }
        // An EXPECT and not an ASSERT, so that the process is still ended and waited for when the
        // line never came.
        EXPECT_TRUE(text.contains(awaited)) << text.toStdString();
        ::kill(pid_t(p.processId()), SIGTERM);
        EXPECT_TRUE(p.waitForFinished(20000));
        // A process killed by an unhandled SIGTERM would be reported as a crash exit, so this
        // shows that the program catches the signal and closes down by itself.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        // Read once more after the exit, since the closing lines are written after the last round
        // of the loop.
        QFile f(logFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines;
        // Cuts off what stands before the first bracket, leaving "[source] message" to compare. A
        // line without a bracket stays whole, because mid(-1) returns all of it.
        for (const QString& l : QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
            lines << l.mid(l.indexOf('['));
        return lines;
    }

    testsupport::ProgramFolder home;
};

TEST_F(AdminProgram, StartsConnectsAndClosesOnSigterm) {
    writeIni("General", "EventLogDetail", "2");
    const QStringList lines = runUntil("Connected to local database: ");
    const QStringList expected{"[frmAutomationSetup] Starting.", "[frmAutomationSetup] Starting database.",
                               "[frmAutomationSetup] Connected to local database: Corvane",
                               "[CorvaneAdmin] Closing."};
    // Looks for the expected lines as an ordered subsequence: other lines may stand between them,
    // but the index moves on only at the next expected one. It reaches 4 only if all four came in
    // this order.
    int at = 0;
    for (const QString& l : lines)
        if (at < expected.size() && l == expected[at])
            ++at;
    EXPECT_EQ(at, expected.size()) << lines.join('\n').toStdString();
}

TEST_F(AdminProgram, ConnectsToTheRemoteServerOfItsSettings) {
    CV_REQUIRE_PG_SERVER();
    auto& pg = database::test::PgServer::instance();
    writeIni("General", "EventLogDetail", "2");
    writeIni("Database", "DefRemoteServer", pg.serverName());
    writeIni("Database", "DefRemSrvrUserName", database::test::PgServer::User);
    QString stored;
    // The settings file gets the protected form, never the plain password, and the program has to
    // recover it in order to connect.
    ASSERT_TRUE(database::protectPassword(database::test::PgServer::Password,
                                          home.filePath("CorvaneAdmin.ini"), stored));
    writeIni("Database", "DefRemSrvrPassword", stored);
    const QStringList lines = runUntil("Connected to remote database: ");
    EXPECT_TRUE(lines.contains("[frmAutomationSetup] Connected to remote database: " + pg.serverName()))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("[CorvaneAdmin] Closing."));
    // The plain password must not turn up in any line of the log, whatever the program reports
    // about its connection.
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains(database::test::PgServer::Password));
}

} // namespace
