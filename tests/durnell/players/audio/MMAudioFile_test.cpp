/*
 * Checks the audio file component from the registry of reader classes through loading, fades and
 * gains to reading out the sound data. The fixture fills the registry before each of its tests and
 * empties it afterwards, since that registry is global state that decides which files load. Most
 * tests write a small file of known length into the temporary folder, load it, set fades or a play
 * length, then open, start and pull data until the component says there is no more. Expected sizes
 * and times follow from the frame count, the frame size and the sample rate. The last test runs
 * without the fixture and cleans up the registry itself.
 */
#include "durnell/players/audio/MMAudioFile.h"
#include "durnell/players/audio/MMCDAFile.h"
#include "durnell/players/audio/MMMpeg.h"
#include "durnell/players/audio/MMWaveFile.h"
#include "durnell/players/audio/audioReport.h"
#include "durnell/players/audio/pcmRoutines.h"
#include "durnell/players/audio/registerAudioFiles.h"

#include "readerFixtures.h"
#include "tests/support/peerSkip.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace readertest;

namespace {

class AudioFileTest : public ::testing::Test {
protected:
    // Clears first, so the readers register into an empty list and the order checks do not depend
    // on what ran before.
    void SetUp() override {
        ClearRegisteredAudioFiles();
        RegisterAudioFileReaders();
    }
    void TearDown() override { ClearRegisteredAudioFiles(); }
    TempFolder dir;

    // Writes the data as a PCM wave file in the temporary folder and returns the full path, which
    // is what the load calls take.
    std::string wave(const std::string& name, const Bytes& data, int channels, int rate, int bits) {
        const std::string path = dir.file(name);
        writeFile(path, wavePCM(data, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate),
                                static_cast<std::uint16_t>(bits)));
        return path;
    }
};

// Pulls pieces until the component reports no more, and joins them. The bytes of a call are added
// before its flag is checked, because the last call can still deliver data. The limit ends the
// loop for a play that would never finish.
Bytes readAll(TMMAudioFile& a, std::int32_t piece = 4096, int limit = 100000) {
    Bytes out;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(piece));
    for (int i = 0; i < limit; ++i) {
        bool more = false;
        const std::int32_t n = a.ReadFileData(buf.data(), piece, more);
        out.insert(out.end(), buf.begin(), buf.begin() + n);
        if (!more)
            break;
    }
    return out;
}

// Opening comes before starting; a test that needs a converter format, a play length or fades
// switched off sets it before calling this.
void start(TMMAudioFile& a, std::uint32_t buffer = 4096) {
    a.OpenFile(buffer);
    a.StartFile();
}

// Lists the class names in registry order, so one comparison checks both content and order.
std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const TMMCustomFileClass* c : RegisteredAudioFileClasses())
        out.push_back(c->ClassName);
    return out;
}

} // namespace

TEST_F(AudioFileTest, RegistryOrderAndFilters) {
    EXPECT_EQ(names(), (std::vector<std::string>{"TMMMPEGFile", "TMMCDAFile", "TMMWaveFile"}));
    DoRegisterCustomAudioFile(TMMWaveFile::Class(), 1); // a second time: nothing changes
    EXPECT_EQ(names(), (std::vector<std::string>{"TMMMPEGFile", "TMMCDAFile", "TMMWaveFile"}));

    EXPECT_EQ(ExtractExtensions("Wave Files|*.wav|MPEG Files|*.mp3"), "*.wav;*.mp3");
    // A pattern that occurs in two filters is kept once, at its first place: *.b comes from A and
    // is not repeated for B.
    EXPECT_EQ(ExtractExtensions("A|*.a;*.b|B|*.b|C|*.c"), "*.a;*.b;*.c");
    const std::string all = GetRegisteredAudioFilters(true);
    const std::string ext = "*.mus;*.mp2;*.mp3;*.atx;*.kub;*.cda;*.wav";
    // Searching backwards from position 0 can match at the very start only, so this is a "begins
    // with" check. The combined entry leads the list and carries the extensions twice, once in its
    // label and once as the pattern.
    EXPECT_EQ(all.rfind("All Audio Files (" + ext + ")|" + ext + "|MPEG Files (", 0), 0u) << all;
    EXPECT_NE(all.find("|CD Audio Files (*.cda)|*.cda|Wave Files(*.wav)|*.wav"), std::string::npos) << all;

    ClearRegisteredAudioFiles();
    DoRegisterCustomAudioFile(TMMWaveFile::Class(), 10);
    // With a single class registered there is no combined entry, even though it is asked for.
    EXPECT_EQ(GetRegisteredAudioFilters(true), "Wave Files(*.wav)|*.wav");
    TMMAudioFile a;
    EXPECT_EQ(a.GetFilters(), "Wave Files(*.wav)|*.wav");
}

