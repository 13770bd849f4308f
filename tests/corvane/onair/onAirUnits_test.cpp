// The plain units of the on-air control: which log elements play and what a play takes from them,
// the cart macros, the engine's replies read by position (malformed ones refused whole), the
// active cart list, and the on-air audit records.

#include "common/eventlog/pvAppEventLog.h"
#include "corvane/onair/activeCartList.h"
#include "corvane/onair/engineReply.h"
#include "corvane/onair/logElement.h"
#include "corvane/onair/onAirAudit.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace onair;

namespace {

// A 69-byte line: type letter, "hhmm", the 62-column body with texts at their 1-based columns.
formats::TRiboLogRec rec(char type, const char* hhmm,
                         std::initializer_list<std::pair<int, const char*>> fields, int recordId = 0) {
    // The line is 1 + 4 + 62 + 2 = 69 bytes. hhmm must hold at least four characters, since four
    // are copied whatever its length.
    QByteArray line = QByteArray(1, type) + QByteArray(hhmm, 4) + QByteArray(62, ' ') + "\r\n";
    // Body column 1 is byte 5 of the line, after the type letter and "hhmm", hence 4 + col: a text
    // at column 8 starts at byte 12. Nothing clips a text here, so it has to end by column 62 or
    // it runs into the line end.
    for (const auto& [col, text] : fields)
        for (int i = 0; text[i]; ++i)
            line[4 + col + i] = text[i];
    // The buffer has the full record size and starts as zeros, so the bytes after the 69 of the
    // line are defined when fromBytes reads them.
    QByteArray bytes(formats::TRiboLogRec::Size, '\0');
    std::copy(line.begin(), line.end(), bytes.begin());
    formats::TRiboLogRec r = formats::TRiboLogRec::fromBytes(bytes.constData());
    // The record number is no part of the text line, so it is set once the record has been built.
    r.RecordID = recordId;
    return r;
}

// A cart line puts the seconds in columns 1 to 3 and the cart from column 4, whereas a "PC"
// directive has its code and length there and its cart at column 8. The letter is a parameter so
// that the same line can be tried as 'C' and as 'c'.
formats::TRiboLogRec cartRec(char letter, const char* cart) {
    return rec(letter, "0600",
               {{1, ":05"}, {4, cart}, {8, "A CART"}, {34, "330"}, {39, "SPOT"}, {43, "000123"}}, 500003);
}

} // namespace

TEST(LogElement, WhatPlays) {
    struct Case {
        formats::TRiboLogRec r;
        bool playable;
    } cases[] = {
        {cartRec('C', "1001"), true},
        {cartRec('c', "1001"), false}, // lower case is not played
        {cartRec('C', "****"), false}, // an open avail
        {rec('D', "0610", {{1, "PC"}, {8, "3001"}}), true},
        {rec('d', "0610", {{1, "pc"}, {8, "3001"}}), true},
        {rec('D', "0610", {{1, "LR"}}), false},
        {rec('L', "0610", {{1, "A NOTE"}}), false},
        {rec('P', "0610", {{1, "A TITLE"}}), false},
    };
    // The type letter and the first eight body columns are printed on a failure, which is enough
    // to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(fIsPlayable(c.r), c.playable) << c.r.LineType << c.r.bodyField(1, 8).toStdString();
}

