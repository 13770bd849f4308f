/*
 * Runs the conversion, alignment, mixing and effect routines over tiny buffers whose results can
 * be worked out by hand. Samples are written as ints, packed into bytes, passed through a routine
 * and unpacked again, so most 16-bit checks compare numbers instead of byte pairs. Tests share no
 * data, but inside a test the output buffers, the mix pool and the counters carry over from step
 * to step, so the order of the steps matters.
 */
#include "durnell/players/audio/pcmConvert.h"
#include "durnell/players/audio/pcmRoutines.h"

#include <gtest/gtest.h>

#include <vector>

using namespace audio;

namespace {

// Nothing is rejected here, so tests can also build 24-bit or three-channel formats that the
// converters must refuse.
WAVEFORMATEX fmt(int bits, int channels, int rate) {
    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, bits, channels, rate);
    return f;
}

using Bytes = std::vector<std::uint8_t>;

Bytes s16(std::initializer_list<int> v) {
    Bytes b(v.size() * 2);
    std::size_t i = 0;
    for (int s : v)
        pcmPut16(&b[2 * i++], s);
    return b;
}
// Reads only the first n bytes, so a larger reused buffer can be checked without its stale tail.
std::vector<int> get16(const Bytes& b, std::size_t n) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < n; i += 2)
        out.push_back(pcmGet16(&b[i]));
    return out;
}

} // namespace

