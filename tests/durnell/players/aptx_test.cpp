// apt-X carts played by the real durnell on the null output through the codec library, with
// carts made by Debian's openaptx-utils: lengths at the coding's real rate, the end of message,
// the audio offset of each header version, a file shorter than its header, a damaged stream,
// and mono carts, which the codec cannot decode.

#include "aptxCarts.h"
#include "stopsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace playstest;
using namespace stopstest;
using kubtest::Cart;

namespace {

class AptX : public Stops {
protected:
    // A stereo apt-X cart of about that many seconds at the rate code, and its stream.
    Cart cart(int rateCode, double seconds, std::string& stream, int seed = 1) {
        Cart c;
        c.rateCode = rateCode;
        c.stereo = true;
        const int rate = kubtest::rateOfCode(rateCode);
        stream = kubtest::encodeAptx(kubtest::signal(std::int64_t(seconds * rate), 2, seed, 9000));
        EXPECT_FALSE(stream.empty()) << "openaptxenc";
        return c;
    }
    void write(const std::string& name, const Cart& c, const std::string& stream) {
        ASSERT_TRUE(kubtest::writeFile(audio() + name + ".kub", kubtest::buildAptx(c, stream)));
    }
};

// The capture, after its leading silence, holds `frames` frames whose first ones are the
// expected frames (also after their leading silence) and whose others are silent or, at most
// two of them, the codec's own padding.
::testing::AssertionResult playedAs(const kubtest::Wav& wav, int rate, std::vector<std::int16_t> expected,
                                    std::size_t frames) {
    if (wav.channels != 2 || wav.rate != rate)
        return ::testing::AssertionFailure() << "capture format " << wav.channels << " x " << wav.rate;
    const auto lead = [](const std::vector<std::int16_t>& s) {
        std::size_t i = 0;
        while (i < s.size() && s[i] == 0)
            ++i;
        return i - i % 2;
    };
    const std::size_t skipped = lead(expected);
    expected.erase(expected.begin(), expected.begin() + std::ptrdiff_t(skipped));
    frames -= skipped / 2;
    const std::size_t first = lead(wav.samples);
    const std::size_t got = (wav.samples.size() - first) / 2;
    if (got != frames)
        return ::testing::AssertionFailure()
               << "capture holds " << got << " frames of sound, expected " << frames;
    for (std::size_t i = 0; i < std::min(expected.size(), 2 * frames); ++i)
        if (wav.samples[first + i] != expected[i])
            return ::testing::AssertionFailure() << "frame " << i / 2 << " channel " << i % 2 << ": "
                                                 << wav.samples[first + i] << " instead of " << expected[i];
    for (std::size_t i = expected.size() + 4; i < 2 * frames; ++i)
        if (wav.samples[first + i] != 0)
            return ::testing::AssertionFailure() << "frame " << i / 2 << " after the audio is not silent";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(AptX, StereoCartsPlayTheirDecodingForTheLengthOfTheRealRate) {
    ASSERT_NO_FATAL_FAILURE(start());
    // One compressed byte a stereo frame: 48000 bytes a second at 48000 Hz, whatever the rate.
    const struct { int rateCode, stream; } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    int played[3] = {0, 0, 0};
    for (const auto& c : cases) {
        const int rate = kubtest::rateOfCode(c.rateCode);
        SCOPED_TRACE(rate);
        std::string stream;
        Cart header = cart(c.rateCode, 1.6, stream, c.stream);
        const std::string name = "52" + std::to_string(10 + c.rateCode);
        write(name, header, stream);
        const std::uint64_t bytes = stream.size() / 256 * 256;
        const std::int64_t lengthMs = std::int64_t(bytes * 1000 / std::uint64_t(rate));
        send("5P" + name + std::to_string(c.stream));
        EXPECT_EQ(linesUntil(ee(name, c.stream)),
                  (Lines{sp(name, minSec(lengthMs), c.stream, minSec(lengthMs)), eb(name, c.stream),
                         ee(name, c.stream)}));
        kubtest::Wav wav;
        ASSERT_TRUE(capture(c.stream, ++played[c.stream], wav));
        // The header's length less the 90 frames the decoder holds back.
        EXPECT_TRUE(playedAs(wav, rate, kubtest::decodeAptx(stream), bytes - 90));
    }
    // The player that played apt-X plays PCM again through its reader.
    Cart pcm;
    pcm.samples = kubtest::signal(kubtest::framesFor(0.5, 44100, 1), 1, 9);
    writeCart(audio(), "5219", pcm);
    send("5P52190");
    EXPECT_EQ(linesUntil(ee("5219", 0)),
              (Lines{sp("5219", "000:00", 0, "000:00"), eb("5219", 0), ee("5219", 0)}));
    kubtest::Wav wav;
    ASSERT_TRUE(capture(0, 2, wav));
    EXPECT_TRUE(samePlay(wav, 1, 44100, pcm.samples));
    ASSERT_TRUE(engine.waitForLog("[ SendEBEEClosingMessage ] - Sending EE: 5212 2"));
    EXPECT_TRUE(engine.waitForLog("[ PlayAudioNew ] - Switching into APT-X... "));
    EXPECT_TRUE(engine.waitForLog("[ PlayAudioNew ] - (APT-X) Building Wave Header..."));
    EXPECT_TRUE(engine.logLineStartingWith("[ PlayAudio - Cart: 5210 ] Start Date: ").size() > 0);
}

TEST_F(AptX, TheEndOfMessageComesAtTheAuxMarkOfA48kHzCart) {
    ASSERT_NO_FATAL_FAILURE(start("", 1));
    std::string stream;
    Cart header = cart(0, 2.0, stream);
    header.auxBlocks = std::uint32_t(0.8 * 48000 / 256); // 0.8 s
    write("5301", header, stream);
    const std::uint64_t auxFrames = std::uint64_t(header.auxBlocks) * 256;
    send("5P53011");
    const std::int64_t lengthMs = std::int64_t(stream.size() / 256 * 256 * 1000 / 48000);
    EXPECT_EQ(linesUntil(ee("5301", 1)),
              (Lines{sp("5301", minSec(lengthMs), 1, minSec(auxFrames * 1000 / 48000)), eb("5301", 1),
                     ee("5301", 1)}));
    // The end of message is the timer's, at 0.8 s of the 2 s; the end comes 1.2 s later.
    ASSERT_TRUE(engine.waitForLog("[ SendEBEEClosingMessage ] - Sending EE: 5301 1"));
    long long ebAt = -1, eeAt = -1;
    for (const std::string& l : engine.rawLogLines()) {
        if (l.find("[ EOMTimer11Timer ] - Sending EB: 5301 1") != std::string::npos)
            ebAt = enginetest::stampMs(l);
        if (l.find("[ SendEBEEClosingMessage ] - Sending EE: 5301 1") != std::string::npos)
            eeAt = enginetest::stampMs(l);
    }
    ASSERT_GE(ebAt, 0);
    EXPECT_GE(eeAt - ebAt, 900);
    EXPECT_TRUE(engine.waitForLog("[ PlayAudioNew ] - EOMTimer Status:(TRUE) EOMTimer Interval:0 seconds"));
}

TEST_F(AptX, EachHeaderVersionHasItsAudioAtItsOwnOffset) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string stream;
    Cart header = cart(1, 0.8, stream, 5);
    const std::vector<std::int16_t> decoded = kubtest::decodeAptx(stream);
    const struct {
        std::string name, version;
    } versions[] = {{"5401", "Digital Audio Data File Version 1.2"},
                    {"5402", "Kub File Version 1.3"},
                    {"5403", "Kub File Version 1.4"}};
    int n = 0;
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        header.version = v.version;
        std::string bytes = kubtest::buildAptx(header, stream);
        if (v.name != "5401")
            std::fill(bytes.begin() + 256, bytes.begin() + 2048, '\x5a'); // the extended header, not audio
        ASSERT_TRUE(kubtest::writeFile(audio() + v.name + ".kub", bytes));
        send("5P" + v.name + "2");
        const Lines lines = linesUntil(ee(v.name, 2));
        ASSERT_EQ(lines.size(), 3u);
        kubtest::Wav wav;
        ASSERT_TRUE(capture(2, ++n, wav));
        EXPECT_TRUE(playedAs(wav, 44100, decoded, stream.size() / 256 * 256 - 90));
    }
    EXPECT_EQ(engine.countLog("Error Decoding Apt-x"), 0);
}