// Both kinds of line fill the same fields from different columns, so a caller can treat a cart and
// a play-cart directive alike once the fields are read.
TEST(LogElement, FieldsOfACartAndOfAPlayCartDirective) {
    const TLogElementFields c = fElementFields(cartRec('C', "1001"));
    EXPECT_FALSE(c.directive);
    EXPECT_EQ(c.cart, "1001");
    EXPECT_EQ(c.timeText, "0600:05");
    EXPECT_EQ(c.description, "A CART");
    EXPECT_EQ(c.relayText, "000123");
    EXPECT_EQ(c.typeCode, "SPOT");
    EXPECT_EQ(c.lengthText, "00330");
    EXPECT_EQ(c.recordId, 500003);
    // The length text is minutes and seconds, not a number of seconds: "330" is padded to "00330"
    // and means 3 min 30 s, so 210 s or 210000 ms.
    EXPECT_EQ(fLengthTextToMs(c.lengthText), 210000);

    const TLogElementFields d = fElementFields(
        rec('D', "0610", {{1, "PC"}, {3, "30"}, {8, "3001"}, {12, "JING"}, {27, "PLAY THE JINGLE"}}));
    EXPECT_TRUE(d.directive);
    EXPECT_EQ(d.cart, "3001");
    // A directive line has no seconds, so ":00" is added to its "0610" to give the same form as a
    // cart's time.
    EXPECT_EQ(d.timeText, "0610:00");
    EXPECT_EQ(d.description, "PLAY THE JINGLE");
    EXPECT_EQ(d.relayText, "");
    EXPECT_EQ(d.typeCode, "JING");
    EXPECT_EQ(d.lengthText, "00030");
    // Text that is no length gives -1, which keeps it apart from a true length of zero.
    EXPECT_EQ(fLengthTextToMs("xx"), -1);
}

// The kinds differ in how much text they show. Both directive texts here are 30 characters long:
// "PV" shows all 30, "LW" stops at 29 and loses the final X. A note stops at 24, and a directive
// code that is not known shows nothing.
TEST(LogElement, DisplayDescriptionByKind) {
    EXPECT_EQ(fGetLogItemDesc(cartRec('c', "1001")), "A CART");
    EXPECT_EQ(fGetLogItemDesc(rec('D', "0600", {{1, "PV"}, {27, "EXECUTE 30 CHARACTERS OF TEXTX"}})),
              "EXECUTE 30 CHARACTERS OF TEXTX");
    EXPECT_EQ(fGetLogItemDesc(rec('D', "0600", {{1, "LW"}, {27, "LOAD WINDOW 29 CHARACTERS ABCX"}})),
              "LOAD WINDOW 29 CHARACTERS ABC");
    EXPECT_EQ(fGetLogItemDesc(rec('D', "0600", {{1, "ZZ"}, {27, "UNKNOWN"}})), "");
    EXPECT_EQ(fGetLogItemDesc(rec('L', "0600", {{1, "A NOTE OF MORE THAN 24 CHARS"}})),
              "A NOTE OF MORE THAN 24 C");
    EXPECT_EQ(fGetLogItemDesc(rec('P', "0600", {{1, "THE SHOW"}})), "THE SHOW");
    EXPECT_EQ(fGetLogItemDesc(rec('B', "0600", {})), "");
}

// Hours are one character, with letters from 10 on (A is 10, C is 12, N is 23). '^' is the hour on
// a 12-hour clock and '=' on a 24-hour clock; '@' and '+' are the same two after rounding to the
// nearest hour. At 10:30 the hour rounds up to 11, so "^@=+" gives A, B, A, B. At 23:35 it rounds
// to 24, which is C for '@' and 0 for '+', while '=' stays at N. Midnight is C on the 12-hour
// clock.
TEST(LogElement, CartMacros) {
    const platform::TDateTime wednesday = platform::EncodeDate(2024, 3, 6);
    struct Case {
        const char* pattern;
        int hour, minute;
        const char* voice;
        const char* cart;
    } cases[] = {
        {"T^%##", 13, 40, "05", "T1305"}, {"@+==", 23, 35, "00", "C0NN"}, // the rounded hour is 24
        {"^@=+", 0, 10, "00", "CC00"},    {"^@=+", 10, 30, "00", "ABAB"},
        {"##X##", 9, 0, "7A", "7AX##"}, // only the first "##"
        {"1234", 9, 0, "00", "1234"},
    };
    for (const Case& c : cases) {
        const platform::TDateTime now = wednesday + platform::EncodeTime(c.hour, c.minute, 0, 0);
        EXPECT_EQ(fCartMacroText(QLatin1String(c.pattern), now, QLatin1String(c.voice)), c.cart) << c.pattern;
    }
    // '%' is the weekday counted from Monday as 1, so the Wednesday above gives 3 and Sunday gives
    // 7, not 0.
    EXPECT_EQ(fCartMacroText(QStringLiteral("%"), platform::EncodeDate(2024, 3, 10), "00"), "7"); // Sunday
}

