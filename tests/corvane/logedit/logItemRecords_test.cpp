// The records of the log item kinds, the fields read back for editing, and the time rules of
// non-audio items and cart numbering.
#include "corvane/logedit/logItemRecords.h"
#include "logEditFixtures.h"

#include <gtest/gtest.h>

using namespace logedit;
using namespace logfix;
using formats::TRiboLogArray;
using formats::TRiboLogRec;

namespace {

// Cuts a record down to its log line, so that tests can compare it with a line built by the
// fixtures. The record number, aired flag and title are checked separately.
QByteArray lineOf(const TRiboLogRec& rec) {
    return rec.toBytes().left(TRiboLogRec::LineSize);
}

// Builds a log with the info record at index 0, so the first line given is log[1]. The row numbers
// in the tests below count that way.
TRiboLogArray logOf(std::initializer_list<QByteArray> lines) {
    TRiboLogArray log;
    log.push_back(TRiboLogRec::fromBytes((info() + QByteArray(TRiboLogRec::Size, '\0')).constData()));
    for (const QByteArray& l : lines) {
        // fromBytes gets a bare pointer without a length, so each line is filled up with zeros to
        // the full record size.
        QByteArray b = l + QByteArray(TRiboLogRec::Size - l.size(), '\0');
        log.push_back(TRiboLogRec::fromBytes(b.constData()));
    }
    return log;
}

// The length is given in centiseconds. The name has 31 characters, more than the 24 a cart's
// description holds, so a dropped cart must cut it to "A DROPPED CART WITH A LO".
formats::TRiboInvRec invWithAux(int auxCs) {
    return invRec("2001", "A DROPPED CART WITH A LONG NAME", auxCs, 0, 0);
}

} // namespace

