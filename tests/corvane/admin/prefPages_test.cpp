// The Stations and Cart Categories pages as the operator uses them: real widgets on lists in
// memory, every question answered by a preset.
#include "corvane/admin/prefCategoriesPage.h"
#include "corvane/admin/prefStations.h"
#include "corvane/admin/prefStationsPage.h"
#include "corvane/admin/recordNavigator.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/programFolder.h"
#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/settingsFiles.h"
#include "common/settings/stations.h"
#include "common/ui/colorPicker.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/dxCartMaskEdit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& s, std::ostream* os) {
    *os << '"' << s.join('|').toStdString() << '"';
}
QT_END_NAMESPACE

using namespace admin;
using settings::TGeneralDataSet;
using N = TRecordNavigator;

namespace {

using Presets = std::initializer_list<std::pair<QString, QString>>;

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The event log of the test's program folder, stopped so that everything queued is written.
QString eventLog(const testsupport::ProgramFolder& home) {
    eventlog::pStopAppEventLog();
    QString text;
    for (const QString& f : QDir(home.path()).entryList({"*_EventLog.Txt"}, QDir::Files))
        text += readText(home.filePath(f));
    return text;
}

// ---- Stations -----------------------------------------------------------------------------

struct StationsFixture {
    explicit StationsFixture(const QList<QVariantList>& rows = {}) {
        for (const QVariantList& r : rows)
            stations.Add(r);
        page = std::make_unique<TPrefStationsPage>(stations, state);
        page->resize(600, 400);
        page->show();
        grid = page->findChild<QTreeWidget*>("StationGrid");
        navigator = page->findChild<TRecordNavigator*>("StationNavigator");
        picker = page->findChild<QToolButton*>("StationPicker");
        setDefault = page->findChild<QPushButton*>("SetDefaultStation");
        defaultLabel = page->findChild<QLabel*>("DefaultStationLabel");
        count = page->findChild<QLabel*>("StationCount");
    }

    QTreeWidgetItem* row(const QString& caption) const {
        for (QTreeWidgetItemIterator it(grid); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        ADD_FAILURE() << "no row " << caption.toStdString();
        return nullptr;
    }
    QString shown(const QString& caption) const { return row(caption)->text(1); }
    // The editor open in the grid (the one still shown; a closed one waits for its deletion).
    QLineEdit* editor() const {
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Types into a row as the operator does: opens its editor, replaces the text, presses Enter.
    void type(const QString& caption, const QString& text) {
        grid->setCurrentItem(row(caption), 1);
        grid->editItem(row(caption), 1);
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr) << caption.toStdString();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view takes the text after the key
    }
    void press(N::TButton b) const {
        ASSERT_TRUE(navigator->button(b)->isEnabled()) << int(b);
        navigator->button(b)->click();
    }
    QStringList pickerNames(bool checkedOnly = false) const {
        QStringList out;
        for (QAction* a : picker->menu()->actions())
            if (!checkedOnly || a->isChecked())
                out << a->text();
        return out;
    }
    void pick(const QString& name) const {
        for (QAction* a : picker->menu()->actions())
            if (a->text() == name) {
                a->trigger();
                return;
            }
    }
    QString focusedRow() const { return grid->currentItem() ? grid->currentItem()->text(0) : QString(); }
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < stations.Count(); ++i)
            out << stations.GetRecord(i)->text(settings::stnName);
        return out;
    }

    uitest::Answers& answer(Presets presets) {
        answers.reset();
        answers = std::make_unique<uitest::Answers>(presets);
        return *answers;
    }

    testsupport::ProgramFolder home;
    TGeneralDataSet stations;
    TStationsPage state;
    std::unique_ptr<uitest::Answers> answers = std::make_unique<uitest::Answers>();
    std::unique_ptr<TPrefStationsPage> page;
    QTreeWidget* grid;
    TRecordNavigator* navigator;
    QToolButton* picker;
    QPushButton* setDefault;
    QLabel* defaultLabel;
    QLabel* count;
};

QVariantList station(const QString& guid, const QString& name, const QString& logPath) {
    return {guid, name, name.left(4).toUpper(), "1", logPath, false, ""};
}

} // namespace

