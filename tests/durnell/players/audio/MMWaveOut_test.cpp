/*
 * Checks the wave output that pulls buffers from a chain on its own thread, plays them on a device
 * and hands its events to the owning thread. The owner has to dispatch: an end, an error or a stop
 * asked for elsewhere takes effect when dispatchUntilStopped delivers it. Most tests use device 0,
 * the null output, whose clock ScopedNullSpeed runs faster than real time. The event order is
 * recorded and compared as a whole, since it is part of what users of the output rely on.
 */
#include "durnell/players/audio/MMDSPInterface.h"
#include "durnell/players/audio/MMWaveOut.h"
#include "durnell/players/audio/nullSoundCard.h"

#include "chainTestSupport.h"
#include "waveOutTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace audio;
using namespace audiotest;

namespace {

// Records the order of an output's events.
struct EventLog {
    std::vector<std::string> names;
    // The handlers keep a pointer to this log, so it must stay in place for as long as the output
    // can still raise events. Handlers set earlier are replaced.
    void attach(TMMWaveOut& out) {
        out.OnOpen = [this](TMMDSPComponent*) { names.push_back("open"); };
        out.OnStart = [this](TMMDSPComponent*) { names.push_back("start"); };
        out.OnStop = [this](TMMDSPComponent*) { names.push_back("stop"); };
        out.OnClose = [this](TMMDSPComponent*) { names.push_back("close"); };
        out.OnError = [this](TMMDSPComponent*) { names.push_back("error"); };
        out.OnPause = [this](TMMDSPComponent*) { names.push_back("pause"); };
        out.OnRestart = [this](TMMDSPComponent*) { names.push_back("restart"); };
    }
};

} // namespace

TEST(WaveOut, NullOutputPlaysTheChainToItsEndAndStopsByItself) {
    // 120 buffers hold 1.4 s of audio: 140 ms of real time at ten times the speed, room enough
    // for a busy machine.
    ScopedNullSpeed speed(10);
    const std::int64_t frames = 88200; // two seconds
    TestSource src(2, 44100, frames);
    Recorder meter("meter", nullptr);
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetNumBuffers(120);
    out.SetBufferSize(2048);
    out.SetInput(&src);
    // The meter sits behind the output and gets each buffer after it was played, so its byte count
    // shows that nothing was lost on the way.
    meter.SetInput(&out);
    EventLog log;
    log.attach(out);
    std::uint32_t bufferEvents = 0, lastBuffer = 0;
    std::uint64_t lastFrames = 0;
    // Other kinds of event come through the same handler and are skipped. Buffer numbers must run
    // from 1 without gaps, the frame count may not go back, and no buffer may be reported before
    // it was due.
    out.OnOutputEvent = [&](TMMWaveOut*, const TMMOutputEvent& e) {
        if (e.kind != TMMOutputEvent::BufferDone)
            return;
        ++bufferEvents;
        EXPECT_EQ(e.buffer, lastBuffer + 1);
        EXPECT_GE(e.framesPlayed, lastFrames);
        EXPECT_GE(e.handedNs, e.dueNs);
        lastBuffer = e.buffer;
        lastFrames = e.framesPlayed;
    };

    ASSERT_TRUE(out.Start());
    EXPECT_EQ(out.GetState(), wosPlaying);
    EXPECT_EQ(out.GetProductName(), "Null output");
    EXPECT_TRUE(src.IsOpened() && src.IsStarted());
    ASSERT_TRUE(dispatchUntilStopped(out));
    // Reaching the end stops the play but leaves the device open, so there is no close event until
    // Close is called.
    EXPECT_EQ(log.names, (std::vector<std::string>{"open", "start", "stop"}));
    EXPECT_EQ(out.GetState(), wosOpen);
    EXPECT_EQ(out.GetPlayedFrames(), static_cast<std::uint64_t>(frames));
    EXPECT_EQ(out.GetWrittenFrames(), static_cast<std::uint64_t>(frames));
    EXPECT_EQ(out.GetPosition(), 2000);
    // Rounds up, because the last buffer is only partly filled: 352800 bytes are 172 full buffers
    // and 544 bytes, so 173.
    const std::uint32_t buffers = (frames * 4 + 2047) / 2048;
    EXPECT_EQ(out.GetBufferCounter(), buffers);
    EXPECT_EQ(bufferEvents, buffers);
    EXPECT_EQ(meter.readyBytes, static_cast<std::uint64_t>(frames * 4)); // every played buffer passed on
    EXPECT_EQ(out.Underruns(), 0u);
    // The chain is stopped along with the output, yet stays opened until the output closes.
    EXPECT_FALSE(src.IsStarted());

    out.Close();
    EXPECT_EQ(log.names.back(), "close");
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(src.IsOpened());
}

