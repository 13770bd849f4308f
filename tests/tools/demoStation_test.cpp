// The demo station generator: a station is generated in a temporary folder and read back with the
// programs' own units (play-log component, inventory, Kub header class, settings files, stations)
// and with the mpg123 decoder.
#include "tools/demoStation.h"

#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"
#include "common/formats/pvRibo_Kub_Hdr_Class.h"
#include "common/scan/kubScanResults.h"
#include "common/settings/iniEditor.h"
#include "common/settings/stations.h"
#include "demoTestSupport.h"
#include "durnell/shell/IniValues.h"
#include "durnell/shell/Tarnfuncs.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "tools/demoLogs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>

using namespace demo;
using formats::TKubHeaderClass;
using formats::TpvRiboGenLog;
using formats::TRiboLogArray;
using formats::TRiboLogRec;
namespace kubhdr = formats::kubhdr;

namespace {

// A start that is not on a whole minute: one minute later is 10:24:17, and the next whole minute,
// 10:25, is the first element time that the tests expect in today's log.
const QDateTime Start(QDate(2024, 3, 5), QTime(10, 23, 17));

// The base options of both fixtures. The tests repeat these values as literals (ports 5411 and
// 6011, log dates 030524 and 030624, lengths of 2 to 3 seconds), so a change here has to be
// carried into them.
DemoStationOptions testOptions(const QString& folder) {
    DemoStationOptions o;
    o.folder = folder;
    o.carts = 8; // one of every format
    o.minSeconds = 2;
    o.maxSeconds = 3;
    o.listenPort = 5411;
    o.xfrPort = 6011;
    o.nullOutput = true;
    o.start = Start;
    o.seed = 7;
    return o;
}

// The rate of 16-bit PCM in whole kbit/s: 48000 * 16 is 768 per channel. At 44100 Hz one channel
// is 705.6 and two are 1411.2, both cut down, so stereo is 1411 and not twice 705.
int expectedPcmKbps(const CartFormat& f) {
    return f.sampleRate == 48000 ? 768 * f.channels : (f.channels == 2 ? 1411 : 705);
}

bool isCartLine(const TRiboLogRec& r) {
    return TpvRiboGenLog::fGetItemType(r) == formats::litAudio;
}

// Elements that the component complains about are appended to loadErrors and do not fail the test
// here; the caller decides. Only a log that cannot be loaded at all is reported, and the possibly
// empty log is still returned.
TRiboLogArray loadLog(const QString& file, QStringList& loadErrors) {
    TpvRiboGenLog genLog;
    genLog.OnLogLoadError = [&](QObject*, const QStringList& list) { loadErrors << list; };
    TRiboLogArray log;
    EXPECT_TRUE(genLog.fLoadLog(file, log, 500000)) << file.toStdString();
    return log;
}

// The estimated air times that the main program's hour totals store in every record before it
// looks for the first Next-To-Play: carts and play-cart directives from the start of their hour
// on, one after the other; every other element the running time (0 before the first cart).
void setEstimatedAirTimes(TRiboLogArray& log) {
    int hour = 0, running = 0;
    // Element 0 is the log's information record, not something that airs, so it keeps its time.
    for (std::size_t i = 1; i < log.size(); ++i) {
        TRiboLogRec& r = log[i];
        const char type = char(std::toupper(r.LineType));
        const bool counted = type == 'C' || (type == 'D' && r.bodyField(1, 2).toUpper() == "PC");
        if (counted) {
            const int h = r.logTimeText().left(2).toInt();
            // The first counted element of a new hour restarts the running time at the top of that
            // hour. A first cart logged at 1025 therefore gets 36000 s, 10:00:00, which is earlier
            // than its log time. In hour 0 nothing restarts, and the count simply begins at 0.
            if (h != hour) {
                hour = h;
                running = h * 3600;
            }
        }
        // Stored as a fraction of a day, 36000 s being 0.41667. It is set before the element's own
        // length is added, so it is the time the element starts.
        r.SchedTime = running / 86400.0;
        if (counted) {
            const QString len = r.bodyField(34, 38).trimmed();
            running += len.left(len.size() - 2).toInt() * 60 + len.right(2).toInt();
            // Past midnight the time wraps around; exactly 86400 is kept and gives the fraction 1.
            if (running > 86400)
                running -= 86400;
        }
    }
}

// Next-To-Play as the main program sets it at start-up from the clock: the first element timed
// at or after the time of day (index 1 when there is none), then the first playable element
// from there on.
int startUpNextToPlay(const TRiboLogArray& log, int secondsOfDay) {
    TpvRiboGenLog genLog;
    int index = -1;
    // When no element is timed at or after the clock, the search restarts at the first element
    // behind the information record, so a log that lies wholly in the past is played from its top.
    if (!genLog.fFindSchedTime(log, secondsOfDay, index))
        index = 1;
    // Notes and directives are passed over. The result is -1 when no cart follows, which no test
    // accepts as a position.
    for (std::size_t i = std::size_t(index); i < log.size(); ++i)
        if (isCartLine(log[i]))
            return int(i);
    return -1;
}

} // namespace

