// Carts played to their end by the real durnell on the null output: the replies in their order,
// the status lines, the captured audio, the multi-cut rotation and the refusals.

#include "playsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace playstest;
using kubtest::Cart;

namespace {

// The three zeros between cart and length are a fixed part of the line. Cart 7001 with 000:01 on
// stream 1, the same mark and no description gives "6SP7001000000:01 1 [000:01] [] [] []".
std::string spLine(const std::string& cart, const std::string& length, int stream, const std::string& aux,
                   const std::string& description) {
    return "6SP" + cart + "000" + length + " " + std::to_string(stream) + " [" + aux + "] [] [" +
           description + "] []\r\n";
}
std::string eb(const std::string& cart, int stream) {
    return "6EB" + cart + " " + std::to_string(stream) + "\r\n";
}
// EE is the last line of a play, so the tests pass this line to linesUntil to collect all that a
// play sends.
std::string ee(const std::string& cart, int stream) {
    return "6EE" + cart + " " + std::to_string(stream) + "\r\n";
}

using Lines = std::vector<std::string>;

} // namespace

TEST_F(Plays, PcmCartsAtEveryRatePlayTheirSamplesWithTheirGain) {
    struct Case {
        int rateCode;
        int channels;
        std::uint8_t gain;
        int volume; // what the gain byte gives with MasterDACGain 0
    };
    // The volumes fit a quarter of a decibel for each step away from 25, which gives 16384. Gain
    // 65 is 40 steps or 10 dB lower, 16384 * 0.316 = 5181; gain 1 is 24 steps or 6 dB higher,
    // 32690. Gain 0 does not follow this scale and gives the same as 25.
    const Case cases[] = {
        {0, 1, 25, 16384}, {0, 2, 1, 32690},  {1, 1, 65, 5181},  {1, 2, 25, 16384},
        {2, 1, 0, 16384},  {2, 2, 25, 16384}, {3, 1, 25, 16384}, {3, 2, 45, 9213},
    };
    start();
    // Captures are numbered from 1 for each stream separately, so each stream needs its own count
    // of plays. Cases 0, 3 and 6 are captures 1, 2 and 3 of stream 0.
    int played[3] = {0, 0, 0};
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const int rate = kubtest::rateOfCode(c.rateCode);
        const std::int64_t frames = kubtest::framesFor(2.0, rate, c.channels);
        Cart cart;
        cart.rateCode = c.rateCode;
        cart.stereo = c.channels == 2;
        cart.samples = kubtest::signal(frames, c.channels, i);
        cart.auxBlocks = kubtest::blocksAt(1.5, rate, c.channels);
        cart.gain = c.gain;
        cart.description = "Cart " + std::to_string(i);
        const std::string name = std::to_string(1000 + i);
        writeCart(audio(), name, cart);
        const int stream = i % 3;

        send("5P" + name + std::to_string(stream));
        const Lines lines = linesUntil(ee(name, stream));
        const std::int64_t lengthMs = frames * 1000 / rate;
        // A block is 256 bytes and a frame takes two bytes for each channel. A mono mark of 375
        // blocks at 32000 Hz is 48000 frames, 1500 ms, and the reply cuts that to 000:01.
        const std::int64_t auxMs = std::int64_t(cart.auxBlocks) * 256 / (2 * c.channels) * 1000 / rate;
        // The whole list is compared, so an additional, missing or misplaced line fails the case
        // as well as a wrong one. Status lines are not part of this list.
        EXPECT_EQ(lines, (Lines{spLine(name, minSec(lengthMs), stream, minSec(auxMs), cart.description),
                                eb(name, stream), ee(name, stream)}));

        kubtest::Wav wav;
        ASSERT_TRUE(capture(stream, ++played[stream], wav));
        std::vector<std::int16_t> expected(cart.samples.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            expected[k] = kubtest::scaled(cart.samples[k], c.volume);
        EXPECT_TRUE(samePlay(wav, c.channels, rate, expected));
    }
    // The first player of stream 0 appears in the log as 1 or without a number, as in WaveOutStop.
    // Those of streams 1 and 2 appear as 11 and 21.
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- PlayStream1 for " + audio() + "1000.kub"));
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- PlayStream11 for " + audio() + "1001.kub"));
    EXPECT_TRUE(engine.waitForLog("[ EOMTimer1Timer ] - Sending EB: 1000 0"));
    EXPECT_TRUE(engine.waitForLog("[ EOMTimer21Timer ] - Sending EB: 1002 2"));
    EXPECT_TRUE(engine.waitForLog("[ SendEBEEClosingMessage ] - Sending EE: 1001 1"));
    EXPECT_TRUE(engine.waitForLog("[ WaveOutStop ]- Waveout Stopped."));
    EXPECT_TRUE(engine.waitForLog("[ WaveOut11Stop ]- Waveout Stopped."));
    // Nothing more comes once every player is idle: no status line, no second EB or EE.
    EXPECT_TRUE(client->silentFor(700));
}

