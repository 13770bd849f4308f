/*
 * Checks the fixed byte layout of a log record and what is read out of it: the kind of a line,
 * directive codes and marks, its time and its length. Apart from the length texts, the cases start
 * as a text line that the shared fixtures turn into a record, so the column of each character
 * decides the result. Expected offsets and values are written out by hand, which makes a shifted
 * field fail here even when reading and writing agree with each other.
 */
#include "common/formats/RiboLogRec.h"
#include "common/formats/pvRiboGenLog.h"

#include "logFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace formats;
using fixtures::logLine;

using fixtures::recordOfLine;

TEST(RiboLogRec, PackedLayoutAtItsOffsets) {
    TRiboLogRec r = recordOfLine(logLine('C', "1030", fixtures::cartBody("05", "AB12", "DESC", "00330")));
    r.LineEnd = {'\r', '\n'};
    r.AiredOK = 1;
    r.setTitleText("Title");
    r.setArtistText(QString(50, 'x')); // cut to the field's 40 characters
    r.RecordID = -2;
    r.TimeAired = 45000.5;
    r.SchedTime = 1.25;

    const QByteArray b = r.toBytes();
    ASSERT_EQ(b.size(), 172);
    EXPECT_EQ(b[0], 'C');
    EXPECT_EQ(b.mid(1, 4), "1030");
    EXPECT_EQ(b.mid(5, 3), ":05");
    EXPECT_EQ(b.mid(8, 4), "AB12");
    EXPECT_EQ(b.mid(67, 2), "\r\n");
    EXPECT_EQ(b[69], 1);
    // A counted text starts with its length byte: 5 at offset 70, then the text from 71. The field
    // is 41 bytes long, so the artist's begins at 111.
    EXPECT_EQ(b[70], 5);
    EXPECT_EQ(b.mid(71, 5), "Title");
    EXPECT_EQ(quint8(b[111]), 40);
    EXPECT_EQ(b.mid(152, 4), QByteArray("\xFE\xFF\xFF\xFF", 4));
    double d = 0;
    std::memcpy(&d, b.constData() + 156, 8); // the test host is little-endian
    EXPECT_EQ(d, 45000.5);
    std::memcpy(&d, b.constData() + 164, 8);
    EXPECT_EQ(d, 1.25);

    // Every byte survives a read and a write, the unused bytes of the counted texts included.
    QByteArray noisy = b;
    noisy[70 + 30] = 'z';
    noisy[111] = char(200); // a corrupt length byte reads as 40 characters
    TRiboLogRec back = TRiboLogRec::fromBytes(noisy.constData());
    EXPECT_EQ(back.toBytes(), noisy);
    EXPECT_EQ(back.artistText().size(), 40);
}

TEST(RiboLogRec, KindsFromTheTypeLetter) {
    struct Case {
        char letter;
        const char* cartField;
        TRiboLogItemType kind;
    };
    const Case cases[] = {
        {'I', "    ", litInfo},      {'b', "    ", litBlank},     {'C', "AB12", litAudio},
        {'c', "AB12", litAudio},     {'C', "****", litOpenAvail}, {'c', "****", litOpenAvail},
        {'D', "    ", litDirective}, {'d', "    ", litDirective}, {'L', "    ", litLogNote},
        {'p', "    ", litProgTitle}, {'X', "    ", litUnknown},   {' ', "    ", litUnknown},
    };
    for (const Case& c : cases) {
        // The three characters ":00" put the cart field in body columns 4 to 7. Stars there turn
        // an audio line into an open avail, and the case of the letter does not matter.
        TRiboLogRec r = recordOfLine(logLine(c.letter, "1000", QByteArray(":00") + c.cartField));
        EXPECT_EQ(TpvRiboGenLog::fGetItemType(r), c.kind) << c.letter << c.cartField;
    }
    EXPECT_STREQ(RiboLogItemTypeNames[litOpenAvail], "Open Avail");
    EXPECT_STREQ(RiboLogItemTypeNames[litUnknown], "Unknown");
}

