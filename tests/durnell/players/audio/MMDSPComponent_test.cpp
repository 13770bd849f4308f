/*
 * Checks how sound components link into a chain and what then travels along it: formats, buffer
 * sizes, notifications, buffers and calls between threads. Sources, recorders and a fake device
 * are joined with SetInput or SetOutput, and each link is kept at both ends. Recorders and devices
 * write into a shared journal, so the order in which a notification reaches the chain can be
 * compared as a list. A device leads the walk for its part of the chain, which ends at the next
 * device downstream. The thread tests rely on the test itself running on the main thread, because
 * that is where synchronised calls are served.
 */
#include "durnell/players/audio/MMDSPComponent.h"
#include "durnell/players/audio/MMDSPInterface.h"
#include "durnell/players/audio/MMSoundComponent.h"

#include "chainTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace audio;
using namespace audiotest;

namespace {

// A device that tells its chain when asked, and records what it is told itself.
class FakeDevice : public TMMCustomOutputComponent {
public:
    // The journal is borrowed and must outlive the device. Unlike the recorders here, which may be
    // given a null journal, this class writes to it without a check.
    FakeDevice(std::string name, std::vector<std::string>* journal)
        : name_(std::move(name)), journal_(journal) {}
    // Publishing both ports lets the device stand in the middle of a chain, with components on
    // either side.
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }
    void notify(TMMNotification n) { NotifyChain(n); }
    bool init() { return InitializeChain(); }
    // Writes its entry first, then calls the base so that the component's own state follows. The
    // qualified call goes straight to TMMDSPComponent, whatever a class in between may define.
    void Opened() override {
        journal_->push_back(name_ + ":open");
        TMMDSPComponent::Opened();
    }
    void Stopped() override {
        journal_->push_back(name_ + ":stop");
        TMMDSPComponent::Stopped();
    }
    void Closed() override {
        journal_->push_back(name_ + ":close");
        TMMDSPComponent::Closed();
    }
    void Started() override {
        journal_->push_back(name_ + ":start");
        TMMDSPComponent::Started();
    }
    // Does not fail, so a false result from init() must come from another component in the chain.
    bool Initialize() override {
        journal_->push_back(name_ + ":init");
        return true;
    }

private:
    std::string name_;
    std::vector<std::string>* journal_;
};

} // namespace

TEST(DSPLinks, LinksComeInPairsAndMove) {
    Recorder a("a", nullptr), b("b", nullptr), c("c", nullptr);
    c.SetInput(&a);
    EXPECT_EQ(a.GetOutput(), &c);
    EXPECT_EQ(c.GetInput(), &a);
    // Each side stores the name of the port it is connected to on the other component: C's input
    // hangs on A's "Output", and A's output on C's "Input".
    EXPECT_EQ(c.InputPort(), "Output");
    EXPECT_EQ(a.OutputPort(), "Input");

    // B takes A: C loses its input, A feeds B.
    b.SetInput(&a);
    // A component feeds one output at a time, so the new link first undoes the old one at both
    // ends.
    EXPECT_EQ(c.GetInput(), nullptr);
    EXPECT_EQ(a.GetOutput(), &b);
    EXPECT_EQ(b.GetInput(), &a);
    EXPECT_TRUE(b.InputChanged);

    // The mirror: C's output becomes B, so A lets B go.
    c.SetOutput(&b);
    EXPECT_EQ(b.GetInput(), &c);
    EXPECT_EQ(c.GetOutput(), &b);
    EXPECT_EQ(a.GetOutput(), nullptr);

    // Clearing one end also clears the other, including the port names.
    b.SetInput(nullptr);
    EXPECT_EQ(c.GetOutput(), nullptr);
    EXPECT_EQ(b.GetInput(), nullptr);
    EXPECT_TRUE(c.InputPort().empty() && b.InputPort().empty() && c.OutputPort().empty());
}

TEST(DSPLinks, CyclesAndUnpublishedPortsAreRefused) {
    Recorder a("a", nullptr), b("b", nullptr), c("c", nullptr);
    b.SetInput(&a);
    c.SetInput(&b);
    // The chain is a, b, c, and this link would close it into a ring that a walk could never
    // leave. The refusal is silent: no exception, and the input stays null.
    a.SetInput(&c); // c is a's indirect output
    EXPECT_EQ(a.GetInput(), nullptr);
    c.SetOutput(&a);
    EXPECT_EQ(c.GetOutput(), nullptr);
    a.SetInput(&a);
    EXPECT_EQ(a.GetInput(), nullptr);
    // The refused attempts must not have disturbed the links that were already there.
    EXPECT_EQ(a.GetOutput(), &b);
    EXPECT_EQ(b.GetOutput(), &c);

    // A component without a published output can feed a chain only when allowed to.
    struct Plain : TMMDSPComponent {};
    Plain p;
    Recorder d("d", nullptr);
    d.SetInput(&p);
    EXPECT_EQ(d.GetInput(), nullptr);
    p.OutputAllowed = true;
    d.SetInput(&p);
    EXPECT_EQ(d.GetInput(), &p);
}