TEST_F(Plays, TheEndComesFromTheOutputWhenTheMarkLiesBeyondItAndTheHeaderLimitsTheFile) {
    start();
    // A file longer than its header says plays the header's length; a mark past the end sends
    // its EB with the stop. A file shorter than its header ends at its own end.
    const std::int64_t frames = kubtest::framesFor(1.0, 32000, 1);
    Cart longer;
    longer.rateCode = 2;
    longer.samples = kubtest::signal(frames * 2, 1, 3);
    // One second of mono at 32000 Hz is 250 blocks. The file holds 500, the header says 250 and
    // the mark lies at 750, so the reply shows a mark of 000:03 for a play of one second.
    longer.lengthBlocks = std::uint32_t(frames * 2 / 256);
    longer.auxBlocks = longer.lengthBlocks * 3;
    writeCart(audio(), "2001", longer);
    send("5P20010");
    EXPECT_EQ(linesUntil(ee("2001", 0)),
              (Lines{spLine("2001", "000:01", 0, "000:03", ""), eb("2001", 0), ee("2001", 0)}));
    kubtest::Wav wav;
    ASSERT_TRUE(capture(0, 1, wav));
    EXPECT_TRUE(samePlay(wav, 1, 32000,
                         std::vector<std::int16_t>(longer.samples.begin(), longer.samples.begin() + frames)));

    // The reverse case: 16000 frames in the file under a header that promises 32000. The reply is
    // sent from the header and still says 000:01, while the capture holds just the half second
    // there is. With no mark set, the mark shown equals the length.
    Cart shorter;
    shorter.rateCode = 2;
    shorter.samples = kubtest::signal(frames / 2, 1, 4);
    shorter.lengthBlocks = std::uint32_t(frames * 2 / 256);
    writeCart(audio(), "2002", shorter);
    send("5P20020");
    EXPECT_EQ(linesUntil(ee("2002", 0)),
              (Lines{spLine("2002", "000:01", 0, "000:01", ""), eb("2002", 0), ee("2002", 0)}));
    ASSERT_TRUE(capture(0, 2, wav));
    EXPECT_TRUE(samePlay(wav, 1, 32000, shorter.samples));

    // Lengths follow the real sample rate: ten minutes at 44100 Hz are 010:00 (a 44 kHz time
    // base would make them 010:01); 1000 minutes and more are sent as 999:59.
    Cart tenMinutes;
    tenMinutes.samples = kubtest::signal(kubtest::framesFor(0.1, 44100, 1), 1, 5);
    // This is the smallest block count that reaches ten minutes: 206719 * 128 frames / 44100 =
    // 600.0007 seconds. One block fewer would show 009:59, and a base of 44000 would give 601.4
    // seconds. The audio itself lasts a tenth of a second, so the play ends at once.
    tenMinutes.lengthBlocks = 206719;
    writeCart(audio(), "2003", tenMinutes);
    send("5P20031");
    EXPECT_EQ(linesUntil(ee("2003", 1)),
              (Lines{spLine("2003", "010:00", 1, "010:00", ""), eb("2003", 1), ee("2003", 1)}));
    // The copy keeps the short audio, so only the header claims 1001 minutes: 7507500 * 128 /
    // 16000 = 60060 seconds.
    Cart endless = tenMinutes;
    endless.rateCode = 3;
    endless.lengthBlocks = 7507500; // 1001 minutes at 16000 Hz
    writeCart(audio(), "2004", endless);
    send("5P20042");
    EXPECT_EQ(linesUntil(ee("2004", 2)),
              (Lines{spLine("2004", "999:59", 2, "999:59", ""), eb("2004", 2), ee("2004", 2)}));

    // A version 1.2 file has only the 256-byte main header in front of its audio.
    Cart old;
    old.version = "Digital Audio Data File Version 1.2";
    old.rateCode = 0;
    old.stereo = true;
    old.samples = kubtest::signal(kubtest::framesFor(0.5, 48000, 2), 2, 6);
    writeCart(audio(), "2005", old);
    send("5P20050");
    EXPECT_EQ(linesUntil(ee("2005", 0)),
              (Lines{spLine("2005", "000:00", 0, "000:00", ""), eb("2005", 0), ee("2005", 0)}));
    // This is capture 3 because 2001 and 2002 were the earlier plays on stream 0, while 2003 and
    // 2004 went to the other streams.
    ASSERT_TRUE(capture(0, 3, wav));
    EXPECT_TRUE(samePlay(wav, 2, 48000, old.samples));
}

