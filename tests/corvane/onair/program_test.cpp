// The real corvane, run offscreen in a station folder of its own, its dialogs answered by
// preset answers: the start-up and close log in order, the engine link's lines byte for byte
// against a TCP peer of the test, reconnection, the single-instance guard and the signal close.

#include "corvane/onair/wzOnceOnly.h"
#include "platform/localServer.h"
#include "programTestUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace onairtest;

namespace {

// The application object keeps a reference to argc and the argv pointers, so these are statics
// that outlive it. It is made on the first call and kept for the whole process, since Qt allows
// one application object at a time; later calls hand back the same one.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "onair_program_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// Limit for the waits that span a start of the program up to a given log line. Waits on later
// events pass their own, shorter limits, so a hang after the start-up shows sooner.
constexpr int StartTimeout = 60000;

// The text in more follows directly after ListenPort, while the [TCPIP] section is still open.
// Keys placed before its first section header therefore belong to [TCPIP], as UserName does in the
// first test. The port is read at the time of the call, so the peer has to be listening before
// this runs.
QByteArray iniFor(const LinkPeer& peer, const QByteArray& more = {}) {
    return "[TCPIP]\r\nIPAddress=127.0.0.1\r\nListenPort=" + QByteArray::number(peer.port()) + "\r\n" + more;
}

// The program folder's local names are computed as the program computes them.
class ProgramFolder {
public:
    // Points CORVANE_HOME of the test process itself at the station's folder for the lifetime of
    // the object. A local name depends on that folder, so a name computed without this would not
    // be the one the program under test listens on.
    explicit ProgramFolder(const Station& station) {
        old_ = qgetenv("CORVANE_HOME");
        qputenv("CORVANE_HOME", station.path().toLocal8Bit());
    }
    // Puts the saved value back, so the station's folder applies just inside the block that holds
    // the object.
    ~ProgramFolder() { qputenv("CORVANE_HOME", old_); }

private:
    QByteArray old_;
};

class ProgramTest : public ::testing::Test {
protected:
    // Makes sure the application object exists before a test body uses Qt sockets, processes or
    // timers. Repeating the call for each test costs nothing, as app() creates the object once.
    void SetUp() override { app(); }
};

} // namespace