TEST(PcmConvert, SizesAndFrameCountsTable) {
    struct Case {
        const char* what;
        WAVEFORMATEX out, in;
        std::int32_t inBytes, outBytes;
    } cases[] = {
        {"44100 to 22050 halves", fmt(16, 2, 22050), fmt(16, 2, 44100), 4000, 2000},
        {"22050 to 44100 doubles", fmt(16, 2, 44100), fmt(16, 2, 22050), 4000, 8000},
        {"stereo to mono", fmt(16, 1, 44100), fmt(16, 2, 44100), 4000, 2000},
        {"8 to 16 bits", fmt(16, 1, 8000), fmt(8, 1, 8000), 100, 200},
        {"16 stereo 44100 to 8 mono 48000", fmt(8, 1, 48000), fmt(16, 2, 44100), 4 * 441, 480},
        {"44100 to 48000", fmt(16, 2, 48000), fmt(16, 2, 44100), 4 * 4410, 4 * 4800},
        {"48000 to 44100", fmt(16, 2, 44100), fmt(16, 2, 48000), 4 * 4801, 4 * 4410},
        {"32000 to 48000, odd frame count", fmt(16, 1, 48000), fmt(16, 1, 32000), 2 * 333, 2 * 499},
    };
    for (const Case& c : cases) {
        // Output frames round down: 333 frames from 32000 to 48000 Hz make 499.5, so 499 frames or
        // 998 bytes are expected.
        const std::int32_t size = PCMCONVERTSIZEOUTPUTDATA(&c.out, &c.in, c.inBytes);
        EXPECT_EQ(size, c.outBytes) << c.what;
        Bytes in(static_cast<std::size_t>(c.inBytes), 0x40);
        // The output never exceeds the size routine's answer: a guard zone after it stays.
        Bytes out(static_cast<std::size_t>(size) + 64, 0xEE);
        const std::int32_t n = PCMCONVERT(&c.out, out.data(), &c.in, in.data(), c.inBytes);
        EXPECT_LE(n, size) << c.what;
        // The converter may stop up to two output frames short of the predicted size, but may not
        // pass it.
        EXPECT_GE(n, size - 2 * c.out.nBlockAlign) << c.what;
        for (std::size_t i = static_cast<std::size_t>(size); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << c.what;
    }
    WAVEFORMATEX bad = fmt(24, 2, 44100), ok = fmt(16, 2, 44100);
    EXPECT_EQ(PCMCONVERTSIZEOUTPUTDATA(&ok, &bad, 100), -1);
    // Null buffers work here because the format and count checks must return before any sample is
    // touched. A refused format gives -1, while a count of zero or less comes back unchanged.
    EXPECT_EQ(PCMCONVERT(&bad, nullptr, &ok, nullptr, 100), -1);
    WAVEFORMATEX three = fmt(16, 3, 44100);
    EXPECT_EQ(PCMCONVERT(&ok, nullptr, &three, nullptr, 100), -1);
    EXPECT_EQ(PCMCONVERT(&ok, nullptr, &ok, nullptr, 0), 0);
    EXPECT_EQ(PCMCONVERT(&ok, nullptr, &ok, nullptr, -5), -5);
}

TEST(PcmConvert, SampleValues) {
    // 8-bit stereo 255 and 1 to 16-bit mono: the exact average 128 is silence.
    WAVEFORMATEX in = fmt(8, 2, 8000), out = fmt(16, 1, 8000);
    Bytes src = {255, 1, 200, 100};
    Bytes dst(4);
    ASSERT_EQ(PCMCONVERT(&out, dst.data(), &in, src.data(), 4), 4);
    // The second frame averages 200 and 100 to 150, which is 22 above the 8-bit zero, so it
    // becomes 22 * 256 = 5632.
    EXPECT_EQ(get16(dst, 4), (std::vector<int>{0, (150 - 128) * 256}));

    // 16-bit to 8-bit keeps the high part toward zero; mono to stereo duplicates.
    in = fmt(16, 1, 8000);
    out = fmt(8, 2, 8000);
    src = s16({32767, -32768, -1, 256});
    dst.assign(8, 0);
    ASSERT_EQ(PCMCONVERT(&out, dst.data(), &in, src.data(), 8), 8);
    // Rounding toward zero shows at -1, which becomes 128; a flooring shift would give 127.
    EXPECT_EQ(dst, (Bytes{255, 255, 0, 0, 128, 128, 129, 129}));

    // 16-bit stereo average on offset values is exact (no overflow at the extremes).
    in = fmt(16, 2, 8000);
    out = fmt(16, 1, 8000);
    src = s16({32767, 32767, -32768, -32768, 3, 4});
    dst.assign(6, 0);
    ASSERT_EQ(PCMCONVERT(&out, dst.data(), &in, src.data(), 12), 6);
    // The last pair averages to 3.5 and comes out as 3.
    EXPECT_EQ(get16(dst, 6), (std::vector<int>{32767, -32768, 3}));
}

// Each align routine takes the target property, the destination and then the source property, and
// returns the number of bytes produced.
TEST(PcmAlign, BitsChannelsAndRates) {
    Bytes out(16);
    const Bytes eight = {0, 128, 255};
    EXPECT_EQ(pcmBitsPerSampleAlign(16, out.data(), 8, 3, eight.data()), 6);
    EXPECT_EQ(get16(out, 6), (std::vector<int>{-32768, 0, 32512}));
    const Bytes sixteen = s16({-32768, -255, 255, 32767});
    EXPECT_EQ(pcmBitsPerSampleAlign(8, out.data(), 16, 8, sixteen.data()), 4);
    // Both -255 and 255 are less than one 8-bit step from zero, so both land on 128.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 128, 128, 255}));
    // An unsupported width yields 0 bytes here, not the -1 that PCMCONVERT returns.
    EXPECT_EQ(pcmBitsPerSampleAlign(12, out.data(), 16, 8, sixteen.data()), 0);

    // 8-bit stereo silence to mono is silence; loud pairs clip.
    const Bytes st = {128, 128, 255, 255, 0, 0};
    EXPECT_EQ(pcmChannelAlign(1, out.data(), 2, 6, 8, st.data()), 3);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{128, 255, 0}));
    const Bytes st16 = s16({30000, 30000, -30000, -30000});
    EXPECT_EQ(pcmChannelAlign(1, out.data(), 2, 8, 16, st16.data()), 4);
    // These pairs add up to 60000 and -60000 and are limited to 32765 and -32765. PCMCONVERT
    // averages a pair instead, so the two ways to mono differ in loudness.
    EXPECT_EQ(get16(out, 4), (std::vector<int>{32765, -32765}));
    const Bytes mono = {10, 20};
    EXPECT_EQ(pcmChannelAlign(2, out.data(), 1, 2, 8, mono.data()), 4);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{10, 10, 20, 20}));

    // Doubling the rate steps toward the next frame; the last frame repeats.
    const Bytes up = s16({0, 100});
    Bytes wide(8);
    EXPECT_EQ(pcmSamplesPerSecAlign(16000, wide.data(), 8000, 4, 1, 16, up.data()), 8);
    EXPECT_EQ(get16(wide, 8), (std::vector<int>{0, 50, 100, 100}));
    // Halving averages pairs; the last output frame copies its group's first frame.
    const Bytes down = s16({10, 20, 30, 50, 70, 90});
    EXPECT_EQ(pcmSamplesPerSecAlign(4000, wide.data(), 8000, 12, 1, 16, down.data()), 6);
    // The last group, 70 and 90, gives 70 and not the average 80.
    EXPECT_EQ(get16(wide, 6), (std::vector<int>{15, 40, 70}));
    // With equal rates the byte count passes through; the samples are not checked here.
    EXPECT_EQ(pcmSamplesPerSecAlign(8000, wide.data(), 8000, 4, 1, 16, up.data()), 4);
}

