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

// GoogleTest finds PrintTo by the namespace of the argument's type, so the overloads must sit in
// Qt's namespace, which these macros open when Qt was built with one. Without them a failed
// comparison would not show readable text.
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

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed content
// check in the caller.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The event log of the test's program folder, stopped so that everything queued is written.
QString eventLog(const testsupport::ProgramFolder& home) {
    eventlog::pStopAppEventLog();
    // The matching files are joined, so counting a line does not depend on which of them holds it.
    QString text;
    for (const QString& f : QDir(home.path()).entryList({"*_EventLog.Txt"}, QDir::Files))
        text += readText(home.filePath(f));
    return text;
}

// ---- Stations -----------------------------------------------------------------------------

struct StationsFixture {
    // Rows go into the list before the page is built on it. firstShow() is left to the test, which
    // can first set the default and running station in state.
    explicit StationsFixture(const QList<QVariantList>& rows = {}) {
        for (const QVariantList& r : rows)
            stations.Add(r);
        page = std::make_unique<TPrefStationsPage>(stations, state);
        page->resize(600, 400);
        page->show();
        // The widgets are found by object name, so renaming one in the page makes findChild return
        // null here and the tests fail at its first use.
        grid = page->findChild<QTreeWidget*>("StationGrid");
        navigator = page->findChild<TRecordNavigator*>("StationNavigator");
        picker = page->findChild<QToolButton*>("StationPicker");
        setDefault = page->findChild<QPushButton*>("SetDefaultStation");
        defaultLabel = page->findChild<QLabel*>("DefaultStationLabel");
        count = page->findChild<QLabel*>("StationCount");
    }

    // Looks a row up by its caption in column 0; the value is in column 1. Hidden rows are found
    // too, which the check on "Station GUID" needs. The caption must exist, since shown() and
    // other callers use the result at once.
    QTreeWidgetItem* row(const QString& caption) const {
        for (QTreeWidgetItemIterator it(grid); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        // ADD_FAILURE because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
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
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(e, nullptr) << caption.toStdString();
        e->selectAll();
        // The old text is removed by a key of its own, so that an empty new text, for which
        // keyClicks sends nothing, still clears the field.
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view takes the text after the key
    }
    void press(N::TButton b) const {
        // Clicking a disabled button does nothing, so without this check a press in the wrong
        // state would pass unnoticed.
        ASSERT_TRUE(navigator->button(b)->isEnabled()) << int(b);
        navigator->button(b)->click();
    }
    // The checked entry is the focused station; with checkedOnly the result should therefore hold
    // a single name, or none for an empty list.
    QStringList pickerNames(bool checkedOnly = false) const {
        QStringList out;
        for (QAction* a : picker->menu()->actions())
            if (!checkedOnly || a->isChecked())
                out << a->text();
        return out;
    }
    // Returns straight after the trigger, because the page may rebuild the menu while it handles
    // it and the copied list would then hold stale actions. A name that is not in the menu does
    // nothing.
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

    // The old answers are destroyed before the new ones are made; assigning alone would let both
    // exist for a moment. The returned reference ends with the next call, so check seen before
    // answering again.
    uitest::Answers& answer(Presets presets) {
        answers.reset();
        answers = std::make_unique<uitest::Answers>(presets);
        return *answers;
    }

    // Members are destroyed in reverse order, so the page goes before the answers, the state, the
    // list and the folder that it works with.
    testsupport::ProgramFolder home;
    TGeneralDataSet stations;
    TStationsPage state;
    std::unique_ptr<uitest::Answers> answers = std::make_unique<uitest::Answers>();
    std::unique_ptr<TPrefStationsPage> page;
    // These pointers belong to the page and are valid as long as it lives.
    QTreeWidget* grid;
    TRecordNavigator* navigator;
    QToolButton* picker;
    QPushButton* setDefault;
    QLabel* defaultLabel;
    QLabel* count;
};

// Makes a record that can be posted as long as logPath exists. The call letters come from the
// name: "Charlie" gives "CHAR", and a short name such as "KAAA" is taken whole.
QVariantList station(const QString& guid, const QString& name, const QString& logPath) {
    return {guid, name, name.left(4).toUpper(), "1", logPath, false, ""};
}

} // namespace

