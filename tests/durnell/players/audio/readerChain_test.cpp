// The readers at the head of a player's whole chain: reader, processing stage, ring buffer,
// volume stage and the null output, whose capture is compared sample for sample with the file.

#include "durnell/players/audio/MMDSPInterface.h"
#include "durnell/players/audio/MMMpeg.h"
#include "durnell/players/audio/MMRingBuffer.h"
#include "durnell/players/audio/MMVolume.h"
#include "durnell/players/audio/MMWaveFile.h"
#include "durnell/players/audio/MMWaveOut.h"
#include "durnell/players/audio/kubAudio.h"
#include "durnell/players/audio/nullSoundCard.h"

#include "readerFixtures.h"
#include "tests/support/peerSkip.h"
#include "waveOutTestSupport.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace readertest;

namespace {

// Stereo samples from the first frame that is not silent (the capture's time line begins when
// the output opens, a moment before the play; a stream may begin silent).
std::vector<std::int16_t> fromFirstSound(const std::vector<std::int16_t>& s) {
    std::size_t first = 0;
    while (first < s.size() && s[first] == 0)
        ++first;
    first -= first % 2;
    return std::vector<std::int16_t>(s.begin() + static_cast<std::ptrdiff_t>(first), s.end());
}

// DSP -> ring -> volume -> null output of stream 2; the reader is linked in by the test.
struct Tail {
    explicit Tail(std::uint8_t encoding) {
        dsp.OnBufferFilled = [encoding](TMMDSPComponent*, TMMWaveHdr& h) { DSPBufferFilled(encoding, h); };
        ring.SetWaitIfFull(true);
        out.SelectDevice(0, "");
        out.SetStreamIndex(2);
        out.SetBufferSize(2048);
        out.SetNumBuffers(120);
        ring.SetInput(&dsp);
        vol.SetInput(&ring);
        out.SetInput(&vol);
        out.OnStop = [this](TMMDSPComponent*) { out.Close(); };
    }
    // Plays to the end; the capture's samples from the first sound on.
    std::vector<std::int16_t> play() {
        TNullSoundCard::SetKeepCaptures(true);
        EXPECT_TRUE(out.Start()) << out.GetErrorText();
        EXPECT_TRUE(audiotest::dispatchUntilStopped(out, 60000));
        TNullSoundCard::SetKeepCaptures(false);
        TNullSoundCard::TCapture cap;
        if (!TNullSoundCard::LastCapture(2, cap))
            return {};
        return fromFirstSound(cap.Samples);
    }
    TMMDSPInterface dsp;
    TMMRingBuffer ring;
    TMMVolume vol;
    TMMWaveOut out;
};

std::vector<std::int16_t> littleEndian(const Bytes& b) {
    std::vector<std::int16_t> s(b.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return s;
}

} // namespace

TEST(ReaderChain, KubPcmCartPlaysItsAudioAndNoneOfItsHeader) {
    audiotest::ScopedNullSpeed speed(20);
    TempFolder dir;
    // Half a second of 16-bit stereo at 44100 Hz, stored most significant byte first as Kub
    // PCM is; the header is full of loud bytes, so any of it played would show.
    const Bytes le = tone16(22050, 2, 44100);
    Bytes be(le.size());
    for (std::size_t i = 0; i + 1 < le.size(); i += 2) {
        be[i] = le[i + 1];
        be[i + 1] = le[i];
    }
    KubParams k;
    k.version = Kub::V14;
    k.rateFlags = 0x08;
    k.extension = Bytes(1700, 0x7F);
    Bytes file = kubHeader(k);
    append(file, be);
    const std::string path = dir.file("0001.kub");
    writeFile(path, file);

    TMMWaveFile reader;
    PWAVEIOCB p;
    ASSERT_EQ(wioBuildFileInfoFromRAW(p, path, kubAudioDataOffsetOfFile(path), 16, 2, 44100), 0);
    reader.Wave().SetTimeFormat(tfMillisecond);
    reader.Wave().SetPWaveIOCB(std::move(p));
    reader.Wave().SetStartPos(0);
    reader.Wave().OpenFile();
    reader.Wave().SetEndPos(500);
    Tail tail(kubEncodingPCM);
    reader.SetEnabled(true);
    tail.dsp.SetInput(&reader);
    const std::vector<std::int16_t> played = tail.play();
    const std::vector<std::int16_t> want = fromFirstSound(littleEndian(le));
    ASSERT_GE(played.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(want.size()), played.end(),
                            [](std::int16_t s) { return s == 0; }));
    tail.dsp.SetInput(nullptr);
}

TEST(ReaderChain, MpegKubCartWithAFalseSyncPlaysTheDecodedStream) {
    if (!haveProgram("twolame") || !haveProgram("mpg123"))
        CV_SKIP_MISSING_PEER("twolame and mpg123 are needed");
    audiotest::ScopedNullSpeed speed(20);
    TempFolder dir;
    const Bytes mp2 = encodeMp2(dir, "s", 1152 * 25, 2, 48000, 128);
    ASSERT_FALSE(mp2.empty());
    ASSERT_EQ(std::system(("mpg123 -q --no-gapless -s '" + dir.file("s.mp2") + "' > '" + dir.file("s.raw") +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    const std::vector<std::int16_t> want = fromFirstSound(littleEndian(readFile(dir.file("s.raw"))));
    KubParams k;
    k.version = Kub::V13;
    k.mpeg = true;
    k.extension = Bytes(mp2.begin(), mp2.begin() + 1152); // three real frames inside the header
    Bytes file = kubHeader(k);
    append(file, mp2);
    const std::string path = dir.file("0002.kub");
    writeFile(path, file);

    TMMMPEGFile reader;
    int errors = 0;
    reader.OnError = [&](TMMDSPComponent*, bool& handled) {
        ++errors;
        handled = true;
    };
    reader.SetEnabled(true);
    reader.SetFileName(path);
    ASSERT_FALSE(reader.GetEmpty());
    EXPECT_EQ(reader.GetBitrate(), 128);
    Tail tail(kubEncodingMPEG);
    tail.dsp.SetInput(&reader);
    const std::vector<std::int16_t> played = tail.play();
    ASSERT_GE(played.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), played.begin()));
    EXPECT_EQ(errors, 0);
    tail.dsp.SetInput(nullptr);
}
