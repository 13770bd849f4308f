// The repairs of a play-log array, each with its report lines, on small fixture logs.
#include "common/formats/pvRiboGenLog.h"

#include "logFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace formats;
using namespace fixtures;

namespace {

// Loads lines the way a log file is loaded (so bodies carry their zero in column 62).
TRiboLogArray load(const QList<QByteArray>& lines) {
    // Static, so all calls share one folder and each call overwrites the same file. The returned
    // array holds its own elements and does not depend on the file afterwards.
    static QTemporaryDir dir;
    QByteArray bytes;
    for (const QByteArray& l : lines)
        bytes += l;
    const QString path = dir.path() + "/fixture.log";
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns a log.
    EXPECT_TRUE(writeFile(path, bytes));
    TRiboLogArray log;
    TpvRiboGenLog g;
    EXPECT_TRUE(g.fLoadLog(path, log, 0));
    return log;
}

// Pads to the 61 columns in which the reports print a body, so the expected lines below must match
// to the last space.
QString info(const char* body) {
    return QString(body).leftJustified(61, ' ');
}
QString cartInfo(const char* seq, const char* cartNo, const char* desc = "A CART",
                 const char* length = "00330") {
    return QString::fromLatin1(cartBody(seq, cartNo, desc, length)).leftJustified(61, ' ');
}
// Puts the four time digits before body columns 1 to 3, which hold a colon and the two-digit
// sequence, giving for example "1001:01". LogTime is read with an explicit length of 4 and needs
// no closing zero.
QByteArray timeAndSeq(const TRiboLogRec& r) {
    return QByteArray(r.LogTime.data(), 4) + r.bodyBytes(1, 3);
}

} // namespace

// Elements that are not carts must run in strictly rising minutes. NOTE B at 10:00 equals NOTE A
// and goes to 10:01, and its two carts follow as 1001:01 and 1001:02. The directive at 10:03 is
// later than that and stays. NOTE C at 10:02 is now too early and becomes 10:04, and NOTE D, whose
// time is not a number, takes the next minute, 10:05.
TEST(LogRepair, TimeRepairMovesLateElementsRenumbersTheirCartsAndMendsFields) {
    TRiboLogArray log = load({
        infoLine(), logLine('L', "1000", "NOTE A"), cart("0958", "01", "AB12"),
        logLine('L', "1000", "NOTE B"), // not after 10:00: moved to 10:01
        cart("1000", "01", "AB13"), cart("1000", "02", "AB14", "A CART", "330"),
        logLine('D', "1003",
                QByteArray("XF01").leftJustified(26, ' ') + "RUN FUNCTION"), // in order, but "XF"
        logLine('C', "1003", cartBody("01", "AB15", "A CART", "3:30 ")),     // a length with ":"
        logLine('L', "1002", "NOTE C"), logLine('L', "ab12", "NOTE D"),      // an invalid time
    });
    TpvRiboGenLog g;
    QStringList events;
    g.OnLogTimeFixBegin = [&](QObject*, int p, bool saving, const QString& name) {
        events << QString("begin %1 %2 %3").arg(p).arg(saving).arg(name);
    };
    g.OnLogTimeFixEnd = [&](QObject*, int p, bool ok) { events << QString("end %1 %2").arg(p).arg(ok); };
    QStringList report{"stale line"};
    ASSERT_TRUE(g.fFixLogTimes(log, report, "0305.LOG"));

    // The lines come in element order: 3, 6, 7, 8, 9. The renumbered carts 4 and 5 get no line,
    // nor does the padded length of element 5. The line put in beforehand must be gone.
    EXPECT_EQ(report, QStringList({
                          "Old time: 10:00 New time: 10:01 Type: L Info: " + info("NOTE B"),
                          "Fixed malformed Execute Function at 10:03 Index: 6",
                          "Record     7 10:03:01 had malformed cart length field. Corrected.",
                          "Old time: 10:02 New time: 10:04 Type: L Info: " + info("NOTE C"),
                          "Old time: ab:12 New time: 10:05 Type: L Info: " + info("NOTE D"),
                      }));
    EXPECT_EQ(events, QStringList({"begin 0 0 0305.LOG", "end 100 1"}));
    EXPECT_EQ(log[3].logTimeText(), "1001");
    EXPECT_EQ(timeAndSeq(log[4]), "1001:01");
    EXPECT_EQ(timeAndSeq(log[5]), "1001:02");
    EXPECT_EQ(log[5].bodyBytes(34, 38), "00330"); // the cart run pads the length
    EXPECT_EQ(log[6].bodyBytes(1, 4), "PV01");
    EXPECT_EQ(log[7].bodyBytes(34, 38), "00330"); // 3:30 is 210 seconds
    EXPECT_EQ(log[8].logTimeText(), "1004");
    EXPECT_EQ(log[9].logTimeText(), "1005");
    EXPECT_EQ(timeAndSeq(log[2]), "0958:01"); // carts do not move the others
}

