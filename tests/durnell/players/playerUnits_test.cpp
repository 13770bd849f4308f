// The players' small parts in this process: their text forms, the gain of a cart, the processing
// stage of a chain, and the file to play of the multi-cut carts.

#include "durnell/players/player.h"
#include "durnell/players/playerStages.h"
#include "durnell/players/playerTexts.h"
#include "durnell/players/playerTypes.h"
#include "durnell/shell/fileToPlay.h"
#include "durnell/shell/multiCutStore.h"
#include "kubCarts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace durnell;
using namespace durnell::players;

// Parts of a second are dropped, not rounded: 375854 ms is 6 min 15.854 s and reads 006:15.
// Negative times read as zero.
TEST(PlayerTexts, TimesAsRepliesAndTheLogWriteThem) {
    EXPECT_EQ(fMinSecText(0), "000:00");
    EXPECT_EQ(fMinSecText(-5), "000:00");
    EXPECT_EQ(fMinSecText(205000), "003:25");
    EXPECT_EQ(fMinSecText(375854), "006:15");
    EXPECT_EQ(fMinSecText(std::int64_t(999) * 60000 + 59999), "999:59");
    // Carts of 1000 minutes or more do not fit the six characters of the field.
    EXPECT_EQ(fMinSecText(std::int64_t(1000) * 60000), "999:59");
    EXPECT_EQ(fMinSecText(std::int64_t(5000) * 60000), "999:59");
    EXPECT_EQ(fHourMinSecText(0), "00:00:00");
    EXPECT_EQ(fHourMinSecText(3723999), "01:02:03");
    // The outputs start at 1, so a split that left them untouched would not give the sum of 0
    // expected below.
    int m = 1, s = 1, z = 1;
    pSplitMilliseconds(0, m, s, z);
    EXPECT_EQ(m + s + z, 0);
    // 125432 = 2 * 60000 + 5 * 1000 + 432.
    pSplitMilliseconds(125432, m, s, z);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(z, 432);
}

// From byte 1 up, each step lowers the gain by a quarter of a dB: (25 - 255) / 4 = -57.5. Byte 0
// and negative values count as 0 dB. The volume is 16384 * 10^(dB / 20) with the master gain and
// the cart's gain added, rounded to the nearest number: 6 dB gives 32690.
TEST(PlayerTexts, GainBytesAndTheMasterGainGiveTheVolume) {
    EXPECT_EQ(fGainByteToDb(0), 0.0);
    EXPECT_EQ(fGainByteToDb(-3), 0.0);
    EXPECT_EQ(fGainByteToDb(1), 6.0);
    EXPECT_EQ(fGainByteToDb(25), 0.0);
    EXPECT_EQ(fGainByteToDb(255), -57.5);
    EXPECT_EQ(fCartVolume(0, 0), 16384);
    EXPECT_EQ(fCartVolume(0, 25), 16384);
    EXPECT_EQ(fCartVolume(0, 1), 32690);
    // 6 dB of master gain and 6 dB from the byte would give about 65227.
    EXPECT_EQ(fCartVolume(6, 1), 32768); // held at the volume stage's limit
    EXPECT_EQ(fCartVolume(-6, 25), 8211);
    EXPECT_EQ(fCartVolume(0, 255), 22);
}

// These expectations fix the text byte for byte, including the spaces, the empty brackets and the
// closing CR LF of the reply lines.
TEST(PlayerTexts, CartNamesDatesAndDescriptions) {
    EXPECT_EQ(fCartNameFromPath("/audio/1234-05.kub"), "1234-05");
    EXPECT_EQ(fCartNameFromPath("C:\\audio\\1234.kub"), "1234");
    EXPECT_EQ(fCartNameFromPath("1234.kub"), "1234");
    // The only dot belongs to the folder, so there is no extension to end the name and the result
    // is empty.
    EXPECT_EQ(fCartNameFromPath("/audio.d/1234"), "");
    // Day 0 is 366 days after 30 December 1899, the same base that kubtest::todayWord uses.
    EXPECT_EQ(fKubDayText(0), "12/31/1900");
    EXPECT_EQ(fKubDayText(1), "1/1/1901");
    // The escape ends at 01 because J is not a hexadecimal digit. Control characters turn into
    // spaces, and the text is held to the 26 characters that the header field has.
    EXPECT_EQ(fCleanDescription("Morning\x01Jingle\tNews"), "Morning Jingle News");
    EXPECT_EQ(fCleanDescription(QString(40, 'x')), QString(26, 'x'));
    EXPECT_EQ(fPlayReplyLine("1234", "003:25", 1, "003:10", "Morning Jingle"),
              "6SP1234000003:25 1 [003:10] [] [Morning Jingle] []\r\n");
    EXPECT_EQ(fPlayReplyLine("9999", "000:05", 2, "000:05", ""), "6SP9999000000:05 2 [000:05] [] [] []\r\n");
    // A refusal carries its code in the place where an accepted play has 000 after the cart
    // number.
    EXPECT_EQ(fRefusalLine("1234", "E05", 1), "6SP1234E05 1\r\n");
    EXPECT_EQ(fShLine("1234", 2), "6SH12342000\r\n");
    const QString idle[6] = {"-------", "000:00", "-------", "000:00", "-------", "000:00"};
    EXPECT_EQ(fStatusLine(idle), "6ST-------000:00-------000:00-------000:00\r\n");
    EXPECT_EQ(fWaveOutName(1), "WaveOut");
    EXPECT_EQ(fWaveOutName(12), "WaveOut12");
    EXPECT_EQ(fStopStreamName(0), "StopStream");
    EXPECT_EQ(fStopStreamName(2), "StopStream2");
}

