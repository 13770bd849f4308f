/*
 * Exercises the ring buffer as a pass-through, as a read-ahead queue behind an input, as a
 * write-behind queue in front of an output and as a duplex delay. Tests of the storage alone call
 * Open and then PutBuffer and GetBuffer on the test's own thread. Tests of the queue thread use
 * the chain calls in the order Opened, Started, Stopped, Closed, with mode, sizes and input set
 * beforehand. The source then runs on another thread, so shared counters and flags are atomic, and
 * results are polled for or read after the stop.
 */
#include "durnell/players/audio/MMRingBuffer.h"

#include "chainTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

using namespace audio;
using namespace audiotest;

namespace {

// Collects every byte pushed to it.
class Sink : public TMMDSPComponent {
public:
    bool PublishesInput() const override { return true; }
    // Takes dwBytesRecorded and not the buffer length, so a short buffer adds just its real data.
    // No lock guards the bytes; the test reads them after the ring has stopped and closed.
    void BufferReady(TMMWaveHdr& h) override {
        bytes.insert(bytes.end(), h.lpData, h.lpData + h.dwBytesRecorded);
        ++buffers;
    }
    std::vector<std::uint8_t> bytes;
    int buffers = 0;
};

// Steps of 7 pass through all 256 byte values before repeating, and another seed shifts the
// sequence, so lost, repeated or swapped data shows up in a comparison.
std::vector<std::uint8_t> pattern(std::size_t n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
    return v;
}

// Pulls from a ring in buffers of `size`, as a device would; a take that met an empty ring (a
// miss, played as silence) is left out and the puller waits a moment, as a device's clock would.
std::vector<std::uint8_t> pullAll(TMMRingBuffer& c, std::uint32_t size, std::size_t limit, bool& ended) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buf(size);
    ended = false;
    bool missed = false;
    // Replaces any OnEmpty handler the test has set on the ring.
    c.OnEmpty = [&](TMMDSPComponent*) { missed = true; };
    // The guard ends the loop if the ring neither delivers nor finishes; misses count towards it
    // too. The limit is checked between buffers, so the result can pass it by less than one
    // buffer.
    for (int guard = 0; guard < 100000 && out.size() < limit; ++guard) {
        TMMWaveHdr h;
        h.lpData = buf.data();
        h.dwBufferLength = size;
        bool more = false;
        // Cleared before each load, so the flag speaks for that load alone.
        missed = false;
        c.BufferLoad(h, more);
        if (missed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Kept before more is looked at, because the buffer that reports the end can still carry
        // data.
        out.insert(out.end(), buf.begin(), buf.begin() + h.dwBytesRecorded);
        if (!more) {
            ended = true;
            break;
        }
    }
    return out;
}

} // namespace

TEST(RingBuffer, PassThroughFiresItsLoadEventThenPullsTheInput) {
    TestSource src(2, 44100, 100);
    TMMRingBuffer ring;
    int events = 0;
    ring.OnBufferLoad = [&](TMMDSPComponent*, TMMWaveHdr& h, bool&) {
        ++events;
        // A count of zero shows that the event comes before the input is read.
        EXPECT_EQ(h.dwBytesRecorded, 0u);
    };
    ring.SetInput(&src);
    ring.Opened();
    ring.Started();
    std::vector<std::uint8_t> buf(64);
    TMMWaveHdr h;
    h.lpData = buf.data();
    h.dwBufferLength = 64;
    bool more = false;
    ring.BufferLoad(h, more);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(h.dwBytesRecorded, 64u);
    EXPECT_TRUE(more);
    // The 64 bytes are 16 stereo frames, and the first of them is the source's frame 0.
    EXPECT_EQ(pcmGet16(buf.data()), testSample(0, 0));

    // Without an input the event alone fills the buffer (the apt-X road).
    ring.SetInput(nullptr);
    ring.OnBufferLoad = [](TMMDSPComponent*, TMMWaveHdr& hh, bool& m) {
        std::memset(hh.lpData, 0x5A, hh.dwBufferLength);
        hh.dwBytesRecorded = hh.dwBufferLength;
        m = true;
    };
    // Both are reset, so the values seen after the load come from the handler.
    more = false;
    h.dwBytesRecorded = 0;
    ring.BufferLoad(h, more);
    EXPECT_TRUE(more);
    EXPECT_EQ(buf[63], 0x5A);
    ring.Closed();
}

