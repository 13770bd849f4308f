#pragma once
// The real durnell on the null output with an audio folder of generated Kub carts and a folder
// for the captures, and a client that reads its lines.

#include "engineHarness.h"
#include "kubCarts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace playstest {

class Plays : public ::testing::Test {
protected:
    std::string audio() const { return engine.home() + "/audio/"; }
    std::string alternate() const { return engine.home() + "/alt/"; }
    std::string captures() const { return engine.home() + "/captures"; }

    // Starts the engine: every stream on the null output, the audio folder, the extra [Params]
    // lines; the null output's clock sped up by the factor.
    void start(const std::string& params = "", double speed = 8) {
        std::filesystem::create_directories(audio());
        std::filesystem::create_directories(alternate());
        std::filesystem::create_directories(captures());
        engine.writeIni("TarnAudioDir=" + audio() +
                        "\r\nOutPutDevice=0\r\nOutPutDevice2=0\r\nOutPutDevice3=0\r\n" + params);
        engine.env["DURNELL_CAPTURE_DIR"] = captures();
        engine.env["DURNELL_NULL_SPEED"] = std::to_string(speed);
        ASSERT_TRUE(engine.start({"/debug"})) << engine.stderrText();
        client = std::make_unique<enginetest::LineClient>();
        ASSERT_TRUE(client->connect(engine.port));
    }

    void writeCart(const std::string& folder, const std::string& cart, const kubtest::Cart& c) {
        ASSERT_TRUE(kubtest::writeFile(folder + cart + ".kub", kubtest::build(c)));
    }

    void send(const std::string& command) { client->send(command + "\r\n"); }

    // The lines up to and including the one equal to last, status lines left out (they are kept
    // in status); the lines so far when it does not come in time.
    std::vector<std::string> linesUntil(const std::string& last, int timeoutMs = 20000) {
        std::vector<std::string> lines;
        for (;;) {
            const std::string l = client->readLine(timeoutMs);
            if (l.empty())
                return lines;
            if (l.rfind("6ST", 0) == 0) {
                status.push_back(l);
                continue;
            }
            lines.push_back(l);
            if (l == last)
                return lines;
        }
    }

    // The capture of one session of the stream (n from 1), waited for.
    bool capture(int stream, int n, kubtest::Wav& wav, int timeoutMs = 10000) {
        char name[64];
        std::snprintf(name, sizeof name, "/stream%d-%04d.wav", stream + 1, n);
        const std::string path = captures() + name;
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (std::filesystem::exists(path))
                return kubtest::readWav(path, wav);
            usleep(20000);
        }
        return false;
    }

    enginetest::Engine engine;
    std::unique_ptr<enginetest::LineClient> client;
    std::vector<std::string> status;
};

// The capture holds the expected samples after its leading silence and nothing else.
::testing::AssertionResult samePlay(const kubtest::Wav& wav, int channels, int rate,
                                    const std::vector<std::int16_t>& expected,
                                    std::int64_t* leading = nullptr);

// "mmm:ss" of a time in milliseconds.
std::string minSec(std::int64_t ms);

} // namespace playstest
