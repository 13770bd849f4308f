// Insert, delete and move, and the element searches.
#include "common/formats/pvRiboGenLog.h"

#include "logFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace formats;
using namespace fixtures;

namespace {

// The text goes into body columns 1 to 61, so a one-letter text such as "A" lands in column 1,
// which is the column order() reads back.
TRiboLogRec note(const char* text) {
    TRiboLogRec r;
    r.LineType = 'L';
    r.setLogTime("1000");
    r.setBodyField(1, 61, text);
    return r;
}

// Joins body column 1 of the elements in array order, so one string comparison checks content,
// order and count together: abcd() gives "ABCD".
QString order(const TRiboLogArray& log) {
    QString s;
    for (const TRiboLogRec& r : log)
        s += r.bodyField(1, 1);
    return s;
}

TRiboLogArray abcd() {
    return {note("A"), note("B"), note("C"), note("D")};
}

} // namespace

// The checks run on one log and build on each other. After a refused call the log is compared
// again, since a failure must leave the array as it was and put a text starting with "Error: "
// into msg.
TEST(LogEdit, InsertAndDelete) {
    TpvRiboGenLog g;
    TRiboLogArray log = abcd();
    QString msg;
    ASSERT_TRUE(g.fInsertLogItem(log, note("X"), msg, 1));
    EXPECT_EQ(order(log), "AXBCD");
    EXPECT_EQ(msg, "Insertion at index 1 successful.");
    ASSERT_TRUE(g.fInsertLogItem(log, note("Y"), msg, 40)); // at or beyond the count: appended
    EXPECT_EQ(order(log), "AXBCDY");
    EXPECT_FALSE(g.fInsertLogItem(log, note("Z"), msg, -1));
    EXPECT_TRUE(msg.startsWith("Error: "));
    EXPECT_EQ(order(log), "AXBCDY");

    ASSERT_TRUE(g.fDeleteLogItem(log, 0, msg));
    EXPECT_EQ(msg, "Deletion at index 0 successful.");
    EXPECT_EQ(order(log), "XBCDY");
    // After the first deletion five elements remain, at 0 to 4. Index 5 equals the count and is
    // the first one refused here, although inserting at or beyond the count appends.
    EXPECT_FALSE(g.fDeleteLogItem(log, 5, msg));
    EXPECT_TRUE(msg.startsWith("Error: "));
    EXPECT_EQ(order(log), "XBCDY");
}

// A move to a distant place shows as an insertion before the destination followed by a deletion of
// the old element. For destination 0 and source 3, "ABCD" becomes "DABCD", which pushes the old D
// to index 4, hence "Deletion at index 4" and "DABC". For destination 3 and source 0 the old A
// stays at 0, and the result is "BCAD". Neighbours need their own path: inserting B before C and
// deleting the old B would change nothing.
TEST(LogEdit, MoveBetweenAnyTwoPlaces) {
    struct Case {
        int destination, source;
        const char* result;
        const char* message;
    };
    const Case cases[] = {
        {2, 1, "ACBD", ""}, // neighbours are exchanged
        {0, 1, "BACD", ""},
        {3, 0, "BCAD", "Deletion at index 0 successful."},
        {0, 3, "DABC", "Deletion at index 4 successful."},
        {4, 1, "ACDB", "Deletion at index 1 successful."}, // the count: to the end
        {4, 3, "ABCD", ""},                                // already the last
        {2, 2, "ABCD", "Deletion at index 3 successful."},
    };
    TpvRiboGenLog g;
    for (const Case& c : cases) {
        TRiboLogArray log = abcd();
        // The cases that expect an empty message prove that the call clears msg, since a text left
        // untouched would still read "stale".
        QString msg = "stale";
        // The item handed over is an element of the array being edited, so the result must hold
        // even though elements shift during the move.
        ASSERT_TRUE(g.fMoveLogItem(log, log[size_t(c.source)], msg, c.destination, c.source)) << c.result;
        EXPECT_EQ(order(log), c.result);
        EXPECT_EQ(msg, c.message) << c.result;
    }
    TRiboLogArray log = abcd();
    QString msg;
    // A negative destination and a source beyond the last element are both refused, and neither
    // call may leave a half-done move behind.
    EXPECT_FALSE(g.fMoveLogItem(log, log[0], msg, -3, 0));
    EXPECT_FALSE(g.fMoveLogItem(log, log[0], msg, 1, 9));
    EXPECT_EQ(order(log), "ABCD");
}

