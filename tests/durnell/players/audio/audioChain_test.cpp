// Whole chains as a player builds them: a source of big-endian PCM, the processing stage that
// turns it little-endian, the pass-through ring buffer, the volume stage and the null output,
// whose capture is compared sample for sample with what the chain should have played.

#include "durnell/players/audio/MMDSPInterface.h"
#include "durnell/players/audio/MMRingBuffer.h"
#include "durnell/players/audio/MMVolume.h"
#include "durnell/players/audio/MMWaveOut.h"
#include "durnell/players/audio/nullSoundCard.h"

#include "chainTestSupport.h"
#include "waveOutTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>

using namespace audio;
using namespace audiotest;

namespace {

// One player's chain.
struct Chain {
    Chain(int stream, std::int64_t frames, int seed, int volume, int panning)
        : source(2, 44100, frames, /*bigEndian=*/true, seed), seedValue(seed) {
        dsp.OnBufferFilled = [](TMMDSPComponent*, TMMWaveHdr& h) { DSPBufferFilled(kubEncodingPCM, h); };
        ring.SetWaitIfFull(true);
        vol.SetVolume(volume);
        vol.SetPanning(panning);
        out.SelectDevice(0, "");
        out.SetStreamIndex(stream);
        out.SetBufferSize(2048);
        out.SetNumBuffers(120);
        dsp.SetInput(&source);
        ring.SetInput(&dsp);
        vol.SetInput(&ring);
        out.SetInput(&vol);
        out.OnStop = [this](TMMDSPComponent*) { out.Close(); };
    }
    // The sample the chain should play at frame f, channel c.
    std::int32_t expected(std::int64_t f, int c) const {
        const std::int32_t gain = c == 0 ? vol.LeftGain() : vol.RightGain();
        std::int64_t v = (static_cast<std::int64_t>(testSample(f, c, seed())) * gain) >> 14;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767));
    }
    int seed() const { return seedValue; }

    TestSource source;
    int seedValue;
    TMMDSPInterface dsp;
    TMMRingBuffer ring;
    TMMVolume vol;
    TMMWaveOut out;
};

std::vector<std::string> wavFilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".wav")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AudioChain, TenSecondsOfKubPcmArriveSwappedAndScaledInTheCapture) {
    TempDir dir;
    ScopedEnv captures("DURNELL_CAPTURE_DIR", dir.path());
    const double speedUp = 5;
    ScopedNullSpeed speed(speedUp);
    const std::int64_t frames = 441000; // 10 s at 44100 Hz
    Chain chain(0, frames, 1, 12000, 4000);

    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(chain.out.Start()) << chain.out.GetErrorText();
    ASSERT_TRUE(dispatchUntilStopped(chain.out, 60000));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(chain.out.IsOpen()); // the stop handler closed it
    // The null output kept its clock: ten seconds of audio took at least ten seconds / speed.
    EXPECT_GE(elapsed, 10.0 / speedUp * 0.99);
    EXPECT_EQ(chain.out.GetPosition(), 10000);
    EXPECT_EQ(chain.out.Underruns(), 0u);
    EXPECT_FALSE(chain.vol.Clipped());

    auto files = wavFilesIn(dir.path());
    ASSERT_EQ(files, std::vector<std::string>{"stream1-0001.wav"});
    WavFile wav;
    ASSERT_TRUE(readWav(dir.path() + "/" + files[0], wav));
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    // The capture's time line began when the output opened; the play begins a moment later.
    const std::int64_t total = static_cast<std::int64_t>(wav.samples.size() / 2);
    const std::int64_t offset = total - frames;
    ASSERT_GE(offset, 0);
    for (std::int64_t f = 0; f < offset; ++f)
        ASSERT_EQ(wav.samples[2 * f], 0) << f;
    std::int64_t mismatches = 0;
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            if (wav.samples[2 * (offset + f) + c] != chain.expected(f, c) && mismatches++ < 5)
                ADD_FAILURE() << "frame " << f << " channel " << c << ": "
                              << wav.samples[2 * (offset + f) + c] << " instead of " << chain.expected(f, c);
    EXPECT_EQ(mismatches, 0);
}

