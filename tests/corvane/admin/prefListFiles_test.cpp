/*
 * Checks the cart mask rules, the mask editor, and the export and import of cart categories and
 * log colours, with dialogs answered in advance. The file tests write into a temporary program
 * folder, read the result back through the import and compare it with what went out. Station
 * prepares the shared state: the category list is global, so it is emptied before a test and freed
 * after it. Several tables run on that one list, so their cases depend on the order they stand in.
 */
#include "corvane/admin/dxCartMaskEdit.h"
#include "corvane/admin/prefCategories.h"
#include "corvane/admin/prefListFiles.h"

#include "common/formats/logFixtures.h"
#include "common/programFolder.h"
#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/pvIniFile.h"
#include "corvane/admin/adminTestDialogs.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace admin;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

// Flattens a record to "name|text colour|background|masks", so one QStringList comparison covers
// the values and the order of the global list, which Station must have created.
QStringList categoryRows() {
    QStringList out;
    const settings::TGeneralDataSet& cats = *settings::CategoriesDataSet();
    for (int i = 0; i < cats.Count(); ++i) {
        const settings::TGeneralDataRecord* r = cats.GetRecord(i);
        out << r->text(settings::catName) + "|" + r->text(settings::catTextColor) + "|" +
                   r->text(settings::catBackColor) + "|" + r->text(settings::catMasks);
    }
    return out;
}

// The destructor body runs before the members are destroyed, so the list is freed while the
// application, folder and dialogs still exist.
struct Station {
    Station() {
        settings::createCategoriesDataSet().Clear();
        dialogs.answerYes = true;
    }
    ~Station() { settings::freeCategoriesDataSet(); }
    admintest::AppFirst app;
    testsupport::ProgramFolder home;
    admintest::Dialogs dialogs;
};

} // namespace

// The first bad character is the one reported: "aB$1" names the a, not the $. Lower case is
// refused here because upper-casing belongs to the editor. In "A B1" the message ends with the
// offending space itself.
TEST(CartMask, CharactersAndLength) {
    const struct {
        const char* mask;
        const char* problem;
    } cases[] = {{"AB#1", ""},
                 {"{!}*", ""},
                 {"????", ""},
                 {"0Z9A", ""},
                 {"ABC", "Mask must be 4 characters long"},
                 {"", "Mask must be 4 characters long"},
                 {"ABCDE", "Mask must be 4 characters long"},
                 {"AB-1", "Invalid mask character: -"},
                 {"aB$1", "Invalid mask character: a"},
                 {"A B1", "Invalid mask character:  "}};
    for (const auto& c : cases)
        EXPECT_EQ(cartMaskProblem(c.mask), c.problem) << c.mask;
}

// OK closes the editor when the mask passes the check and, for a mask of wild cards, the question
// gets Yes. "ab" stays open in spite of yes, since the length message is not a question.
TEST(CartMask, EditorUpperCasesAndAsksAboutWildCards) {
    const struct {
        const char* typed;
        bool yes;
        bool closes;
        QStringList messages;
    } cases[] = {
        {"ab#1", true, true, {}},
        {"ab", true, false, {"Mask must be 4 characters long"}},
        {"?*?*",
         false,
         false,
         {"All mask characters are wild cards.\r\nAny cart number will match this mask.\r\nAre you sure you "
          "want "
          "this mask?"}},
        {"????",
         true,
         true,
         {"All mask characters are wild cards.\r\nAny cart number will match this mask.\r\nAre you sure you "
          "want "
          "this mask?"}},
    };
    for (const auto& c : cases) {
        // New dialogs for each case keep its messages apart from the others; the editor is
        // declared last, so it is destroyed first.
        admintest::AppFirst app;
        admintest::Dialogs dialogs;
        dialogs.answerYes = c.yes;
        TfrmEditCartMask dlg;
        EXPECT_EQ(dlg.windowTitle(), "Edit Cart Mask");
        dlg.show();
        // Real key events, so that the field's handling of typed input runs and turns "ab#1" into
        // "AB#1".
        QTest::keyClicks(dlg.MaskEdit, c.typed);
        EXPECT_EQ(dlg.mask(), QString(c.typed).toUpper());
        dlg.OKButton->click();
        EXPECT_EQ(dlg.isVisible(), !c.closes) << c.typed;
        EXPECT_EQ(dialogs.messages, c.messages) << c.typed;
    }
}

