/*
 * Checks the file reader that feeds a chain, with wave files and Kub carts written to a temporary
 * folder. A cart is opened as raw PCM from the offset its header version implies, then a range, a
 * position or a cut list selects what is played. Data is taken either through the component's
 * BufferLoad or straight from ReadDataBytes, which answers -1 at the end. Most expected sizes
 * follow from 16-bit stereo at 48 kHz: 4 bytes a frame, 192 bytes a millisecond.
 */
#include "durnell/players/audio/MMWaveFile.h"
#include "durnell/players/audio/kubAudio.h"
#include "durnell/players/audio/pcmRoutines.h"

#include "readerFixtures.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace readertest;

namespace {

// Stands in for the output, which would otherwise open the chain and then start it. The tests make
// the matching Stopped and Closed calls themselves where they need them.
void play(TMMWaveFile& c) {
    c.Opened();
    c.Started();
}

// A Kub PCM cart: header of the version, then `audio` (16-bit stereo at 48 kHz).
std::string kubCart(const TempFolder& dir, const std::string& name, Kub version, const Bytes& audio) {
    KubParams k;
    k.version = version;
    // The division drops a partial block, so the header may count fewer bytes than the file holds:
    // 48000 bytes give 187 blocks, not 187.5.
    k.blocks = static_cast<std::uint32_t>(audio.size() / 256);
    Bytes file = kubHeader(k);
    append(file, audio);
    const std::string path = dir.file(name);
    writeFile(path, file);
    return path;
}

// The play start's steps for a PCM cart: raw block at the cart's audio offset, times in ms.
void loadKub(TMMWaveFile& c, const std::string& path, int channels = 2, int rate = 48000) {
    PWAVEIOCB p;
    // A failing ASSERT leaves just this helper, and the calling test carries on with nothing
    // loaded.
    ASSERT_EQ(wioBuildFileInfoFromRAW(p, path, kubAudioDataOffsetOfFile(path), 16, channels, rate), 0);
    // The time format is set before the start position, as later positions are read in that unit.
    // The info block is moved into the wave, which owns it from then on.
    c.Wave().SetTimeFormat(tfMillisecond);
    c.Wave().SetPWaveIOCB(std::move(p));
    c.Wave().SetStartPos(0);
}

} // namespace

// An offset of 0 means that no cart header was recognised. Plain data, an empty buffer and a file
// that can't be read all give it.
TEST(KubAudio, OffsetsOfEachVersion) {
    struct Case {
        Kub version;
        std::uint32_t offset;
    } cases[] = {{Kub::V12, 256}, {Kub::V13, 2048}, {Kub::V14, 2048}};
    for (const Case& c : cases) {
        KubParams k;
        k.version = c.version;
        const Bytes h = kubHeader(k);
        EXPECT_EQ(kubAudioDataOffset(h.data(), h.size()), c.offset);
    }
    const Bytes none = pattern(2048);
    EXPECT_EQ(kubAudioDataOffset(none.data(), none.size()), 0u);
    EXPECT_EQ(kubAudioDataOffset(nullptr, 0), 0u);
    EXPECT_EQ(kubAudioDataOffsetOfFile("/nonexistent/x.kub"), 0u);
}

// Every version plays exactly its audio bytes: none of the header is played.
TEST(WaveFileReader, KubPcmCartsOfEachVersion) {
    TempFolder dir;
    const Bytes audio = pattern(48000, 7); // 250 ms of 16-bit stereo at 48 kHz
    for (Kub v : {Kub::V12, Kub::V13, Kub::V14}) {
        const std::string path = kubCart(dir, "1234.kub", v, audio);
        TMMWaveFile c;
        loadKub(c, path);
        EXPECT_EQ(c.Wave().GetLength(), 250);
        EXPECT_EQ(c.GetPlayTime(), 250);
        EXPECT_EQ(c.GetSampleRate(), 48000);
        // One frame of 16-bit stereo is 4 bytes, the smallest amount that keeps the channels
        // together.
        EXPECT_EQ(c.GetOptimalReadSize(), 4);
        c.Wave().OpenFile();
        // The end is moved while the file is already open and must still limit the play: 100 ms *
        // 192 = 19200 bytes.
        c.Wave().SetEndPos(100);
        play(c);
        const Bytes got = pullAll(c);
        ASSERT_EQ(got.size(), 19200u) << static_cast<int>(v);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), audio.begin())) << static_cast<int>(v);
        c.Closed();
    }
}