TEST_F(Plays, StatusLinesReportEveryStreamWhileAnyPlayerIsActive) {
    start("", 1);
    Cart a;
    a.rateCode = 0;
    a.stereo = true;
    a.samples = kubtest::signal(kubtest::framesFor(1.6, 48000, 2), 2, 1);
    writeCart(audio(), "7001", a);
    Cart b;
    b.rateCode = 3;
    b.samples = kubtest::signal(kubtest::framesFor(1.1, 16000, 1), 1, 2);
    writeCart(audio(), "7002", b);
    send("5P70011");
    send("5P70022");
    // Cart 7001 is the longer one, so waiting for its EE also collects the end of 7002, which is
    // looked for afterwards.
    const Lines lines = linesUntil(ee("7001", 1));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), spLine("7001", "000:01", 1, "000:01", ""));
    EXPECT_NE(std::find(lines.begin(), lines.end(), ee("7002", 2)), lines.end());
    // Status every 500 ms while a player is active: three streams, idle ones as dashes.
    ASSERT_GE(status.size(), 2u);
    // Stream 0 has no play and must stay at dashes in each line. The other two slots may hold
    // either their cart with the time left or dashes, since the plays start and end at different
    // moments.
    const std::regex form(
        "6ST-------000:00(7001\\d{3}:\\d{2}|-------000:00)(7002\\d{3}:\\d{2}|-------000:00)\r\n");
    // This starts above the time left of either cart, so the first line passes; from then on the
    // time may stay equal or fall but not rise.
    int last = 1000;
    for (const std::string& s : status) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(s, m, form)) << s;
        if (m[1].str().rfind("7001", 0) == 0) {
            // In "7001000:01" the minutes are the three digits after the cart and the seconds the
            // two after the colon, so this slot gives 1.
            const int left = std::stoi(m[1].str().substr(4, 3)) * 60 + std::stoi(m[1].str().substr(8, 2));
            EXPECT_LE(left, last);
            last = left;
        }
    }
    // The first status line comes about 500 ms into the plays: 1.6 - 0.5 leaves 1.1 seconds, shown
    // as 000:01, and 1.1 - 0.5 leaves 0.6, shown as 000:00.
    EXPECT_EQ(status.front(), "6ST-------000:00"
                              "7001000:01"
                              "7002000:00\r\n");
    // Once both ended, the status timer stops.
    status.clear();
    // The wait covers two periods of 500 ms, so a timer still running would have sent a line.
    EXPECT_TRUE(client->silentFor(1200));
}