namespace {

// A source of numbered 16-bit samples, most significant byte first.
class Counter : public audio::TMMDSPComponent {
public:
    bool PublishesOutput() const override { return true; }
    // Each sample's value is its position in the source, so a test can read from any value which
    // sample arrived. The count carries on from one load to the next, and more turns false with
    // the load that hands over the last sample.
    void BufferLoad(audio::TMMWaveHdr& h, bool& more) override {
        const std::uint32_t n = std::min<std::uint32_t>(h.dwBufferLength / 2, total - next);
        for (std::uint32_t i = 0; i < n; ++i, ++next) {
            h.lpData[2 * i] = std::uint8_t(next >> 8);
            h.lpData[2 * i + 1] = std::uint8_t(next & 0xFF);
        }
        h.dwBytesRecorded = 2 * n;
        more = next < total;
    }
    std::uint32_t next = 0, total = 1000;
};

// Runs one load of the stage and joins the bytes least significant first. PCM that the stage has
// put in output order reads as the counter's own values, while bytes it passed unchanged read
// swapped.
std::vector<std::int16_t> pull(TPlayerProcessing& stage, bool& more, std::uint32_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    audio::TMMWaveHdr h;
    h.lpData = data.data();
    h.dwBufferLength = bytes;
    more = false;
    stage.BufferLoad(h, more);
    std::vector<std::int16_t> out(h.dwBytesRecorded / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return out;
}

} // namespace

TEST(PlayerProcessing, PcmLeavesInOutputOrderAndThePlayEndsAtItsFrameCount) {
    Counter source;
    TPlayerProcessing stage;
    stage.SetInput(&source);
    // Stereo frames of 4 bytes; the header allows 150 frames of the 500 the source holds.
    stage.SetPlay(encPCM, 4, 150);
    bool more = false;
    auto first = pull(stage, more, 512);
    ASSERT_EQ(first.size(), 256u);
    EXPECT_TRUE(more);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[255], 255);
    auto second = pull(stage, more, 512);
    EXPECT_EQ(second.size(), 44u); // 22 frames to the limit
    EXPECT_FALSE(more);
    EXPECT_EQ(second.back(), 299);
    EXPECT_EQ(stage.DeliveredFrames(), 150u);
    // Once the limit is reached the stage gives nothing more, although the source still has
    // samples.
    EXPECT_TRUE(pull(stage, more, 512).empty());
    EXPECT_FALSE(more);
    // MPEG audio passes unchanged; without a limit the source's end ends the play.
    source.next = 0;
    source.total = 10;
    // A new SetPlay starts the same stage afresh after a play that ended; the 0 stands for no
    // frame limit.
    stage.SetPlay(encMPEG, 2, 0);
    auto raw = pull(stage, more, 512);
    ASSERT_EQ(raw.size(), 10u);
    // Sample 1 is stored as 00 01, which pull reads as 0x0100.
    EXPECT_EQ(raw[1], 0x0100); // still most significant byte first
    EXPECT_FALSE(more);
    stage.SetInput(nullptr);
}

// ---- the file to play

class FileToPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store.pCreateMultiCutStore(TMultiCutStore::kInitialCapacity);
        // Full day number from 30 December 1899, as the resolver's Today gives it; header day
        // words are 366 less. It is taken once, so a test that runs past midnight keeps one date.
        today = kubtest::todayWord() + 366;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const kubtest::Cart& c) {
        // A failed assertion here leaves only this helper; the test that called it goes on, with
        // the failure recorded.
        ASSERT_TRUE(kubtest::writeFile(path(name).toStdString(), kubtest::build(c)));
    }
    kubtest::Cart cut(int seed) {
        kubtest::Cart c;
        // 128 mono frames fill exactly one block of 256 bytes.
        c.samples = kubtest::signal(128, 1, seed);
        return c;
    }
    // A master holds no audio of its own, only the header with its cut list.
    kubtest::Cart master(std::vector<std::int8_t> cuts, std::int8_t current) {
        kubtest::Cart m;
        m.marker = kubtest::kMaster;
        m.cuts = std::move(cuts);
        m.currentCut = current;
        return m;
    }
    // Every call makes a new resolver, so a rotation that lasts from one play to the next has to
    // be kept in store. The Today function captures the fixture and must not outlive it.
    TFileToPlay resolver(bool storeNextToPlay, bool enforce = false) {
        TFileToPlay f(store);
        f.StoreNextToPlay = storeNextToPlay;
        f.EnforceCartDates = enforce;
        f.Today = [this] { return today; };
        return f;
    }

    QTemporaryDir dir;
    TMultiCutStore store;
    int today = 0;
};