// One whole life of the program: start, the opening lines to the engine, a dropped link, the
// reconnection and the close. The log is compared at the end in a single pass, so the order is
// checked across these phases and not just within each.
TEST_F(ProgramTest, StartsUpTalksToTheEngineAndClosesOnSigterm) {
    LinkPeer peer;
    ASSERT_TRUE(peer.listen());
    Station station;
    // The values are picked so that their handling shows. The spaces around the user name must be
    // gone from the login line "1Studio A". The default GUID names the second station, so KBBB has
    // to be set and not simply the first entry. Its number 07 must keep the leading zero in the
    // session properties.
    station.writeIni(
        iniFor(peer, "UserName=  Studio A \r\n"
                     "[General]\r\nDefaultMode=1\r\n"
                     "DefaultStationGUID={22222222-0000-0000-0000-000000000000}\r\n"
                     "[Stations]\r\nCount=2\r\n"
                     "StnGUID_00={11111111-0000-0000-0000-000000000000}\r\nStnName_00=KAAA\r\nStnNo_00=1\r\n"
                     "StnGUID_01={22222222-0000-0000-0000-000000000000}\r\nStnName_01=KBBB\r\nStnNo_01=07\r\n"
                     "LogPath_01=" +
                         station.path().toUtf8() + "\r\n"));
    Corvane corvane(station);
    ASSERT_TRUE(corvane.started());

    // The set-up's lines: login, the lock-status request, the host information requests.
    const QByteArray opening = "1Studio A\r\n8\r\n5I01\r\n5I02\r\n5I04\r\n5I03\r\n";
    // The bytes must equal the expected text as a whole, so an extra, missing or reordered line
    // keeps the condition false until the limit runs out. What did arrive is then printed.
    ASSERT_TRUE(waitUntil([&] { return peer.received(0) == opening; }, StartTimeout))
        << peer.received(0).constData();
    // This line ends the session properties, which are written late in the start-up. Waiting for
    // it keeps the drop below from falling into the set-up, where the opening requests are still
    // being sent.
    ASSERT_TRUE(waitUntil([&] { return station.logHas("End Corvane 2 Session Properties"); }, StartTimeout));

    // The engine drops the link: the program reconnects by itself with the login only.
    peer.drop();
    ASSERT_TRUE(waitUntil([&] { return peer.connections() == 2; }, 15000));
    // A condition that is never true turns this into a wait of fixed length. It gives the program
    // time to send more on the new connection, so the equality below proves that the login was not
    // followed by the 8 and 5I requests of the first connection.
    waitUntil([] { return false; }, 4000);
    EXPECT_EQ(peer.received(1), "1Studio A\r\n");
    // Index 0 is still the first connection. Its bytes must not have grown, which shows that the
    // reconnection wrote to the new socket alone.
    EXPECT_EQ(peer.received(0), opening);

    corvane.signal(SIGTERM);
    ASSERT_TRUE(corvane.finished(30000));
    EXPECT_EQ(corvane.exitCode(), 0);

    // Read after the process has ended, so the lines of the shutdown, down to "Application
    // closing.", are in the file.
    const QStringList lines = station.appLines();
    // Entries such as "User: " and "Thread (" give just the fixed start of a line whose rest
    // differs from run to run. The order matters most at the close: the worker threads have to be
    // down to a count of 0 before FormClose saves the settings, and FormDestroy then releases the
    // queue, the audit thread, the datamodule and the session in that sequence. If an entry is not
    // found in its place, order.missing names it.
    const InOrder order =
        linesInOrder(lines, {"Corvane 2 starting. Version: 2.2.0 [Build: 2.2.0.0]",
                             "User: ",
                             "Default memory manager installed.",
                             "EurekaLog is ACTIVE. Version 5.1.12",
                             "Compiler: ",
                             "Command-line: ",
                             "Settings file in Application directory. [ Corvane.ini ]",
                             "Ini EventLogDetail: 0.",
                             "Event Logging Detail Level : Normal.",
                             "Startup operating mode : Live",
                             "Default Station Set: KBBB",
                             "Main UI settings restored. [FormShow]",
                             "Starting Comms Setup. [pDoCommsSetup]",
                             "Winsock 2 loaded. [pDoCommsSetup]",
                             "Comms Setup complete. [pDoCommsSetup]",
                             "Audit report thread created. [pRunAuditThread]",
                             "Entering StartUpEvent.",
                             "Starting database. [pConnectToDB]",
                             "Connected to local database: Corvane",
                             "No audio switcher assigned, COM thread not created.",
                             "LogSplice thread ",
                             "StartUpEvent: No start-up Action is defined.",
                             "Events thread ",
                             "Corvane 2 Session Properties - StartUpEvent",
                             "*----- General Properties -----*",
                             "Station Name: KBBB",
                             "Station Number: 07",
                             "Operating Mode: Live Mode",
                             "*----- Host Audio Engine Properties -----*",
                             "Connect String: 127.0.0.1:" + QString::number(peer.port()),
                             "End Corvane 2 Session Properties",
                             "Close requested by SIGTERM. [pCloseBySignal]",
                             "Close Corvane 2 ? Answered Yes (close requested by SIGTERM). [FormCloseQuery]",
                             "Active thread list count = 2 [pTerminateAppThreads]",
                             "Thread (",
                             "Active thread list count = 0 (Post-iteration) [pTerminateAppThreads]",
                             "Close: Main UI settings saved. [FormClose]",
                             "Entering FormDestroy",
                             "FormDestroy: Timers removed from pool",
                             "FormDestroy: 0 items in the TaskQueue.",
                             "FormDestroy: TaskQueue released.",
                             "FormDestroy: String lists destroyed",
                             "Audit Report thread shut down. [pShutDownAuditThread]",
                             "FormDestroy: Audit thread terminated",
                             "FormDestroy: Datamodule destroyed.",
                             "FormDestroy: Active Cart List destroyed.",
                             "FormDestroy: Cart mask dataset destroyed.",
                             "FormDestroy: Stations dataset destroyed.",
                             "FormDestroy: Session object destroyed.",
                             "Application closing."});
    EXPECT_TRUE(order.ok) << "missing or out of order: " << order.missing.toStdString() << "\n"
                          << lines.join('\n').toStdString();
    // Nothing about the engine is asked when no engine of this folder runs, and the debug lines
    // stay out at the normal level.
    EXPECT_FALSE(station.logHas("Do you want to close the audio engine?"));
    EXPECT_FALSE(station.logHas("Entering pTerminateAppThreads."));
    EXPECT_FALSE(station.logHas("pFileCheckEvent initialized."));
    // The start line stands once, so the second connection came from the same run and not from a
    // restart.
    EXPECT_EQ(station.logCount("Corvane 2 starting."), 1);
}

