/*
 * Checks the 16-bit gain stage, the list of fade points and the ramp that applies such a list to
 * PCM bytes. Gains are fixed point with 16384 as unity and 32768 as the upper limit, so a scaled
 * sample is sample * gain / 16384. The helpers turn sample values into little buffers and back,
 * which lets the tables state input and output as plain numbers. Fade positions in the ramp tests
 * are byte offsets, and the list itself carries the current position and gains from one ramp call
 * to the next.
 */
#include "durnell/players/audio/MMFadeList.h"
#include "durnell/players/audio/MMVolume.h"

#include "chainTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace audio;
using namespace audiotest;

namespace {

// Two bytes go out per sample, so n samples make a buffer of 2n bytes. The ramp tables count their
// positions in these bytes.
std::vector<std::uint8_t> bytes16(const std::vector<int>& samples) {
    std::vector<std::uint8_t> b(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcmPut16(&b[2 * i], samples[i]);
    return b;
}

// The bound i + 1 < size skips a lone last byte instead of reading past the end.
std::vector<int> samples16(const std::vector<std::uint8_t>& b) {
    std::vector<int> s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        s.push_back(pcmGet16(&b[i]));
    return s;
}

// The last field, the selection mark, is 0 here; a test that needs selected points builds them by
// hand.
TMMFadePoint point(int position, int volume, int left, int right) {
    return TMMFadePoint{position, volume, left, right, 0};
}

} // namespace

TEST(Volume, GainsFromVolumeAndPanning) {
    // Panning lowers one side and leaves the other at the volume: 8192 with panning 4096 gives
    // left 8192 * (16384 - 4096) / 16384 = 6144. The small rows pin the rounding: volume 1 at half
    // panning keeps a left gain of 1, and 3 at -5461 gives 2.
    struct Case {
        int volume, panning, left, right;
    } cases[] = {
        {16384, 0, 16384, 16384}, {16384, 8192, 8192, 16384}, {16384, -16384, 16384, 0},
        {16384, 16384, 0, 16384}, {8192, 4096, 6144, 8192},   {32768, -8192, 32768, 16384},
        {1, 8192, 1, 1},          {3, -5461, 3, 2},           {-5, 0, 0, 0},
        {40000, 0, 32768, 32768}, {16384, 20000, 0, 16384},   {16384, -20000, 16384, 0},
    };
    // Panning is set before the volume, so the gains must take in a panning that was stored
    // earlier. Values outside the ranges behave as the nearest limit: 40000 acts as 32768, panning
    // 20000 as 16384.
    for (const Case& c : cases) {
        TMMVolume v;
        v.SetPanning(c.panning);
        v.SetVolume(c.volume);
        EXPECT_EQ(v.LeftGain(), c.left) << c.volume << " " << c.panning;
        EXPECT_EQ(v.RightGain(), c.right) << c.volume << " " << c.panning;
    }
    // The limits hold for the stored properties too, not just for the gains worked out from them.
    TMMVolume v;
    v.SetVolume(-5);
    EXPECT_EQ(v.GetVolume(), 0);
    v.SetVolume(40000);
    EXPECT_EQ(v.GetVolume(), 32768);
    v.SetPanning(-99999);
    EXPECT_EQ(v.GetPanning(), -16384);
}

// Both ways through the stage are checked: BufferReady on a buffer that is already full, and
// BufferLoad, which asks the input for data first.
TEST(Volume, ScalesWhatPassesOnceOpened) {
    TestSource src(1, 8000, 1000);
    TMMVolume vol;
    vol.SetInput(&src);
    std::vector<std::uint8_t> data(8);
    TMMWaveHdr h;
    h.lpData = data.data();
    h.dwBufferLength = 8;
    bool more = true;

    // At 8192 the sample 5 becomes 2, as 2.5 loses its fraction. At 32768 the sample 20000 would
    // become 40000, so it is limited to 32767 and the clip flag is set. A stage that is disabled,
    // or was not opened, passes the samples unchanged.
    struct Case {
        int volume;
        bool enabled, opened;
        std::vector<int> in, out;
        bool clipped;
    } cases[] = {
        {16384, true, true, {1000, -1000, 20000, 5}, {1000, -1000, 20000, 5}, false},
        {8192, true, true, {1000, -1000, 20000, 5}, {500, -500, 10000, 2}, false},
        {32768, true, true, {20000, -20000, 1, 0}, {32767, -32768, 2, 0}, true},
        {8192, false, true, {1000, 2, 3, 4}, {1000, 2, 3, 4}, false},
        {8192, true, false, {1000, 2, 3, 4}, {1000, 2, 3, 4}, false},
    };
    for (const Case& c : cases) {
        TMMVolume stage;
        WAVEFORMATEX f = pcm(16, 1);
        stage.SetPWaveFormat(&f);
        stage.SetVolume(c.volume);
        stage.SetEnabled(c.enabled);
        if (c.opened)
            stage.Opened();
        auto b = bytes16(c.in);
        TMMWaveHdr hh;
        hh.lpData = b.data();
        // No input fills this buffer, so the test itself must say how many bytes are valid.
        hh.dwBufferLength = hh.dwBytesRecorded = static_cast<std::uint32_t>(b.size());
        stage.BufferReady(hh); // the push road scales too
        EXPECT_EQ(samples16(b), c.out) << c.volume;
        EXPECT_EQ(stage.Clipped(), c.clipped) << c.volume;
    }

    // The pull road: the input fills first, then the stage scales the filled bytes.
    vol.SetVolume(8192);
    vol.Opened();
    vol.BufferLoad(h, more);
    ASSERT_EQ(h.dwBytesRecorded, 8u);
    // The shift by 14 divides by unity and rounds down, so the expected values match the stage for
    // negative samples as well.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pcmGet16(&data[2 * i]), (testSample(i, 0) * 8192) >> 14);
}

// A refused format raises an error from the setter. FAIL returns from the test when no exception
// comes, so a silent acceptance can't go unnoticed.
TEST(Volume, RefusesFormatsThatAreNotPcm) {
    TMMVolume v;
    WAVEFORMATEX mpeg = pcm(16, 2);
    mpeg.wFormatTag = 0x55;
    try {
        v.SetPWaveFormat(&mpeg);
        FAIL() << "no error";
    } catch (const EMMVolumeError& e) {
        EXPECT_STREQ(e.what(), "Invalid WaveFormat");
    }
    // The bit depth is checked apart from the format tag: 24 bits are refused although the header
    // is built by the same PCM helper.
    WAVEFORMATEX bits24 = pcm(24, 2);
    EXPECT_THROW(v.SetPWaveFormat(&bits24), EMMVolumeError);
    // Null is no error; it clears the format.
    v.SetPWaveFormat(nullptr);
    EXPECT_EQ(v.GetPWaveFormat(), nullptr);

    // A format that arrives along a link is checked the same way.
    TestSource src(2, 44100, 10);
    src.SetPWaveFormat(&mpeg);
    EXPECT_THROW(v.SetInput(&src), EMMVolumeError);
}

// Covers the index rules: Get, Put and Delete need an existing index, while Insert also takes the
// count itself and then appends.
TEST(FadeList, UpkeepAndIndexErrors) {
    TMMFadeList l;
    EXPECT_EQ(l.Add(point(10, 1, 0, 0)), 0);
    l.Insert(1, point(20, 2, 0, 0)); // at the count: appends
    l.Insert(0, point(5, 3, 0, 0));
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.First().Position, 5);
    EXPECT_EQ(l.Last().Position, 20);
    try {
        l.Delete(3);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    EXPECT_THROW(l.Get(-1), EListError);
    EXPECT_THROW(l.Insert(5, point(1, 1, 1, 1)), EListError);
    EXPECT_THROW(l.Put(3, point(1, 1, 1, 1)), EListError);
    l.Delete(0);
    EXPECT_EQ(l.First().Position, 10);

    // The step depends on the present capacity: up to 4 it adds 4, from 5 to 8 it adds 8, and 9
    // adds 16. The pairs 4 and 5, 8 and 9 sit on either side of the limits.
    struct Grow {
        int from, to;
    } grows[] = {{0, 4}, {4, 8}, {5, 13}, {8, 16}, {9, 25}};
    for (const Grow& g : grows) {
        TMMFadeList x;
        x.SetCapacity(g.from);
        x.Grow();
        EXPECT_EQ(x.Capacity(), g.to) << g.from;
    }
    EXPECT_THROW(l.SetCapacity(1), EListError); // below the count
    EXPECT_THROW(l.SetCount(-1), EListError);
    EXPECT_THROW(l.SetCount(TMMFadeList::MaxListSize + 1), EListError);
    // Two points are left at this stage, so raising the count to 4 creates entries 2 and 3, which
    // must read as zeros.
    l.SetCount(4);
    EXPECT_EQ(l.Get(3).Position, 0);
    EXPECT_EQ(l.Get(3).Volume, 0);
    // Clear gives up the storage as well as the points, hence capacity 0.
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 0);
}