TEST(WaveFileReader, RangesAndPositionsTable) {
    TempFolder dir;
    const Bytes audio = pattern(48000, 3);
    const std::string path = kubCart(dir, "r.kub", Kub::V13, audio);
    // A position counts from the start of the range, not of the file. With range 50 to 150 and
    // position 25, reading begins at 75 ms, byte 75 * 192 = 14400, and the remaining 75 ms are
    // another 14400 bytes. A position below zero is taken as 0, and one past the length leaves
    // nothing to read.
    struct Case {
        const char* what;
        std::int64_t start, end, position;
        std::size_t bytes;     // what the play delivers
        std::size_t firstByte; // where in the audio it begins
    } cases[] = {
        {"whole cart", 0, 250, 0, 48000, 0},
        {"start 50 ms", 50, 250, 0, 38400, 9600},
        {"end before start clamps to the start", 100, 50, 0, 0, 0},
        {"start beyond the end clamps to the end", 400, 250, 0, 0, 0},
        {"position 25 ms into a range", 50, 150, 25, 14400, 14400},
        {"position past the length", 0, 250, 1000, 0, 0},
        {"negative position is the start", 100, 250, -20, 28800, 19200},
    };
    for (const Case& c : cases) {
        TMMWaveFile w;
        loadKub(w, path);
        w.Wave().SetEndPos(c.end);
        w.Wave().SetStartPos(c.start);
        w.Wave().OpenFile();
        w.Wave().SetPosition(c.position);
        std::vector<std::uint8_t> buf(100000);
        Bytes got;
        // Only a negative result ends the loop; the count of a read says how much of the buffer is
        // new.
        for (;;) {
            const std::int32_t n = w.Wave().ReadDataBytes(buf.data(), 4096);
            if (n < 0)
                break;
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
        EXPECT_EQ(got.size(), c.bytes) << c.what;
        // The clamped rows deliver nothing, so there is no first byte to compare.
        if (!got.empty()) {
            EXPECT_EQ(got[0], audio[c.firstByte]) << c.what;
        }
    }
}

TEST(WaveFileReader, FileEndingBeforeTheRange) {
    TempFolder dir;
    // 1000 frames and 2 stray bytes: 1001 frames, the last one only half in the file.
    const std::string path = kubCart(dir, "t.kub", Kub::V14, pattern(4002));
    TMMWaveFile w;
    loadKub(w, path);
    // In samples the length is counted in frames, and the half frame at the end counts as a whole
    // one.
    w.Wave().SetTimeFormat(tfSample);
    EXPECT_EQ(w.Wave().GetLength(), 1001);
    w.Wave().OpenFile();
    std::vector<std::uint8_t> buf(8192, 0xAA);
    EXPECT_EQ(w.Wave().ReadDataBytes(buf.data(), 8192), 4002);
    EXPECT_EQ(w.Wave().ReadDataBytes(buf.data(), 8192), 4); // the data ended early: silence
    // The silence is one frame of four zero bytes. The fifth byte still holds data from the read
    // before, which shows that no more than the returned count was written.
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 5), (Bytes{0, 0, 0, 0, 4}));
    EXPECT_EQ(w.Wave().ReadDataBytes(buf.data(), 8192), -1);
    EXPECT_EQ(w.Wave().GetPosition(), 1001);
    // A buffer shorter than the silence gets only what it holds.
    w.Wave().SetPosition(1000);
    std::uint8_t two[2] = {9, 9};
    EXPECT_EQ(w.Wave().ReadDataBytes(two, 2), 2); // the last two data bytes
    two[0] = two[1] = 9;
    EXPECT_EQ(w.Wave().ReadDataBytes(two, 2), 2);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
    EXPECT_EQ(w.Wave().ReadDataBytes(two, 2), -1);
}