// The level comes from the command-line switch and EventLogDetail together. A debug switch with 4
// gives Development, while one with 0 gives Debug; /devdebug gives Development with a setting of
// 1. Without a switch even a 7 stays at Normal. The rows also write the switch in different letter
// cases.
TEST_F(ProgramTest, DetailLevelFromSwitchesAndSettings) {
    LinkPeer peer;
    ASSERT_TRUE(peer.listen());
    const struct {
        const char* args;
        const char* detail;
        const char* level;
    } cases[] = {{"/DEBUG", "4", "Development"},
                 {"/devdebug", "1", "Development"},
                 {"", "7", "Normal"},
                 {"/Debug", "0", "Debug"}};
    // Declared before programs, so it is destroyed after it: each program object goes while the
    // folder it was started in still exists. The pointers keep the objects at a fixed address
    // while the vectors grow.
    std::vector<std::unique_ptr<Station>> stations;
    std::vector<std::unique_ptr<Corvane>> programs;
    // The four programs are started before the first is waited for, so their slow start-ups
    // overlap. They can run side by side because each has a folder of its own and the
    // single-instance guard works per folder. They share one peer, whose received lines are not
    // checked here.
    for (const auto& c : cases) {
        stations.push_back(std::make_unique<Station>());
        stations.back()->writeIni(
            iniFor(peer, QByteArray("[General]\r\nEventLogDetail=") + c.detail + "\r\n"));
        QStringList args;
        // An empty entry adds no argument, so the third case runs with a bare command line and not
        // with an empty parameter.
        if (*c.args)
            args << QString::fromLatin1(c.args);
        programs.push_back(std::make_unique<Corvane>(*stations.back(), args));
    }
    // Each program gets its signal as soon as it is up, and the exits are collected in a second
    // loop, so the closes overlap as well.
    for (size_t i = 0; i < programs.size(); ++i) {
        ASSERT_TRUE(
            waitUntil([&] { return stations[i]->logHas("End Corvane 2 Session Properties"); }, StartTimeout));
        programs[i]->signal(SIGTERM);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        ASSERT_TRUE(programs[i]->finished(30000));
        EXPECT_EQ(programs[i]->exitCode(), 0);
        const QString expected =
            QStringLiteral("Event Logging Detail Level : %1.").arg(QLatin1String(cases[i].level));
        EXPECT_TRUE(stations[i]->appLines().contains(expected)) << cases[i].args << " " << cases[i].detail;
        // Development includes what Debug logs. For the Debug row development is false and debug
        // is true: the database logging line must be there and the two thread and FormClose lines
        // must be absent. Comparing with EXPECT_EQ tests absence as strictly as presence.
        const bool development = QLatin1String(cases[i].level) == QLatin1String("Development");
        const bool debug = development || QLatin1String(cases[i].level) == QLatin1String("Debug");
        EXPECT_EQ(stations[i]->logHas("Entering pTerminateAppThreads."), development) << cases[i].args;
        EXPECT_EQ(stations[i]->logHas("Application.Terminated = True. [FormClose]"), development);
        EXPECT_EQ(stations[i]->logHas("Database event logging enabled. [pSetupNexusDBLogging]"), debug)
            << cases[i].args;
    }
}

