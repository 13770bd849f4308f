/*
 * Equips the automation setup window with its music-data commands and its database connection.
 * pInstallSetupPreferences stores three callbacks on the window and adds the music buttons
 * straight away, so the music page must exist by then. A music button builds a fresh MusicPage,
 * runs one command on it and drops it. Connecting goes through the free pConnectToServer, from the
 * callback or from the server list, and a finished attempt ends by setting the grid options and
 * button states again. The callbacks hold the window by reference, so it must outlive them.
 */
#include "corvane/admin/cvSetupPreferences.h"

#include "common/database/DMNexus.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/ALed.h"
#include "common/ui/waitCursor.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/musicDataCommands.h"
#include "corvane/admin/pvNexusSrvrListMaint.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace admin {

namespace {

const QString kDatabase = QStringLiteral("Database");

// The page's view of the window for one command; the settings file is read afresh each time.
struct MusicPage {
    // page.ini points at this object's own ini member, so a copied MusicPage would still refer to
    // the original's; build it in place and keep it alive while the command runs. Without a
    // database module the table is null, which the caller must test.
    explicit MusicPage(TfrmAutomationSetup& w) : ini(w.IniFileName()) {
        page.table = w.Nexus() ? &w.Nexus()->nxTblMusicData : nullptr;
        page.ini = &ini;
        page.owner = &w;
        page.programFolder = platform::programFolder();
        page.log = [&w](const QString& text, int level) { w.pLogSetupMsg(text, level); };
        page.viewLog = [&w](const QString& file) { w.pViewLog(file); };
    }
    settings::TpvIniFile ini;
    TMusicDataPage page;
};

// Adds the buttons as a column at the end of the page's row; if the page is absent or its layout
// is not horizontal, nothing is added.
void addMusicButtons(TfrmAutomationSetup& w) {
    QWidget* page = w.page(TfrmAutomationSetup::pgMusicData);
    auto* row = page ? qobject_cast<QHBoxLayout*>(page->layout()) : nullptr;
    if (!row)
        return;
    auto* panel = new QWidget(page);
    auto* col = new QVBoxLayout(panel);
    auto* import = new QPushButton(QStringLiteral("&Import Data"), panel);
    auto* utilities = new QPushButton(QStringLiteral("&Utilities"), panel);
    auto* menu = new QMenu(utilities);
    QAction* proper = menu->addAction(QStringLiteral("Proper-Case Music"));
    QAction* upper = menu->addAction(QStringLiteral("Convert Music to all UPPERCASE"));
    menu->addSeparator();
    QAction* empty = menu->addAction(QStringLiteral("Empty Music Database"));
    menu->addSeparator();
    QAction* tarn = menu->addAction(QStringLiteral("Export Music to tarnTools Format"));
    QAction* csv = menu->addAction(QStringLiteral("Export Music to CSV File"));
    utilities->setMenu(menu);
    col->addWidget(import);
    col->addWidget(utilities);
    col->addStretch(1);
    row->addWidget(panel);
    // Captures the two button pointers by value, because it runs long after addMusicButtons has
    // returned.
    const auto busy = [import, utilities](bool on) {
        import->setEnabled(!on);
        utilities->setEnabled(!on);
    };
    // A command with the page as it stands now.
    const auto run = [&w, busy](const std::function<void(const TMusicDataPage&)>& command) {
        // Lives on the stack for this one call, so a command must be done with the page when it
        // returns.
        MusicPage p(w);
        if (!p.page.table)
            return;
        p.page.setBusy = busy;
        command(p.page);
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&w, proper, upper, empty, tarn, csv] {
        database::TDMNexus* n = w.Nexus();
        // Worked out at each opening of the menu, since the connection and the row count can
        // change. The order matters: RecordCount is not called without a module and an active
        // database. The import button is not tied to this, so an empty table can still be filled.
        const bool rows = n && n->DatabaseActive() && n->nxTblMusicData.RecordCount() > 0;
        for (QAction* a : {proper, upper, empty, tarn, csv})
            a->setEnabled(rows);
    });
    QObject::connect(import, &QPushButton::clicked, &w, [run] { run(pImportMusicData); });
    // The second argument picks the case: 0 here for proper case, 1 in the next connection for
    // uppercase.
    QObject::connect(proper, &QAction::triggered, &w,
                     [run] { run([](auto& p) { pCapitalizeMusicCommand(p, 0); }); });
    QObject::connect(upper, &QAction::triggered, &w,
                     [run] { run([](auto& p) { pCapitalizeMusicCommand(p, 1); }); });
    QObject::connect(empty, &QAction::triggered, &w, [run] { run(pEmptyMusicCommand); });
    QObject::connect(tarn, &QAction::triggered, &w, [run] { run(pExportMusicToTarnCommand); });
    QObject::connect(csv, &QAction::triggered, &w, [run] { run(pExportMusicToCSVCommand); });
}

} // namespace