TEST(WaveOut, DevicesThatCannotOpenReportTheirError) {
    // Without a name the text gives the device number, with one it quotes the name.
    struct Case {
        int id;
        std::string name;
        TMMWaveOutError code;
        std::string text;
    } cases[] = {
        {3, "", woeNotFound, "Wave output device 3 not found"},
        {1, "nosuchdevice_durnell", woeNotFound, "Wave output device \"nosuchdevice_durnell\" not found"},
    };
    for (const Case& c : cases) {
        TestSource src(2, 44100, 100);
        TMMWaveOut out;
        out.SelectDevice(c.id, c.name);
        out.SetInput(&src);
        EventLog log;
        log.attach(out);
        EXPECT_FALSE(out.Start());
        // The error is the only event: an output that couldn't open reports neither open nor
        // start.
        EXPECT_EQ(log.names, std::vector<std::string>{"error"});
        EXPECT_EQ(out.GetLastError(), c.code);
        // Only the beginning is compared, as more detail may follow the fixed text.
        EXPECT_EQ(out.GetErrorText().rfind(c.text, 0), 0u) << out.GetErrorText();
        EXPECT_FALSE(out.IsOpen());
        out.Stop(); // a stop on a closed output does nothing
        EXPECT_EQ(log.names.size(), 1u);
    }

    TMMWaveOut noChain;
    // Without an input there is no format to open the device with, which is reported as a bad
    // format.
    noChain.SelectDevice(0, "");
    EXPECT_FALSE(noChain.Open());
    EXPECT_EQ(noChain.GetLastError(), woeBadFormat);

    // A chain whose component is not ready.
    TestSource src(2, 44100, 100);
    Recorder stage("stage", nullptr);
    // The format is fine here, but the stage refuses to get ready, and that has an error code of
    // its own.
    stage.initOk = false;
    stage.SetInput(&src);
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetInput(&stage);
    EXPECT_FALSE(out.Open());
    EXPECT_EQ(out.GetLastError(), woeNotReady);
}

TEST(WaveOut, DeviceNumbersAndNames) {
    TMMWaveOut out;
    EXPECT_EQ(out.GetDeviceID(), -1);
    EXPECT_EQ(out.GetDeviceName(), "default");
    // SelectDevice takes number, name and product as they are given. SetDeviceID looks them up
    // instead: 0 is the null output, -1 the default device, and an unknown number gives an empty
    // name.
    out.SelectDevice(2, "plughw:CARD=X", "Card X");
    EXPECT_EQ(out.GetDeviceID(), 2);
    EXPECT_EQ(out.GetDeviceName(), "plughw:CARD=X");
    EXPECT_EQ(out.GetProductName(), "Card X");
    out.SetDeviceID(0);
    EXPECT_EQ(out.GetDeviceName(), "null");
    EXPECT_EQ(out.GetProductName(), "Null output");
    out.SetDeviceID(-1);
    EXPECT_EQ(out.GetDeviceName(), "default");
    out.SetDeviceID(4);
    EXPECT_EQ(out.GetDeviceName(), "");
    EXPECT_EQ(out.GetProductName(), "not found");
}

TEST(WaveOut, AlsaDevicePlaysThroughToItsEnd) {
    // ALSA's own null plugin takes the audio without a sound card.
    TestSource src(2, 44100, 22050);
    TMMWaveOut out;
    out.SelectDevice(1, "plug:null", "ALSA null");
    out.SetNumBuffers(16);
    out.SetInput(&src);
    EventLog log;
    log.attach(out);
    ASSERT_TRUE(out.Start()) << out.GetErrorText();
    ASSERT_TRUE(dispatchUntilStopped(out));
    EXPECT_EQ(log.names, (std::vector<std::string>{"open", "start", "stop"}));
    // Half a second of audio must be written and played in full, with no frames added for the
    // part-filled last buffer.
    EXPECT_EQ(out.GetWrittenFrames(), 22050u);
    EXPECT_EQ(out.GetPlayedFrames(), 22050u);
    EXPECT_EQ(out.GetProductName(), "ALSA null");
    out.Close();
}