TEST_F(AptX, AFileShorterThanItsHeaderPlaysWhatItHoldsThenSilence) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string stream;
    Cart header = cart(0, 1.0, stream, 2);
    header.lengthBlocks = std::uint32_t(stream.size() / 256 * 2);
    write("5501", header, stream);
    send("5P55010");
    const std::int64_t lengthMs = std::int64_t(header.lengthBlocks) * 256 * 1000 / 48000;
    EXPECT_EQ(linesUntil(ee("5501", 0)),
              (Lines{sp("5501", minSec(lengthMs), 0, minSec(lengthMs)), eb("5501", 0), ee("5501", 0)}));
    // The last buffer holds what the short read gave, then silence to its end (512 frames).
    kubtest::Wav wav;
    ASSERT_TRUE(capture(0, 1, wav));
    const std::size_t decodedFrames = stream.size() / 4 * 4 - 90;
    const std::size_t lastBuffer = (decodedFrames + 90) % 512;
    const std::size_t frames = lastBuffer == 0 ? decodedFrames : decodedFrames + (512 - lastBuffer);
    EXPECT_TRUE(playedAs(wav, 48000, kubtest::decodeAptx(stream), frames));
    EXPECT_TRUE(engine.waitForLog("[ SendEBEEClosingMessage ] - Sending EB: 5501 0"));
}

