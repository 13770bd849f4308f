// Recording in a chain (a wave file component with an input, before the null output or behind
// it) and a wave played as a sound; the null output's capture is what was heard.

#include "durnell/players/audio/MMWaveFile.h"
#include "durnell/players/audio/MMWaveOut.h"
#include "durnell/players/audio/nullSoundCard.h"

#include "chainTestSupport.h"
#include "readerFixtures.h"
#include "waveOutTestSupport.h"
#include "waveWritingSupport.h"

#include "tests/support/privateTmpfs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace audio;
using namespace readertest;
using namespace wavetest;

namespace {

// Sounds started with PlaySound are captured on stream 0. A stream of their own keeps the captures
// of the chains apart from those.
constexpr int kStream = 1;

// The samples of the signal of a test source: frames from `from`, channels interleaved.
std::vector<std::int16_t> signal(std::int64_t frames, int channels, int seed = 1, std::int64_t from = 0) {
    // testSample depends on frame, channel and seed, so the expected audio can be computed again
    // instead of being stored. Two stereo frames come out as frame 0 left, frame 0 right, frame 1
    // left, frame 1 right.
    std::vector<std::int16_t> s;
    for (std::int64_t f = from; f < from + frames; ++f)
        for (int c = 0; c < channels; ++c)
            s.push_back(audiotest::testSample(f, c, seed));
    return s;
}

// Joins little-endian byte pairs; an odd byte at the end is dropped by the division.
std::vector<std::int16_t> samplesOf(const Bytes& b) {
    std::vector<std::int16_t> s(b.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return s;
}

Bytes bytesOf(const std::vector<std::int16_t>& s) {
    Bytes b;
    for (std::int16_t v : s)
        put16(b, static_cast<std::uint16_t>(v));
    return b;
}

// The capture from its first sound and without the silence behind its last.
std::vector<std::int16_t> heard(const TNullSoundCard::TCapture& cap) {
    // The null output's capture can have silence around the signal. Comparing the result with
    // signal() works only if the first and last frames of the signal contain a sample that is not
    // zero, because silent frames at the edges are cut off too.
    std::size_t first = 0, last = cap.Samples.size();
    while (first < last && cap.Samples[first] == 0)
        ++first;
    while (last > first && cap.Samples[last - 1] == 0)
        --last;
    // Keeps stereo pairs together. If a signal starts with a left sample of 0, the first sound is
    // found at index 1 and goes back to 0; an end at 7 goes up to 8. A capture of silence alone
    // gives an empty result.
    first -= first % 2;
    last += last % 2;
    return std::vector<std::int16_t>(cap.Samples.begin() + static_cast<std::ptrdiff_t>(first),
                                     cap.Samples.begin() + static_cast<std::ptrdiff_t>(last));
}

// Captures kept in memory, the null clock sped up and holding for late data.
struct NullCard {
    // The settings belong to the null card as a whole and not to one output, so they must be in
    // place before a chain or sound starts. Holding for late data keeps the 25-fold clock from
    // running past buffers that are not ready, which would put gaps into the capture.
    NullCard() : speed(25) {
        TNullSoundCard::SetKeepCaptures(true);
        TNullSoundCard::SetHoldWhenLate(true);
    }
    // Sets both flags to false and not to their earlier values, so two of these objects must not
    // be nested.
    ~NullCard() {
        TNullSoundCard::SetHoldWhenLate(false);
        TNullSoundCard::SetKeepCaptures(false);
    }
    // Without a capture the result is empty and so differs from the expected signal, which makes
    // the comparison fail.
    static std::vector<std::int16_t> last() {
        TNullSoundCard::TCapture cap;
        if (!TNullSoundCard::LastCapture(kStream, cap))
            return {};
        return heard(cap);
    }
    // As a member it is destroyed after the destructor body has run, so the speed goes back last.
    audiotest::ScopedNullSpeed speed;
};

// Plays the chain to its end, running the reports of the output and the recorder.
bool playToEnd(TMMWaveOut& out, TMMCustomWaveFile& recorder, int timeoutMs = 30000) {
    if (!out.Start())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.IsPlaying()) {
        out.DispatchEvents();
        // The recorder has reports of its own, which the output's DispatchEvents is not relied on
        // to run.
        recorder.DispatchEvents();
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Reports can arrive between the last pass of the loop and the end of the play, so both are
    // served once more before the output closes.
    out.DispatchEvents();
    recorder.DispatchEvents();
    out.Close();
    return true;
}

void useNullOutput(TMMWaveOut& out) {
    out.SelectDevice(0, "");
    out.SetStreamIndex(kStream);
    // 4096 bytes are 1024 frames of 16-bit stereo; eight such buffers hold about 186 ms at 44100
    // Hz. Callers set this up before they open or start the output.
    out.SetBufferSize(4096);
    out.SetNumBuffers(8);
}

} // namespace

TEST(WaveRecording, RecorderBeforeOrBehindTheOutputWritesWhatWasPlayed) {
    NullCard card;
    TempFolder dir;
    // 45334 frames fill 44 buffers and leave 278 frames for a last, partial one, so losing or
    // padding the end would show.
    const std::int64_t frames = 44100 + 1234; // buffers of 1024 frames and a part
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "behind the output" : "before the output");
        const std::string path = dir.file(behind ? "behind.wav" : "before.wav");
        audiotest::TestSource source(2, 44100, frames);
        TMMWaveFile recorder;
        // The recording does not exist yet when its name is set.
        recorder.Wave().FileMustExist = false;
        recorder.Wave().SetFileName(path);
        int opens = 0, closes = 0;
        recorder.OnOpen = [&](TMMDSPComponent*) { ++opens; };
        recorder.OnClose = [&](TMMDSPComponent*) { ++closes; };
        TMMWaveOut out;
        useNullOutput(out);
        if (behind) {
            // Data runs from source to output to recorder here, and from source to recorder to
            // output in the other branch. The recorder has to pass the audio on unchanged in the
            // second case.
            out.SetInput(&source);
            recorder.SetInput(&out);
        } else {
            recorder.SetInput(&source);
            out.SetInput(&recorder);
        }
        ASSERT_TRUE(playToEnd(out, recorder)) << out.GetErrorText();
        EXPECT_FALSE(recorder.IsRecording());
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(closes, 1);
        const LoadedWave got = loadWave(path);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(+got.format.nChannels, 2);
        EXPECT_EQ(+got.format.nSamplesPerSec, 44100u);
        // Every buffer once, in order: the whole signal, and just what the output played.
        EXPECT_EQ(samplesOf(got.data), signal(frames, 2));
        // Compares the file with the capture as well as with the signal, so a fault in the playing
        // cannot hide behind a correct file.
        EXPECT_EQ(samplesOf(got.data), NullCard::last());
        // Behind the output, the recorder's input is out, which is destroyed first because it is
        // declared later. Undoing the links beforehand leaves no component pointing at one that is
        // gone.
        recorder.SetInput(nullptr);
        out.SetInput(nullptr);
    }
}