// Does nothing when the page has no grid. pConnectToServer calls it again after the grids have
// been rebound.
void pSetMusicGridOptions(TfrmAutomationSetup& w) {
    QTreeView* g = w.grid(TfrmAutomationSetup::pgMusicData);
    if (!g)
        return;
    g->setSortingEnabled(false);
    g->header()->setSectionsClickable(false);
    g->header()->setContextMenuPolicy(Qt::PreventContextMenu);
}

// A given name is connected directly; an empty one lets the user choose from the listed servers.
// With no servers listed, or when the choice is cancelled, it returns before the present
// connection is touched.
void pConnectToServer(TfrmAutomationSetup& w, const QString& serverName) {
    database::TDMNexus* nexus = w.Nexus();
    if (!nexus)
        return;
    QString name = serverName;
    if (name.isEmpty()) {
        settings::TpvIniFile ini(w.IniFileName());
        platform::ChoiceRequest r;
        r.items = listedServerNames(ini);
        if (r.items.isEmpty()) {
            platform::ShowWarning(QStringLiteral("There are no remote servers defined."), &w);
            return;
        }
        r.caption = QStringLiteral("Select DB Server");
        r.checkText = QStringLiteral("Set as Default Server");
        r.owner = &w;
        if (!platform::dialogs().chooseItem(r) || r.selected < 0)
            return;
        name = r.items.value(r.selected);
        // The default is stored before the connection is tried, so it stays even when the attempt
        // fails.
        if (r.checked) {
            ini.WriteString(kDatabase, QStringLiteral("DefRemoteServer"), name);
            w.pLogSetupMsg(QStringLiteral("Default remote server updated to: ") + name, 0);
        }
    }
    {
        // The enclosing block ends this object's life before the grid options and buttons are
        // updated below.
        ui::WaitCursor wait;
        w.statusText()->setText(QStringLiteral("Connecting to ") + name);
        QString message;
        nexus->DBIniFileName = w.IniFileName();
        const bool ok = nexus->fActivateDatabase(name, false, QString(), false, message);
        if (ok) {
            w.statusIndicator()->setValue(true);
            w.statusText()->setText(
                nexus->LocalEngineActive()
                    ? QStringLiteral("Connected to local database: ") + nexus->LocalServerName()
                    : QStringLiteral("Connected to remote database: ") + nexus->TransportServerName());
            w.pUnbindGrids(); // every grid detached, the current page's bound again
        } else {
            // On failure the grids are not rebound; the user sees the module's message, and the
            // indicator and text show that there is no connection.
            platform::ShowWarning(QStringLiteral("Unable to start database engine\r\nError: ") + message, &w);
            w.statusIndicator()->setValue(false);
            w.statusText()->setText(QStringLiteral("No Connection"));
        }
    }
    // Reached after success and failure alike, so the buttons follow the outcome either way.
    pSetMusicGridOptions(w);
    w.pUpdateButtonStates();
}

// Meant to run once per window: a second call would merely replace the callbacks but would add a
// second set of music buttons.
void pInstallSetupPreferences(TfrmAutomationSetup& w) {
    w.pMaintainServerList = [&w] {
        settings::TpvIniFile ini(w.IniFileName());
        database::TDMNexus* n = w.Nexus();
        // Stays empty without a database module, so the command then receives no function for
        // fetching server names.
        std::function<bool(QStringList&)> retrieve;
        if (n)
            retrieve = [n](QStringList& names) { return n->fGetNXServerNameList(names); };
        // A server passed back from the list arrives by name, so pConnectToServer skips its own
        // chooser unless that name is empty.
        pMaintainServerListCommand(
            ini, &w, [&w](const QString& server) { pConnectToServer(w, server); }, retrieve);
    };
    // Inside the lambda the name means the free function above, not the member being assigned; the
    // empty string makes it ask for a server.
    w.pConnectToServer = [&w] { pConnectToServer(w, QString()); };
    w.pSetMusicGridOptions = [&w] { pSetMusicGridOptions(w); };
    addMusicButtons(w);
}

} // namespace admin