// Gives each search test the same ten-element log, read from a real file so that the elements look
// as they do after loading. The numbers beside the lines in SetUp() are the array indexes the
// tests expect; element 0 is the info line. Adding or moving a line means reworking the expected
// indexes in the tests below.
class LogSearch : public ::testing::Test {
protected:
    void SetUp() override {
        QByteArray b = infoLine();
        b += logLine('P', "0600", "MORNING SHOW");                                                       // 1
        b += cart("0600", "01", "AB12", "FIRST SPOT");                                                   // 2
        b += cart("0600", "02", "****", "OPEN");                                                         // 3
        b += logLine('D', "0615", QByteArray("PC00330CD34").leftJustified(26, ' ') + "PLAY THE JINGLE"); // 4
        b += logLine('L', "0630", "NEWS NOTE");                                                          // 5
        b += logLine('d', "0645", QByteArray("PV01").leftJustified(26, ' ') + ":30RUN WEATHER");         // 6
        b += logLine('D', "0700", QByteArray("LW01").leftJustified(26, ' ') + ":15LOAD WINDOW");         // 7
        b += logLine('c', "0700", cartBody("01", "ab99", "lower cart", "00330"));                        // 8
        b += logLine('B', "0800", "");                                                                   // 9
        ASSERT_TRUE(writeFile(dir.path() + "/s.log", b));
        // Record IDs start at 100, so an element's ID is 100 plus its index; the search by ID
        // relies on this.
        ASSERT_TRUE(g.fLoadLog(dir.path() + "/s.log", log, 100));
        ASSERT_EQ(log.size(), 10u);
    }
    QTemporaryDir dir;
    TpvRiboGenLog g;
    TRiboLogArray log;
    // Receives the result of each search. It keeps its value between calls, so the tests check
    // that a failed search sets it to -1 instead of leaving the last hit.
    int index = 0;
};

// Direction 0 searches towards the end and 1 towards the start, and the start element itself is
// left out: Audio from 2 finds 3, and a blank searched from 9, where the blank line stands, finds
// nothing. Letters count in either case, so the "d" line at 6 is a directive.
TEST_F(LogSearch, ByTypeLetter) {
    struct Case {
        int kind, start, direction, found;
    };
    const Case cases[] = {
        {litAudio, 0, 0, 2},     {litOpenAvail, 0, 0, 3}, {litAudio, 2, 0, 3}, // Audio finds open avails too
        {litDirective, 4, 0, 6}, {litDirective, 9, 1, 7}, {litDirective, 6, 1, 4},
        {litInfo, 1, 1, -1}, // element 0 is never returned
        {litInfo, 5, 1, -1},     {litUnknown, 0, 0, -1},  {litBlank, 9, 0, -1},
        {litAudio, 10, 0, -1}, // a start beyond the log
        {litAudio, 9, 2, -1},  // no such direction
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.fFindItemType(log, c.kind, c.start, c.direction, index), c.found >= 0)
            << c.kind << " " << c.start << " " << c.direction;
        EXPECT_EQ(index, c.found) << c.kind << " " << c.start << " " << c.direction;
    }
}