TEST(DSPLinks, DestructionUnlinksAndLeavesTheList) {
    // Counts relative to what already exists, so other live components do not disturb the test.
    const std::size_t before = DSPListSnapshot().size();
    Recorder a("a", nullptr), c("c", nullptr);
    {
        // Created last but linked between a and c. Its place at the end of the list shows that the
        // list follows creation and not the chain.
        Recorder b("b", nullptr);
        b.SetInput(&a);
        c.SetInput(&b);
        auto list = DSPListSnapshot();
        ASSERT_EQ(list.size(), before + 3);
        EXPECT_EQ(list[before], &a); // creation order
        EXPECT_EQ(list[before + 2], &b);
    }
    // The neighbours are released, not joined to each other across the gap.
    EXPECT_EQ(a.GetOutput(), nullptr);
    EXPECT_EQ(c.GetInput(), nullptr);
    EXPECT_EQ(DSPListSnapshot().size(), before + 2);
}

TEST(DSPFormat, FormatTravelsDownstreamAndLeavesWithTheLink) {
    TestSource src(2, 44100, 10);
    Recorder a("a", nullptr), b("b", nullptr);
    b.SetInput(&a);
    EXPECT_EQ(b.GetPWaveFormat(), nullptr);
    // B was linked before there was a format, so the new one has to pass through A to reach it.
    a.SetInput(&src);
    ASSERT_NE(b.GetPWaveFormat(), nullptr);
    EXPECT_EQ(b.GetPWaveFormat()->nChannels, 2);
    EXPECT_NE(b.GetPWaveFormat(), src.GetPWaveFormat()); // each keeps its own copy

    WAVEFORMATEX mono = pcm(16, 1, 22050);
    src.SetPWaveFormat(&mono);
    EXPECT_EQ(b.GetPWaveFormat()->nSamplesPerSec, 22050u);

    // Cutting the link above A takes the format from A and from B behind it, while the source
    // keeps its own.
    a.SetInput(nullptr);
    EXPECT_EQ(a.GetPWaveFormat(), nullptr);
    EXPECT_EQ(b.GetPWaveFormat(), nullptr);

    // Linking from the upstream side passes the format as well.
    src.SetOutput(&a);
    EXPECT_EQ(b.GetPWaveFormat()->nSamplesPerSec, 22050u);

    // The extensible form keeps its extra bytes.
    WAVEFORMATEXTENSIBLE x;
    pcmBuildWaveFormatExtensible(x, 16, 2, 48000, 3);
    src.SetPWaveFormat(&x.Format);
    // Stops the test if the 22 extra bytes were lost, since the cast below reads from them.
    ASSERT_EQ(b.GetPWaveFormat()->cbSize, 22);
    EXPECT_EQ(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(b.GetPWaveFormat())->dwChannelMask, 3u);
}

TEST(DSPBufferSize, EffectiveSizeIsWholeFrames) {
    // A 16-bit stereo frame is 4 bytes, so 2050 is rounded down to 2048. At least one whole frame
    // remains, which turns 2 and 0 into 4. Without a format the frame size is unknown and the
    // request stays as it is.
    struct Case {
        bool withFormat;
        int channels;
        std::uint32_t requested, effective;
    } cases[] = {
        {true, 2, 2050, 2048}, {true, 2, 2, 4},        {true, 2, 2048, 2048},
        {true, 1, 2051, 2050}, {false, 2, 2050, 2050}, {true, 2, 0, 4},
    };
    for (const Case& c : cases) {
        Recorder r("r", nullptr);
        WAVEFORMATEX f = pcm(16, c.channels);
        if (c.withFormat)
            r.SetPWaveFormat(&f);
        r.SetBufferSize(c.requested);
        // The rounded size applies while the component is open. The request itself is kept and
        // shows again after closing.
        EXPECT_EQ(r.GetBufferSize(), c.requested);
        r.Opened();
        EXPECT_EQ(r.GetBufferSize(), c.effective) << c.requested;
        r.Closed();
        EXPECT_EQ(r.GetBufferSize(), c.requested);
    }
}