// Error 1 means that no file was found; error 2 means that the file is there but cannot serve as a
// cart, through its extension or its kind marker.
TEST_F(FileToPlayTest, SingleCartsAreTheirOwnFileAndBadOnesSayWhy) {
    write("1234.kub", cut(1));
    int error = 0;
    EXPECT_EQ(resolver(true).GetFileToPlay(path("1234.kub"), error), path("1234.kub"));
    EXPECT_EQ(error, 0);
    // Found without regard to case, as on the station's folders.
    write("ABCD.KUB", cut(2));
    // The path that comes back has the spelling on the disk, not the one asked for.
    EXPECT_EQ(resolver(true).GetFileToPlay(path("abcd.kub"), error), path("ABCD.KUB"));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(resolver(true).GetFileToPlay(path("9999.kub"), error), "");
    EXPECT_EQ(error, 1);
    ASSERT_TRUE(kubtest::writeFile(path("1235.wav").toStdString(), kubtest::build(cut(3))));
    // Cleared so that the code checked next can only come from this call.
    error = 0;
    EXPECT_EQ(resolver(true).GetFileToPlay(path("1235.wav"), error), "");
    EXPECT_EQ(error, 2);
    kubtest::Cart noKind = cut(4);
    noKind.marker = 0;
    write("1236.kub", noKind);
    error = 0;
    EXPECT_EQ(resolver(true).GetFileToPlay(path("1236.kub"), error), "");
    EXPECT_EQ(error, 2);
    // A version 1.4 header keeps its kind marker in its extension.
    kubtest::Cart v14 = cut(5);
    v14.version = "Kub File Version 1.4";
    v14.marker = 0;
    std::string bytes = kubtest::build(v14);
    // The extension starts at byte 256, so the marker lands in bytes 2044 to 2047, the last four
    // of the 2048-byte header, least significant byte first.
    for (int i = 0; i < 4; ++i)
        bytes[std::size_t(256 + 1788 + i)] = char((kubtest::kSingle >> (8 * i)) & 0xFF);
    ASSERT_TRUE(kubtest::writeFile(path("1237.kub").toStdString(), bytes));
    error = 0;
    EXPECT_EQ(resolver(true).GetFileToPlay(path("1237.kub"), error), path("1237.kub"));
    EXPECT_EQ(error, 0);
}

TEST_F(FileToPlayTest, AMasterPlaysOneOfItsExistingCuts) {
    write("1234-02.kub", cut(2));
    write("1234-03.kub", cut(3));
    // Cut 1 has no file. Without the store the header's current cut steers the choice: 1 gives cut
    // 3 although cut 2 exists, and 5 lies past the list and finds nothing. With the store the same
    // 5 still gives the first existing cut.
    struct {
        std::int8_t current;
        bool store;
        QString file;
        int error;
    } cases[] = {
        {1, false, "1234-03.kub", 0}, {0, false, "1234-02.kub", 0}, {5, false, "", 1},
        {5, true, "1234-02.kub", 0},  {-3, false, "", 2},
    };
    for (const auto& c : cases) {
        // A fresh store for each case, so that no position left by the case before decides the
        // result.
        store.pCreateMultiCutStore(TMultiCutStore::kInitialCapacity);
        write("1234.kub", master({1, 2, 3}, c.current));
        int error = 0;
        EXPECT_EQ(resolver(c.store).GetFileToPlay(path("1234.kub"), error),
                  c.file.isEmpty() ? "" : path(c.file))
            << int(c.current) << c.store;
        EXPECT_EQ(error, c.error) << int(c.current) << c.store;
    }
    // No existing cut at all.
    write("5555.kub", master({1, 2}, 0));
    int error = 0;
    EXPECT_EQ(resolver(true).GetFileToPlay(path("5555.kub"), error), "");
    EXPECT_EQ(error, 1);
}

