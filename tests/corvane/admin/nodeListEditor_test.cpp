/*
 * Checks the helpers that turn stored station names and a stored selection into what is shown, and
 * the dialog that edits both. Stored indexes count from 0, shown numbers from 1. The modal steps
 * are handed to whenModal before pEditNodeList is called, because that call returns only once the
 * dialog has closed; it changes names and selection in place.
 */
#include "corvane/admin/nodeListEditor.h"

#include "corvane/admin/adminTestDialogs.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace admin;

TEST(NodeList, NamesAndTheShownIndexes) {
    const QStringList defaults = stationNodeNames("");
    ASSERT_EQ(defaults.size(), 64);
    EXPECT_EQ(defaults.first(), "Station Node 01");
    EXPECT_EQ(defaults.last(), "Station Node 64");
    const QStringList own = stationNodeNames("\"Main Studio\",B");
    EXPECT_EQ(own.mid(0, 3), (QStringList{"Main Studio", "B", "Station Node 03"}));
    // "5,x,7" shows as "6,8": the entry that is no number is dropped and the others go up by one.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"0,1,2", "1,2,3"}, {"", ""}, {"63", "64"}, {"5,x,7", "6,8"}};
    for (const auto& c : cases)
        EXPECT_EQ(nodeSelectionDisplay(c.stored), c.shown) << c.stored;
}

TEST(NodeList, EditorChecksRenamesAndRefusesAnEmptySelection) {
    admintest::AppFirst app;
    // An empty selection opens with all 64 checked. In "0,2,70" the index 70 lies past the last
    // one, 63, so two stay checked.
    const struct {
        const char* selection;
        int checked; // after opening
    } opening[] = {{"", 64}, {"0,2,70", 2}, {"5", 1}};
    for (const auto& c : opening) {
        TNodeListEditor e(stationNodeNames(""), c.selection);
        int n = 0;
        for (int i = 0; i < e.NodeList->count(); ++i)
            n += e.NodeList->item(i)->checkState() == Qt::Checked;
        EXPECT_EQ(n, c.checked) << c.selection;
    }

    admintest::Dialogs dialogs;
    QStringList names = stationNodeNames("");
    QString selection = "1,3";
    uitest::whenModal([&](QDialog* d) {
        auto* e = static_cast<TNodeListEditor*>(d);
        e->NodeList->setCurrentRow(1);
        dialogs.answer = "Studio B";
        QTest::keyClick(e, Qt::Key_F2);
        e->UncheckAllAction->trigger();
        e->CloseButton->click(); // nothing checked: stays
        EXPECT_TRUE(e->isVisible());
        // Item 4 is checked before item 1, yet the selection comes back as "1,4", in list order.
        e->NodeList->item(4)->setCheckState(Qt::Checked);
        e->NodeList->item(1)->setCheckState(Qt::Checked);
        e->CloseButton->click();
    });
    EXPECT_TRUE(pEditNodeList(names, selection));
    EXPECT_EQ(selection, "1,4");
    EXPECT_EQ(names[1], "Studio B");
    EXPECT_EQ(dialogs.asked, QStringList{"Edit Station Name|Enter New Name|Station Node 02"});
    EXPECT_EQ(dialogs.messages, QStringList{"You must select at least one station for distribution."});

    // Closed without a choice: the value is kept.
    uitest::whenModal([](QDialog* d) { d->reject(); });
    QString kept = "7";
    EXPECT_FALSE(pEditNodeList(names, kept));
    EXPECT_EQ(kept, "7");
}