TEST(WaveRecording, AnExistingRecordingIsAppendedToOnlyWhenOverwritingIsOff) {
    NullCard card;
    TempFolder dir;
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "append");
        const std::string path = dir.file("take.wav");
        ::unlink(path.c_str());
        for (int take = 1; take <= 2; ++take) {
            // Take 1 has 5000 frames and seed 1, take 2 has 10000 frames and seed 2. Length and
            // content both tell which takes the file holds.
            audiotest::TestSource source(1, 22050, 5000 * take, false, take);
            TMMWaveFile recorder;
            recorder.OverwriteExisting = overwrite;
            recorder.Wave().FileMustExist = false;
            recorder.Wave().SetFileName(path);
            if (take == 2) {
                recorder.Wave().SetInfoChunk("INAM", "Take two");
                // Setting the name has already read the first take. The size is in frames: 5000
                // mono frames are 10000 bytes.
                EXPECT_EQ(recorder.Wave().GetDataSize(), 5000);
            }
            TMMWaveOut out;
            useNullOutput(out);
            recorder.SetInput(&source);
            out.SetInput(&recorder);
            ASSERT_TRUE(playToEnd(out, recorder)) << out.GetErrorText();
            out.SetInput(nullptr);
            recorder.SetInput(nullptr);
        }
        // Overwriting leaves the 10000 frames of take 2; appending puts the 5000 of take 1 in
        // front, 15000 in all.
        std::vector<std::int16_t> want = signal(10000, 1, 2);
        if (!overwrite) {
            std::vector<std::int16_t> first = signal(5000, 1, 1);
            want.insert(want.begin(), first.begin(), first.end());
        }
        const LoadedWave got = loadWave(path);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(samplesOf(got.data), want);
        if (!overwrite) {
            TMMWave w;
            // Read through a new TMMWave, so the text must come from the file and not from the
            // recorder's memory. It was set after take 1 was finished, so appending has to update
            // the chunks of an existing file as well.
            w.SetFileName(path);
            EXPECT_EQ(w.GetInfoChunk("INAM"), "Take two");
        }
    }
}

