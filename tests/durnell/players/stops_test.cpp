// Plays that end before their time, by the real durnell on the null output: halts (before and
// after the end of message, on idle streams, several players of one stream in the order of
// their starts), the watchdog on an output that has stopped taking audio, an MPEG cart longer
// than its header, reader and output failures; the lines the clients get and the event log's
// lines, in their order.

#include "stopsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace playstest;
using namespace stopstest;
using kubtest::Cart;

namespace {

// A mono 44100 Hz PCM cart of about that length, with its aux mark (0: none).
Cart pcmCart(double seconds, double auxSeconds = 0, int seed = 1) {
    Cart c;
    c.samples = kubtest::signal(kubtest::framesFor(seconds, 44100, 1), 1, seed);
    if (auxSeconds > 0)
        c.auxBlocks = kubtest::blocksAt(auxSeconds, 44100, 1);
    return c;
}

} // namespace

TEST_F(Stops, AHaltBeforeTheEndOfMessageSendsItAndOneAfterItDoesNot) {
    ASSERT_NO_FATAL_FAILURE(start("", 1));
    writeCart(audio(), "4201", pcmCart(3.0, 2.5));
    writeCart(audio(), "4202", pcmCart(3.0, 0.2));

    // Before the end of message: the halt line, the end of message, the end, all at once.
    send("5P42011");
    ASSERT_EQ(client->readLine(10000), sp("4201", "000:03", 1, "000:02"));
    send("5H1");
    EXPECT_EQ(linesUntil(ee("4201", 1)), (Lines{sh("4201", 1), eb("4201", 1), ee("4201", 1)}));
    EXPECT_EQ(
        logSlice("[ DurnellMessagePumpMessage ] - Halt requested for Channel Index(0-based):1",
                 "[ StopStream1 ] - Cart: 4201"),
        (Lines{
            "[ DurnellMessagePumpMessage ] - Halt requested for Channel Index(0-based):1",
            "[ SendEBEEClosingMessage ] - Checking EOMTimer... Status:(TRUE) EOMTimer Interval:2 seconds",
            "[ SendEBEEClosingMessage ] - Halt Requested: SH42011000",
            "[ SendEBEEClosingMessage ] - Sending EB: 4201 1",
            "[ SendEBEEClosingMessage ] - EOMTimer is Disabled. Status:(FALSE) EOMTimer Interval:2 seconds",
            "[ SendEBEEClosingMessage ] - Sending EE: 4201 1",
            "[ WaveOut11Close ]- Waveout Closed.",
            "[ WaveOut11Stop ]- Waveout Stopped.",
            "[ StopStream1 ] - Cart: 4201",
        }));

    // After it: the end of message came from its timer; the halt adds only its own line and the end.
    send("5P42020");
    ASSERT_EQ(client->readLine(10000), sp("4202", "000:03", 0, "000:00"));
    EXPECT_EQ(client->readLine(10000), eb("4202", 0));
    send("5H0");
    EXPECT_EQ(linesUntil(ee("4202", 0)), (Lines{sh("4202", 0), ee("4202", 0)}));
    EXPECT_EQ(
        logSlice("[ DurnellMessagePumpMessage ] - Halt requested for Channel Index(0-based):0",
                 "[ StopStream ] - Cart: 4202"),
        (Lines{
            "[ DurnellMessagePumpMessage ] - Halt requested for Channel Index(0-based):0",
            "[ SendEBEEClosingMessage ] - Checking EOMTimer... Status:(FALSE) EOMTimer Interval:0 seconds",
            "[ SendEBEEClosingMessage ] - Halt Requested: SH42020000",
            "[ SendEBEEClosingMessage ] - Sending EE: 4202 0",
            "[ WaveOutClose ]- Waveout Closed.",
            "[ WaveOutStop ]- Waveout Stopped.",
            "[ StopStream ] - Cart: 4202",
        }));
    // Nothing more follows: no second end of message, no second end.
    EXPECT_TRUE(client->silentFor(700));
    EXPECT_EQ(engine.countLog("Sending EB: 4202 0"), 1);
}