TEST(DSPState, FlagsFollowTheNotifications) {
    Recorder r("r", nullptr);
    r.Started(); // not opened: no start
    EXPECT_FALSE(r.IsStarted());
    r.Opened();
    r.Started();
    // Pausing does not end the started state; both flags hold until a restart or a stop.
    r.Paused();
    EXPECT_TRUE(r.IsStarted() && r.IsPaused());
    r.Restarted();
    EXPECT_FALSE(r.IsPaused());
    r.Paused();
    // Stopping from the paused state has to clear both flags.
    r.Stopped();
    EXPECT_FALSE(r.IsStarted() || r.IsPaused());
    r.Closed();
    EXPECT_FALSE(r.IsOpened());
}

TEST(DSPBuffers, PullFiresEventsAroundTheInput) {
    // Three mono 16-bit frames are 6 bytes, less than the 16-byte buffer, so the first load
    // already exhausts the source.
    TestSource src(1, 8000, 3);
    TMMDSPInterface dsp;
    dsp.SetInput(&src);
    std::vector<std::string> order;
    // The load event comes before the input is asked, so it sees 0 recorded bytes; the filled
    // event comes after and sees 6.
    dsp.OnBufferLoad = [&](TMMDSPComponent* s, TMMWaveHdr& h, bool&) {
        EXPECT_EQ(s, &dsp);
        order.push_back("load:" + std::to_string(h.dwBytesRecorded));
    };
    dsp.OnBufferFilled = [&](TMMDSPComponent*, TMMWaveHdr& h) {
        order.push_back("filled:" + std::to_string(h.dwBytesRecorded));
    };
    std::uint8_t data[16] = {};
    TMMWaveHdr h;
    h.lpData = data;
    h.dwBufferLength = sizeof data;
    bool more = true;
    dsp.BufferLoad(h, more);
    EXPECT_FALSE(more);
    // Byte 4 is the third sample, frame 2 of channel 0.
    EXPECT_EQ(pcmGet16(data + 4), testSample(2, 0));
    // The header is reused, and the count of the first load would otherwise show up in the second
    // load event.
    h.dwBytesRecorded = 0;
    dsp.BufferLoad(h, more); // the source has nothing left: no filled event
    EXPECT_EQ(order, (std::vector<std::string>{"load:0", "filled:6", "load:0"}));

    // Played buffers travel on downstream.
    Recorder tail("tail", nullptr);
    tail.SetInput(&dsp);
    int ready = 0;
    dsp.OnBufferReady = [&](TMMDSPComponent*, TMMWaveHdr&) { ++ready; };
    // Ready buffers go the other way round from loads: the component fires its own event and hands
    // the header to its output, which counts the 10 bytes.
    h.dwBytesRecorded = 10;
    dsp.BufferReady(h);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(tail.readyBytes, 10u);
}

TEST(DSPBuffers, FillSilenceUsesTheFormat) {
    Recorder r("r", nullptr);
    std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    TMMWaveHdr h;
    h.lpData = data;
    // Shorter than the array on purpose: the last two bytes show whether the fill stays within the
    // stated length.
    h.dwBufferLength = 4;
    r.FillSilence(h); // no format: nothing
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(h.dwBytesRecorded, 0u);
    WAVEFORMATEX f = pcm(8, 1);
    r.SetPWaveFormat(&f);
    r.FillSilence(h);
    // Silence in unsigned 8-bit sound is the middle value 128, not 0.
    EXPECT_EQ((std::vector<int>(data, data + 6)), (std::vector<int>{128, 128, 128, 128, 5, 6}));
    EXPECT_EQ(h.dwBytesRecorded, 4u);
}

