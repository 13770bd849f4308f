// The engine's life seen from outside: start-up with its settings, the settings watch, the
// command-line switches, the codec library, a second start, the quit request and the signals.

#include "engineHarness.h"
#include "platform/localServer.h"

#include "durnell/shell/instanceGuard.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace enginetest;

namespace {

// The settings file is written before the start, and what the engine made of it is read back from
// its log and from one answer on the text port.
TEST(EngineLife, TheSettingsChooseThePortsAndFolders) {
    Engine engine;
    // The first folder is given with a backslash and neither ends in a separator. The log has to
    // show both with forward slashes and one at the end, so "\audio" under the home folder becomes
    // "/audio/".
    engine.writeIni("TarnAudioDir=" + engine.home() +
                    "\\audio\r\nTarnAudioDir2=/mnt/alt\r\nEnforceCartDates=TRUE\r\n"
                    "StoreNextToPlay=0\r\n");
    ASSERT_TRUE(engine.start()) << engine.stderrText();
    // This looks at the whole machine, so another process listening on 5389 fails the test too.
    EXPECT_FALSE(portListening(5389));
    LineClient c;
    ASSERT_TRUE(c.connect(engine.port));
    c.send("5I02\r\n");
    EXPECT_EQ(c.readLine(), "6SI02007Private\r\n");
    ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
    EXPECT_TRUE(engine.waitForLog("[ FormCreate ] AudioPath: " + engine.home() + "/audio/"));
    EXPECT_TRUE(engine.waitForLog("[ FormCreate ] AlternateAudioPath: /mnt/alt/"));
    EXPECT_TRUE(engine.waitForLog("[ FormCreate ] Ini_EnforceDates_is_true"));
    // The space at the end belongs to the text, because waitForLog wants a line equal to its
    // argument.
    EXPECT_TRUE(engine.waitForLog("[ FormCreate ] StoreNextToPlay_FALSE "));
    EXPECT_EQ(engine.stop(SIGTERM), 0);
}

// Each bad value falls back by itself and leaves a log line naming its section, its key and the
// value used instead. None of them keeps the text server from answering.
TEST(EngineLife, AMalformedNumberTakesTheDefaultAndTheServersStillOpen) {
    Engine engine;
    engine.writeIni("EnforceCartDates=perhaps\r\nAppLogMaxDays=7 days\r\n", "MaxConnections=six\r\n");
    ASSERT_TRUE(engine.start()) << engine.stderrText();
    LineClient c;
    ASSERT_TRUE(c.connect(engine.port));
    c.send("5I03\r\n");
    EXPECT_EQ(c.readLine(), "6SI03007DURNELL\r\n");
    ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
    EXPECT_TRUE(engine.waitForLog(
        "[ FormCreate ] - 'six' is not a valid integer value for [TCPIP] MaxConnections; using 6"));
    // The value starts with a digit, yet it is refused as a whole: the engine uses 14, not 7.
    EXPECT_TRUE(engine.waitForLog(
        "[ FormCreate ] - '7 days' is not a valid integer value for [Params] AppLogMaxDays; "
        "using 14"));
    EXPECT_TRUE(engine.waitForLog(
        "[ FormCreate ] - 'perhaps' is not a valid integer value for [Params] EnforceCartDates; "
        "using FALSE"));
    EXPECT_EQ(engine.stop(SIGTERM), 0);
}

// The Engine constructor has already picked the port, so the test can occupy it before the process
// exists.
TEST(EngineLife, ServersThatCannotOpenAreLoggedAndTheEngineRunsOn) {
    Engine engine;
    // Something else listens on the text port.
    int fd = -1;
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(engine.port));
        // The listener must be in place before start(), or the engine would get the port itself.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(fd, 4), 0);
    }
    engine.writeIni();
    // With waitForServers left true, start() would wait for two servers that never open and return
    // false.
    ASSERT_TRUE(engine.start({}, false));
    ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - Error creating IP Server!"));
    // Nothing occupies the transfer port, but it stays closed as well: when the text server fails,
    // the other one is not left open alone. The log line awaited above shows that the attempt is
    // over.
    EXPECT_FALSE(portListening(engine.xfrPort));
    EXPECT_TRUE(engine.running());
    ::close(fd);
    EXPECT_EQ(engine.stop(SIGTERM), 0);
}