TEST_F(FileToPlayTest, TheRotationSkipsCutsOutOfDateAndMovesOnAfterEachPlay) {
    kubtest::Cart old = cut(1);
    // The last valid day was yesterday, as a header day word.
    old.endDay = std::uint16_t(today - 366 - 1);
    write("7000-01.kub", old);
    write("7000-02.kub", cut(2));
    write("7000-03.kub", cut(3));
    write("7000.kub", master({1, 2, 3}, 0));
    int error = 0;
    // Dates enforced: the expired first cut is passed over, and the next play goes on from the
    // cut that played.
    EXPECT_EQ(resolver(true, true).GetFileToPlay(path("7000.kub"), error), path("7000-02.kub"));
    // The pointer moves only through this call, which names the cut that played, without its
    // extension.
    store.IncrementMultiCutCartPointer(path("7000-02"));
    EXPECT_EQ(resolver(true, true).GetFileToPlay(path("7000.kub"), error), path("7000-03.kub"));
    store.IncrementMultiCutCartPointer(path("7000-03"));
    // After cut 3 the rotation wraps round to cut 1, which has expired, and so reaches cut 2
    // again.
    EXPECT_EQ(resolver(true, true).GetFileToPlay(path("7000.kub"), error), path("7000-02.kub"));
    EXPECT_EQ(error, 0);
    // Dates not enforced: every existing cut is valid.
    store.IncrementMultiCutCartPointer(path("7000-02"));
    EXPECT_EQ(resolver(true, false).GetFileToPlay(path("7000.kub"), error), path("7000-03.kub"));
    store.IncrementMultiCutCartPointer(path("7000-03"));
    // The same wrap now stops at cut 1, since its date no longer counts.
    EXPECT_EQ(resolver(true, false).GetFileToPlay(path("7000.kub"), error), path("7000-01.kub"));
    // All the plays of 7000 shared a single entry in the store.
    EXPECT_EQ(store.Count(), 1);
    // A cart's start and end on today both count as valid.
    kubtest::Cart todayOnly = cut(4);
    todayOnly.startDay = todayOnly.endDay = std::uint16_t(today - 366);
    EXPECT_TRUE(resolver(true, true).CheckCartDate(fReadKubHeader(path("7000-02.kub"))));
    write("7001.kub", todayOnly);
    EXPECT_TRUE(resolver(true, true).CheckCartDate(fReadKubHeader(path("7001.kub"))));
    EXPECT_FALSE(resolver(true, true).CheckCartDate(fReadKubHeader(path("7000-01.kub"))));
}

// The audio is searched in chunks of 256 bytes, and the start is the end of the chunk with the
// first sound, in whole milliseconds rounded down. Mono is timed at 4 bytes a frame as well: sound
// at byte 600 lies in the chunk that ends at 768, and 768 / 176400 s gives 4 ms, where 2 bytes a
// frame would give 8.
TEST(PlayerProcessing, TheSilenceTrimStartsAtTheEndOfTheChunkWhereSoundBegins) {
    QTemporaryDir dir;
    const struct {
        int channels;
        int rate;
        int soundAt;       // byte of the first sample above the level, from the data's start
        std::uint8_t high; // its bytes, most significant first
        std::uint8_t low;
        std::uint64_t frames; // the frames looked at
        std::int64_t startMs;
    } cases[] = {
        {2, 44100, 3 * 256 + 10, 0x01, 0x00, 4000, 5}, // the fourth chunk: 1024 / 176400 s
        {2, 44100, 0, 0x40, 0x00, 4000, 1},            // the first chunk: 256 / 176400 s
        {1, 44100, 600, 0x01, 0x00, 4000, 4},          // mono counts 4 bytes a frame too
        {2, 48000, 44100, 0xFF, 0xFE, 20000, 230},     // a negative sample, mid-chunk 173
        {2, 44100, 700, 0x00, 0x02, 4000, 4},          // magnitude 2 is above the level (chunk 3)
        {2, 44100, 700, 0x00, 0x01, 4000, -1},         // magnitude 1 is not
        {2, 44100, 3000, 0x01, 0x00, 500, -1},         // sound past the frames looked at
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string bytes(256, '\0'); // the Kub header
        // Long enough to hold the sound at byte 44100, the furthest of the cases.
        std::string data(16000 + 44100, '\0');
        data[std::size_t(c.soundAt)] = char(c.high);
        data[std::size_t(c.soundAt + 1)] = char(c.low);
        bytes += data;
        const QString path = dir.filePath(QString::number(++n) + ".kub");
        ASSERT_TRUE(kubtest::writeFile(path.toStdString(), bytes));
        EXPECT_EQ(fSilenceTrimStartMs(path, 256, c.channels, c.rate, c.frames), c.startMs)
            << c.channels << " " << c.rate << " " << c.soundAt;
    }
    // A file that cannot be read gives -1, the same answer as audio without any sound.
    EXPECT_EQ(fSilenceTrimStartMs(dir.filePath("missing.kub"), 256, 2, 44100, 100), -1);
}