TEST_F(ProgramTest, KeepsTryingWhenTheEngineIsNotThereAtStart) {
    const quint16 port = freePort();
    Station station;
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(port) + "\r\n");
    Corvane corvane(station);
    ASSERT_TRUE(corvane.started());
    const QString host = "127.0.0.1:" + QString::number(port);
    ASSERT_TRUE(waitUntil([&] { return station.logHas("No connection to " + host + ". [pDoCommsSetup]"); },
                          StartTimeout));
    // The message closes itself.
    ASSERT_TRUE(waitUntil(
        [&] { return station.logHas("Dialog: Unable to connect to audio server " + host + ". Answer: OK"); },
        30000));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("End Corvane 2 Session Properties"); }, StartTimeout));

    // The engine starts: the link connects and sends the login only.
    LinkPeer peer;
    // Has to be the port from the settings, since the running program keeps trying that one.
    ASSERT_TRUE(peer.listen(port));
    ASSERT_TRUE(waitUntil([&] { return peer.connections() == 1; }, 15000));
    waitUntil([] { return false; }, 4000);
    EXPECT_EQ(peer.received(0), "1Corvane\r\n");
    // After the fixed wait there is still one connection, so the retries stopped once the link was
    // up.
    EXPECT_EQ(peer.connections(), 1);

    // SIGINT takes the same orderly close as SIGTERM, with exit code 0 and the session released;
    // the log line tells which of the two it was.
    corvane.signal(SIGINT);
    ASSERT_TRUE(corvane.finished(30000));
    EXPECT_EQ(corvane.exitCode(), 0);
    EXPECT_TRUE(station.logHas("Close requested by SIGINT. [pCloseBySignal]"));
    EXPECT_TRUE(station.logHas("Session object destroyed."));
}

