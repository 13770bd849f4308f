// The clock and count-down windows (and the shared images): the stored place on the monitors, the
// count-down's run from its seconds to zero with its colours, hiding while inactive, the size limits, the
// clock's two formats, and their settings keys written and read back.

#include "common/settings/pvIniFile.h"
#include "common/ui/monitors.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/cvDM_Graphics.h"
#include "corvane/admin/dxClock.h"
#include "corvane/admin/dxCntDnClk.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

using namespace admin;

namespace {

// Two monitors side by side: 1920x1080 at the origin and 1280x1024 to its right.
class TwoMonitors : public ::testing::Test {
protected:
    // The made-up monitors make the expected positions independent of the machine. The second one
    // covers x from 1920 up to 3200 and y from 0 up to 1024, both upper bounds excluded.
    void SetUp() override {
        uitest::app();
        ui::setMonitorProvider([] {
            return QList<ui::MonitorInfo>{{QRect(0, 0, 1920, 1080), true},
                                          {QRect(1920, 0, 1280, 1024), false}};
        });
    }
    // The provider is set for the whole process, so it is taken away again; otherwise later tests
    // would still see these two monitors.
    void TearDown() override { ui::setMonitorProvider(nullptr); }
    // A new folder for each test, removed with the fixture, so no settings pass from one test to
    // the next.
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("Corvane.ini")); }
};

const QColor kLime(0x00, 0xFF, 0x00);

} // namespace

TEST_F(TwoMonitors, StoredPlaceOfAToolWindow) {
    const QSize size(200, 100);
    struct Case {
        const char* what;
        int monitor;
        // False stands for settings without a Top; the place then takes the caller's top of 50, as
        // in the first case.
        bool hasTop;
        int top;
        int left;
        // Used when the stored monitor number does not exist. Numbers count from 0, so 3 is
        // invalid with two monitors; if this default is invalid as well, as 7 is, monitor 0 is
        // taken.
        int defMonitor;
        int expMonitor;
        QPoint at;
    };
    // The caller's window: top 50, right edge 1500, on monitor 1 unless said.
    const Case cases[] = {
        {"no Left: 10 pixels inside the caller's right edge, level with its top", 0, false, 0, 0, 0, 0,
         QPoint(1290, 50)},
        {"a Left of 0 counts as none", 1, true, 300, 0, 1, 1, QPoint(1290, 300)},
        {"an offset from the stored monitor's corner", 1, true, 40, 100, 0, 1, QPoint(2020, 40)},
        {"monitor 3 of two: the caller's monitor", 3, true, 10, 100, 1, 1, QPoint(2020, 10)},
        {"monitor 3 and no valid default: monitor 0", 3, true, 10, 100, 7, 0, QPoint(100, 10)},
        {"a Left beyond the monitor's width: flush with its right edge", 1, true, 10, 1500, 0, 1,
         QPoint(3200 - 200, 10)},
        {"a Top beyond the monitor's height: flush with its bottom", 1, true, 2000, 100, 0, 1,
         QPoint(2020, 1024 - 100)},
    };
    for (const Case& c : cases) {
        // The 50 and 1500 are the caller's top and right edge. Without a Left, x is 1500 - 200 -
        // 10 = 1290. With one, the monitor's corner is added: 1920 + 100 = 2020. A Left of 1500
        // exceeds the width of 1280, so the window ends at the right edge: 3200 - 200 = 3000. In
        // the same way a Top of 2000 becomes 1024 - 100 = 924.
        const ui::StoredWindowPlace p =
            ui::fStoredWindowPlace(c.monitor, c.hasTop, c.top, c.left, c.defMonitor, 50, 1500, size);
        EXPECT_EQ(p.monitor, c.expMonitor) << c.what;
        EXPECT_EQ(p.topLeft, c.at) << c.what;
    }
}

TEST_F(TwoMonitors, KeptOnMonitor) {
    const QRect m(1920, 0, 1280, 1024);
    // 3100 + 200 would reach 3300, past the edge at 3200, so x becomes 3000; 1000 + 100 passes
    // 1024, so y becomes 924.
    EXPECT_EQ(ui::keptOnMonitor(m, QPoint(3100, 1000), QSize(200, 100)), QPoint(3000, 924));
    EXPECT_EQ(ui::keptOnMonitor(m, QPoint(1800, -5), QSize(200, 100)), QPoint(1920, 0));
    EXPECT_EQ(ui::keptOnMonitor(m, QPoint(2000, 10), QSize(200, 100)), QPoint(2000, 10));
    // Larger than the monitor: the top left corner stays on it.
    EXPECT_EQ(ui::keptOnMonitor(m, QPoint(2500, 10), QSize(2000, 100)), QPoint(1920, 10));
}