TEST(DSPBuffers, PcmPlaysLeaveTheStageLittleEndian) {
    // The PCM encoding has the two bytes of each 16-bit sample swapped, 12 34 becoming 34 12. The
    // other two encodings pass through unchanged.
    struct Case {
        std::uint8_t encoding;
        std::vector<int> out;
    } cases[] = {
        {kubEncodingPCM, {0x34, 0x12, 0x78, 0x56}},
        {kubEncodingMPEG, {0x12, 0x34, 0x56, 0x78}},
        {kubEncodingAptX, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const Case& c : cases) {
        std::uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
        TMMWaveHdr h;
        h.lpData = data;
        h.dwBufferLength = 4;
        h.dwBytesRecorded = 4;
        DSPBufferFilled(c.encoding, h);
        EXPECT_EQ((std::vector<int>(data, data + 4)), c.out) << int(c.encoding);
    }
}

TEST(DSPDevices, AbstractOperationsRaise) {
    // The class can be created, but the operations that need a real device raise an error until a
    // derived class supplies them.
    TMMCustomOutputComponent out;
    EXPECT_THROW(out.Open(), EAbstractError);
    EXPECT_THROW(out.Stop(), EAbstractError);
    EXPECT_THROW(out.GetPosition(), EAbstractError);
    EXPECT_THROW(out.SetNumBuffers(4), EAbstractError);
    EXPECT_THROW(out.GetProductName(), EAbstractError);
    try {
        out.Start();
    } catch (const EMMError& e) {
        EXPECT_STREQ(e.what(), "Abstract Error");
    }
}

TEST(DSPDevices, NotificationsWalkTheChainInOrder) {
    std::vector<std::string> j;
    TestSource src(2, 44100, 10);
    Recorder x("x", &j), y("y", &j), z("z", &j);
    FakeDevice dev("dev", &j), dev2("dev2", &j);
    // Builds src, x, dev, y, dev2, z from head to tail, with two devices in one chain.
    x.SetInput(&src);
    dev.SetInput(&x);
    y.SetInput(&dev);
    dev2.SetInput(&y);
    z.SetInput(&dev2);
    dev.SetBufferSize(2050);
    // Drops whatever was noted while linking, so the lists below hold the notification alone.
    j.clear();

    dev.notify(TMMNotification::Opened);
    // The part above the device is told first, then the part below, and the device itself last. Z
    // is missing because the walk ends at dev2, the next device.
    EXPECT_EQ(j, (std::vector<std::string>{"x:open", "y:open", "dev2:open", "dev:open"}));
    EXPECT_EQ(x.GetBufferSize(), 2048u); // the device's size, in whole frames
    EXPECT_EQ(y.GetBufferSize(), 2048u);
    EXPECT_EQ(dev2.GetBufferSize(), 2048u);
    EXPECT_TRUE(src.IsOpened()); // the head is told too
    EXPECT_FALSE(dev.UpstreamDeviceFound());

    j.clear();
    dev.notify(TMMNotification::Started);
    EXPECT_EQ(j, (std::vector<std::string>{"x:start", "y:start", "dev2:start", "dev:start"}));

    j.clear();
    dev.notify(TMMNotification::Stopped);
    // Stopping differs from the other walks: the device further down stops before the components
    // that feed it.
    EXPECT_EQ(j, (std::vector<std::string>{"dev2:stop", "x:stop", "y:stop", "dev:stop"}));

    j.clear();
    EXPECT_TRUE(dev.init());
    EXPECT_EQ(j, (std::vector<std::string>{"x:init", "y:init", "dev2:init", "dev:init"}));
    // One component that fails to initialise makes the whole chain fail.
    x.initOk = false;
    EXPECT_FALSE(dev.init());

    // Seen from the second device, the first is upstream: the second is its own head.
    j.clear();
    dev2.notify(TMMNotification::Opened);
    // X and y lie above dev2 and belong to the walk of dev, so dev2 tells just z and itself.
    EXPECT_EQ(j, (std::vector<std::string>{"z:open", "dev2:open"}));
    EXPECT_TRUE(dev2.UpstreamDeviceFound());
}

namespace {

// Runs one synchronised call and notes which thread carried it out. The flags are atomic because
// the test reads them while the thread may still be writing.
class SyncThread : public TMMDSPThread {
public:
    using TMMDSPThread::TMMDSPThread;
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};

protected:
    void Execute() override {
        GlobalSynchronize([this] { ranOnMain = IsMainThread(); });
        // Set after the synchronised call has returned, so once this is true ranOnMain holds its
        // final value.
        done = true;
    }
};

} // namespace

TEST(DSPThreads, GlobalSynchronizeRunsComponentThreadCallsOnTheMainThread) {
    ASSERT_TRUE(IsMainThread());
    Recorder owner("o", nullptr);
    SyncThread t(&owner);
    std::atomic<int> woken{0};
    // Installed before the thread starts, so that its one request is counted. It refers to a local
    // counter and is therefore removed before the test ends.
    SetSynchronizeWakeup([&] { ++woken; });
    t.Resume();
    // The thread is blocked in its call until the main thread serves it, so the main thread has to
    // keep checking. The round limit ends the loop even if the flag is never set.
    for (int i = 0; i < 5000 && !t.done; ++i)
        CheckSynchronize(1);
    t.WaitFor();
    SetSynchronizeWakeup(nullptr);
    EXPECT_TRUE(t.ranOnMain);
    EXPECT_EQ(woken, 1);

    // A thread that is not a component thread runs the method itself.
    bool onMain = true;
    // The flag starts as true, so the false must come from the call itself. Joining first makes
    // the result safe to read here.
    std::thread plain([&] { GlobalSynchronize([&] { onMain = IsMainThread(); }); });
    plain.join();
    EXPECT_FALSE(onMain);
}

TEST(DSPThreads, WaitingOnTheMainThreadKeepsServingSynchronisedCalls) {
    Recorder owner("o", nullptr);
    SyncThread t(&owner);
    t.Resume();
    // Nothing else serves the queue in this test, so the wait alone has to do it.
    t.WaitFor(); // would dead-lock if the wait did not run the thread's call
    EXPECT_TRUE(t.ranOnMain);
}