// The last line would have to move from 23:59 to 24:00, which does not exist. It stays at 23:59,
// the report says so, and both the return value and the end event signal failure.
TEST(LogRepair, TimeRepairAtTheEndOfTheDayFails) {
    TRiboLogArray log = load({infoLine(), logLine('L', "2358", "LATE"), logLine('L', "2359", "LAST"),
                              logLine('P', "2359", "AFTER MIDNIGHT")});
    TpvRiboGenLog g;
    // Starts as true, so a false afterwards can come only from the end event.
    bool endResult = true;
    g.OnLogTimeFixEnd = [&](QObject*, int, bool ok) { endResult = ok; };
    QStringList report;
    EXPECT_FALSE(g.fFixLogTimes(log, report, "x"));
    EXPECT_FALSE(endResult);
    EXPECT_EQ(report, QStringList({"Old time: 23:59 New time would be invalid! Set to 23:59 Type: P Info: " +
                                   info("AFTER MIDNIGHT")}));
    EXPECT_EQ(log[3].logTimeText(), "2359");
}

// Having nothing to repair counts as success. With a single element after the info line no begin
// event is fired either, so a caller must not wait for one.
TEST(LogRepair, TimeRepairLeavesShortAndOrderedLogsAlone) {
    TpvRiboGenLog g;
    int begins = 0;
    g.OnLogTimeFixBegin = [&](QObject*, int, bool, const QString&) { ++begins; };
    QStringList report;
    TRiboLogArray two = load({infoLine(), logLine('L', "1000", "ONLY")});
    EXPECT_TRUE(g.fFixLogTimes(two, report, "x"));
    EXPECT_EQ(begins, 0);

    TRiboLogArray ordered =
        load({infoLine(), logLine('L', "1000", "A"), cart("1000", "01", "AB12"), logLine('L', "1001", "B")});
    // A full copy, so that the comparison would also catch a change the report does not mention.
    // The cart at 10:00 shares its note's minute and still counts as in order.
    const TRiboLogArray before = ordered;
    EXPECT_TRUE(g.fFixLogTimes(ordered, report, "x"));
    EXPECT_TRUE(report.isEmpty());
    EXPECT_EQ(ordered, before);
}