TEST(WaveRecording, ARecordingStoppedBeforeAnyAudioHoldsFourZeroBytes) {
    TempFolder dir;
    const std::string path = dir.file("silent.wav");
    writeFile(path, wavePCM(pattern(800), 2, 44100, 16)); // replaced: overwriting is on
    audiotest::TestSource source(2, 44100, 1000);
    TMMWaveFile recorder;
    // FileMustExist is left as it is, since this file is already there.
    recorder.Wave().SetFileName(path);
    TMMWaveOut out;
    useNullOutput(out);
    recorder.SetInput(&source);
    out.SetInput(&recorder);
    // Opened but never started: the recorder begins recording with the chain although no audio is
    // played.
    ASSERT_TRUE(out.Open()) << out.GetErrorText();
    EXPECT_TRUE(recorder.IsRecording());
    out.Close();
    EXPECT_FALSE(recorder.IsRecording());
    const LoadedWave got = loadWave(path);
    ASSERT_TRUE(got.ok);
    // One silent frame of 16-bit stereo. The 800 bytes of the old file must be gone.
    EXPECT_EQ(got.data, (Bytes{0, 0, 0, 0}));
    out.SetInput(nullptr);
    recorder.SetInput(nullptr);
}

TEST(WaveRecording, ARecordingThatCannotBeCreatedRaisesWhenTheChainOpens) {
    TempFolder dir;
    audiotest::TestSource source(2, 44100, 1000);
    TMMWaveFile recorder;
    recorder.Wave().FileMustExist = false;
    // Naming a file in a missing folder raises nothing yet; the error belongs to the opening of
    // the chain.
    recorder.Wave().SetFileName(dir.file("no/such/folder/take.wav"));
    TMMWaveOut out;
    useNullOutput(out);
    recorder.SetInput(&source);
    out.SetInput(&recorder);
    EXPECT_EQ(errorOf([&] { out.Open(); }), "Unable to create wave file");
    EXPECT_FALSE(recorder.IsRecording());
    // Closing after the failed opening must work and leave the output closed.
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    out.SetInput(nullptr);
    recorder.SetInput(nullptr);
}