// The rows carry over from case to case: Yes appends 2 to the existing 2, No replaces the 4 with
// the 2 in the file, and a file without the section leaves those 2 alone.
TEST(CartCategoryFile, RoundTripAppendReplaceAndAFileWithoutCategories) {
    Station s;
    settings::TGeneralDataSet& cats = *settings::CategoriesDataSet();
    cats.Add({"Spots", 255, 16777215, "C###,S###"});
    cats.Add({"Music", 0, 65535, "####"});
    const QString ccf = s.home.filePath("cats.CCF");
    // The preset is looked up by the dialog's caption, so this text must match the one the export
    // uses.
    s.dialogs.presets().add("Cart Category File Name", ccf);
    ASSERT_TRUE(pExportCartCategories(s.home.path()));
    const QStringList exported = categoryRows();
    EXPECT_TRUE(readFile(ccf).contains("[Cart Masks]"));

    const QString none = s.home.filePath("none.CCF");
    // A readable file with no cart category section. It is refused before the append question,
    // although the list is not empty at that point.
    ASSERT_TRUE(writeFile(none, "[Other]\r\nCount=1\r\n"));
    const struct {
        QString file;
        bool yes;
        bool changed;
        int rows;
        QString message;
    } cases[] = {
        {ccf, true, true, 4, "Do you want to append cart categories?"},
        {ccf, false, true, 2, "Do you want to append cart categories?"},
        {none, false, false, 2, "No cart category information exists in file.\r\nSource File Name: " + none},
    };
    for (const auto& c : cases) {
        admintest::Dialogs dialogs;
        dialogs.answerYes = c.yes;
        dialogs.presets().add("Cart Category Import Filename", c.file);
        EXPECT_EQ(pImportCartCategories(s.home.path()), c.changed);
        EXPECT_EQ(cats.Count(), c.rows);
        ASSERT_FALSE(dialogs.messages.isEmpty());
        EXPECT_TRUE(dialogs.messages.first().startsWith(c.message)) << dialogs.messages.first().toStdString();
        // Two rows arise in two ways, by replacing and by refusing, and both must equal the
        // exported rows.
        if (c.rows == 2) {
            EXPECT_EQ(categoryRows(), exported);
        }
    }
    // An empty list is replaced without a question.
    cats.Clear();
    admintest::Dialogs dialogs;
    dialogs.presets().add("Cart Category Import Filename", ccf);
    EXPECT_TRUE(pImportCartCategories(s.home.path()));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(categoryRows(), exported);
}

TEST(LogColorFile, RoundTripWithAndWithoutFonts) {
    Station s;
    TLogDisplayColors colors;
    colors.LogFontName = "DejaVu Sans";
    colors.LogFontSize = 14;
    colors.LogFontBold = true;
    colors.ProbCartBG = "$00FF00FF";
    colors.ProbCartBold = true;
    colors.ProgTitleFG = "clMaroon";
    const QString lcf = s.home.filePath("colors.LCF");
    s.dialogs.presets().add("LogColors Display File Name", lcf);
    ASSERT_TRUE(pExportLogColors(colors, s.home.path()));
    // Comparing the whole file fixes the key order, the line ends and the spelling True. Colours
    // not set above are written too, with their defaults, such as ProbCartFG=clRed.
    EXPECT_EQ(readFile(lcf),
              "[Colors]\r\nLogFontName=DejaVu Sans\r\nLogFontSize=14\r\nLogFontBold=True\r\n"
              "ProbCartBG=$00FF00FF\r\nProbCartFG=clRed\r\nDirectiveBG=clAqua\r\nDirectiveFG=clNavy\r\n"
              "LogNoteBG=clYellow\r\nLogNoteFG=clNavy\r\nProgTitleBG=clLime\r\nProgTitleFG=clMaroon\r\n"
              "ProbCartBold=True\r\n");
    const QString noColors = s.home.filePath("x.LCF");
    ASSERT_TRUE(writeFile(noColors, "[Fonts]\r\nA=1\r\n"));
    const QString partial = s.home.filePath("p.LCF");
    // The section name is in lower case, yet clWhite must arrive, so the lookup ignores case.
    ASSERT_TRUE(writeFile(partial, "[colors]\r\nLogNoteBG=clWhite\r\n"));
    const struct {
        QString file;
        bool loadFonts;
        bool changed;
        QString font;
        QString noteBG, probBG;
    } cases[] = {
        {lcf, true, true, "DejaVu Sans", "clYellow", "$00FF00FF"},
        {lcf, false, true, "Arial", "clYellow", "$00FF00FF"},
        {noColors, true, false, "Arial", "clNavy", "clBtnFace"},
        {partial, true, true, "Arial", "clWhite", "clBtnFace"}, // the missing keys take their defaults
    };
    for (const auto& c : cases) {
        admintest::Dialogs dialogs;
        dialogs.answerYes = c.loadFonts;
        dialogs.presets().add("Log Colors Info File Name", c.file);
        TLogDisplayColors into;
        // A value that is neither the default nor in a file: if it survives, the import left the
        // object untouched, as with noColors.
        into.LogNoteBG = "clNavy";
        EXPECT_EQ(pImportLogColors(into, s.home.path()), c.changed) << c.file.toStdString();
        EXPECT_EQ(into.LogFontName, c.font);
        EXPECT_EQ(into.LogNoteBG, c.noteBG);
        EXPECT_EQ(into.ProbCartBG, c.probBG);
        if (c.file == noColors) {
            EXPECT_EQ(
                dialogs.messages,
                QStringList{"No log color information exists in file.\r\nSource File Name: " + noColors});
        }
    }
}