// Generates a single station for the whole suite and shares it through static members, so the
// eight carts are made only once. The tests must leave the station's files alone, because the
// others read the same ones in whatever order they run.
class DemoStationTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline DemoStation station;
    static inline QString error;
    static inline bool generated = false;

    static void SetUpTestSuite() {
        dir = std::make_unique<QTemporaryDir>();
        // The outcome is only stored here; SetUp() turns a failure into a failed test with the
        // generator's message.
        generated = fGenerateDemoStation(testOptions(dir->filePath("station")), station, error);
    }
    static void TearDownTestSuite() { dir.reset(); }
    // A failed assertion in SetUp() keeps the test body from running, so the bodies can use the
    // station without checking it again.
    void SetUp() override { ASSERT_TRUE(generated) << error.toStdString(); }

    // Finds a cart by its number, or gives nullptr. The pointer leads into station.carts and holds
    // as long as that list is not changed.
    const DemoCart* cart(const QString& number) const {
        for (const DemoCart& c : station.carts)
            if (c.cart == number)
                return &c;
        return nullptr;
    }
};

TEST_F(DemoStationTest, WritesTheStationFilesWhereTheProgramsLookForThem) {
    const QString f = dir->filePath("station");
    EXPECT_EQ(station.folder, f);
    for (const char* name : {"Corvane.ini", "Durnell.ini", "RBINVCV.DAT", "demo-station.json",
                             "Logs/030524S1.LOG", "Logs/030624S1.LOG"})
        EXPECT_TRUE(QFileInfo::exists(f + "/" + name)) << name;
    EXPECT_EQ(station.todayLog, f + "/Logs/030524S1.LOG");
    EXPECT_EQ(station.tomorrowLog, f + "/Logs/030624S1.LOG");
    ASSERT_EQ(station.carts.size(), 8u);
    // Hidden files are listed too, so a leftover dot file would break this comparison. The counts
    // below do the same for the other folders: two logs, and four files at the top.
    QStringList kubs = QDir(f + "/Audio").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(kubs, QStringList({"1001.Kub", "1002.Kub", "1003.Kub", "1004.Kub", "1005.Kub", "1006.Kub",
                                 "1007.Kub", "1008.Kub"}));
    // Nothing is left under a temporary name.
    EXPECT_EQ(QDir(f + "/Logs").entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(QDir(f).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(DemoStationTest, CartsTakeEveryFormatAndDistinctTones) {
    std::set<std::tuple<int, int, int>> formatsSeen;
    std::set<int> tones;
    for (const DemoCart& c : station.carts) {
        // Two codings, two sample rates and one or two channels make 2 * 2 * 2 = 8 combinations.
        // With eight carts, eight different entries mean that each combination occurs exactly
        // once.
        formatsSeen.insert({int(c.format.coding), c.format.sampleRate, c.format.channels});
        tones.insert(c.frequency);
        EXPECT_GE(c.seconds, 2);
        EXPECT_LE(c.seconds, 3);
        EXPECT_LE(c.description.size(), 24) << c.description;
        // The text names the cart's own tone, which ties the description found in logs and headers
        // to the sound that the audio tests measure.
        EXPECT_TRUE(c.description.startsWith(QString("Tone %1Hz ").arg(c.frequency))) << c.description;
    }
    EXPECT_EQ(formatsSeen.size(), 8u);
    EXPECT_EQ(tones.size(), 8u);
}

TEST_F(DemoStationTest, DayLogsLoadWithoutErrorsOrRepairs) {
    struct Case {
        QString file;
        QStringList order;
        QString firstTime;
        QString date;
    };
    // Today's log begins at the first whole minute after the lead, tomorrow's at midnight.
    // Everything else in the loop holds for both.
    for (const Case& c : {Case{station.todayLog, station.todayOrder, "1025", "03/05/2024"},
                          Case{station.tomorrowLog, station.tomorrowOrder, "0000", "03/06/2024"}}) {
        SCOPED_TRACE(c.file.toStdString());
        QStringList loadErrors;
        TRiboLogArray log = loadLog(c.file, loadErrors);
        EXPECT_TRUE(loadErrors.isEmpty()) << loadErrors.join('\n').toStdString();
        // Element 0, a top note, the directive over the first four carts, a note over the next
        // four and a closing note.
        ASSERT_EQ(log.size(), 1u + 1 + 1 + 4 + 1 + 4 + 1);

        TpvRiboGenLog genLog;
        // The repair functions change the log they are given, so they work on a copy. A
        // well-formed log comes out equal to the original with an empty report, and fResequenceLog
        // returns false for it.
        TRiboLogArray repaired = log;
        QStringList report;
        EXPECT_TRUE(genLog.fFixLogTimes(repaired, report, c.file));
        EXPECT_TRUE(report.isEmpty()) << report.join('\n').toStdString();
        EXPECT_FALSE(genLog.fResequenceLog(repaired, report)) << report.join('\n').toStdString();
        EXPECT_EQ(repaired, log);

        EXPECT_EQ(TpvRiboGenLog::fGetItemType(log[0]), formats::litInfo);
        EXPECT_EQ(log[0].bodyField(8, 35).trimmed(), "KDMO-FM");
        // Both column numbers are included: 36 to 42 are seven characters, exactly the length of
        // "cv2.2.0", so nothing is trimmed here.
        EXPECT_EQ(log[0].bodyField(36, 42), "cv2.2.0");
        EXPECT_EQ(log[1].logTimeText(), c.firstTime);
        EXPECT_EQ(log[1].bodyField(1, 24).trimmed(), "Demo log " + c.date);

        QStringList carts;
        int directives = 0, notes = 0;
        for (std::size_t i = 1; i < log.size(); ++i) {
            const TRiboLogRec& r = log[i];
            switch (TpvRiboGenLog::fGetItemType(r)) {
            case formats::litAudio: {
                carts << r.bodyField(4, 7);
                const DemoCart* dc = cart(r.bodyField(4, 7));
                // Stops the test before the lines below use a cart that the station does not have.
                ASSERT_NE(dc, nullptr);
                EXPECT_EQ(r.bodyField(8, 33).trimmed(), dc->description);
                // The log carries the whole seconds that were asked for, not the slightly longer
                // time measured from the audio blocks.
                EXPECT_EQ(TpvRiboGenLog::fLengthStrToSecs(r.bodyField(34, 38)), dc->seconds);
                break;
            }
            case formats::litDirective:
                ++directives;
                EXPECT_EQ(TpvRiboGenLog::fGetDirectiveType(r), formats::dtLoadOptional);
                EXPECT_EQ(TpvRiboGenLog::fGetDirectiveMark(r), formats::dmUnknown);
                break;
            case formats::litLogNote:
                ++notes;
                break;
            default:
                // An unexpected kind of element is recorded and the loop goes on, so one run names
                // all of them.
                ADD_FAILURE() << "unexpected element " << i << ": " << r.bodyText().toStdString();
            }
        }
        EXPECT_EQ(carts, c.order);
        EXPECT_EQ(directives, 1);
        EXPECT_EQ(notes, 3);
        // The 13 elements stand at fixed places: information 0, top note 1, directive 2, carts 3
        // to 6, note 7, carts 8 to 11 and closing note 12. That also gives the one directive and
        // three notes counted above.
        EXPECT_EQ(log[2].LineType, 'D');
        EXPECT_EQ(log[7].LineType, 'L');
        EXPECT_EQ(log[2].logTimeText(), log[3].logTimeText()); // a run takes the time above it
    }
    QStringList reversed = station.todayOrder;
    std::reverse(reversed.begin(), reversed.end());
    // Equality with the reversed list also shows that both days play the same carts, none missing
    // or doubled.
    EXPECT_EQ(station.tomorrowOrder, reversed);
}

// Today's log starts a whole minute at least the lead after the start, so that a main program
// started within the lead finds the log's first cart as Next-To-Play, with or without estimated
// air times; a log that would run past midnight starts at midnight, wholly before the clock.
TEST_F(DemoStationTest, NextToPlayStartsAtTheTopOfTodaysLog) {
    std::vector<const DemoCart*> order;
    for (const DemoCart& c : station.carts)
        order.push_back(&c);
    const int span = demoLogSpanMinutes(order);
    // Times around the edges: midnight itself, one second past it, and starts so late that the log
    // may no longer fit. From 10:58:59 the lead ends at 10:59:59, so the first whole minute,
    // 11:00, is already in the next hour.
    for (const QTime& start : {QTime(0, 0, 0), QTime(0, 0, 1), QTime(10, 23, 17), QTime(10, 58, 59),
                               QTime(12, 0, 0), QTime(23, 30, 0), QTime(23, 50, 30), QTime(23, 59, 59)}) {
        SCOPED_TRACE(start.toString().toStdString());
        const int first = demoLogFirstMinute(start, 60, span);
        const int startSecs = start.msecsSinceStartOfDay() / 1000;
        // A start at 00:00:00 must give at least minute 1, since 60 >= 0 + 60. Minute 0 is the
        // sign that the log did not fit, and it is accepted only when lead and span together pass
        // 23:59: from 23:59:59 that is 86459 s plus the span, against 86340.
        if (first > 0)
            EXPECT_GE(first * 60, startSecs + 60);
        else
            EXPECT_GT(startSecs + 60 + span * 60, 23 * 3600 + 59 * 60);
        TRiboLogArray log = buildDemoDayLog("KDMO-FM", "2.2.0", QDate(2024, 3, 5), order, first);
        // No element may be timed after 23:59, because a log covers a single day.
        EXPECT_LE(TpvRiboGenLog::fGetItemTime(log.back()), 23 * 3600 + 59 * 60);
        QStringList report;
        TRiboLogArray repaired = log;
        EXPECT_TRUE(TpvRiboGenLog().fFixLogTimes(repaired, report, "log"));
        EXPECT_TRUE(report.isEmpty()) << report.join('\n').toStdString();

        // The information record, the top note and the directive come first, at 0 to 2.
        const int firstCart = 3;
        ASSERT_TRUE(isCartLine(log[firstCart]));
        // All three waits are shorter than the 60 second lead, so the program is up before the
        // log's first minute.
        for (int wait : {0, 30, 59}) {
            // Keeps the clock inside the day: 23:59:59 plus 30 s would be 86429, which is no time
            // of day.
            const int now = std::min(startSecs + wait, 86399);
            EXPECT_EQ(startUpNextToPlay(log, now), firstCart) << "started " << wait << " s later";
            // Estimated on a copy, so that the next wait again starts with a log without estimated
            // times.
            TRiboLogArray estimated = log;
            setEstimatedAirTimes(estimated);
            EXPECT_EQ(startUpNextToPlay(estimated, now), firstCart)
                << "started " << wait << " s later, estimated air times";
        }
    }
}

TEST_F(DemoStationTest, InventoryListsEveryCartAsTheProgramsOwnScanWould) {
    formats::TpvRiboInventory component;
    formats::TRiboInvArray inv;
    ASSERT_TRUE(component.fGetTarnInventory(inv, station.inventoryFile));
    // The loop below uses one index for both lists, so a difference in size has to end the test
    // here.
    ASSERT_EQ(inv.size(), station.carts.size());
    const platform::TDateTime today = platform::EncodeDate(2024, 3, 5);
    for (std::size_t i = 0; i < inv.size(); ++i) {
        const DemoCart& c = station.carts[i];
        const formats::TRiboInvRec& r = inv[i];
        SCOPED_TRACE(c.cart.toStdString());
        EXPECT_EQ(r.cartText(), c.cart);
        EXPECT_EQ(r.descText(), c.description);
        EXPECT_EQ(r.logLenText(), QString::asprintf("00:%02d", c.seconds));
        // Length counts hundredths of a second: a cart of 3 s may lie between 291 and 309.
        EXPECT_NEAR(r.Length, c.seconds * 100, c.seconds + 6); // within 1% and the last block or frame
        EXPECT_EQ(r.AuxMark, r.Length);
        // A cart has to be valid on both days that have a log, yet its period must end within 400
        // days.
        EXPECT_TRUE(formats::TpvRiboInventory::ftarnValidDate(r.BegDate, r.EndDate, today));
        EXPECT_TRUE(formats::TpvRiboInventory::ftarnValidDate(r.BegDate, r.EndDate, today + 1));
        EXPECT_FALSE(formats::TpvRiboInventory::ftarnValidDate(r.BegDate, r.EndDate, today + 400));
        // The search has to return this very index, so no earlier entry may carry the same cart
        // number.
        EXPECT_EQ(formats::TpvRiboInventory::fFindInvCart(inv, c.cart), int(i));
    }

    // The inventory the program builds itself from the same audio folder is the same.
    std::vector<formats::TKubFileRec> recs;
    // Headers are read in the order of station.carts, the order in which the inventory lists them.
    for (const DemoCart& c : station.carts) {
        formats::TKubFileRec rec;
        ASSERT_TRUE(TKubHeaderClass::fReadFileHeader(c.fileName, rec));
        recs.push_back(rec);
    }
    TKubHeaderClass hc;
    formats::TRiboInvArray scanned;
    ASSERT_TRUE(scan::fToStdInventory(hc, recs, scanned, formats::AllNodes));
    // Whole records are compared, so the written inventory has to agree with a scan in every field
    // and in its order.
    EXPECT_EQ(scanned, inv);
}

TEST_F(DemoStationTest, KubHeadersReadBackWithLengthRateAndCoding) {
    const platform::TDateTime today = platform::EncodeDate(2024, 3, 5);
    for (const DemoCart& c : station.carts) {
        SCOPED_TRACE(c.description.toStdString());
        formats::TKubFileRec rec;
        QString why;
        ASSERT_TRUE(TKubHeaderClass::fReadFileHeader(c.fileName, rec, &why)) << why.toStdString();
        const formats::TKubMainHeader& h = rec.Header;
        EXPECT_EQ(rec.CartName, c.cart);
        EXPECT_EQ(rec.Kind, 'S');
        EXPECT_EQ(TKubHeaderClass::fGetHeaderVersion(h), 1.4);
        // The marker is looked up with both header parts at hand. In a version 1.3 file it stands
        // in the main header and the extension is empty, as a later test checks.
        EXPECT_EQ(TKubHeaderClass::fGetMarker(h, rec.HeaderExt), formats::KubMarkerSingle);
        const bool pcm = c.format.coding == CartCoding::Pcm;
        EXPECT_EQ(TKubHeaderClass::fGetEncoding(h), pcm ? 0 : 2);
        EXPECT_EQ(TKubHeaderClass::fGetSampleRateCode(h[kubhdr::RateFlags]),
                  c.format.sampleRate == 48000 ? 0 : 1);
        EXPECT_EQ(TKubHeaderClass::fIsStereo(h[kubhdr::FormatFlags]), c.format.channels == 2);
        // Layer II carts use fixed rates, 192 for stereo and 128 for mono, whatever the sample
        // rate. PCM rates follow from the format.
        const int kbps = pcm ? expectedPcmKbps(c.format) : (c.format.channels == 2 ? 192 : 128);
        EXPECT_EQ(TKubHeaderClass::fGetBitRate(h), kbps);
        // The engine's reader takes MPEG audio from a format byte with 0x08 and both width bits.
        const std::uint8_t format = h[kubhdr::FormatFlags];
        // All three conditions together mark MPEG audio: bits 1 and 2 clear, bit 3 set with bit 4
        // clear, and bits 5 and 6 both set. Comparing with !pcm also demands that a PCM cart fails
        // at least one of them.
        EXPECT_EQ((format & 0x06) == 0 && (format & 0x18) == 0x08 && (format & 0x60) == 0x60, !pcm);
        if (pcm) {
            EXPECT_EQ(TKubHeaderClass::fGetBitsPerSample(format), 16);
        }

        const std::uint32_t blocks = formats::getLE(h.data() + kubhdr::Blocks, 4);
        EXPECT_EQ(blocks, c.blocks);
        // The audio is a whole number of 256-byte blocks behind 2048 bytes of header. Two seconds
        // of mono at 44100 Hz are 176400 bytes, or 689.06 blocks, so at least 690 are needed and
        // the rest is padding.
        EXPECT_EQ(rec.FileSize, 2048 + qint64(blocks) * 256);
        // Blocks and whole kbit/s give only an approximate length: 690 blocks of 256 bytes are
        // 1413120 bits, which at 705 kbit/s last 2.004 s.
        const std::int64_t cs = TKubHeaderClass::fBlocksToCentisecs(blocks, kbps);
        EXPECT_EQ(cs, c.centisecs);
        EXPECT_NEAR(double(cs), c.seconds * 100.0, c.seconds + 6);

        // Reads a two-byte day number at the given header offset and turns it into a date.
        const auto day = [&](int off) {
            return TKubHeaderClass::fDayWordToDate(std::uint16_t(formats::getLE(h.data() + off, 2)));
        };
        // The period must cover today and tomorrow, or a cart could not play from both logs.
        EXPECT_LE(day(kubhdr::StartDay), today);
        EXPECT_GE(day(kubhdr::EndDay), today + 1);
        EXPECT_EQ(TKubHeaderClass::fGetDistributionSet(h), formats::AllNodes);

        formats::TKubDisplayRecord d;
        ASSERT_TRUE(TKubHeaderClass::fHeaderToDisplay(rec, d));
        EXPECT_EQ(d.Description, c.description);
        EXPECT_EQ(d.LogLength, QString::asprintf("00:%02d", c.seconds));
        EXPECT_EQ(d.FileType, pcm ? "PCM" : "MPEG 2");
        // The shorter rate is padded with blanks so that both texts are eight characters wide.
        EXPECT_EQ(d.SampleRate, c.format.sampleRate == 48000 ? "48   kHz" : "44.1 kHz");
        EXPECT_EQ(d.AnalogGain, "0");
    }
}

TEST_F(DemoStationTest, PcmCartsHoldTheirToneBigEndianFromByte2048) {
    int checked = 0;
    for (const DemoCart& c : station.carts) {
        if (c.format.coding != CartCoding::Pcm)
            continue;
        SCOPED_TRACE(c.description.toStdString());
        const QByteArray audio = demotest::readFile(c.fileName).mid(2048);
        // The frames of the tone alone, for example 3 * 48000 = 144000. The file may hold more,
        // because its last block is filled up.
        const auto frames = std::size_t(c.seconds) * std::size_t(c.format.sampleRate);
        // decodedFrames counts that padding as well. One frame is two bytes for each channel, so a
        // stereo frame takes four.
        EXPECT_EQ(c.decodedFrames, std::int64_t(audio.size() / (2 * c.format.channels)));
        for (int ch = 0; ch < c.format.channels; ++ch) {
            // The last argument asks for big-endian samples; the decoder's output in the next test
            // is read with false.
            const std::vector<int> s = demotest::channelSamples(audio, c.format.channels, ch, true);
            // Only the tone's own frames are measured, since the silence behind it would lower the
            // frequency found.
            EXPECT_NEAR(demotest::toneFrequency(s, c.format.sampleRate, frames), c.frequency,
                        c.frequency * 0.01);
            const int p = demotest::peak(s);
            // The peak must lie around 10000 of the 32767 that 16 bits can hold, which rules out
            // silence as well as clipping.
            EXPECT_GT(p, 9000);
            EXPECT_LT(p, 10500);
            // The padding after the tone is silence.
            for (std::size_t i = frames; i < s.size(); ++i)
                ASSERT_EQ(s[i], 0) << "frame " << i;
        }
        ++checked;
    }
    // Half of the eight formats are PCM. Without this count the test would also pass if every cart
    // were skipped.
    EXPECT_EQ(checked, 4);
}

TEST_F(DemoStationTest, Mp2CartsDecodeWithMpg123ToTheirLengthAndTone) {
    int checked = 0;
    for (const DemoCart& c : station.carts) {
        if (c.format.coding != CartCoding::Mp2)
            continue;
        SCOPED_TRACE(c.description.toStdString());
        // The engine reads the stream from byte 2048; so does the decoder here.
        const QString mp2 = dir->filePath(c.cart + ".mp2");
        {
            // The block ends the file's life, which closes it and writes out its data before
            // mpg123 opens it.
            QFile out(mp2);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(demotest::readFile(c.fileName).mid(2048));
        }
        QByteArray pcm;
        QString why;
        ASSERT_TRUE(demotest::mpg123Decode(mp2, pcm, why)) << why.toStdString();
        const std::int64_t frames = pcm.size() / (2 * c.format.channels);
        EXPECT_EQ(frames, c.decodedFrames);
        const double seconds = double(frames) / c.format.sampleRate;
        // Layer II codes whole frames of 1152 samples, with the encoder's delay in front.
        EXPECT_GE(seconds, c.seconds);
        // A frame of 1152 samples lasts 24 ms at 48000 Hz and 26 ms at 44100 Hz, so the limit
        // leaves room for about three extra frames.
        EXPECT_LT(seconds, c.seconds + 0.08);
        // The length from the header's blocks may differ from the decoded one by about two frames.
        EXPECT_NEAR(c.centisecs / 100.0, seconds, 0.06);
        // Only the first channel is measured.
        const std::vector<int> s = demotest::channelSamples(pcm, c.format.channels, 0, false);
        EXPECT_NEAR(demotest::toneFrequency(s, c.format.sampleRate), c.frequency, c.frequency * 0.01);
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

TEST_F(DemoStationTest, SettingsReadBackThroughTIniEditor) {
    using settings::TFileLocation;
    using settings::TIniEditor;
    const TIniEditor corvane(station.corvaneIni, TFileLocation::PathInFileName);
    const TIniEditor durnell(station.durnellIni, TFileLocation::PathInFileName);
    // Folder settings end in a slash, because a file name is appended to them directly.
    const QString audio = station.folder + "/Audio/";
    const QString logs = station.folder + "/Logs/";
    struct Key {
        const TIniEditor* ini;
        const char* section;
        const char* key;
        QString value;
    };
    // The audio folder, address and ports stand in both files and have to agree, as the two
    // programs share the carts and talk to each other over these ports.
    const Key keys[] = {
        {&corvane, "General", "LoadLogAtStartup", "True"},
        {&corvane, "General", "PlayLogOnStart", "True"},
        {&corvane, "General", "DefaultMode", "2"},
        {&corvane, "General", "AutoSegueAutoEnable", "True"},
        {&corvane, "General", "DefaultStation", "Demo Station"},
        {&corvane, "AudioPrefs", "AutoSegue", "True"},
        {&corvane, "AudioPrefs", "PlayThruDirectives", "True"},
        {&corvane, "Database", "UseRemoteServer", "False"},
        {&corvane, "Database", "AllowRemoteConnections", "False"},
        {&corvane, "TCPIP", "IPAddress", "127.0.0.1"},
        {&corvane, "TCPIP", "ListenPort", "5411"},
        {&corvane, "TCPIP", "XfrPort", "6011"},
        {&corvane, "Params", "TarnAudioDir", audio},
        {&corvane, "Params", "GenLocalInv", "False"},
        {&corvane, "Params", "OutPutDevName", "null"},
        {&corvane, "Params", "OutPutDevice", "0"},
        {&corvane, "Params", "OutPutDevice3", "0"},
        {&corvane, "Stations", "Count", "1"},
        {&corvane, "Stations", "StnName_00", "Demo Station"},
        {&corvane, "Stations", "StnID_00", "KDMO-FM"},
        {&corvane, "Stations", "StnNo_00", "1"},
        {&corvane, "Stations", "LogPath_00", logs},
        {&corvane, "Stations", "UseInv_00", "True"},
        {&corvane, "Stations", "InvFile_00", station.inventoryFile},
        {&durnell, "Params", "TarnAudioDir", audio},
        {&durnell, "Params", "OutPutDevice", "0"},
        {&durnell, "Params", "OutPutDevice2", "0"},
        {&durnell, "Params", "OutPutDevice3", "0"},
        {&durnell, "TCPIP", "IPAddress", "127.0.0.1"},
        {&durnell, "TCPIP", "ListenPort", "5411"},
        {&durnell, "TCPIP", "XfrPort", "6011"},
    };
    for (const Key& k : keys)
        EXPECT_EQ(k.ini->ReadStr(k.section, k.key, "<missing>"), k.value) << k.section << " " << k.key;
    // The same keys read by type: the text "True" has to be understood as a boolean and the digits
    // as numbers.
    EXPECT_TRUE(corvane.ReadBool("General", "LoadLogAtStartup", false));
    EXPECT_EQ(corvane.ReadInt("General", "DefaultMode", 0), 2);
    EXPECT_EQ(durnell.ReadInt("TCPIP", "ListenPort", 0), 5411);
    const QString guid = corvane.ReadStr("General", "DefaultStationGUID", "");
    // The default station is found by its GUID, so both sections must hold the same one. Its 38
    // characters are 32 hex digits, four hyphens and two braces.
    EXPECT_EQ(corvane.ReadStr("Stations", "StnGUID_00", ""), guid);
    EXPECT_TRUE(guid.startsWith('{') && guid.endsWith('}') && guid.size() == 38) << guid.toStdString();
}

// The engine's own readers: its settings record from "Durnell.ini" in its program folder, and its
// header reader on every cart (version, coding class, rate, length).
TEST_F(DemoStationTest, TheEngineReadsItsSettingsAndEveryCartHeader) {
    // The name of the home variable and the variable itself hold for the whole process. Both are
    // undone right after loading, so that later tests do not take this station for the program
    // folder.
    platform::setProgramHomeVariable("DURNELL_HOME");
    qputenv("DURNELL_HOME", station.folder.toLocal8Bit());
    QList<durnell::TIniValueError> errors;
    const durnell::IniValues v = durnell::fLoadIniValues(durnell::kConfigFileName, &errors);
    qunsetenv("DURNELL_HOME");
    platform::setProgramHomeVariable(nullptr);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(durnell::fAudioFolder(v.TarnAudioDir), station.audioFolder);
    EXPECT_EQ(v.OutPutDevice, 0);
    EXPECT_EQ(v.OutPutDevice2, 0);
    EXPECT_EQ(v.OutPutDevice3, 0);
    EXPECT_EQ(v.ListenPort, 5411);
    EXPECT_EQ(v.XfrPort, 6011);
    EXPECT_FALSE(v.EnforceCartDates);

    for (const DemoCart& c : station.carts) {
        SCOPED_TRACE(c.description.toStdString());
        // The engine asks for folder + cart + ".kub"; the file is found without regard to case.
        const QString file = platform::findFileNoCase(station.audioFolder, c.cart + ".kub");
        // The search asks for ".kub" and has to return the name as it is on disk, with ".Kub".
        EXPECT_EQ(file, c.fileName);
        EXPECT_EQ(durnell::fIsValidKubFile(file), durnell::kvKub14);
        const durnell::TKubMainHeader h = durnell::fReadKubHeader(file);
        const bool pcm = c.format.coding == CartCoding::Pcm;
        EXPECT_EQ(durnell::fGetFrameHeaderType(h), pcm ? durnell::kcPcm : durnell::kcMpeg);
        // The rate code sits in bits 3 and 4 of its byte: 0x08 gives code 1.
        EXPECT_EQ(durnell::fSampleRateFromCode((h[durnell::kubfield::SampleRate] >> 3) & 3),
                  c.format.sampleRate);
        const std::int64_t ms = durnell::fScale2048(
            std::int32_t(durnell::fHeaderLong(h, durnell::kubfield::LengthBlocks)), c.kbps);
        // The length is in milliseconds here, with the same tolerance as elsewhere, 1% and 60 ms:
        // 3 s may be off by 90.
        EXPECT_NEAR(double(ms), c.seconds * 1000.0, c.seconds * 10.0 + 60);
        // The header leaves this mark at 0, although the inventory made from the same files has
        // AuxMark equal to the length.
        EXPECT_EQ(durnell::fHeaderLong(h, durnell::kubfield::AuxMark), 0u);
    }
}

// The station as the main program reads it: its log folder and code name today's log file.
TEST_F(DemoStationTest, TheStationSectionNamesTodaysLogAndTheInventory) {
    // The data set is created first, then filled from the settings file and freed at the end, so
    // the next user starts without this station.
    settings::TGeneralDataSet& stations = settings::createStationsDataSet();
    settings::pLoadStationsInfo(station.corvaneIni);
    // Record 0 is dereferenced next, so the test must not go on with an empty list.
    ASSERT_EQ(stations.Count(), 1);
    const settings::TGeneralDataRecord& r = *stations.GetRecord(0);
    const QString code = settings::fStationNoToCode(r.text(settings::stnNo));
    EXPECT_EQ(code, "S1");
    // The log path is the folder, the date as month, day and year, and the code made from station
    // number 1, joined without separators. This works only because the folder ends in a slash.
    EXPECT_EQ(r.text(settings::stnLogPath) + "030524" + code + ".LOG", station.todayLog);
    EXPECT_TRUE(r.value(settings::stnUseInv).toBool());
    EXPECT_EQ(r.text(settings::stnInvFile), station.inventoryFile);
    settings::freeStationsDataSet();
}

TEST_F(DemoStationTest, ManifestNamesTheCartsInLogOrder) {
    const QJsonObject m = QJsonDocument::fromJson(demotest::readFile(station.manifestFile)).object();
    EXPECT_EQ(m["folder"].toString(), station.folder);
    EXPECT_EQ(m["todayLog"].toString(), station.todayLog);
    // The manifest writes the time with a colon, whereas the log stores the same minute as 1025.
    EXPECT_EQ(m["firstElementTime"].toString(), "10:25");
    EXPECT_EQ(m["listenPort"].toInt(), 5411);
    EXPECT_TRUE(m["nullOutput"].toBool());
    QStringList today;
    for (const QJsonValue& v : m["todayOrder"].toArray())
        today << v.toString();
    EXPECT_EQ(today, station.todayOrder);
    const QJsonArray carts = m["carts"].toArray();
    ASSERT_EQ(carts.size(), qsizetype(station.carts.size()));
    for (qsizetype i = 0; i < carts.size(); ++i) {
        const QJsonObject c = carts[i].toObject();
        // The carts array follows station.carts, so one index serves both; the order of play is in
        // todayOrder.
        const DemoCart& dc = station.carts[std::size_t(i)];
        EXPECT_EQ(c["cart"].toString(), dc.cart);
        EXPECT_EQ(c["frequency"].toInt(), dc.frequency);
        EXPECT_EQ(c["file"].toString(), dc.fileName);
        EXPECT_EQ(c["decodedFrames"].toInteger(), dc.decodedFrames);
    }
}

// ---- stations with other options

class DemoOptionsTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so every test here has an empty folder
    // of its own, unlike the shared station above.
    QTemporaryDir dir;
    DemoStation station;
    QString error;
};

TEST_F(DemoOptionsTest, WithoutNullEveryStreamPlaysToTheDefaultOutput) {
    DemoStationOptions o = testOptions(dir.filePath("s"));
    o.carts = 1;
    o.nullOutput = false;
    ASSERT_TRUE(fGenerateDemoStation(o, station, error)) << error.toStdString();
    const settings::TIniEditor durnell(station.durnellIni, settings::TFileLocation::PathInFileName);
    const settings::TIniEditor corvane(station.corvaneIni, settings::TFileLocation::PathInFileName);
    for (const char* key : {"OutPutDevice", "OutPutDevice2", "OutPutDevice3"}) {
        // Device -1 stands for the default output, and the fallback 99 would reveal a key that was
        // not written. Both programs' files have to say the same for all three streams.
        EXPECT_EQ(durnell.ReadInt("Params", key, 99), -1) << key;
        EXPECT_EQ(corvane.ReadInt("Params", key, 99), -1) << key;
    }
    EXPECT_EQ(corvane.ReadStr("Params", "OutPutDevName2", ""), "default");
}

TEST_F(DemoOptionsTest, KubVersion13KeepsTheMarkerInTheMainHeader) {
    DemoStationOptions o = testOptions(dir.filePath("s"));
    o.carts = 2;
    o.kubVersion = 1.3;
    ASSERT_TRUE(fGenerateDemoStation(o, station, error)) << error.toStdString();
    for (const DemoCart& c : station.carts) {
        formats::TKubFileRec rec;
        ASSERT_TRUE(TKubHeaderClass::fReadFileHeader(c.fileName, rec));
        EXPECT_EQ(TKubHeaderClass::fGetHeaderVersion(rec.Header), 1.3);
        // Reads the marker's four bytes from their place in the main header, not through
        // fGetMarker, because the place is what is being tested.
        EXPECT_EQ(formats::getLE(rec.Header.data() + kubhdr::Marker, 4), formats::KubMarkerSingle);
        EXPECT_EQ(rec.Kind, 'S');
        // An extension equal to a fresh one shows that nothing of the 1.4 layout was written,
        // while the audio still begins at byte 2048.
        EXPECT_EQ(rec.HeaderExt, formats::TKubHeaderExt{});
        EXPECT_EQ(rec.FileSize, 2048 + qint64(c.blocks) * 256);
    }
}

TEST_F(DemoOptionsTest, TheSameSeedGivesTheSameStationAnotherSeedOtherTones) {
    DemoStation again, other;
    DemoStationOptions o = testOptions(dir.filePath("a"));
    o.carts = 3;
    // A wider range than the shared options have, which gives the drawn lengths more room to
    // differ if the seed did not fix them.
    o.minSeconds = 1;
    o.maxSeconds = 6;
    ASSERT_TRUE(fGenerateDemoStation(o, station, error)) << error.toStdString();
    // Each station needs its own folder, as the generator refuses one that already has files.
    o.folder = dir.filePath("b");
    ASSERT_TRUE(fGenerateDemoStation(o, again, error)) << error.toStdString();
    o.folder = dir.filePath("c");
    o.seed = 8;
    ASSERT_TRUE(fGenerateDemoStation(o, other, error)) << error.toStdString();
    bool differs = false;
    for (std::size_t i = 0; i < station.carts.size(); ++i) {
        // The first 256 bytes of each file are left out of the comparison; the rest of the header
        // and all the audio must match byte for byte.
        EXPECT_EQ(demotest::readFile(station.carts[i].fileName).mid(256),
                  demotest::readFile(again.carts[i].fileName).mid(256));
        EXPECT_EQ(station.carts[i].seconds, again.carts[i].seconds);
        // One cart with another tone is enough; some tones may be the same under both seeds.
        differs = differs || station.carts[i].frequency != other.carts[i].frequency;
    }
    EXPECT_TRUE(differs);
    // The logs agree although the folders differ, so no path may get into them.
    EXPECT_EQ(demotest::readFile(station.todayLog), demotest::readFile(again.todayLog));
}

TEST_F(DemoOptionsTest, AFolderThatIsNotEmptyIsRefusedUnlessForced) {
    const QString folder = dir.filePath("busy");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The block closes the file, so its text is on disk before the generator looks at the
        // folder.
        QFile keep(folder + "/keep.txt");
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("operator's notes");
    }
    DemoStationOptions o = testOptions(folder);
    o.carts = 1;
    EXPECT_FALSE(fGenerateDemoStation(o, station, error));
    EXPECT_TRUE(error.contains("not empty")) << error.toStdString();
    // The message ends with the name of the function that refused.
    EXPECT_TRUE(error.endsWith("[prepareFolder]")) << error.toStdString();
    // The refusal has to come before anything is written, so the old file is still alone.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});

    o.force = true;
    ASSERT_TRUE(fGenerateDemoStation(o, station, error)) << error.toStdString();
    // Forcing adds the station to the folder and leaves files that are not its own untouched.
    EXPECT_EQ(demotest::readFile(folder + "/keep.txt"), "operator's notes");
    // Generating again over the station replaces its files.
    ASSERT_TRUE(fGenerateDemoStation(o, station, error)) << error.toStdString();
    // The second run has the same start date and so the same log names; a count above two would
    // mean that old or temporary files stayed behind.
    EXPECT_EQ(QDir(folder + "/Logs").entryList(QDir::Files).size(), 2);
}

// The settings keep paths as single-byte station text of at most 255 characters.
TEST_F(DemoOptionsTest, AFolderTheSettingsCannotHoldIsRefused) {
    // The Greek letter has no place in the single-byte text. The 250 letters are a valid file
    // name, but with the temporary folder in front of them the path is longer than 255 characters.
    for (const QString& folder :
         {dir.filePath(QString::fromUtf8("station-\u03A9")), dir.filePath(QString(250, 'x'))}) {
        DemoStationOptions o = testOptions(folder);
        o.carts = 1;
        EXPECT_FALSE(fGenerateDemoStation(o, station, error)) << folder;
        EXPECT_TRUE(error.contains("settings files")) << error;
        // The paths are checked before the folder is made, so a refusal leaves nothing behind.
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder;
    }
    // A Windows-1252 letter is fine.
    DemoStationOptions o = testOptions(dir.filePath(QString::fromUtf8("station-\u00E9")));
    o.carts = 1;
    ASSERT_TRUE(fGenerateDemoStation(o, station, error)) << error;
    // Reading the path back shows that the accented letter survives the way into the single-byte
    // file and out again.
    EXPECT_EQ(settings::TIniEditor(station.corvaneIni, settings::TFileLocation::PathInFileName)
                  .ReadStr("Stations", "LogPath_00", ""),
              station.logFolder);
}

TEST(DemoOptionsCheck, RefusesOptionsOutsideTheirRanges) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(DemoStationOptions&);
    };
    // Each case changes one thing, or two where they only make sense together, as in the range 9
    // to 3. Port 65536 is one above the highest possible, and 3601 is one second more than an
    // hour.
    const Case cases[] = {
        {"no carts", [](DemoStationOptions& o) { o.carts = 0; }},
        {"too many carts", [](DemoStationOptions& o) { o.carts = 1000; }},
        {"zero length", [](DemoStationOptions& o) { o.minSeconds = 0; }},
        {"range upside down", [](DemoStationOptions& o) { o.minSeconds = 9, o.maxSeconds = 3; }},
        {"too long", [](DemoStationOptions& o) { o.maxSeconds = 3601; }},
        {"port 0", [](DemoStationOptions& o) { o.listenPort = 0; }},
        {"port too high", [](DemoStationOptions& o) { o.xfrPort = 65536; }},
        {"same ports", [](DemoStationOptions& o) { o.xfrPort = o.listenPort; }},
        {"Kub version", [](DemoStationOptions& o) { o.kubVersion = 1.2; }},
        {"negative lead", [](DemoStationOptions& o) { o.leadSeconds = -1; }},
    };
    QString error;
    // The defaults must pass first; only then does a refusal below prove that the changed option
    // was the cause.
    EXPECT_TRUE(fCheckDemoOptions(DemoStationOptions{}, error)) << error.toStdString();
    for (const Case& c : cases) {
        DemoStationOptions o;
        c.change(o);
        // Emptied for every case, so that a message left by the one before cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(fCheckDemoOptions(o, error)) << c.what;
        EXPECT_TRUE(error.endsWith("[fCheckDemoOptions]")) << c.what;
    }
}
