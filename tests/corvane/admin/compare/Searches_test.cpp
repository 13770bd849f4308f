/*
 * Tests the text search and the dialog that collects its settings. A TSearch gets a pattern, a
 * case option and a buffer, then yields match offsets until a negative one; a plain
 * position-by-position search serves as reference on random text. The dialog tests work from
 * inside the modal call: a callback handed to whenModal fills in the form and presses a button,
 * and the settings are checked once fRunFindDialog has returned.
 */
#include "corvane/admin/compare/FindReplace.h"
#include "corvane/admin/compare/Searches.h"

#include "common/ui/uiTestApp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using compare::TSearch;
using compare::TSearchSettings;

namespace {

std::vector<int> allMatches(TSearch& search, const QString& buffer) {
    // The buffer is passed as pointer and length; it belongs to the caller and outlives the loop,
    // so the pointer stays valid for each FindNext.
    search.SetData(buffer.constData(), int(buffer.size()));
    std::vector<int> found;
    for (int at = search.FindFirst(); at >= 0; at = search.FindNext())
        found.push_back(at);
    return found;
}

// Left to right, each match starting after the previous one ends.
std::vector<int> naiveMatches(const QString& pattern, const QString& buffer, bool caseSensitive) {
    std::vector<int> found;
    // An empty pattern would compare equal at once and advance i by 0, so the loop below would
    // never end.
    if (pattern.isEmpty())
        return found;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The step depends on the outcome, so the loop header has none: after a match the whole
    // pattern is skipped. "aa" in "aaaa" is found at 0 and 2, not at 1.
    for (int i = 0; i + pattern.size() <= buffer.size();) {
        if (QStringView(buffer).mid(i, pattern.size()).compare(pattern, cs) == 0) {
            found.push_back(i);
            i += int(pattern.size());
        } else {
            ++i;
        }
    }
    return found;
}

} // namespace

TEST(TextSearch, FindsTheKnownCases) {
    struct Case {
        const char* pattern;
        const char* buffer;
        bool caseSensitive;
        std::vector<int> found;
    };
    // "abcab" also occurs at offset 3 of "abcabcabcab", but that overlaps the match at 0 to 4, so
    // the next one reported is 6.
    const Case cases[] = {
        {"aa", "aaaa", false, {0, 2}},
        {"spot", "LEGAL SPOT 01", false, {6}},
        {"spot", "LEGAL SPOT 01", true, {}},
        {"SPOT", "LEGAL SPOT 01", true, {6}},
        {"", "anything", false, {}},
        {"longer", "long", false, {}},
        {"x", "", false, {}},
        {"abcab", "abcabcabcab", false, {0, 6}},
        {"b", "abab", true, {1, 3}},
    };
    for (const Case& c : cases) {
        TSearch search;
        search.setPattern(QString::fromLatin1(c.pattern));
        search.setCaseSensitive(c.caseSensitive);
        EXPECT_EQ(allMatches(search, QString::fromLatin1(c.buffer)), c.found)
            << c.pattern << " in " << c.buffer;
    }
}

TEST(TextSearch, AgreesWithANaiveSearchOnRandomText) {
    std::mt19937 rng(42);
    // Holds upper and lower case pairs from ASCII, Latin-1 and Cyrillic, so ignoring case is
    // tested beyond the letters A to Z.
    const QString alphabet = QStringLiteral("abAB \xe9\xc9\u0411\u0431");
    // One object serves all rounds, so anything left over from an earlier pattern or case option
    // would show up as a wrong match.
    TSearch search;
    for (int round = 0; round < 4000; ++round) {
        auto randomText = [&](int length) {
            QString s;
            for (int i = 0; i < length; ++i)
                s += alphabet[int(rng() % alphabet.size())];
            return s;
        };
        // Lengths of 0 to 4 include the empty pattern, and short patterns over nine characters
        // match often enough to be of use.
        const QString pattern = randomText(int(rng() % 5));
        const QString buffer = randomText(int(rng() % 40));
        const bool caseSensitive = rng() % 2;
        search.setPattern(pattern);
        search.setCaseSensitive(caseSensitive);
        ASSERT_EQ(allMatches(search, buffer), naiveMatches(pattern, buffer, caseSensitive))
            << pattern.toStdString() << " in " << buffer.toStdString() << " case " << caseSensitive;
    }
}