TEST(FadeList, LocateFindAndCalcTable) {
    TMMFadeList l;
    for (TMMFadePoint p :
         {point(0, 0, 0, 0), point(1000, 16384, 0, 0), point(2000, 16384, 0, 0), point(3000, 0, 0, 0)})
        l.Add(p);
    // LocateFadePoint gives the index of the first point beyond the position, which is the count
    // (4) at the last point. FindFadePoint wants an exact hit and otherwise gives -1. The volume
    // is interpolated and truncated: at 999 it is 16384 * 999 / 1000 = 16367.6, so 16367.
    struct Case {
        int position, locate, find, volume;
    } cases[] = {
        {-5, 0, -1, 0},      {0, 1, 0, 0},         {500, 1, -1, 8192},  {999, 1, -1, 16367},
        {1000, 2, 1, 16384}, {1500, 2, -1, 16384}, {2500, 3, -1, 8192}, {3000, 4, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(l.LocateFadePoint(c.position), c.locate) << c.position;
        EXPECT_EQ(l.FindFadePoint(c.position), c.find) << c.position;
        EXPECT_EQ(l.CalcFadeVolume(c.position), c.volume) << c.position;
    }
    // An empty list answers -1, which keeps it apart from 0, the answer for a position before the
    // first point.
    TMMFadeList empty;
    EXPECT_EQ(empty.LocateFadePoint(5), -1);
    EXPECT_EQ(empty.CalcFadeVolume(5), 0);
}

TEST(FadeList, AddingPointsOnlyBetweenTheEnds) {
    // With a single point there is no span between two ends, so each tried position is refused,
    // its own included.
    TMMFadeList one;
    one.Add(point(100, 0, 0, 0));
    for (int pos : {0, 99, 100, 101, 5000})
        EXPECT_FALSE(one.QueryFadePoint(point(pos, 0, 0, 0))) << pos;
    TMMFadeList empty;
    EXPECT_TRUE(empty.QueryFadePoint(point(7, 0, 0, 0)));
    // An empty list accepts any first point. There is nothing to interpolate from, so the given
    // volume 3 stays although interpolation was asked for.
    EXPECT_TRUE(empty.AddFadePoint(point(7, 3, 0, 0), true));
    EXPECT_EQ(empty.Get(0).Volume, 3);

    TMMFadeList l;
    l.Add(point(0, 0, 0, 0));
    l.Add(point(1000, 16384, 0, 0));
    EXPECT_FALSE(l.AddFadePoint(point(1000, 5, 0, 0), true));
    EXPECT_FALSE(l.AddFadePoint(point(1001, 5, 0, 0), true));
    // With true the list works out the volume itself, 16384 * 500 / 1000 = 8192, and drops the 99.
    // With false the given 99 is kept.
    EXPECT_TRUE(l.AddFadePoint(point(500, 99, 0, 0), true));
    EXPECT_EQ(l.Get(1).Position, 500);
    EXPECT_EQ(l.Get(1).Volume, 8192); // interpolated
    EXPECT_TRUE(l.AddFadePoint(point(750, 99, 0, 0), false));
    EXPECT_EQ(l.Get(2).Volume, 99);
    // Two starting points and two accepted ones: the refused calls added nothing.
    EXPECT_EQ(l.Count(), 4);
}

TEST(FadeList, SortAssignAndEnvelopes) {
    TMMFadeList l;
    // The fixed seed gives the same positions on each run. Equal positions may occur, so the order
    // is checked with less-or-equal.
    std::mt19937 rng(7);
    for (int i = 0; i < 100; ++i)
        l.Add(TMMFadePoint{static_cast<std::int32_t>(rng() % 100000), i, 0, 0, 1});
    l.Sort();
    for (int i = 1; i < l.Count(); ++i)
        ASSERT_LE(l.Get(i - 1).Position, l.Get(i).Position);

    TMMFadeList copy;
    // The point already in the copy must be replaced, not kept: the count ends at 100, not 101.
    // Selection marks stay behind in the source list.
    copy.Add(point(1, 1, 1, 1));
    copy.Assign(l);
    ASSERT_EQ(copy.Count(), 100);
    EXPECT_FALSE(copy.Selected(50));
    EXPECT_TRUE(l.Selected(50));

    // An envelope holds a position and a value, and the value is the point's volume. The way back
    // therefore has no gains to restore and leaves them at 0.
    TMMEnvelope env;
    l.AssignToEnvelope(env);
    ASSERT_EQ(env.Points.size(), 100u);
    EXPECT_EQ(env.Points[10].Position, l.Get(10).Position);
    EXPECT_EQ(env.Points[10].Value, l.Get(10).Volume);
    TMMFadeList back;
    back.AssignEnvelope(env);
    EXPECT_EQ(back.Get(10).Volume, l.Get(10).Volume);
    EXPECT_EQ(back.Get(10).LeftGain, 0);
}

// Each frame is scaled with the gain before its step. From 0 to 16384 over 8 bytes of mono there
// are 4 frames, so the step is 4096 and the last frame gets 12288, while the gain left behind is
// 16384. Where the step doesn't divide evenly, as 10 over 3 frames, the rest is spread: 0, 3, 7,
// then exactly 10.
TEST(FadeRamp, SegmentTable) {
    struct Case {
        std::string name;
        int channels;
        std::vector<TMMFadePoint> points;
        int startPosition, startLeft, startRight;
        std::vector<int> in;
        std::vector<int> out;
        int endLeft, endRight;
        bool clipped;
    } cases[] = {
        {"mono 4 frames from 0 to unity: 4096 a frame",
         1,
         {point(0, 0, 0, 0), point(8, 0, 16384, 16384)},
         0,
         0,
         0,
         {16384, 16384, 16384, 16384},
         {0, 4096, 8192, 12288},
         16384,
         0,
         false},
        {"unity to unity leaves the samples",
         1,
         {point(0, 0, 16384, 16384), point(8, 0, 16384, 16384)},
         0,
         16384,
         16384,
         {1, -2, 3, -4},
         {1, -2, 3, -4},
         16384,
         16384,
         false},
        {"0 to 0 is silence",
         1,
         {point(0, 0, 0, 0), point(8, 0, 0, 0)},
         0,
         0,
         0,
         {1, -2, 3, -4},
         {0, 0, 0, 0},
         0,
         0,
         false},
        {"the remainder is spread",
         1,
         {point(0, 0, 0, 0), point(6, 0, 10, 10)},
         0,
         0,
         0,
         {16384, 16384, 16384},
         {0, 3, 7},
         10,
         0,
         false},
        {"stereo channels ramp apart",
         2,
         {point(0, 0, 16384, 0), point(8, 0, 0, 16384)},
         0,
         16384,
         0,
         {1000, 1000, 1000, 1000},
         {1000, 0, 500, 500},
         0,
         16384,
         false},
        {"two segments",
         1,
         {point(0, 0, 0, 0), point(4, 0, 16384, 16384), point(100, 0, 16384, 16384)},
         0,
         0,
         0,
         {16384, 16384, 5, 6},
         {0, 8192, 5, 6},
         16384,
         0,
         false},
        {"past the last point nothing changes",
         1,
         {point(0, 0, 0, 0), point(4, 0, 0, 0)},
         0,
         0,
         0,
         {7, 7, 7, 7},
         {0, 0, 7, 7},
         0,
         0,
         false},
        {"a constant gain limits",
         1,
         {point(0, 0, 32768, 32768), point(100, 0, 32768, 32768)},
         0,
         32768,
         32768,
         {30000, -30000},
         {32767, -32768},
         32768,
         32768,
         true},
        {"starting inside a segment",
         1,
         {point(0, 0, 0, 0), point(8, 0, 16384, 16384)},
         4,
         8192,
         8192,
         {16384, 16384},
         {8192, 12288},
         16384,
         8192,
         false},
    };
    for (const Case& c : cases) {
        TMMFadeList l;
        for (const TMMFadePoint& p : c.points)
            l.Add(p);
        // The ramp begins at the gains stored in the list, not at those of the point. Starting at
        // byte 4 with 8192, two frames are left to reach 16384, so the step is again 4096.
        l.CurrentPosition = c.startPosition;
        l.CurrentLeftGain = c.startLeft;
        l.CurrentRightGain = c.startRight;
        WAVEFORMATEX f = pcm(16, c.channels);
        auto b = bytes16(c.in);
        bool clipped = pcmVolumeFade(&f, b.data(), static_cast<std::int32_t>(b.size()), l);
        EXPECT_EQ(samples16(b), c.out) << c.name;
        EXPECT_EQ(l.CurrentLeftGain, c.endLeft) << c.name;
        // A mono ramp works with the left gain, so the right one is compared for stereo rows
        // alone.
        if (c.channels == 2) {
            EXPECT_EQ(l.CurrentRightGain, c.endRight) << c.name;
        }
        EXPECT_EQ(clipped, c.clipped) << c.name;
        // The position moves with the bytes ramped; past the last point nothing is counted.
        const int ramped = c.name.rfind("past", 0) == 0 ? 4 : static_cast<int>(b.size());
        // The row that runs past its last point is recognised by its name beginning with "past";
        // renaming it changes the expected position.
        EXPECT_EQ(l.CurrentPosition, c.startPosition + ramped) << c.name;
    }
}

TEST(FadeRamp, ACallSplitInTwoGoesOnWhereItEnded) {
    TMMFadeList l;
    l.Add(point(0, 0, 0, 0));
    l.Add(point(16, 0, 16384, 16384));
    l.CurrentLeftGain = 0;
    WAVEFORMATEX f = pcm(16, 1);
    auto b = bytes16({16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384});
    // Six bytes are 3 of the 8 frames. The gain stands at 6144 afterwards, and the second call
    // must go on from there in steps of 16384 / 8 = 2048.
    pcmVolumeFade(&f, b.data(), 6, l);
    pcmVolumeFade(&f, b.data() + 6, 10, l);
    EXPECT_EQ(samples16(b), (std::vector<int>{0, 2048, 4096, 6144, 8192, 10240, 12288, 14336}));
    EXPECT_EQ(l.CurrentLeftGain, 16384);
}

TEST(FadeRamp, EightBitAndOtherFormats) {
    TMMFadeList l;
    l.Add(point(0, 0, 8192, 8192));
    l.Add(point(100, 0, 8192, 8192));
    l.CurrentLeftGain = l.CurrentRightGain = 8192;
    WAVEFORMATEX f8 = pcm(8, 2);
    // 8-bit samples are unsigned around 128, so the gain applies to the distance from 128: 228 is
    // 100 above and becomes 178, 0 is 128 below and becomes 64.
    std::vector<std::uint8_t> b{228, 28, 128, 0};
    EXPECT_FALSE(pcmVolumeFade(&f8, b.data(), 4, l));
    EXPECT_EQ(b, (std::vector<std::uint8_t>{178, 78, 128, 64}));

    WAVEFORMATEX mpeg = pcm(16, 2);
    mpeg.wFormatTag = 0x50;
    std::vector<std::uint8_t> c{1, 2, 3, 4};
    // For a format the ramp doesn't handle, the bytes stay as they are and no clipping is
    // reported.
    EXPECT_FALSE(pcmVolumeFade(&mpeg, c.data(), 4, l));
    EXPECT_EQ(c, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}
