/*
 * Checks the conversions between calendar fields and a TDateTime, a double that counts days from
 * 30 December 1899 and holds the time of day as its fraction, and the text formatting built on
 * them. Dates and times are encoded apart and added, then decoded or formatted again. The clock
 * test puts a manual clock behind Date and GetTickCount for the length of a scope. Some tests
 * change state of the whole process, namely the environment and the shared format settings.
 */
#include "platform/clock.h"
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

TEST(DateTime, DayCountsMatchTheClassicType) {
    struct Case {
        int y, m, d;
        double days;
    } cases[] = {{1899, 12, 30, 0},    {1899, 12, 31, 1},     {1900, 1, 1, 2},      {1970, 1, 1, 25569},
                 {2000, 2, 29, 36585}, {2026, 12, 19, 46375}, {1600, 3, 1, -109511}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        DateParts p = DecodeDate(c.days);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
    // 2023 is no leap year. An invalid date encodes as 0.0, which is also the value of 30 December
    // 1899, so the result alone cannot tell the two apart.
    EXPECT_EQ(EncodeDate(2023, 2, 29), 0.0);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 19)), 7); // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 31)), 1); // a Sunday
}

TEST(DateTime, TimeOfDayRoundTrips) {
    // The last millisecond of the day is the hardest to bring back: adding the date costs the
    // fraction some precision, and a decoder that cut off instead of rounding could give 998.
    TDateTime t = EncodeTime(23, 59, 59, 999);
    TimeParts p = DecodeTime(EncodeDate(2024, 1, 1) + t);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.msec, 999);
    // A marker value: a rejected time must leave the output as it was.
    TDateTime bad = 5;
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, bad));
    EXPECT_EQ(bad, 5);
}

TEST(DateTime, FormatsAsTheStationExpects) {
    TDateTime dt = EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 42);
    // The letters mm depend on their neighbours: they give the month 03 in yyyy-mm-dd but the
    // minute 05 beside an hour or a second, as in hh:mm and mm:ss.
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd", "2026-03-07"},
        {"hh:nn:ss", "14:05:09"},
        {"yyyymmdd", "20260307"},
        {"dddd MMM dd, yyyy", "Saturday Mar 07, 2026"},
        {"h:nn:ss AM/PM", "2:05:09 PM"},
        {"h:nn:ss am/pm", "2:05:09 pm"},
        {"hh:mm", "14:05"},
        {"mm:ss", "05:09"},
        {"hh:nn:ss.zzz", "14:05:09.042"},
        {"m/d/yy", "3/7/26"},
        {"'at' h a/p", "at 2 p"},
        {"ddddd", "3/7/2026"},
        {"tt", "2:05:09 PM"},
        {"c", "3/7/2026 2:05:09 PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, dt).toStdString(), c.text) << c.format;
    // Hour 0 shows as 12 on the 12-hour clock.
    EXPECT_EQ(FormatDateTime("h:nn AMPM", EncodeTime(0, 30, 0, 0)).toStdString(), "12:30 AM");
}

TEST(DateTime, UnixSecondsAreLocalTime) {
    // With TZ set to UTC, and tzset making the C library take it up, local time equals UTC and the
    // expected values hold on any machine.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_DOUBLE_EQ(fromUnixSeconds(0), UnixDateDelta);
    EXPECT_EQ(toUnixSeconds(EncodeDate(2038, 1, 19) + EncodeTime(3, 14, 7, 0)), 2147483647LL);
}

TEST(Clock, ManualClockReplacesTheSystemClock) {
    // One second before midnight and 16 ms before the 32-bit tick count wraps, so a single advance
    // of 1000 ms crosses both: 1000 - 16 = 984, or 0x3D8.
    ManualClock manual(EncodeDate(2026, 11, 30) + EncodeTime(23, 59, 59, 0), 0xFFFFFFF0u);
    {
        ScopedClock scope(manual);
        EXPECT_DOUBLE_EQ(Date(), EncodeDate(2026, 11, 30));
        manual.advanceMs(1000);
        EXPECT_DOUBLE_EQ(Date(), EncodeDate(2026, 12, 1));
        EXPECT_EQ(GetTickCount(), 0x3D8u);
        EXPECT_EQ(tickDiff(0xFFFFFFF0u, GetTickCount()), 1000u);
    }
    // The scope has ended and the system clock is back; the check needs a machine whose date is
    // past 1 January 2026.
    EXPECT_GT(Date(), EncodeDate(2026, 1, 1));
}

TEST(DateTime, ShortDateTakesTheSystemOrderWithFullFields) {
    struct Case {
        const char* pattern; // the C library's date pattern of a locale
        // Written with '/' whatever the pattern uses; the real separator is returned beside it.
        const char* format;
        char separator;
    } cases[] = {
        {"%m/%d/%y", "mm/dd/yyyy", '/'},     // C and en_US
        {"%d/%m/%y", "dd/mm/yyyy", '/'},     // en_GB
        {"%d.%m.%Y", "dd/mm/yyyy", '.'},     // de_DE
        {"%Y-%m-%d", "yyyy/mm/dd", '-'},     // sv_SE
        {"%F", "yyyy/mm/dd", '-'},           // spelled as one conversion
        {"%D", "mm/dd/yyyy", '/'},           //
        {"%e/%-m/%Ey", "dd/mm/yyyy", '/'},   // modifiers and the space-padded day
        {"%Y年%m月%d日", "yyyy/mm/dd", '/'}, // ja_JP: no ASCII separator
        {"%d %b %Y", "dd/mm/yyyy", '/'},     // a month name, no separator
        {"", "mm/dd/yyyy", '/'},             // nothing to go by
        {"%H:%M", "mm/dd/yyyy", '/'},        // no date fields at all
    };
    for (const Case& c : cases) {
        const ShortDateOrder order = shortDateOrderOf(QString::fromUtf8(c.pattern));
        EXPECT_EQ(order.shortDateFormat.toStdString(), c.format) << c.pattern;
        EXPECT_EQ(order.dateSeparator, QChar(c.separator)) << c.pattern;
    }
    // The pattern's separator is what the short date shows.
    FormatSettings fs;
    const ShortDateOrder german = shortDateOrderOf("%d.%m.%Y");
    fs.shortDateFormat = german.shortDateFormat;
    fs.dateSeparator = german.dateSeparator;
    EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2026, 3, 7), fs).toStdString(), "07.03.2026");
}

TEST(DateTime, ProgramShortDateFollowsTheEnvironment) {
    // A copy, because useSystemShortDateOrder changes the shared settings and the last line has to
    // put them back for later tests.
    const FormatSettings saved = formatSettings();
    // LC_ALL overrides the other locale variables, so the machine's own locale cannot change the
    // result.
    ASSERT_EQ(setenv("LC_ALL", "C.UTF-8", 1), 0);
    useSystemShortDateOrder();
    EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 7)).toStdString(), "03/07/2026");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 12, 25) + EncodeTime(9, 0, 0, 0)).toStdString(),
              "12/25/2026 9:00:00 AM");
    formatSettings() = saved;
}