// ---- replies

TEST(EngineReply, PlayStartWithItsFields) {
    // One reply object serves all three parses. The empty description after the second one shows
    // that the title of the first is not left over.
    TEngineReply r;
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SP1234000003:25 0 [000:00] [] [Morning Show] []"), r),
              TReplyParse::Ok);
    EXPECT_EQ(r.letter, 'P');
    EXPECT_EQ(r.cart, "1234");
    EXPECT_EQ(r.result, '0');
    EXPECT_EQ(r.channel, 0);
    EXPECT_EQ(r.timeText, "03:25");
    // 03:25 is 3 * 60 + 25 = 205 seconds.
    EXPECT_EQ(r.lengthSecs, 205);
    EXPECT_TRUE(r.auxGroup);
    // The bracket positions count from 1: the '[' is the 19th character of the reply and the ']'
    // the 26th.
    EXPECT_EQ(r.auxOpen, 19);
    EXPECT_EQ(r.auxClose, 26);
    EXPECT_EQ(r.auxSecs, 0);
    EXPECT_EQ(r.description, "Morning Show");

    // A cut of a multi-cut cart, ten minutes and more, no description groups.
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SP1234-03000012:05 2 [010:00]"), r), TReplyParse::Ok);
    // A '-' after the four characters of the cart makes it seven characters long, and the fields
    // behind it move by three.
    EXPECT_EQ(r.cart, "1234-03");
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(r.timeText, "12:05");
    EXPECT_EQ(r.lengthSecs, 725);
    EXPECT_EQ(r.auxSecs, 600);
    EXPECT_EQ(r.description, "");

    // Without brackets: the channel is the last character, the aux value the length.
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SPabcd000000:07 1"), r), TReplyParse::Ok);
    // The cart comes back in upper case, whatever the case in the reply.
    EXPECT_EQ(r.cart, "ABCD");
    EXPECT_EQ(r.channel, 1);
    EXPECT_EQ(r.auxSecs, 7);
}

TEST(EngineReply, RefusalsEndsHaltsAndInformation) {
    TEngineReply r;
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SP1234E05 1"), r), TReplyParse::Ok);
    // A refusal has 'E' and a two-digit code in place of the result and the time; the result keeps
    // the last digit, so E05 gives '5'.
    EXPECT_EQ(r.result, '5');
    EXPECT_EQ(r.channel, 1);
    EXPECT_EQ(r.lastChar, '1');
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SP1234-07E02 0"), r), TReplyParse::Ok);
    EXPECT_EQ(r.cart, "1234-07");
    EXPECT_EQ(r.result, '2');

    ASSERT_EQ(fParseEngineReply(QStringLiteral("EB1001 0"), r), TReplyParse::Ok);
    EXPECT_EQ(r.letter, 'B');
    EXPECT_EQ(r.cart, "1001");
    EXPECT_EQ(r.channelChar, '0');
    ASSERT_EQ(fParseEngineReply(QStringLiteral("ee1001-02 2"), r), TReplyParse::Ok);
    EXPECT_EQ(r.letter, 'E');
    EXPECT_EQ(r.cart, "1001-02");
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(fParseEngineReply(QStringLiteral("EB1001"), r), TReplyParse::Ignored); // no blank

    // The channel directly follows the cart with no blank, so the cart's length decides where it
    // is read: "1001" is followed by 1, "1001-02" by 2. The zeros after it report a halt that
    // worked.
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SH10011000"), r), TReplyParse::Ok);
    EXPECT_EQ(r.cart, "1001");
    EXPECT_EQ(r.channel, 1);
    EXPECT_TRUE(r.haltOk);
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SH1001-022000"), r), TReplyParse::Ok);
    EXPECT_EQ(r.channel, 2);

    // An information reply is a two-digit item, a three-digit count of characters, then the value:
    // 01, 002, "99". For "DURNELL" the count is 007.
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SI0100299"), r), TReplyParse::Ok);
    EXPECT_EQ(r.item, 1);
    EXPECT_EQ(r.value, "99");
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SI03007DURNELL"), r), TReplyParse::Ok);
    EXPECT_EQ(r.value, "DURNELL");

    ASSERT_EQ(fParseEngineReply(QStringLiteral("SD1001007"), r), TReplyParse::Ok);
    EXPECT_TRUE(r.numberValid);
    EXPECT_EQ(r.number, 7);
    ASSERT_EQ(fParseEngineReply(QStringLiteral("SD1001abc"), r), TReplyParse::Ok); // not a number: ignored
    EXPECT_FALSE(r.numberValid);
    EXPECT_EQ(fParseEngineReply(QStringLiteral("SZ1001"), r), TReplyParse::Ignored);
}

