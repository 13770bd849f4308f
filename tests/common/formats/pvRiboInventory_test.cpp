/*
 * Checks the cart inventory from the single record up to the file, the sort orders, the searches
 * and the date values. Records built by inv() are turned into 55-byte blocks, written to a
 * temporary folder, loaded and saved again, so that comparing bytes proves the round trip. The
 * binary search depends on the array being in cart order, which is why its test sorts first and
 * then shows a cart being missed in an unsorted array. Dates are stored as 32-bit second counts
 * and read eight hours earlier; dayValue() makes them and the calculation functions turn them back
 * into days.
 */
#include "common/formats/pvRiboInventory.h"

#include "logFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace formats;
using fixtures::readFile;
using fixtures::writeFile;

namespace {

// Length and AuxMark are in hundredths of a second: 21050 is 3 minutes 30.50 seconds, in line with
// the text "330". Dates left at 0 serve the tests that do not look at them.
TRiboInvRec inv(const char* cart, const char* desc, std::int32_t beg = 0, std::int32_t end = 0) {
    TRiboInvRec r;
    r.setCartText(cart);
    r.setDescText(desc);
    r.setLogLenText("330");
    r.Length = 21050;
    r.AuxMark = 20000;
    r.BegDate = beg;
    r.EndDate = end;
    return r;
}

// Keeps the case of the cart numbers, so "ab12" and "AB12" can be told apart when an order is
// checked.
QString carts(const TRiboInvArray& a) {
    QStringList s;
    for (const TRiboInvRec& r : a)
        s << r.cartText();
    return s.join(',');
}

// The value stored for a day of the calendar.
std::int32_t dayValue(int y, int m, int d) {
    return tarnDateToValue(platform::EncodeDate(y, m, d));
}

} // namespace

// Fixes the byte positions that files depend on: cart number at 0, description at 9 with 25 bytes,
// length text at 34 with 5, then four 32-bit numbers at 39, 43, 47 and 51, lowest byte first.
// Together that is 55, with no padding between the fields. The length text is set to the right, so
// "330" is stored with two leading spaces.
TEST(Inventory, RecordLayout) {
    TRiboInvRec r = inv("AB12", "A DESCRIPTION", 0x01020304, -2);
    const QByteArray b = r.toBytes();
    ASSERT_EQ(b.size(), 55);
    // The explicit length makes the closing zero part of the comparison.
    EXPECT_EQ(b.left(5), QByteArray("AB12\0", 5));
    EXPECT_EQ(b.mid(9, 14), QByteArray("A DESCRIPTION\0", 14));
    EXPECT_EQ(b.mid(34, 5), "  330");
    EXPECT_EQ(b.mid(39, 4), QByteArray("\x3A\x52\x00\x00", 4)); // 21050
    EXPECT_EQ(b.mid(43, 4), QByteArray("\x20\x4E\x00\x00", 4)); // 20000
    EXPECT_EQ(b.mid(47, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(b.mid(51, 4), QByteArray("\xFE\xFF\xFF\xFF", 4));
    TRiboInvRec back;
    back.readFrom(b.constData());
    EXPECT_EQ(back, r);
    // A description of the full 25 characters has no terminating zero.
    r.setDescText(QString(30, 'D'));
    EXPECT_EQ(r.descText(), QString(25, 'D'));
}

class InventoryFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TpvRiboInventory component;
    QString path(const char* name) const { return dir.path() + "/" + name; }
};

TEST_F(InventoryFile, LoadsWholeRecordsOnly) {
    struct Case {
        int bytes;
        bool ok;
        size_t records;
    };
    // The sizes lie on both sides of each record boundary: 54 is one byte short of a record, and
    // 109 is one short of two, so the second record is dropped.
    const Case cases[] = {{0, false, 0}, {54, false, 0}, {55, true, 1}, {109, true, 1}, {110, true, 2}};
    const QByteArray two = inv("AB12", "ONE").toBytes() + inv("CD34", "TWO").toBytes();
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path("RBINVZZ.DAT"), (two + QByteArray(55, 'x')).left(c.bytes)));
        // Seven elements match none of the expected counts, so an array left alone is easy to
        // recognise.
        TRiboInvArray a(7);
        int ends = 0;
        // Set again on each pass, because the handler refers to this pass's counter, which ends
        // with the pass.
        component.OnLoadEnd = [&](QObject*, int, bool) { ++ends; };
        EXPECT_EQ(component.fGetTarnInventory(a, path("RBINVZZ.DAT")), c.ok) << c.bytes;
        EXPECT_EQ(ends, c.ok ? 1 : 0) << c.bytes; // a file too short has no end event
        // A file that fails leaves the caller's array as it was.
        EXPECT_EQ(a.size(), c.ok ? c.records : 7u) << c.bytes;
    }
    TRiboInvArray a;
    EXPECT_FALSE(component.fGetTarnInventory(a, path("missing.dat")));
}