TEST_F(ProgramTest, ASecondStartBringsTheFirstToTheFrontAndEnds) {
    LinkPeer peer;
    ASSERT_TRUE(peer.listen());
    Station station;
    station.writeIni(iniFor(peer));
    Corvane first(station);
    // The first instance has to be fully up before the second starts. Otherwise the two would race
    // for the guard, and the roles the test assumes could be swapped.
    ASSERT_TRUE(waitUntil([&] { return station.logHas("End Corvane 2 Session Properties"); }, StartTimeout));

    // The second start forwards nothing, shows nothing and ends at once.
    Corvane second(station, {QStringLiteral("/DEBUG"), QStringLiteral("extra")});
    ASSERT_TRUE(second.finished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    // This line is written by the first instance, in its own time, so it may appear after the
    // second has already ended. The checks after it rely on this wait.
    ASSERT_TRUE(waitUntil(
        [&] { return station.logHas("Second instance launch attempted, first instance activated."); },
        10000));
    EXPECT_FALSE(station.logHas("Command-line parameter from 2nd instance"));
    // Both starts would log to the same folder. A count of 1 shows that the second ended before it
    // wrote its own start line.
    EXPECT_EQ(station.logCount("Corvane 2 starting."), 1);

    // A station in another folder is another instance.
    LinkPeer otherPeer;
    ASSERT_TRUE(otherPeer.listen());
    Station other;
    other.writeIni(iniFor(otherPeer));
    // Started while the first is still running. It reaches its session properties just because its
    // guard name is derived from another folder.
    Corvane third(other);
    ASSERT_TRUE(waitUntil([&] { return other.logHas("End Corvane 2 Session Properties"); }, StartTimeout));
    third.signal(SIGTERM);
    ASSERT_TRUE(third.finished(30000));
    EXPECT_EQ(third.exitCode(), 0);

    // Parameter blocks sent to the running instance.
    QString guardName;
    {
        // The folder is switched for the name computation alone; the sends below need just the
        // resulting string.
        ProgramFolder folder(station);
        guardName = platform::fLocalServerName(QStringLiteral("Corvane"));
    }
    ASSERT_TRUE(platform::fSendLocalRequest(guardName, QByteArrayLiteral("WM_COPYDATA 1\na\r\nb")));
    ASSERT_TRUE(
        platform::fSendLocalRequest(guardName, QByteArrayLiteral("WM_COPYDATA 2\nfirst\r\nsecond\r\n")));
    // The escape byte must not reach the log, where it could drive a terminal: "x?[31my" is
    // expected. The hex escape ends at the bracket, as that is no hex digit.
    ASSERT_TRUE(platform::fSendLocalRequest(guardName, QByteArrayLiteral("WM_COPYDATA 1\nx\x1b[31my")));
    // A true result means that the request was delivered, not that it was accepted. The refusal
    // shows in the log line awaited below.
    ASSERT_TRUE(platform::fSendLocalRequest(guardName, QByteArrayLiteral("SHUTDOWN\n")));
    // 20000 bytes of data exceed the limit of 16384. The result of this send is left unchecked, as
    // the refusal itself is what counts.
    platform::fSendLocalRequest(guardName, "WM_COPYDATA 1\n" + QByteArray(20000, 'z'));
    ASSERT_TRUE(waitUntil([&] { return station.logHas("Unknown local request refused."); }, 10000));
    ASSERT_TRUE(
        waitUntil([&] { return station.logHas("Local request larger than 16384 bytes refused."); }, 10000));
    const QString p = QStringLiteral("Command-line parameter from 2nd instance: ");
    // One parameter from the first request, two from the second and one from the third make 4. The
    // unknown and the oversized request must add none.
    ASSERT_TRUE(waitUntil([&] { return station.logCount(p) == 4; }, 10000));
    const InOrder order =
        linesInOrder(station.appLines(), {p + "a??b [HandleParameter]", p + "first [HandleParameter]",
                                          p + "second [HandleParameter]", p + "x?[31my [HandleParameter]"});
    EXPECT_TRUE(order.ok) << order.missing.toStdString();
    EXPECT_FALSE(station.logHas("zzzzzzzz"));

    // An instance that died leaves its lock behind; the next start takes it over.
    first.kill();
    // The kill gave the first instance no chance to close, so its lock is still there. The new run
    // appends to the same log, which is why the start and end lines are now awaited with a count
    // of 2.
    Corvane again(station);
    ASSERT_TRUE(waitUntil([&] { return station.logCount("Corvane 2 starting.") == 2; }, StartTimeout));
    ASSERT_TRUE(
        waitUntil([&] { return station.logCount("End Corvane 2 Session Properties") == 2; }, StartTimeout));
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finished(30000));
    EXPECT_EQ(again.exitCode(), 0);
}

// Nobody listens on the port, so the connection set-up runs into its failure message, and the
// preset answer closes that. The signal is sent while the set-up is under way. The expected order
// shows the request noted at once, held back, and carried out after the session properties are
// complete.
TEST_F(ProgramTest, ASignalDuringTheStartUpClosesOnceTheStartUpIsDone) {
    const quint16 port = freePort();
    Station station;
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(port) + "\r\n");
    station.writeAnswers({QStringLiteral("Unable to connect to audio server = OK")});
    Corvane corvane(station);
    ASSERT_TRUE(waitUntil([&] { return station.logHas("Starting Comms Setup."); }, StartTimeout));
    corvane.signal(SIGTERM);
    // A longer limit than in the other tests, because the rest of the start-up has to run before
    // the close begins.
    ASSERT_TRUE(corvane.finished(60000));
    EXPECT_EQ(corvane.exitCode(), 0);
    const InOrder order = linesInOrder(station.appLines(),
                                       {"Close requested by SIGTERM. [pCloseBySignal]",
                                        "Close request held until the start-up is complete.",
                                        "End Corvane 2 Session Properties", "Close Corvane 2 ? Answered Yes",
                                        "FormDestroy: Session object destroyed."});
    EXPECT_TRUE(order.ok) << order.missing.toStdString() << "\n"
                          << station.appLines().join('\n').toStdString();
}

