/*
 * Checks the basic PCM routines: format building and validation, silence, volume, searches, peaks,
 * statistics and byte order. Most tests walk a table of cases, build a format and a byte buffer
 * for each, call one routine and compare the returned value or the changed samples. 8-bit samples
 * are unsigned with 128 as zero, 16-bit samples are signed, and a gain of 16384 means unchanged.
 * The clip flag is global state, so the test that uses it clears it before and after.
 */
#include "durnell/players/audio/pcmRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace audio;

namespace {

// Unsupported widths, channel counts and rates pass through unchecked, which the validity table
// relies on to build its bad formats.
WAVEFORMATEX fmt(int bits, int channels, int rate = 44100) {
    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, bits, channels, rate);
    return f;
}

std::vector<std::uint8_t> bytes16(std::initializer_list<int> samples) {
    std::vector<std::uint8_t> b(samples.size() * 2);
    std::size_t i = 0;
    for (int s : samples)
        pcmPut16(&b[2 * i++], s);
    return b;
}

// Reads the whole buffer and ignores an odd last byte.
std::vector<int> samples16(const std::vector<std::uint8_t>& b) {
    std::vector<int> s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        s.push_back(pcmGet16(&b[i]));
    return s;
}

// Values are raw bytes, so silence is written as 128 and not as 0.
std::vector<std::uint8_t> bytes8(std::initializer_list<int> samples) {
    std::vector<std::uint8_t> b;
    for (int s : samples)
        b.push_back(static_cast<std::uint8_t>(s));
    return b;
}

} // namespace