TEST(RiboLogRec, DirectiveCodesAndMarks) {
    struct Case {
        char letter;
        QByteArray body;
        TRiboDirectiveType code;
        TRiboDirectiveMark mark;
    };
    auto body = [](const char* code, const char* text) {
        // Padding the code to 26 columns puts the first character of the text in column 27, which
        // is looked at first for the mark. "$" there gives dmCastOff; "$" further on, as in "xRUN
        // $5", gives dmLoadWindowValue.
        return QByteArray(code).leftJustified(26, ' ') + QByteArray(text);
    };
    const Case cases[] = {
        {'D', body("PV01", "$CASTOFF"), dtExecFunction, dmCastOff},
        {'D', body("xf01", "xRUN $5"), dtExecFunction, dmLoadWindowValue},
        {'D', body("LW01", "~ABOUT"), dtLoadWindow, dmTimeApprox},
        {'D', body("LP00330", "^STOP"), dtLoadPlay, dmSuspendAuto},
        {'D', body("LR00330", ":30"), dtLoadRequired, dmTimeOffset},
        {'D', body("LS00330", "!SYNC"), dtLoadOptional, dmHardSync},
        {'D', body("PC00330AB12", "@GO"), dtPlayCart, dmResumeAuto},
        {'D', body("ZZ", "plain"), dtUnknown, dmUnknown},
        {'D', body("LW", "~TEXT $1"), dtLoadWindow, dmTimeApprox}, // column 27 decides first
        {'d', body("PV01", "$CASTOFF"), dtUnknown, dmUnknown},     // only an upper-case "D"
        {'L', body("PV01", "$X"), dtUnknown, dmUnknown},
    };
    for (const Case& c : cases) {
        TRiboLogRec r = recordOfLine(logLine(c.letter, "1000", c.body));
        EXPECT_EQ(TpvRiboGenLog::fGetDirectiveType(r), c.code) << c.body.constData();
        EXPECT_EQ(TpvRiboGenLog::fGetDirectiveMark(r), c.mark) << c.body.constData();
    }
    EXPECT_STREQ(RiboDirectiveTypeNames[dtExecFunction], "Execute Function");
    EXPECT_STREQ(RiboDirectiveMarkNames[dmLoadWindowValue], "Load Window Value");
}

TEST(RiboLogRec, ElementTime) {
    auto dir = [](const char* hhmm, const char* text) {
        return recordOfLine(logLine('D', hhmm, QByteArray("LW01").leftJustified(26, ' ') + text));
    };
    // The result is in seconds since midnight: 37800 for 10:30 plus the 15 after the colon in
    // column 27. Without the colon the digits are plain text; with it, a text that is no number
    // means no time at all, -1.
    EXPECT_EQ(TpvRiboGenLog::fGetItemTime(dir("1030", ":15 OFFSET")), 10 * 3600 + 30 * 60 + 15);
    EXPECT_EQ(TpvRiboGenLog::fGetItemTime(dir("1030", ":xx")), -1);
    EXPECT_EQ(TpvRiboGenLog::fGetItemTime(dir("1030", "~15")), 10 * 3600 + 30 * 60);
    EXPECT_EQ(TpvRiboGenLog::fGetItemTime(recordOfLine(logLine('L', "2359", "NOTE"))), 86340);
    EXPECT_EQ(TpvRiboGenLog::fGetItemTime(recordOfLine(logLine('L', "2400", "NOTE"))), -1);
    EXPECT_EQ(TpvRiboGenLog::fGetItemTime(recordOfLine(logLine('L', "1260", "NOTE"))), -1);
    EXPECT_EQ(TpvRiboGenLog::fGetItemTime(recordOfLine(logLine('L', "ab12", "NOTE"))), -1);
}

TEST(RiboLogRec, LengthTexts) {
    struct Case {
        const char* text;
        int secs;
    };
    // The last two digits are seconds and the rest minutes, so "330" is 3 x 60 + 30 = 210 and
    // "99959" is 999 x 60 + 59 = 59999. Without a separator, "12" is too short and "123456" too
    // long, and both give 0.
    const Case cases[] = {
        {"00330", 210},
        {"0330", 210},
        {"3:30", 210},
        {"003:30", 210},
        {"330", 210},
        {" 00330 ", 210},
        {"00099", 99}, // seconds above 59 carry one minute
        {"99959", 59999},
        {"1.30", 90},
        {"", 0},
        {"12", 0},
        {"123456", 0},
        // The rule reads "12:5x" as 12 minutes and a seconds part that is no number (0 seconds).
        {"12:5x", 720},
        {"-1:00", -1}, // no valid time
    };
    for (const Case& c : cases)
        EXPECT_EQ(TpvRiboGenLog::fLengthStrToSecs(c.text), c.secs) << c.text;

    // The way back takes seconds, not a digit text: 330 seconds are 5 minutes 30. Three digits of
    // minutes end at 59999 seconds, so 60000 falls back to "00000", as does a negative value.
    EXPECT_EQ(TpvRiboGenLog::fSecsToLengthStr(330), "00530");
    EXPECT_EQ(TpvRiboGenLog::fSecsToLengthStr(0), "00000");
    EXPECT_EQ(TpvRiboGenLog::fSecsToLengthStr(59999), "99959");
    EXPECT_EQ(TpvRiboGenLog::fSecsToLengthStr(60000), "00000");
    EXPECT_EQ(TpvRiboGenLog::fSecsToLengthStr(-1), "00000");
}