TEST(StationsPageWidget, TheFirstStationFromAnEmptyList) {
    uitest::app();
    StationsFixture f;
    QSignalSpy modified(f.page.get(), &TPrefStationsPage::modified);
    f.page->firstShow();
    EXPECT_EQ(f.count->text(), "Station Count: 0");
    EXPECT_FALSE(f.setDefault->isEnabled());
    EXPECT_TRUE(f.pickerNames().isEmpty());
    EXPECT_EQ(f.defaultLabel->text(), "Default Station: NOT ASSIGNED");
    EXPECT_TRUE(f.row("Station GUID")->isHidden());
    EXPECT_FALSE(f.row("Station Name")->flags() & Qt::ItemIsEditable) << "nothing to edit yet";
    EXPECT_FALSE(f.navigator->button(N::nbDelete)->isEnabled());

    f.press(N::nbInsert);
    EXPECT_EQ(f.count->text(), "Station Count: 1");
    EXPECT_EQ(f.pickerNames(true), QStringList{kNewStationName});
    EXPECT_EQ(f.focusedRow(), "Station Name");
    ASSERT_NE(f.editor(), nullptr) << "the name's editor opens";
    EXPECT_EQ(f.editor()->text(), kNewStationName);
    EXPECT_TRUE(f.navigator->button(N::nbPost)->isEnabled());
    EXPECT_FALSE(f.navigator->button(N::nbInsert)->isEnabled());
    EXPECT_EQ(f.stations.GetRecord(0)->text(settings::stnGUID).size(), 38);
    EXPECT_TRUE(f.row("Station Name")->font(1).bold());

    QTest::keyClick(f.editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    f.type("Station Name", "WXYZ Stereo 101 The Best Music Mix Ever"); // cut at 30
    f.type("Call Letters (XXXX-XX)", "WXYZ-FM-Extra");                 // cut at 7
    f.type("Station Number", "b7x");                                   // letters up, two at most
    EXPECT_EQ(f.shown("Station Name"), "WXYZ Stereo 101 The Best Music");
    EXPECT_EQ(f.shown("Call Letters (XXXX-XX)"), "WXYZ-FM");
    EXPECT_EQ(f.shown("Station Number"), "B7");
    f.type("Log Path", f.home.filePath("missing"));

    // A log folder that does not exist: refused on No with the focus on its row, taken on Yes.
    auto& no = f.answer({{"Stations: The Log Path is invalid", "No"}});
    EXPECT_FALSE(f.page->postPendingEdit());
    EXPECT_EQ(no.seen, QStringList{"Stations: The Log Path is invalid.\r\nOK to Continue?=No"});
    EXPECT_EQ(f.focusedRow(), "Log Path");
    EXPECT_TRUE(f.navigator->button(N::nbPost)->isEnabled()) << "still editing";
    auto& yes = f.answer({{"Stations: The Log Path is invalid", "Yes"}});
    f.press(N::nbPost);
    EXPECT_EQ(yes.seen.size(), 1);
    EXPECT_FALSE(f.navigator->button(N::nbPost)->isEnabled());
    EXPECT_TRUE(f.setDefault->isEnabled());
    EXPECT_TRUE(f.page->dataSource().Modified());
    EXPECT_GE(modified.count(), 1);
    const settings::TGeneralDataRecord* r = f.stations.GetRecord(0);
    EXPECT_EQ(r->text(settings::stnName), "WXYZ Stereo 101 The Best Music");
    EXPECT_EQ(r->text(settings::stnNo), "B7");
    EXPECT_EQ(r->text(settings::stnLogPath), f.home.filePath("missing"));
    EXPECT_TRUE(f.page->postPendingEdit()) << "nothing pending";
}

TEST(StationsPageWidget, ARefusedPostFocusesTheRowConcerned) {
    uitest::app();
    testsupport::ProgramFolder logs;
    const struct {
        const char* caption;
        QString text;
        bool useInventory;
        QString message;
        const char* focus;
    } cases[] = {
        {"Station Name", "", false, "Stations: You must enter a Station Name value.", "Station Name"},
        {"Call Letters (XXXX-XX)", "", false, "Stations: You must enter Call Letters.",
         "Call Letters (XXXX-XX)"},
        {"Station Number", "", false, "Stations: You must enter a Station Number.", "Station Number"},
        {"Log Path", "", false, "Stations: You must enter a Log Path.", "Log Path"},
        {"Inventory File", "", true,
         "Stations: You must select an inventory file when using\r\nan External Inventory.",
         "Inventory File"},
        {"Inventory File", logs.filePath("gone.dat"), true,
         "Stations: The selected inventory file does not exist.\r\nOK to continue?", "Inventory File"},
    };
    for (const auto& c : cases) {
        StationsFixture f({station("{A}", "KAAA", logs.path())});
        f.page->firstShow();
        if (c.useInventory)
            f.row("Use External Inventory File")->setCheckState(1, Qt::Checked);
        f.type(c.caption, c.text);
        f.grid->setCurrentItem(f.row("Use External Inventory File"), 1); // the focus leaves the row
        auto& a = f.answer({{"Stations: The selected", "No"}});
        EXPECT_FALSE(f.page->postPendingEdit()) << c.message.toStdString();
        ASSERT_EQ(a.seen.size(), 1);
        EXPECT_TRUE(a.seen[0].startsWith(c.message)) << a.seen[0].toStdString();
        EXPECT_EQ(f.focusedRow(), c.focus);
        // "Set Default Station" checks the pending edit the same way and changes nothing.
        f.answer({{"Stations: The selected", "No"}});
        f.setDefault->click();
        EXPECT_EQ(f.defaultLabel->text(), "Default Station: NOT ASSIGNED");
        // Cancel puts the record back as it was.
        f.press(N::nbCancel);
        EXPECT_EQ(f.stations.GetRecord(0)->text(settings::stnLogPath), logs.path());
        EXPECT_FALSE(f.stations.GetRecord(0)->value(settings::stnUseInv).toBool());
        EXPECT_EQ(f.shown("Station Name"), "KAAA");
    }
}

TEST(StationsPageWidget, PickerFollowsTheFocusAndRenamingTheDefaultMovesItsLabel) {
    uitest::app();
    testsupport::ProgramFolder logs;
    StationsFixture f({station("{A}", "Alpha", logs.path()), station("{B}", "bravo", logs.path()),
                       station("{C}", "Charlie", logs.path())});
    f.page->firstShow();
    EXPECT_EQ(f.pickerNames(), (QStringList{"Alpha", "bravo", "Charlie"}));
    EXPECT_EQ(f.pickerNames(true), QStringList{"Alpha"});
    EXPECT_EQ(f.count->text(), "Station Count: 3");
    EXPECT_FALSE(f.navigator->button(N::nbPrior)->isEnabled());

    const struct {
        N::TButton button;
        const char* focused;
    } moves[] = {{N::nbLast, "Charlie"}, {N::nbPrior, "bravo"}, {N::nbFirst, "Alpha"}, {N::nbNext, "bravo"}};
    for (const auto& m : moves) {
        f.press(m.button);
        EXPECT_EQ(f.shown("Station Name"), m.focused);
        EXPECT_EQ(f.pickerNames(true), QStringList{m.focused});
    }
    f.pick("Charlie");
    EXPECT_EQ(f.shown("Station Name"), "Charlie");
    EXPECT_EQ(f.pickerNames(true), QStringList{"Charlie"});

    // The picker cannot leave a record whose edit is refused.
    f.type("Call Letters (XXXX-XX)", "");
    f.answer({});
    f.pick("Alpha");
    EXPECT_EQ(f.shown("Station Name"), "Charlie");
    EXPECT_EQ(f.pickerNames(true), QStringList{"Charlie"});
    f.press(N::nbCancel);

    QSignalSpy modified(f.page.get(), &TPrefStationsPage::modified);
    f.pick("bravo");
    f.setDefault->click();
    EXPECT_EQ(f.defaultLabel->text(), "Default Station: bravo");
    EXPECT_EQ(f.state.defaultGUID, "{B}");
    EXPECT_EQ(modified.count(), 1);
    f.setDefault->click();
    EXPECT_EQ(modified.count(), 1) << "the same default again changes nothing";

    // Renamed, the default's name follows; the list is sorted and the focus stays on it.
    f.type("Station Name", "Zulu");
    f.press(N::nbPost);
    EXPECT_EQ(f.defaultLabel->text(), "Default Station: Zulu");
    EXPECT_EQ(f.state.defaultName, "Zulu");
    EXPECT_EQ(f.names(), (QStringList{"Alpha", "Charlie", "Zulu"}));
    EXPECT_EQ(f.pickerNames(), (QStringList{"Alpha", "Charlie", "Zulu"}));
    EXPECT_EQ(f.pickerNames(true), QStringList{"Zulu"});
    EXPECT_EQ(f.shown("Station Name"), "Zulu");

    // The window sorting or reloading the list: the focus stays on the same station.
    f.stations.SortBy(settings::stnName, settings::sortAsciiNoCase);
    f.stations.Insert(0, station("{0}", "Aardvark", logs.path()));
    f.page->refresh();
    EXPECT_EQ(f.shown("Station Name"), "Zulu");
    EXPECT_EQ(f.count->text(), "Station Count: 4");
    EXPECT_EQ(f.pickerNames().first(), "Aardvark");
}

TEST(StationsPageWidget, DeleteQuestionsAndTheirLines) {
    uitest::app();
    testsupport::ProgramFolder logs;
    eventlog::SetLogDetailLevel(0);
    const struct {
        const char* name;
        const char* answer;
        bool deleted;
        const char* seen;
    } cases[] = {
        {"Default", "No", false,
         "You are about to delete the Default Station.\r\nThe Default Station will be cleared.\r\nAre you "
         "sure "
         "you want to delete the Default Station?=No"},
        {"Running", "Cancel", false,
         "You are about to delete the station Corvane 2 is currently running.\r\nAre you sure you want to "
         "delete the currently running station?=Cancel"},
        {"Other", "Cancel", false, "Delete record?=Cancel"},
        {"Other", "OK", true, "Delete record?=OK"},
        {"Running", "Yes", true,
         "You are about to delete the station Corvane 2 is currently running.\r\nAre you sure you want to "
         "delete the currently running station?=Yes"},
        {"Default", "Yes", true,
         "You are about to delete the Default Station.\r\nThe Default Station will be cleared.\r\nAre you "
         "sure "
         "you want to delete the Default Station?=Yes"},
    };
    StationsFixture f({station("{D}", "Default", logs.path()), station("{O}", "Other", logs.path()),
                       station("{R}", "Running", logs.path())});
    eventlog::pStartAppEventLogDays(14);
    f.state.defaultName = "Default";
    f.state.defaultGUID = "{D}";
    f.state.runningGUID = "{R}";
    f.page->firstShow();
    int left = 3;
    for (const auto& c : cases) {
        f.pick(c.name);
        auto& a = f.answer({{"You are about", c.answer}, {"Delete record?", c.answer}});
        f.press(N::nbDelete);
        EXPECT_EQ(a.seen, QStringList{c.seen}) << c.name;
        left -= c.deleted ? 1 : 0;
        EXPECT_EQ(f.names().contains(c.name), !c.deleted) << c.name;
        EXPECT_EQ(f.count->text(), "Station Count: " + QString::number(left));
        EXPECT_EQ(f.pickerNames().size(), left);
    }
    EXPECT_EQ(f.defaultLabel->text(), "Default Station: NOT ASSIGNED");
    EXPECT_EQ(f.state.defaultGUID, kZeroGUID);
    EXPECT_FALSE(f.setDefault->isEnabled());
    EXPECT_TRUE(f.page->dataSource().Modified());
    const QString log = eventLog(f.home);
    EXPECT_EQ(log.count("Preferences: Current Station \"Running\" deleted."), 1) << log.toStdString();
    EXPECT_EQ(
        log.count("Preferences: Default Station \"Default\" deleted, Default Station properties cleared."), 1)
        << log.toStdString();
}

TEST(StationsPageWidget, CancelledInsertLeavesTheListAsItWas) {
    uitest::app();
    testsupport::ProgramFolder logs;
    StationsFixture f({station("{A}", "Alpha", logs.path())});
    f.page->firstShow();
    f.press(N::nbInsert);
    EXPECT_EQ(f.count->text(), "Station Count: 2");
    f.press(N::nbCancel);
    EXPECT_EQ(f.names(), QStringList{"Alpha"});
    EXPECT_EQ(f.count->text(), "Station Count: 1");
    EXPECT_EQ(f.pickerNames(true), QStringList{"Alpha"});
    // Delete while inserting drops the new record without a question.
    f.press(N::nbInsert);
    f.press(N::nbDelete);
    EXPECT_TRUE(f.answers->seen.isEmpty());
    EXPECT_EQ(f.names(), QStringList{"Alpha"});
}