TEST_F(AudioFileTest, SupportedAndValidFiles) {
    const std::string wav = wave("a.wav", tone16(4410, 2, 44100), 2, 44100, 16);
    writeFile(dir.file("junk.wav"), pattern(3000));
    // Supported is decided by the extension, without regard to case and even when no such file
    // exists. Valid also needs readable content: junk.wav has the right extension but no wave
    // header, and x.WAV was never written.
    struct Case {
        std::string path;
        bool supported, valid;
    } cases[] = {
        {wav, true, true},
        {dir.file("junk.wav"), true, false},
        {dir.file("x.WAV"), true, false},
        {dir.file("cart.Kub"), true, false},
        {dir.file("track01.cda"), true, false},
        {dir.file("song.ogg"), false, false},
        {dir.file("noext"), false, false},
        {"", false, false},
        {"POINTER://0000", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFileSupported(c.path), c.supported) << c.path;
        EXPECT_EQ(IsValidAudioFile(c.path), c.valid) << c.path;
    }
    TMMAudioFileInfo info;
    ASSERT_TRUE(GetAudioFileInfo(wav, info));
    EXPECT_EQ(info.FileType, ftWave);
    // 4410 frames at 44100 per second last 100 ms.
    EXPECT_EQ(info.PlayTime, 100);
    EXPECT_FALSE(GetAudioFileInfo(dir.file("junk.wav"), info));
}

TEST_F(AudioFileTest, LoadingAndRefusals) {
    TMMAudioFile a;
    int loading = 0, loaded = 0;
    a.OnFileLoading = [&](TMMDSPComponent*) { ++loading; };
    a.OnFileLoaded = [&](TMMDSPComponent*) { ++loaded; };
    const std::string wav = wave("b.wav", tone16(8000, 1, 8000), 1, 8000, 16);
    a.LoadFromFile(wav);
    EXPECT_EQ(loading, 1);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(a.GetFileType(), ftWave);
    EXPECT_EQ(a.GetFileName(), wav);
    // 8000 frames at 8000 per second give 1000 ms, and the play length starts out as the whole
    // file.
    EXPECT_EQ(a.GetFileLength(), 1000);
    EXPECT_EQ(a.GetPlaylength(), 1000);
    EXPECT_EQ(a.GetSampleRate(), 8000);
    EXPECT_EQ(a.GetChannels(), 1);
    ASSERT_TRUE(a.GetPWaveFormat());
    EXPECT_EQ(a.GetPWaveFormat()->nSamplesPerSec, 8000u);

    writeFile(dir.file("bad.wav"), pattern(100));
    // In the first round b.wav is still loaded, so the empty name and missing format afterwards
    // show that a refused load also drops the previous file.
    for (const std::string& bad : {dir.file("bad.wav"), std::string("RESOURCE://WAVE1")}) {
        try {
            a.LoadFromFile(bad);
            FAIL() << bad;
        } catch (const EMMAudioError& e) {
            EXPECT_STREQ(e.what(), "This is not a valid Audiofile");
        }
        EXPECT_TRUE(a.GetEmpty());
        EXPECT_EQ(a.GetFileName(), "");
        EXPECT_FALSE(a.GetPWaveFormat());
    }
    a.LoadFromFile(dir.file("missing.wav")); // a file that does not exist: nothing
    EXPECT_TRUE(a.GetEmpty());

    // A forced type takes that class; CD tracks are not read.
    a.LoadFromFileForce(dir.file("Track01.cda"), ftCDA);
    EXPECT_EQ(a.GetFileType(), ftCDA);
    EXPECT_TRUE(a.GetEmpty());
    EXPECT_EQ(a.GetOptimalReadSize(), 0);
    // With a class chosen the position comes back unchanged; after FreeFile there is none left to
    // ask, and the answer is -1.
    EXPECT_EQ(a.FindExactPosition(100, 0), 100);
    a.FreeFile();
    EXPECT_EQ(a.FindExactPosition(100, 0), -1);
}

