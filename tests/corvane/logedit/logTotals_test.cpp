// Hour totals, estimated air times, load-directive totals and inventory lengths.
#include "corvane/logedit/logTotals.h"

#include "logEditFixtures.h"

#include <gtest/gtest.h>

using namespace logedit;
using namespace logfix;
using formats::TRiboLogArray;

namespace {

// A log array from lines, as the play-log component would load it.
TRiboLogArray logOf(const QByteArray& bytes) {
    TRiboLogArray log;
    // A line is 69 bytes: the type at 0, the time at 1 to 4 and the body from 5 on. The condition
    // admits whole lines only, so a shorter remainder at the end is dropped instead of being read
    // past the buffer.
    for (int at = 0; at + 69 <= bytes.size(); at += 69) {
        formats::TRiboLogRec rec;
        const char* p = bytes.constData() + at;
        rec.LineType = p[0];
        std::memcpy(rec.LogTime.data(), p + 1, 4);
        std::memcpy(rec.Body.data(), p + 5, 61);
        rec.LineEnd = {'\r', '\n'};
        // The ID is the record's index, counted from 0, so the information line that opens most of
        // these logs is record 0.
        rec.RecordID = int(log.size());
        log.push_back(rec);
    }
    return log;
}

// SchedTime is a fraction of a day. Rounding to whole seconds hides the floating-point error of
// the division: 0.375 gives 32400, which is 09:00:00.
int schedSecs(const formats::TRiboLogRec& rec) {
    return int(std::lround(rec.SchedTime * 86400));
}

} // namespace