// Writes each kind of item into a new record and compares the whole line, so a field at the wrong
// column or a byte left unset shows up as well.
TEST(LogItemRecords, EveryKindWritesItsLine) {
    // Times and lengths are in seconds and are written as clock time and as minutes with seconds.
    // 36000 becomes "1000", and a length of 300 becomes "00500", five minutes and no seconds.
    TProgTitleFields title{36000, "MORNING SHOW", 300, "N"};
    TDirectiveFields directive{36060, "LR", "LOAD BREAK", 90};
    // The flag chooses between two forms of the same directive: false writes relay 5 as "PV05",
    // true writes 123 as "LW123".
    TXFLWFields exec{36120, false, 5, "SWITCH"};
    TXFLWFields window{36180, true, 123, "WINDOW"};
    TPlayCartFields playCart;
    playCart.time = 36240;
    // Given in lower case on purpose, since the writer must store "AB12". The spot's "10a1" below
    // tests the same.
    playCart.cart = "ab12";
    playCart.description = "JINGLE";
    playCart.typeCode = "CM";
    playCart.prodCode = "P1";
    playCart.relay = "000456";
    playCart.length = 30;
    TSpotFields spot;
    spot.time = 36300;
    spot.cart = "10a1";
    spot.description = "SPOT";
    spot.typeCode = "CM";
    spot.custNo = "12";
    spot.posFlag = "L";
    spot.prodCode = "PR";
    spot.length = 75;

    struct Case {
        const char* name;
        std::function<TRiboLogRec()> make;
        QByteArray expected;
    };
    // New records start with the letter 'X' and time 0, which no expected line contains. A writer
    // that forgot to set its own letter or time would therefore fail.
    auto fresh = [](char letter, int t) { return fNewItemRecord(letter, t, 500001); };
    const std::vector<Case> cases = {
        {"blank line",
         [&] {
             auto r = fresh('X', 0);
             fWriteBlankLine(r, 36000);
             return r;
         },
         line('B', "1000", body({}))},
        {"log note",
         [&] {
             auto r = fresh('X', 0);
             fWriteLogNote(r, {36300, "TRAFFIC"});
             return r;
         },
         line('L', "1005", body({{1, "TRAFFIC"}}))},
        {"program title",
         [&] {
             auto r = fresh('X', 0);
             fWriteProgTitle(r, title);
             return r;
         },
         line('P', "1000", body({{1, "MORNING SHOW"}, {32, "00500"}, {39, "N"}}))},
        {"load directive",
         [&] {
             auto r = fresh('X', 0);
             fWriteDirective(r, directive);
             return r;
         },
         line('D', "1001", body({{1, "LR"}, {3, "00130"}, {27, "LOAD BREAK"}}))},
        {"execute function",
         [&] {
             auto r = fresh('X', 0);
             fWriteXFLW(r, exec);
             return r;
         },
         line('D', "1002", body({{1, "PV05"}, {27, "SWITCH"}}))},
        {"load window",
         [&] {
             auto r = fresh('X', 0);
             fWriteXFLW(r, window);
             return r;
         },
         line('D', "1003", body({{1, "LW123"}, {27, "WINDOW"}}))},
        {"play cart",
         [&] {
             auto r = fresh('X', 0);
             fWritePlayCart(r, playCart);
             return r;
         },
         line('D', "1004",
              body({{1, "PC"},
                    {3, "00030"},
                    {8, "AB12"},
                    {12, "CM"},
                    {23, "P1"},
                    {27, "JINGLE"},
                    {56, "000456"}}))},
        {"cart",
         [&] {
             auto r = fresh('X', 0);
             // A cart's seconds come from the last argument and not from spot.time: 36300 gives
             // "1005" and 7 gives ":07". The open avail takes both from one time, so 36007 becomes
             // "1000" and ":07".
             fWriteSpot(r, spot, 7);
             return r;
         },
         line('C', "1005",
              body({{1, ":07"},
                    {4, "10A1"},
                    {8, "SPOT"},
                    {34, "00115"},
                    {39, "CM"},
                    {43, "12"},
                    {49, "L"},
                    {51, "PR"}}))},
        {"open avail", [&] { return fOpenAvailRecord(36007, 500001); },
         line('C', "1000", body({{1, ":07"}, {4, "****"}}))},
        // The aux mark's centiseconds in whole seconds: 205.50 s is 3:25, 120 minutes stay 120.
        {"dropped cart", [&] { return fDroppedCartRecord(invWithAux(20550), 36061, 500001); },
         line('C', "1001",
              body({{1, ":01"}, {4, "2001"}, {8, "A DROPPED CART WITH A LO"}, {34, "00325"}, {39, "CM"}}))},
        {"dropped long cart", [&] { return fDroppedCartRecord(invWithAux(720000), 36061, 500001); },
         line('C', "1001",
              body({{1, ":01"}, {4, "2001"}, {8, "A DROPPED CART WITH A LO"}, {34, "12000"}, {39, "CM"}}))},
        // A character without a byte of the station's code page is written "?".
        {"note in another script",
         [&] {
             auto r = fresh('X', 0);
             fWriteLogNote(r, {36000, QString::fromUtf8("NEWS Ω")});
             return r;
         },
         line('L', "1000", body({{1, "NEWS ?"}}))},
    };
    for (const Case& c : cases) {
        const TRiboLogRec rec = c.make();
        EXPECT_EQ(lineOf(rec), c.expected) << c.name;
        // The number given to the new record must come through the writer unchanged, and an item
        // just made has neither an aired mark nor a title.
        EXPECT_EQ(rec.RecordID, 500001) << c.name;
        EXPECT_EQ(rec.AiredOK, 0) << c.name;
        EXPECT_TRUE(rec.titleText().isEmpty()) << c.name;
    }
}