TEST(RingBuffer, PropertiesAndTheirLimits) {
    TMMRingBuffer ring;
    EXPECT_EQ(ring.GetNumBuffers(), 20);
    // Counts of 0 and 1 are ignored without an error and the old count stays. A buffer size that
    // is too small is treated differently: 16 is raised to 32.
    ring.SetNumBuffers(1);
    ring.SetNumBuffers(0);
    EXPECT_EQ(ring.GetNumBuffers(), 20);
    ring.SetNumBuffers(4);
    EXPECT_EQ(ring.GetNumBuffers(), 4);
    ring.SetBufferSize(16);
    EXPECT_EQ(ring.GetBufferSize(), 32u);
    EXPECT_EQ(ring.GetTimeOut(), 10000u);
    EXPECT_TRUE(ring.GetEnabled());
    EXPECT_FALSE(ring.GetWaitIfFull());
    EXPECT_FALSE(ring.GetLoopIfEmpty());

    ring.Open();
    // An empty ring of 4 buffers with 32 bytes each: 128 bytes free.
    EXPECT_EQ(ring.GetBytesFree(), 4u * 32u);
    try {
        // Caught by hand because the message text is checked as well as the type.
        ring.SetNumBuffers(8);
        FAIL() << "no error";
    } catch (const EMMBufferError& e) {
        EXPECT_STREQ(e.what(), "Change to property while device was open");
    }
    EXPECT_THROW(ring.SetQueueMode(qmRead), EMMBufferError);
    EXPECT_THROW(ring.SetBufferSize(64), EMMBufferError);
    ring.SetBufferSize(32); // unchanged: no error
    ring.Close();
    ring.SetNumBuffers(8);
    EXPECT_EQ(ring.GetNumBuffers(), 8);
}

TEST(RingBuffer, PartialTakesTable) {
    // Items of 2048 bytes; each row stores items, then takes the lengths in order.
    struct Case {
        // Second row: takes of 1000 from an item of 2048 give 1000, 1000 and the last 48, and the
        // read index moves on to 1. Fourth row: a take of 1000 gets only 300, because a take stops
        // at the end of its item; the second item stays whole.
        std::vector<std::uint32_t> items;
        std::vector<std::uint32_t> takes;
        std::vector<std::uint32_t> got;
        int readIndex;
        std::uint32_t bytesInReadItem, bytesQueued;
    } cases[] = {
        {{2048}, {1000}, {1000}, 0, 1048, 1048},
        {{2048}, {1000, 1000, 1000}, {1000, 1000, 48}, 1, 0, 0},
        {{2048, 500}, {2048, 100}, {2048, 100}, 1, 400, 400},
        {{300, 300}, {1000}, {300}, 1, 300, 300},
        {{2048}, {2048}, {2048}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TMMRingBuffer ring;
        ring.SetBufferSize(2048);
        ring.Open();
        std::vector<std::uint8_t> all;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            auto data = pattern(c.items[i], static_cast<int>(i) * 31);
            all.insert(all.end(), data.begin(), data.end());
            ring.PutBuffer(data.data(), c.items[i], 0, 100 + i);
        }
        std::vector<std::uint8_t> taken;
        for (std::size_t i = 0; i < c.takes.size(); ++i) {
            std::vector<std::uint8_t> buf(c.takes[i]);
            // len goes in as the room in buf and comes back as the number of bytes delivered.
            std::uint32_t len = c.takes[i], flags = 9;
            std::uintptr_t user = 0;
            ring.GetBuffer(buf.data(), len, flags, user);
            EXPECT_EQ(len, c.got[i]);
            taken.insert(taken.end(), buf.begin(), buf.begin() + len);
        }
        EXPECT_EQ(ring.ReadIndex(), c.readIndex);
        // Counts what is left of a partly read item: 2048 - 1000 = 1048 in the first row. The
        // queued total counts the same remainder, not the full item.
        EXPECT_EQ(ring.ItemBytes(ring.ReadIndex()), c.bytesInReadItem);
        EXPECT_EQ(ring.GetBytesQueued(), c.bytesQueued);
        EXPECT_TRUE(std::equal(taken.begin(), taken.end(), all.begin())) << "the bytes come out in order";
    }
}

