// The preferences' side of the automation setup window: the server commands of the Edit menu and
// the Music Data page's buttons, on the window connected to a fresh embedded database.

#include "corvane/admin/cvSetupPreferences.h"

#include "common/settings/pvIniFile.h"
#include "common/ui/ALed.h"
#include "platform/dialogservice.h"
#include "setupWindowFixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Adds the preferences' commands to the connected window of the base fixture and records each
// dialog as "question=answer".
class SetupPreferences : public setuptest::SetupWindowTest {
protected:
    void SetUp() override {
        // The base creates the window that the next line extends, so it has to run first.
        SetupWindowTest::SetUp();
        admin::pInstallSetupPreferences(*window);
        platform::setDialogObserver([this](const QString& m, const QString& a) { seen << m + "=" + a; });
    }
    void TearDown() override {
        // The observer captures this fixture, so it is removed before the window and the fixture
        // go away.
        platform::setDialogObserver(nullptr);
        SetupWindowTest::TearDown();
    }
    settings::TpvIniFile ini() { return settings::TpvIniFile(window->IniFileName()); }
    QStringList seen;
};

} // namespace

// Covers two ways in which connecting fails: no server is listed, and the chosen server does not
// answer. In both the window must end up connected, in the second case to the local database.
TEST_F(SetupPreferences, ConnectWithoutServersWarnsAndADeadServerEndsOnTheLocalDatabase) {
    ASSERT_TRUE(window->pConnectToServer);
    window->pConnectToServer();
    EXPECT_EQ(seen, QStringList{"There are no remote servers defined.=OK"});
    EXPECT_TRUE(window->statusText()->text().startsWith("Connected")) << "nothing changed";

    // Written while the window is open; the next command must pick the servers up from the file.
    settings::TpvIniFile file = ini();
    file.WriteString("DBServerList", "ServerCount", "2");
    file.WriteString("DBServerList", "RemoteServer_00", "live.example:5432");
    // Port 1 on the local machine is expected to have no listener, so the attempt fails without
    // depending on a network.
    file.WriteString("DBServerList", "RemoteServer_01", "127.0.0.1:1");
    // The preset picks the item and ticks the box beside it. The server is then stored as the
    // default, and it stays stored although the connection fails.
    db.dialogs.presets().add("Select DB Server", "127.0.0.1:1|checked");
    // Drops the earlier warning, so that the first entry is the server selection.
    seen.clear();
    window->pConnectToServer();
    EXPECT_EQ(seen.value(0), "Select DB Server=127.0.0.1:1|checked");
    EXPECT_EQ(file.ReadString("Database", "DefRemoteServer", ""), "127.0.0.1:1");
    EXPECT_TRUE(window->statusText()->text().startsWith("Connected to local database: "))
        << window->statusText()->text().toStdString();
    EXPECT_TRUE(window->statusIndicator()->Value());
    EXPECT_TRUE(drain().join('\n').contains("Default remote server updated to: 127.0.0.1:1"));
}

TEST_F(SetupPreferences, MusicPageButtonsFollowTheRows) {
    auto* import = window->page(admin::TfrmAutomationSetup::pgMusicData)->findChild<QPushButton*>();
    ASSERT_NE(import, nullptr);
    QPushButton* utilities = nullptr;
    // The page has more than one button, so this one is found by its text, including the ampersand
    // of its shortcut.
    for (QPushButton* b : window->page(admin::TfrmAutomationSetup::pgMusicData)->findChildren<QPushButton*>())
        if (b->text() == "&Utilities")
            utilities = b;
    ASSERT_NE(utilities, nullptr);
    QMenu* menu = utilities->menu();
    ASSERT_NE(menu, nullptr);
    // The items are updated when the menu is about to show. Raising that signal by hand brings
    // them up to date without opening the menu, which would wait for the user.
    const auto enabledItems = [menu] {
        QStringList out;
        QMetaObject::invokeMethod(menu, "aboutToShow");
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                out << a->text();
        return out;
    };
    // With no music rows there is nothing to convert, empty or export, so no item is enabled; one
    // row is enough to enable all five below.
    EXPECT_TRUE(enabledItems().isEmpty());
    database::TDbTable& music = nexus->nxTblMusicData;
    ASSERT_TRUE(music.Insert());
    music.SetFieldValue("CartNo", "M1");
    ASSERT_TRUE(music.Post());
    EXPECT_EQ(enabledItems(),
              (QStringList{"Proper-Case Music", "Convert Music to all UPPERCASE", "Empty Music Database",
                           "Export Music to tarnTools Format", "Export Music to CSV File"}));
    // The export through the page: the folder remembered.
    const QString csv = db.home.filePath("music.CSV");
    // Has to be in place before the trigger, because the Save As dialog is answered from the
    // presets.
    db.dialogs.presets().add("Save As", csv);
    menu->actions().last()->trigger();
    // Only the folder is remembered, without the file name.
    EXPECT_EQ(ini().ReadString("MusicData", "LastCSVExportFolder", ""), db.home.path());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per row with quoted fields and no heading. Only CartNo was set, so the other two
    // fields are empty.
    EXPECT_EQ(f.readAll(), "\"M1\",\"\",\"\"\r\n");
}

TEST_F(SetupPreferences, MusicGridShowsItsColumnsByCartAndEditsInPlace) {
    database::TDbTable& music = nexus->nxTblMusicData;
    // Inserted in reverse, so A1 in the top row proves ordering by cart and not by insertion.
    for (const char* cart : {"B2", "A1"}) {
        ASSERT_TRUE(music.Insert());
        music.SetFieldValue("CartNo", cart);
        music.SetFieldValue("Title", QString("Title ") + cart);
        ASSERT_TRUE(music.Post());
    }
    window->pageControl()->setCurrentIndex(admin::TfrmAutomationSetup::pgMusicData);
    QTreeView* g = window->grid(admin::TfrmAutomationSetup::pgMusicData);
    ASSERT_TRUE(window->gridBound(admin::TfrmAutomationSetup::pgMusicData));
    QStringList shown;
    // Walks the columns in the order they appear on screen and converts each position to its model
    // column, so moved and hidden columns are taken into account.
    for (int v = 0; v < g->header()->count(); ++v) {
        const int c = g->header()->logicalIndex(v);
        if (!g->isColumnHidden(c))
            shown << g->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown,
              (QStringList{"CartNo", "Title", "Artist", "Misc", "Create Date", "Edit Date", "Edited By"}));
    // Neither sorting nor header clicks are available, so the user cannot change the order by
    // cart.
    EXPECT_FALSE(g->isSortingEnabled());
    EXPECT_FALSE(g->header()->sectionsClickable());
    QAbstractItemModel* m = g->model();
    // Positions 0 and 1 are CartNo and Title as long as no hidden column stands before them.
    const int cartColumn = g->header()->logicalIndex(0), titleColumn = g->header()->logicalIndex(1);
    EXPECT_EQ(m->index(0, cartColumn).data().toString(), "A1");
    const QModelIndex title = m->index(0, titleColumn);
    EXPECT_TRUE(m->flags(title) & Qt::ItemIsEditable);
    // Position 4 is Create Date, one of the columns that the user may read but not edit.
    EXPECT_FALSE(m->flags(m->index(0, g->header()->logicalIndex(4))) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->setData(title, "Changed"));
    // Reads the table again and finds the row by its cart, so the check sees the stored title and
    // not just the grid's copy.
    music.Refresh();
    ASSERT_TRUE(music.Locate("CartNo", "A1"));
    EXPECT_EQ(music.AsString("Title"), "Changed");
}