TEST_F(ProgramTest, ReconnectsToTheRealEngineAfterItWasKilledAndRestarted) {
    Station station;
    // The preset answer is Yes so that the end of the test can tell the two apart: a close by
    // signal must log No and leave the engine alive in spite of it.
    station.writeAnswers({QStringLiteral("Do you want to close the audio engine? = Yes")});
    // The engine runs in the station's own folder, which is what makes the program ask about
    // closing it. It is started before the settings are written, since they need its port.
    Durnell engine(station.path());
    ASSERT_TRUE(engine.start());
    EngineWatcher watcher;
    // The watcher is a second client of the engine and has to be connected before the program
    // starts, or it would miss the announcement of the program's login.
    ASSERT_TRUE(watcher.connectTo(engine.port(), "Watcher"));
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(engine.port()) +
                     "\r\nEventLogging=True\r\n");
    Corvane corvane(station);
    ASSERT_TRUE(
        waitUntil([&] { return watcher.saw(QStringLiteral("2Corvane is now among us.")); }, StartTimeout))
        << watcher.lines().join('|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return station.logHas("End Corvane 2 Session Properties"); }, StartTimeout));

    // The engine dies and comes back: the link finds it again by itself.
    engine.kill();
    const QString socketLog = station.file(QStringLiteral("Corvane 2TxtEvt.Log"));
    // Opens the file anew on each call, so a repeated check sees what has been written since. A
    // file that cannot be opened reads as empty text, which keeps the wait going instead of
    // failing the test.
    auto socketLogText = [&] {
        QFile f(socketLog);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    // The loss must have been noticed before the engine is started again. Otherwise the checks
    // that follow could not tell a reconnection from a link that had not yet reacted.
    ASSERT_TRUE(waitUntil([&] { return socketLogText().contains("Disconnected from 127.0.0.1:"); }, 10000));
    ASSERT_TRUE(engine.start());
    // The watcher lost its own connection with the engine, so it needs a new one to hear the
    // program come back.
    ASSERT_TRUE(watcher.connectTo(engine.port(), "Watcher"));
    ASSERT_TRUE(waitUntil([&] { return watcher.saw(QStringLiteral("2Corvane is now among us.")); }, 20000))
        << watcher.lines().join('|').toStdString();
    const QString text = socketLogText();
    // Two connects are expected, the first link and the reconnection, both on the same port. The
    // closing dot keeps a port such as 5000 from matching 50001.
    EXPECT_EQ(text.count("Connected to 127.0.0.1:" + QString::number(engine.port()) + '.'), 2)
        << text.toStdString();
    EXPECT_TRUE(text.contains("START:   Corvane 2 event logging started. ["));

    // A close by signal leaves the engine running, whatever a person would have answered.
    corvane.signal(SIGTERM);
    ASSERT_TRUE(corvane.finished(30000));
    EXPECT_EQ(corvane.exitCode(), 0);
    EXPECT_TRUE(station.logHas("Do you want to close the audio engine? Answered No"));
    EXPECT_TRUE(engine.running());
    EXPECT_TRUE(socketLogText().contains("STOP:    Corvane 2 stopped. ["));
    engine.terminate();
}

// The guard is taken before the event log is opened. The failure therefore shows on the error
// output and as exit code 1, and the log stays empty.
TEST_F(ProgramTest, DoesNotStartWhenItCannotKeepASecondInstanceOut) {
    Station station;
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(freePort()) + "\r\n");
    // The temporary folder is a file: the guard's lock cannot be made there.
    QProcessEnvironment env;
    env.insert(QStringLiteral("TMPDIR"), station.file(QStringLiteral("Corvane.ini")));
    Corvane corvane(station, {}, env);
    ASSERT_TRUE(corvane.finished(30000));
    EXPECT_EQ(corvane.exitCode(), 1);
    EXPECT_TRUE(corvane.errorText().contains("Error creating shared memory Corvane-"))
        << corvane.errorText().toStdString();
    EXPECT_TRUE(station.logLines().isEmpty());
}