TEST_F(Stops, AHaltOfAnIdleStreamStopsNothingAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(start("", 1));
    writeCart(audio(), "4301", pcmCart(1.5));
    writeCart(audio(), "4302", pcmCart(0.3));
    // No player active anywhere.
    for (int s = 0; s < 3; ++s)
        send("5H" + std::to_string(s));
    EXPECT_TRUE(client->silentFor(400));
    EXPECT_TRUE(
        engine.waitForLog("[ DurnellMessagePumpMessage ] - Halt requested for Channel Index(0-based):2"));
    // A halt of another stream leaves a playing one alone.
    send("5P43010");
    ASSERT_EQ(client->readLine(10000), sp("4301", "000:01", 0, "000:01"));
    send("5H1");
    send("5H2");
    EXPECT_EQ(linesUntil(ee("4301", 0)), (Lines{eb("4301", 0), ee("4301", 0)}));
    // A player that stopped by itself is not halted again.
    send("5P43022");
    EXPECT_EQ(linesUntil(ee("4302", 2)),
              (Lines{sp("4302", "000:00", 2, "000:00"), eb("4302", 2), ee("4302", 2)}));
    send("5H2");
    EXPECT_TRUE(client->silentFor(400));
    EXPECT_EQ(engine.countLog("Halt Requested: SH"), 0);
    EXPECT_EQ(engine.countLog("[ StopStream"), 0);
}

TEST_F(Stops, EachHaltStopsTheEarliestStartedOfTheStreamsActivePlayers) {
    ASSERT_NO_FATAL_FAILURE(start("", 1));
    for (int i = 1; i <= 4; ++i)
        writeCart(audio(), "440" + std::to_string(i), pcmCart(6.0, 0, i));
    const auto play = [&](const std::string& cart) {
        send("5P" + cart + "1");
        EXPECT_EQ(client->readLine(10000), sp(cart, "000:06", 1, "000:06"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // starts a few ms apart
    };
    const auto halt = [&](const std::string& cart) {
        send("5H1");
        EXPECT_EQ(linesUntil(ee(cart, 1)), (Lines{sh(cart, 1), eb(cart, 1), ee(cart, 1)})) << cart;
    };
    play("4401"); // player 11
    play("4402"); // player 12
    play("4403"); // player 13
    halt("4401");
    play("4404"); // player 11 again: now the latest
    halt("4402");
    halt("4403");
    halt("4404");
    send("5H1"); // nothing left
    EXPECT_TRUE(client->silentFor(400));
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- PlayStream11 for " + audio() + "4404.kub"));
    Lines stops;
    for (const std::string& l : engine.logLines())
        if (l.rfind("[ StopStream1 ] - Cart: ", 0) == 0)
            stops.push_back(l.substr(24));
    EXPECT_EQ(stops, (Lines{"4401", "4402", "4403", "4404"}));
}

TEST_F(Stops, AHaltThatMeetsTheNaturalEndClosesThePlayOnceAndNeverTheNextOne) {
    ASSERT_NO_FATAL_FAILURE(start("", 1));
    writeCart(audio(), "4350", pcmCart(0.1));
    // Each halt goes out around the play's end, and the next play right behind it: the halt
    // either stops the play or finds it ended, and never reaches the next play.
    const int plays = 30;
    for (int i = 0; i < plays; ++i) {
        send("5P43500");
        ASSERT_EQ(client->readLine(10000), sp("4350", "000:00", 0, "000:00")) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + (i * 37) % 90));
        send("5H0");
        const Lines lines = linesUntil(ee("4350", 0));
        ASSERT_FALSE(lines.empty()) << i;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), eb("4350", 0)), 1) << i;
        EXPECT_LE(std::count(lines.begin(), lines.end(), sh("4350", 0)), 1) << i;
        EXPECT_EQ(lines.back(), ee("4350", 0)) << i;
        EXPECT_EQ(lines.size(), std::size_t(std::count(lines.begin(), lines.end(), sh("4350", 0)) + 2)) << i;
    }
    EXPECT_TRUE(client->silentFor(600));
    EXPECT_TRUE(engine.waitForLogCount("Sending EE: 4350 0", plays));
    EXPECT_EQ(engine.countLog("Sending EE: 4350 0"), plays);
}

