// The main window's shell: menu states, troubleshooting views, the session report, About, the
// preferences entry, the display defaults, the placement, the status bar and the crash reporter.

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/iniEditor.h"
#include "common/ui/aboutDX.h"
#include "corvane/admin/cvConfigPassword.h"
#include "corvane/admin/cvPrefs_v2.h"
#include "corvane/logedit/inventoryView.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logPages.h"
#include "corvane/onair/crashReporter.h"
#include "corvane/onair/logMenuStates.h"
#include "corvane/onair/windowPlacement.h"
#include "onAirWindowTest.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

#include <stdexcept>

namespace {

using namespace onairtest;
using onair::TFileMenuFacts;
using onair::TLogMenuFacts;

::testing::AssertionResult inOrder(const QStringList& lines, const QStringList& expected) {
    // Turns the result of linesInOrder into a gtest result, so a failing EXPECT_TRUE prints what
    // was not found together with the whole list that was searched.
    const InOrder r = linesInOrder(lines, expected);
    if (r.ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "missing in order: " << r.missing.toStdString() << "\n"
                                         << lines.join('\n').toStdString();
}

// ---------------------------------------------------------------- the rules of the menu states

TEST(LogMenuRules, FileMenuFollowsTheVisibleDaysLogAndTheLink) {
    // The menu rules are a plain function from facts to states, so they can be tested as a table
    // without a window. Each row changes the facts that matter for one rule, and its text names
    // the row in a failure.
    struct Case {
        const char* what;
        TFileMenuFacts facts;
        bool saveAs, save, print, emergency, validate, connect;
    };
    // clang-format off
    //                                todayTab, logExists, count, hasName, modified, inventory, link
    const Case cases[] = {
        {"no log",                     {true,  false, 0, true,  true,  true,  false}, false, false, false, false, false, true},
        {"today, header only",         {true,  true,  1, true,  true,  true,  true},  false, false, false, false, false, false},
        {"today, records, clean",      {true,  true,  5, true,  false, false, true},  true,  false, true,  true,  false, false},
        {"today, modified, inventory", {true,  true,  5, true,  true,  true,  false}, true,  true,  true,  true,  true,  true},
        {"today, modified, no name",   {true,  true,  5, false, true,  true,  false}, true,  false, true,  true,  true,  true},
        {"tomorrow never saved as",    {false, true,  5, true,  true,  true,  true},  false, true,  true,  true,  true,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A log that holds just its header (count 1) has nothing to save, print or validate, so
        // those items need a count above 1. Save also needs a name and a modification, validate
        // needs the inventory, and Save As is offered on today's tab alone: the tomorrow row can
        // be saved but not saved under another name.
        const onair::TFileMenuStates s = onair::fFileMenuStates(c.facts);
        EXPECT_EQ(s.saveAs, c.saveAs) << c.what;
        EXPECT_EQ(s.save, c.save) << c.what;
        EXPECT_EQ(s.print, c.print) << c.what;
        EXPECT_EQ(s.saveEmergency, c.emergency) << c.what;
        EXPECT_EQ(s.validate, c.validate) << c.what;
        EXPECT_EQ(s.connect, c.connect) << c.what;
        // Connect and disconnect are opposites that depend on the link alone, so exactly one of
        // them is enabled whatever the log looks like.
        EXPECT_EQ(s.disconnect, !c.connect) << c.what;
    }
}

// The items have different conditions: Add needs a loaded log, Edit, Remove and Find need a record
// below the header, and Copy also needs the grid's focus and a cart on a row from 1 to count - 1.
// With 5 records, row 0 is the header and row 5 is past the end, so neither can be copied although
// Edit stays enabled.
TEST(LogMenuRules, LogItemsFollowTheLogTheRowTheFocusAndTheClipboard) {
    struct Case {
        const char* what;
        TLogMenuFacts f;
        bool setNextVisible, copy, paste, add, edit, remove, find, findAgain, validate;
    };
    // clang-format off
    //  todayTab, loaded, count, row, isCart, focus, clipboard, lastSearch, inventory, tag, db
    const Case cases[] = {
        {"no log",                     {true,  false, 0, -1, false, true,  true,  true,  true,  0, false}, true,  false, true,  false, false, false, false, false, false},
        {"cart row focused",           {true,  true,  5, 2,  true,  true,  false, false, false, 3, false}, true,  true,  false, true,  true,  true,  true,  false, false},
        {"cart row, grid not focused", {true,  true,  5, 2,  true,  false, true,  true,  true,  3, false}, true,  false, false, true,  true,  true,  true,  true,  true},
        {"note row",                   {true,  true,  5, 1,  false, true,  true,  false, true,  0, false}, true,  false, true,  true,  true,  true,  true,  false, true},
        {"header row",                 {true,  true,  5, 0,  true,  true,  false, false, false, 0, false}, true,  false, false, true,  true,  true,  true,  false, false},
        {"row past the end",           {true,  true,  5, 5,  true,  true,  false, false, false, 0, false}, true,  false, false, true,  true,  true,  true,  false, false},
        {"header-only log",            {true,  true,  1, 0,  true,  true,  false, true,  true,  0, false}, true,  false, false, true,  false, false, false, false, false},
        {"tomorrow",                   {false, true,  5, 3,  true,  true,  false, true,  false, 4, true},  false, true,  false, true,  true,  true,  true,  true,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const onair::TLogMenuStates s = onair::fLogMenuStates(c.f);
        EXPECT_EQ(s.setNextVisible, c.setNextVisible) << c.what;
        EXPECT_EQ(s.copySpot, c.copy) << c.what;
        // Paste depends on the clipboard and the grid's focus and not on a loaded log, which is
        // why the "no log" row still expects it.
        EXPECT_EQ(s.pasteSpot, c.paste) << c.what;
        // Clearing the clipboard needs no focus and no log, so the fact itself is the expected
        // value and the table has no column for it.
        EXPECT_EQ(s.clearSpot, c.f.clipboardHolds) << c.what;
        EXPECT_EQ(s.add, c.add) << c.what;
        EXPECT_EQ(s.edit, c.edit) << c.what;
        EXPECT_EQ(s.remove, c.remove) << c.what;
        EXPECT_EQ(s.find, c.find) << c.what;
        EXPECT_EQ(s.popupPrint, c.find) << c.what;
        // Find Again needs an earlier search as well as a log with records; the header-only row
        // has a search and still expects it disabled.
        EXPECT_EQ(s.findAgain, c.findAgain) << c.what;
        EXPECT_EQ(s.popupValidate, c.validate) << c.what;
        // The tag must be above 0 for the item to be enabled. Its visibility is a separate rule
        // that follows the tab: the tomorrow row has tag 4, so the item is enabled but hidden.
        EXPECT_EQ(s.setNext, c.f.setNextTag > 0) << c.what;
        EXPECT_EQ(s.automationSetup, c.f.databaseActive) << c.what;
    }
}

// ---------------------------------------------------------------- placement

QList<ui::MonitorInfo> twoMonitors() {
    // Two monitors side by side. The second starts at x = 1920, so a position stored relative to
    // it has 1920 added in desktop coordinates.
    return {{QRect(0, 0, 1920, 1080), true}, {QRect(1920, 0, 1280, 1024), false}};
}

TEST(WindowPlacement, RestoredOnTheInstalledMonitors) {
    struct Case {
        const char* what;
        QList<ui::MonitorInfo> monitors;
        onair::TStoredPlacement stored;
        int monitor;
        QPoint pos;
        QSize client;
        bool maximized;
    };
    // The frame is what the window adds around its client area: a client of 800 by 600 takes up
    // 810 by 630, and that outer size decides whether the window fits.
    const QSize frame(10, 30);
    // The monitor and the left edge are optional, so a key that was never written differs from a
    // stored 0. No left edge at all means a first start, and the window is centred.
    const auto stored = [](std::optional<int> mon, std::optional<int> left, int top, int w, int h,
                           const char* state = "wsNormal") {
        onair::TStoredPlacement p;
        p.monitorNum = mon;
        p.left = left;
        p.top = top;
        p.width = w;
        p.height = h;
        p.state = QString::fromLatin1(state);
        return p;
    };
    const QList<ui::MonitorInfo> one = {{QRect(0, 0, 1920, 1080), true}};
    const QList<ui::MonitorInfo> small = {{QRect(0, 0, 800, 600), true}};
    // clang-format off
    const Case cases[] = {
        {"second monitor",                   twoMonitors(), stored(1, 100, 50, 800, 600),   1, {2020, 50}, {800, 600}, false},
        {"second monitor detached",          one,           stored(1, 100, 50, 800, 600),   0, {100, 50},  {800, 600}, false},
        {"detached and past the right edge", one,           stored(1, 1500, 50, 800, 600),  0, {1110, 50}, {800, 600}, false},
        {"past the right edge",              twoMonitors(), stored(1, 900, 10, 800, 600),   1, {2390, 10}, {800, 600}, false},
        {"no monitor number",                twoMonitors(), stored(std::nullopt, 10, 20, 800, 600), 0, {10, 20}, {800, 600}, false},
        {"negative monitor number",          twoMonitors(), stored(-3, 10, 20, 800, 600),   0, {10, 20},   {800, 600}, false},
        {"maximised",                        one, stored(0, 10, 20, 800, 600, "wsMaximized"), 0, {10, 20}, {800, 600}, true},
        {"minimised opens normal",           one, stored(0, 10, 20, 800, 600, "wsMinimized"), 0, {10, 20}, {800, 600}, false},
        {"not a state name",                 one, stored(0, 10, 20, 800, 600, "wsHuge"),      0, {10, 20}, {800, 600}, false},
        {"negative left",                    one, stored(0, -400, 20, 800, 600),  0, {0, 20},   {800, 600}, false},
        {"above the top",                    one, stored(0, 10, -200, 800, 600),  0, {10, 0},   {800, 600}, false},
        {"below the bottom",                 one, stored(0, 10, 1500, 800, 600),  0, {10, 450}, {800, 600}, false},
        {"first start centred",     twoMonitors(), stored(std::nullopt, std::nullopt, 0, 0, 0), 0, {516, 220}, {878, 610}, false},
        {"first start on a small monitor", small, stored(std::nullopt, std::nullopt, 0, 0, 0), 0, {95, -15},  {600, 600}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const onair::TPlacement p = onair::fRestorePlacement(c.monitors, c.stored, QSize(600, 600), frame);
        // A number that names no installed monitor, because it is missing, negative or too high,
        // falls back to the first one. The stored offsets are then applied there: left 100 on a
        // detached second monitor becomes 100 on the first.
        EXPECT_EQ(p.monitor, c.monitor) << c.what;
        // Past the right edge the window is pulled back until its frame fits: 1920 - 810 = 1110 on
        // the first monitor, 3200 - 810 = 2390 on the second, and 1080 - 630 = 450 for the bottom.
        // A first start centres the outer size: (1920 - 888) / 2 = 516 and (1080 - 640) / 2 = 220.
        EXPECT_EQ(p.windowPos, c.pos) << c.what;
        // On a first start the client is 878 by 610. That does not fit the 800 by 600 monitor, so
        // the size passed in, 600 by 600, is used there; with the frame it is 630 high, and
        // centring gives a top of (600 - 630) / 2 = -15.
        EXPECT_EQ(p.clientSize, c.client) << c.what;
        // One state name opens the window maximised. A minimised or unknown state opens it normal,
        // so the program cannot start out of sight.
        EXPECT_EQ(p.maximized, c.maximized) << c.what;
    }
}

TEST(WindowPlacement, RestoreLogsTheMonitorsAndTheLeftEdge) {
    onair::TStoredPlacement s;
    s.monitorNum = 5;
    s.left = 1500;
    s.width = 800;
    const onair::TPlacement p =
        onair::fRestorePlacement({{QRect(0, 0, 1920, 1080), true}}, s, {}, QSize(10, 30));
    // The target monitor is logged after the fallback, so the stored 5 appears as 0. The left edge
    // is logged before and after it is moved, here from 1500 to 1920 - (800 + 10) = 1110.
    EXPECT_EQ(p.logLines, QStringList({"Restoring UI", "Monitor Count: 1", "Target Monitor: 0",
                                       "Initial Left Value: 1500", "Final Left Value: 1110"}));
}

TEST(WindowPlacement, SavedRelativeToItsMonitorAndAMaximisedCloseKeepsTheNormalPlace) {
    QTemporaryDir dir;
    // Points the settings at a temporary folder. It has to come before the editor is made, because
    // the editor is given a bare file name.
    qputenv("CORVANE_HOME", dir.path().toLocal8Bit());
    settings::TIniEditor ini(QStringLiteral("Corvane.ini"));
    // The outer position decides the monitor and is saved relative to it: x = 2000 lies on the
    // second monitor and is stored as 2000 - 1920 = 80. Of the two sizes passed, the client size
    // is the one written, to match what the restore adds the frame to.
    onair::pWritePlacement(ini, twoMonitors(), QPoint(2000, 40), QSize(810, 630), QSize(800, 600), false,
                           false);
    EXPECT_EQ(ini.ReadInt("MainUI", "MonitorNum", -1), 1);
    EXPECT_EQ(ini.ReadInt("MainUI", "Left", -1), 80);
    EXPECT_EQ(ini.ReadInt("MainUI", "Top", -1), 40);
    EXPECT_EQ(ini.ReadInt("MainUI", "Width", -1), 800);
    EXPECT_EQ(ini.ReadInt("MainUI", "Height", -1), 600);
    EXPECT_EQ(ini.ReadStr("MainUI", "State", ""), "wsNormal");
    // Maximised on the first monitor: only the monitor and the state change.
    onair::pWritePlacement(ini, twoMonitors(), QPoint(0, 0), QSize(1920, 1080), QSize(1910, 1050), true,
                           false);
    EXPECT_EQ(ini.ReadInt("MainUI", "MonitorNum", -1), 0);
    // The maximised window's own position and size must not reach the file, or there would be no
    // normal place left to go back to.
    EXPECT_EQ(ini.ReadInt("MainUI", "Left", -1), 80);
    EXPECT_EQ(ini.ReadInt("MainUI", "Width", -1), 800);
    EXPECT_EQ(ini.ReadStr("MainUI", "State", ""), "wsMaximized");
    // Minimised keeps the state stored before.
    onair::pWritePlacement(ini, twoMonitors(), QPoint(10, 10), QSize(810, 630), QSize(800, 600), false, true);
    EXPECT_EQ(ini.ReadStr("MainUI", "State", ""), "wsMaximized");
    const onair::TStoredPlacement back = onair::fReadPlacement(ini);
    // The minimised call still wrote its position. Only the state is held back, so Left changes
    // from 80 to 10 while the state remains maximised.
    EXPECT_EQ(back.left, 10);
    EXPECT_EQ(back.monitorNum, 0);
    // The variable belongs to the whole process, so it is removed here; later tests would
    // otherwise look in a folder that is deleted with dir.
    qunsetenv("CORVANE_HOME");
}

// Each row is as high as the space left after the margins and six gaps, divided by seven and
// rounded down. A button's top is the margin plus its index times the row height and gap: button 6
// in the first panel starts at 2 + 6 * (40 + 2) = 254.
TEST(QuickButtonPanel, SevenButtonsInOneColumn) {
    struct Case {
        QSize panel;
        int margin, gap, index;
        QRect rect;
    };
    const Case cases[] = {
        {{100, 300}, 2, 2, 0, {2, 2, 96, 40}}, // (300 - 4 - 12) / 7 = 40
        {{100, 300}, 2, 2, 6, {2, 254, 96, 40}},
        {{80, 100}, 0, 3, 1, {0, 14, 80, 11}}, // (100 - 18) / 7 = 11, a remainder dropped
        {{80, 20}, 2, 2, 3, {2, 8, 76, 0}},    // too small: empty rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(onair::fQuickButtonRect(c.panel, c.index, c.margin, c.margin, c.gap), c.rect)
            << c.panel.width() << "x" << c.panel.height() << " #" << c.index;
}

// ---------------------------------------------------------------- the status bar

TEST(StatusBar, KeyboardLightsFromTheLedClass) {
    // A made-up folder takes the place of the system's LED class folder, where each light is a
    // directory with a brightness file, so the test does not depend on a real keyboard.
    QTemporaryDir leds;
    const auto led = [&](const char* name, const char* brightness) {
        QDir(leds.path()).mkpath(QString::fromLatin1(name));
        QFile f(leds.filePath(QString::fromLatin1(name) + "/brightness"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(brightness);
    };
    // Both start as true so that the first call, on an empty folder, shows that the function
    // writes false and does not just leave its arguments alone.
    bool caps = true, num = true;
    onair::TStatusPanels::readKeyboardLights(leds.path(), caps, num);
    EXPECT_FALSE(caps);
    EXPECT_FALSE(num);
    led("input3::capslock", "1\n");
    led("input3::numlock", "0\n");
    // A light of another kind is lit as well; it must affect neither result.
    led("input3::scrolllock", "1\n");
    onair::TStatusPanels::readKeyboardLights(leds.path(), caps, num);
    EXPECT_TRUE(caps);
    EXPECT_FALSE(num);
    // A second keyboard with its light on is enough. The first one's numlock still reads 0, so the
    // result is true if at least one of them is lit.
    led("input7::numlock", "1\n");
    onair::TStatusPanels::readKeyboardLights(leds.path(), caps, num);
    EXPECT_TRUE(num);
    // Both values are true before this call, so the check shows that a missing folder turns them
    // off and does not keep the last reading.
    onair::TStatusPanels::readKeyboardLights(leds.filePath("missing"), caps, num);
    EXPECT_FALSE(caps || num);
}

// ---------------------------------------------------------------- the window

// Answers the file requests with a preset name (empty: cancelled).
class ShellDialogs : public AskedDialogs {
public:
    QString saveAs;
    QString proposed;
    bool chooseFile(platform::FileRequest& r) override {
        // Recorded before the decision, so a test can check the proposed name even when the
        // request is then cancelled.
        proposed = r.fileName;
        if (saveAs.isEmpty())
            return false;
        r.fileName = saveAs;
        return true;
    }
};

// The window fixture for the tests below. Starting is left to each test because the settings must
// be in place before the window exists. Tests of what closing writes call FormClose, destroy the
// form and only then read the settings file.
class Shell : public OnAirWindowTest {
protected:
    void SetUp() override {
        OnAirWindowTest::SetUp();
        // Comes after the base class's set-up so that this fixture's dialogs are the ones in force
        // when the window starts.
        platform::setDialogService(&shellDialogs);
    }
    void TearDown() override {
        OnAirWindowTest::TearDown();
        // The detail level and the debug mode live outside the window and outlast it. Tests that
        // raise them through the settings would otherwise change the logging of the tests that
        // follow.
        eventlog::SetLogDetailLevel(0);
        eventlog::SetDebugMode(false);
    }
    // The first text holds bare key lines, the second whole sections with their headings. Both end
    // each line with a carriage return and a line feed.
    void startShell(const QByteArray& general = "", const QByteArray& extra = "") {
        start(onair::omAutomation, general, extra);
        // The viewer: what it was asked to show, with the file's content at that time.
        logs().hooks().viewLogFile = [this](const QString& name, bool atEnd, logedit::TFileViewOptions&) {
            // The content has to be read inside the hook: views of generated text use a temporary
            // file that is gone once the call is over. A file that cannot be opened is recorded
            // with empty content.
            QFile f(name);
            viewed.push_back(
                {name, atEnd, f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString()});
            return true;
        };
        // Drops the questions asked during the start, so asked() reports what the test itself
        // caused.
        shellDialogs.questions.clear();
    }
    // The lookup is by object name and gives a null pointer when no action has it, so a name
    // changed in the window must be changed here too.
    QAction* action(const char* name) { return form->findChild<QAction*>(QLatin1String(name)); }
    QStringList asked() const {
        QStringList out;
        for (const auto& q : shellDialogs.questions)
            out << q.message;
        return out;
    }
    // Filled by position in the viewer hook, so the order of the fields must match the order of
    // the values there.
    struct Viewed {
        QString name;
        bool atEnd;
        QString content;
    };
    std::vector<Viewed> viewed;
    ShellDialogs shellDialogs;
};

TEST_F(Shell, FileAndTroubleShootingStatesFollowTheLogAndTheLink) {
    startShell();
    // The states are worked out when the menu opens, so its handler is called before they are
    // read.
    form->mnuFileClick();
    EXPECT_TRUE(form->SaveLogAsAction()->isEnabled());
    EXPECT_FALSE(form->SaveLogAction()->isEnabled());    // not modified
    EXPECT_FALSE(action("mnuValidateLog")->isEnabled()); // no inventory
    form->mnuTroubleShootClick();
    EXPECT_TRUE(action("mnuViewLogSourceFile")->isEnabled());
    EXPECT_TRUE(action("mnuGetHostInfo")->isEnabled());
    EXPECT_FALSE(action("mnuViewAudioScanLog")->isEnabled());
    // The scan log item follows the presence of its file when the menu opens. Writing the file is
    // not enough; the handler has to run again.
    write(station.file("Corvane_KubScanLog.txt"), "scan\r\n");
    form->mnuTroubleShootClick();
    EXPECT_TRUE(action("mnuViewAudioScanLog")->isEnabled());

    // The Tomorrow tab without tomorrow's log: no log items.
    form->LogPages()->showTab(logedit::TLogDay::Tomorrow);
    form->mnuFileClick();
    EXPECT_FALSE(form->SaveLogAsAction()->isEnabled());
    EXPECT_FALSE(action("mnuValidateLog")->isEnabled());
    EXPECT_FALSE(form->LogEditor()->MIAddLogItem->isEnabled());
    EXPECT_FALSE(form->LogEditor()->PMISetNextToPlay->isVisible());
    // No menu handler is called after this change: switching the tab must itself bring the
    // editor's item states up to date.
    form->LogPages()->showTab(logedit::TLogDay::Today);
    EXPECT_TRUE(form->LogEditor()->MIAddLogItem->isEnabled());
    EXPECT_TRUE(form->LogEditor()->MIEditLogItem->isEnabled());

    // The link down.
    peer.drop();
    // The drop reaches the window through its event loop, so the test waits until the link is seen
    // as down before it looks at the menu.
    ASSERT_TRUE(waitUntil([&] { return !form->dmIP()->Connected(); }, 5000));
    form->mnuTroubleShootClick();
    EXPECT_FALSE(action("mnuGetHostInfo")->isEnabled());
}

TEST_F(Shell, EachViewOpensItsFile) {
    startShell();
    write(station.file("Corvane_KubScanLog.txt"), "scan line\r\n");
    // The order of these three calls gives the indexes used in the checks below.
    form->mnuViewDebugLogClick();
    form->mnuViewAudioScanLogClick();
    form->mnuViewLogSourceFileClick();
    ASSERT_EQ(viewed.size(), 3u);
    // The same day appears in two forms: year first in the event log's name, and month, day and
    // two-digit year in the log source file's name.
    EXPECT_TRUE(viewed[0].name.endsWith("20240305_Corvane_EventLog.Txt")) << viewed[0].name.toStdString();
    EXPECT_TRUE(viewed[0].atEnd);
    EXPECT_EQ(viewed[1].name, station.file("Corvane_KubScanLog.txt"));
    // The event log and the scan log open at their end, where the newest lines are; the log source
    // file opens at the top.
    EXPECT_TRUE(viewed[1].atEnd);
    EXPECT_TRUE(viewed[2].name.endsWith("030524S1.LOG"));
    EXPECT_FALSE(viewed[2].atEnd);
    // Tomorrow's tab without tomorrow's log shows nothing.
    form->LogPages()->showTab(logedit::TLogDay::Tomorrow);
    form->mnuViewLogSourceFileClick();
    EXPECT_EQ(viewed.size(), 3u);
}

TEST_F(Shell, UpTimeTexts) {
    startShell();
    form->mnuSystemUpTimeClick();
    // The test clock counts in days. The first click shows that the start was at kDay plus six
    // hours, so adding 1/24, 2/1440 and 3/86400 makes an up time of 01:02:03.
    clock_.set(kDay + 6.0 / 24 + 1.0 / 24 + 2.0 / 1440 + 3.0 / 86400);
    form->mnuSystemUpTimeClick();
    // Two and a half days after the start: whole days are split off in front and the rest is shown
    // as a time, 12:00:00. The shorter times carry no day part.
    clock_.set(kDay + 6.0 / 24 + 2.5);
    form->mnuSystemUpTimeClick();
    const QStringList q = asked();
    EXPECT_TRUE(q.contains("Corvane 2 up time: 00:00:00.")) << q.join('|').toStdString();
    EXPECT_TRUE(q.contains("Corvane 2 up time: 01:02:03."));
    EXPECT_TRUE(q.contains("Corvane 2 up time: 2 day(s), 12:00:00."));
}

TEST_F(Shell, SessionReportToFileAndViewerWithoutATemporaryFileLeft) {
    startShell("EventLogDetail=3\r\n");
    // Cancelled: nothing written.
    form->mnuSaveSessionInfoToFileClick();
    // The request was cancelled because saveAs is still empty, but the name the window proposed
    // has been kept.
    EXPECT_TRUE(shellDialogs.proposed.endsWith("_Corvane 2_SessionProperties.txt"));
    shellDialogs.saveAs = station.file("session.txt");
    form->mnuSaveSessionInfoToFileClick();
    QFile saved(shellDialogs.saveAs);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return on each line and one empty item after
    // the last line end, so the report's final line is at size - 2.
    const QList<QByteArray> lines = saved.readAll().split('\n');
    EXPECT_EQ(lines.first(), "Corvane 2 Session Properties\r");
    EXPECT_EQ(lines.at(lines.size() - 2), "End Corvane 2 Session Properties\r");

    form->mnuViewSessionInfoClick();
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_TRUE(viewed[0].content.startsWith("Corvane 2 Session Properties\r\n"));
    // The content above was captured while the viewer ran. By now the temporary file must be gone,
    // so that viewing leaves nothing behind on disk.
    EXPECT_FALSE(QFileInfo::exists(viewed[0].name));

    // The log editing's lists go the same way.
    logs().hooks().viewStringList({"one", "two"});
    ASSERT_EQ(viewed.size(), 2u);
    EXPECT_EQ(viewed[1].content, "one\r\ntwo\r\n");
    EXPECT_FALSE(QFileInfo::exists(viewed[1].name));
    form->mnuDmpSessionToEventLogClick();
    eventLog();
    EXPECT_TRUE(
        inOrder(station.appLines(), {"Corvane 2 Session Properties - User Added Session Info to Event Log",
                                     "End Corvane 2 Session Properties"}));
    // One deletion for the session view and one for the string list. The report saved under a
    // chosen name is no temporary file and adds nothing here.
    EXPECT_EQ(station.logCount("Temporary file deleted. [ "), 2);
}

TEST_F(Shell, AboutListFromTheSettings) {
    startShell("PlayLogAtStartup=True\r\nDefaultStation=Station One\r\n",
               "[Params]\r\nOutPutDevName=default\r\n[RemoteStart]\r\nEnabled=True\r\nRSInterval=150\r\n");
    const QStringList info = form->fApplicationInfo();
    // The list mixes values given above with ones this test does not set: the sensitivity of 150
    // and the primary device come from the text passed to startShell, while the devices of
    // channels 2 and 3 are left out there and show as UNKNOWN.
    EXPECT_TRUE(inOrder(info, {"Up time: 00:00:00.",
                               "--- Current Settings ---",
                               "Current Mode: Automation",
                               "Current Station: Station One",
                               "Audio Engine: ",
                               "Connection Status: Connected",
                               "Primary (Air) Audio Device: default",
                               "Channel 2 Audio Device: UNKNOWN",
                               "Channel 3 Audio Device: UNKNOWN",
                               "TCPIP User Name: Corvane",
                               "TCPIP Event Logging: No",
                               "Use Local Inventory: NO",
                               "Play Through Directives: Yes",
                               "Log Wrap: NO",
                               "Remote Starts: Enabled",
                               "Remote Start Sensitivity: 150",
                               "Remote Start Debounce: 500",
                               "--- Startup Settings ---",
                               "Startup Mode: Automation",
                               "Default Station: Station One",
                               "Load Log at Startup: Yes",
                               "Play Log at Startup: Yes",
                               "Auto-Segue Auto-Enable: NO",
                               "--- Miscellaneous ---",
                               "Defined Stations: 1",
                               "Defined Cart Masks: 0",
                               "Debug Mode: Disabled"}));

    QStringList shown;
    // Replaces the modal run of the dialog, which would block the test. The tree's text is copied
    // here because the dialog need not outlive the call, and the cast holds because the click
    // below opens the About window.
    form->showModal = [&](QDialog& d) {
        shown = static_cast<ui::TfrmAboutDX&>(d).treeAsText();
        return 0;
    };
    form->mnuAboutClick();
    EXPECT_TRUE(shown.contains("Corvane Application Info"));
    // An entry below a heading is indented by five spaces in the text form of the tree.
    EXPECT_TRUE(shown.contains("     Current Station: Station One"));
}

TEST_F(Shell, ResetDisplayDefaultsThenCloseWritesNoViewKeys) {
    startShell("", "[MainUI]\r\nLeft=10\r\nTop=10\r\nShowToolBar=False\r\n[cvInv.AllCarts]\r\n0=50\r\n"
                   "[MainTableColMap]\r\nA=1\r\n");
    form->pResetDisplayDefaults();
    EXPECT_TRUE(asked().contains("Default display settings will be used on next start of application"));
    // Closing normally writes the view keys. After a reset it must not, or the layout on screen
    // would come straight back into the file and undo the reset.
    ASSERT_TRUE(form->FormClose());
    // The window is destroyed before the file is read, so whatever it still writes on the way out
    // is covered by the checks too.
    form.reset();
    const QByteArray ini = [&] {
        QFile f(station.file("Corvane.ini"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(ini.contains("[MainUI]")) << ini.constData();
    EXPECT_FALSE(ini.contains("[cvInv.AllCarts]"));
    EXPECT_FALSE(ini.contains("[MainTableColMap]"));
    EXPECT_FALSE(ini.contains("ShowToolBar"));
    EXPECT_TRUE(station.logHas("Display settings re-set."));

    // The next start: the designed size centred on the primary monitor.
    ui::setMonitorProvider([] { return QList<ui::MonitorInfo>{{QRect(0, 0, 1920, 1080), true}}; });
    // A second window in the same process plays the part of the next start. The monitor must be
    // fixed before it is made, because its placement is worked out from the monitor list.
    form = std::make_unique<onair::TfrmCVMainForm>();
    form->show();
    // Start-up continues in the event loop after show(), so the geometry is checked once it
    // reports completion.
    ASSERT_TRUE(waitUntil([&] { return form->StartUpComplete(); }, 60000));
    // The designed size, unless the window's own least width is larger.
    EXPECT_EQ(form->geometry().height(), 610);
    EXPECT_EQ(form->geometry().width(), std::max(878, form->minimumSizeHint().width()));
    // Centring uses the outer size, whose frame differs between window systems, so the expected
    // corner is calculated from the actual window.
    const QPoint expected((1920 - form->frameGeometry().width()) / 2,
                          (1080 - form->frameGeometry().height()) / 2);
    EXPECT_EQ(form->frameGeometry().topLeft(), expected);
    // The provider is shared by the whole process; a null one takes the test's monitors away
    // again.
    ui::setMonitorProvider(nullptr);
}

TEST_F(Shell, ViewKeysAndPlacementAreWrittenAtCloseAndRestored) {
    ui::setMonitorProvider([] {
        return QList<ui::MonitorInfo>{{QRect(0, 0, 1920, 1080), true}, {QRect(1920, 0, 1920, 1080), false}};
    });
    // Wider than the window's least width (three decks, the clipboard and the hot keys).
    startShell("", "[MainUI]\r\nMonitorNum=1\r\nLeft=100\r\nTop=60\r\nWidth=1600\r\nHeight=640\r\n"
                   "ShowToolBar=False\r\n");
    // A guard for the checks below: if the window's least width grew beyond 1600, the stored width
    // could not be restored and the failure would point at the wrong cause.
    ASSERT_LE(form->minimumSizeHint().width(), 1600);
    EXPECT_EQ(form->geometry().size(), QSize(1600, 640));
    // Left is stored relative to the second monitor, so 100 becomes 1920 + 100 = 2020 on the
    // desktop.
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(2020, 60));
    QAction* toolbar = action("mnuShowToolbar");
    form->mnuViewClick();
    EXPECT_FALSE(toolbar->isChecked());
    // Turns the toolbar on, so that the True read after the close can only come from the window
    // and not from the False in the starting file.
    toolbar->trigger();
    ASSERT_TRUE(form->FormClose());
    form.reset();
    settings::TIniEditor ini(QStringLiteral("Corvane.ini"));
    EXPECT_TRUE(ini.ReadBool("MainUI", "ShowToolBar", false));
    EXPECT_EQ(ini.ReadInt("MainUI", "MonitorNum", -1), 1);
    // The way back: the desktop position 2020 is written as 100 again, so opening and closing does
    // not move the window.
    EXPECT_EQ(ini.ReadInt("MainUI", "Left", -1), 100);
    EXPECT_EQ(ini.ReadInt("MainUI", "Width", -1), 1600);
    EXPECT_FALSE(ini.ReadBool("AudioPrefs", "ShowDayTabs", true)); // the tabs were shown
    ui::setMonitorProvider(nullptr);
}

TEST_F(Shell, TheHourListSplitAndTheHotKeysPageAreWrittenAtCloseAndRestored) {
    // Never written: the hour list starts 85 pixels wide; a page the notebook lacks is ignored.
    startShell("", "[MainUI]\r\nNBLeftPage=7\r\n");
    auto* notebook = form->findChild<QTabWidget*>(QStringLiteral("NBLeft"));
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(form->LogPages()->hoursSplit(), 85);
    // Page 7 does not exist here, so the first page stays selected, and the close below replaces
    // the 7 in the file with 0.
    EXPECT_EQ(notebook->currentIndex(), 0);
    form->LogPages()->setHoursSplit(132);
    ASSERT_TRUE(form->FormClose());
    form.reset();
    {
        settings::TIniEditor ini(QStringLiteral("Corvane.ini"));
        // The file is read in its own block so that this editor is gone before the next window
        // opens the same settings.
        EXPECT_EQ(ini.ReadInt("MainUI", "HoursSplit", -1), 132);
        EXPECT_EQ(ini.ReadInt("MainUI", "NBLeftPage", -1), 0);
    }

    // The next start takes the written split back.
    form = std::make_unique<onair::TfrmCVMainForm>();
    form->show();
    ASSERT_TRUE(waitUntil([&] { return form->StartUpComplete(); }, 60000));
    EXPECT_EQ(form->LogPages()->hoursSplit(), 132);
    EXPECT_EQ(form->findChild<QTabWidget*>(QStringLiteral("NBLeft"))->currentIndex(), 0);
}

TEST_F(Shell, TheInventorySplitterHidesAtTheBottomAndKeepsItsPosition) {
    // A window tall enough for the decks above the splitter and both of its panes.
    ui::setMonitorProvider([] { return QList<ui::MonitorInfo>{{QRect(0, 0, 1920, 1080), true}}; });
    startShell("", "[MainUI]\r\nMonitorNum=0\r\nLeft=0\r\nTop=0\r\nWidth=1600\r\nHeight=1000\r\n"
                   "MainSplit=200\r\n");
    QSplitter* split = form->MainSplitter();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->sizes().value(0), 200);
    // The position with the lower pane closed: the full height without the handle. It is a
    // function because the window is made taller later and the value then changes.
    const auto bottom = [&] { return split->height() - split->handleWidth(); };
    // The two sizes add up to the whole space, so the splitter can take them as they are; it would
    // otherwise share out the difference and the upper pane might not be exactly 150.
    split->setSizes({150, bottom() - 150});
    QAction* show = action("mnuShowInventory");
    show->trigger(); // hidden: 150 kept
    EXPECT_EQ(split->sizes().value(0), bottom());
    // The position is stored at the moment of hiding, while it is still known; afterwards the
    // splitter itself shows just the bottom.
    EXPECT_EQ(form->Ini().ReadInt("MainUI", "MainSplit", -1), 150);
    // Hidden again while at the bottom: the earlier position stays.
    form->pShowInventory(false);
    // Storing the position on this call too would replace 150 with the bottom, and showing the
    // inventory again would then open nothing.
    EXPECT_EQ(form->Ini().ReadInt("MainUI", "MainSplit", -1), 150);
    // A resize keeps it at the bottom.
    form->resize(form->width(), form->height() + 80);
    // The resize is handled in the event loop, so it must be worked through before the sizes are
    // read.
    settle();
    EXPECT_EQ(split->sizes().value(0), bottom());
    show->trigger();
    EXPECT_EQ(split->sizes().value(0), 150);
    ASSERT_TRUE(form->FormClose());
    form.reset();
    settings::TIniEditor ini(QStringLiteral("Corvane.ini"));
    EXPECT_TRUE(ini.ReadBool("MainUI", "ShowInventory", false));
    // The handle is back at 150 by now, and closing must leave that value in place next to
    // ShowInventory.
    EXPECT_EQ(ini.ReadInt("MainUI", "MainSplit", -1), 150);
    ui::setMonitorProvider(nullptr);
}

TEST_F(Shell, EachInventoryViewKeepsItsColumnWidths) {
    startShell("", "[cvInv.ExpCarts]\r\n0=91\r\n1=92\r\n");
    logedit::TInventoryView* view = form->InventoryView();
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->table()->horizontalHeader();
    ASSERT_GT(header->count(), 2);
    // Taken before any switch: the settings here say nothing about AllCarts, so this is the width
    // to expect when that view comes back.
    const int allFirst = header->sectionSize(0);
    view->selectView("ExpCarts");
    EXPECT_EQ(header->sectionSize(0), 91);
    EXPECT_EQ(header->sectionSize(1), 92);
    // Changed in one view only. The switch below must keep this width for ExpCarts and must not
    // carry it over to AllCarts.
    header->resizeSection(2, 133);
    view->selectView("AllCarts");
    EXPECT_EQ(header->sectionSize(0), allFirst);
    header->resizeSection(0, 77);
    ASSERT_TRUE(form->FormClose());
    form.reset();
    settings::TIniEditor ini(QStringLiteral("Corvane.ini"));
    EXPECT_EQ(ini.ReadInt("cvInv.AllCarts", "0", -1), 77);
    EXPECT_EQ(ini.ReadInt("cvInv.ExpCarts", "0", -1), 91);
    EXPECT_EQ(ini.ReadInt("cvInv.ExpCarts", "2", -1), 133);
    // UserCarts was not opened in this test, yet its widths are written as well, so the close has
    // to go through the views and not just the current one.
    EXPECT_NE(ini.ReadInt("cvInv.UserCarts", "0", -1), -1);
}

TEST_F(Shell, TheClockOpensBesideTheHookAndItsKeyIsWrittenAtClose) {
    startShell();
    std::unique_ptr<QWidget> clock;
    int made = 0;
    // Called with false, the hook only asks for an existing window and may return null; with true
    // it makes one if needed. The test owns the clock, which therefore outlives the form that uses
    // it.
    form->shellHooks.clockWindow = [&](bool create) -> QWidget* {
        if (!clock && create) {
            ++made;
            clock = std::make_unique<QWidget>();
        }
        return clock.get();
    };
    QAction* show = action("mnuShowClock");
    show->trigger();
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->isVisible());
    // The second trigger hides the clock without destroying it, so the third can show the same
    // window again and made stays at 1.
    show->trigger();
    EXPECT_FALSE(clock->isVisible());
    show->trigger();
    EXPECT_EQ(made, 1); // the window is shown again, not made again
    form->mnuViewClick();
    EXPECT_TRUE(show->isChecked());
    // The clock is visible at this point, and that is what the ShowClock key records.
    ASSERT_TRUE(form->FormClose());
    form.reset();
    EXPECT_TRUE(settings::TIniEditor(QStringLiteral("Corvane.ini")).ReadBool("ClockDlg", "ShowClock", false));
}

TEST_F(Shell, StatusBarHintsAndTheQuickSave) {
    startShell();
    onair::TStatusPanels& bar = *form->StatusPanels();
    struct Case {
        int panel;
        const char* hint;
    };
    bar.setText(1, "Log is not modified");
    bar.setText(6, "Host connection status");
    // Panels 1 and 6 use their own text as the hint, 2 and 3 have fixed hints, and the other
    // numbers tried here, including -1 for no panel, fall back to the text passed in.
    const Case cases[] = {{-1, "System status information"},
                          {0, "System status information"},
                          {1, "Log is not modified"},
                          {2, "Count of elements in the log"},
                          {3, "Count of carts in the inventory"},
                          {6, "Host connection status"},
                          {7, "System status information"},
                          {8, "System status information"}};
    for (const Case& c : cases)
        EXPECT_EQ(form->fStatusBarHint(c.panel, "System status information"), c.hint) << c.panel;

    // Not modified: nothing.
    emit bar.panelClicked(1);
    session().L1Modified = true;
    emit bar.panelClicked(2); // another panel: nothing
    EXPECT_TRUE(session().L1Modified);
    // Two conditions have to meet for the save: a click on panel 1 and a modified log. The flag
    // going down shows that the save was carried out.
    emit bar.panelClicked(1);
    EXPECT_FALSE(session().L1Modified);
    eventLog();
    // One entry for three clicks: the click on an unmodified log and the click on another panel
    // must leave no trace.
    EXPECT_EQ(station.logCount("User-initiated Quick Log Save."), 1);
}

TEST_F(Shell, TheBarsOwnEventsGiveHintsAndDrags) {
    startShell();
    onair::TStatusPanels& panels = *form->StatusPanels();
    QStatusBar* bar = form->statusBar();
    // The bar gets a fixed width and the layout is settled first, because the panels' positions
    // are used as mouse positions below.
    bar->resize(1000, 24);
    settle();
    // The panels are children of the bar, so their geometry is already in the bar's coordinates,
    // as the events need it.
    const auto centreOf = [&](int panel) {
        return bar->findChild<QWidget*>(QStringLiteral("StatusPanel%1").arg(panel))->geometry().center();
    };
    for (int panel : {2, 3, 0}) {
        // The event is sent straight to the bar in place of a resting mouse. It carries the point
        // twice, in the bar's coordinates to find the panel and in screen coordinates to place the
        // tip.
        QHelpEvent help(QEvent::ToolTip, centreOf(panel), bar->mapToGlobal(centreOf(panel)));
        QCoreApplication::sendEvent(bar, &help);
        EXPECT_EQ(panels.hoveredPanel(), panel);
        EXPECT_EQ(QToolTip::text(), panels.hintFor(panel, "System status information")) << panel;
    }
    QMimeData data;
    data.setText("1001");
    // A drag entering the bar starts the editor's scroll timer and one leaving stops it. The event
    // keeps a pointer to data, which must therefore live as long as the event.
    QDragEnterEvent enter(centreOf(3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(form->LogEditor()->dragTimer()->isActive());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(form->LogEditor()->dragTimer()->isActive());
}

TEST_F(Shell, DragOverTheBarScrollsUntilItLeaves) {
    startShell();
    QTimer* timer = form->LogEditor()->dragTimer();
    ASSERT_FALSE(timer->isActive());
    emit form->StatusPanels()->dragOverBar(true);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(form->LogEditor()->dragTimerTag(), 1);
    // The signal repeats while a drag moves over the bar. A repeat must leave the timer running
    // and not switch it off.
    emit form->StatusPanels()->dragOverBar(true);
    EXPECT_TRUE(timer->isActive());
    emit form->StatusPanels()->dragOverBar(false);
    EXPECT_FALSE(timer->isActive());
    // Stopping also clears the tag, so the scrolling set by one drag is not left over for the
    // next.
    EXPECT_EQ(form->LogEditor()->dragTimerTag(), 0);
}

TEST_F(Shell, NowPlayingJumpOnlyOnTodaysTabAndPastTheHeader) {
    start(onair::omLive);
    // The window is made so low that the grid cannot show the whole log. Without that the jump
    // would have nothing to scroll and the first visible row could not change.
    form->resize(form->width(), 200);
    settle();
    logedit::TLogGridView* grid = form->LogPages()->grid(logedit::TLogDay::Today);
    const int top0 = grid->rowAt(0);
    form->abcTBBNowPlayingJumpClick(); // nothing plays
    EXPECT_EQ(grid->rowAt(0), top0);
    form->D1PlayBtnClick();
    ASSERT_TRUE(waitUntil([&] { return !plays().isEmpty(); }, 5000));
    // Pressing play only sends the request; the jump needs a cart that has been reported as
    // started.
    started("1001");
    form->LogPages()->showTab(logedit::TLogDay::Tomorrow);
    form->abcTBBNowPlayingJumpClick();
    // Back on today's tab, the unchanged top row shows that the click made on the other tab was
    // ignored and not put off until later.
    form->LogPages()->showTab(logedit::TLogDay::Today);
    EXPECT_EQ(grid->rowAt(0), top0);
    form->abcTBBNowPlayingJumpClick();
    // The jump puts the playing record's row at the top of the grid. The row is looked up in the
    // model and not written as a number, so the test does not rely on how records map to rows.
    EXPECT_EQ(grid->rowAt(0), logs().gridModel(logedit::TLogDay::Today).indexOfRecord(2, 0).row());
    EXPECT_NE(grid->rowAt(0), top0);
}

TEST_F(Shell, DayTabChangeComputesTheHourTotalsAndTheOpenButton) {
    startShell();
    QAction* open = action("abcTBBtnOpenLog");
    ASSERT_NE(open, nullptr);
    // The tab is changed and nothing else is called: the button and the count in the status bar
    // must follow from the change itself.
    form->LogPages()->showTab(logedit::TLogDay::Tomorrow);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_EQ(form->StatusPanels()->text(2), ""); // no tomorrow's log
    form->LogPages()->showTab(logedit::TLogDay::Today);
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(form->StatusPanels()->text(2), "Log: 10");
}

TEST_F(Shell, HelpContextsAreKeptAsData) {
    startShell();
    struct Case {
        QObject* control;
        int context;
    };
    const Case cases[] = {{form.get(), 25099},
                          {form->LogPages()->hourList(), 19095},
                          {form->LogPages()->grid(logedit::TLogDay::Today), 19096},
                          {form->LogPages()->grid(logedit::TLogDay::Tomorrow), 25176},
                          {form->InventoryView()->viewCombo(), 19093},
                          {form->InventoryView()->maskCombo(), 19082},
                          {form->statusBar(), 25073},
                          {form->AutoButton(), 25074},
                          {form->Deck(0)->stopButton(), 25075},
                          {form->Deck(0)->playButton(), 25076}};
    // The numbers are kept as a dynamic property. A control without one gives an invalid value
    // that reads as 0, so a missing entry fails here just like a wrong one.
    for (const Case& c : cases)
        EXPECT_EQ(c.control->property("helpContext").toInt(), c.context)
            << c.control->objectName().toStdString();
}

TEST_F(Shell, GetHostInfoWithASilentEngineShowsTheSessionsValues) {
    startShell();
    form->mnuGetHostInfoClick();
    // With no answer from the engine, the box shows the values the session started with, such as
    // the host name "Unknown" and station number 1.
    EXPECT_TRUE(asked().contains("Host Name: Unknown\r\nWork Directory: \r\nNode Number: 0\r\nStn Number: 1"))
        << asked().join('|').toStdString();
}

// ---------------------------------------------------------------- preferences

class Preferences : public Shell {
protected:
    int prompts = 0, windows = 0;
    QString stationSeen;
    // The window's saved changes: written to the settings when it "closes".
    std::function<bool()> window;
    // Replaces both steps of the entry: the password check counts its calls and gives the preset
    // answer, and the window counts its openings and runs the window function. With none set it
    // returns false, which stands for a cancelled window.
    void hookUp(onair::TPasswordCheck answer) {
        form->shellHooks.checkPreferencesPassword = [this, answer] {
            ++prompts;
            return answer;
        };
        form->shellHooks.showPreferences = [this](const QString& guid, int) {
            ++windows;
            stationSeen = guid;
            return window ? window() : false;
        };
    }
    // Writes through the form's own settings object, so the form sees the change when it reads
    // again.
    void setIni(const char* section, const char* key, const QString& value) {
        form->Ini().WriteStr(QLatin1String(section), QLatin1String(key), value);
    }
};

TEST_F(Preferences, PasswordCancelledOrWrong) {
    // SecEnb turns the password prompt on; tests without it open the preferences directly.
    startShell("SecEnb=True\r\nEventLogDetail=3\r\n");
    hookUp(onair::TPasswordCheck::Cancelled);
    form->pDoPreferences();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(windows, 0);
    // Cancelling is the user's own choice and brings no message, while a wrong password below
    // does.
    EXPECT_TRUE(asked().isEmpty());
    hookUp(onair::TPasswordCheck::Wrong);
    form->pDoPreferences();
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(asked(), QStringList({"Invalid Password"}));
    // No password check at all: nothing opens.
    form->shellHooks.checkPreferencesPassword = nullptr;
    form->pDoPreferences();
    // A missing check counts as a refusal. If it counted as accepted, a protected station would
    // open its preferences without a password.
    EXPECT_EQ(windows, 0);
    eventLog();
    // One entry for each of the three attempts, including the one without a check, since the line
    // does not depend on the answer.
    EXPECT_EQ(station.logCount("pDoPreferences: Password dialog displayed."), 3);
    EXPECT_EQ(station.logCount("Opening Preferences dialog."), 0);
}

// The entry's own prompt: the stored password checked, typed in any letter case.
TEST_F(Preferences, TheStoredPasswordOpensThem) {
    struct Typed : ShellDialogs {
        QString text;
        bool inputQuery(platform::InputRequest& r) override {
            // Answers only requests marked as secret, so the test also shows that the prompt asks
            // for hidden input; anything else counts as cancelled.
            if (!r.secret)
                return false;
            r.value = text;
            return true;
        }
    } typed;
    QString stored;
    // The settings hold the hashed form, so the typed text has to go through the real check to be
    // accepted.
    ASSERT_TRUE(admin::hashConfigPassword("Studio", stored));
    startShell("SecEnb=True\r\nSecPwd=" + stored.toLatin1() + "\r\n");
    // Only the window is replaced here. The password hook is left as the form set it, since that
    // check is what this test is about.
    form->shellHooks.showPreferences = [this](const QString&, int) {
        ++windows;
        return false;
    };
    platform::setDialogService(&typed);
    // The window count runs on across the cases: the right password in another case raises it to
    // 1, and the shortened one leaves it at 1 and brings the message.
    const struct {
        const char* text;
        int windows;
        QStringList asked;
    } cases[] = {{"sTUDIO", 1, {}}, {"studi", 1, {"Invalid Password"}}};
    for (const auto& c : cases) {
        typed.text = c.text;
        typed.questions.clear();
        form->pDoPreferences();
        EXPECT_EQ(windows, c.windows) << c.text;
        QStringList asked;
        for (const auto& q : typed.questions)
            asked << q.message;
        EXPECT_EQ(asked, c.asked) << c.text;
    }
    // The dialog service was set to a local object, so the fixture's own is put back before that
    // object goes out of scope.
    platform::setDialogService(&shellDialogs);
}

// The entry's own window: the preferences, modal, for the running station; closed untouched it
// reports no save and writes nothing.
TEST_F(Preferences, TheEntryOpensThePreferencesWindow) {
    startShell();
    const auto readIni = [this] {
        QFile f(station.file("Corvane.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = readIni();
    QString running;
    bool modal = false;
    // The call that opens the window does not return until it is closed, so the checks run from a
    // timer inside its event loop. The function starts itself again every 20 ms until the
    // preferences are the active modal window, then notes its state and closes it.
    std::function<void()> poll = [&] {
        if (auto* w = qobject_cast<admin::TfrmPrefs_v2*>(QApplication::activeModalWidget())) {
            modal = w->isModal();
            running = w->stationsState().runningGUID;
            w->close();
            return;
        }
        QTimer::singleShot(20, poll);
    };
    // Must be queued before the blocking call on the next line, or nothing would ever close the
    // window.
    QTimer::singleShot(0, poll);
    form->pDoPreferences();
    EXPECT_TRUE(modal);
    EXPECT_EQ(running, "{6B0F3A2C-0000-4000-8000-000000000001}");
    // Compared byte for byte, so even rewriting the same values in another order would count as a
    // change.
    EXPECT_EQ(readIni(), before);
}

TEST_F(Preferences, ACancelledWindowOnlyRereadsMasksAndStations) {
    startShell();
    hookUp(onair::TPasswordCheck::Accepted);
    // Writes two keys and then reports a cancel, to show which of them is picked up all the same:
    // the station name is, the log detail level is not.
    window = [this] {
        setIni("Stations", "StnName_00", "Renamed One");
        setIni("General", "EventLogDetail", "3");
        return false;
    };
    form->MIPrefsClick();
    EXPECT_EQ(prompts, 0); // no password asked
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(stationSeen, "{6B0F3A2C-0000-4000-8000-000000000001}");
    EXPECT_EQ(session().StationName, "Renamed One");
    // The file already says 3, but the level is applied only after a save, so the running value
    // stays at 0.
    EXPECT_EQ(eventlog::LogDetailLevel(), 0);
    eventLog();
    EXPECT_TRUE(inOrder(station.appLines(), {"Opening Preferences dialog.", "Preferences dialog closed."}));
    EXPECT_FALSE(station.logHas("Preferences changed by user."));
}

TEST_F(Preferences, SavedChangesAreApplied) {
    startShell();
    hookUp(onair::TPasswordCheck::Accepted);
    // Returning true reports a save, and that is what makes the form take over the changed keys.
    window = [this] {
        setIni("General", "EventLogDetail", "3");
        setIni("General", "AudioSwitcher", "4");
        setIni("Params", "TarnAudioDir", "/audio/new");
        setIni("General", "AutoSegueAutoEnable", "True");
        return true;
    };
    form->pDoPreferences();
    EXPECT_EQ(eventlog::LogDetailLevel(), 3);
    // Debug mode was not written as a key; it is switched on along with the detail level of 3.
    EXPECT_TRUE(eventlog::DebugMode());
    EXPECT_EQ(session().SwitcherInfo().SwitcherID, 4);
    EXPECT_TRUE(session().AutoSegueAutoEnable);
    eventLog();
    eventlog::SetLogDetailLevel(0);
    eventlog::SetDebugMode(false);
    // The log shows the order of the work: the detail level is taken over first, then the audio
    // folder and the switcher, and the communication set-up starts after the changes have been
    // found.
    EXPECT_TRUE(inOrder(station.appLines(),
                        {"Opening Preferences dialog.", "Preferences dialog closed.",
                         "Preferences changed by user.", "Log detail level updated from preferences file.",
                         "Event Logging Detail Level : ", "Audio folder changed. [pDoPreferences]",
                         "Switcher ID has changed. [pDoPreferences]", "Starting Comms Setup. [pDoCommsSetup]",
                         "End preferences update. [pDoPreferences]"}))
        << station.appLines().join('\n').toStdString();
}

// ---------------------------------------------------------------- the crash reporter

class Thrower : public QObject {
public:
    // Throws for one event type and passes the rest on, so the object otherwise behaves like an
    // ordinary QObject.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler broke");
        return QObject::event(e);
    }
};

TEST_F(Shell, AnErrorLeavingAnEventHandlerIsReportedAndTheProgramGoesOn) {
    startShell();
    Thrower thrower;
    QEvent e(QEvent::User);
    // Qt does not support exceptions that pass through its event delivery, so the error must be
    // caught on the way. The event then counts as not handled, and the test simply goes on.
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &e));
    EXPECT_EQ(shellDialogs.askedFor(
                  "An error has occurred.\r\nstd::runtime_error\r\nhandler broke\r\nShow error details?"),
              5000);
    EXPECT_TRUE(viewed.empty()); // answered No
    const QStringList reports = QDir(station.path()).entryList({"Corvane 2_*.ELF"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    // The name carries a date of eight digits and a time of six, separated by underscores, so
    // reports from different moments do not overwrite each other.
    EXPECT_TRUE(QRegularExpression("^Corvane 2_\\d{8}_\\d{6}\\.ELF$").match(reports[0]).hasMatch());
    QFile report(station.file(reports[0]));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.contains("Error class: std::runtime_error"));
    EXPECT_TRUE(text.contains("Message: handler broke"));
    EXPECT_TRUE(text.contains("Backtrace:"));

    // Yes shows the report.
    shellDialogs.presets.add("An error has occurred.", "Yes");
    QEvent again(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &again);
    ASSERT_EQ(viewed.size(), 1u);
    // The report is opened in the same viewer as the other files, so the hook has its content at
    // that time.
    EXPECT_TRUE(viewed[0].content.contains("handler broke"));
    // The window still works.
    form->mnuViewClick();
    eventLog();
    // Both errors are logged, whichever way the question was answered.
    EXPECT_EQ(
        station.logCount("Unhandled exception std::runtime_error: handler broke Details in the *.ELF file"),
        2);
}

} // namespace
