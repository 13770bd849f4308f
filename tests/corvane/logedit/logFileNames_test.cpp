// Day-log file names: the date they carry, the record IDs it gives, station log names, the
// voice-track companion and a new log's information record.
#include "corvane/logedit/logFileNames.h"

#include <gtest/gtest.h>

using namespace logedit;

// The date is read as MMDDYY from the start of the base name, after either kind of path separator.
// Two-digit years split at 50: 49 gives 2049 and 50 gives 1950.
TEST(LogFileNames, DatesFromTheFirstSixCharacters) {
    struct Case {
        const char* name;
        bool valid;
        // The ID base is the day of the month times 100000, so day 05 gives 500000. A name without
        // a valid date gives 3200000, one step above day 31, so it matches no real day's base.
        int year, month, day, idBase;
    } cases[] = {
        {"/logs/030524S1.LOG", true, 2024, 3, 5, 500000},
        {"123149ZZ.LOG", true, 2049, 12, 31, 3100000},
        {"010150S1.LOG", true, 1950, 1, 1, 100000},
        {"C:\\LOGS\\070499AB.LOG", true, 1999, 7, 4, 400000},
        {"022924S1.LOG", true, 2024, 2, 29, 2900000},
        {"022923S1.LOG", false, 0, 0, 0, 3200000},
        {"133124S1.LOG", false, 0, 0, 0, 3200000},
        {"eml_S1.LOG", false, 0, 0, 0, 3200000},
        {"/logs/0305.LOG", false, 0, 0, 0, 3200000},
        {"03 524S1.LOG", false, 0, 0, 0, 3200000},
    };
    for (const Case& c : cases) {
        // Starting from -1 proves that a failed parse resets the date to 0 instead of leaving it
        // untouched.
        platform::TDateTime date = -1;
        EXPECT_EQ(fLogDateFromFileName(c.name, date), c.valid) << c.name;
        EXPECT_EQ(date, c.valid ? platform::EncodeDate(c.year, c.month, c.day) : 0) << c.name;
        EXPECT_EQ(fRecordIdBase(c.name), c.idBase) << c.name;
    }
}

TEST(LogFileNames, StationLogsAndCompanions) {
    const double day = platform::EncodeDate(2024, 3, 5);
    EXPECT_EQ(fLogFileName("/station/logs", day, "S1"), "/station/logs/030524S1.LOG");
    // Backslashes become slashes, and a trailing separator is not doubled.
    EXPECT_EQ(fLogFileName("C:\\LOGS\\", day, "ZZ"), "C:/LOGS/030524ZZ.LOG");
    EXPECT_EQ(fModFileName("/logs/030524S1.LOG"), "/logs/030524S1.MOD");
    EXPECT_EQ(fModFileName("/logs/030524S1"), "/logs/030524S1.MOD");
    // The dot in the directory name must not be taken for the start of an extension.
    EXPECT_EQ(fModFileName("/logs.d/030524S1"), "/logs.d/030524S1.MOD");
    EXPECT_EQ(formatCount(0), "");
    EXPECT_EQ(formatCount(999), "999");
    EXPECT_EQ(formatCount(1214), "1,214");
    EXPECT_EQ(formatCount(1234567), "1,234,567");
}

TEST(LogFileNames, TheInformationRecordOfANewLog) {
    const formats::TRiboLogRec rec = fNewLogInfoRecord("WXYZ-FM", "2.2.0");
    EXPECT_EQ(rec.LineType, 'I');
    EXPECT_EQ(rec.logTimeText(), "    ");
    // Body positions count from 1, so the station name starts at position 8, after seven blanks.
    EXPECT_EQ(rec.bodyField(1, 62), "       WXYZ-FM                     cv2.2.0                    ");
    EXPECT_EQ(rec.LineEnd[0], '\r');
    EXPECT_EQ(rec.LineEnd[1], '\n');
    EXPECT_EQ(rec.AiredOK, 0);
    EXPECT_EQ(rec.RecordID, 0);
    EXPECT_EQ(rec.TimeAired, 0);
    EXPECT_EQ(rec.SchedTime, 0);
    EXPECT_EQ(rec.titleText(), "");
}