TEST_F(TwoMonitors, CountDownRunsToZeroInItsColours) {
    Tfrm_dxCntDnClk w;
    EXPECT_EQ(w.windowTitle(), "Countdown");
    EXPECT_EQ(w.labelText(), " :00 ");
    EXPECT_EQ(w.textSize(), 54);
    // Set so that the test can see when it is cleared: it survives the count running out, but not
    // an explicit pSetCountDown(0).
    w.CartText = "AB12";
    // No event loop runs in this test, so the seconds pass only through the timerTick() calls
    // below.
    w.pSetCountDown(10);
    EXPECT_TRUE(w.counting());
    struct Shown {
        const char* text;
        QColor color;
    };
    // Lime is used down to 9, yellow from 8 to 5 and red from 4 to 0. Numbers are padded to two
    // digits, and longer ones such as 150 are shown in full.
    const Shown expected[] = {{" :10 ", kLime},
                              {" :09 ", kLime},
                              {" :08 ", QColor(Qt::yellow)},
                              {" :07 ", QColor(Qt::yellow)},
                              {" :06 ", QColor(Qt::yellow)},
                              {" :05 ", QColor(Qt::yellow)},
                              {" :04 ", QColor(Qt::red)},
                              {" :03 ", QColor(Qt::red)},
                              {" :02 ", QColor(Qt::red)},
                              {" :01 ", QColor(Qt::red)},
                              {" :00 ", QColor(Qt::red)}};
    // Each row is checked before its tick, so the first one is what pSetCountDown() shows at once.
    // The eleventh tick finds 0 on display; only that one ends the count, which gives the zero its
    // full second.
    for (const Shown& s : expected) {
        EXPECT_EQ(w.labelText(), s.text);
        EXPECT_EQ(w.labelColor(), s.color) << s.text;
        EXPECT_TRUE(w.counting()) << s.text;
        w.timerTick();
    }
    // One second after zero it stops; the cart text stays until the count-down is stopped.
    EXPECT_FALSE(w.counting());
    EXPECT_EQ(w.labelText(), " :00 ");
    EXPECT_EQ(w.CartText, "AB12");
    w.pSetCountDown(150);
    EXPECT_EQ(w.labelText(), " :150 ");
    // A count of 0 stops at once instead of running: the label goes to zero in red and the cart
    // text is cleared.
    w.pSetCountDown(0);
    EXPECT_FALSE(w.counting());
    EXPECT_EQ(w.labelText(), " :00 ");
    EXPECT_EQ(w.labelColor(), QColor(Qt::red));
    EXPECT_TRUE(w.CartText.isEmpty());
}