TEST_F(Stops, TheWatchdogStopsAPlayerWhoseOutputTakesNoMoreAudio) {
    // The null output's clock all but stands still: once the output's buffers are full, the
    // player's chain is not asked for more and nothing plays.
    ASSERT_NO_FATAL_FAILURE(start("WatchDogInterval=2\r\n", 0.0001));
    writeCart(audio(), "4501", pcmCart(5.0, 1.0));
    writeCart(audio(), "4502", pcmCart(5.0, 1.0, 2));
    send("5P45012");
    ASSERT_EQ(client->readLine(10000), sp("4501", "000:05", 2, "000:01"));
    send("5P45022");
    ASSERT_EQ(client->readLine(10000), sp("4502", "000:05", 2, "000:01"));
    const auto begin = std::chrono::steady_clock::now();
    // Each player has its own count; both are stopped at their third tick, with their closing
    // lines and no halt line.
    Lines lines = linesFor(6000, {ee("4501", 2), ee("4502", 2)});
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{eb("4501", 2), eb("4502", 2), ee("4501", 2), ee("4502", 2)}));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1900));
    EXPECT_EQ(
        logSlice("[ WatchDog ] - Stream 21 TimeOut-Closing", "[ StopStream2 ] - Cart: 4501"),
        (Lines{
            "[ WatchDog ] - Stream 21 TimeOut-Closing",
            "[ SendEBEEClosingMessage ] - Checking EOMTimer... Status:(TRUE) EOMTimer Interval:1 seconds",
            "[ SendEBEEClosingMessage ] - Sending EB: 4501 2",
            "[ SendEBEEClosingMessage ] - EOMTimer is Disabled. Status:(FALSE) EOMTimer Interval:1 seconds",
            "[ SendEBEEClosingMessage ] - Sending EE: 4501 2",
            "[ WaveOut21Close ]- Waveout Closed.",
            "[ WaveOut21Stop ]- Waveout Stopped.",
            "[ StopStream2 ] - Cart: 4501",
        }));
    EXPECT_TRUE(engine.waitForLog("[ WatchDog ] - Stream 22 TimeOut-Closing"));
    EXPECT_TRUE(client->silentFor(1200));
    // The players are free again.
    send("5P45012");
    EXPECT_EQ(client->readLine(10000), sp("4501", "000:05", 2, "000:01"));
}

TEST_F(Stops, WithoutTheWatchdogAStalledPlayerStaysUntilItIsHalted) {
    ASSERT_NO_FATAL_FAILURE(start("UseWatchDogTimer=0\r\nWatchDogInterval=1\r\n", 0.0001));
    writeCart(audio(), "4601", pcmCart(5.0));
    send("5P46010");
    ASSERT_EQ(client->readLine(10000), sp("4601", "000:05", 0, "000:05"));
    EXPECT_EQ(linesFor(3500), Lines{});
    EXPECT_EQ(engine.countLog("TimeOut-Closing"), 0);
    send("5H0");
    EXPECT_EQ(linesUntil(ee("4601", 0)), (Lines{sh("4601", 0), eb("4601", 0), ee("4601", 0)}));
}

TEST_F(Stops, APlayerThatPlaysOutItsLastBuffersIsNotTakenForAStalledOne) {
    // At 16000 Hz mono the output's 120 buffers hold 7.7 s: the chain gives this whole cart at
    // the start and is not asked again while the output plays it.
    ASSERT_NO_FATAL_FAILURE(start("WatchDogInterval=1\r\n", 1));
    Cart c;
    c.rateCode = 3;
    c.samples = kubtest::signal(kubtest::framesFor(3.0, 16000, 1), 1, 7);
    writeCart(audio(), "4701", c);
    send("5P47011");
    EXPECT_EQ(linesUntil(ee("4701", 1)),
              (Lines{sp("4701", "000:03", 1, "000:03"), eb("4701", 1), ee("4701", 1)}));
    EXPECT_EQ(engine.countLog("TimeOut-Closing"), 0);
    kubtest::Wav wav;
    ASSERT_TRUE(capture(1, 1, wav));
    EXPECT_TRUE(samePlay(wav, 1, 16000, c.samples));
}

TEST_F(Stops, AnMpegCartLongerThanItsHeaderEndsAtTheHeadersLength) {
    ASSERT_NO_FATAL_FAILURE(start());
    const int rate = 48000, kbps = 192;
    const auto pcm = kubtest::signal(rate * 2, 2, 3, 9000);
    Cart cart;
    cart.mpeg = true;
    cart.rateCode = 0;
    cart.stereo = true;
    cart.mpegData = kubtest::encodeMp2(pcm, rate, 2, kbps);
    ASSERT_FALSE(cart.mpegData.empty()) << "twolame";
    cart.lengthBlocks = std::uint32_t(cart.mpegData.size() / 256 / 2); // about 1 s of the 2
    writeCart(audio(), "4801", cart);
    send("5P48011");
    const std::int64_t lengthMs = std::int64_t(cart.lengthBlocks) * 2048 / kbps;
    EXPECT_EQ(linesUntil(ee("4801", 1)),
              (Lines{sp("4801", minSec(lengthMs), 1, minSec(lengthMs)), eb("4801", 1), ee("4801", 1)}));
    int channels = 0;
    auto decoded = kubtest::decodeMpeg(cart.mpegData, channels);
    const std::size_t frames = std::size_t(std::uint64_t(cart.lengthBlocks) * 2048 * rate / (kbps * 1000ull));
    ASSERT_GT(decoded.size(), frames * 2);
    decoded.resize(frames * 2);
    std::size_t first = 0;
    while (first < decoded.size() && decoded[first] == 0)
        ++first;
    decoded.erase(decoded.begin(), decoded.begin() + std::ptrdiff_t(first - first % 2));
    kubtest::Wav wav;
    ASSERT_TRUE(capture(1, 1, wav));
    EXPECT_TRUE(samePlay(wav, 2, rate, decoded));
}

