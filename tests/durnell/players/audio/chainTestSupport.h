#pragma once
// Small components for chain tests: a source that plays a generated 16-bit signal, and a stage
// that records what passes through it.

#include "durnell/players/audio/MMDSPComponent.h"
#include "durnell/players/audio/MMSoundComponent.h"
#include "durnell/players/audio/pcmRoutines.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

using namespace audio;

// A PCM format of that width, channel count and rate.
inline WAVEFORMATEX pcm(int bits, int channels, int rate = 44100) {
    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, bits, channels, rate);
    return f;
}

// The test signal: a deterministic 16-bit value for frame f, channel c of signal `seed`.
inline std::int16_t testSample(std::int64_t frame, int channel, int seed = 1) {
    // A sawtooth with a little variation, crossing the whole range and never constant.
    std::int64_t v = (frame * (37 + seed * 11) + channel * 9973 + seed * 1231) % 60001 - 30000;
    return static_cast<std::int16_t>(v);
}

// The head of a chain: delivers `frames` frames of the test signal, 16-bit, in big-endian
// byte order when asked (as a Kub PCM reader does), then ends (more stays false).
class TestSource : public TMMDSPComponent {
public:
    TestSource(int channels, int rate, std::int64_t frames, bool bigEndian = false, int seed = 1)
        : frames_(frames), channels_(channels), bigEndian_(bigEndian), seed_(seed) {
        WAVEFORMATEX f;
        pcmBuildWaveHeader(f, 16, channels, rate);
        SetPWaveFormat(&f);
    }
    bool PublishesOutput() const override { return true; }

    void BufferLoad(TMMWaveHdr& h, bool& more) override {
        loads.fetch_add(1, std::memory_order_relaxed);
        const int block = 2 * channels_;
        std::int64_t n = std::min<std::int64_t>(h.dwBufferLength / block, frames_ - next_);
        if (n < 0)
            n = 0;
        for (std::int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels_; ++c) {
                std::uint8_t* p = h.lpData + (i * channels_ + c) * 2;
                std::int16_t s = testSample(next_ + i, c, seed_);
                pcmPut16(p, s);
                if (bigEndian_)
                    std::swap(p[0], p[1]);
            }
        next_ += n;
        h.dwBytesRecorded = static_cast<std::uint32_t>(n * block);
        more = next_ < frames_;
    }
    void Started() override {
        TMMDSPComponent::Started();
        next_ = 0;
    }
    std::int64_t delivered() const { return next_; }
    std::atomic<int> loads{0};

private:
    std::int64_t frames_;
    int channels_;
    bool bigEndian_;
    int seed_;
    std::int64_t next_ = 0;
};

// A stage that records the names of the notifications it receives into a shared journal.
class Recorder : public TMMDSPComponent {
public:
    Recorder(std::string name, std::vector<std::string>* journal)
        : name_(std::move(name)), journal_(journal) {}
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }
    void Opened() override {
        note("open");
        TMMDSPComponent::Opened();
    }
    void Closed() override {
        note("close");
        TMMDSPComponent::Closed();
    }
    void Started() override {
        note("start");
        TMMDSPComponent::Started();
    }
    void Stopped() override {
        note("stop");
        TMMDSPComponent::Stopped();
    }
    bool Initialize() override {
        note("init");
        return initOk;
    }
    void BufferReady(TMMWaveHdr& h) override {
        readyBytes += h.dwBytesRecorded;
        TMMDSPComponent::BufferReady(h);
    }
    bool initOk = true;
    std::uint64_t readyBytes = 0;

private:
    void note(const char* what) {
        if (journal_)
            journal_->push_back(name_ + ":" + what);
    }
    std::string name_;
    std::vector<std::string>* journal_;
};

} // namespace audiotest