TEST(WaveOut, StopsAskedForFromOtherThreadsCompleteOnTheOwner) {
    ScopedNullSpeed speed(1);
    // A minute of audio at normal speed can't run out within the time allowed, so only the
    // requested stop can end the play.
    TestSource src(2, 44100, 44100 * 60);
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetInput(&src);
    EventLog log;
    log.attach(out);
    ASSERT_TRUE(out.Start());
    // The thread is joined before the checks, so the request has certainly been made; the state
    // still says playing until the owner dispatches.
    std::thread other([&] { out.Stop(); });
    other.join();
    EXPECT_TRUE(out.IsPlaying()); // only asked
    EXPECT_TRUE(out.EventsPending());
    ASSERT_TRUE(dispatchUntilStopped(out, 5000));
    EXPECT_EQ(log.names.back(), "stop");
    EXPECT_LT(out.GetPosition(), 60000);

    // A chain component may stop the play from the output thread (a reader at its end).
    TMMDSPInterface stage;
    stage.SetInput(&src);
    out.SetInput(&stage);
    // Atomic because the handler counts on the output thread while the object belongs to the
    // test's thread.
    std::atomic<int> loads{0};
    stage.OnBufferLoad = [&](TMMDSPComponent*, TMMWaveHdr&, bool&) {
        if (++loads == 5)
            out.Stop();
    };
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(dispatchUntilStopped(out, 5000));
    // The stop is asked for during the fifth load, so at most five buffers may be written, each
    // 2048 bytes or 512 frames.
    EXPECT_LE(out.GetWrittenFrames(), 5u * 512u);
    out.Close();
}

TEST(WaveOut, TheStopHandlerMayCloseTheOutput) {
    ScopedNullSpeed speed(50);
    TestSource src(1, 8000, 800);
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetInput(&src);
    EventLog log;
    log.attach(out);
    // Replaces the handler that attach has set, so it has to record the stop itself. Close runs
    // inside the event, while the output is still dispatching, and its own event must follow after
    // the stop.
    out.OnStop = [&](TMMDSPComponent*) {
        log.names.push_back("stop");
        out.Close();
    };
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(dispatchUntilStopped(out));
    EXPECT_EQ(log.names, (std::vector<std::string>{"open", "start", "stop", "close"}));
    EXPECT_FALSE(out.IsOpen());
}

TEST(WaveOut, UnderrunsAreCountedReportedAndSurvived) {
    ScopedNullSpeed speed(2);
    // A real device plays the gap as silence (tests otherwise let the null clock wait).
    const bool hold = TNullSoundCard::HoldWhenLate();
    // The setting is shared by all null cards, so the old value is put back at the end for the
    // tests that follow.
    TNullSoundCard::SetHoldWhenLate(false);
    // A source that stalls once, longer than the device holds (20 buffers, 116 ms here).
    struct Stalling : TestSource {
        Stalling() : TestSource(2, 44100, 22050) {}
        int calls = 0;
        void BufferLoad(TMMWaveHdr& h, bool& more) override {
            // By the 30th load the 20 buffers have been filled once and are playing. They hold 20
            // * 512 frames, 232 ms or 116 ms at double speed, so a pause of 400 ms must run them
            // dry.
            if (++calls == 30)
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            TestSource::BufferLoad(h, more);
        }
    } src;
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetNumBuffers(20);
    out.SetInput(&src);
    std::uint32_t reported = 0;
    out.OnUnderrun = [&](TMMWaveOut*, std::uint32_t n) { reported = n; };
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(dispatchUntilStopped(out));
    EXPECT_GE(out.Underruns(), 1u);
    // The handler gets the running total, so the last report has to equal the counter.
    EXPECT_EQ(reported, out.Underruns());
    EXPECT_EQ(src.delivered(), 22050);        // all of it was still played
    // The time line goes on during the gap, so more frames are counted as played than the source
    // delivered.
    EXPECT_GT(out.GetPlayedFrames(), 22050u); // with a gap of silence in the time line
    out.Close();
    TNullSoundCard::SetHoldWhenLate(hold);
}