TEST_F(AptX, ADamagedStreamIsPickedUpAgainAfterTheDamage) {
    ASSERT_NO_FATAL_FAILURE(start());
    // 1.5 s whose stream fills whole blocks (the encoder adds 92 frames), with 700 bytes of it
    // overwritten in the middle.
    const std::string stream = kubtest::encodeAptx(kubtest::signal(256 * 282 - 92, 2, 3, 9000));
    ASSERT_EQ(stream.size() % 256, 0u);
    std::string damaged = stream;
    std::uint32_t noise = 12345;
    for (std::size_t i = 30001; i < 30001 + 700; ++i) {
        noise = noise * 1103515245 + 12345;
        damaged[i] = char(noise >> 16);
    }
    Cart header;
    header.rateCode = 0;
    header.stereo = true;
    write("5601", header, damaged);
    send("5P56011");
    const std::int64_t lengthMs = std::int64_t(stream.size() * 1000 / 48000);
    EXPECT_EQ(linesUntil(ee("5601", 1)),
              (Lines{sp("5601", minSec(lengthMs), 1, minSec(lengthMs)), eb("5601", 1), ee("5601", 1)}));
    EXPECT_TRUE(engine.waitForLog("[ WaveOut11BufferLoad ] - Error Decoding Apt-x and loading buffer"));
    EXPECT_EQ(engine.countLog("Error Decoding Apt-x"), 1);
    // The decoder drops the damaged bytes and decodes the rest as openaptxdec does (which also
    // leaves out the codec's two frames of padding at the end).
    const std::vector<std::int16_t> expected = kubtest::decodeAptx(damaged);
    ASSERT_LT(expected.size(), (stream.size() - 92 - 700) * 2);
    kubtest::Wav wav;
    ASSERT_TRUE(capture(1, 1, wav));
    EXPECT_TRUE(playedAs(wav, 48000, expected, expected.size() / 2 + 2));
}

TEST_F(AptX, MonoCartsAreRefusedOnEveryStream) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string stream;
    Cart header = cart(1, 0.3, stream);
    header.stereo = false;
    write("5701", header, stream);
    for (int s = 0; s < 3; ++s) {
        const std::string refusal = "6SP5701E98 " + std::to_string(s) + "\r\n";
        send("5P5701" + std::to_string(s));
        EXPECT_EQ(linesUntil(refusal), (Lines{refusal}));
    }
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- Sending: SP5701E98 2"));
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- APTX Compression Failed for " + audio() +
                                  "5701.kub Mono APTX Not Supported"));
    EXPECT_TRUE(client->silentFor(300));
}