// The three groups have no separators and vary in width: a cart of four or seven characters, then
// six of time. The fifth character tells which, as it is '-' in both "1234-05" and the idle
// "-------". A leading zero of the minutes is dropped, so "003:20" reads "03:20", but "112:07"
// keeps its three digits.
TEST(EngineReply, StatusOfTheThreeChannels) {
    TEngineReply r;
    ASSERT_EQ(fParseEngineReply(QStringLiteral("ST1001003:20-------000:001234-05112:07"), r),
              TReplyParse::Ok);
    EXPECT_EQ(r.carts[0], "1001");
    EXPECT_EQ(r.times[0], "03:20");
    EXPECT_EQ(r.carts[1], "-------");
    EXPECT_EQ(r.times[1], "00:00");
    EXPECT_EQ(r.carts[2], "1234-05");
    EXPECT_EQ(r.times[2], "112:07");
    ASSERT_EQ(fParseEngineReply(QStringLiteral("ST-------000:00-------000:00-------000:00"), r),
              TReplyParse::Ok);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(r.carts[size_t(ch)], "-------");
        EXPECT_EQ(r.times[size_t(ch)], "00:00");
    }
}

// A reply shorter than its fields, or whose number fields are no numbers, is refused whole.
TEST(EngineReply, MalformedRepliesAreRefusedWhole) {
    // Some of these differ from an accepted or ignored reply by very little. "EB1001 " has the
    // blank but no channel and is malformed, while "EB1001" without the blank is ignored.
    // "SI0100599" announces five characters and brings two, the shorter "ST" reply has two groups
    // instead of three, and "ST100100320" has a time without its colon.
    for (const char* text : {"S", "SP12", "SP1234000003:25 x [000:00] [] [T] []", "SP1234E05 x", "EB1001 ",
                             "EB1001 z", "SH1001", "SH1001x000", "SI01", "SI0100599", "SIxx00299",
                             "ST1001003:20-------000:00", "ST100100320", "SD10", "SM", "SX", "SR"}) {
        TEngineReply r;
        EXPECT_EQ(fParseEngineReply(QLatin1String(text), r), TReplyParse::Malformed) << text;
    }
    // The result for an unreadable time is -1 because 0 is a valid one, as in the "[000:00]" group
    // of a play start.
    EXPECT_EQ(fMinSecToSeconds(QStringLiteral("12:5x")), -1);
    EXPECT_EQ(fMinSecToSeconds(QStringLiteral("1205")), -1);
}

// ---- the active cart list

namespace {

// What a test leaves out stays 0. A length of 0 means unknown, and a record number of 0 matches no
// log record in these tests.
std::unique_ptr<TCartObj> entry(const char* cart, int channel, std::uint8_t source,
                                std::uint32_t lengthMs = 0, std::uint32_t startTicks = 0, int recordId = 0) {
    auto c = std::make_unique<TCartObj>();
    c->CartNo = QLatin1String(cart);
    c->Channel = channel;
    c->Source = source;
    c->LengthMs = lengthMs;
    c->StartTicks = startTicks;
    c->RecordID = recordId;
    return c;
}

} // namespace