TEST(WaveOut, MissesPlaySilenceAndTheChainIsAskedAgain) {
    ScopedNullSpeed speed(50);
    TestSource src(2, 44100, 4410);
    TMMDSPInterface gap;
    gap.SetInput(&src);
    int loads = 0;
    // Every third buffer the stage hands nothing on (as a reader that is not ready).
    struct Gappy : TMMDSPComponent {
        bool PublishesInput() const override { return true; }
        bool PublishesOutput() const override { return true; }
        int* loads = nullptr;
        void BufferLoad(TMMWaveHdr& h, bool& more) override {
            // Leaving the buffer empty while saying that more will come is a miss, not the end of
            // the audio. The source isn't asked in that call, so none of its frames are lost.
            if (++*loads % 3 == 0) {
                more = true;
                return;
            }
            TMMDSPComponent::BufferLoad(h, more);
        }
    } gappy;
    gappy.loads = &loads;
    gappy.SetInput(&gap);
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetInput(&gappy);
    std::uint32_t misses = 0;
    out.OnOutputEvent = [&](TMMWaveOut*, const TMMOutputEvent& e) {
        if (e.kind == TMMOutputEvent::Miss)
            misses = e.count;
    };
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(dispatchUntilStopped(out));
    EXPECT_EQ(src.delivered(), 4410);
    EXPECT_GT(out.Misses(), 0u);
    EXPECT_EQ(misses, out.Misses());
    // Each miss is filled with one whole buffer of 512 silent frames, which count as written on
    // top of the 4410 real ones.
    EXPECT_EQ(out.GetWrittenFrames(), 4410u + out.Misses() * 512u);
    out.Close();
}

TEST(WaveOut, AComponentThatRaisesEndsThePlayWithAnError) {
    ScopedNullSpeed speed(50);
    struct Raising : TestSource {
        Raising() : TestSource(2, 44100, 44100) {}
        int calls = 0;
        void BufferLoad(TMMWaveHdr& h, bool& more) override {
            // The exception is raised inside the output's own load and must not escape from its
            // thread. It becomes an error event followed by the normal stop.
            if (++calls == 3)
                throw EMMError("broken file");
            TestSource::BufferLoad(h, more);
        }
    } src;
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetInput(&src);
    EventLog log;
    log.attach(out);
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(dispatchUntilStopped(out));
    EXPECT_EQ(log.names, (std::vector<std::string>{"open", "start", "error", "stop"}));
    // The chain has its own error code, which tells a failing component from a failing device. The
    // output is still open here and is closed by hand.
    EXPECT_EQ(out.GetLastError(), woeChainFailed);
    out.Close();
}

TEST(WaveOut, PauseHoldsTheClock) {
    ScopedNullSpeed speed(5);
    // Twenty seconds at five times the speed last 4 s, so the audio doesn't run out during the
    // short waits before and after the pause.
    TestSource src(2, 44100, 44100 * 20);
    TMMWaveOut out;
    out.SelectDevice(0, "");
    out.SetInput(&src);
    EventLog log;
    log.attach(out);
    ASSERT_TRUE(out.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out.Pause();
    EXPECT_EQ(out.GetState(), wosPaused);
    // Once the output thread has seen the pause, the clock stands still.
    std::uint64_t held = 0;
    bool holds = false;
    // Pause returns before the output thread has acted on it, so the clock may run on a little.
    // Two readings 60 ms apart must agree, with up to 50 tries for a slow machine.
    for (int i = 0; i < 50 && !holds; ++i) {
        held = out.GetPlayedFrames();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        holds = out.GetPlayedFrames() == held;
    }
    EXPECT_TRUE(holds);
    // Without this a play that had not begun at all would also pass as a clock standing still.
    EXPECT_GT(held, 0u);
    out.Restart();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_GT(out.GetPlayedFrames(), held);
    out.Close();
    // Closing during the play stops it first, so the stop event comes before the close.
    EXPECT_EQ(log.names, (std::vector<std::string>{"open", "start", "pause", "restart", "stop", "close"}));
}