TEST(RingBuffer, EmptyRingGivesSilenceOrRepeatsTheLastItem) {
    struct Case {
        int bits;
        bool pcmFormat, loopIfEmpty;
        // 8-bit PCM is unsigned, so its silence is 128, while 16-bit silence is 0. A format other
        // than PCM gets the last item again even with LoopIfEmpty off.
        int want; // -1: the last item again
    } cases[] = {
        {16, true, false, 0},
        {8, true, false, 128},
        {16, true, true, -1},
        {16, false, false, -1},
    };
    for (const Case& c : cases) {
        TMMRingBuffer ring;
        WAVEFORMATEX f = pcm(c.bits, 2);
        if (!c.pcmFormat)
            f.wFormatTag = 0x55;
        ring.SetPWaveFormat(&f);
        ring.SetLoopIfEmpty(c.loopIfEmpty);
        ring.SetBufferSize(64);
        ring.Open();
        int emptyEvents = 0;
        ring.OnEmpty = [&](TMMDSPComponent*) { ++emptyEvents; };
        auto data = pattern(40, 3);
        ring.PutBuffer(data.data(), 40, 0, 77);
        std::vector<std::uint8_t> buf(64, 0xEE);
        std::uint32_t len = 64, flags = 0;
        std::uintptr_t user = 0;
        ring.GetBuffer(buf.data(), len, flags, user);
        ASSERT_EQ(len, 40u);
        EXPECT_EQ(user, 77u);
        // Wiped, so the data expected below has to be written again by the second take.
        std::fill(buf.begin(), buf.end(), 0xEE);
        len = 64;
        ring.GetBuffer(buf.data(), len, flags, user);
        // The event fires whether the gap is filled with silence or with a repeat, and not for the
        // first take, which found data.
        EXPECT_EQ(emptyEvents, 1);
        if (c.want < 0) {
            // A repeat keeps the item's own 40 bytes and user value. Silence fills all 64 bytes
            // asked for and has the user value 0.
            ASSERT_EQ(len, 40u);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
            EXPECT_EQ(user, 77u);
        } else {
            ASSERT_EQ(len, 64u);
            EXPECT_EQ(buf, std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(c.want)));
            EXPECT_EQ(user, 0u);
        }
    }
}

TEST(RingBuffer, AFullRingDropsWithAnOverflowEvent) {
    TMMRingBuffer ring;
    ring.SetNumBuffers(3);
    ring.SetBufferSize(32);
    ring.Open();
    int overflows = 0;
    ring.OnOverlow = [&](TMMDSPComponent*) { ++overflows; };
    auto data = pattern(32, 1);
    // Three items fill three buffers, with none held back as a gap. The other two puts are dropped
    // with one event each, as WaitIfFull is off by default.
    for (int i = 0; i < 5; ++i)
        ring.PutBuffer(data.data(), 32, 0, 0);
    EXPECT_TRUE(ring.Full());
    EXPECT_EQ(ring.GetQueueCount(), 3);
    EXPECT_EQ(overflows, 2);
    // A full ring makes PutBlock report 0 bytes taken, so the caller can tell that nothing was
    // stored.
    EXPECT_EQ(ring.PutBlock(data.data(), 32, 0), 0u);

    // A disabled ring stores nothing.
    TMMRingBuffer off;
    off.Open();
    off.SetEnabled(false);
    off.PutBuffer(data.data(), 32, 0, 0);
    EXPECT_TRUE(off.Empty());
}

TEST(RingBuffer, BlocksSplitIntoItemsAndCarryTheirFlagsOnTheLastPiece) {
    TMMRingBuffer ring;
    ring.SetBufferSize(32);
    ring.Open();
    auto data = pattern(100, 5);
    EXPECT_EQ(ring.PutBlock(data.data(), 100, ringFlagLast), 100u);
    EXPECT_EQ(ring.GetQueueCount(), 4); // 32 + 32 + 32 + 4
    std::vector<std::uint8_t> out(100);
    std::uint32_t flags = 0;
    std::uintptr_t user = 0;
    std::uint32_t len = 32;
    ring.GetBuffer(out.data(), len, flags, user);
    // The first piece carries no flag. ringFlagLast belongs to the final 4 bytes, so a reader does
    // not take the block for finished too early.
    EXPECT_EQ(flags, 0u);
    // GetBlock crosses item borders where GetBuffer stops at them: 32 + 32 + 4 = 68.
    EXPECT_EQ(ring.GetBlock(out.data() + 32, 68), 68u);
    EXPECT_EQ(out, data);
    EXPECT_TRUE(ring.Empty());
}

TEST(RingBuffer, ReadAheadDeliversTheInputInOrderAndEnds) {
    // 50000 frames of 4 bytes are 200000 bytes, or 98 items of 2048. The ring holds 20, so it has
    // to be filled more than once.
    const std::int64_t frames = 50000;
    TestSource src(2, 44100, frames);
    TMMRingBuffer ring;
    // Mode and buffer size come before Opened, since changing them on an open ring throws.
    ring.SetQueueMode(qmRead);
    ring.SetBufferSize(2048);
    ring.SetInput(&src);
    std::atomic<int> fills{0};
    ring.OnFillQueue = [&](TMMDSPComponent*) { ++fills; };
    ring.Opened();
    ring.Started();
    bool ended = false;
    auto out = pullAll(ring, 2048, 10'000'000, ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(frames * 4));
    // Samples one frame in 997 over the whole length; the + 2 skips the first channel's 16-bit
    // sample. A lost or doubled buffer would shift each sample after it.
    for (std::int64_t f = 0; f < frames; f += 997)
        ASSERT_EQ(pcmGet16(&out[f * 4 + 2]), testSample(f, 1)) << f;
    EXPECT_GT(fills, 1);
    EXPECT_TRUE(ring.Primed());
    ring.Stopped();
    ring.Closed();
    EXPECT_FALSE(ring.ThreadFailed());
}