TEST_F(Plays, MpegCartsPlayWhatTheDecoderGivesWithinTheBitRateGate) {
    start();
    struct Case {
        std::string cart;
        int rateCode, channels, kbps, stream;
        bool plays;
    };
    // The rates of 64, 192 and 384 kbps must play, those of 32 and 48 must be refused. The refused
    // carts hold properly encoded audio, so the bit rate is what sets them apart.
    const Case cases[] = {
        {"6001", 0, 2, 192, 0, true}, {"6002", 1, 1, 64, 1, true},  {"6003", 0, 2, 384, 2, true},
        {"6004", 0, 1, 32, 1, false}, {"6005", 2, 1, 48, 0, false},
    };
    int played[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cart);
        const int rate = kubtest::rateOfCode(c.rateCode);
        const auto pcm = kubtest::signal(std::int64_t(rate * 0.8), c.channels, 5, 9000);
        Cart cart;
        cart.mpeg = true;
        cart.rateCode = c.rateCode;
        cart.stereo = c.channels == 2;
        cart.mpegData = kubtest::encodeMp2(pcm, rate, c.channels, c.kbps);
        ASSERT_FALSE(cart.mpegData.empty()) << "twolame";
        cart.description = "MPEG " + c.cart;
        writeCart(audio(), c.cart, cart);
        send("5P" + c.cart + std::to_string(c.stream));
        // A refused play makes no capture, so this branch leaves before the stream's count is
        // raised. Otherwise the capture number for 6005's stream would run ahead.
        if (!c.plays) {
            EXPECT_EQ(linesUntil("6SP" + c.cart + "E05 " + std::to_string(c.stream) + "\r\n"),
                      (Lines{"6SP" + c.cart + "E05 " + std::to_string(c.stream) + "\r\n"}));
            EXPECT_TRUE(engine.waitForLog("[ PlayAudioNew ] - Unsupported Bit Rate detected [ " +
                                          std::to_string(c.kbps) + " kbps ]!"));
            continue;
        }
        const std::uint32_t blocks = std::uint32_t(cart.mpegData.size() / 256);
        // A block is 2048 bits and kbps is the same as bits per millisecond. At 192 kbps 75 blocks
        // are 75 * 2048 / 192 = 800 ms.
        const std::int64_t lengthMs = std::int64_t(blocks) * 2048 / c.kbps;
        EXPECT_EQ(linesUntil(ee(c.cart, c.stream)),
                  (Lines{spLine(c.cart, minSec(lengthMs), c.stream, minSec(lengthMs), cart.description),
                         eb(c.cart, c.stream), ee(c.cart, c.stream)}));
        // The play is the decoder's output for the header's length at the stream's real rate.
        int channels = 0;
        auto decoded = kubtest::decodeMpeg(cart.mpegData, channels);
        ASSERT_EQ(channels, c.channels);
        // The products are taken in 64 bits and divided once at the end, which keeps the fraction
        // until then. The same 75 blocks at 48000 Hz give 38400 frames.
        const std::size_t frames =
            std::size_t(std::uint64_t(blocks) * 2048 * std::uint64_t(rate) / (std::uint64_t(c.kbps) * 1000));
        // The lower of the two sizes is used because resize would otherwise pad a short decoder
        // output with zeros that were never played.
        decoded.resize(std::min(decoded.size(), frames * std::size_t(channels)));
        // The decoder's first samples may be silent; the capture's leading silence hides them.
        std::size_t first = 0;
        while (first < decoded.size() && decoded[first] == 0)
            ++first;
        // Goes back to the start of a frame. If the first sound is sample 5 of a stereo stream,
        // cutting there would swap left and right, so the cut is made at 4.
        first -= first % std::size_t(channels);
        decoded.erase(decoded.begin(), decoded.begin() + std::ptrdiff_t(first));
        kubtest::Wav wav;
        ASSERT_TRUE(capture(c.stream, ++played[c.stream], wav));
        EXPECT_TRUE(samePlay(wav, c.channels, rate, decoded));
    }
}