// The cuts take out frames 100 to 199 and 500 to 599. What is left is three regions of 100, 300
// and 400 frames, 800 in all.
TEST(WaveFileReader, CutListRegions) {
    TempFolder dir;
    const Bytes audio = pattern(4000); // 1000 frames
    const std::string path = kubCart(dir, "c.kub", Kub::V13, audio);
    TMMWaveFile w;
    loadKub(w, path);
    w.Wave().SetTimeFormat(tfSample);
    TMMCutList cuts;
    cuts.Items.push_back({100, 0, 100, 0});
    cuts.Items.push_back({500, 0, 100, 0});
    w.Wave().SetCutList(&cuts);
    ASSERT_EQ(w.Wave().Regions().Items.size(), 3u);
    EXPECT_EQ(w.Wave().GetLengthSamples(), 800);
    w.Wave().OpenFile();
    // Positions count played frames, with the cuts left out: 100 of the 150 lie in the first
    // region, so reading begins 50 frames into the second, at file frame 250.
    w.Wave().SetPosition(150); // inside the second region (frames 200 .. 500)
    std::vector<std::uint8_t> buf(8192);
    Bytes got;
    // 333 is no multiple of the 4-byte frame, so the reads don't line up with the region borders;
    // the joined bytes must still be right.
    for (std::int32_t n; (n = w.Wave().ReadDataBytes(buf.data(), 333)) > 0;)
        got.insert(got.end(), buf.begin(), buf.begin() + n);
    Bytes want(audio.begin() + 250 * 4, audio.begin() + 500 * 4);
    want.insert(want.end(), audio.begin() + 600 * 4, audio.end());
    EXPECT_EQ(got, want);
    // A start inside a cut moves behind it.
    w.Wave().SetStartPos(120);
    EXPECT_EQ(w.Wave().Regions().Items.front().StartFrame, 200);
}

TEST(WaveFileReader, DisabledSilenceAndLooping) {
    TempFolder dir;
    const std::string wav = dir.file("eight.wav");
    writeFile(wav, wavePCM(pattern(1000), 1, 8000, 8));
    TMMWaveFile w;
    w.SetFileName(wav);
    ASSERT_TRUE(w.GetPWaveFormat());
    EXPECT_EQ(w.GetPWaveFormat()->wBitsPerSample, 8);
    play(w);
    // A disabled reader hands on full buffers of silence, which is 128 for 8-bit samples, and
    // reports more to come. It must not use up the file meanwhile, or the passes counted below
    // would not come out at whole thousands.
    w.SetEnabled(false);
    std::vector<std::uint8_t> buf(300, 0);
    TMMWaveHdr h;
    h.lpData = buf.data();
    h.dwBufferLength = 300;
    bool more = false;
    w.BufferLoad(h, more);
    EXPECT_TRUE(more);
    EXPECT_EQ(h.dwBytesRecorded, 300u);
    EXPECT_EQ(buf, Bytes(300, 128));
    w.SetEnabled(true);

    // Loop count 0 replays until the chain stops.
    int loops = 0;
    w.OnLooping = [&](TMMDSPComponent*) { ++loops; };
    TMMLoopRec loop;
    loop.loopFlag = 1;
    loop.loopCount = 0;
    // A pass takes 4 pulls, so the limit of 40 pulls stops the endless loop after 10 passes. The
    // handler runs at the end of each, the tenth included.
    const Bytes got = pullAll(w, 256, 40, loop);
    EXPECT_EQ(got.size(), 10000u); // 1000 bytes a pass: 3 pulls of 256 and one of 232
    EXPECT_EQ(loops, 10);
    // A count of 2: two more passes, then the end.
    w.Stopped();
    w.Started();
    loop.loopCount = 2;
    loop.loopPosition = 1;
    loops = 0;
    // Two passes of 1000 bytes are played, with a single looping event between them.
    EXPECT_EQ(pullAll(w, 256, 100, loop).size(), 2000u);
    EXPECT_EQ(loops, 1);
    w.Closed();
}