TEST(RingBuffer, ReadAheadRefillsWhenLessThanHalfIsQueued) {
    // An endless source: the ring fills to the top, then a take at 9 of 20 starts a fill step.
    TestSource src(1, 44100, 1'000'000'000);
    TMMRingBuffer ring;
    ring.SetQueueMode(qmRead);
    ring.SetBufferSize(64);
    ring.SetInput(&src);
    std::atomic<int> fills{0};
    ring.OnFillQueue = [&](TMMDSPComponent*) { ++fills; };
    ring.Opened();
    ring.Started();
    std::vector<std::uint8_t> buf(64);
    std::uint32_t len = 64, flags = 0;
    std::uintptr_t user = 0;
    ring.GetBuffer(buf.data(), len, flags, user); // primes: waits for the first fill of all 20
    ASSERT_EQ(len, 64u);
    ASSERT_EQ(ring.GetQueueCount(), 19);
    // Read while 19 are queued, far above the refill mark, so no further fill step is due.
    const int before = fills;
    ring.SetEnabled(false); // take without starting steps until at 9
    for (int i = 0; i < 10; ++i) {
        len = 64;
        ring.GetBuffer(buf.data(), len, flags, user);
    }
    EXPECT_EQ(ring.GetQueueCount(), 9);
    EXPECT_EQ(fills, before);
    ring.SetEnabled(true);
    len = 64;
    // The queue stands at 9, less than half of 20, and the ring is enabled again, so this take
    // asks for a fill.
    ring.GetBuffer(buf.data(), len, flags, user);
    // The fill runs on the queue thread, so the test waits for it, for about two seconds at the
    // least before giving up.
    for (int i = 0; i < 2000 && fills == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Exactly one more: a single take below the mark starts a single step.
    EXPECT_EQ(fills, before + 1);
    ring.Stopped();
    ring.Closed();
}

TEST(RingBuffer, FirstFillTimesOut) {
    // A source that takes longer than the ring's time-out for its first buffer.
    struct Slow : TestSource {
        Slow() : TestSource(1, 8000, 100) {}
        void BufferLoad(TMMWaveHdr& h, bool& more) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            TestSource::BufferLoad(h, more);
        }
    } src;
    // Declared after src and so destroyed before it: the queue thread may still be inside the
    // source's 300 ms wait when the take gives up after 20 ms.
    TMMRingBuffer ring;
    ring.SetQueueMode(qmRead);
    ring.SetTimeOut(20);
    ring.SetInput(&src);
    ring.Opened();
    ring.Started();
    std::vector<std::uint8_t> buf(64);
    std::uint32_t len = 64, flags = 0;
    std::uintptr_t user = 0;
    ring.GetBuffer(buf.data(), len, flags, user);
    // A first fill that times out yields no bytes, not a buffer of silence, and the ring does not
    // count as primed.
    EXPECT_EQ(len, 0u);
    EXPECT_FALSE(ring.Primed());
    ring.Stopped();
    ring.Closed();
}

TEST(RingBuffer, QueueThreadCallsReachTheMainThreadWhileItWaitsInATake) {
    // The source asks for the main thread from the queue thread while the main thread waits for
    // the first fill: the take runs the call, so neither waits for the other.
    struct Asking : TestSource {
        Asking() : TestSource(1, 8000, 64) {}
        TMMRingBuffer* ring = nullptr;
        std::atomic<bool> ranOnMain{false};
        void BufferLoad(TMMWaveHdr& h, bool& more) override {
            // Asks only until the call has run once. Later loads can happen while the main thread
            // is not inside a take and so is not there to run it.
            if (!ranOnMain)
                ring->SynchronizeVCL([this] { ranOnMain = IsMainThread(); });
            TestSource::BufferLoad(h, more);
        }
    } src;
    TMMRingBuffer ring;
    src.ring = &ring;
    ring.SetQueueMode(qmRead);
    ring.SetInput(&src);
    ring.Opened();
    ring.Started();
    std::vector<std::uint8_t> buf(64);
    std::uint32_t len = 64, flags = 0;
    std::uintptr_t user = 0;
    // Runs on the main thread. A plain wait here would block for good on a source that itself
    // waits for this thread.
    ring.GetBuffer(buf.data(), len, flags, user);
    EXPECT_TRUE(src.ranOnMain);
    EXPECT_EQ(len, 64u);
    ring.Stopped();
    ring.Closed();
}

TEST(RingBuffer, AFailingStepEndsTheThreadAndClosesTheRing) {
    struct Failing : TestSource {
        Failing() : TestSource(1, 8000, 64) {}
        // Thrown on the queue thread, where an escaping exception would end the whole program. The
        // ring has to catch it and keep its text.
        void BufferLoad(TMMWaveHdr&, bool&) override { throw EMMError("read failed"); }
    } src;
    TMMRingBuffer ring;
    ring.SetQueueMode(qmRead);
    ring.SetTimeOut(2000);
    ring.SetInput(&src);
    ring.Opened();
    ring.Started();
    std::vector<std::uint8_t> buf(64);
    std::uint32_t len = 64, flags = 0;
    std::uintptr_t user = 0;
    ring.GetBuffer(buf.data(), len, flags, user);
    EXPECT_EQ(len, 0u);
    // The take can return before the thread has recorded its failure, so the flag is polled.
    for (int i = 0; i < 2000 && !ring.ThreadFailed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ring.ThreadFailed());
    EXPECT_EQ(ring.ThreadErrorText(), "read failed");
    // The failing thread closes the ring itself, before the chain's Closed call arrives.
    EXPECT_FALSE(ring.IsOpen());
    ring.Closed(); // frees what the failed thread left
}

TEST(RingBuffer, WriteBehindDrainsPlayedBuffersToTheOutput) {
    TMMRingBuffer ring;
    Sink sink;
    ring.SetQueueMode(qmWrite);
    ring.SetBufferSize(256);
    // 200 buffers go through a ring of 20. With waiting on, BufferReady holds the caller back when
    // the ring is full; otherwise the surplus would be dropped and the comparison would fail.
    ring.SetWaitIfFull(true);
    sink.SetInput(&ring);
    ring.Opened();
    ring.Started();
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 200; ++i) {
        // Gone at the end of each turn, so the ring has to copy the bytes before BufferReady
        // returns.
        auto data = pattern(256, i);
        all.insert(all.end(), data.begin(), data.end());
        TMMWaveHdr h;
        h.lpData = data.data();
        h.dwBufferLength = h.dwBytesRecorded = 256;
        ring.BufferReady(h);
    }
    ring.Stopped(); // flushes what is left
    ring.Closed();
    // Equality of the whole stream covers both order and loss: 200 x 256 = 51200 bytes.
    EXPECT_EQ(sink.bytes, all);
}

