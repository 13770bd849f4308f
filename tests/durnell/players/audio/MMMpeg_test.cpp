/*
 * Checks the MPEG decoder, and the chain reader built on it, against real MP2 files that the
 * twolame program encodes and the mpg123 program decodes. These files are made once, before the
 * first test, and reach the tests through one global pointer. Tests that need other input, such as
 * a cart header, a tag or junk in front, build it from the shared bytes and write it to the same
 * temporary folder. The decoded PCM is then compared byte for byte or by its size. Where either
 * program is missing, the tests skip instead of failing.
 */
#include "durnell/players/audio/MMMpeg.h"
#include "durnell/players/audio/audioReport.h"
#include "durnell/players/audio/kubAudio.h"

#include "readerFixtures.h"
#include "tests/support/peerSkip.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>

using namespace audio;
using namespace readertest;

namespace {

// Real MP2 fixtures, encoded once for the suite.
struct Fixtures {
    // Also takes the files that single tests write, so it has to live as long as the suite.
    TempFolder dir;
    std::string stereo; // 48 kHz stereo, 128 kbit/s, 50 frames of 384 bytes
    std::string mono;   // 48 kHz mono, 64 kbit/s
    Bytes stereoBytes;
    Bytes stereoPcm; // the stereo file decoded by the mpg123 program
};
// Stays null when either program is missing; SetUp checks this before a test body uses it.
Fixtures* fx = nullptr;

class MpegTest : public ::testing::Test {
protected:
    // A missing program leaves fx null, while a failed encode or decode leaves an empty byte
    // vector. SetUp takes both as a reason to skip.
    static void SetUpTestSuite() {
        if (!haveProgram("twolame") || !haveProgram("mpg123"))
            return;
        fx = new Fixtures();
        // A Layer II frame holds 1152 samples, so the length asked for is 50 whole frames. At 48
        // kHz a frame lasts 1152 / 48000 s = 24 ms, and 128 kbit/s over 24 ms is 3072 bits, the
        // 384 bytes that the tests divide by.
        fx->stereoBytes = encodeMp2(fx->dir, "stereo", 1152 * 50, 2, 48000, 128);
        fx->stereo = fx->dir.file("stereo.mp2");
        encodeMp2(fx->dir, "mono", 1152 * 20, 1, 48000, 64);
        fx->mono = fx->dir.file("mono.mp2");
        const std::string raw = fx->dir.file("stereo.raw");
        // --no-gapless keeps samples that mpg123 might otherwise trim at the ends, so its output
        // can match the decoder's in length as well. -s writes raw samples without a header.
        if (std::system(
                ("mpg123 -q --no-gapless -s '" + fx->stereo + "' > '" + raw + "' 2>/dev/null").c_str()) == 0)
            fx->stereoPcm = readFile(raw);
    }
    static void TearDownTestSuite() {
        delete fx;
        fx = nullptr;
    }
    void SetUp() override {
        if (!fx || fx->stereoBytes.empty() || fx->stereoPcm.empty())
            CV_SKIP_MISSING_PEER("twolame and mpg123 are needed (scripts/install-deps)");
    }
    // Uses fx, so it can be called only from a test body, once SetUp has let the test run.
    std::string write(const std::string& name, const Bytes& b) const {
        const std::string path = fx->dir.file(name);
        writeFile(path, b);
        return path;
    }
};

// Decodes a whole file through the decoder object in pieces of one frame.
Bytes decodeAll(TMMMpeg& m) {
    Bytes out;
    std::vector<std::uint8_t> buf(4608);
    m.OpenFile();
    for (;;) {
        const std::int32_t n = m.ReadDataBytes(buf.data(), 4608);
        // Zero and negative counts both end the loop, so a decode that breaks off early shows up
        // as too few bytes in the caller's comparison.
        if (n <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    // The file name stays loaded after the close, so callers can still ask for values such as
    // GetFrames.
    m.CloseFile();
    return out;
}

Bytes decodeFile(const std::string& path) {
    TMMMpeg m;
    m.SetFileName(path);
    return decodeAll(m);
}

} // namespace

TEST_F(MpegTest, StreamInformationOfARealFile) {
    TMMMpeg m;
    m.SetFileName(fx->stereo);
    ASSERT_FALSE(m.GetEmpty());
    EXPECT_EQ(m.GetVersion(), v1);
    EXPECT_EQ(m.GetLayer(), 2);
    EXPECT_EQ(m.GetBitRate(), 128);
    EXPECT_FALSE(m.GetVBR());
    EXPECT_EQ(m.GetSampleRate(), 48000);
    EXPECT_EQ(m.GetMode(), smStereo);
    EXPECT_EQ(m.GetTimePerFrame(), 24);
    EXPECT_DOUBLE_EQ(m.TimePerFrame(), 24.0);
    // 1152 samples x 2 channels x 2 bytes: each 384-byte frame becomes 4608 bytes of PCM.
    EXPECT_EQ(m.GetBytesPerFrame(), 4608);
    // Taken from the file's real size rather than from the 50 frames asked for, so the test does
    // not depend on the encoder writing exactly that many.
    const std::int32_t frames = static_cast<std::int32_t>(fx->stereoBytes.size() / 384);
    EXPECT_EQ(m.GetFrames(), frames);
    EXPECT_EQ(m.GetTime(), frames * 24);
    ASSERT_TRUE(m.GetPWaveFormat());
    EXPECT_EQ(m.GetPWaveFormat()->nChannels, 2);
    EXPECT_EQ(m.GetPWaveFormat()->wBitsPerSample, 16);
    EXPECT_EQ(m.GetPWaveFormat()->nSamplesPerSec, 48000u);

    // The same PCM as the mpg123 program decodes.
    const Bytes pcm = decodeAll(m);
    EXPECT_EQ(pcm.size(), static_cast<std::size_t>(frames) * 4608);
    EXPECT_EQ(pcm, fx->stereoPcm);
}

// GetMode tells how the file was encoded, while the channel mode picks what comes out. A stereo
// file with cmDownMix or cmLeft still reports smStereo but delivers one channel: 1152 x 2 = 2304
// bytes per frame instead of 4608.
TEST_F(MpegTest, BitRatesAndModesTable) {
    struct Case {
        int channels, kbps;
        TChannelMode channelMode;
        int outChannels, bytesPerFrame;
    } cases[] = {
        {1, 32, cmBoth, 1, 2304}, {2, 64, cmBoth, 2, 4608},     {2, 384, cmBoth, 2, 4608},
        {1, 64, cmBoth, 1, 2304}, {2, 128, cmDownMix, 1, 2304}, {2, 128, cmLeft, 1, 2304},
    };
    for (const Case& c : cases) {
        const std::string name = "br" + std::to_string(c.kbps) + "c" + std::to_string(c.channels);
        ASSERT_FALSE(encodeMp2(fx->dir, name, 1152 * 10, c.channels, 48000, c.kbps).empty());
        TMMMpeg m;
        // Set before the file is loaded, so that the wave format and frame size checked below
        // already describe the chosen output.
        m.SetChannelMode(c.channelMode);
        m.SetFileName(fx->dir.file(name + ".mp2"));
        EXPECT_EQ(m.GetBitRate(), c.kbps) << name;
        EXPECT_EQ(m.GetMode(), c.channels == 1 ? smSingleChannel : smStereo) << name;
        ASSERT_TRUE(m.GetPWaveFormat()) << name;
        EXPECT_EQ(m.GetPWaveFormat()->nChannels, c.outChannels) << name;
        EXPECT_EQ(m.GetBytesPerFrame(), c.bytesPerFrame) << name;
        const Bytes pcm = decodeAll(m);
        EXPECT_EQ(pcm.size() % static_cast<std::size_t>(c.bytesPerFrame), 0u) << name;
        // Each counted frame has to come out as PCM: with 10 mono frames that is 10 x 2304 = 23040
        // bytes.
        EXPECT_EQ(pcm.size() / static_cast<std::size_t>(c.bytesPerFrame),
                  static_cast<std::size_t>(m.GetFrames()))
            << name;
    }
    TMMMpeg m;
    m.SetFileName(fx->stereo);
    m.OpenFile();
    // The channel mode is locked while the file is open. A change between two reads would turn a
    // frame of 4608 bytes into one of 2304.
    EXPECT_THROW(m.SetChannelMode(cmDownMix), EMMMpegError);
}

// Kub carts decode from their audio offset: the result is the plain stream's, also when the
// header extension holds something that looks like MPEG frames.
TEST_F(MpegTest, KubCartsOfEachVersion) {
    // The reference comes from the decoder itself, as this test is about where the audio starts
    // and not about the decoding.
    const Bytes plain = decodeFile(fx->stereo);
    Bytes falseSync(fx->stereoBytes.begin(), fx->stereoBytes.begin() + 1536); // four real frames
    struct Case {
        const char* what;
        Kub version;
        Bytes extension;
    } cases[] = {
        {"1.2", Kub::V12, {}},
        {"1.3", Kub::V13, {}},
        {"1.4", Kub::V14, {}},
        {"1.3 with frames in the extension", Kub::V13, falseSync},
        {"1.4 with frames in the extension", Kub::V14, falseSync},
    };
    for (const Case& c : cases) {
        KubParams k;
        k.version = c.version;
        k.mpeg = true;
        k.extension = c.extension;
        Bytes file = kubHeader(k);
        append(file, fx->stereoBytes);
        const std::string path = write("cart.kub", file);
        TMMMpeg m;
        m.SetFileName(path);
        ASSERT_FALSE(m.GetEmpty()) << c.what;
        // The audio starts at byte 256 in a 1.2 cart and at byte 2048 in the others, whatever the
        // extension holds. A search for the first frame header would stop at the four frames in
        // the extension and decode them too.
        EXPECT_EQ(m.FileInfo().StreamOffset, c.version == Kub::V12 ? 256 : 2048) << c.what;
        EXPECT_EQ(m.GetBitRate(), 128) << c.what;
        EXPECT_EQ(m.GetFrames(), static_cast<std::int32_t>(fx->stereoBytes.size() / 384)) << c.what;
        EXPECT_EQ(decodeAll(m), plain) << c.what;
    }
    // A stream with junk in front: the decoder resynchronises forward from its start.
    Bytes junk(700, 0x55);
    // A frame header starts with eleven set bits, which a run of 0x55 cannot contain, so the first
    // header found is a real one.
    append(junk, fx->stereoBytes);
    const Bytes got = decodeFile(write("junk.mp2", junk));
    ASSERT_FALSE(got.empty());
    // Counted back from the end, ten frames have to match. How many frames are lost or altered
    // while the decoder finds its place is left open.
    EXPECT_TRUE(std::equal(got.end() - 4608 * 10, got.end(), plain.end() - 4608 * 10));
}

TEST_F(MpegTest, SeekingByFramesAndMilliseconds) {
    const Bytes plain = decodeFile(fx->stereo);
    struct Case {
        const char* what;
        std::int32_t frame;
    } cases[] = {{"frame 1", 1}, {"frame 2", 2}, {"frame 20", 20}, {"frame 0", 0}};
    for (const Case& c : cases) {
        // A new decoder for each row, so that no seek depends on where the one before it ended.
        TMMMpeg m;
        m.SetFileName(fx->stereo);
        m.OpenFile();
        m.SetPosition(c.frame);
        EXPECT_EQ(m.GetPosition(), c.frame) << c.what;
        std::vector<std::uint8_t> buf(4608);
        ASSERT_EQ(m.ReadDataBytes(buf.data(), 4608), 4608) << c.what;
        // The match is exact, although MPEG synthesis carries filter state from one frame to the
        // next. A seek therefore has to restore that state and not just move the file position.
        EXPECT_TRUE(std::equal(buf.begin(), buf.end(), plain.begin() + 4608 * c.frame)) << c.what;
        EXPECT_EQ(m.GetPosition(), c.frame + 1) << c.what;
    }
    TMMMpeg m;
    m.SetFileName(fx->stereo);
    m.SetPositionMs(480); // closed: taken when it opens
    m.OpenFile();
    // 480 ms / 24 ms = frame 20.
    EXPECT_EQ(m.GetPosition(), 20);
    EXPECT_EQ(m.GetPositionMs(), 480);
    m.SetPositionMs(250); // 10.4 frames: frame 10
    EXPECT_EQ(m.GetPosition(), 10);
    // Rounded down to the start of the frame that holds 250 ms: 10 x 24 = 240.
    EXPECT_EQ(m.FindExactPosition(250, fmFrame), 240);
    // The two lookups answer a target past the end differently: FindExactFrame gives -1,
    // FindExactPosition hands the value back unchanged.
    EXPECT_EQ(m.FindExactFrame(10000, fmFrame), -1);
    EXPECT_EQ(m.FindExactPosition(1000000, fmFrame), 1000000);
    // A scan of the whole file has to agree with the count found on loading.
    m.ScanFile();
    EXPECT_EQ(m.GetFrames(), static_cast<std::int32_t>(fx->stereoBytes.size() / 384));
}

TEST_F(MpegTest, Id3TagsOfRealFiles) {
    struct Case {
        std::uint8_t genre;
        const char* genreName;
    } cases[] = {{17, "Rock"}, {125, "Dance Hall"}, {126, ""}, {255, ""}};
    for (const Case& c : cases) {
        // A copy, so the tag never reaches the bytes the other tests share.
        Bytes file = fx->stereoBytes;
        append(file, id3v1("  Morning Jingle  ", "Station Choir", "Idents", "2024", "For the top of the hour",
                           7, c.genre));
        const std::string path = write("tagged.mp2", file);
        TMMMpeg m;
        m.SetFileName(path);
        TTAGInfo tag;
        ASSERT_TRUE(m.ReadID3Tag(tag));
        // The spaces around the stored title are trimmed.
        EXPECT_EQ(tag.Title, "Morning Jingle");
        EXPECT_EQ(tag.Artist, "Station Choir");
        EXPECT_EQ(tag.Year, "2024");
        EXPECT_EQ(tag.Comment, "For the top of the hour");
        // The track number sits in the high byte: 7 << 8 = 1792.
        EXPECT_EQ(tag.Track, 7 << 8);
        EXPECT_EQ(tag.GenreIndex, c.genre);
        // Genres 126 and 255 have no name here, so the text is empty while GenreIndex keeps the
        // raw number.
        EXPECT_EQ(tag.Genre, c.genreName);
        TMMAudioFileInfo info;
        // The class-level query works from the path without a reader object, and has to report the
        // same play time as the loaded decoder.
        ASSERT_TRUE(TMMMPEGFile::ClassGetFileInfo(path, info));
        EXPECT_EQ(info.FileType, ftMpeg);
        EXPECT_EQ(info.Layer, 2);
        EXPECT_EQ(info.BitRate, 128);
        EXPECT_DOUBLE_EQ(info.TimePerFrame, 24.0);
        EXPECT_EQ(info.PlayTime, m.GetTime());
        EXPECT_EQ(info.Album, "Idents");
        EXPECT_EQ(info.Genre, c.genreName);
        // The tag is not decoded as audio.
        EXPECT_EQ(decodeAll(m).size(), fx->stereoPcm.size());
    }
    TMMMpeg m;
    m.SetFileName(fx->stereo);
    TTAGInfo tag;
    EXPECT_FALSE(m.ReadID3Tag(tag));
}

TEST_F(MpegTest, ProbesTable) {
    // The data chunk holds pattern bytes instead of frames, so the format tag alone has to make
    // IsMpegFile say yes. The result of GetMpegFileInfo is left open for this row.
    Bytes waveMpeg = riff([] {
        Bytes c = chunk("fmt ", fmtBody(0x55, 2, 48000, 0, 16000, 1, Bytes(12, 0)));
        append(c, chunk("data", pattern(1000)));
        return c;
    }());
    // 200 of a frame's 384 bytes: a genuine header is not enough when its frame is cut off.
    Bytes truncated(fx->stereoBytes.begin(), fx->stereoBytes.begin() + 200);
    KubParams pcmKub;
    Bytes kubPcm = kubHeader(pcmKub);
    append(kubPcm, Bytes(48000, 0));
    struct Case {
        const char* what;
        std::string path;
        bool mpeg;
    } cases[] = {
        {"an MP2 file", fx->stereo, true},
        {"a mono MP2 file", fx->mono, true},
        {"a wave file with tag 0x55 (not asked of the decoder)", write("mp3.wav", waveMpeg), true},
        {"a PCM wave file", write("pcm.wav", wavePCM(tone16(4800, 2), 2, 48000, 16)), false},
        {"zeros", write("zeros.mp2", Bytes(20000, 0)), false},
        {"random bytes", write("noise.mp2", pattern(20000, 3)), false},
        {"half a frame", write("half.mp2", truncated), false},
        {"an empty file", write("empty.mp2", {}), false},
        {"a missing file", fx->dir.file("missing.mp2"), false},
        {"an address name", "POINTER://12345678", false},
        {"a silent PCM Kub cart", write("pcm.kub", kubPcm), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMpegFile(c.path), c.mpeg) << c.what;
        TMpegFileInfo info;
        const bool infoFound = GetMpegFileInfo(c.path, info);
        if (std::string(c.what).find("0x55") == std::string::npos) {
            EXPECT_EQ(infoFound, c.mpeg) << c.what;
        }
    }
    EXPECT_TRUE(TMMMPEGFile::ClassIsValidFile(fx->stereo));
    const std::string other = write("song.ogg", fx->stereoBytes);
    EXPECT_FALSE(TMMMPEGFile::ClassIsValidFile(other)); // not one of the extensions
    // A name without an extension passes, and upper case counts the same as lower case.
    EXPECT_TRUE(TMMMPEGFile::IsValidFileExtension("/x/NOEXT"));
    EXPECT_TRUE(TMMMPEGFile::IsValidFileExtension("/x/1234.KUB"));
    EXPECT_EQ(TMMMPEGFile::ClassFilter(),
              "MPEG Files (*.mus;*.mp2;*.mp3;*.atx;*.kub)|*.mus;*.mp2;*.mp3;*.atx;*.kub|"
              "MUSICAM Files (*.mus)|*.mus|Antex Files (*.atx)|*.atx");
    TMpegFileInfo info;
    ASSERT_TRUE(IsMpegMemory(fx->stereoBytes.data(), fx->stereoBytes.size(), &info));
    EXPECT_EQ(info.BitRate, 128);
    // A null pointer gives false even with a length of 10, and the info argument can be left out.
    EXPECT_FALSE(IsMpegMemory(nullptr, 10));
}

TEST_F(MpegTest, ReaderInItsChain) {
    TMMMPEGFile c;
    int changes = 0;
    c.OnChange = [&](TMMDSPComponent*) { ++changes; };
    c.SetFileName(fx->stereo);
    EXPECT_GE(changes, 1);
    ASSERT_TRUE(c.GetPWaveFormat());
    EXPECT_EQ(c.GetPWaveFormat()->nChannels, 2);
    EXPECT_EQ(c.GetPlayTime(), c.Mpeg().GetTime());
    EXPECT_EQ(c.GetOptimalReadSize(), 4608);
    EXPECT_TRUE(c.GetCanScan());
    EXPECT_EQ(c.GetFileType(), ftMpeg);

    // Not started yet: silence, and more.
    std::vector<std::uint8_t> buf(2048, 0x77);
    TMMWaveHdr h;
    h.lpData = buf.data();
    h.dwBufferLength = 2048;
    bool more = false;
    c.BufferLoad(h, more);
    // More has to stay true: a false here would tell the player that the stream ended before it
    // began.
    EXPECT_TRUE(more);
    EXPECT_EQ(h.dwBytesRecorded, 2048u);
    EXPECT_EQ(buf, Bytes(2048, 0));

    c.Opened();
    c.Started();
    // A buffer of 2048 does not divide a frame of 4608 (2048 + 2048 + 512), so the reader has to
    // carry the rest of a frame over to the next load.
    EXPECT_EQ(pullAll(c, 2048, 10000), fx->stereoPcm);
    c.Stopped();
    c.Started();
    TMMLoopRec loop;
    loop.loopFlag = 1;
    loop.loopCount = 2;
    loop.loopPosition = 1;
    // Stopping and starting again rewinds the stream. A loopCount of 2 means two passes in all,
    // not two repeats after the first.
    EXPECT_EQ(pullAll(c, 8192, 10000, loop).size(), 2 * fx->stereoPcm.size());
    c.Closed();

    c.FreeMpeg();
    EXPECT_TRUE(c.GetEmpty());
    EXPECT_FALSE(c.GetPWaveFormat());
    more = true;
    // h still holds the 2048 from the first load, so the zero below has to be written by this
    // call.
    c.BufferLoad(h, more);
    EXPECT_FALSE(more);
    EXPECT_EQ(h.dwBytesRecorded, 0u);
}

// A read error while a buffer is filled goes to OnError and ends the play; nothing is thrown.
// The error is a real one: the decoder's file descriptor is replaced by a folder's.
TEST_F(MpegTest, DecoderErrorsGoToOnError) {
    for (bool handler : {true, false}) {
        const std::string path = write("error.mp2", fx->stereoBytes);
        TMMMPEGFile c;
        int errors = 0;
        if (handler)
            c.OnError = [&](TMMDSPComponent*, bool& handled) {
                ++errors;
                handled = true;
            };
        c.SetFileName(path);
        c.Opened();
        c.Started();
        std::vector<std::uint8_t> buf(4608);
        TMMWaveHdr h;
        h.lpData = buf.data();
        h.dwBufferLength = 4608;
        bool more = false;
        // This load makes the decoder open and read the file, so the search for its descriptor has
        // to come after it.
        c.BufferLoad(h, more);
        ASSERT_TRUE(more);
        // Find the descriptor that reads the file and put a folder in its place.
        int target = -1;
        if (DIR* d = ::opendir("/proc/self/fd")) {
            while (dirent* e = ::readdir(d)) {
                char link[4096] = {};
                const std::string fd = std::string("/proc/self/fd/") + e->d_name;
                const ssize_t n = ::readlink(fd.c_str(), link, sizeof link - 1);
                // readlink adds no terminator, so n sets the length. It returns a resolved path,
                // so the match needs the temporary folder's path to be absolute and free of
                // symbolic links.
                if (n > 0 && std::string(link, static_cast<std::size_t>(n)) == path)
                    target = std::atoi(e->d_name);
            }
            ::closedir(d);
        }
        ASSERT_GE(target, 0);
        const int folder = ::open(fx->dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        // dup2 keeps the number the decoder holds but makes it refer to the folder, where read()
        // fails with EISDIR. The copy stays open when the folder's first descriptor is closed.
        ASSERT_GE(::dup2(folder, target), 0);
        ::close(folder);
        int pulls = 0;
        Bytes rest;
        EXPECT_NO_THROW(rest = pullAll(c, 4608, 1000, {}, &pulls));
        // Fewer than 1000 pulls shows that the error ended the play and not the limit.
        EXPECT_LT(pulls, 1000);
        // Reported once, not again for each later pull.
        EXPECT_EQ(errors, handler ? 1 : 0);
        EXPECT_NE(c.LastReadError(), 0);
        EXPECT_FALSE(TMpegDecoder::GetErrorText(c.LastReadError()).empty());
        c.Closed();
    }
}

TEST_F(MpegTest, LoadingFailuresRaiseOnTheMainThread) {
    TMMMpeg m;
    EXPECT_THROW(m.SetFileName(fx->dir.file("missing.mp2")), EMMMpegError);
    EXPECT_THROW(m.SetFileName("RESOURCE://MPEG1"), EMMMpegError);
    // A readable file without MPEG in it does not throw, unlike a missing one; it leaves the
    // decoder empty.
    m.SetFileName(write("notmpeg.mp2", Bytes(5000, 0)));
    EXPECT_TRUE(m.GetEmpty());
    EXPECT_FALSE(m.GetPWaveFormat());
    EXPECT_EQ(m.GetBitRate(), 0);
    // v1 is also the value without a file, so the version means something only when GetEmpty is
    // false.
    EXPECT_EQ(m.GetVersion(), v1);
    EXPECT_EQ(m.GetTimePerFrame(), 0);
    // With no file loaded the frame number comes back as given, not as the -1 of a target past the
    // end.
    EXPECT_EQ(m.FindExactFrame(5, fmFrame), 5);
    m.OpenFile(); // nothing to open
    EXPECT_FALSE(m.IsOpen());
    std::vector<std::uint8_t> buf(16);
    EXPECT_EQ(m.ReadDataBytes(buf.data(), 16), 0);
    EXPECT_TRUE(MpegLibraryAvailable());
}