TEST(PcmFormats, BuildersFillTheDerivedFields) {
    WAVEFORMATEX f = fmt(16, 2, 48000);
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nBlockAlign, 4);
    // 48000 frames of 4 bytes each make 192000 bytes per second.
    EXPECT_EQ(f.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(f.cbSize, 0);
    f = fmt(8, 1, 22050);
    EXPECT_EQ(f.nBlockAlign, 1);
    EXPECT_EQ(f.nAvgBytesPerSec, 22050u);

    WAVEFORMATEXTENSIBLE x;
    pcmBuildWaveFormatExtensible(x, 16, 2, 44100, 3);
    EXPECT_EQ(x.Format.wFormatTag, 0xFFFE);
    EXPECT_EQ(x.Format.cbSize, 22);
    EXPECT_EQ(x.Format.nBlockAlign, 4);
    EXPECT_EQ(x.Format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(x.wValidBitsPerSample, 16);
    EXPECT_EQ(x.dwChannelMask, 3u);
    EXPECT_EQ(x.SubFormat.D1, 1u);
    EXPECT_EQ(x.SubFormat.D4[7], 0x71);
    // The size is the 18 bytes of the plain header plus the 22 extra bytes announced in cbSize.
    EXPECT_EQ(waveFormatSize(&x.Format), 40u);
}

TEST(PcmFormats, ValidFormatTable) {
    // The limits are inclusive: 4000 and 100000 Hz pass, 3999 and 100001 fail. One, two and four
    // channels are accepted but three are not, and the extensible tag is refused even with
    // otherwise good values.
    struct Case {
        int tag, bits, channels, rate;
        bool valid;
    } cases[] = {
        {1, 16, 2, 44100, true},       {1, 8, 1, 8000, true},     {1, 16, 4, 100000, true},
        {1, 16, 1, 4000, true},        {1, 16, 3, 44100, false},  {1, 24, 2, 44100, false},
        {1, 16, 2, 3999, false},       {1, 16, 2, 100001, false}, {2, 16, 2, 44100, false},
        {0xFFFE, 16, 2, 44100, false},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX f = fmt(c.bits, c.channels, c.rate);
        // The tag is set after building because the builder writes 1 there.
        f.wFormatTag = static_cast<std::uint16_t>(c.tag);
        EXPECT_EQ(pcmIsValidFormat(&f), c.valid)
            << c.tag << " " << c.bits << " " << c.channels << " " << c.rate;
    }
    EXPECT_FALSE(pcmIsValidFormat(nullptr));
}

TEST(PcmFormats, SilenceIsTheFormatsZero) {
    std::vector<std::uint8_t> b(6, 0x55);
    WAVEFORMATEX f8 = fmt(8, 2), f16 = fmt(16, 2);
    pcmFillSilence(&f8, b.data(), 4);
    // Only the 4 bytes asked for change; the two marker bytes behind them must survive.
    EXPECT_EQ(b, (std::vector<std::uint8_t>{128, 128, 128, 128, 0x55, 0x55}));
    pcmFillSilence(&f16, b.data(), 6);
    EXPECT_EQ(b, std::vector<std::uint8_t>(6, 0));
    std::vector<std::uint8_t> c(2, 7);
    pcmFillSilence(nullptr, c.data(), 2);
    // Without a format there is no known silence value, so the buffer stays as it was.
    EXPECT_EQ(c, std::vector<std::uint8_t>(2, 7));
}

TEST(PcmVolume, GainTable16Bit) {
    // Each sample is multiplied by its factor and shifted right by 14. With 8192, -1 becomes -0.5
    // and floors to -1, while 3 becomes 1.5 and floors to 1. With 20000, 30000 becomes 36621 and
    // clips to 32767.
    struct Case {
        int channels;
        std::vector<int> in;
        int left, right;
        std::vector<int> out;
        bool clipped;
    } cases[] = {
        {1, {1000, -1000, 0}, 16384, 16384, {1000, -1000, 0}, false},
        {1, {1000, -1000, -1, 3}, 8192, 16384, {500, -500, -1, 1}, false}, // arithmetic shift floors
        {1, {20000, -20000, 100}, 32768, 16384, {32767, -32768, 200}, true},
        {1, {1000}, 16384, 0, {1000}, false}, // mono: only the left factor applies
        {2, {1000, 1000, -2000, 2000}, 16384, 8192, {1000, 500, -2000, 1000}, false},
        {2, {1000, 1000}, 0, 16384, {0, 1000}, false},
        {2, {30000, 30000}, 16384, 20000, {30000, 32767}, true},
        {2, {1000, 1000, 77}, 8192, 8192, {500, 500, 77}, false}, // a trailing half frame stays
    };
    for (const Case& c : cases) {
        WAVEFORMATEX f = fmt(16, c.channels);
        std::vector<std::uint8_t> b(c.in.size() * 2);
        for (std::size_t i = 0; i < c.in.size(); ++i)
            pcmPut16(&b[2 * i], c.in[i]);
        // The buffer is scaled in place, so the same bytes serve as input and result.
        bool clipped = pcmVolume(&f, b.data(), static_cast<std::int32_t>(b.size()), c.left, c.right);
        EXPECT_EQ(samples16(b), c.out) << "left " << c.left << " right " << c.right;
        EXPECT_EQ(clipped, c.clipped) << "left " << c.left << " right " << c.right;
    }
}

TEST(PcmVolume, GainTable8Bit) {
    // The gain acts on the distance from 128: 228 is +100, halved to +50 and stored as 178, and 28
    // is -100, stored as 78. A factor of 0 therefore gives 128, not 0.
    struct Case {
        int channels;
        std::vector<int> in;
        int left, right;
        std::vector<int> out;
        bool clipped;
    } cases[] = {
        {1, {228, 28, 128}, 8192, 16384, {178, 78, 128}, false},
        {1, {228, 28}, 32768, 16384, {255, 0}, true},
        {2, {228, 228, 0, 255}, 0, 16384, {128, 228, 128, 255}, false},
        {2, {200, 200}, 16384, 16384, {200, 200}, false},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX f = fmt(8, c.channels);
        std::vector<std::uint8_t> b;
        for (int s : c.in)
            b.push_back(static_cast<std::uint8_t>(s));
        bool clipped = pcmVolume(&f, b.data(), static_cast<std::int32_t>(b.size()), c.left, c.right);
        std::vector<int> got(b.begin(), b.end());
        EXPECT_EQ(got, c.out) << "left " << c.left << " right " << c.right;
        EXPECT_EQ(clipped, c.clipped);
    }
}

TEST(PcmVolume, NonPcmFormatsAreLeftAlone) {
    WAVEFORMATEX f = fmt(16, 1);
    f.wFormatTag = 0x55;
    auto b = bytes16({1000});
    EXPECT_FALSE(pcmVolume(&f, b.data(), 2, 8192, 8192));
    EXPECT_FALSE(pcmVolume(nullptr, b.data(), 2, 8192, 8192));
    EXPECT_EQ(samples16(b), std::vector<int>{1000});
}

TEST(PcmVolume, SingleSampleRoutinesSetTheClipFlag) {
    // The flag is global and stays set until someone clears it, so a clip left by earlier code
    // would spoil the checks below.
    pcmClipFlag = false;
    EXPECT_EQ(pcmSampleClip16(32767), 32767);
    EXPECT_EQ(pcmSampleClip8(-128), -128);
    EXPECT_FALSE(pcmClipFlag.load());
    EXPECT_EQ(pcmSampleVolume16(1000, 8192), 500);
    // This routine takes the stored unsigned value, whereas pcmSampleClip8 above works on signed
    // values from -128 to 127.
    EXPECT_EQ(pcmSampleVolume8(228, 8192), 178);
    EXPECT_FALSE(pcmClipFlag.load());

    // The calls run while the table is being built, so the flag is already raised before the loop
    // starts. The single check after the loop shows that at least one call raised it, not that
    // each did.
    struct Case {
        int got, want;
    } clipped[] = {
        {pcmSampleClip16(40000), 32767},
        {pcmSampleClip16(-40000), -32768},
        {pcmSampleClip8(128), 127},
        {pcmSampleClip8(-129), -128},
        {pcmSampleVolume16(20000, 32768), 32767},
        {pcmSampleVolume8(255, 32768), 255},
        {pcmSampleVolume8(0, 32768), 0},
    };
    for (const Case& c : clipped)
        EXPECT_EQ(c.got, c.want);
    EXPECT_TRUE(pcmClipFlag.load());
    // Leaves the flag clear for whatever runs next in this process.
    pcmClipFlag = false;
}

TEST(PcmSearch, SilenceEndAndStartTable) {
    auto zeros = std::vector<std::uint8_t>(256, 0);
    // Returns a changed copy, so the shared zero buffer stays silent for the other cases.
    auto withSample = [&](int offset, int value) {
        auto b = zeros;
        pcmPut16(&b[offset], value);
        return b;
    };
    // A sample is loud when its magnitude exceeds the level, so with level 1 a value of 2 counts
    // and -1 does not. The end is the byte offset of the loud frame, or -1 if there is none. The
    // start is the offset just after that frame, 0 if the block is all silent, or -1 if nothing
    // follows. A loud sample at byte 100 of a stereo block thus gives 100 and 104. With four
    // channels the offsets move by single samples, giving 6 and 8.
    struct Case {
        std::string name;
        WAVEFORMATEX f;
        std::vector<std::uint8_t> data;
        int bytes, level, end, start;
    } cases[] = {
        {"16-bit stereo zeros", fmt(16, 2), zeros, 256, 1, -1, 0},
        {"16-bit stereo value 2 at 100", fmt(16, 2), withSample(100, 2), 256, 1, 100, 104},
        {"right sample counts for its frame", fmt(16, 2), withSample(102, 2), 256, 1, 100, 104},
        {"1 and -1 are silence", fmt(16, 2), withSample(100, -1), 256, 1, -1, 0},
        {"negative loud sample", fmt(16, 2), withSample(8, -5), 256, 1, 8, 12},
        {"loud last frame", fmt(16, 2), withSample(252, 900), 256, 1, 252, -1},
        {"byte count -1", fmt(16, 2), withSample(0, 900), -1, 1, -1, -1},
        {"byte count 0", fmt(16, 2), withSample(0, 900), 0, 1, -1, -1},
        {"negative level counts as 0", fmt(16, 1), withSample(6, 1), 256, -3, 6, 8},
        {"16-bit mono odd count rounds down", fmt(16, 1), withSample(4, 3), 7, 1, 4, -1},
        {"8-bit mono", fmt(8, 1), bytes8({128, 129, 127, 131, 128}), 5, 2, 3, 4},
        {"8-bit stereo", fmt(8, 2), bytes8({128, 128, 128, 120, 128, 128}), 6, 2, 2, 4},
        {"8-bit stereo odd count", fmt(8, 2), bytes8({128, 128, 128, 128, 1}), 5, 2, -1, 0},
        {"four channels walk as mono", fmt(16, 4), withSample(6, 9), 256, 1, 6, 8},
    };
    for (const Case& c : cases) {
        // No case expects 7, so a routine that forgets to write its result fails.
        std::int32_t end = 7, start = 7;
        pcmFindSilenceEnd(&c.f, c.data.data(), c.bytes, c.level, end);
        pcmFindSilenceStart(&c.f, c.data.data(), c.bytes, c.level, start);
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(start, c.start) << c.name;
    }
    std::int32_t pos = 7;
    pcmFindSilenceEnd(nullptr, zeros.data(), 256, 1, pos);
    EXPECT_EQ(pos, -1);
}

TEST(PcmSearch, ZeroCrossTable) {
    // 8 frames of 16-bit stereo, with a rise in one channel between the frames at bytes 8 and 12.
    auto stereo = [](bool left, bool right) {
        std::vector<std::uint8_t> b(32, 0);
        // Sound starts at frame 3, so the left rise is at byte 12 and the right one at byte 14.
        for (int fr = 3; fr < 8; ++fr) {
            if (left)
                pcmPut16(&b[fr * 4], 20000);
            if (right)
                pcmPut16(&b[fr * 4 + 2], 20000);
        }
        return b;
    };
    // The result is the byte offset of the sample that reaches the threshold, so a right-channel
    // hit gives 14 and not the frame start 12. Slope 1 looks for a rise and 2 for a fall; other
    // values find nothing. Reaching the threshold is enough, as 3270 shows. The last frame is not
    // accepted as the end of a crossing, so the fall to 0 is found only once another frame follows
    // it.
    struct Case {
        std::string name;
        WAVEFORMATEX f;
        std::vector<std::uint8_t> data;
        int level, slope, channel, want;
    } cases[] = {
        {"8-bit mono rise (threshold 191)", fmt(8, 1), bytes8({100, 200, 0}), 50, 1, 0, 1},
        {"8-bit mono fall at the second-last sample starts no pair", fmt(8, 1), bytes8({100, 200, 0}), 50, 2,
         0, -1},
        {"8-bit mono fall (threshold 65)", fmt(8, 1), bytes8({100, 200, 0, 0}), 50, 2, 0, 2},
        {"slope 0", fmt(8, 1), bytes8({100, 200, 0, 0}), 50, 0, 0, -1},
        {"two frames are too few", fmt(8, 1), bytes8({100, 200}), 50, 1, 0, -1},
        {"right rise, channel 2", fmt(16, 2), stereo(false, true), 50, 1, 2, 14},
        {"left rise alone, channel 2", fmt(16, 2), stereo(true, false), 50, 1, 2, -1},
        {"left rise, channel 1", fmt(16, 2), stereo(true, false), 50, 1, 1, 12},
        {"both, channel 0 takes left first", fmt(16, 2), stereo(true, true), 50, 1, 0, 12},
        {"right rise, channel 0", fmt(16, 2), stereo(false, true), 50, 1, 0, 14},
        {"channel 3 tests nothing", fmt(16, 2), stereo(true, true), 50, 1, 3, -1},
        {"16-bit mono rise at level 10 (3270)", fmt(16, 1), bytes16({0, 3269, 3270, 0}), 10, 1, 0, 4},
        {"unknown slope", fmt(16, 1), bytes16({0, 30000, 0, 0}), 10, 7, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcmFindZeroCross(&c.f, c.data.data(), static_cast<std::int32_t>(c.data.size()), c.level,
                                   c.slope, c.channel),
                  c.want)
            << c.name;
}

TEST(PcmSearch, PeaksMinMaxAndStatistics) {
    WAVEFORMATEX s16 = fmt(16, 2), m16 = fmt(16, 1), s8 = fmt(8, 2);
    // In the calls below, l and r receive one peak per channel, while a to d receive first the
    // left pair and then the right pair of extremes.
    std::int32_t l, r, a, b, c, d;

    auto st = bytes16({100, -5, -300, 7, 300, -9, 50, 2});
    PCMFINDPEAK(&s16, st.data(), 16, l, r);
    EXPECT_EQ(l, -300); // the first of the equal magnitudes
    EXPECT_EQ(r, -9);
    PCMFINDMINMAX(&s16, st.data(), 16, a, b, c, d);
    // Each pair is ordered by position, not by size: on the right 7 comes before -9, so the
    // maximum stands first.
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-300, 300, 7, -9})); // in block order

    auto mono = bytes16({3, -8, 8});
    PCMFINDPEAK(&m16, mono.data(), 6, l, r);
    EXPECT_EQ(l, -8);
    // Mono input fills the right results with the left ones.
    EXPECT_EQ(r, -8);
    PCMFINDMINMAX(&m16, mono.data(), 6, a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-8, 8, -8, 8}));

    auto eight = bytes8({128, 200, 20, 130});
    PCMFINDPEAK(&s8, eight.data(), 4, l, r);
    // Peaks keep the stored 8-bit form: 20 is 108 below zero and beats the 128 before it.
    EXPECT_EQ(l, 20);
    EXPECT_EQ(r, 200);
    PCMFINDMINMAX(&s8, eight.data(), 4, a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{128, 20, 200, 130})); // 0 came first

    // An empty block must overwrite the old peaks with 0.
    PCMFINDPEAK(&s16, st.data(), 0, l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);

    auto stats = bytes16({10, 0, 20, 100, 30, 200, 40, 300});
    pcmCalcStatistics(&s16, stats.data(), 16, a, b, c, d);
    // The order is left mean, right mean, left deviation, right deviation. The left samples 10,
    // 20, 30 and 40 average 25, and their squared distances sum to 500; divided by 4 that is 125,
    // whose root rounds to 11. On the right 111.8 rounds up to 112.
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{25, 150, 11, 112})); // sqrt(125), sqrt(12500)
    pcmCalcStatistics(&s8, eight.data(), 4, a, b, c, d);
    // 8-bit statistics are signed around 128: the left samples are 0 and -108, with mean -54 and
    // deviation 54.
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{-54, 37, 54, 35}));
    pcmCalcStatistics(&m16, stats.data(), 0, a, b, c, d);
    // A zero count gives zeros instead of a division by zero.
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(PcmByteOrder, PairsAreExchanged) {
    std::vector<std::uint8_t> b{0x12, 0x34, 0x56, 0x78, 0x9A};
    pcmSwapBytes16(b.data(), 5);
    // The fifth byte has no partner and stays in place.
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56, 0x9A}));
}