// Takes one station from an empty list to a posted record: insert, type, refuse the question about
// the log folder, then accept it. The list must hold what the grid shows at the end.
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

    // Insert adds the record at once, before it is posted, so the count and the picker already
    // include it.
    f.press(N::nbInsert);
    EXPECT_EQ(f.count->text(), "Station Count: 1");
    EXPECT_EQ(f.pickerNames(true), QStringList{kNewStationName});
    EXPECT_EQ(f.focusedRow(), "Station Name");
    ASSERT_NE(f.editor(), nullptr) << "the name's editor opens";
    EXPECT_EQ(f.editor()->text(), kNewStationName);
    EXPECT_TRUE(f.navigator->button(N::nbPost)->isEnabled());
    EXPECT_FALSE(f.navigator->button(N::nbInsert)->isEnabled());
    // A GUID in braces: 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(f.stations.GetRecord(0)->text(settings::stnGUID).size(), 38);
    EXPECT_TRUE(f.row("Station Name")->font(1).bold());

    // Accepts the suggested name and closes the editor that Insert opened, so that type() can
    // start an edit of its own.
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
    // A preset matches by the beginning of the message, while seen records the full text followed
    // by "=" and the answer given.
    EXPECT_EQ(no.seen, QStringList{"Stations: The Log Path is invalid.\r\nOK to Continue?=No"});
    EXPECT_EQ(f.focusedRow(), "Log Path");
    EXPECT_TRUE(f.navigator->button(N::nbPost)->isEnabled()) << "still editing";
    auto& yes = f.answer({{"Stations: The Log Path is invalid", "Yes"}});
    // Posting by the button asks the same question as postPendingEdit().
    f.press(N::nbPost);
    EXPECT_EQ(yes.seen.size(), 1);
    EXPECT_FALSE(f.navigator->button(N::nbPost)->isEnabled());
    EXPECT_TRUE(f.setDefault->isEnabled());
    // The list counts as modified even after the post: this flag tells of changes since loading,
    // not of a pending edit.
    EXPECT_TRUE(f.page->dataSource().Modified());
    EXPECT_GE(modified.count(), 1);
    // Read from the list and not from the grid, to show that the shortened texts are what was
    // stored.
    const settings::TGeneralDataRecord* r = f.stations.GetRecord(0);
    EXPECT_EQ(r->text(settings::stnName), "WXYZ Stereo 101 The Best Music");
    EXPECT_EQ(r->text(settings::stnNo), "B7");
    EXPECT_EQ(r->text(settings::stnLogPath), f.home.filePath("missing"));
    EXPECT_TRUE(f.page->postPendingEdit()) << "nothing pending";
}

// Each case starts with a valid station, spoils one field and tries to post. The post must stop
// with a single message, go to the field concerned and leave the record as it was once Cancel is
// pressed.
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
        // A new fixture for each case, with a log folder that exists, so that the spoiled field is
        // the one thing to complain about.
        StationsFixture f({station("{A}", "KAAA", logs.path())});
        f.page->firstShow();
        // An empty inventory file is refused just when the switch is on; the other cases leave
        // both unset and get past that check.
        if (c.useInventory)
            f.row("Use External Inventory File")->setCheckState(1, Qt::Checked);
        f.type(c.caption, c.text);
        // Without this move the focus would still be on the edited row, and the focus check below
        // would pass even if the page did nothing.
        f.grid->setCurrentItem(f.row("Use External Inventory File"), 1); // the focus leaves the row
        // The preset serves the last case, which asks a question. The other cases show a plain
        // message that needs no chosen answer.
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
        // The log path, the inventory switch and the name are compared in each case, whichever of
        // them was edited.
        EXPECT_EQ(f.stations.GetRecord(0)->text(settings::stnLogPath), logs.path());
        EXPECT_FALSE(f.stations.GetRecord(0)->value(settings::stnUseInv).toBool());
        EXPECT_EQ(f.shown("Station Name"), "KAAA");
    }
}