TEST_F(Stops, AnMpegReaderFailureEndsThePlayWithItsClosingLines) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Valid frames, then bytes in which the decoder finds no frame again: it gives up.
    const int rate = 48000;
    const auto pcm = kubtest::signal(rate / 2, 2, 4, 9000);
    Cart cart;
    cart.mpeg = true;
    cart.rateCode = 0;
    cart.stereo = true;
    cart.mpegData = kubtest::encodeMp2(pcm, rate, 2, 192);
    ASSERT_FALSE(cart.mpegData.empty()) << "twolame";
    cart.mpegData += std::string(48000, '\0');
    writeCart(audio(), "4901", cart);
    const std::int64_t lengthMs = std::int64_t(cart.mpegData.size() / 256) * 2048 / 192;
    // Stream 1's players carry the reader's error handler; the others' readers have none.
    for (int stream : {0, 1}) {
        send("5P4901" + std::to_string(stream));
        EXPECT_EQ(linesUntil(ee("4901", stream)),
                  (Lines{sp("4901", minSec(lengthMs), stream, minSec(lengthMs)), eb("4901", stream),
                         ee("4901", stream)}));
    }
    EXPECT_TRUE(engine.waitForLog("[ MpegFile1Error ] - Error Detected."));
    EXPECT_EQ(engine.countLog("Error Detected."), 1);
    // Only what the decoder found plays (a little over half a second, not the header's 2.5 s).
    kubtest::Wav wav;
    ASSERT_TRUE(capture(1, 1, wav));
    EXPECT_LT(wav.samples.size() / 2, std::size_t(rate));
}

TEST_F(Stops, AnOutputThatCannotOpenRefusesThePlayAndOneThatFailsEndsIt) {
    // Stream 2 plays to the system's default output, which this folder's ALSA settings make a
    // device that fails a moment after it began to play (a file output to /dev/full, which fails
    // once its first buffer's worth goes to the file); stream 1 names a device that does not exist.
    engine.writeFile(".asoundrc", "pcm.!default {\n  type file\n  slave.pcm \"null\"\n"
                                  "  file \"/dev/full\"\n  format \"raw\"\n}\n");
    engine.env["HOME"] = engine.home();
    ASSERT_NO_FATAL_FAILURE(startOn("OutPutDevice=0\r\nOutPutDevice2=99\r\nOutPutDevice3=-1\r\n"));
    writeCart(audio(), "5001", pcmCart(10.0));
    send("5P50011");
    EXPECT_EQ(linesUntil("6SP5001E05 1\r\n"), (Lines{"6SP5001E05 1\r\n"}));
    EXPECT_TRUE(engine.waitForLog("[ WaveOut11Error ] - WaveOutError."));
    EXPECT_TRUE(engine.waitForLog("[ PlayAudioNew ]- Sending: SP5001E05 1"));

    send("5P50012");
    EXPECT_EQ(linesUntil(ee("5001", 2)),
              (Lines{sp("5001", "000:10", 2, "000:10"), eb("5001", 2), ee("5001", 2)}));
    EXPECT_EQ(
        logSlice("[ WaveOut21Error ] - WaveOutError.", "[ WaveOut21Stop ]- Waveout Stopped."),
        (Lines{
            "[ WaveOut21Error ] - WaveOutError.",
            "[ WaveOut21Error ] - Wave output: the device failed while playing (Input/output error)",
            "[ SendEBEEClosingMessage ] - Checking EOMTimer... Status:(TRUE) EOMTimer Interval:10 seconds",
            "[ SendEBEEClosingMessage ] - Sending EB: 5001 2",
            "[ SendEBEEClosingMessage ] - EOMTimer is Disabled. Status:(FALSE) EOMTimer Interval:10 seconds",
            "[ SendEBEEClosingMessage ] - Sending EE: 5001 2",
            "[ WaveOut21Close ]- Waveout Closed.",
            "[ WaveOut21Stop ]- Waveout Stopped.",
        }));
    // The player is free for the next play (which fails the same way).
    send("5P50012");
    EXPECT_EQ(linesUntil(ee("5001", 2)),
              (Lines{sp("5001", "000:10", 2, "000:10"), eb("5001", 2), ee("5001", 2)}));
}