TEST(CartCategories, NewCategoryPostChecksAndTheMaskPanel) {
    Station s;
    settings::TGeneralDataSet& cats = *settings::CategoriesDataSet();
    // The editor answered in place: the typed mask, or cancelled.
    const auto typing = [](const char* mask) {
        // Fills the field and returns the result directly; OK is not clicked, so the editor's own
        // check of the mask does not run here.
        return [mask](TfrmEditCartMask& d) {
            if (!mask)
                return int(QDialog::Rejected);
            d.MaskEdit->setText(mask);
            return int(QDialog::Accepted);
        };
    };
    EXPECT_EQ(pNewCartCategory(cats, nullptr, typing("AB#1")), -1) << "the name box cancelled";
    EXPECT_EQ(s.dialogs.asked, QStringList{"Category Name|Enter a Name:|New Cart Category"});
    s.dialogs.answer = "Promos";
    // The name was accepted but the mask was not, and the count of 0 below shows that no half-made
    // category stays behind.
    EXPECT_EQ(pNewCartCategory(cats, nullptr, typing(nullptr)), -1) << "the mask cancelled";
    EXPECT_EQ(cats.Count(), 0);
    const int at = pNewCartCategory(cats, nullptr, typing("P###"));
    ASSERT_GE(at, 0);
    // The text colour is pinned to 8388608 (0x800000); the background is read from the record
    // itself, so its value is not tested.
    EXPECT_EQ(categoryRows(), QStringList{"Promos|8388608|" +
                                          QString::number(cats.GetRecord(at)->value(2).toInt()) + "|P###"});
    EXPECT_TRUE(fCheckCartCategory(*cats.GetRecord(at)));

    const struct {
        const char* name;
        const char* masks;
        const char* message;
    } checks[] = {{"", "P###", "You must name the cart category."},
                  {"X", "", "You must define at least one cart mask."}};
    for (const auto& c : checks) {
        s.dialogs.messages.clear();
        settings::TGeneralDataSet one;
        one.Add({c.name, 0, 0, c.masks});
        EXPECT_FALSE(fCheckCartCategory(*one.GetRecord(0)));
        EXPECT_EQ(s.dialogs.messages, QStringList{c.message});
    }

    QStringList masks{"S###"};
    EXPECT_TRUE(pAddMask(masks, nullptr, typing("A###")));
    EXPECT_EQ(masks, (QStringList{"A###", "S###"}));
    s.dialogs.messages.clear();
    // Index -1 means that nothing is selected. The list must stay as it was, because the next edit
    // takes S### at index 1.
    EXPECT_FALSE(pEditMask(masks, -1, nullptr, typing("B###")));
    EXPECT_EQ(s.dialogs.messages, QStringList{"You must select a mask."});
    // The list is sorted again after an edit: 0### replaces S### and moves in front of A###.
    EXPECT_TRUE(pEditMask(masks, 1, nullptr, typing("0###")));
    EXPECT_EQ(masks, (QStringList{"0###", "A###"}));
    QString cell = "S###";
    EXPECT_TRUE(pCloseMaskPanel(masks, cell));
    EXPECT_EQ(cell, "0###,A###");
    // The result tells whether the cell changed, so closing again with the same masks gives false.
    EXPECT_FALSE(pCloseMaskPanel(masks, cell));
    s.dialogs.messages.clear();
    EXPECT_FALSE(pCloseMaskPanel({}, cell));
    EXPECT_EQ(cell, "0###,A###");
    EXPECT_EQ(s.dialogs.messages, QStringList{"You must define at least one cart mask."});
}