// Setting a name loads the file at once and raises OnChange. A file that is there but isn't a wave
// and a file that is missing give different messages.
TEST(WaveFileReader, LoadingByName) {
    TempFolder dir;
    TMMWaveFile w;
    int changes = 0;
    w.OnChange = [&](TMMDSPComponent*) { ++changes; };
    const std::string wav = dir.file("a.wav");
    writeFile(wav, wavePCM(tone16(4800, 2), 2, 48000, 16));
    w.SetFileName(wav);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(w.GetFileName(), wav);
    EXPECT_EQ(w.GetPlayTime(), 100);
    EXPECT_FALSE(w.GetEmpty());
    w.SetFileName(wav); // same name, same size: nothing
    EXPECT_EQ(changes, 1);

    const std::string bad = dir.file("bad.wav");
    writeFile(bad, pattern(500));
    try {
        w.SetFileName(bad);
        FAIL();
    } catch (const EMMWaveError& e) {
        EXPECT_STREQ(e.what(), "Invalid wave file...");
    }
    try {
        w.SetFileName(dir.file("missing.wav"));
        FAIL();
    } catch (const EMMWaveError& e) {
        EXPECT_STREQ(e.what(), "Error reading wave file");
    }
    // With this off a missing file is accepted: the name is kept and the wave counts as empty, as
    // for a file yet to be written.
    w.Wave().FileMustExist = false;
    w.SetFileName(dir.file("new.wav"));
    EXPECT_TRUE(w.GetEmpty());
    EXPECT_EQ(w.GetFileName(), dir.file("new.wav"));
    w.SetFileName("");
    EXPECT_EQ(w.GetFileName(), "");

    // The class answers without an object.
    EXPECT_TRUE(TMMWaveFile::ClassIsValidFile(wav));
    EXPECT_FALSE(TMMWaveFile::ClassIsValidFile(bad));
    const std::string kub = dir.file("a.kub");
    writeFile(kub, readFile(wav));
    EXPECT_FALSE(TMMWaveFile::ClassIsValidFile(kub)); // another extension
    const std::string bare = dir.file("noext");
    writeFile(bare, readFile(wav));
    EXPECT_TRUE(TMMWaveFile::ClassIsValidFile(bare));
    TMMAudioFileInfo info;
    ASSERT_TRUE(TMMWaveFile::ClassGetFileInfo(wav, info));
    EXPECT_EQ(info.FileType, ftWave);
    EXPECT_EQ(info.PlayTime, 100);
    // The wave carries no title of its own here, so the path is given instead.
    EXPECT_EQ(info.Title, wav);
    EXPECT_FALSE(TMMWaveFile::ClassGetFileInfo(dir.file("missing.wav"), info));
    EXPECT_EQ(w.GetFilter(), "Wave Files(*.wav)|*.wav");
    EXPECT_EQ(w.GetFileType(), ftWave);
}

TEST(WaveFileReader, WaveProperties) {
    TMMWave w;
    // An object with nothing loaded still answers: positions are -1 and the format is a default
    // one.
    EXPECT_EQ(w.GetSampleRate(), 11025);
    EXPECT_EQ(w.GetFormatString(), "Unknown");
    EXPECT_EQ(w.GetStartPos(), -1);
    EXPECT_EQ(w.GetPosition(), -1);
    EXPECT_TRUE(w.GetEmpty());
    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, 16, 4, 44100);
    w.SetPWaveFormat(&f);
    EXPECT_EQ(w.GetMode(), mMultiChannel);
    EXPECT_EQ(w.GetFormatString(), "PCM");
    EXPECT_EQ(w.GetBitLength(), 16);
    // A size that is too small is replaced, so 100 reads back as 8192.
    w.SetIOBufferSize(100);
    EXPECT_EQ(w.GetIOBufferSize(), 8192);

    TempFolder dir;
    const std::string path = kubCart(dir, "x.kub", Kub::V12, pattern(4000));
    TMMWave src;
    PWAVEIOCB p;
    ASSERT_EQ(wioBuildFileInfoFromRAW(p, path, 256, 16, 2, 44100), 0);
    src.SetPWaveIOCB(std::move(p));
    src.SetStartPos(10);
    TMMWave copy;
    // Assign carries over the file, the format and the start position. The data size of 1000 is in
    // frames: 4000 bytes of 16-bit stereo.
    copy.Assign(&src);
    EXPECT_EQ(copy.GetFileName(), path);
    EXPECT_EQ(copy.GetStartPos(), 10);
    EXPECT_EQ(copy.GetDataSize(), 1000);
    copy.OpenFile();
    // Fades can't be switched while the file is open, so this must raise. The file is closed again
    // before the null source empties the copy.
    EXPECT_THROW(copy.SetIgnoreFades(true), EMMWaveError);
    copy.CloseFile();
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());
}