TEST(WaveRecording, AFullDiskClosesTheRecorderAndFinishesItsFile) {
    TempFolder dir;
    // The body reports through its bool result and not through gtest assertions, which is why the
    // checks are joined in one expression at its end.
    CV_ON_PRIVATE_TMPFS(QString::fromStdString(dir.path()), "192k", [&] {
        NullCard card;
        const std::string path = dir.file("full.wav");
        // 4 seconds of 16-bit stereo (705600 bytes): far more than the disk holds.
        audiotest::TestSource source(2, 44100, 44100 * 4);
        TMMWaveFile recorder;
        recorder.Wave().FileMustExist = false;
        recorder.Wave().SetFileName(path);
        // A twelfth of the 192k disk, so the data reaches the disk in steps and fills it during
        // the play.
        recorder.Wave().SetIOBufferSize(16384);
        int closes = 0;
        recorder.OnClose = [&](TMMDSPComponent*) { ++closes; };
        TMMWaveOut out;
        useNullOutput(out);
        recorder.SetInput(&source);
        out.SetInput(&recorder);
        bool closedWhilePlaying = false;
        if (!out.Start())
            return false;
        // Written out here because playToEnd drops the result of the recorder's DispatchEvents.
        while (out.IsPlaying()) {
            out.DispatchEvents();
            // The state of the output is taken at the moment the recorder reports its closing. It
            // must still be playing: a full disk ends the recording, not the sound.
            if (recorder.DispatchEvents())
                closedWhilePlaying = out.IsPlaying();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        out.Close();
        out.SetInput(nullptr);
        recorder.SetInput(nullptr);
        const LoadedWave got = loadWave(path);
        // The file must be a true prefix of the signal. The lower limit of 100000 bytes is more
        // than half of the 196608 on the disk, so a recorder that gave up early fails.
        const std::vector<std::int16_t> recorded = samplesOf(got.data);
        const std::vector<std::int16_t> whole = signal(44100 * 4, 2);
        // The file is whole: a prefix of what played, and as long as the disk allowed; the
        // recording stopped while the disk still had room for its finish.
        return waveDiskHasRoom(dir.path().c_str(), 0, 0) && closedWhilePlaying && closes == 1 &&
               !recorder.IsOpened() && got.ok && !recorded.empty() && recorded.size() < whole.size() &&
               std::equal(recorded.begin(), recorded.end(), whole.begin()) && got.data.size() > 100000 &&
               NullCard::last() == whole;
    });
}

// ---- a wave as a sound

namespace {

// The seed tells the sounds of one test apart in the captures. The file lives only as long as the
// folder passed in.
std::string soundFile(const TempFolder& dir, const std::string& name, std::int64_t frames, int seed = 3) {
    const std::string path = dir.file(name);
    writeFile(path, wavePCM(bytesOf(signal(frames, 2, seed)), 2, 44100, 16));
    return path;
}

// Whether the samples are whole repeats of the wave, at least `times` of them, the last one
// possibly cut.
bool repeats(const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& wave, std::size_t times) {
    // The wave must not be empty, since its size is the divisor below. For a wave of 44100 samples
    // and 3 repeats, at least 132300 samples are needed.
    if (got.size() < wave.size() * times)
        return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != wave[i % wave.size()])
            return false;
    return true;
}

} // namespace

TEST(WaveSound, SyncPlaysTheWholeWaveAsyncUntilStoppedLoopRepeatsIt) {
    NullCard card;
    TempFolder dir;
    // The same frames and seed that soundFile uses by default, so this is what sound.wav holds.
    const std::vector<std::int16_t> wave = signal(22050, 2, 3);
    TMMWave w;
    w.SetSoundDevice(0, "");
    w.SetFileName(soundFile(dir, "sound.wav", 22050));
    w.SetStartPos(1000); // the sound is the whole wave, whatever its playable range
    // Sounds play on stream 0 of the null card.
    auto heardNow = [] {
        TNullSoundCard::TCapture cap;
        return TNullSoundCard::LastCapture(0, cap) ? heard(cap) : std::vector<std::int16_t>{};
    };

    ASSERT_TRUE(w.PlaySound(pmSync));
    // pmSync returns only when the play is over, so the session is closed already and the capture
    // is complete.
    EXPECT_FALSE(TNullSoundCard::SessionOpen(0));
    EXPECT_EQ(heardNow(), wave);

    // A long wave at real speed, stopped a moment after it began.
    {
        // At 25 times speed the 5 seconds would be over in 200 ms, before the stop after 300 ms.
        audiotest::ScopedNullSpeed realTime(1);
        TMMWave longWave;
        longWave.SetSoundDevice(0, "");
        longWave.SetFileName(soundFile(dir, "long.wav", 44100 * 5, 4));
        // Drops the capture of the synchronous play, so the one examined below can only come from
        // the long wave.
        TNullSoundCard::ForgetCaptures();
        ASSERT_TRUE(longWave.PlaySound(pmAsync));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(TNullSoundCard::SessionOpen(0));
        longWave.StopSound();
        // StopSound has closed the session by the time it returns; no waiting is needed before the
        // capture is read.
        EXPECT_FALSE(TNullSoundCard::SessionOpen(0));
        const std::vector<std::int16_t> got = heardNow();
        const std::vector<std::int16_t> all = signal(44100 * 5, 2, 4);
        EXPECT_FALSE(got.empty());
        EXPECT_LT(got.size(), all.size());
        // What was heard must be the beginning of the wave, without gaps, up to where it was
        // stopped.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
    }

    ASSERT_TRUE(w.PlaySound(pmLoop));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // some 10 lengths at 25 times speed
    w.StopSound();
    // Asks for 3 repeats where about 10 are likely, which leaves room for a slow machine. The stop
    // may fall anywhere in the wave.
    EXPECT_TRUE(repeats(heardNow(), wave, 3));
}