// One page goes through the whole test, so names change along the way while GUIDs stay: {A} starts
// as Alpha, becomes Delta and ends as Zulu.
TEST(StationsPageWidget, PickerFollowsTheFocusAndRenamingTheDefaultMovesItsLabel) {
    uitest::app();
    testsupport::ProgramFolder logs;
    // The order ignores case; by character code "bravo" would come after "Charlie".
    StationsFixture f({station("{A}", "Alpha", logs.path()), station("{B}", "bravo", logs.path()),
                       station("{C}", "Charlie", logs.path())});
    f.page->firstShow();
    EXPECT_EQ(f.pickerNames(), (QStringList{"Alpha", "bravo", "Charlie"}));
    EXPECT_EQ(f.pickerNames(true), QStringList{"Alpha"});
    EXPECT_EQ(f.count->text(), "Station Count: 3");
    EXPECT_FALSE(f.navigator->button(N::nbPrior)->isEnabled());

    // The moves build on one another, starting from Alpha at the first row.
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
    // Moving on from an edit whose post sorts the list lands on the station that was next.
    f.press(N::nbFirst);
    f.type("Station Name", "Delta");
    // Next posts the edit first, and the sort moves Delta from row 0 to row 2. The station that
    // was next, bravo, is now at row 0, so simply going to row 1 would land on Charlie.
    f.press(N::nbNext);
    EXPECT_EQ(f.names(), (QStringList{"bravo", "Charlie", "Delta"}));
    EXPECT_EQ(f.shown("Station Name"), "bravo");
    EXPECT_EQ(f.pickerNames(true), QStringList{"bravo"});
    f.type("Station Name", "Alpha");
    // Picking also posts first: bravo becomes Alpha, the list is sorted, and Charlie must be found
    // by its identity in the new order.
    f.pick("Charlie");
    EXPECT_EQ(f.names(), (QStringList{"Alpha", "Charlie", "Delta"}));
    EXPECT_EQ(f.pickerNames(true), QStringList{"Charlie"});
    EXPECT_EQ(f.shown("Station Name"), "Charlie");

    // The picker cannot leave a record whose edit is refused.
    f.type("Call Letters (XXXX-XX)", "");
    f.answer({});
    f.pick("Alpha");
    EXPECT_EQ(f.shown("Station Name"), "Charlie");
    EXPECT_EQ(f.pickerNames(true), QStringList{"Charlie"});
    // Drops the empty call letters, which would otherwise block the next pick.
    f.press(N::nbCancel);

    QSignalSpy modified(f.page.get(), &TPrefStationsPage::modified);
    f.pick("Delta");
    f.setDefault->click();
    EXPECT_EQ(f.defaultLabel->text(), "Default Station: Delta");
    // The default is kept by GUID; Delta is the station that began as Alpha.
    EXPECT_EQ(f.state.defaultGUID, "{A}");
    EXPECT_EQ(modified.count(), 1);
    f.setDefault->click();
    EXPECT_EQ(modified.count(), 1) << "the same default again changes nothing";

    // Renamed, the default's name follows; the list is sorted and the focus stays on it.
    f.type("Station Name", "Zulu");
    // The new name reaches the default's label and state when the edit is posted, as the GUID
    // still matches.
    f.press(N::nbPost);
    EXPECT_EQ(f.defaultLabel->text(), "Default Station: Zulu");
    EXPECT_EQ(f.state.defaultName, "Zulu");
    EXPECT_EQ(f.names(), (QStringList{"Alpha", "Charlie", "Zulu"}));
    EXPECT_EQ(f.pickerNames(), (QStringList{"Alpha", "Charlie", "Zulu"}));
    EXPECT_EQ(f.pickerNames(true), QStringList{"Zulu"});
    EXPECT_EQ(f.shown("Station Name"), "Zulu");

    // The window sorting or reloading the list: the focus stays on the same station.
    f.stations.SortBy(settings::stnName, settings::sortAsciiNoCase);
    // Changes the list behind the page's back. Zulu moves from index 2 to 3, so refresh() has to
    // keep the station and not the row number.
    f.stations.Insert(0, station("{0}", "Aardvark", logs.path()));
    f.page->refresh();
    EXPECT_EQ(f.shown("Station Name"), "Zulu");
    EXPECT_EQ(f.count->text(), "Station Count: 4");
    EXPECT_EQ(f.pickerNames().first(), "Aardvark");
}

// The question depends on the station: one text for the default, one for the running station and a
// short one for others. Refused deletions must change nothing and leave no line in the event log.
TEST(StationsPageWidget, DeleteQuestionsAndTheirLines) {
    uitest::app();
    testsupport::ProgramFolder logs;
    eventlog::SetLogDetailLevel(0);
    // The cases share one page, so a deleted station stays gone. The first three are refused and
    // the last three go through, taking the count from 3 to 2, 1 and 0.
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
    // Started once the fixture exists, because eventLog() later looks for the log in the fixture's
    // program folder.
    eventlog::pStartAppEventLogDays(14);
    // Set before firstShow(), so the page comes up already knowing its default and running
    // station.
    f.state.defaultName = "Default";
    f.state.defaultGUID = "{D}";
    f.state.runningGUID = "{R}";
    f.page->firstShow();
    // Refused while it is being edited, the edit stays.
    f.pick("Other");
    f.type("Call Letters (XXXX-XX)", "KOTH");
    f.answer({{"Delete record?", "Cancel"}});
    // Delete asks before it touches the pending edit, so Cancel leaves the typed call letters and
    // the edit open.
    f.press(N::nbDelete);
    EXPECT_EQ(f.shown("Call Letters (XXXX-XX)"), "KOTH");
    EXPECT_TRUE(f.navigator->button(N::nbPost)->isEnabled());
    f.press(N::nbCancel);
    int left = 3;
    for (const auto& c : cases) {
        f.pick(c.name);
        // Both presets carry the case's answer; comparing seen with one entry shows that just the
        // matching question was asked.
        auto& a = f.answer({{"You are about", c.answer}, {"Delete record?", c.answer}});
        f.press(N::nbDelete);
        EXPECT_EQ(a.seen, QStringList{c.seen}) << c.name;
        left -= c.deleted ? 1 : 0;
        EXPECT_EQ(f.names().contains(c.name), !c.deleted) << c.name;
        EXPECT_EQ(f.count->text(), "Station Count: " + QString::number(left));
        EXPECT_EQ(f.pickerNames().size(), left);
    }
    EXPECT_EQ(f.defaultLabel->text(), "Default Station: NOT ASSIGNED");
    // Clearing the default stores the zero GUID, not an empty text.
    EXPECT_EQ(f.state.defaultGUID, kZeroGUID);
    EXPECT_FALSE(f.setDefault->isEnabled());
    EXPECT_TRUE(f.page->dataSource().Modified());
    // Reading the log stops it, so this comes after the last deletion.
    const QString log = eventLog(f.home);
    // Running was refused once and deleted once; a count of 1 shows that the refusal was not
    // logged.
    EXPECT_EQ(log.count("Preferences: Current Station \"Running\" deleted."), 1) << log.toStdString();
    EXPECT_EQ(
        log.count("Preferences: Default Station \"Default\" deleted, Default Station properties cleared."), 1)
        << log.toStdString();
}