// The last two digits are seconds and those before them minutes, after blanks at either end are
// dropped: "00330" is 3 * 60 + 30 = 210. Seconds above 59 are accepted, so "00075" is 75. One or
// two digits alone are too short to hold a minute, and a colon or a sign makes the field no
// number.
TEST(LogTotals, LengthFieldsReadAsMinutesAndSeconds) {
    struct Case {
        const char* field;
        TLengthField result;
        int seconds;
    } cases[] = {
        {"00330", TLengthField::Valid, 210},    {"0330 ", TLengthField::Valid, 210},
        {" 330 ", TLengthField::Valid, 210},    {"12000", TLengthField::Valid, 7200},
        {"00075", TLengthField::Valid, 75},     {"12:30", TLengthField::NotANumber, 0},
        {"     ", TLengthField::NotANumber, 0}, {"-0330", TLengthField::NotANumber, 0},
        {"   30", TLengthField::TooShort, 0},   {"    5", TLengthField::TooShort, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that a rejected field also writes its result: the caller gets 0 and
        // not its old value.
        int secs = -1;
        EXPECT_EQ(readLengthField(c.field, secs), c.result) << c.field;
        EXPECT_EQ(secs, c.seconds) << c.field;
    }
}

// Ties go to the even second: 21050 is 210.5 and becomes 210, 21150 is 211.5 and becomes 212. One
// hundredth above the tie, 21051, rounds up as usual to 211.
TEST(LogTotals, InventoryLengthsRoundHalvesToEven) {
    const std::pair<int, int> cases[] = {{21049, 210}, {21050, 210}, {21150, 212}, {21051, 211},
                                         {50, 0},      {150, 2},     {250, 2},     {0, 0}};
    for (auto [cs, secs] : cases)
        EXPECT_EQ(roundCentisecondsToSeconds(cs), secs) << cs;

    const double day = platform::EncodeDate(2024, 3, 5);
    formats::TRiboInvArray inv = {invRec("1001", "A", 3050, day, day), invRec("ABCD", "B", 3150, day, day)};
    // 3050 hundredths are 30.5 seconds, which go down to the even 30; the 3150 of the next cart
    // are 31.5 and go up to 32. An unknown cart and a null inventory both give 0.
    EXPECT_EQ(fGetInvCartLength(&inv, "1001"), 30);
    EXPECT_EQ(fGetInvCartLength(&inv, "abcd"), 32); // the totals look carts up in lower case
    EXPECT_EQ(fGetInvCartLength(&inv, "9999"), 0);
    EXPECT_EQ(fGetInvCartLength(&inv, "****"), 0);
    EXPECT_EQ(fGetInvCartLength(nullptr, "1001"), 0);
}

// The clock restarts at the full hour whenever a cart's hour differs from that of the cart before
// it, and the hour's total restarts with it. Notes and load directives take the current clock but
// neither restart nor advance it.
TEST(LogTotals, HoursResetTheRunningClockAndKeepTheirLastRun) {
    TRiboLogArray log =
        logOf(info() + note("0855", "BEFORE THE HOUR") +
              cart("0900", "00", "1001", "A", "00330") + // 09:00:00, runs 3:30
              cart("0900", "01", "1002", "B", "20000") + // 200 minutes: the hour overruns
              loadDirective("0905", "LR", "00100", "BREAK") +
              cart("1000", "00", "1003", "C", "00100") + // the clock restarts at 10:00:00
              playCart("1000", "00030", "3001", "JING", "P", "PC", "1") +
              cart("0900", "00", "1004", "D", "00045") + // 09 again: its last run counts
              cart("0900", "01", "1005", "E", "12:30") + // counts nothing
              cart("0900", "02", "1006", "F", "0330") +
              line('c', "0900", body({{1, ":03"}, {4, "1007"}, {34, "00015"}}))); // lower case counts

    const THourTotals totals = computeHourTotals(log, {});
    // The first run of hour 9, 210 + 12000 seconds, is gone because the hour came up again after
    // hour 10. The "12:30" cart adds nothing.
    EXPECT_EQ(totals.seconds[9], 45 + 210 + 15);
    // A play-cart directive adds its length like a cart: 60 for cart 1003 and 30 for the
    // directive.
    EXPECT_EQ(totals.seconds[10], 60 + 30);
    for (int h : {0, 8, 11, 23})
        EXPECT_EQ(totals.seconds[size_t(h)], 0) << h;

    // Start times of records 1 to 10. The note before the first cart gets 0; the load directive
    // gets 32400 + 210 + 12000 = 44610, past 10:00:00, yet the next cart goes back to 36000.
    // Records 8 and 9 share 32445 since the unreadable length between them moves nothing.
    const int expected[] = {0, 32400, 32610, 44610, 36000, 36060, 32400, 32445, 32445, 32655};
    ASSERT_EQ(log.size(), std::size(expected) + 1);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_EQ(schedSecs(log[i]), expected[i - 1]) << "record " << i;
    EXPECT_EQ(log[0].SchedTime, 0); // the information record is left alone
}

TEST(LogTotals, ALogWithoutCartsShowsEmptyHoursAndZeroAirTimes) {
    TRiboLogArray log = logOf(info() + note("0600", "NOTE") + loadDirective("0700", "LS", "00100", "X") +
                              title("0800", "SHOW", "06000", "PROG") + blank("0900"));
    // A nonzero start value makes it visible that the run writes 0 to these records rather than
    // skipping them.
    for (auto& rec : log)
        rec.SchedTime = 0.5;
    const THourTotals totals = computeHourTotals(log, {});
    for (int s : totals.seconds)
        EXPECT_EQ(s, 0);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_EQ(log[i].SchedTime, 0) << i;
}

TEST(LogTotals, HoursOutsideTheDayNeverReachALine) {
    TRiboLogArray log =
        logOf(info() + cart("2300", "00", "1001", "A", "00500") + cart("2500", "00", "1002", "B", "00100") +
              cart("ab00", "00", "1003", "C", "00100") + cart("9900", "00", "1004", "D", "00100") +
              cart("2359", "00", "1005", "E", "00100"));
    const THourTotals totals = computeHourTotals(log, {});
    // The carts in between have other hours, so the one at 23:59 opens a new run: its 60 seconds
    // replace the 300 of the first cart.
    EXPECT_EQ(totals.seconds[23], 60); // its last run
    // Hour 25 must not be folded into hour 1, nor the unreadable hour counted in hour 0.
    for (int h = 0; h < 23; ++h)
        EXPECT_EQ(totals.seconds[size_t(h)], 0) << h;
    // 25:00:00 is one day and 01:00:00; an hour that is no number restarts the clock at 0.
    EXPECT_NEAR(log[2].SchedTime, 1 + 3600.0 / 86400, 1e-9);
    EXPECT_EQ(schedSecs(log[3]), 0);
    // 99 hours are 356400 seconds: four days, 345600, and 10800 more.
    EXPECT_NEAR(log[4].SchedTime, 4 + 10800.0 / 86400, 1e-9);
}

TEST(LogTotals, TheRunningClockWrapsAtMidnight) {
    TRiboLogArray log =
        logOf(info() + cart("2300", "00", "1001", "A", "06000") + cart("2300", "01", "1002", "B", "00100") +
              cart("2300", "02", "1003", "C", "00100"));
    computeHourTotals(log, {});
    // 23:00:00 plus 60 minutes is 86400 seconds, which stays as it is. The next step reaches
    // 86460, is past the day and becomes 60.
    EXPECT_EQ(log[2].SchedTime, 1.0); // exactly midnight: one day
    EXPECT_EQ(schedSecs(log[3]), 60); // then 00:01:00
}

TEST(LogTotals, InventoryLengthsReplaceLogLengthsOfTheCartsTheyKnow) {
    const double day = platform::EncodeDate(2024, 3, 5);
    // In cart order, as the binary search needs it.
    formats::TRiboInvArray inv = {invRec("1001", "A", 6050, day, day), invRec("1003", "Z", 0, day, day),
                                  invRec("3001", "J", 1000, day, day)};
    TRiboLogArray log =
        logOf(info() + cart("0900", "00", "1001", "A", "00330") + // inventory: 60 s (60.5 to even)
              cart("0900", "01", "1002", "B", "00100") +          // missing: its log length
              cart("0900", "02", "1003", "Z", "00100") +          // inventory length 0: the log's
              cart("0900", "03", "1001", "A", "12:30") +          // an unreadable field counts nothing
              playCart("0900", "00030", "3001", "JING", "P", "PC", "1")); // 10 s
    // The inventory replaces 210 by 60 for the first cart and 30 by 10 for the directive. The
    // fourth cart is known too, but its unreadable log field is decided first, so it adds 0.
    EXPECT_EQ(computeHourTotals(log, {&inv, true}).seconds[9], 60 + 60 + 60 + 10);
    // Without the flag, or with the flag but no array, the log's own lengths count: 360 seconds.
    EXPECT_EQ(computeHourTotals(log, {&inv, false}).seconds[9], 210 + 60 + 60 + 30);
    EXPECT_EQ(computeHourTotals(log, {nullptr, true}).seconds[9], 210 + 60 + 60 + 30);
}

TEST(LogTotals, LoadDirectiveTotalsSumTheCartsThatFollow) {
    const double day = platform::EncodeDate(2024, 3, 5);
    formats::TRiboInvArray inv = {invRec("2001", "A", 12000, day, day)};
    TRiboLogArray log =
        logOf(info() + loadDirective("0900", "LR", "00300", "BREAK") +
              cart("0900", "00", "2001", "A", "00330") + cart("0900", "01", "2002", "B", "00045") +
              line('c', "0900", body({{4, "2003"}, {34, "00100"}})) + note("0901", "STOP") +
              cart("0901", "00", "2004", "C", "00100") + loadDirective("0902", "ls", "00100", "NEXT") +
              loadDirective("0903", "LP", "00100", "LAST") + loadDirective("0904", "LP", "00100", "END"));
    QString total;
    ASSERT_TRUE(fCalcStopSetLength(log, 1, {}, total));
    // The sum runs from the record after the directive to the first one that is no cart: 210 + 45
    // + 60 = 315 seconds. The note ends it, so cart 2004 behind the note is not included.
    EXPECT_EQ(total, "00:05:15");
    // The result is also stored in the directive as five digits, minutes then seconds: 315 becomes
    // "00515".
    EXPECT_EQ(log[1].bodyBytes(56, 60), "00515");
    EXPECT_EQ(log[1].bodyBytes(27, 31), "BREAK"); // nothing else of the record changes

    ASSERT_TRUE(fCalcStopSetLength(log, 1, {&inv, true}, total));
    // Cart 2001 now counts 120 seconds instead of 210: 120 + 45 + 60 = 225.
    EXPECT_EQ(total, "00:03:45");

    // A directive followed by a directive totals 0; the last record is not summed or stored.
    ASSERT_TRUE(fCalcStopSetLength(log, 8, {}, total));
    EXPECT_EQ(total, "00:00:00");
    EXPECT_EQ(log[8].bodyBytes(56, 60), "00000");
    // The copy of the whole record proves that the refused call stores nothing, not even a zero
    // total.
    const QByteArray before = log[9].toBytes();
    EXPECT_FALSE(fCalcStopSetLength(log, 9, {}, total));
    // The text is cleared, so the total of the call before cannot be taken for this one's.
    EXPECT_TRUE(total.isEmpty());
    EXPECT_EQ(log[9].toBytes(), before);
    EXPECT_FALSE(fCalcStopSetLength(log, 42, {}, total));

    // All load directives of a log, in either letter case of the code.
    pUpdateLoadDirectiveLengths(&log, {});
    // Record 7 carries its code as "ls" and started with "00100", so the zeros show it was
    // rewritten.
    EXPECT_EQ(log[7].bodyBytes(56, 60), "00000");
    EXPECT_EQ(log[8].bodyBytes(56, 60), "00000");
    pUpdateLoadDirectiveLengths(nullptr, {});
}

TEST(LogTotals, TimesFormatAsHoursMinutesSeconds) {
    EXPECT_EQ(secsToHms(0), "00:00:00");
    EXPECT_EQ(secsToHms(3725), "01:02:05");
    // Hours run on past 24 and are not folded into days.
    EXPECT_EQ(secsToHms(90000), "25:00:00");
    EXPECT_EQ(hmsToSecs("01:02:05"), 3725);
    // -1 marks text that is no full time, as 0 is a valid result for midnight.
    EXPECT_EQ(hmsToSecs(""), -1);
    EXPECT_EQ(hmsToSecs("1:2"), -1);
}