TEST_F(LogSearch, ByKindSet) {
    // The set is a bit mask with one bit for each kind, and an element matches if its kind is
    // among them. The title at 1 is found first; starting at 1 skips it and gives the note at 5.
    const TRiboLogItemTypes notesAndTitles = litBit(litLogNote) | litBit(litProgTitle);
    EXPECT_TRUE(g.fFindItemTypes(log, notesAndTitles, 0, 0, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(g.fFindItemTypes(log, notesAndTitles, 1, 0, index));
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(g.fFindItemTypes(log, notesAndTitles, 9, 1, index));
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(g.fFindItemTypes(log, litBit(litOpenAvail), 2, 0, index)); // means any "C"
    EXPECT_EQ(index, 3);
    // An empty set matches no element, so the search fails and index becomes -1.
    EXPECT_FALSE(g.fFindItemTypes(log, 0, 0, 0, index));
    EXPECT_EQ(index, -1);
}

// Times are seconds since midnight. Direction 0 wants the first element strictly later than the
// given time, direction 1 the last one at or before it. The directive at 7 counts as 25200 + 15 =
// 25215, so 25200 finds it and 25215 does not. If the ":30" of the "d" line at 6 were counted, it
// would stand at 06:45:30 and the search back from 06:45 would give 4.
TEST_F(LogSearch, ByTime) {
    struct Case {
        int kind, seconds, direction, found;
    };
    const Case cases[] = {
        {litAudio, 6 * 3600, 0, 8},        // later than 06:00; the open avail is no Audio
        {litAudio, 6 * 3600 + 1800, 1, 2}, // the last at or before 06:30
        {litOpenAvail, 5 * 3600, 0, 3},
        {litDirective, 7 * 3600, 0, 7}, // 07:00 plus its offset of 15 seconds
        {litDirective, 7 * 3600 + 15, 0, -1},
        {litDirective, 6 * 3600 + 2700, 1, 6}, // a lower-case "d" has no offset
        {litUnknown, 0, 0, -1},
        {litBlank, 9 * 3600, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.fFindItemTypeByTime(log, c.kind, c.seconds, c.direction, index), c.found >= 0) << c.kind;
        EXPECT_EQ(index, c.found) << c.kind << " " << c.seconds;
    }
    // The log holds nothing but element 0, which the search passes over, so even a matching kind
    // is not found.
    TRiboLogArray one(log.begin(), log.begin() + 1);
    EXPECT_FALSE(g.fFindItemTypeByTime(one, litInfo, 0, 1, index));

    // Unlike the search by kind, an element at exactly the given time is a hit: 06:30 finds the
    // note at 5. Time 0 gives 1, not 0, because the info line is skipped here too.
    EXPECT_TRUE(g.fFindTime(log, 6 * 3600 + 1800, index));
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(g.fFindTime(log, 0, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(g.fFindTime(log, 9 * 3600, index));
    EXPECT_EQ(index, -1);

    // A scheduled time, when set, stands for the "hhmm" time.
    log[3].SchedTime = platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(6, 40, 0, 0);
    // From 06:35 the scheduled 06:40 makes element 3 the first hit. fFindTime still goes by that
    // element's "0600" and runs on to the 06:45 line at 6.
    EXPECT_TRUE(g.fFindSchedTime(log, 6 * 3600 + 35 * 60, index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(g.fFindTime(log, 6 * 3600 + 35 * 60, index));
    EXPECT_EQ(index, 6);
}

TEST_F(LogSearch, ByRecordIdAndText) {
    EXPECT_TRUE(g.fFindItemID(log, 105, index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(g.fFindItemID(log, 999, index));
    EXPECT_EQ(index, -1);

    struct Case {
        int mode, start;
        const char* text;
        int found;
    };
    // Part of a cart number is enough: "cd3" is found inside the CD34 that follows the length in
    // element 4. Start 10 equals the count, so there is nothing left to search, and mode 2 finds
    // nothing.
    const Case cases[] = {
        {0, 0, "cd3", 4},                      // a play-cart directive's cart
        {0, 0, "AB", 2},      {0, 3, "AB", 8}, // either case
        {0, 2, "AB12", 2},                     // the start itself is searched
        {0, 0, "SPOT", -1},                    // mode 0 looks at cart numbers only
        {1, 0, "first", 2},   {1, 0, "weather", 6}, {1, 0, "load win", 7}, {1, 0, "news", 5},
        {1, 0, "morning", 1}, {1, 0, "jingle", -1}, // a play-cart directive's text is not searched
        {2, 0, "AB", -1},     {0, 10, "AB", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.fSearchLog(log, c.mode, c.start, c.text, index), c.found >= 0) << c.text;
        EXPECT_EQ(index, c.found) << c.text;
    }
}