TEST(RingBuffer, DuplexDelaysUntilHalfFull) {
    TMMRingBuffer ring;
    ring.SetQueueMode(qmDuplex);
    ring.SetNumBuffers(4);
    ring.SetBufferSize(32);
    WAVEFORMATEX f = pcm(16, 1);
    ring.SetPWaveFormat(&f);
    ring.Opened();
    ring.Started();
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> in;
    for (int i = 0; i < 8; ++i) {
        auto data = pattern(32, i + 1);
        in.insert(in.end(), data.begin(), data.end());
        TMMWaveHdr rec;
        rec.lpData = data.data();
        rec.dwBufferLength = rec.dwBytesRecorded = 32;
        // Each turn records one buffer and then plays one, so from the fourth turn on the fill
        // level stays even.
        ring.BufferReady(rec);
        std::vector<std::uint8_t> buf(32, 0xEE);
        TMMWaveHdr play;
        play.lpData = buf.data();
        play.dwBufferLength = 32;
        bool more = false;
        ring.BufferLoad(play, more);
        // True during the opening silence as well, so playback does not end before the recording
        // comes through.
        EXPECT_TRUE(more);
        out.insert(out.end(), buf.begin(), buf.begin() + play.dwBytesRecorded);
    }
    // Zeros until more than half the ring is queued (3 items), then the recording, delayed.
    ASSERT_EQ(out.size(), 8u * 32u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 96), std::vector<std::uint8_t>(96, 0));
    // The first three loads give zeros while three items collect. The fourth turn stores item four
    // and plays item one, and the delay stays at 3 x 32 = 96 bytes. Eight turns therefore play
    // five recorded items and leave three in the ring.
    EXPECT_TRUE(std::equal(out.begin() + 96, out.end(), in.begin()));
    ring.Closed();
}