TEST(WaveSound, ANewSoundOrClearingTheWaveStopsTheOnePlaying) {
    NullCard card;
    TempFolder dir;
    TMMWave a, b;
    a.SetSoundDevice(0, "");
    b.SetSoundDevice(0, "");
    a.SetFileName(soundFile(dir, "a.wav", 22050, 5));
    b.SetFileName(soundFile(dir, "b.wav", 22050, 6));
    ASSERT_TRUE(a.PlaySound(pmLoop));
    ASSERT_TRUE(b.PlaySound(pmLoop)); // a stops
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Stopping must check whose sound is playing. The session is shared, so closing it without a
    // check would cut off b.
    a.StopSound(); // not a's sound any more: b plays on
    EXPECT_TRUE(TNullSoundCard::SessionOpen(0));
    // Clearing the wave that is playing has to end its sound before its data goes.
    b.ClearWave();
    EXPECT_FALSE(TNullSoundCard::SessionOpen(0));
    EXPECT_TRUE(b.GetEmpty());

    // A memory wave plays its image.
    TMMMemoryWave m;
    m.Wave().SetSoundDevice(0, "");
    m.Wave().SetFileName(dir.file("a.wav"));
    ASSERT_TRUE(m.Wave().PlaySound(pmSync));
    TNullSoundCard::TCapture cap;
    ASSERT_TRUE(TNullSoundCard::LastCapture(0, cap));
    // Seed 5 is a.wav. Both earlier sounds were loops, so a capture of exactly one length belongs
    // to the memory wave.
    EXPECT_EQ(heard(cap), signal(22050, 2, 5));
}

TEST(WaveSound, NothingPlaysForAnEmptyOrUnreadableWaveOrAMissingOutput) {
    NullCard card;
    TempFolder dir;
    TMMWave empty;
    empty.SetSoundDevice(0, "");
    TMMWave gone;
    gone.SetSoundDevice(0, "");
    // The file is there when its name is set and gone before the play, so the failure has to be
    // noticed when the sound starts.
    gone.SetFileName(soundFile(dir, "gone.wav", 1000));
    ::unlink(dir.file("gone.wav").c_str());
    TMMWave noData;
    noData.SetSoundDevice(0, "");
    // A valid header with a data chunk of 0 bytes: readable, but with nothing to play.
    writeFile(dir.file("nodata.wav"), wavePCM({}, 2, 44100, 16));
    noData.SetFileName(dir.file("nodata.wav"));
    TMMWave noOutput;
    noOutput.SetSoundDevice(7, ""); // a device without a name is not found
    noOutput.SetFileName(soundFile(dir, "fine.wav", 1000));
    for (TMMWave* w : {&empty, &gone, &noData, &noOutput}) {
        for (TMMPlayMode mode : {pmSync, pmAsync, pmLoop}) {
            // Each mode must report the failure at once, including the two that would go on
            // playing in the background, and no session may be left open on the card.
            EXPECT_FALSE(w->PlaySound(mode));
            EXPECT_FALSE(TNullSoundCard::SessionOpen(0));
        }
    }
}