TEST_F(Plays, MultiCutCartsRotateThroughTheirCutsAndStartAgainWhenTheMasterChanges) {
    start("TarnAudioDir2=" + alternate() + "\r\n");
    Cart master;
    master.marker = kubtest::kMaster;
    master.cuts = {1, 2, 3};
    // The current cut is an index into the list that counts from 0, not a cut number: 0 names
    // 5000-01 and 2 names 5000-03.
    master.currentCut = 0;
    writeCart(audio(), "5000", master);
    for (int n = 1; n <= 3; ++n) {
        Cart cut;
        cut.samples = kubtest::signal(kubtest::framesFor(0.3, 44100, 1), 1, n);
        cut.description = "Cut " + std::to_string(n);
        writeCart(audio(), "5000-0" + std::to_string(n), cut);
    }
    const auto playOnce = [&](int stream) {
        send("5P5000" + std::to_string(stream));
        const std::string sp = client->readLine(10000);
        // After "6SP" the reply names the cut that was chosen, such as "5000-01", and not the
        // master. Its last character is the number used in the cut's description.
        const std::string cut = sp.size() > 10 ? sp.substr(3, 7) : std::string();
        EXPECT_EQ(sp, spLine(cut, "000:00", stream, "000:00", "Cut " + cut.substr(6)));
        EXPECT_EQ(linesUntil(ee(cut, stream)), (Lines{eb(cut, stream), ee(cut, stream)}));
        return cut;
    };
    std::vector<std::string> cuts;
    // The four plays go to streams 0, 1, 2 and 0, yet the cuts follow on from each other. The
    // rotation therefore belongs to the master and not to a stream.
    for (int i = 0; i < 4; ++i)
        cuts.push_back(playOnce(i % 3));
    EXPECT_EQ(cuts, (std::vector<std::string>{"5000-01", "5000-02", "5000-03", "5000-01"}));

    // A new master file (its header's current cut is now 2) starts the rotation there.
    master.currentCut = 2;
    writeCart(audio(), "5000", master);
    // The engine must notice the master by its date, and a rewrite shortly after the first write
    // might not show a different one.
    ASSERT_TRUE(kubtest::touch(audio() + "5000.kub", 5));
    EXPECT_EQ(playOnce(0), "5000-03");
    // Index 2 is the end of the list, so the next play wraps round to 5000-01.
    EXPECT_EQ(playOnce(0), "5000-01");
    EXPECT_TRUE(
        engine.waitForLog("[ GetFileToPlay ] - MultiCutCart_Date_Refreshed for: " + audio() + "5000.kub"));

    // A master found in the alternate folder rotates as well.
    Cart other = master;
    // The numbers have a gap, which shows that the rotation steps through the list and does not
    // add one to the last cut.
    other.cuts = {4, 7};
    other.currentCut = 0;
    writeCart(alternate(), "5100", other);
    for (int n : {4, 7}) {
        Cart cut;
        cut.samples = kubtest::signal(kubtest::framesFor(0.3, 44100, 1), 1, n);
        cut.description = "Cut 0" + std::to_string(n);
        writeCart(alternate(), "5100-0" + std::to_string(n), cut);
    }
    std::vector<std::string> alt;
    for (int i = 0; i < 3; ++i) {
        send("5P51001");
        const std::string sp = client->readLine(10000);
        alt.push_back(sp.substr(3, 7));
        // Reads the rest of this play, so that the next readLine gets the SP line of the next play
        // and not an EB or EE left over.
        linesUntil(ee(alt.back(), 1));
    }
    EXPECT_EQ(alt, (std::vector<std::string>{"5100-04", "5100-07", "5100-04"}));
}

// Both plays must give 5200-02, the cut at index 1 of the master's list; with a stored rotation
// the second would be 5200-03.
TEST_F(Plays, WithoutStoredRotationTheMasterNamesTheCut) {
    start("StoreNextToPlay=FALSE\r\n");
    Cart master;
    master.marker = kubtest::kMaster;
    master.cuts = {1, 2, 3};
    master.currentCut = 1;
    writeCart(audio(), "5200", master);
    for (int n = 1; n <= 3; ++n) {
        Cart cut;
        cut.samples = kubtest::signal(kubtest::framesFor(0.2, 44100, 1), 1, n);
        writeCart(audio(), "5200-0" + std::to_string(n), cut);
    }
    for (int i = 0; i < 2; ++i) {
        send("5P52000");
        EXPECT_EQ(linesUntil(ee("5200-02", 0)),
                  (Lines{spLine("5200-02", "000:00", 0, "000:00", ""), eb("5200-02", 0), ee("5200-02", 0)}));
    }
}