TEST(TextSearch, ChangingThePatternRebuildsTheTable) {
    TSearch search;
    const QString buffer = QStringLiteral("one two three");
    search.setPattern(QStringLiteral("two"));
    EXPECT_EQ(allMatches(search, buffer), std::vector<int>{4});
    search.setPattern(QStringLiteral("e"));
    EXPECT_EQ(allMatches(search, buffer), (std::vector<int>{2, 11, 12}));
    // Here the case option is set before the pattern, in the tests above after it; either order
    // has to work.
    search.setCaseSensitive(true);
    search.setPattern(QStringLiteral("E"));
    EXPECT_EQ(allMatches(search, buffer), std::vector<int>{});
}

TEST(FindDialog, ShowsAsAFindDialogAndStoresTheAnswers) {
    uitest::app();
    QWidget owner;
    owner.resize(600, 400);
    TSearchSettings settings;
    settings.pattern = QStringLiteral("old");

    // Kept to compare with the dialog of the second call; the callback runs while fRunFindDialog
    // is still on the stack.
    compare::TFindForm* seen = nullptr;
    uitest::whenModal([&](QDialog* dlg) {
        auto* form = qobject_cast<compare::TFindForm*>(dlg);
        ASSERT_NE(form, nullptr);
        seen = form;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Find text"));
        EXPECT_EQ(form->findEdit->text(), QStringLiteral("old"));
        // The old pattern comes up selected, so typing replaces it.
        EXPECT_EQ(form->findEdit->selectedText(), QStringLiteral("old"));
        EXPECT_EQ(form->height(), 182);
        EXPECT_EQ(form->replaceOneButton->text(), QStringLiteral("&OK"));
        EXPECT_EQ(form->replaceOneButton->pos(), QPoint(63, 119));
        EXPECT_EQ(form->cancelButton->pos(), QPoint(156, 119));
        EXPECT_FALSE(form->replaceAllButton->isVisible());
        EXPECT_FALSE(form->replaceEdit->isVisible());
        EXPECT_FALSE(form->promptCheck->isVisible());
        EXPECT_EQ(form->optionsGroup->geometry(), QRect(15, 41, 148, 65));
        // OK needs a find text.
        form->findEdit->clear();
        EXPECT_FALSE(form->replaceOneButton->isEnabled());
        QTest::keyClicks(form->findEdit, QStringLiteral("Spot"));
        EXPECT_TRUE(form->replaceOneButton->isEnabled());
        form->caseSensitiveCheck->setChecked(true);
        form->wholeWordsCheck->setChecked(true);
        form->backwardsRadio->setChecked(true);
        // In its find form the dialog uses the first replace button as OK.
        form->replaceOneButton->click();
    });
    ASSERT_TRUE(compare::fRunFindDialog(&owner, settings));
    EXPECT_EQ(settings.pattern, QStringLiteral("Spot"));
    // The setting is the opposite of the check box: case sensitive checked gives ignoreCase false.
    EXPECT_FALSE(settings.ignoreCase);
    EXPECT_TRUE(settings.wholeWords);
    EXPECT_FALSE(settings.forwards);

    // The same dialog serves the next search; Cancel keeps the settings.
    uitest::whenModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg, seen);
        auto* form = qobject_cast<compare::TFindForm*>(dlg);
        // Text is typed before Cancel so that the unchanged "Spot" below means the entry was
        // discarded.
        QTest::keyClicks(form->findEdit, QStringLiteral("other"));
        form->cancelButton->click();
    });
    EXPECT_FALSE(compare::fRunFindDialog(&owner, settings));
    EXPECT_EQ(settings.pattern, QStringLiteral("Spot"));
    // A single child form after two calls shows that the dialog is kept with its owner and not
    // built again.
    EXPECT_EQ(owner.findChildren<compare::TFindForm*>().size(), 1);
}

TEST(FindDialog, BuiltAsAReplaceDialog) {
    uitest::app();
    // Built directly, the form has the replace layout; fRunFindDialog is what gives it the title
    // and size seen in the test above.
    compare::TFindForm form(nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Replace text"));
    EXPECT_EQ(form.size(), QSize(304, 231));
    EXPECT_TRUE(form.promptCheck->isChecked());
    EXPECT_TRUE(form.forwardsRadio->isChecked());
    EXPECT_FALSE(form.replaceOneButton->isEnabled());
    EXPECT_FALSE(form.replaceAllButton->isEnabled());
    form.findEdit->setText(QStringLiteral("x"));
    EXPECT_TRUE(form.replaceAllButton->isEnabled());
    bool finished = false;
    int result = -1;
    QObject::connect(&form, &QDialog::finished, [&](int r) {
        finished = true;
        result = r;
    });
    // Shown without exec, so the test keeps control and learns the result from the finished
    // signal.
    form.show();
    form.replaceAllButton->click();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, 6); // Yes
}