// Editing reads the fields, changes some and writes them back into the same record. What the field
// struct doesn't carry has to survive that round trip.
TEST(LogItemRecords, AnEditKeepsWhatTheKindDoesNotWrite) {
    TRiboLogArray log = logOf({cart("1000", "05", "1001", "OLD SPOT", "00100", "SPOT", "000123", "P001")});
    TRiboLogRec rec = log[1];
    // Columns 55 to 62 are not part of the spot's fields, so this value can only stay if the
    // writer leaves them alone. The title, artist and record number are set for the same reason.
    rec.setBodyField(55, 8, QStringLiteral("MOD12345"));
    rec.setTitleText(QStringLiteral("A TITLE"));
    rec.setArtistText(QStringLiteral("AN ARTIST"));
    rec.RecordID = 77;
    TSpotFields f = fReadSpot(rec);
    f.description = "NEW SPOT";
    fWriteSpot(rec, f, 5);
    // Reads up to column 62 so that the comparison takes in the "MOD12345" at the end.
    EXPECT_EQ(rec.bodyField(1, 62), QString::fromLatin1(body({{1, ":05"},
                                                              {4, "1001"},
                                                              {8, "NEW SPOT"},
                                                              {34, "00100"},
                                                              {39, "SPOT"},
                                                              {43, "000123"},
                                                              {51, "P001"},
                                                              {55, "MOD12345"}})));
    EXPECT_EQ(rec.titleText(), "A TITLE");
    EXPECT_EQ(rec.artistText(), "AN ARTIST");
    EXPECT_EQ(rec.RecordID, 77);

    // A note blanks the body it had before: nothing of a longer old text stays.
    TRiboLogRec note = logOf({title("1000", "A LONG PROGRAM TITLE TEXT", "00500", "NEWS")})[1];
    fWriteLogNote(note, {36000, "SHORT"});
    EXPECT_EQ(lineOf(note), line('L', "1000", body({{1, "SHORT"}})));
}

// The reverse of writing: each reader gets a line in its stored form and must return plain values,
// with lengths in seconds.
TEST(LogItemRecords, FieldsReadBackForEditing) {
    const TRiboLogArray log =
        logOf({title("0600", "THE MORNING SHOW", "06000", "PROG"),
               loadDirective("0603", "LR", "00300", "LOAD REQUIRED BREAK ONE"),
               playCart("0610", "00030", "3001", "JING", "PRD1", "PLAY THE JINGLE", "000456"),
               relayDirective("0615", "CR", "0012", "EXECUTE THE NEWS SWITCH"),
               relayDirective("0620", "LW", "00x1", "LOAD WINDOW"),
               cart("0700", "01", "4001", "SEVEN O CLOCK HOUR", "00400")});
    const TProgTitleFields t = fReadProgTitle(log[1]);
    EXPECT_EQ(t.time, 6 * 3600);
    EXPECT_EQ(t.title, "THE MORNING SHOW");
    // The last two digits are seconds and the rest are minutes, so "06000" is 60 minutes, or 3600
    // seconds.
    EXPECT_EQ(t.length, 3600);
    EXPECT_EQ(t.typeCode, "PROG");
    const TDirectiveFields d = fReadDirective(log[2]);
    EXPECT_EQ(d.code, "LR");
    EXPECT_EQ(d.length, 180);
    EXPECT_EQ(d.description, "LOAD REQUIRED BREAK ONE");
    const TPlayCartFields pc = fReadPlayCart(log[3]);
    EXPECT_EQ(pc.cart, "3001");
    EXPECT_EQ(pc.typeCode, "JING");
    EXPECT_EQ(pc.prodCode, "PRD1");
    EXPECT_EQ(pc.relay, "000456");
    EXPECT_EQ(pc.length, 30);
    TXFLWFields x;
    // The reader can fail, so it returns a bool and fills x. The assertion stops the test here,
    // before x is looked at without having been read.
    ASSERT_TRUE(fReadXFLW(log[4], x));
    EXPECT_EQ(x.relay, 12);
    EXPECT_FALSE(x.loadWindow);
    EXPECT_FALSE(fReadXFLW(log[5], x)) << "a relay number that is no whole number";
    const TSpotFields s = fReadSpot(log[6]);
    EXPECT_EQ(s.cart, "4001");
    EXPECT_EQ(s.length, 240);
    // A cart keeps its seconds in the body, so "0700" with "01" is 7 * 3600 + 1. A title has text
    // at that place, so its time is the hour and minute only.
    EXPECT_EQ(fItemSecs(log[6]), 7 * 3600 + 1);
    EXPECT_EQ(fItemSecs(log[1]), 6 * 3600);
}

