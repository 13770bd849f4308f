// The engine started with no settings file at all: the default ports, slots and start-up lines.
// These cases run alone, since any other test's program that keeps its own defaults would reach
// the same ports.

#include "engineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace enginetest;

namespace {

std::vector<std::string> linesFrom(const std::vector<std::string>& log, const std::string& first) {
    auto it = std::find(log.begin(), log.end(), first);
    return std::vector<std::string>(it, log.end());
}

} // namespace

TEST(EngineLife, StartsWithTheDefaultsOfAMissingSettingsFile) {
    if (portListening(5391) || portListening(6001))
        GTEST_SKIP() << "the default ports are taken on this machine";
    Engine engine;
    engine.port = 5391;
    engine.xfrPort = 6001;
    ASSERT_TRUE(engine.start()) << engine.stderrText();
    // Six client slots: the seventh is refused.
    std::vector<std::unique_ptr<LineClient>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<LineClient>());
        ASSERT_TRUE(clients.back()->connect(5391));
    }
    clients.front()->send("5I01\r\n");
    for (auto& c : clients)
        EXPECT_EQ(c->readLine(), "6SI0100299\r\n");
    LineClient seventh;
    ASSERT_TRUE(seventh.connect(5391));
    EXPECT_EQ(seventh.readLine(), "5ZERROR : All available connections are in use.\r\n");

    ASSERT_TRUE(engine.waitForLog("[ CreatIPSvr ] - IPSrvr Created OK"));
    const auto log = engine.logLines();
    const std::vector<std::string> expected = {
        "Application starting. Using Config File Durnell.ini",
        "[ FormCreate ] Durnell Started",
        "[ FormCreate ] Durnell Version: 2.2",
    };
    auto start = linesFrom(log, expected[0]);
    ASSERT_GE(start.size(), 10u);
    EXPECT_EQ(start[1], expected[1]);
    EXPECT_EQ(start[2], expected[2]);
    EXPECT_EQ(start[3].rfind("[ FormCreate ] Using Audio Device ", 0), 0u) << start[3];
    EXPECT_EQ(start[4], "[ FormCreate ] AudioPath: " + engine.home() + "/");
    EXPECT_EQ(start[5], "[ FormCreate ] AlternateAudioPath: ");
    EXPECT_EQ(start[6], "[ FormCreate ] Ini_EnforceDates_is_false");
    EXPECT_EQ(start[7], "[ FormCreate ] APTXDecoder = true");
    EXPECT_EQ(start[8], "[ FormCreate ] StoreNextToPlay_TRUE ");
    EXPECT_EQ(start[9], "[ CreatIPSvr ] - IPSrvr Created OK");
    EXPECT_EQ(engine.stop(SIGTERM), 0);
}
