#pragma once
// Helpers for tests that play through a wave output.

#include "durnell/players/audio/MMWaveOut.h"
#include "durnell/players/audio/nullSoundCard.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {

// Runs the output's reports, as the engine's main loop does, until its play has stopped.
inline bool dispatchUntilStopped(audio::TMMWaveOut& out, int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.IsPlaying()) {
        out.DispatchEvents();
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    out.DispatchEvents();
    return true;
}

// Sets the null output's speed for the life of the object.
class ScopedNullSpeed {
public:
    explicit ScopedNullSpeed(double factor) : old_(audio::TNullSoundCard::Speed()) {
        audio::TNullSoundCard::SetSpeed(factor);
    }
    ~ScopedNullSpeed() { audio::TNullSoundCard::SetSpeed(old_); }

private:
    double old_;
};

// A temporary folder, removed with what it holds.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/audiotest-XXXXXX");
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = mkdtemp(buf.data()) ? buf.data() : "";
    }
    ~TempDir() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A 16-bit PCM WAV file as written by the null card.
struct WavFile {
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;
};

inline bool readWav(const std::string& path, WavFile& wav) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t o) { return static_cast<unsigned>(b[o] | (b[o + 1] << 8)); };
    auto u32 = [&](std::size_t o) { return u16(o) | (u16(o + 2) << 16); };
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || u16(20) != 1 || u16(34) != 16 ||
        std::string(b.begin() + 36, b.begin() + 40) != "data")
        return false;
    wav.channels = static_cast<int>(u16(22));
    wav.rate = static_cast<int>(u32(24));
    const std::size_t n = u32(40) / 2;
    if (44 + n * 2 > b.size())
        return false;
    wav.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        wav.samples[i] = static_cast<std::int16_t>(u16(44 + 2 * i));
    return true;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace audiotest