// Checks the bounds that the neighbouring non-audio items set for a row, and whether the space
// between them is refused. Carts are passed over in both directions.
TEST(LogItemRecords, TheTimeWindowOfANonAudioItem) {
    struct Case {
        const char* name;
        TRiboLogArray log;
        int row, mode;
        int p, n;
        const char* refusalStart; // "" when the item fits
    };
    // Without an earlier item the lower bound is -60, one minute before midnight, which keeps
    // 00:00 itself free. Without a later one the upper bound is 86399, or 23:59:59. Items sit on
    // whole minutes strictly between the bounds, so 10:00 and 10:01 leave no room. In edit mode
    // the row itself is no bound: row 2 at 10:30 gets 10:00 and 11:00 from its neighbours.
    const std::vector<Case> cases = {
        {"no room between 10:00 and 10:01", logOf({note("1000", "A"), blank("1001")}), 2, emInsert, 36000,
         36060, "There is no no room to insert a Log Note"},
        {"the next item at the same minute", logOf({note("1000", "A"), blank("1000")}), 2, emInsert, 36000,
         36000, "Item cannot be edited because of overlapping times."},
        {"the next item earlier", logOf({note("1000", "A"), blank("0959")}), 2, emInsert, 36000, 35940,
         "Item cannot be edited because of overlapping times."},
        {"appending after 23:59", logOf({note("2359", "LAST")}), 1, emAppend, 86340, 86399,
         "A previous non-audio log item is placed at 23:59"},
        {"carts between are not bounds",
         logOf({note("1000", "A"), cart("1000", "00", "1001", "X", "00030"),
                cart("1000", "01", "1002", "Y", "00030"), blank("1100")}),
         3, emInsert, 36000, 39600, ""},
        {"nothing before the first item", logOf({cart("1000", "00", "1001", "X", "00030")}), 1, emInsert, -60,
         86399, ""},
        {"an edit is bounded by its neighbours",
         logOf({note("1000", "A"), note("1030", "B"), note("1100", "C")}), 2, emEdit, 36000, 39600, ""},
        {"an append after a cart goes back to the last non-audio item",
         logOf({note("1000", "A"), cart("1000", "00", "1001", "X", "00030"),
                cart("1000", "01", "1002", "Y", "00030")}),
         2, emAppend, 36000, 86399, ""},
    };
    for (const Case& c : cases) {
        const int p = fPrevNonAudioTime(c.row, c.mode, c.log);
        const int n = fNextNonAudioTime(c.row, c.mode, c.log);
        EXPECT_EQ(p, c.p) << c.name;
        EXPECT_EQ(n, c.n) << c.name;
        // Uses the two bounds just found, so a wrong bound can also show up as a wrong refusal.
        const QString refusal = fTimeWindowRefusal(p, n, c.mode, QStringLiteral("Log Note"));
        // An empty start means that no refusal at all is expected. Otherwise only the beginning of
        // the message is compared.
        if (*c.refusalStart) {
            EXPECT_TRUE(refusal.startsWith(QLatin1String(c.refusalStart)))
                << c.name << ": " << refusal.toStdString();
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << refusal.toStdString();
        }
    }
}