TEST_F(AudioFileTest, FadeParametersTable) {
    const std::string wav = wave("ten.wav", Bytes(80000, 128), 1, 8000, 8); // 10000 ms
    // Position -1 means automatic: the length less the fade-out, 10000 - 2000 = 8000. The result
    // never lies before the end of the fade-in, so 9000 and 3000 win over 8000 and 1000. A given
    // position past the end is held at 9999, the last millisecond.
    struct Case {
        std::int32_t fadeIn, fadeOut, position, want;
    } cases[] = {
        {1000, 2000, -1, 8000}, {9000, 2000, -1, 9000}, {0, 0, 5000, 5000},
        {0, 0, 20000, 9999},    {3000, 0, 1000, 3000},  {0, 500, -1, 9500},
    };
    for (const Case& c : cases) {
        // A new component per row keeps the settings of one case out of the next.
        TMMAudioFile a;
        a.LoadFromFile(wav);
        a.SetFadeParams(c.fadeIn, c.fadeOut, c.position);
        EXPECT_EQ(a.GetFadeOutPosition(), c.want) << c.fadeIn << " " << c.fadeOut << " " << c.position;
        EXPECT_EQ(a.GetAutoFadeOutPosition(), c.position < 0);
    }
    TMMAudioFile a;
    a.LoadFromFile(wav);
    // The play length cannot exceed the file, so 20000 becomes 10000.
    a.SetPlaylength(20000);
    EXPECT_EQ(a.GetPlaylength(), 10000);
    a.SetPlaylength(4000);
    // With automatic placing and no fade-out time, the fade-out position follows the shortened
    // play length.
    EXPECT_EQ(a.GetFadeOutPosition(), 4000);
    a.SetFadeOutPosition(2000);
    EXPECT_EQ(a.GetFadeOutPosition(), 2000);
    EXPECT_TRUE(a.GetFadeOutBeforeEnd());
    // A negative value gives up the fixed 2000 and returns to the automatic position at the end of
    // the play.
    a.SetFadeOutPosition(-1);
    EXPECT_EQ(a.GetFadeOutPosition(), 4000);
}

TEST_F(AudioFileTest, VolumeAndPanningGains) {
    const std::string wav = wave("g.wav", tone16(44100, 2, 44100), 2, 44100, 16);
    // Panning lowers the side it moves away from and leaves the other at the volume. For volume
    // 16384 and panning 16384 the left gain is 16384 * (32768 - 16384) / 32768 = 8192. Both values
    // are limited to 32768, so panning 40000 silences the left side completely.
    struct Case {
        std::int32_t volume, panning, left, right;
    } cases[] = {
        {16384, 16384, 8192, 16384}, {16384, -16384, 16384, 8192}, {16384, 0, 16384, 16384},
        {40000, 0, 32768, 32768},    {8192, 40000, 0, 8192},       {16384, -32768, 16384, 0},
    };
    for (const Case& c : cases) {
        TMMAudioFile a;
        a.LoadFromFile(wav);
        a.SetVolume(c.volume);
        a.SetPanning(c.panning);
        a.SetFadeParams(0, 0, -1);
        const TMMFadeList& list = a.FadeList();
        // Stops the row here if the list is too short, since the points are read by index below.
        ASSERT_GE(list.Count(), 4);
        // Point 1 is where the fade-in has reached full level. Point 0 has gain 0 even though the
        // fade-in time is zero.
        const TMMFadePoint loud = list.Get(1);
        EXPECT_EQ(loud.Volume, std::min(c.volume, 32768));
        EXPECT_EQ(loud.LeftGain, c.left) << c.volume << " " << c.panning;
        EXPECT_EQ(loud.RightGain, c.right) << c.volume << " " << c.panning;
        EXPECT_EQ(list.Get(0).LeftGain, 0);
    }
}