TEST_F(TwoMonitors, CountDownHidesWhileInactiveWhenAsked) {
    Tfrm_dxCntDnClk w;
    w.show();
    w.pSetCountDown(0);
    EXPECT_TRUE(w.isVisible()); // not asked to hide
    w.setHideWhenInactive(true);
    // From 1 it takes two ticks to become inactive: the first shows 0 with the count still on, the
    // second ends it.
    w.pSetCountDown(1);
    EXPECT_TRUE(w.isVisible());
    w.timerTick(); // shows 0
    EXPECT_TRUE(w.isVisible());
    w.timerTick(); // a second later: stops and hides
    EXPECT_FALSE(w.isVisible());
    w.pSetCountDown(5); // a new count-down brings it back
    EXPECT_TRUE(w.isVisible());
    w.pSetCountDown(0);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(TwoMonitors, SizeLimits) {
    struct Case {
        const char* what;
        bool clock;
        int start;
        bool enlarge;
        int presses;
        int expected;
    };
    // At 2 a press, 17 presses take the clock from 20 to 54 exactly and 4 take it down to 12. The
    // larger press counts go beyond the limits and must change nothing more.
    const Case cases[] = {
        {"clock enlarged 17 times from 20 stops at 54", true, 20, true, 17, 54},
        {"clock enlarged past its limit stays", true, 20, true, 30, 54},
        {"clock reduced 4 times from 20 reaches 12 and stops", true, 20, false, 4, 12},
        {"clock reduced past its limit stays at 12", true, 20, false, 10, 12},
        {"count-down enlarged from 54 stops at 120", false, 54, true, 50, 120},
        {"count-down reduced from 54 stops at 22", false, 54, false, 50, 22},
    };
    for (const Case& c : cases) {
        // New windows for each case, so every run starts from the default text size and presses do
        // not add up between cases.
        Tfrm_dxClock clock;
        Tfrm_dxCntDnClk countDown;
        for (int i = 0; i < c.presses; ++i) {
            if (c.clock)
                c.enlarge ? clock.enlarge() : clock.reduce();
            else
                c.enlarge ? countDown.enlarge() : countDown.reduce();
        }
        EXPECT_EQ(c.clock ? clock.textSize() : countDown.textSize(), c.expected) << c.what;
    }
}

TEST_F(TwoMonitors, ClockFormats) {
    Tfrm_dxClock w;
    EXPECT_EQ(w.windowTitle(), "Clock");
    // The label holds this fixed text until the first tick puts a time in its place.
    EXPECT_EQ(w.label()->text(), "hh:mm:ss AM");
    w.pSetClockCaption("Corvane");
    EXPECT_EQ(w.windowTitle(), "Corvane Clock");
    const QTime t(14, 5, 9);
    // Built from the system locale, because the long format differs between machines. The military
    // form is fixed and can be compared with a literal.
    EXPECT_EQ(w.timeText(t), " " + QLocale::system().toString(t, QLocale::LongFormat) + " ");
    w.setMilitaryTime(true);
    EXPECT_EQ(w.timeText(t), " 14:05:09 ");
    // The whole part counts days and the fraction is the time of day: 14:05:09 is 50709 seconds,
    // and 50709 / 86400 is about 0.5869.
    platform::ManualClock clock(45356.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0);
    // Declared after the clock it refers to, so it is undone before that clock is destroyed.
    platform::ScopedClock scoped(clock);
    w.timerTick();
    EXPECT_EQ(w.label()->text(), " 14:05:09 ");
    // Runs what the window does when its menu is about to open, without putting a popup on the
    // screen.
    emit w.popupMenu()->aboutToShow();
    for (QAction* a : w.popupMenu()->actions()) {
        if (a->text() == "Military Time") {
            EXPECT_TRUE(a->isChecked());
        }
    }
}

TEST_F(TwoMonitors, ClockColoursThroughTheColourRequest) {
    platform::HeadlessDialogService answers;
    // Only the text colour has a prepared answer. The request for the background finds none and
    // counts as cancelled, so that colour stays black.
    answers.presets().add("Change Text Color", "clRed");
    platform::setDialogService(&answers);
    Tfrm_dxClock w;
    w.changeColor(true);
    EXPECT_EQ(w.textColor(), QColor(Qt::red));
    w.changeColor(false); // cancelled: unchanged
    EXPECT_EQ(w.backColor(), QColor(Qt::black));
    w.resetColors();
    EXPECT_EQ(w.textColor(), QColor(0, 255, 255));
    // The service is held as a pointer to a local object, so it has to be withdrawn before that
    // object goes out of scope.
    platform::setDialogService(nullptr);
}

TEST_F(TwoMonitors, SettingsWrittenAndReadBack) {
    {
        settings::TpvIniFile f(ini());
        f.WriteInteger("ClockDlg", "MonitorNum", 1);
        f.WriteInteger("ClockDlg", "Top", 20);
        f.WriteInteger("ClockDlg", "Left", 300);
        f.WriteString("ClockDlg", "BGColor", "clNavy");
        f.WriteString("ClockDlg", "TextColor", "clYellow");
        f.WriteInteger("ClockDlg", "TextSize", 30);
        f.WriteBool("ClockDlg", "MilTime", true);
        f.WriteInteger("CountDownClock01", "TextSize", 60);
        f.WriteBool("CountDownClock01", "HideInactive", true);
        f.WriteInteger("CountDownClock01", "MonitorNum", 1);
        f.WriteInteger("CountDownClock01", "Top", 15);
        f.WriteInteger("CountDownClock01", "Left", 25);
    }
    Tfrm_dxClock clock;
    // The last three arguments are the caller's top, right edge and monitor, the fallback for
    // missing keys. All keys are present here, so the stored place wins: 1920 + 300 = 2220 across
    // and 20 down.
    clock.pLoadClockSettings(ini(), "ClockDlg", 50, 1500, 0);
    EXPECT_TRUE(clock.militaryTime());
    EXPECT_EQ(clock.textSize(), 30);
    EXPECT_EQ(clock.backColor(), QColor(0, 0, 0x80));
    EXPECT_EQ(clock.textColor(), QColor(Qt::yellow));
    // A static value, shared by all clocks and not tied to this window. Saving turns it back into
    // an offset from its monitor: 2220 - 1920 gives the 300 read below.
    EXPECT_EQ(Tfrm_dxClock::rememberedPlace(), QPoint(1920 + 300, 20));
    Tfrm_dxCntDnClk countDown;
    countDown.pLoadCountDownSettings(ini(), "CountDownClock01", 50, 1500, 0);
    EXPECT_TRUE(countDown.hideWhenInactive());
    EXPECT_EQ(countDown.textSize(), 60);
    EXPECT_EQ(Tfrm_dxCntDnClk::rememberedPlace(), QPoint(1920 + 25, 15));
    EXPECT_EQ(Tfrm_dxCntDnClk::rememberedMonitor(), 1);
    EXPECT_EQ(countDown.pos(), QPoint(1920 + 25, 15)); // the count-down moves at once

    // A second folder, so that the values read back can come only from the two save calls and not
    // from the file that was loaded.
    QTemporaryDir other;
    const QString out = other.filePath("Out.ini");
    clock.pSaveClockSettings(out, "ClockDlg");
    countDown.pSaveCountDownSettings(out, "CountDownClock01");
    settings::TpvIniFile f(out);
    // The defaults in these reads differ from the expected values, so a key that was not written
    // fails the check instead of passing by chance.
    EXPECT_EQ(f.ReadInteger("ClockDlg", "MonitorNum", -1), 1);
    EXPECT_EQ(f.ReadInteger("ClockDlg", "Top", -1), 20);
    EXPECT_EQ(f.ReadInteger("ClockDlg", "Left", -1), 300);
    EXPECT_EQ(f.ReadString("ClockDlg", "BGColor", ""), "clNavy");
    EXPECT_EQ(f.ReadString("ClockDlg", "TextColor", ""), "clYellow");
    EXPECT_EQ(f.ReadInteger("ClockDlg", "TextSize", -1), 30);
    EXPECT_TRUE(f.ReadBool("ClockDlg", "MilTime", false));
    EXPECT_EQ(f.ReadInteger("CountDownClock01", "MonitorNum", -1), 1);
    EXPECT_EQ(f.ReadInteger("CountDownClock01", "Left", -1), 25);
    EXPECT_EQ(f.ReadInteger("CountDownClock01", "Top", -1), 15);
    EXPECT_EQ(f.ReadInteger("CountDownClock01", "TextSize", -1), 60);
    EXPECT_TRUE(f.ReadBool("CountDownClock01", "HideInactive", false));
}

// The shared images: six lists of every image at 16 and 24 pixels, the disabled set grey, the
// 26 x 16 active-item picture, one module for the program.
TEST(SharedImages, SixListsAndTheActiveItem) {
    uitest::app();
    const Tdm_cvGaphics& g = Tdm_cvGaphics::instance();
    EXPECT_EQ(&g, &Tdm_cvGaphics::instance());
    struct List {
        const QList<QPixmap>* images;
        int size;
    };
    for (const List& l : {List{&g.Images16, 16}, List{&g.Images16Disabled, 16}, List{&g.Images16Hot, 16},
                          List{&g.Images24, 24}, List{&g.Images24Disabled, 24}, List{&g.Images24Hot, 24}}) {
        // An ASSERT, because the loops below index the lists up to ciImageCount and must not run
        // on a shorter one.
        ASSERT_EQ(l.images->size(), int(ciImageCount));
        for (const QPixmap& pm : *l.images)
            EXPECT_EQ(pm.size(), QSize(l.size, l.size));
    }
    EXPECT_EQ(g.ActiveItem.size(), QSize(26, 16));
    // Every image draws something, and the disabled form differs from the normal one.
    for (int i = 0; i < ciImageCount; ++i) {
        const QImage normal = g.Images16[i].toImage(), grey = g.Images16Disabled[i].toImage();
        bool drawn = false;
        // Both loops also test the flag, so the scan stops at the first pixel that is not fully
        // transparent.
        for (int y = 0; y < 16 && !drawn; ++y)
            for (int x = 0; x < 16 && !drawn; ++x)
                drawn = qAlpha(normal.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << i;
        // QImage compares the contents, so a single differing pixel is enough for the two forms to
        // count as different.
        EXPECT_NE(normal, grey) << i;
    }
    EXPECT_FALSE(g.icon(ciOpen, 24).isNull());
}