TEST(LogItemRecords, TheAnsweredTimeAndTheRangeMessage) {
    // The start value passes even on the previous item's minute; other times lie strictly between.
    EXPECT_TRUE(fTimeInWindow(36000, 36000, 36000, 39600));
    // The arguments are the answered time, the start value and the two bounds. 35940 is 09:59 and
    // lies before the window. 39600 is the next item's own minute and fails too, while 39540, one
    // minute earlier, passes.
    EXPECT_FALSE(fTimeInWindow(35940, 36000, 36000, 39600));
    EXPECT_FALSE(fTimeInWindow(39600, 36060, 36000, 39600));
    EXPECT_TRUE(fTimeInWindow(39540, 36060, 36000, 39600));
    // The message names the first and last minute that can be used, not the bounds: 10:00 and
    // 11:00 give 10:01 and 10:59. In an open day -60 gives 00:00, and the bound 86399 is itself
    // shown as 23:59.
    EXPECT_EQ(fTimeRangeMessage(36000, 39600), "Log Time must be in the range 10:01 to 10:59");
    EXPECT_EQ(fTimeRangeMessage(-60, 86399), "Log Time must be in the range 00:00 to 23:59");
}

// Nothing can be placed ahead of a non-audio item at 00:00, as no earlier time exists.
TEST(LogItemRecords, InsertingBeforeMidnightsItem) {
    // The log holds only its info record, so row 1 is the end and nothing blocks it.
    EXPECT_TRUE(fInsertAllowed(1, logOf({})));
    EXPECT_FALSE(
        fInsertAllowed(1, logOf({note("0000", "MIDNIGHT"), cart("0000", "01", "1001", "X", "00030")})));
    // Row 2 lies behind the midnight note. The cart there is at 00:00 as well, but a cart doesn't
    // block.
    EXPECT_TRUE(
        fInsertAllowed(2, logOf({note("0000", "MIDNIGHT"), cart("0000", "01", "1001", "X", "00030")})));
    // Row 1 is a cart, yet the answer is no: the search goes on past it and meets the midnight
    // note.
    EXPECT_FALSE(
        fInsertAllowed(1, logOf({cart("0000", "01", "1001", "X", "00030"), note("0000", "MIDNIGHT")})));
}

// Carts take their times from their place in the run, one second apart, whatever time they had
// before.
TEST(LogItemRecords, CartTimesAreNumberedAfterTheIndex) {
    TRiboLogArray log = logOf({note("1000", "A"), cart("0900", "00", "1001", "X", "00030"),
                               cart("0900", "00", "1002", "Y", "00030"), blank("1100")});
    // Numbering starts behind row 1, and the first cart gets the given time plus one second:
    // 36001, then 36002. It ends at row 4, the 11:00 blank line, which is reported as stoppedAt.
    TCartRenumber r = fRenumberCarts(log, 1, 36000);
    EXPECT_EQ(lineOf(log[2]).left(8), "C1000:01");
    EXPECT_EQ(lineOf(log[3]).left(8), "C1000:02");
    EXPECT_EQ(r.last, 36002);
    EXPECT_EQ(r.stoppedAt, 4);
    EXPECT_FALSE(r.overran);

    // Into the next item's minute.
    r = fRenumberCarts(log, 1, 39598);
    EXPECT_EQ(lineOf(log[3]).left(8), "C1100:00");
    EXPECT_TRUE(r.overran);

    // A run at the day's end stays at 23:59:59.
    TRiboLogArray late =
        logOf({note("2359", "A"), cart("2359", "58", "1001", "X", "00030"),
               cart("2359", "59", "1002", "Y", "00030"), cart("2359", "59", "1003", "Z", "00030")});
    // The first cart gets 86399 and the others repeat it, since a further second would leave the
    // day.
    r = fRenumberCarts(late, 1, 86398);
    EXPECT_EQ(lineOf(late[2]).left(8), "C2359:59");
    EXPECT_EQ(lineOf(late[3]).left(8), "C2359:59");
    EXPECT_EQ(lineOf(late[4]).left(8), "C2359:59");
    // No non-audio item follows the carts, so there is no row to stop at and the answer is -1.
    EXPECT_EQ(r.stoppedAt, -1);
    EXPECT_EQ(fNextCartTime(86399), 86399);
}