TEST_F(ProgramTest, RunsOnWithoutADatabaseThatCannotStart) {
    LinkPeer peer;
    ASSERT_TRUE(peer.listen());
    Station station;
    station.writeIni(iniFor(peer));
    station.writeAnswers({QStringLiteral("Unable to start database engine = OK")});
    // A file where the embedded database's folder should be.
    QFile blocker(station.file(QStringLiteral("Data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The switch raises the level so that "pFileCheckEvent initialized." is logged. At the normal
    // level this line is left out, and the order below uses it as a sign that the start-up ran on
    // past the database failure.
    Corvane corvane(station, {QStringLiteral("/DEBUG")});
    ASSERT_TRUE(waitUntil([&] { return station.logHas("End Corvane 2 Session Properties"); }, StartTimeout));
    corvane.signal(SIGTERM);
    ASSERT_TRUE(corvane.finished(30000));
    EXPECT_EQ(corvane.exitCode(), 0);
    const InOrder order = linesInOrder(
        station.appLines(),
        {"Starting database. [pConnectToDB]",
         "Dialog: Unable to start database engine Error: Unable to start local database "
         "engine Answer: OK",
         "Unable to start database engine. Error: Unable to start local database engine",
         "StartUpEvent: No start-up Action is defined.", "pFileCheckEvent initialized. [StartUpEvent]",
         "End Corvane 2 Session Properties", "FormDestroy: Datamodule destroyed."});
    EXPECT_TRUE(order.ok) << order.missing.toStdString() << "\n"
                          << station.appLines().join('\n').toStdString();
    // The first test expects this line after the database connection. Without a database the
    // start-up has to go on without writing it.
    EXPECT_FALSE(station.logHas("No audio switcher assigned, COM thread not created."));
}

TEST_F(ProgramTest, AFatalSignalLeavesABacktraceInTheEventLog) {
    LinkPeer peer;
    ASSERT_TRUE(peer.listen());
    Station station;
    station.writeIni(iniFor(peer, "[General]\r\nDefaultMode=1\r\n"));
    Corvane corvane(station);
    ASSERT_TRUE(corvane.started());
    ASSERT_TRUE(waitUntil([&] { return station.logHas("End Corvane 2 Session Properties"); }, StartTimeout));

    corvane.signal(SIGSEGV);
    ASSERT_TRUE(corvane.finished(30000));
    EXPECT_EQ(corvane.exitCode(), -1); // ended by the signal

    // These lines carry the program's prefix in brackets, unlike those from appLines(), and are
    // compared whole.
    const QStringList lines = station.logLines();
    // A value of -1 means not found, which fails the ASSERT_GE below for start and the ASSERT_GT
    // for end.
    int start = -1, end = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == "[Corvane 2 ] Fatal signal 11 (SIGSEGV), the program ends. Backtrace: [CrashReporter]")
            start = i;
        if (lines[i] == "[Corvane 2 ] End of backtrace. [CrashReporter]")
            end = i;
    }
    ASSERT_GE(start, 0) << lines.join('\n').toStdString();
    // With start at 40, an end at 41 would be an empty backtrace and fails; 42 leaves one line
    // between them and passes.
    ASSERT_GT(end, start + 1); // frames between the two lines
}