// The arguments of fIsCartOurs are the cart, whether log entries alone count, the channel, and
// whether to delete the entry found. The checks build on each other: each deletion shifts the
// entries, so their order matters.
TEST(ActiveCartList, TheCartsOfTheProgram) {
    TActiveCartList list;
    EXPECT_FALSE(list.fIsCartOurs(QStringLiteral("1001"), false, 0, false)); // empty list
    list.Add(entry("1001", 0, psBTN));
    list.Add(entry("2002", 0, psLOG, 0, 0, 500004));
    list.Add(entry("2002", 0, psLOG, 0, 0, 500009));
    list.Add(entry("2002", 1, psLOG));
    // Only-log for a hot button's cart is false, and with delete it still goes.
    EXPECT_FALSE(list.fIsCartOurs(QStringLiteral("1001"), true, 0, true));
    EXPECT_EQ(list.Count(), 3);
    // The cart's first four characters, any case; the channel counts.
    EXPECT_TRUE(list.fIsCartOurs(QStringLiteral("2002-05"), true, 1, false));
    EXPECT_FALSE(list.fIsCartOurs(QStringLiteral("2002"), false, 2, false));
    EXPECT_EQ(list.fActiveCartCount(0), 2);
    // Two entries of one cart on a channel: the search finds the first, the length update the last.
    list.pUpdateActiveCartLength(QStringLiteral("2002"), 0, 30000);
    EXPECT_EQ(list.entries()[0]->LengthMs, 0u);
    EXPECT_EQ(list.entries()[1]->LengthMs, 30000u);
    list.pUpdateActiveCartLength(QStringLiteral("2002"), 0, 20000); // shorter: no change
    EXPECT_EQ(list.entries()[1]->LengthMs, 30000u);
    // The search takes the first match, so record 500004 is deleted and 500009 moves up to entry
    // 0.
    EXPECT_TRUE(list.fIsCartOurs(QStringLiteral("2002"), false, 0, true));
    EXPECT_EQ(list.entries()[0]->RecordID, 500009);
    EXPECT_TRUE(list.fIsLogRecActive(500009));
    EXPECT_FALSE(list.fIsLogRecActive(500004));
    // The last entry whose record is still in today's log.
    EXPECT_EQ(list.fGetLastActiveCartIdx([](int id) { return id == 500009 ? 9 : -1; }), 9);
    EXPECT_EQ(list.fGetLastActiveCartIdx([](int) { return -1; }), -1);
}

TEST(ActiveCartList, OrphansAreTwiceTheirLengthPastTheirStartAcrossTheTickWrap) {
    TActiveCartList list;
    // Ticks are unsigned 32-bit and start again at 0. This start lies 100000 below the highest
    // value, so 240000 later the counter reads 139999. Elapsed time has to be an unsigned
    // difference; comparing the tick values themselves would go wrong here.
    const std::uint32_t nearWrap = 0xFFFFFFFFu - 100000u;
    list.Add(entry("1001", 0, psLOG, 120000, nearWrap)); // wraps before the checks
    list.Add(entry("1002", 0, psLOG, 0, 0));             // unknown length: never an orphan
    list.Add(entry("1003", 1, psBTN, 1000, 1000));
    // Cart 1001 has run for exactly twice its 120000 ms, which is not yet past the limit; one tick
    // more removes it. Cart 1003 has run for 138999 ms against a limit of 2000.
    EXPECT_EQ(list.pCheckForOrphanedCarts(nearWrap + 240000u), 1); // 1003 only: 1001 not yet past
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.pCheckForOrphanedCarts(nearWrap + 240001u), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.entries()[0]->CartNo, "1002");
    EXPECT_EQ(list.pCheckForOrphanedCarts(0x7FFFFFFFu), 0);
}

// ---- audit records