// The watch must join saves that come close together into one reload, wait about five seconds
// before it, and refuse a file with a bad value as a whole.
TEST(EngineLife, AChangedSettingsFileIsReadFiveSecondsAfterItIsSeen) {
    Engine engine;
    engine.writeIni("TarnAudioDir=" + engine.home() + "/a\r\n");
    ASSERT_TRUE(engine.start({"/debug"})) << engine.stderrText();
    ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
    // The next save comes more than a second after the file the engine started with, so the file
    // times differ even when counted in whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Two saves within a second cause one reload.
    engine.writeIni("TarnAudioDir=" + engine.home() + "/b\r\nEnforceCartDates=1\r\n");
    // Both saves fall well inside the five-second delay, so the one reload finds the second file
    // and reports folder "/c/", not "/b/".
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    engine.writeIni("TarnAudioDir=" + engine.home() +
                    "/c\r\nEnforceCartDates=1\r\nOutPutDevice2=0\r\n"
                    "StoreNextToPlay=FALSE\r\n");
    ASSERT_TRUE(engine.waitForLog("GetSettings::Ini_Audio_Path_is_" + engine.home() + "/c/", 12000));
    // The stream names compared further down are read without a wait, so a device line has to be
    // in the log first.
    ASSERT_TRUE(engine.waitForLogCount("GetSettings::Stream23_Ini_DevChanged to ", 1));
    const auto raw = engine.rawLogLines();
    // Here -1 means "not found yet". Only the first match of each line is kept, so the difference
    // runs from the first detection to the first reload.
    long long seen = -1, read = -1;
    for (const auto& l : raw) {
        if (seen < 0 && l.find("IniTimerTimer::Detected_INI_CHANGE : Delaying 5 sec") != std::string::npos)
            seen = stampMs(l);
        if (read < 0 && l.find("[ GetSettings ] - IniFileChange~Detected_Refreshing_Ini: Using Config file: "
                               "Durnell.ini") != std::string::npos)
            read = stampMs(l);
    }
    ASSERT_GE(seen, 0);
    ASSERT_GE(read, 0);
    // The window around 5000 ms allows the reload to come 500 ms early or 1500 ms late by the
    // log's stamps.
    EXPECT_GE(read - seen, 4500);
    EXPECT_LE(read - seen, 6500);
    EXPECT_EQ(engine.countLog("IniFileChange~Detected_Refreshing_Ini"), 1);
    EXPECT_EQ(engine.countLog("Delaying 5 sec"), 1);
    // The new file has no TarnAudioDir2, so the logged path is empty and the line ends right after
    // "is_".
    EXPECT_TRUE(engine.waitForLog("GetSettings::Ini_Alternate_Audio_Path_is_"));
    EXPECT_TRUE(engine.waitForLog("[ GetSettings ] - INI_StoreNextToPlay_is_FALSE"));
    EXPECT_TRUE(engine.waitForLog("[ GetSettings ] - Ini_EnforceDates_is_true"));
    // The device of stream 1 changed: its players log the null output's name.
    const std::string stream11 = engine.logLineStartingWith("GetSettings::Stream11_Ini_DevChanged to ");
    const std::string stream1 = engine.logLineStartingWith("GetSettings::Stream1_Ini_DevChanged to ");
    // The prefixes are 40 and 39 characters long, because "Stream11" has one digit more than
    // "Stream1"; what remains is the device name alone. If a line were missing, the empty string
    // would make substr throw and the test would fail here.
    EXPECT_NE(stream11.substr(40), stream1.substr(39));

    // A value that is no number leaves the settings in force.
    engine.writeIni("TarnAudioDir=" + engine.home() + "/d\r\n", "MaxConnections=many\r\n");
    // Unlike at start-up, one bad number rejects the whole file, so the valid folder "/d" beside
    // it is not taken over either.
    ASSERT_TRUE(engine.waitForLog("[ GetSettings ] - The settings in force stay unchanged.", 12000));
    EXPECT_TRUE(
        engine.waitForLog("[ GetSettings ] - 'many' is not a valid integer value for [TCPIP] MaxConnections; "
                          "using 6"));
    // A check for an absent line proves something only once the reload is known to be over, which
    // the waits above ensure.
    EXPECT_FALSE(engine.hasLog("GetSettings::Ini_Audio_Path_is_" + engine.home() + "/d/"));
    EXPECT_EQ(engine.stop(SIGTERM), 0);
}

// The switch takes effect only at the end of start-up: the lines up to its own notice are kept,
// and neither a client session nor the shutdown adds one.
TEST(EngineLife, LogOffStopsTheLogAfterStartUp) {
    Engine engine;
    engine.writeIni();
    ASSERT_TRUE(engine.start({"/LOGOFF", "/debug"})) << engine.stderrText();
    LineClient c;
    ASSERT_TRUE(c.connect(engine.port));
    c.send("1A\r\n5I01\r\n5H0\r\n");
    // The two lines skipped here come before the answer to 5I01, which is the third line.
    c.readLine();
    c.readLine();
    EXPECT_EQ(c.readLine(), "6SI0100299\r\n");
    c.close();
    // Gives anything the session might log time to reach the file before the last line is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(engine.stop(SIGTERM), 0);
    const auto log = engine.logLines();
    ASSERT_FALSE(log.empty());
    // The spelling must match the program's text exactly.
    EXPECT_EQ(log.back(), "[ FormCreate ] Found Logoff switch. Furthur logging will be disabled!");
    // Since the notice is the last line, this one must stand before it: the servers open before
    // logging stops.
    EXPECT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
    EXPECT_FALSE(engine.hasLog("[ FinalCleanup ] - Application closing."));
}