TEST(AudioChain, TwoPlayersOfOneStreamMixInItsCapture) {
    ScopedNullSpeed speed(5);
    TNullSoundCard::SetKeepCaptures(true);
    const std::int64_t framesA = 88200, framesB = 44100;
    Chain a(1, framesA, 2, 8192, 0);
    Chain b(1, framesB, 3, 8192, -6000);
    ASSERT_TRUE(a.out.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // b starts during a
    ASSERT_TRUE(b.out.Start());
    while (a.out.IsOpen() || b.out.IsOpen()) {
        a.out.DispatchEvents();
        b.out.DispatchEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    TNullSoundCard::SetKeepCaptures(false);
    TNullSoundCard::TCapture cap;
    ASSERT_TRUE(TNullSoundCard::LastCapture(1, cap));
    EXPECT_TRUE(cap.FileName.empty()); // no capture folder: kept in memory only
    ASSERT_EQ(cap.Format.nChannels, 2);

    // A played first: its start is the first sound. Taking A away leaves B alone, at its own
    // offset, sample for sample.
    std::int64_t offA = 0;
    while (offA < static_cast<std::int64_t>(cap.Frames) && cap.Samples[2 * offA] == 0 &&
           cap.Samples[2 * offA + 1] == 0)
        ++offA;
    std::vector<std::int32_t> rest(cap.Samples.begin(), cap.Samples.end());
    for (std::int64_t f = 0; f < framesA; ++f)
        for (int c = 0; c < 2; ++c)
            rest[2 * (offA + f) + c] -= a.expected(f, c);
    std::int64_t offB = 0;
    while (offB < static_cast<std::int64_t>(cap.Frames) && rest[2 * offB] == 0 && rest[2 * offB + 1] == 0)
        ++offB;
    ASSERT_GT(offB, offA);
    ASSERT_LT(offB, offA + framesA); // they overlap
    ASSERT_EQ(static_cast<std::int64_t>(cap.Frames), std::max(offA + framesA, offB + framesB));
    std::int64_t mismatches = 0;
    for (std::int64_t f = 0; f < static_cast<std::int64_t>(cap.Frames); ++f)
        for (int c = 0; c < 2; ++c) {
            const std::int32_t want = (f >= offB && f < offB + framesB) ? b.expected(f - offB, c) : 0;
            if (rest[2 * f + c] != want && mismatches++ < 5)
                ADD_FAILURE() << "frame " << f << " channel " << c << ": " << rest[2 * f + c]
                              << " instead of " << want;
        }
    EXPECT_EQ(mismatches, 0);
    TNullSoundCard::ForgetCaptures();
}

TEST(AudioChain, StreamsHaveCapturesOfTheirOwn) {
    TempDir dir;
    ScopedEnv captures("DURNELL_CAPTURE_DIR", dir.path());
    ScopedNullSpeed speed(50);
    {
        Chain s0(0, 4410, 4, 16384, 0), s2(2, 8820, 5, 16384, 0);
        ASSERT_TRUE(s0.out.Start());
        ASSERT_TRUE(s2.out.Start());
        EXPECT_TRUE(TNullSoundCard::SessionOpen(0));
        EXPECT_FALSE(TNullSoundCard::SessionOpen(1));
        while (s0.out.IsOpen() || s2.out.IsOpen()) {
            s0.out.DispatchEvents();
            s2.out.DispatchEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Each session gets the next free number; an existing file is never overwritten.
    {
        Chain again(0, 441, 6, 16384, 0);
        ASSERT_TRUE(again.out.Start());
        ASSERT_TRUE(dispatchUntilStopped(again.out));
    }
    EXPECT_EQ(wavFilesIn(dir.path()),
              (std::vector<std::string>{"stream1-0001.wav", "stream1-0002.wav", "stream3-0001.wav"}));
    WavFile w;
    ASSERT_TRUE(readWav(dir.path() + "/stream3-0001.wav", w));
    EXPECT_GE(w.samples.size(), 2u * 8820u);
}
