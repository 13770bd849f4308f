#pragma once
// The engine on the null output (the plays fixture) with what the stop tests read: the reply
// lines, the lines of a time span, and slices of the event log.

#include "playsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace stopstest {

using Lines = std::vector<std::string>;

inline std::string sp(const std::string& cart, const std::string& length, int stream,
                      const std::string& aux) {
    return "6SP" + cart + "000" + length + " " + std::to_string(stream) + " [" + aux + "] [] [] []\r\n";
}
inline std::string sh(const std::string& cart, int stream) {
    return "6SH" + cart + std::to_string(stream) + "000\r\n";
}
inline std::string eb(const std::string& cart, int stream) {
    return "6EB" + cart + " " + std::to_string(stream) + "\r\n";
}
inline std::string ee(const std::string& cart, int stream) {
    return "6EE" + cart + " " + std::to_string(stream) + "\r\n";
}

class Stops : public playstest::Plays {
protected:
    // Starts the engine as start() does, with the streams' output device lines given.
    void startOn(const std::string& devices, double speed = 8) {
        std::filesystem::create_directories(audio());
        std::filesystem::create_directories(captures());
        engine.writeIni("TarnAudioDir=" + audio() + "\r\n" + devices);
        engine.env["DURNELL_CAPTURE_DIR"] = captures();
        engine.env["DURNELL_NULL_SPEED"] = std::to_string(speed);
        ASSERT_TRUE(engine.start({"/debug"})) << engine.stderrText();
        client = std::make_unique<enginetest::LineClient>();
        ASSERT_TRUE(client->connect(engine.port));
    }

    // The lines other than status lines that come within the time, or until every line of
    // `until` has come.
    Lines linesFor(int ms, Lines until = {}) {
        Lines lines;
        const bool waitForLines = !until.empty();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            const std::string l = client->readLine(int(left.count()));
            if (l.empty())
                break;
            if (l.rfind("6ST", 0) == 0)
                continue;
            lines.push_back(l);
            until.erase(std::remove(until.begin(), until.end(), l), until.end());
            if (waitForLines && until.empty())
                break;
        }
        return lines;
    }

    // The log lines from the last line equal to `first` up to the first line after it that is
    // equal to `last`, waited for.
    Lines logSlice(const std::string& first, const std::string& last) {
        EXPECT_TRUE(engine.waitForLog(last)) << last;
        const Lines log = engine.logLines();
        const auto from = std::find(log.rbegin(), log.rend(), first);
        if (from == log.rend())
            return {};
        const auto begin = from.base() - 1;
        const auto end = std::find(begin, log.end(), last);
        return Lines(begin, end == log.end() ? end : end + 1);
    }
};

} // namespace stopstest