// The same shutdown is run twice, and only the tail of the log is compared: five lines with the
// switch, two without it.
TEST(EngineLife, DebugLinesOnlyWithTheDebugSwitch) {
    for (bool debug : {false, true}) {
        Engine engine;
        engine.writeIni();
        ASSERT_TRUE(engine.start(debug ? std::vector<std::string>{"/DEBUG"} : std::vector<std::string>{}));
        EXPECT_EQ(engine.stop(SIGTERM), 0);
        const auto log = engine.logLines();
        const std::vector<std::string> debugEnd = {
            " [ FormClose ] - Closing Form...", "[ FormDestroy ] - Destroying the form...",
            "[ FinalCleanup ] - Closing IP...", "[ CloseIP ] - IPSrvr Destroyed",
            "[ FinalCleanup ] - Application closing."};
        const std::vector<std::string> plainEnd = {"[ CloseIP ] - IPSrvr Destroyed",
                                                   "[ FinalCleanup ] - Application closing."};
        const auto& want = debug ? debugEnd : plainEnd;
        // Without this check, stepping back from the end by the expected count could pass the
        // beginning of a shorter log.
        ASSERT_GE(log.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(log.end() - long(want.size()), log.end()), want)
            << "debug " << debug;
        EXPECT_FALSE(engine.hasLog(" [ FormClose ] - Not allowing app to close..."));
    }
}

// A missing library and an incomplete one both leave the engine running without the decoder; they
// differ in what the log says.
TEST(EngineLife, TheCodecLibraryIsOptional) {
    {
        Engine engine;
        engine.env["DURNELL_APTX_LIBRARY"] = engine.home() + "/no-such-library.so";
        engine.writeIni();
        ASSERT_TRUE(engine.start()) << engine.stderrText();
        ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
        EXPECT_TRUE(engine.waitForLog("[ FormCreate ] APTXDecoder = false"));
        // An empty result means that no such line exists: a library that is not there is passed
        // over without a message from the loader.
        EXPECT_EQ(engine.logLineStartingWith("[ fLoadAptX ]"), "");
        EXPECT_EQ(engine.stop(SIGTERM), 0);
    }
    {
        Engine engine;
        engine.env["DURNELL_APTX_LIBRARY"] = FAKE_APTX_LIB;
        engine.writeIni();
        ASSERT_TRUE(engine.start()) << engine.stderrText();
        ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
        // This library does export aptx_decode, but one absent entry point is enough to refuse the
        // decoder, and the message names aptxDecode all the same.
        EXPECT_TRUE(engine.waitForLog("[ fLoadAptX ] - aptxDecode not found in aptx100.dll"));
        EXPECT_TRUE(engine.waitForLog("[ FormCreate ] APTXDecoder = false"));
        EXPECT_EQ(engine.stop(SIGTERM), 0);
    }
}

TEST(EngineLife, TheReadersReportAnUnusableDecoderInTheEventLog) {
    {
        // The decoder library of this machine: the readers are registered without a word.
        Engine engine;
        engine.writeIni();
        ASSERT_TRUE(engine.start()) << engine.stderrText();
        ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
        EXPECT_EQ(engine.logLineStartingWith("Invalid Mpeg Decoder DLL version"), "");
        EXPECT_EQ(engine.logLineStartingWith("Unable to load MMMPEG32.DLL"), "");
        EXPECT_EQ(engine.stop(SIGTERM), 0);
    }
    {
        // One without layer decoders in front of it.
        Engine engine;
        // Preloaded symbols are found before those of the real library, so the engine's feature
        // queries get 0 for every key.
        engine.env["LD_PRELOAD"] = FAKE_MPG123_LIB;
        // (The sanitizer runtime otherwise insists on coming first among the libraries.)
        const char* asan = std::getenv("ASAN_OPTIONS");
        // The caller's options are extended, not replaced: "a=1" becomes
        // "a=1:verify_asan_link_order=0", while an unset or empty variable gives the new option
        // without a leading colon.
        engine.env["ASAN_OPTIONS"] =
            std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
        engine.writeIni();
        ASSERT_TRUE(engine.start()) << engine.stderrText();
        ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
        EXPECT_TRUE(engine.waitForLog("Invalid Mpeg Decoder DLL version [MpegLibraryAvailable]"));
        // Reported while the engine starts, before it says it has started.
        const auto log = engine.logLines();
        const auto report =
            std::find(log.begin(), log.end(), "Invalid Mpeg Decoder DLL version [MpegLibraryAvailable]");
        const auto started = std::find(log.begin(), log.end(), "[ FormCreate ] Durnell Started");
        // Both iterators point into the same copy of the log, so the smaller one is the earlier
        // line.
        EXPECT_LT(report, started);
        EXPECT_EQ(engine.stop(SIGTERM), 0);
    }
}