TEST_F(InventoryFile, RoundTripsByteForByteInBlocksOfFifty) {
    QByteArray bytes;
    // The cart numbers rise with i, so the records are already in cart order, and a sort by cart
    // would not disturb the byte comparison with the original file.
    for (int i = 0; i < 120; ++i) {
        TRiboInvRec r = inv(qPrintable(QString::asprintf("C%03d", i)), "DESC", 1230854400 + i, 1893456000);
        r.CartNo[7] = char(0x7F); // bytes after the text's zero survive too
        bytes += r.toBytes();
    }
    bytes += "tail"; // bytes after the last whole record are ignored
    ASSERT_TRUE(writeFile(path("RBINVCV.DAT"), bytes));

    QList<int> progress;
    QStringList events;
    component.OnLoadBegin = [&](QObject*, int p, bool saving, const QString& name) {
        events << QString("begin %1 %2 %3").arg(p).arg(saving).arg(QFileInfo(name).fileName());
    };
    component.OnLoadProgress = [&](QObject*, int p) { progress << p; };
    component.OnLoadEnd = [&](QObject*, int p, bool ok) { events << QString("end %1 %2").arg(p).arg(ok); };
    // Set to another order first, so that isCart after the load shows that loading resets it.
    component.CurrentSortOrder = TInvSort::isDesc;
    TRiboInvArray a;
    ASSERT_TRUE(component.fGetTarnInventory(a, path("RBINVCV.DAT"), true));
    ASSERT_EQ(a.size(), 120u);
    // Loading reports after each block of 50: 5000 / 120 = 41, 10000 / 120 = 83, and 100 with the
    // last 20 records.
    EXPECT_EQ(progress, QList<int>({41, 83, 100}));
    EXPECT_EQ(events, QStringList({"begin 0 0 RBINVCV.DAT", "end 100 1"}));
    EXPECT_EQ(component.CurrentSortOrder, TInvSort::isCart);

    QString msg = "stale";
    QList<int> saveProgress;
    component.OnSaveProgress = [&](QObject*, int p) { saveProgress << p; };
    ASSERT_TRUE(component.fSaveTarnInventory(a, path("RBINVCV.DAT"), msg));
    EXPECT_TRUE(msg.isEmpty());
    // The file now ends after 6600 bytes; the four stray bytes at the end were never loaded and so
    // are not written back.
    EXPECT_EQ(readFile(path("RBINVCV.DAT")), bytes.left(120 * 55));
    EXPECT_EQ(saveProgress.size(), 12); // every 10 records up to 500
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"RBINVCV.DAT"}));
}

// Failures reach the caller through the message argument. A missing folder and a folder standing
// in the file's place give different texts.
TEST_F(InventoryFile, SaveFailuresSayWhy) {
    TRiboInvArray a{inv("AB12", "X")};
    QString msg;
    EXPECT_FALSE(component.fSaveTarnInventory(a, path("no/folder/RBINV01.DAT"), msg));
    EXPECT_EQ(msg, "Unable to create the file: " + path("no/folder/RBINV01.DAT") + ".");
    ASSERT_TRUE(QDir(dir.path()).mkdir("RBINV02.DAT"));
    EXPECT_FALSE(component.fSaveTarnInventory(a, path("RBINV02.DAT"), msg));
    EXPECT_EQ(msg, "Unable to open " + path("RBINV02.DAT") + ".Access to the file was denied.");

    // Starts at -1, so 100 proves that the end event was fired even though there were no records
    // to count. The save leaves a file of 0 bytes, which fGetTarnInventory refuses to load.
    int endPercent = -1;
    component.OnSaveEnd = [&](QObject*, int p, bool) { endPercent = p; };
    TRiboInvArray empty;
    EXPECT_TRUE(component.fSaveTarnInventory(empty, path("RBINV03.DAT"), msg));
    EXPECT_EQ(readFile(path("RBINV03.DAT")), QByteArray());
    EXPECT_EQ(endPercent, 100);
}