TEST_F(AudioFileTest, StandAloneReadingConversionAndLength) {
    const Bytes data = tone16(44100, 2, 44100); // 1000 ms
    const std::string wav = wave("c.wav", data, 2, 44100, 16);
    {
        TMMAudioFile a;
        a.LoadFromFile(wav);
        // Fades would scale the samples, and the bytes could no longer be compared with the source
        // data.
        a.SetFadesEnabled(false);
        start(a);
        const Bytes got = readAll(a);
        // All the data; the reader's last buffer ends the play.
        EXPECT_EQ(got, data);
        // Asked again, it gives one silent frame once, so that a device gets a last buffer.
        bool more = true;
        std::uint8_t b[16];
        // One frame of two 16-bit channels is 4 bytes. The flag starts as true, so the false below
        // must have been set by this call.
        EXPECT_EQ(a.ReadFileData(b, 16, more), 4);
        EXPECT_FALSE(more);
        EXPECT_EQ(a.ReadFileData(b, 16, more), 0);
        a.CloseFile();
    }
    {
        TMMAudioFile a;
        a.LoadFromFile(wav);
        WAVEFORMATEX half;
        pcmBuildWaveHeader(half, 8, 1, 22050);
        // The output format is set before the start, and the component then reports this format
        // instead of the file's own.
        a.PCMConverter().SetOutputFormat(&half);
        ASSERT_TRUE(a.GetPWaveFormat());
        EXPECT_EQ(a.GetPWaveFormat()->nSamplesPerSec, 22050u);
        a.SetFadesEnabled(false);
        start(a);
        const Bytes got = readAll(a, 1000);
        // One second of 8-bit mono at 22050 is about 22050 bytes. The tolerance leaves room for
        // rounding in the rate conversion and for a closing frame.
        EXPECT_NEAR(static_cast<double>(got.size()), 22050.0, 30.0);
        a.CloseFile();
    }
    {
        TMMAudioFile a;
        a.LoadFromFile(wav);
        a.SetPlaylength(500);
        a.SetFadeParams(0, 0, -1);
        start(a);
        EXPECT_EQ(a.GetPosition(), 0);
        // The play length ends it: nothing more is filled, and one silent frame closes it.
        const Bytes got = readAll(a, 3000);
        // 500 ms are 22050 frames of 4 bytes, 88200 in all, plus the closing frame. The piece size
        // of 3000 does not divide this, so the play length must also cut a piece short.
        ASSERT_EQ(got.size(), 88200u + 4);
        EXPECT_EQ(Bytes(got.end() - 4, got.end()), Bytes(4, 0));
        // The closing silent frame does not move the position past the play length.
        EXPECT_EQ(a.GetPosition(), 500);
        a.CloseFile();
    }
    {
        // A fade-out while playing ends the play when it has faded out.
        TMMAudioFile a;
        a.LoadFromFile(wav);
        start(a);
        std::vector<std::uint8_t> buf(17640); // 100 ms
        bool more = false;
        ASSERT_EQ(a.ReadFileData(buf.data(), 17640, more), 17640);
        a.FadeOut(200);
        const Bytes rest = readAll(a, 17640);
        // A fade of 200 ms covers two buffers of 100 ms. The upper bound allows for one more read
        // in which the end is noticed.
        EXPECT_LE(rest.size(), 17640u * 3);
        EXPECT_GE(rest.size(), 17640u * 2);
        a.CloseFile();
    }
    {
        // Looping: count 0 replays until the caller stops.
        TMMAudioFile a;
        a.LoadFromFile(wav);
        a.SetFadesEnabled(false);
        start(a);
        // The buffer holds exactly one pass of the file, 176400 bytes, so six loads have to go
        // past its end.
        std::vector<std::uint8_t> buf(44100 * 4);
        TMMWaveHdr h;
        h.lpData = buf.data();
        h.dwBufferLength = static_cast<std::uint32_t>(buf.size());
        h.LoopRec.loopFlag = 1;
        std::size_t total = 0;
        for (int i = 0; i < 6; ++i) {
            bool more = false;
            a.BufferLoad(h, more);
            EXPECT_TRUE(more) << i;
            total += h.dwBytesRecorded;
            // The same header is used for each load, so its marker is cleared before the next one.
            h.LoopRec.loopMarker = 0;
        }
        EXPECT_GE(total, 2 * data.size());
        a.CloseFile();
    }
}

