/*
 * The tests cover the matching of cart numbers to masks, the general record list with its table
 * model, and the saving, loading and converting of categories and stations. The mask and list
 * tests work in memory alone. The others use the fixture, which gives each test a temporary
 * program folder and two empty shared lists: a test writes the settings file or fills a list,
 * calls the load, save or convert function, then checks both sides. Those functions take no list
 * as an argument and work on the shared ones, so the lists must be created before a call that
 * should fill them.
 */
#include "common/programFolder.h"
#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "platform/dialogservice.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace settings;

namespace {

// A program folder of its own with a main settings file written from the text.
class StationFolder : public ::testing::Test {
protected:
    // The lists belong to the process and not to the fixture, so they are emptied as well as
    // created, in case one was left by earlier code.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        createCategoriesDataSet().Clear();
        createStationsDataSet().Clear();
    }
    // One test frees both lists itself, so freeing has to work when there is no list left.
    void TearDown() override {
        freeCategoriesDataSet();
        freeStationsDataSet();
    }
    // The text replaces the whole file, so sections from an earlier save or write are gone
    // afterwards.
    void writeIni(const QByteArray& text) {
        QFile f(fGetIniFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A file that can't be opened reads as empty text.
    QString readIni() {
        QFile f(fGetIniFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // As a member it exists before SetUp runs and goes after TearDown, so the settings file name
    // points into it for the whole test.
    testsupport::ProgramFolder dir;
};

// The texts come in list order, so comparing a column also checks how the records are sorted.
QStringList column(const TGeneralDataSet& list, int c) {
    QStringList l;
    for (int i = 0; i < list.Count(); ++i)
        l << list.GetRecord(i)->text(c);
    return l;
}

} // namespace

TEST(CartMasks, MatchingTable) {
    // A # stands for one digit, and ? and * each stand for exactly one character of whatever kind.
    // The * is no run: "*###" takes "X123" but neither "X12" nor "X1234". Letters match without
    // regard to case in ASCII only, so "é123" fails against "É###".
    struct Case {
        const char* cart;
        const char* mask;
        bool match;
    } cases[] = {
        {"0123", "####", true},  {"012A", "####", false}, {"ab12", "AB??", true},   {"AB12", "ab??", true},
        {"X123", "*###", true},  {"X12", "*###", false},  {"X1234", "*###", false}, {"", "", true},
        {"1234", "1234", true},  {"1234", "1235", false}, {"12-4", "12?4", true},   {"12 4", "12*4", true},
        {"é123", "É###", false}, {"C001", "C###", true},  {"c001", "C#?#", true},   {"C0O1", "C###", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fCartMatchesMask(QString::fromUtf8(c.cart), QString::fromUtf8(c.mask)), c.match)
            << c.cart << " / " << c.mask;
    // An empty list matches nothing, otherwise one fitting mask is enough: "1234" fails "A###" but
    // passes "1###".
    EXPECT_FALSE(fCartMatchesMaskList("1234", {}));
    EXPECT_TRUE(fCartMatchesMaskList("1234", {"A###", "1###"}));
    EXPECT_FALSE(fCartMatchesMaskList("1234", {"A###", "12345"}));
}

TEST(Stations, StationNumberToCode) {
    // The number is trimmed first, control characters included. Nothing left gives ZZ, one
    // character gets an S in front, and more are cut to two. So " 1 2 " is trimmed to "1 2" and
    // cut to "1 ", with its inner space kept.
    struct Case {
        const char* number;
        const char* code;
    } cases[] = {{" 7 ", "S7"},     {"12", "12"}, {"123", "12"},   {"", "ZZ"},    {"   ", "ZZ"},
                 {"\t9\r\n", "S9"}, {"A", "SA"},  {" 1 2 ", "1 "}, {"\x01", "ZZ"}};
    for (const auto& c : cases)
        EXPECT_EQ(fStationNoToCode(QString::fromLatin1(c.number)), c.code) << '"' << c.number << '"';
}

TEST(GeneralDataSet, AddInsertDeleteAndSortedFlag) {
    TGeneralDataSet list;
    // Add returns the index of the new record, which is the count before the call.
    EXPECT_EQ(list.Add({"b", 2}), 0);
    EXPECT_EQ(list.Add({"a", 1, true}), 1);
    list.Insert(0, {"c"});
    EXPECT_EQ(column(list, 0), (QStringList{"c", "b", "a"}));
    // Index 2 is now "a", pushed back by the insert. A record may hold fewer values than others,
    // and a column it lacks gives an invalid value.
    EXPECT_EQ(list.GetRecord(2)->value(2), QVariant(true));
    EXPECT_FALSE(list.GetRecord(0)->value(1).isValid());
    EXPECT_EQ(list.GetRecord(0)->Owner(), &list);
    list.GetRecord(0)->Children().Add({"child"});
    EXPECT_EQ(list.GetRecord(0)->Children().Count(), 1);
    EXPECT_EQ(list.GetRecord(5), nullptr);

    ASSERT_TRUE(list.SortBy(0, sortAsciiNoCase));
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(list.SortColumn(), 0);
    EXPECT_EQ(column(list, 0), (QStringList{"a", "b", "c"}));
    // "d" would be in its right place at the end, yet the flag is dropped: adding doesn't check
    // the order.
    list.Add({"d"});
    EXPECT_FALSE(list.Sorted());
    list.Delete(0);
    // An index past the end is ignored, so just "a" goes.
    list.Delete(17);
    EXPECT_EQ(column(list, 0), (QStringList{"b", "c", "d"}));
    list.SortBy(0, sortAsciiNoCase);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Sorted());
}

TEST(GeneralDataSet, SortKinds) {
    TGeneralDataSet list;
    // The second column repeats the first with a "1" added, so both columns can be sorted and told
    // apart.
    for (const char* v : {"9", "10", "2", "Beta", "alpha", "_x"})
        list.Add({v, QString(v) + "1"});
    // Kind 2 on column 1 is not a sort: false, order unchanged.
    EXPECT_FALSE(list.SortBy(1, sortIntegerDescending));
    // Column 2 doesn't exist in these records, and 3 is no sort kind. A refused sort returns false
    // and leaves order and flag as they were.
    EXPECT_FALSE(list.SortBy(2, sortAsciiNoCase));
    EXPECT_FALSE(list.SortBy(0, 3));
    EXPECT_FALSE(list.Sorted());
    EXPECT_EQ(column(list, 0), (QStringList{"9", "10", "2", "Beta", "alpha", "_x"}));

    // ASCII without case: "_" (0x5F) sorts after the upper-case letters.
    ASSERT_TRUE(list.SortBy(0, sortAsciiNoCase));
    // The digits are compared as text, which puts "10" before "2".
    EXPECT_EQ(column(list, 0), (QStringList{"10", "2", "9", "alpha", "Beta", "_x"}));
    ASSERT_TRUE(list.SortBy(1, sortLocaleNoCase));
    EXPECT_EQ(list.SortColumn(), 1);
    // Only the two words are compared, side by side, because where digits and "_" go depends on
    // the locale.
    EXPECT_EQ(column(list, 1).indexOf("alpha1") + 1, column(list, 1).indexOf("Beta1"));

    TGeneralDataSet numbers;
    for (const char* v : {"2", "10", "9"})
        numbers.Add({v});
    // As numbers, 10 comes before 9 and 2; a descending text sort would have put it last.
    ASSERT_TRUE(numbers.SortBy(0, sortIntegerDescending));
    EXPECT_EQ(column(numbers, 0), (QStringList{"10", "9", "2"}));
}

TEST(GeneralDataSet, FindText) {
    TGeneralDataSet list;
    for (const char* v : {"KQRS Gold", "wxyz-fm", "KBOO", "WXYZ-AM", "kqrs", "Other", "KQRS Talk"})
        list.Add({v});
    // The search includes the start row and compares without regard to case, at the beginning of
    // the text unless anywhere is set. "kqrs" from row 1 skips row 0 and finds row 4. A start past
    // the end begins at the last row when going backwards, so 99 finds row 6, but finds nothing
    // going forwards. An empty text matches the start row itself.
    struct Case {
        const char* text;
        bool anywhere;
        int start;
        bool backwards;
        int found;
    } cases[] = {
        {"kqrs", false, 0, false, 0}, {"kqrs", false, 1, false, 4},   {"KQRS", false, 5, true, 4},
        {"kqrs", false, 3, true, 0},  {"WXYZ", false, 0, false, 1},   {"-am", true, 0, false, 3},
        {"-am", false, 0, false, -1}, {"talk", true, 0, false, 6},    {"talk", true, 5, true, -1},
        {"kqrs", false, 99, true, 6}, {"kqrs", false, 99, false, -1}, {"", false, 2, false, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.FindText(c.text, c.anywhere, 0, c.start, c.backwards), c.found)
            << c.text << " from " << c.start << (c.backwards ? " back" : "");
}

TEST(GeneralDataSet, UserDataSourceMapsColumnsAndTracksChanges) {
    TGeneralDataSet list;
    list.Add({"{G1}", "WXYZ", "WXYZ-FM", "1"});
    // The model shows two of the four record columns: its column 0 is record column 1 and its
    // column 1 is record column 3.
    TUserDataSource source(&list, {1, 3});
    EXPECT_EQ(source.rowCount(), 1);
    EXPECT_EQ(source.columnCount(), 2);
    EXPECT_EQ(source.data(source.index(0, 0)), QVariant("WXYZ"));
    EXPECT_EQ(source.data(source.index(0, 1)), QVariant("1"));
    EXPECT_FALSE(source.Modified());

    // The spies are created after the first checks and count from here on, so the append and the
    // insert make two.
    QSignalSpy inserted(&source, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&source, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(source.AppendRecord(), 1);
    EXPECT_TRUE(source.Modified());
    source.ClearModified();
    EXPECT_EQ(source.InsertRecord(0), 0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(inserted.count(), 2);
    // Row 0 is the record just inserted, and the write to model column 1 has to land in record
    // column 3.
    ASSERT_TRUE(source.setData(source.index(0, 1), "7"));
    EXPECT_EQ(list.GetRecord(0)->text(3), "7");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(source.Modified());
    source.DeleteRecord(0);
    EXPECT_EQ(removed.count(), 1);
    // With the inserted record gone, the first one is back at row 0 with its values intact.
    EXPECT_EQ(list.GetRecord(0)->text(1), "WXYZ");
    // Column 5 lies outside the two mapped columns, so nothing is set.
    EXPECT_FALSE(source.SetValue(0, 5, "x"));
}

TEST(CartMasks, CommaText) {
    // An item with a space, comma or quote is put in quotes and its own quotes are doubled: a"b
    // becomes "a""b". An empty item before others is written as two quotes, so that it isn't lost.
    struct Case {
        QStringList items;
        const char* text;
    } cases[] = {
        {{"####", "A???"}, "####,A???"},
        {{"AB 1", "x"}, "\"AB 1\",x"},
        {{"a\"b", ","}, "\"a\"\"b\",\",\""},
        {{"", "1###"}, "\"\",1###"},
        {{"????"}, "????"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toCommaText(c.items), c.text);
        EXPECT_EQ(fromCommaText(c.text), c.items) << c.text;
    }
    // Reading is looser than writing: blanks around items are dropped and a blank alone separates
    // two. A comma at the end adds an empty item, while an empty text gives no items at all.
    EXPECT_EQ(fromCommaText(" 1### , 2### "), (QStringList{"1###", "2###"}));
    EXPECT_EQ(fromCommaText("a b"), (QStringList{"a", "b"}));
    EXPECT_EQ(fromCommaText("a,"), (QStringList{"a", ""}));
    EXPECT_EQ(fromCommaText(""), QStringList());
}

TEST_F(StationFolder, CategoriesSaveLoadAndColours) {
    // The reference stays in use after clearing and loading, so these must refill the same list
    // object.
    TGeneralDataSet& cats = *CategoriesDataSet();
    cats.Add({"Spots", colorToInt(QColor(255, 0, 0)), colorToInt(QColor(255, 255, 255)), "C###,S###"});
    cats.Add({"Music", colorToInt(QColor(0, 0, 0)), colorToInt(QColor(255, 255, 0)), "####"});
    cats.Add({"Jingles", colorToInt(QColor(0, 255, 0)), colorToInt(QColor(0, 0, 0)), "0###"});
    pSaveCategoryInfo();
    const QString ini = readIni();
    // Keys are numbered from 0, so a count of 3 ends at Name2.
    for (const char* k : {"[Cart Masks]", "Count=3", "Name0=Spots", "Masks0=C###,S###", "Name2=Jingles",
                          "Color1=", "BkColor2="})
        EXPECT_TRUE(ini.contains(k)) << k;
    EXPECT_FALSE(ini.contains("Name3"));

    // Emptied first, so that what is checked next can only come from the file.
    cats.Clear();
    pLoadCategoryInfo();
    ASSERT_EQ(cats.Count(), 3);
    EXPECT_EQ(column(cats, 0), (QStringList{"Spots", "Music", "Jingles"}));
    QColor fg, bg;
    // "0123" matches the masks of Music and of Jingles: the first in list order wins.
    ASSERT_TRUE(fGetCartColors("0123", fg, bg));
    EXPECT_EQ(fg, QColor(0, 0, 0));
    EXPECT_EQ(bg, QColor(255, 255, 0));
    // The lower-case "s100" fits the second mask of Spots, "S###".
    ASSERT_TRUE(fGetCartColors("s100", fg, bg));
    EXPECT_EQ(fg, QColor(255, 0, 0));
    // With no match the result is false, but both colours are still set, to navy on the button
    // face, so a caller can draw with them.
    EXPECT_FALSE(fGetCartColors("XY12", fg, bg));
    EXPECT_EQ(fg, QColor(0, 0, 128));
    QColor face;
    ASSERT_TRUE(colorFromText("clBtnFace", face));
    EXPECT_EQ(bg, face);
    EXPECT_EQ(fGetCategoryMasks("Spots"), "C###,S###");
    EXPECT_EQ(fGetCategoryMasks("Nothing"), "");

    // Append keeps the list; replace empties it, even for a section with Count 0.
    pLoadCategoryInfo(QString(), "Cart Masks", true);
    // Three records plus the same three again: appending doesn't drop duplicates.
    EXPECT_EQ(cats.Count(), 6);
    pLoadCategoryInfo(QString(), "Empty Section", false);
    EXPECT_EQ(cats.Count(), 0);

    // An empty list leaves the section erased.
    pSaveCategoryInfo();
    EXPECT_FALSE(readIni().contains("Cart Masks"));
}

TEST_F(StationFolder, CategoryDefaultsAndCounts) {
    // The count decides how many records are made, not the keys present. Record 0 has no keys, so
    // it gets the defaults, and record 1 takes its name and text colour from the file.
    writeIni("[Cart Masks]\r\nCount=2\r\nName1=Promos\r\nColor1=clRed\r\n"
             "[Huge]\r\nCount=99999999\r\n[Negative]\r\nCount=-4\r\n");
    pLoadCategoryInfo();
    TGeneralDataSet& cats = *CategoriesDataSet();
    ASSERT_EQ(cats.Count(), 2);
    EXPECT_EQ(cats.GetRecord(0)->text(catName), "Unknown");
    EXPECT_EQ(intToColor(cats.GetRecord(0)->value(catTextColor).toInt()), QColor(0, 0, 128));
    EXPECT_EQ(cats.GetRecord(0)->text(catMasks), "????");
    EXPECT_EQ(intToColor(cats.GetRecord(1)->value(catTextColor).toInt()), QColor(255, 0, 0));
    pLoadCategoryInfo(QString(), "Huge");
    // The count comes from a file that users can edit, so it is limited before records are made; a
    // negative one gives none.
    EXPECT_EQ(cats.Count(), maxSectionRecords);
    pLoadCategoryInfo(QString(), "Negative");
    EXPECT_EQ(cats.Count(), 0);
}

TEST_F(StationFolder, SavingWithoutTheListWarns) {
    freeCategoriesDataSet();
    freeStationsDataSet();
    QStringList asked;
    // The observer holds a reference to the local list, so it must be taken off before the test
    // ends.
    platform::setDialogObserver([&](const QString& m, const QString&) { asked << m; });
    pSaveCategoryInfo();
    pSaveStationsInfo();
    pLoadStationsInfo();
    platform::setDialogObserver(nullptr);
    // The three calls without lists lead to one message between them, and no settings file is
    // created.
    EXPECT_EQ(asked, QStringList{"Unable to save data - storage module doesn't exist."});
    EXPECT_FALSE(QFile::exists(fGetIniFileName()));
}

TEST_F(StationFolder, ConvertOldMasks) {
    // In the old layout [Masks] numbers the category names, and the masks of each lie in a section
    // named after it with "Mask" added, so Spots has its masks in [SpotsMask].
    writeIni("[General]\r\nKeep=1\r\n[Masks]\r\nCount=2\r\n0=Spots\r\n1=Music\r\n"
             "[SpotsMask]\r\nCount=2\r\n0=C###\r\n1=S###\r\n[MusicMask]\r\nCount=1\r\n0=####\r\n"
             "[MaskTS]\r\nX=1\r\n[Mellidorn]\r\nY=2\r\n");
    ASSERT_TRUE(fOldMasksExist());
    CategoriesDataSet()->Add({"Existing", 0, 0, "E###"});
    pConvertOldMasks(true);
    EXPECT_FALSE(fOldMasksExist());
    TGeneralDataSet& cats = *CategoriesDataSet();
    // The existing record is kept and the whole list ends up sorted by name, though the file had
    // Spots before Music.
    EXPECT_EQ(column(cats, 0), (QStringList{"Existing", "Music", "Spots"}));
    EXPECT_EQ(fGetCategoryMasks("Spots"), "C###,S###");
    const QString ini = readIni();
    for (const char* gone : {"[Masks]", "[SpotsMask]", "[MusicMask]", "[MaskTS]", "[Mellidorn]"})
        EXPECT_FALSE(ini.contains(gone)) << gone;
    EXPECT_TRUE(ini.contains("Keep=1"));
    // The converted list is also saved in the new layout; Music is at index 1 after sorting, hence
    // Name1.
    EXPECT_TRUE(ini.contains("Name1=Music"));
    // Without append the list is replaced.
    writeIni("[Masks]\r\nCount=1\r\n0=Only\r\n");
    pConvertOldMasks(false);
    EXPECT_EQ(column(cats, 0), QStringList{"Only"});
    // "Only" has no mask section of its own, so its masks are empty.
    EXPECT_EQ(fGetCategoryMasks("Only"), "");
}

TEST_F(StationFolder, StationsSaveAndLoad) {
    TGeneralDataSet& st = *StationsDataSet();
    // Zeta is added first on purpose: saving keeps the list order, so it gets the keys ending in
    // _00, and loading then has to move it.
    st.Add({"{AAAA}", "Zeta FM", "KZTA-FM", "12", "/logs/zeta", true, "RBINV12.DAT"});
    st.Add({"{BBBB}", "alpha AM", "KALP-AM", "3", "/logs/alpha", false, ""});
    pSaveStationsInfo();
    const QString ini = readIni();
    for (const char* k :
         {"[Stations]", "Count=2", "StnGUID_00={AAAA}", "StnName_01=alpha AM", "UseInv_00=True",
          "UseInv_01=False", "InvFile_00=RBINV12.DAT", "LogPath_01=/logs/alpha", "StnNo_00=12"})
        EXPECT_TRUE(ini.contains(k)) << k;
    st.Clear();
    pLoadStationsInfo();
    ASSERT_EQ(st.Count(), 2);
    // Loading sorts by name without regard to case. With case, "Zeta FM" would come first, as
    // capitals precede small letters in ASCII.
    EXPECT_EQ(column(st, stnName), (QStringList{"alpha AM", "Zeta FM"}));
    EXPECT_EQ(st.GetRecord(1)->value(stnUseInv), QVariant(true));
    EXPECT_EQ(st.GetRecord(0)->value(stnUseInv), QVariant(false));

    // Just a count, so each value of the record falls back to its default. That one record is left
    // also shows that loading replaces the list.
    writeIni("[Stations]\r\nCount=1\r\n");
    pLoadStationsInfo();
    ASSERT_EQ(st.Count(), 1);
    EXPECT_EQ(st.GetRecord(0)->text(stnGUID), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(st.GetRecord(0)->text(stnName), "Unknown Station");
    EXPECT_EQ(st.GetRecord(0)->text(stnID), "");
}

TEST_F(StationFolder, ConvertVersionOneStations) {
    // In the old layout the sections are numbered from 1 and the default station is given by name.
    // The later stations lack some keys, to try the defaults.
    writeIni("[General]\r\nStnCount=3\r\nDefaultStation=kqrs\r\n"
             "[1]\r\nStnName=KQRS Gold\r\nStnNo=7\r\nUseInv=True\r\nInvFile=RBINVS7.DAT\r\n"
             "[2]\r\nStnName=KQRS\r\nStnID=KQRS-FM\r\nLogPath=C:\\Logs\\KQRS\r\n"
             "[3]\r\nStnName=Alpha\r\n");
    ASSERT_TRUE(fOldStationsExist());
    QString message;
    // With true, the old sections are removed after a successful conversion.
    ASSERT_TRUE(pConvertStationsInfo01(message, true)) << message.toStdString();
    EXPECT_FALSE(fOldStationsExist());
    TGeneralDataSet& st = *StationsDataSet();
    EXPECT_EQ(column(st, stnName), (QStringList{"Alpha", "KQRS", "KQRS Gold"}));
    EXPECT_EQ(st.GetRecord(0)->text(stnID), "XXXX-XX");
    EXPECT_EQ(st.GetRecord(2)->value(stnUseInv), QVariant(true));
    EXPECT_TRUE(QUuid::fromString(st.GetRecord(0)->text(stnGUID)).isNull() == false);
    EXPECT_NE(st.GetRecord(0)->text(stnGUID), st.GetRecord(1)->text(stnGUID));
    TpvIniFile ini(fGetIniFileName());
    // The default is looked up as the beginning of a name in the sorted list. There "KQRS" comes
    // before "KQRS Gold", so "kqrs" finds record 1, although Gold is first in the file.
    EXPECT_EQ(ini.ReadString("General", "DefaultStationGUID", ""), st.GetRecord(1)->text(stnGUID));
    EXPECT_FALSE(ini.SectionExists("1"));
    EXPECT_FALSE(ini.SectionExists("3"));
    EXPECT_EQ(ini.ReadInteger("Stations", "Count", 0), 3);

    // Nothing left to convert.
    EXPECT_FALSE(pConvertStationsInfo01(message, true));
    EXPECT_EQ(message, "There's nothing to process.");

    // A default station that none begins with.
    writeIni("[General]\r\nStnCount=1\r\nDefaultStation=WXYZ\r\n[1]\r\nStnName=KBOO\r\n");
    // False doesn't mean that nothing was done: the station is converted and saved, and only the
    // default is left unresolved.
    EXPECT_FALSE(pConvertStationsInfo01(message, false));
    EXPECT_EQ(message,
              "Could not locate GUID for Default Station WXYZ. GUID not updated, you may need to reset "
              "your Default Station.");
    TpvIniFile kept(fGetIniFileName());
    EXPECT_TRUE(kept.SectionExists("1")); // not removed
    EXPECT_EQ(kept.ReadInteger("Stations", "Count", 0), 1);

    // A zero count is removed.
    writeIni("[General]\r\nStnCount=0\r\n[1]\r\nStnName=KBOO\r\n");
    EXPECT_FALSE(pConvertStationsInfo01(message, true));
    EXPECT_FALSE(TpvIniFile(fGetIniFileName()).ValueExists("General", "StnCount"));
}