// The sorts run one after another on the same array. The five records share carts, descriptions
// and dates on purpose, so that the order among equal keys shows as well.
TEST(InventorySort, FourOrders) {
    const std::int32_t jan1 = dayValue(2024, 1, 1), feb1 = dayValue(2024, 2, 1), mar1 = dayValue(2024, 3, 1);
    TRiboInvArray a{inv("cd34", "beta", feb1, mar1), inv("AB12", "Gamma", jan1, mar1),
                    inv("ZZ01", "alpha", feb1, feb1), inv("ab12", "delta", jan1, feb1),
                    inv("AB12", "ALPHA", mar1, mar1)};
    TpvRiboInventory c;
    // Without an index to follow, the sort returns -1; this is not a failure.
    EXPECT_EQ(c.ftarnCartSort(a, TInvSort::isDesc), -1);
    EXPECT_EQ(c.CurrentSortOrder, TInvSort::isDesc);
    EXPECT_EQ(carts(a), "AB12,ZZ01,cd34,ab12,AB12"); // ALPHA/alpha by cart, then beta, delta, Gamma
    c.ftarnCartSort(a, TInvSort::isBegDate);
    // Records with the same begin date stand by description: delta before Gamma for January, alpha
    // before beta for February.
    EXPECT_EQ(carts(a), "ab12,AB12,ZZ01,cd34,AB12");
    c.ftarnCartSort(a, TInvSort::isEndDate);
    // Records with the same end date stand by begin date, which is why the two AB12 records of
    // March 1 have cd34 between them: January, February, March.
    EXPECT_EQ(carts(a), "ab12,ZZ01,AB12,cd34,AB12");
    // By cart: "ab12" and "AB12" are equal carts, ordered by description.
    const int kept = c.ftarnCartSort(a, TInvSort::isCart, 3, true); // the cart at 3 is "cd34"
    EXPECT_EQ(a[0].descText().toLower(), "alpha");
    EXPECT_EQ(a[2].descText(), "Gamma");
    EXPECT_EQ(carts(a).toUpper(), "AB12,AB12,AB12,CD34,ZZ01");
    // The returned value is the new index of the record that was at the index passed in. Three
    // AB12 records sort before "cd34", so it lands at 3.
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(c.CurrentSortOrder, TInvSort::isCart);
}

TEST(InventorySearch, BinarySearchByTheFirstFourCharacters) {
    TRiboInvArray a;
    for (const char* cart : {"AA01", "AB12X", "AB13", "BB00", "CD34", "****", "ZZ99"})
        a.push_back(inv(cart, "D"));
    TpvRiboInventory c;
    // Needed before any binary search. The order becomes ****, AA01, AB12X, AB13, BB00, CD34,
    // ZZ99, and the expected index 2 below refers to it.
    c.ftarnCartSort(a, TInvSort::isCart);
    struct Case {
        const char* key;
        bool found;
        const char* cart;
    };
    // The keys cover the first, middle and last cart, and gaps before, between and after them.
    // "****" is in the array and is still reported as not found.
    const Case cases[] = {
        {"ab12", true, "AB12X"}, // the fifth character of a record does not count
        {"AA01", true, "AA01"},  {"ZZ99", true, "ZZ99"}, {"CD34", true, "CD34"}, {"BB00", true, "BB00"},
        {"AB12X", false, ""}, // a five-character key never matches
        {"****", false, ""},     {"AA00", false, ""},    {"ZZZZ", false, ""},    {"BB01", false, ""},
    };
    for (const Case& k : cases) {
        TRiboInvRec rec;
        EXPECT_EQ(TpvRiboInventory::fFindInvCartRec(a, k.key, rec), k.found) << k.key;
        if (k.found) {
            EXPECT_EQ(rec.cartText(), k.cart) << k.key;
        }
    }
    EXPECT_EQ(TpvRiboInventory::fFindInvCart(TRiboInvArray(), "AA01"), -1);
    EXPECT_EQ(TpvRiboInventory::fFindInvCartS(a, "b1"), 2); // "AB12X" after "****" and "AA01"
    // This search accepts a part of the cart number in either case, and like the binary search it
    // gives -1 for no match.
    EXPECT_EQ(TpvRiboInventory::fFindInvCartS(a, "none"), -1);

    // An array not in cart order may hide a present cart.
    TRiboInvArray unsorted{inv("ZZ99", "D"), inv("AA01", "D"), inv("MM00", "D")};
    EXPECT_EQ(TpvRiboInventory::fFindInvCart(unsorted, "AA01"), -1);
}