TEST_F(AudioFileTest, SeekingWhilePlaying) {
    const Bytes data = tone16(8000, 1, 8000); // 1000 ms mono
    const std::string wav = wave("s.wav", data, 1, 8000, 16);
    TMMAudioFile a;
    a.LoadFromFile(wav);
    a.SetFadesEnabled(false);
    start(a);
    // 750 ms at 8000 frames per second is frame 6000, byte 12000 of the 16000. That leaves 4000
    // bytes to read.
    a.SetPosition(750);
    EXPECT_EQ(a.GetPosition(), 750);
    const Bytes got = readAll(a);
    // Must stop the test on a wrong size, because the comparison below would otherwise run past
    // the end of the source data.
    ASSERT_EQ(got.size(), 4000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 12000));
    a.SetPosition(5000); // limited to the play length
    EXPECT_EQ(a.GetPosition(), 1000);
}

TEST_F(AudioFileTest, MpegThroughTheGeneralComponent) {
    // The test file is made by an external encoder, so the test is skipped where that program is
    // not installed.
    if (!haveProgram("twolame"))
        CV_SKIP_MISSING_PEER("twolame is needed");
    const Bytes mp2 = encodeMp2(dir, "m", 1152 * 20, 2, 48000, 128);
    ASSERT_FALSE(mp2.empty());
    const std::string path = dir.file("m.mp2");
    TMMAudioFile a;
    a.LoadFromFile(path);
    EXPECT_EQ(a.GetFileType(), ftMpeg);
    EXPECT_EQ(a.GetBitRate(), 128);
    EXPECT_TRUE(a.GetCanScanFile());
    // Each frame holds 1152 samples, 24 ms at 48000 per second, so 20 frames last 480 ms. Scanning
    // the whole file must arrive at the same length.
    EXPECT_EQ(a.GetFileLength(), 20 * 24);
    a.ScanFile();
    EXPECT_EQ(a.GetFileLength(), 20 * 24);
    a.SetFadesEnabled(false);
    // 4608 bytes are one decoded frame: 1152 samples of two 16-bit channels.
    start(a, 4608);
    const Bytes got = readAll(a, 4608);
    // Decodes the same file with the MPEG reader directly, as the reference for what the general
    // component delivers.
    TMMMpeg m;
    m.SetFileName(path);
    m.OpenFile();
    Bytes plain(20 * 4608);
    ASSERT_EQ(m.ReadDataBytes(plain.data(), static_cast<std::int32_t>(plain.size())), 20 * 4608);
    // The extra 4 bytes are the closing frame; the comparison covers the decoded part before it.
    ASSERT_EQ(got.size(), plain.size() + 4);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), got.begin()));
}

TEST(AudioReport, LinesEndWithTheRoutineAndGoToTheConnectedHandler) {
    std::vector<std::string> lines;
    // The handler writes into a local vector, so it has to be disconnected before the test
    // returns.
    SetAudioReportHandler([&](const std::string& line) { lines.push_back(line); });
    AudioReport("Invalid Mpeg Decoder DLL version", "MpegLibraryAvailable");
    EXPECT_TRUE(RegisterAudioFileReaders()); // the decoder library is usable here: nothing reported
    SetAudioReportHandler(nullptr);
    AudioReport("dropped without a handler", "Test");
    // A single line proves two things: registration reported nothing, and the report made after
    // disconnecting went nowhere.
    EXPECT_EQ(lines, (std::vector<std::string>{"Invalid Mpeg Decoder DLL version [MpegLibraryAvailable]"}));
    ClearRegisteredAudioFiles();
}