TEST(OnAirAudit, RecordsOfAPlayAndOfTheSwitches) {
    // The clock has to be installed before fAuditNow reads it, and it is declared first so that it
    // outlives the ScopedClock that refers to it.
    platform::ManualClock clock(platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(10, 0, 0, 0), 777);
    platform::ScopedClock scoped(clock);
    const TAuditNow now = fAuditNow();
    EXPECT_EQ(now.ticks, 777u);
    EXPECT_EQ(now.utcSeconds, 1709632800); // TZ=UTC
    EXPECT_EQ(fLocalTimeToUnixUTC(QString()), 0);
    // A log time has no date, so it is counted from midnight of the clock's day: 1709596800 +
    // 21605. An empty text gives 0 instead, meaning no time.
    EXPECT_EQ(fLocalTimeToUnixUTC(QStringLiteral("0600:05")), 1709596800 + 6 * 3600 + 5);
    EXPECT_EQ(fLocalTimeToUnixUTC(QStringLiteral("06x0:05")), 1709596800 - 1);

    TCartPlayAudit play;
    play.cart = QStringLiteral("1001");
    play.description = QStringLiteral("MORNING OPEN");
    play.lengthCs = 3000;
    play.recordId = 500003;
    play.channel = 1;
    play.logTime = QStringLiteral("0600:05");
    play.relay = QStringLiteral("000123");
    const formats::TPendingAuditRec p = fCartPlayRecord(play, now);
    EXPECT_EQ(p.Rec.Kind, formats::akPlayCart);
    EXPECT_EQ(p.Rec.EventTime, 1709632800);
    EXPECT_EQ(p.Rec.SchedTime, 1709596800 + 6 * 3600 + 5);
    EXPECT_EQ(p.Rec.Length, 3000);
    EXPECT_EQ(p.Rec.Status, formats::asTxnStarted);
    EXPECT_EQ(p.Rec.cartText(), "1001");
    EXPECT_EQ(p.Rec.relayText(), "000123");
    // Channels count from 0 in the program and from 1 in the record, so channel 1 is stored as 2.
    // That leaves 0 for a channel out of range, such as the 5 below.
    EXPECT_EQ(p.Rec.channelCode(), 2);
    EXPECT_EQ(p.Rec.recNoText(), "500003");
    EXPECT_EQ(p.Rec.RecordID, 500003u);
    EXPECT_EQ(p.Rec.QueuedTick, 777u);
    EXPECT_EQ(p.Rec.PlayResult, formats::prPending);
    EXPECT_EQ(p.Rec.Active, 1);
    EXPECT_EQ(p.Ready, 0); // pending until the engine reports the result
    // The log time is still set in the play, so the scheduled time of 0 below comes from this
    // flag. A record number of 0 is written as an empty text rather than "0".
    play.noSchedule = true;
    play.channel = 5;
    play.recordId = 0;
    const formats::TPendingAuditRec q = fCartPlayRecord(play, now);
    EXPECT_EQ(q.Rec.SchedTime, 0);
    EXPECT_EQ(q.Rec.channelCode(), 0);
    EXPECT_EQ(q.Rec.recNoText(), "");

    const formats::TPendingAuditRec on = fAutoSegueRecord(true, QStringLiteral("Automation"), now);
    EXPECT_EQ(on.Rec.Kind, formats::akAutoOn);
    EXPECT_EQ(on.Rec.descText(), "CV A-Seg ON [Automation]");
    EXPECT_EQ(on.Rec.Status, formats::asOk);
    // A switch has no result to wait for, so its record is ready at once, unlike that of a play.
    EXPECT_EQ(on.Ready, 1);
    EXPECT_EQ(fAutoSegueRecord(false, QStringLiteral("Live"), now).Rec.descText(), "CV A-Seg OFF [Live]");
    EXPECT_EQ(fStartStopRecord(false, now).Rec.Kind, formats::akTarnEnd);
    EXPECT_EQ(fStartStopRecord(true, now).Rec.descText(), "Corvane 2 Started.");
    const formats::TPendingAuditRec v = fVoiceRecord(QStringLiteral("05"), now);
    EXPECT_EQ(v.Rec.Kind, formats::akLdRelayQ);
    EXPECT_EQ(v.Rec.Code, 99);
    EXPECT_EQ(v.Rec.descText(), "Set curVoiceNumber to 05");
    // In a voice record the record number field holds a label, so a reader cannot count on finding
    // digits there.
    EXPECT_EQ(v.Rec.recNoText(), "curVoiceNum");
}