TEST_F(Plays, AHaltSendsItsLinesAtOnceAndTheHaltedCutKeepsItsPlace) {
    start("", 1);
    Cart master;
    master.marker = kubtest::kMaster;
    master.cuts = {1, 2};
    writeCart(audio(), "5300", master);
    for (int n = 1; n <= 2; ++n) {
        Cart cut;
        // The first cut is long so that the halt arrives while it plays. The second only has to
        // exist, since a rotation that moved on would choose it.
        cut.samples = kubtest::signal(kubtest::framesFor(n == 1 ? 5.0 : 0.3, 44100, 1), 1, n);
        // The mark is held in whole blocks: 1378 blocks are 176384 frames or 3999 ms, which is why
        // the replies below show 000:03 and not 000:04.
        cut.auxBlocks = kubtest::blocksAt(4.0, 44100, 1);
        writeCart(audio(), "5300-0" + std::to_string(n), cut);
    }
    send("5P53001");
    ASSERT_EQ(client->readLine(10000), spLine("5300-01", "000:05", 1, "000:03", ""));
    send("5H1");
    // The SH line is the cut 5300-01, the stream 1 and three zeros run together. The mark has not
    // been reached yet, but the halt still sends EB before EE.
    EXPECT_EQ(linesUntil(ee("5300-01", 1)),
              (Lines{"6SH5300-011000\r\n", eb("5300-01", 1), ee("5300-01", 1)}));
    EXPECT_TRUE(engine.waitForLog("[ StopStream1 ] - Cart: 5300-01"));
    EXPECT_TRUE(engine.waitForLog("[ SendEBEEClosingMessage ] - Halt Requested: SH5300-011000"));
    // The halted cut plays again next time.
    send("5P53001");
    EXPECT_EQ(client->readLine(10000), spLine("5300-01", "000:05", 1, "000:03", ""));
    send("5H1");
    linesUntil(ee("5300-01", 1));
    // A halt of an idle stream sends nothing.
    send("5H1");
    EXPECT_TRUE(client->silentFor(300));
}

TEST_F(Plays, AStreamWithThreeActivePlayersIsBusy) {
    start("", 1);
    Cart cart;
    // Four seconds keep the first play going until the fourth request arrives; a shorter cart
    // might free a player and the stream would not be busy.
    cart.samples = kubtest::signal(kubtest::framesFor(4.0, 44100, 1), 1, 9);
    writeCart(audio(), "4000", cart);
    for (int i = 0; i < 3; ++i) {
        send("5P40002");
        EXPECT_EQ(client->readLine(10000), spLine("4000", "000:04", 2, "000:04", ""));
    }
    send("5P40002");
    EXPECT_EQ(linesUntil("6SP4000E02 2\r\n"), (Lines{"6SP4000E02 2\r\n"}));
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- Busy Sending SP4000E02 2"));
    EXPECT_TRUE(
        engine.waitForLog("[ DurnellMessagePumpMessage ]- PlayStream22  for " + audio() + "4000.kub"));
    // Each halt stops the earliest of them; every one closes with its own lines.
    for (int i = 0; i < 3; ++i) {
        // A halt stops one player and not the whole stream, so three are needed. The refused
        // fourth play has no lines of its own here.
        send("5H2");
        EXPECT_EQ(linesUntil(ee("4000", 2)), (Lines{"6SH40002000\r\n", eb("4000", 2), ee("4000", 2)}));
    }
    EXPECT_TRUE(engine.waitForLog("[ StopStream2 ] - Cart: 4000"));
}