// Makes the platform functions in the test process work with the engine's folder while the object
// lives. The destructor removes the variable and does not restore an earlier value.
class LocalHome {
public:
    explicit LocalHome(const std::string& home) {
        ::setenv("DURNELL_HOME", home.c_str(), 1);
        platform::setProgramHomeVariable("DURNELL_HOME");
    }
    ~LocalHome() { ::unsetenv("DURNELL_HOME"); }
};

TEST(EngineLife, ASecondStartInTheSameFolderLeavesTheFirstRunning) {
    Engine first;
    first.writeIni();
    ASSERT_TRUE(first.start()) << first.stderrText();
    // A second engine started in the same folder ends at once, without a window of its own.
    const pid_t pid = ::fork();
    // The child must not return into the test program. If execl fails, _exit ends it without
    // running the parent's exit handlers, and status 127 fails the check for 0 below.
    if (pid == 0) {
        ::setenv("DURNELL_HOME", first.home().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(DURNELL_BIN, DURNELL_BIN, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    bool ended = false;
    // WNOHANG returns 0 while the child runs, so this polls up to 1000 times at 20 ms, about 20
    // seconds, instead of hanging on a second engine that stays up.
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(ended);
    // The exit status has a meaning only when the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The first one goes on serving, and only it wrote the folder's log.
    LineClient c;
    ASSERT_TRUE(c.connect(first.port));
    c.send("5I01\r\n");
    EXPECT_EQ(c.readLine(), "6SI0100299\r\n");
    EXPECT_EQ(first.countLog("Application starting."), 1);
    EXPECT_EQ(first.stop(SIGTERM), 0);
}

// The same Engine object is started twice, so the second process gets the same folder and ports as
// the killed one.
TEST(EngineLife, ALockLeftByADeadEngineIsTakenOver) {
    Engine engine;
    engine.writeIni();
    ASSERT_TRUE(engine.start()) << engine.stderrText();
    // SIGKILL cannot be caught, so the process has no chance to give up its lock. The result is
    // not checked because this is no orderly exit.
    engine.stop(SIGKILL);
    ASSERT_TRUE(engine.start()) << engine.stderrText();
    LineClient c;
    ASSERT_TRUE(c.connect(engine.port));
    c.send("5I06\r\n");
    EXPECT_EQ(c.readLine(), "6SI060036MX\r\n");
    EXPECT_EQ(engine.stop(SIGTERM), 0);
}

// The request arrives over the local server, not as a signal, while a client is still connected;
// the engine must drop that client and exit with 0.
TEST(EngineLife, TheQuitRequestEndsTheEngineInOrder) {
    Engine engine;
    engine.writeIni();
    ASSERT_TRUE(engine.start({"/debug"})) << engine.stderrText();
    LineClient c;
    ASSERT_TRUE(c.connect(engine.port));
    c.send("1Corvane\r\n");
    c.readLine();
    c.readLine();
    {
        // The server's name is worked out while the home variable points to this engine's folder,
        // so the object must outlive the call.
        LocalHome home(engine.home());
        EXPECT_TRUE(platform::fSendLocalRequest(platform::fLocalServerName("TY2"), "WM_QUIT\n"));
    }
    EXPECT_TRUE(c.closedByPeer(10000));
    EXPECT_EQ(engine.waitForExit(20000), 0);
    // The message loop ended without the close handler.
    EXPECT_FALSE(engine.hasLog(" [ FormClose ] - Closing Form..."));
    const auto log = engine.logLines();
    const std::vector<std::string> end = {"[ FormDestroy ] - Destroying the form...",
                                          "[ FinalCleanup ] - Closing IP..."};
    auto it = std::find(log.begin(), log.end(), end[0]);
    ASSERT_NE(it, log.end());
    // The two steps must be neighbours in the log, with nothing written between them.
    EXPECT_EQ(*(it + 1), end[1]);
    EXPECT_EQ(log.back(), "[ FinalCleanup ] - Application closing.");
}

} // namespace