TEST(LogRepair, CartRunNumbersSixtyToAMinuteAndReportsProgress) {
    QList<QByteArray> lines{infoLine(), logLine('L', "1000", "TOP OF HOUR")};
    // The 61 carts become elements 2 to 62 and the closing note element 63, so the log has 64
    // elements. Their old time and sequence are wrong on purpose.
    for (int i = 0; i < 61; ++i)
        lines << cart("0900", "99", "AB12");
    lines << logLine('L', "0900", "NEXT");
    TRiboLogArray log = load(lines);

    TpvRiboGenLog g;
    // Numbers the carts that follow element 1, starting at its time, and returns the minute
    // reached in seconds: the 61st cart lies in 10:01, which is 36060.
    EXPECT_EQ(g.fFixCartRun(log, 1), 10 * 3600 + 60);
    EXPECT_EQ(timeAndSeq(log[2]), "1000:01");
    EXPECT_EQ(timeAndSeq(log[60]), "1000:59");
    EXPECT_EQ(timeAndSeq(log[61]), "1001:00"); // the 60th cart starts the next minute
    EXPECT_EQ(timeAndSeq(log[62]), "1001:01");
    EXPECT_EQ(g.fFixCartRun(log, 64), -1);             // past the end
    EXPECT_EQ(g.fFixCartRun(log, 62), 10 * 3600 + 60); // an empty run: the element's own time

    QList<int> progress;
    g.OnLogTimeFixProgress = [&](QObject*, int p) { progress << p; };
    QStringList report;
    // Carts do not count for the order of the other elements: the note is compared with element 1.
    log[1].setLogTime("0959");
    log[63].setLogTime("0959");
    EXPECT_TRUE(g.fFixLogTimes(log, report, "x"));
    // An event comes at elements 30 and 60 of 64, with whole-number division: 3000 / 64 = 46 and
    // 6000 / 64 = 93.
    EXPECT_EQ(progress, QList<int>({30 * 100 / 64, 60 * 100 / 64}));
    // The new time is element 1's 09:59 plus one minute. The 61 carts in between do not push the
    // note any further.
    EXPECT_EQ(report, QStringList({"Old time: 09:59 New time: 10:00 Type: L Info: " + info("NEXT")}));
}

// Carts take their time from the nearest element before them that is no cart, whatever time they
// had: the one at 23:00 follows the 23:58 note and becomes 2358:02.
TEST(LogRepair, ResequenceRenumbersEveryRunAndListsChanges) {
    TRiboLogArray log = load({
        infoLine(),
        cart("0500", "07", "AA01"), // before any other element: from 00:00
        logLine('L', "2358", "LATE NOTE"),
        cart("2358", "01", "AB12"),
        cart("2300", "05", "AB13", "A CART", "330"),
        logLine('L', "2359", "LAST MINUTE"),
    });
    // The copies become elements 6 to 66, behind the 23:59 note, and still carry 2358:01. One more
    // than sixty, they run past the last second of the day: element 64 gets second 59, and two
    // carts are left over.
    for (int i = 0; i < 61; ++i)
        log.push_back(log[3]);
    TpvRiboGenLog g;
    QStringList list{"stale"};
    // The return value tells whether anything was changed, not whether the log is in order, so
    // false after the second pass is the good result.
    EXPECT_TRUE(g.fResequenceLog(log, list));
    EXPECT_EQ(timeAndSeq(log[1]), "0000:01");
    EXPECT_EQ(timeAndSeq(log[3]), "2358:01");
    EXPECT_EQ(timeAndSeq(log[4]), "2358:02");
    EXPECT_EQ(log[4].bodyBytes(34, 38), "00330");
    EXPECT_EQ(timeAndSeq(log[64]), "2359:59");
    // No hour 24: the carts past 23:59:59 stay there.
    EXPECT_EQ(timeAndSeq(log[65]), "2359:59");
    EXPECT_EQ(timeAndSeq(log[66]), "2359:59");
    ASSERT_GE(list.size(), 3);
    EXPECT_EQ(list[0], "Old time: 0500:07 New time: 0000:01 Info: " + cartInfo("01", "AA01"));
    EXPECT_EQ(list[1],
              "Old time: 2300:05 New time: 2358:02 Info: " + cartInfo("02", "AB13", "A CART", "00330"));
    EXPECT_EQ(list[2], "Old time: 2358:01 New time: 2359:01 Info: " + cartInfo("01", "AB12"));
    // Elements 1 and 4 and the 61 copies are listed. Element 3 already had 2358:01 and gets no
    // line. Element 4 changes its time and its length, yet appears once, with the new body.
    EXPECT_EQ(list.size(), 2 + 61);

    // A second pass finds nothing to change.
    EXPECT_FALSE(g.fResequenceLog(log, list));
    EXPECT_TRUE(list.isEmpty());
}