TEST_F(Plays, RefusalsNameTheirCauseAndLeaveThePlayersFree) {
    const std::uint16_t today = kubtest::todayWord();
    start("EnforceCartDates=1\r\nTarnAudioDir2=" + alternate() + "\r\n");
    Cart good;
    good.samples = kubtest::signal(kubtest::framesFor(0.2, 44100, 1), 1, 1);
    Cart expired = good;
    expired.endDay = std::uint16_t(today - 1);
    writeCart(audio(), "3001", expired);
    Cart future = good;
    future.startDay = std::uint16_t(today + 1);
    writeCart(audio(), "3002", future);
    Cart todayOnly = good;
    // Both limits are inclusive: a cart that starts and ends today must still play, as 3003 does
    // after the refusals.
    todayOnly.startDay = todayOnly.endDay = today;
    writeCart(audio(), "3003", todayOnly);
    // Invalid in both folders: a corrupt file, a header without a kind marker. Invalid in the main
    // folder and missing in the alternate one: the alternate folder's answer counts.
    for (const std::string& folder : {audio(), alternate()})
        ASSERT_TRUE(kubtest::writeFile(folder + "3004.kub", std::string(3000, '\x5a')));
    Cart badMarker = good;
    badMarker.marker = 0x12345678;
    writeCart(audio(), "3005", badMarker);
    writeCart(alternate(), "3005", badMarker);
    writeCart(audio(), "3008", badMarker);
    Cart empty = good;
    empty.samples.clear();
    writeCart(audio(), "3006", empty);
    writeCart(alternate(), "3007", good); // in the alternate folder only

    // E99 stands for a date conflict, E98 for an invalid file and E05 for a cart that is missing
    // or has no audio. Carts 3001 and 3002 are missing in the alternate folder too, but unlike
    // 3008 they keep the answer of the main folder.
    const struct {
        std::string command, reply;
    } refused[] = {
        {"5P99990", "6SP9999E05 0\r\n"},
        {"5P30010", "6SP3001E99 0\r\n"},
        {"5P30021", "6SP3002E99 1\r\n"},
        {"5P30042", "6SP3004E98 2\r\n"},
        {"5P30051", "6SP3005E98 1\r\n"},
        {"5P30062", "6SP3006E05 2\r\n"},
        {"5P../.0", "6SP../.E05 0\r\n"},
        {"5P30080", "6SP3008E05 0\r\n"},
        {"5P9999L2", "6SP9999E05 2\r\n"},
        {"5P9999-012", "6SP9999-01E05 2\r\n"},
        {"5A\\nowhere\\99991", "6SP9999E05 1\r\n"},
    };
    for (const auto& r : refused) {
        send(r.command);
        EXPECT_EQ(linesUntil(r.reply), (Lines{r.reply})) << r.command;
    }
    // Comes after the refusals on purpose: they must not have left a player taken on stream 0.
    send("5P30030");
    EXPECT_EQ(linesUntil(ee("3003", 0)),
              (Lines{spLine("3003", "000:00", 0, "000:00", ""), eb("3003", 0), ee("3003", 0)}));
    send("5P30071");
    EXPECT_EQ(linesUntil(ee("3007", 1)),
              (Lines{spLine("3007", "000:00", 1, "000:00", ""), eb("3007", 1), ee("3007", 1)}));
    // A stream digit outside 0 to 2: the cart is found but nothing plays or answers.
    send("5P30033");
    EXPECT_TRUE(client->silentFor(400));

    const std::string p = "[ DurnellMessagePumpMessage ]- ";
    EXPECT_TRUE(engine.waitForLog(p + "CheckForAudioFile on Main Folder Failed for " + audio() +
                                  "9999.kub File Not Found"));
    EXPECT_TRUE(engine.waitForLog(p + "CheckForAudioFile on Alt Folder Failed for " + alternate() +
                                  "9999.kub File Not Found"));
    EXPECT_TRUE(engine.waitForLog(p + "CheckForAudioFile on Main Folder Failed for " + audio() +
                                  "3001.kub Date Conflict"));
    EXPECT_TRUE(engine.waitForLog(p + "CheckForAudioFile on Main Folder Failed for " + audio() +
                                  "3004.kub File not Valid or Corrupt"));
    EXPECT_TRUE(engine.waitForLog(p + "CheckForAudioFile on Main Folder Failed for " + audio() +
                                  "3007.kub File Not Found"));
    EXPECT_TRUE(engine.waitForLog(p + "Sending: SP9999E05 0"));
    EXPECT_TRUE(engine.waitForLog("[ GetFileToPlay ] - Invalid file sync found for:" + audio() + "3005.kub"));
    // The cart without samples passes the folder check and is refused only when the play is set
    // up, so its reply is logged by PlayAudioNew.
    EXPECT_TRUE(engine.waitForLog("[ PlayAudioNew ]- Sending: SP3006E05 2"));
    EXPECT_TRUE(engine.waitForLog(p + "PlayStream11 for " + alternate() + "3007.kub"));
}

TEST_F(Plays, TheFolderCommandPlaysFromTheFolderItNames) {
    start();
    const std::string other = engine.home() + "/other/";
    std::filesystem::create_directories(other);
    Cart cart;
    cart.samples = kubtest::signal(kubtest::framesFor(0.2, 44100, 1), 1, 6);
    cart.description = "Other";
    writeCart(other, "8001", cart);
    // The folder is sent with backslashes and a step up through "..", while the log line expected
    // below has the plain path of the other folder. This checks that both are resolved.
    std::string windows = engine.home() + "/audio/../other/";
    std::replace(windows.begin(), windows.end(), '/', '\\');
    send("5A" + windows + "80011");
    EXPECT_EQ(linesUntil(ee("8001", 1)),
              (Lines{spLine("8001", "000:00", 1, "000:00", "Other"), eb("8001", 1), ee("8001", 1)}));
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- PlayStream11 for " + other + "8001.kub"));
    // Not in the folder named (nor in the alternate one): no such cart.
    send("5A" + audio() + "80010");
    EXPECT_EQ(linesUntil("6SP8001E05 0\r\n"), (Lines{"6SP8001E05 0\r\n"}));
}