// Cancel normally restores the fields of a record, but one that was just inserted has no earlier
// state and is removed.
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
    // These are the answers the fixture was made with, never replaced in this test, so seen covers
    // both the cancelled insert and the delete.
    EXPECT_TRUE(f.answers->seen.isEmpty());
    EXPECT_EQ(f.names(), QStringList{"Alpha"});
}

// ---- Cart categories ----------------------------------------------------------------------

namespace {

// Gives the integer form in which the list stores a colour, for building rows and for comparing
// stored values.
int colour(Qt::GlobalColor c) {
    return settings::colorToInt(QColor(c));
}

// Works on the global category list, not on a list of its own as StationsFixture does. Two of
// these must not exist at once, since each clears the list and frees it at the end.
struct CategoriesFixture {
    explicit CategoriesFixture(const QList<QVariantList>& rows = {})
        : list(settings::createCategoriesDataSet()) {
        list.Clear();
        for (const QVariantList& r : rows)
            list.Add(r);
        page = std::make_unique<TPrefCategoriesPage>(list, home.path());
        page->resize(600, 400);
        page->show();
        grid = page->findChild<QTableView*>("CategoryGrid");
        navigator = page->findChild<TRecordNavigator*>("CategoryNavigator");
        sample = page->findChild<QLabel*>("SampleLabel");
        importAction = page->findChild<QAction*>("ImportCategories");
        exportAction = page->findChild<QAction*>("ExportCategories");
    }
    ~CategoriesFixture() {
        // Members are destroyed after the destructor body, so without this reset the page would
        // still be alive when the list it refers to is freed.
        page.reset();
        settings::freeCategoriesDataSet();
    }

    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    // Sends a click and then the double-click, as a mouse would, so the cell has the focus before
    // its editor opens. The position is in viewport coordinates, which is why the events go to the
    // viewport and not to the grid.
    void doubleClick(int row, int column) const {
        const QPoint at = grid->visualRect(cell(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    // Skips hidden widgets, since a closed editor can remain a child until its deletion is
    // processed.
    template <class T> T* visible(QObject* in) const {
        for (T* w : in->findChildren<T*>())
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Opens the editor by code and then works with keys. The Delete key clears the old name even
    // when the new text is empty.
    void typeName(int row, const QString& text) const {
        grid->setCurrentIndex(cell(row, settings::catName));
        grid->edit(cell(row, settings::catName));
        QLineEdit* e = visible<QLineEdit>(grid->viewport());
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void press(N::TButton b) const {
        ASSERT_TRUE(navigator->button(b)->isEnabled()) << int(b);
        navigator->button(b)->click();
    }
    // Post is enabled while an edit is pending, so its state serves as the sign of one.
    bool editing() const { return navigator->button(N::nbPost)->isEnabled(); }
    // Leaves the colours out; tests that care about them read the record or the sample label.
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.GetRecord(i)->text(settings::catName) + "|" +
                       list.GetRecord(i)->text(settings::catMasks);
        return out;
    }
    QColor sampleText() const { return sample->palette().color(QPalette::WindowText); }
    QColor sampleBack() const { return sample->palette().color(QPalette::Window); }
    uitest::Answers& answer(Presets presets) {
        answers.reset();
        answers = std::make_unique<uitest::Answers>(presets);
        return *answers;
    }

    testsupport::ProgramFolder home;
    std::unique_ptr<uitest::Answers> answers = std::make_unique<uitest::Answers>();
    TGeneralDataSet& list;
    std::unique_ptr<TPrefCategoriesPage> page;
    QTableView* grid;
    TRecordNavigator* navigator;
    QLabel* sample;
    QAction* importAction;
    QAction* exportAction;
};

// Answers the next mask editor: types the text and presses OK; when the editor stays open (a
// refused mask) it is cancelled.
void typeMask(const char* typed, QString* shown = nullptr) {
    // Must be called before the action that opens the editor, because the modal dialog holds up
    // the caller until it closes. A variable passed as shown has to live until then.
    uitest::whenModalOf<TfrmEditCartMask>([typed, shown](TfrmEditCartMask* d) {
        if (!typed) {
            d->CancelButton->click();
            return;
        }
        // An editor opened on an existing mask holds its text, so this makes the typed mask
        // replace it.
        d->MaskEdit->selectAll();
        QTest::keyClicks(d->MaskEdit, typed);
        // Read before OK, to catch the text as the operator sees it while typing.
        if (shown)
            *shown = d->MaskEdit->text();
        d->OKButton->click();
        // A dialog left open would keep its modal loop running, and the test would never get past
        // the action that opened it.
        if (d->isVisible())
            d->CancelButton->click();
    });
}

} // namespace

// The sample label must show the colours of the focused row at once while they are edited, after a
// move and after a cancel. Its palette is compared, so nothing has to be painted.
TEST(CategoriesPageWidget, SampleFollowsTheFocusedCategoryAndItsColours) {
    uitest::app();
    CategoriesFixture f({{"Music", colour(Qt::blue), colour(Qt::yellow), "####"},
                         {"Spots", colour(Qt::white), colour(Qt::black), "S###"}});
    EXPECT_EQ(f.sample->text(), "Sample Log Text");
    EXPECT_EQ(f.sampleText(), QColor(0, 0, 128)) << "navy until a category is focused";
    EXPECT_EQ(f.grid->model()->headerData(0, Qt::Horizontal).toString(), "Category Name");
    EXPECT_EQ(f.grid->model()->headerData(2, Qt::Horizontal).toString(), "BackGround");
    // This page's navigator is built without First and Last, and button() gives null for a button
    // it does not have.
    EXPECT_EQ(f.navigator->button(N::nbFirst), nullptr);
    EXPECT_EQ(f.navigator->button(N::nbLast), nullptr);
    f.page->firstShow();
    EXPECT_EQ(f.grid->currentIndex().row(), 0);
    EXPECT_EQ(f.sampleText(), QColor(Qt::blue));
    EXPECT_EQ(f.sampleBack(), QColor(Qt::yellow));
    f.page->setSampleFont("Courier New", true);
    EXPECT_EQ(f.sample->font().family(), "Courier New");
    EXPECT_TRUE(f.sample->font().bold());

    // A double-click opens the colour editor; a chosen colour shows at once and marks the change.
    QSignalSpy modified(f.page.get(), &TPrefCategoriesPage::modified);
    f.doubleClick(0, settings::catBackColor);
    auto* picker = f.visible<ui::TColorPicker>(f.grid->viewport());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->color(), QColor(Qt::yellow));
    // The colour goes into the record while its editor is still open, without Enter, and the
    // change is signalled once.
    picker->setColorText("clRed");
    EXPECT_EQ(f.sampleBack(), QColor(Qt::red));
    EXPECT_EQ(f.list.GetRecord(0)->value(settings::catBackColor).toInt(), colour(Qt::red));
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(f.page->dataSource().Modified());
    EXPECT_TRUE(f.editing());

    // Moving on posts the edit; the sample follows the focus.
    f.press(N::nbNext);
    EXPECT_FALSE(f.editing());
    EXPECT_EQ(f.grid->currentIndex().row(), 1);
    EXPECT_EQ(f.sampleText(), QColor(Qt::white));
    EXPECT_EQ(f.sampleBack(), QColor(Qt::black));
    // Cancel puts an edited colour back.
    f.doubleClick(1, settings::catTextColor);
    // Looked up again, because the earlier picker belonged to another cell.
    f.visible<ui::TColorPicker>(f.grid->viewport())->setColorText("clLime");
    // clLime is the full green (0,255,0), which Qt names Qt::green.
    EXPECT_EQ(f.sampleText(), QColor(Qt::green));
    f.press(N::nbCancel);
    EXPECT_EQ(f.list.GetRecord(1)->value(settings::catTextColor).toInt(), colour(Qt::white));
    EXPECT_EQ(f.sampleText(), QColor(Qt::white));
}

// Cancelling either of the two steps must leave the list as it was; just the last case completes
// both and adds a category.
TEST(CategoriesPageWidget, NewCategoryAsksItsNameThenItsFirstMask) {
    uitest::app();
    const struct {
        const char* name; // the input box's answer; null: cancelled
        const char* mask; // typed in the mask editor; null: cancelled
        bool added;
    } cases[] = {{nullptr, "P###", false}, {"Promos", nullptr, false}, {"Promos", "p#a1", true}};
    for (const auto& c : cases) {
        CategoriesFixture f({{"Music", colour(Qt::blue), colour(Qt::yellow), "####"},
                             {"Spots", colour(Qt::white), colour(Qt::black), "S###"}});
        f.page->firstShow();
        auto& a = c.name ? f.answer({{"Enter a Name:", c.name}}) : f.answer({}); // no answer: cancelled
        QString shown;
        // With the name cancelled the mask editor does not open, so a prepared answer would be
        // left waiting for some later dialog.
        if (c.name)
            typeMask(c.mask, &shown);
        f.press(N::nbInsert);
        // value(0) gives an empty text when nothing was asked, so the check fails cleanly and does
        // not read past the end.
        EXPECT_EQ(a.seen.value(0), QString("Enter a Name:=") + (c.name ? c.name : "Cancel"));
        if (!c.added) {
            EXPECT_EQ(f.rows(), (QStringList{"Music|####", "Spots|S###"}));
            EXPECT_FALSE(f.editing());
            continue;
        }
        EXPECT_EQ(shown, "P#A1") << "letters typed in lower case show in upper case";
        EXPECT_TRUE(f.editing());
        EXPECT_EQ(f.sampleText(), QColor(0, 0, 128));
        // The new category stands at the end, row 2, while it is edited. Posting sorts it between
        // Music and Spots, and the focus follows it to row 1.
        EXPECT_EQ(f.grid->currentIndex().row(), 2);
        f.press(N::nbPost);
        EXPECT_EQ(f.rows(), (QStringList{"Music|####", "Promos|P#A1", "Spots|S###"})) << "sorted by name";
        EXPECT_EQ(f.grid->currentIndex().row(), 1);
        EXPECT_TRUE(f.page->dataSource().Modified());
    }
}

// The fault comes from the loaded row in the first case, which has no masks, and from the typing
// in the second, which empties the name.
TEST(CategoriesPageWidget, ACategoryWithoutANameOrMasksIsNotPosted) {
    uitest::app();
    const struct {
        const char* name;
        const char* masks;
        const char* message;
    } cases[] = {{"Loaded Without Masks", "", "You must define at least one cart mask."},
                 {"", "S###", "You must name the cart category."}};
    for (const auto& c : cases) {
        CategoriesFixture f({{"Alpha", colour(Qt::blue), colour(Qt::yellow), c.masks},
                             {"Beta", colour(Qt::white), colour(Qt::black), "B###"}});
        f.page->firstShow();
        // The rename opens an edit, without which there would be nothing to post and the missing
        // masks would not be checked.
        f.typeName(0, c.name[0] ? c.name : "");
        if (c.name[0])
            f.typeName(0, "Alpha2");
        auto& a = f.answer({});
        EXPECT_FALSE(f.page->postPendingEdit());
        EXPECT_EQ(a.seen, QStringList{QString(c.message) + "=OK"});
        EXPECT_TRUE(f.editing());
        f.answer({});
        f.navigator->button(N::nbNext)->click();
        EXPECT_EQ(f.grid->currentIndex().row(), 0) << "the refused record keeps the focus";
        f.press(N::nbCancel);
        EXPECT_EQ(f.list.GetRecord(0)->text(settings::catName), "Alpha");
    }
}

// The panel edits a sorted list of its own and writes it to the cell when it closes. The steps
// below share one panel, so each expected list follows from the one before.
TEST(CategoriesPageWidget, TheMaskPanelAddsEditsAndDeletesMasks) {
    uitest::app();
    CategoriesFixture f({{"Spots", colour(Qt::white), colour(Qt::black), "S###,C###"}});
    f.page->firstShow();
    QSignalSpy modified(f.page.get(), &TPrefCategoriesPage::modified);
    f.doubleClick(0, settings::catMasks);
    // The panel does not block its caller, so the test goes on with it open and finds it among the
    // page's children.
    auto* panel = f.visible<QDialog>(f.page.get());
    ASSERT_NE(panel, nullptr);
    auto* list = panel->findChild<QListWidget*>();
    const auto items = [list] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    // Captions are compared as stored, so the & of the keyboard shortcut is part of the text to
    // look for.
    const auto button = [panel](const QString& caption) {
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        // The cast gives both returns the type QPushButton*; a bare nullptr would make the
        // lambda's return type ambiguous.
        return static_cast<QPushButton*>(nullptr);
    };
    EXPECT_NE(panel->findChild<QLabel*>()->text().indexOf("Add, Edit, Delete Cart Masks"), -1);
    // The cell holds "S###,C###", but the panel lists the masks sorted.
    EXPECT_EQ(items(), (QStringList{"C###", "S###"}));

    // Added by the Insert key or the button; a mask of wild cards only after Yes.
    const struct {
        bool byKey;
        const char* typed;
        const char* wildCards; // the answer to the wild-card question; null when none is asked
        QStringList after;
    } adds[] = {
        {true, "ab#1", nullptr, {"AB#1", "C###", "S###"}},
        {false, "{!}*", nullptr, {"AB#1", "C###", "S###", "{!}*"}},
        {false, "?*?*", "No", {"AB#1", "C###", "S###", "{!}*"}},
        {true, "????", "Yes", {"????", "AB#1", "C###", "S###", "{!}*"}},
    };
    for (const auto& c : adds) {
        auto& a = f.answer({{"All mask characters are wild cards", c.wildCards ? c.wildCards : "No"}});
        // Prepared before the key or the click, since either one opens the modal editor and
        // returns after it closes.
        typeMask(c.typed);
        if (c.byKey)
            QTest::keyClick(list, Qt::Key_Insert);
        else
            button("&Add Mask")->click();
        EXPECT_EQ(items(), c.after) << c.typed;
        EXPECT_EQ(a.seen.size(), c.wildCards ? 1 : 0) << c.typed;
    }
    // Edited by Enter, the button or a double-click on the selection; removed by the Delete key.
    list->setCurrentRow(int(items().indexOf("AB#1")));
    // X### takes the place of AB#1 and is sorted in after S###.
    typeMask("X###");
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(items(), (QStringList{"????", "C###", "S###", "X###", "{!}*"}));
    list->setCurrentRow(int(items().indexOf("????")));
    QTest::keyClick(list, Qt::Key_Delete);
    list->setCurrentRow(int(items().indexOf("{!}*")));
    button("&Delete Mask")->click();
    EXPECT_EQ(items(), (QStringList{"C###", "S###", "X###"}));
    // Clears the selection, so the edit has no mask to work on and gives a message.
    list->setCurrentItem(nullptr);
    auto& none = f.answer({});
    button("&Edit Mask")->click();
    EXPECT_EQ(none.seen, QStringList{"You must select a mask.=OK"});
    EXPECT_EQ(modified.count(), 0) << "nothing changes until the panel closes";

    button("Do&ne")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    // The cell receives the panel's order, so C### now stands before S### although the category
    // was loaded the other way round.
    EXPECT_EQ(f.rows(), QStringList{"Spots|C###,S###,X###"});
    EXPECT_FALSE(f.editing()) << "posted as it closes";
    EXPECT_GE(modified.count(), 1);
    EXPECT_TRUE(f.page->dataSource().Modified());

    // Emptied, the panel warns as it closes and the cell keeps its masks.
    f.doubleClick(0, settings::catMasks);
    QDialog* again = f.visible<QDialog>(f.page.get());
    ASSERT_NE(again, nullptr);
    auto* list2 = again->findChild<QListWidget*>();
    while (list2->count() > 0) {
        // The row is selected anew each time, so the loop does not rely on what the list selects
        // after a removal.
        list2->setCurrentRow(0);
        QTest::keyClick(list2, Qt::Key_Delete);
    }
    // Set after the deletions, so that seen holds just the warning given on closing.
    auto& warned = f.answer({});
    QTest::keyClick(again, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(warned.seen, QStringList{"You must define at least one cart mask.=OK"});
    EXPECT_EQ(f.rows(), QStringList{"Spots|C###,S###,X###"});
}

// Exports two categories, empties the list and imports the same file in four ways, then checks the
// list, the signals and the event log.
TEST(CategoriesPageWidget, ImportAndExportFromTheMenu) {
    uitest::app();
    CategoriesFixture f({{"Music", colour(Qt::blue), colour(Qt::yellow), "####"},
                         {"Spots", colour(Qt::white), colour(Qt::black), "S###,C###"}});
    eventlog::SetLogDetailLevel(0);
    eventlog::pStartAppEventLogDays(14);
    f.page->firstShow();
    EXPECT_TRUE(f.grid->actions().contains(f.importAction));
    EXPECT_EQ(f.importAction->text(), "Import Cart Categories");
    EXPECT_EQ(f.exportAction->text(), "Export Cart Categories");
    EXPECT_TRUE(f.exportAction->isEnabled());
    const QString ccf = f.home.filePath("cats.CCF");
    f.answer({{"Cart Category File Name", ccf}});
    f.exportAction->trigger();
    EXPECT_TRUE(readText(ccf).contains("[Cart Masks]"));

    // Deleted through the navigator (no question of its own) until none is left.
    auto& none = f.answer({});
    f.press(N::nbDelete);
    f.press(N::nbDelete);
    EXPECT_TRUE(none.seen.isEmpty());
    EXPECT_EQ(f.list.Count(), 0);
    // Export is disabled for an empty list, as is Delete; the first import below must enable
    // Export again.
    EXPECT_FALSE(f.exportAction->isEnabled());
    EXPECT_FALSE(f.navigator->button(N::nbDelete)->isEnabled());

    // The imports build on one another: 2 into the empty list, Yes appends to make 4, No replaces
    // them with 2, and Cancel keeps those 2.
    const struct {
        const char* append; // the answer to the append question; null when none is asked
        int rows;
    } imports[] = {{nullptr, 2}, {"Yes", 4}, {"No", 2}, {"Cancel", 2}};
    for (const auto& c : imports) {
        auto& a = f.answer(
            {{"Cart Category Import Filename", ccf}, {"Do you want to append", c.append ? c.append : "No"}});
        // A new spy for each import, so the count is that of this one import.
        QSignalSpy modified(f.page.get(), &TPrefCategoriesPage::modified);
        f.importAction->trigger();
        EXPECT_EQ(f.list.Count(), c.rows);
        EXPECT_EQ(f.grid->model()->rowCount(), c.rows);
        // The file name counts as one question; the append question makes it two and is asked when
        // the list is not empty.
        EXPECT_EQ(a.seen.size(), c.append ? 2 : 1) << a.seen.join('|').toStdString();
        // A QString made from a null pointer is a null string, so the first case compares as not
        // "Cancel" and expects a signal.
        EXPECT_EQ(modified.count(), QString(c.append) == "Cancel" ? 0 : 1);
        EXPECT_TRUE(f.exportAction->isEnabled());
    }
    // The import keeps the masks in the file's order, S### before C###; sorting is left to the
    // mask panel.
    EXPECT_EQ(f.rows(), (QStringList{"Music|####", "Spots|S###,C###"}));
    EXPECT_EQ(f.grid->currentIndex().row(), 0);
    const QString log = eventLog(f.home);
    EXPECT_EQ(log.count("Preferences: Cart category info exported to " + ccf + "."), 1) << log.toStdString();
    // Four imports were started, but the cancelled one is not logged, which leaves 3.
    EXPECT_EQ(log.count("Preferences: Cart category info imported from " + ccf + "."), 3)
        << log.toStdString();
}

// Tests the navigator without a page: its buttons depend on the three values given to setState(),
// and its clicks go to the commands given.
TEST(RecordNavigatorWidget, ButtonsFollowThePositionAndTheEdit) {
    uitest::app();
    QList<int> moves;
    QStringList commands;
    TRecordCommands c;
    c.moveTo = [&](int i) { moves << i; };
    c.insert = [&] { commands << "insert"; };
    c.post = [&] { commands << "post"; };
    // This navigator has the full set of buttons, which enabled() relies on, since it uses each
    // button without checking for null.
    TRecordNavigator nav({N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbInsert, N::nbDelete, N::nbEdit,
                          N::nbPost, N::nbCancel, N::nbRefresh},
                         c);
    // Gives one digit per button in the order of the TButton values, so the strings in the table
    // depend on that order.
    const auto enabled = [&] {
        QString out;
        for (int b = 0; b < TRecordNavigator::ButtonCount; ++b)
            out += nav.button(TRecordNavigator::TButton(b))->isEnabled() ? '1' : '0';
        return out;
    };
    // First and Prior need a row before the current one, Next and Last a row after it. An edit
    // turns Insert, Edit and Refresh off and Post and Cancel on, while Delete stays enabled. An
    // empty list leaves just Insert and Refresh.
    const struct {
        int count, current;
        bool editing;
        const char* enabled; // first prior next last insert delete edit post cancel refresh
    } states[] = {
        {0, -1, false, "0000100001"}, {3, 0, false, "0011111001"}, {3, 1, false, "1111111001"},
        {3, 2, false, "1100111001"},  {3, 2, true, "1100010110"},  {1, 0, true, "0000010110"},
    };
    for (const auto& s : states) {
        nav.setState(s.count, s.current, s.editing);
        EXPECT_EQ(enabled(), s.enabled) << s.count << "," << s.current << "," << s.editing;
    }
    nav.setState(3, 1, false);
    for (N::TButton b : {N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbInsert, N::nbEdit})
        nav.button(b)->click();
    // The clicks do not move the navigator itself, so each target is counted from row 1 of 3:
    // First and Prior give 0, Next and Last give 2.
    EXPECT_EQ(moves, (QList<int>{0, 0, 2, 2}));
    EXPECT_EQ(commands, QStringList{"insert"}) << "a command not given does nothing";

    TRecordNavigator few({N::nbPrior, N::nbNext, N::nbPost}, {});
    EXPECT_EQ(few.button(N::nbFirst), nullptr);
    EXPECT_NE(few.button(N::nbPost), nullptr);
}