TEST(PcmMix, SumsScalesAndClips) {
    const WAVEFORMATEX f16 = fmt(16, 2, 44100), f8 = fmt(8, 2, 44100);
    auto pool = pcmAllocMixPool(2);
    ASSERT_EQ(pool->Sources.size(), 2u);
    // A new pool starts at volume 0, so both volumes have to be set before a mix can be heard.
    EXPECT_EQ(pool->LeftVolume, 0);
    std::vector<std::int32_t> scratch(8);
    Bytes out(8, 0xAA);
    // With no active sources the output is still overwritten, with the format's silence.
    EXPECT_FALSE(pcmMixIt(&f16, out.data(), scratch.data(), *pool, 0, 8));
    EXPECT_EQ(out, Bytes(8, 0));
    Bytes out8(4, 0xAA);
    EXPECT_FALSE(pcmMixIt(&f8, out8.data(), scratch.data(), *pool, 0, 4));
    EXPECT_EQ(out8, Bytes(4, 128));

    const Bytes a = s16({1000, 2000, 30000, -30000}), b = s16({500, -500, 10000, -10000});
    // The pool holds bare pointers into these vectors, so the vectors must outlive the mix.
    pool->Sources = {a.data(), b.data()};
    pool->LeftVolume = 16384;
    pool->RightVolume = 8192;
    EXPECT_TRUE(pcmMixIt(&f16, out.data(), scratch.data(), *pool, 2, 8));
    // Clipping comes after scaling: the right samples -30000 and -10000 sum to -40000, and half of
    // that is -20000. Clipping the sum first would give -16384. The left sum of 40000 at full
    // volume does clip, hence the true result.
    EXPECT_EQ(get16(out, 8), (std::vector<int>{1500, 750, 32767, -20000}));

    const Bytes c8 = {200, 100, 128, 128};
    pool->Sources = {c8.data(), c8.data()};
    pool->LeftVolume = pool->RightVolume = 16384;
    EXPECT_TRUE(pcmMixIt(&f8, out8.data(), scratch.data(), *pool, 2, 4));
    // Sums are taken around 128: 72 + 72 = 144 clips to 127, stored as 255, and -28 - 28 = -56 is
    // stored as 72.
    EXPECT_EQ(out8, (Bytes{255, 72, 128, 128}));

    Bytes left(2), right(2);
    pool->Sources = {a.data()};
    // The volumes of 16384 set for the 8-bit mix still apply, so both channels come out unscaled.
    EXPECT_FALSE(pcmMixItSplit(&f16, left.data(), right.data(), scratch.data(), *pool, 1, 4));
    EXPECT_EQ(get16(left, 2), (std::vector<int>{1000}));
    EXPECT_EQ(get16(right, 2), (std::vector<int>{2000}));
    WAVEFORMATEX adpcm = f16;
    adpcm.wFormatTag = 2;
    // False also stands for a refused format, so it does not prove that a mix took place.
    EXPECT_FALSE(pcmMixIt(&adpcm, out.data(), scratch.data(), *pool, 1, 8));
}

TEST(PcmEffects, ReverseCrossFadeAndPitch) {
    const WAVEFORMATEX st = fmt(16, 2, 44100), m8 = fmt(8, 1, 8000);
    Bytes r = s16({1, 2, 3, 4, 5, 6});
    pcmReverse(&st, r.data(), 12);
    // Whole frames change places, so left and right stay in their channels.
    EXPECT_EQ(get16(r, 12), (std::vector<int>{5, 6, 3, 4, 1, 2}));

    // Over 4 frames: frame 0 is the first buffer, frame 1 three quarters of it and a quarter of
    // the second.
    const Bytes first = s16({4000, -4000, 4000, -4000, 4000, -4000, 4000, -4000});
    const Bytes second = s16({0, 8000, 0, 8000, 0, 8000, 0, 8000});
    Bytes out(16);
    pcmCrossFade(&st, first.data(), second.data(), 16, out.data());
    EXPECT_EQ(get16(out, 16), (std::vector<int>{4000, -4000, 3000, -1000, 2000, 2000, 1000, 5000}));
    const Bytes f8 = {228, 228}, s8 = {28, 28};
    Bytes o8(2);
    pcmCrossFade(&m8, f8.data(), s8.data(), 2, o8.data());
    // Frame 1 of 2 weighs both sides equally: +100 and -100 cancel to 128. The second buffer never
    // reaches full weight within the fade.
    EXPECT_EQ(o8, (Bytes{228, 128}));

    // Pitch: step 2.0 takes every other frame; step 0.5 repeats each frame.
    const Bytes src = {10, 20, 30, 40, 50, 60};
    Bytes dst(6, 0);
    std::int32_t srcLeft = 6, dstLeft = 6;
    std::uint32_t frac = 0;
    // The step is 16.16 fixed point, so 0x20000 is 2.0. Both counts are updated by the call, which
    // is why they are set again before the next run.
    EXPECT_EQ(pcmPitchChange(&m8, src.data(), dst.data(), srcLeft, dstLeft, frac, 0x20000), 3);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 3), (Bytes{10, 30, 50}));
    EXPECT_EQ(srcLeft, 0);
    EXPECT_EQ(dstLeft, 3);
    srcLeft = 2;
    dstLeft = 6;
    frac = 0;
    EXPECT_EQ(pcmPitchChange(&m8, src.data(), dst.data(), srcLeft, dstLeft, frac, 0x8000), 4);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 4), (Bytes{10, 10, 20, 20}));
    srcLeft = 0;
    EXPECT_EQ(pcmPitchChange(&m8, src.data(), dst.data(), srcLeft, dstLeft, frac, 0x8000), 0);
    WAVEFORMATEX adpcm = st;
    adpcm.wFormatTag = 0x11;
    r = s16({1, 2, 3, 4});
    pcmReverse(&adpcm, r.data(), 8);
    // An untouched buffer proves the refusal, since reversing these two frames would give 3, 4, 1,
    // 2.
    EXPECT_EQ(get16(r, 8), (std::vector<int>{1, 2, 3, 4}));
}