TEST_F(Plays, SilenceTrimStartsAtTheEndOfTheFirstChunkOfSoundAndShortensTheEndOfMessage) {
    start("SilenceTrim=1\r\n", 1);
    const int rate = 44100;
    const std::int64_t silence = 11025; // 250 ms: the sound begins 68 bytes into the 173rd chunk
    // The play starts at the end of that chunk: 173 * 256 bytes at 176400 a second, 251 ms.
    const std::int64_t trimMs = 251;
    // The start is kept in whole milliseconds, so it falls slightly before the end of the chunk:
    // 251 * 44100 / 1000 = 11069 frames, where 173 chunks would be 11072. The reply and the
    // captured samples are both reckoned from 11069.
    const std::int64_t trim = trimMs * rate / 1000;
    auto sound = kubtest::signal(kubtest::framesFor(1.0, rate, 2), 2, 3);
    Cart cart;
    cart.stereo = true;
    cart.samples.assign(std::size_t(silence * 2), 0);
    cart.samples.insert(cart.samples.end(), sound.begin(), sound.end());
    // Fills the last block, since 128 samples are 256 bytes. Without this the length taken from
    // the samples could differ from one counted in blocks.
    while (cart.samples.size() % 128)
        cart.samples.push_back(5);
    // The mark is stored from the start of the file and the trim is taken off it: about 1.1
    // seconds would show as 000:01, but less 251 ms it shows as 000:00.
    cart.auxBlocks = kubtest::blocksAt(1.1, rate, 2);
    writeCart(audio(), "9100", cart);
    send("5P91000");
    const std::int64_t totalFrames = std::int64_t(cart.samples.size() / 2);
    const std::int64_t auxFrames = std::int64_t(cart.auxBlocks) * 256 / 4;
    EXPECT_EQ(linesUntil(ee("9100", 0)), (Lines{spLine("9100", minSec((totalFrames - trim) * 1000 / rate), 0,
                                                       minSec((auxFrames - trim) * 1000 / rate), ""),
                                                eb("9100", 0), ee("9100", 0)}));
    EXPECT_TRUE(
        engine.waitForLog("[ PlayAudioNew ] - PCM File Start Trim : New Start Found at  [ 251 ms ]!"));
    kubtest::Wav wav;
    ASSERT_TRUE(capture(0, 1, wav));
    std::int64_t leading = 0;
    EXPECT_TRUE(samePlay(wav, 2, rate,
                         std::vector<std::int16_t>(cart.samples.begin() + trim * 2, cart.samples.end()),
                         &leading));
    EXPECT_LT(leading, silence / 2); // only the output's own start, not the cart's silence
}

TEST_F(Plays, AptXCartsAreRefusedOnEveryStreamWithoutTheDecoder) {
    // Must be set before the start, because a process gets its environment when it is launched.
    engine.env["DURNELL_APTX_LIBRARY"] = "/nonexistent/libnothing.so";
    start();
    Cart cart;
    cart.samples = kubtest::signal(kubtest::framesFor(0.2, 32000, 2), 2, 1);
    std::string bytes = kubtest::build(cart);
    // The coding is changed in the finished bytes, so the rest of the file stays an ordinary cart
    // and only this byte leads to the refusal.
    bytes[110] = char(0x66); // apt-X coding
    ASSERT_TRUE(kubtest::writeFile(audio() + "3100.kub", bytes));
    for (int stream = 0; stream < 3; ++stream) {
        send("5P3100" + std::to_string(stream));
        // The reply has the same E98 as an invalid file; only the log line tells that the decoder
        // is not available.
        const std::string line = "6SP3100E98 " + std::to_string(stream) + "\r\n";
        EXPECT_EQ(linesUntil(line), (Lines{line}));
    }
    EXPECT_TRUE(engine.waitForLog("[ DurnellMessagePumpMessage ]- APTX Compression Failed for " + audio() +
                                  "3100.kub APTX Not Available"));
}