TEST(InventoryDates, DayValuesAndTexts) {
    // 2009-01-02 00:00 universal time is the day 2009-01-01 (taken 8 hours earlier).
    EXPECT_EQ(pvTarnCalcBegDate(1230854400), platform::EncodeDate(2009, 1, 1));
    // Adding 28800 seconds makes it 08:00 universal time, and eight hours earlier is exactly
    // midnight, the first moment that counts as January 2.
    EXPECT_EQ(TpvRiboInventory::ftarnCalcEndDate(1230854400 + 28800), platform::EncodeDate(2009, 1, 2));
    // The value written for a day reads back as that day.
    EXPECT_EQ(pvTarnCalcBegDate(dayValue(2024, 3, 5)), platform::EncodeDate(2024, 3, 5));
    // Past 2038 the value is clamped, not wrapped into the past.
    EXPECT_EQ(dayValue(2100, 1, 1), std::numeric_limits<std::int32_t>::max());
    EXPECT_GT(pvTarnCalcEndDate(dayValue(2100, 1, 1)), platform::EncodeDate(2038, 1, 1));

    EXPECT_EQ(TpvRiboInventory::ftarnCalcBegDateStr(dayValue(2024, 3, 5)), "03/05/2024");
    // The format settings are shared by the whole program, so they are put back below. The check
    // in between is an EXPECT, which goes on after a failure and so cannot skip the restoring.
    platform::FormatSettings saved = platform::formatSettings();
    platform::formatSettings().shortDateFormat = "d.m.yy";
    platform::formatSettings().dateSeparator = '.';
    // The format gives the order of day, month and year and the separator, but not the widths:
    // "d.m.yy" still yields two digits, two digits and a four-digit year.
    EXPECT_EQ(TpvRiboInventory::ftarnCalcEndDateStr(dayValue(2024, 3, 5)), "05.03.2024");
    platform::formatSettings() = saved;

    // The value splits into 21050 / 6000 = 3 minutes, with 3050 left, which is 30 seconds and 50
    // hundredths. Minutes are not turned into hours, so 125 of them print with three digits.
    EXPECT_EQ(TpvRiboInventory::ftarnCalcTimeStr(21050), "03:30.50");
    EXPECT_EQ(TpvRiboInventory::ftarnCalcTimeStr(0), "00:00.00");
    EXPECT_EQ(TpvRiboInventory::ftarnCalcTimeStr(6000 * 125 + 1), "125:00.01");
    // Hundredths are cut off, not rounded: 210.99 seconds count as 210.
    EXPECT_EQ(TpvRiboInventory::fCalcLengthSecs(21099), 210);

    // Both end days belong to the range, and the time of day is ignored: 23:00 on March 31 is
    // still valid, although the end value stands for the day itself.
    const std::int32_t beg = dayValue(2024, 3, 1), end = dayValue(2024, 3, 31);
    const double evening = platform::EncodeTime(23, 0, 0, 0);
    EXPECT_TRUE(TpvRiboInventory::ftarnValidDate(beg, end, platform::EncodeDate(2024, 3, 1)));
    EXPECT_TRUE(TpvRiboInventory::ftarnValidDate(beg, end, platform::EncodeDate(2024, 3, 31) + evening));
    EXPECT_FALSE(TpvRiboInventory::ftarnValidDate(beg, end, platform::EncodeDate(2024, 4, 1)));
    EXPECT_FALSE(TpvRiboInventory::ftarnValidDate(beg, end, platform::EncodeDate(2024, 2, 29) + evening));
    // The begin is 23:00 on March 1 and the tested moment is midnight of that day, hence earlier,
    // yet it is valid because whole days are compared.
    EXPECT_TRUE(TpvRiboInventory::ftarnValidDateDT(platform::EncodeDate(2024, 3, 1) + evening,
                                                   platform::EncodeDate(2024, 3, 2),
                                                   platform::EncodeDate(2024, 3, 1)));
    EXPECT_FALSE(TpvRiboInventory::ftarnValidDateDT(platform::EncodeDate(2024, 3, 1),
                                                    platform::EncodeDate(2024, 3, 2),
                                                    platform::EncodeDate(2024, 3, 3)));
}
