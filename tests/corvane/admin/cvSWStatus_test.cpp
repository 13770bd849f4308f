/*
 * Checks the switcher status window without a serial port. Commands and log lines leave the window
 * through two callbacks that append to string lists, and messages land in a recording dialog
 * object. Data runs two ways: a row status fed in sets the LEDs, while a click or menu action
 * sends a command out and leaves the LEDs as they were. The command format depends on the model
 * number, so tests that send build their window through the fixture, which sets model, codes and
 * layout first.
 */
#include "corvane/admin/cvSWStatus.h"

#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using admin::TfrmSwitcherStatus;

namespace {

// Members are built in the order declared, so app and dialogs exist before the window. The
// callbacks capture this, so a fixture must stay where it was built and not be copied.
struct Fixture {
    explicit Fixture(int model, bool link = true) {
        w.Model = model;
        w.Commands.prefix = QStringLiteral("*0");
        // One code per row, on and off kept apart. A command is prefix, channel and code: "*0" +
        // "05" + "A" switches channel 5 on in row 1.
        w.Commands.onCodes = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                              QStringLiteral("D")};
        w.Commands.offCodes = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                               QStringLiteral("d")};
        // The %s comes out as 0 in the commands expected below, giving "*0SL0".
        w.Commands.statusRequest = QStringLiteral("*0SL%s");
        // With link false SendText stays empty, which the window reports as a missing COM thread.
        if (link)
            w.SendText = [this](const QString& s) { sent << s; };
        w.LogWriter = [this](const QString& l) { log << l; };
        w.pSetLayout(16, 4);
        w.ToggleAction->setChecked(true);
    }
    admintest::AppFirst app;
    admintest::Dialogs dialogs;
    TfrmSwitcherStatus w;
    QStringList sent, log;
};

// Returns channel numbers counted from 1, in rising order, so results compare directly with a
// literal list.
std::vector<int> litLeds(const TfrmSwitcherStatus& w, int row) {
    std::vector<int> out;
    for (int c = 1; c <= 16; ++c)
        if (w.led(row, c)->lit())
            out.push_back(c);
    return out;
}

} // namespace

TEST(SwitcherStatus, LayoutShowsTheSwitchersChannelsAndRows) {
    admintest::AppFirst app;
    TfrmSwitcherStatus w;
    w.show();
    w.pSetLayout(8, 2);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 16; ++c)
            EXPECT_EQ(w.led(r, c)->isVisibleTo(&w), r <= 2 && c <= 8) << r * 100 + c;
    for (int c = 1; c <= 16; ++c)
        EXPECT_EQ(w.channelLabel(c)->isVisibleTo(&w), c <= 8) << c;
    EXPECT_TRUE(w.rowPanel(2)->isVisibleTo(&w));
    EXPECT_FALSE(w.rowPanel(3)->isVisibleTo(&w));
    // An LED's id is row * 100 + channel, so row 1, channel 8 gives 108. pSetChannel takes the
    // same number.
    EXPECT_EQ(w.led(1, 8)->id(), 108);
    const QSize eight = w.size();
    w.pSetLayout(12, 4);
    const QSize twelve = w.size();
    EXPECT_GT(twelve.width(), eight.width());
    EXPECT_GT(twelve.height(), eight.height());
    w.pSetLayout(10, 4);
    EXPECT_EQ(w.size(), twelve); // 9 to 12 channels: sized to channel 12
    // An empty layout hides the rows but keeps the last window size.
    w.pSetLayout(0, 0);
    EXPECT_EQ(w.size(), twelve);
    for (int r = 1; r <= 4; ++r)
        EXPECT_FALSE(w.rowPanel(r)->isVisibleTo(&w));
}

TEST(SwitcherStatus, RowStatusLightsExactlyTheOnes) {
    Fixture t(0);
    t.w.pSetRowStatus(1, {"1", "1"});
    t.w.pSetRowStatus(2, {"1", "0", "1"});
    EXPECT_EQ(litLeds(t.w, 2), (std::vector<int>{1, 3}));
    EXPECT_EQ(litLeds(t.w, 1), (std::vector<int>{1, 2}));
    // Only the exact text "1" lights an LED. Blanks or a leading zero leave it dark, and channels
    // 1 and 3 from the previous status go out, leaving channel 4.
    t.w.pSetRowStatus(2, {" 1", "01", "1 ", "1"});
    EXPECT_EQ(litLeds(t.w, 2), (std::vector<int>{4}));
    // Items past channel 16 and rows outside 1 to 4 change nothing.
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("1");
    t.w.pSetRowStatus(3, many);
    EXPECT_EQ(litLeds(t.w, 3).size(), 16u);
    t.w.pSetRowStatus(0, many);
    t.w.pSetRowStatus(5, many);
    EXPECT_EQ(litLeds(t.w, 4), std::vector<int>{});
}

TEST(SwitcherStatus, ClickSendsTheModelsCommand) {
    struct Case {
        int model;
        bool lit;
        const char* command;
        const char* logLine;
    };
    // Models 0, 2 and 5 pad the channel to two digits and append the status request. Model 4 sends
    // "*0" + "5" + "A" with neither.
    const Case cases[] = {
        {0, false, "*005A*0SL0", "Channel ON: User manually set switcher channel 05 on row 1."},
        {2, true, "*005a*0SL0", "Channel OFF: User manually set switcher channel 05 on row 1."},
        {4, false, "*05A", "Channel ON: User manually set switcher channel 5 on row 1."},
        {5, false, "*005A*0SL0", "Channel ON: User manually set switcher channel 05 on row 1."},
    };
    for (const Case& c : cases) {
        Fixture t(c.model);
        t.w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
        // The LED's state before the click picks the command: a lit one sends the off code, a dark
        // one the on code.
        t.w.pSetRowStatus(1, {"0", "0", "0", "0", c.lit ? "1" : "0"});
        QTest::mouseClick(t.w.led(1, 5), Qt::LeftButton);
        EXPECT_EQ(t.sent, QStringList{QString::fromLatin1(c.command)}) << c.model;
        EXPECT_EQ(t.log, QStringList{QStringLiteral("[SwitcherStatusDlg] ") + c.logLine}) << c.model;
        // The LED waits for the switcher's report.
        EXPECT_EQ(t.w.led(1, 5)->lit(), c.lit);
    }
    // Row 3 uses its own codes.
    Fixture t(0);
    // 312 splits into row 3 and channel 12, hence "012" and the code C.
    t.w.pSetChannel(312);
    EXPECT_EQ(t.sent, QStringList{QStringLiteral("*012C*0SL0")});
}

TEST(SwitcherStatus, NothingIsSentWithTheToggleOff) {
    Fixture t(0);
    t.w.ToggleAction->setChecked(false);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    QTest::mouseClick(t.w.led(2, 3), Qt::LeftButton);
    EXPECT_TRUE(t.sent.isEmpty());
    EXPECT_TRUE(t.log.isEmpty());
}

TEST(SwitcherStatus, RefreshAndTheMissingSerialLink) {
    {
        Fixture t(1);
        t.w.RefreshAction->trigger();
        EXPECT_EQ(t.sent, QStringList{QStringLiteral("*0SL0")});
        EXPECT_EQ(
            t.log,
            QStringList{QStringLiteral(
                "[SwitcherStatusDlg] Channel Status Refresh: Switcher channel status refreshed by user.")});
    }
    // These models refuse the refresh although the link is present, so the message comes from the
    // model check.
    for (int model : {3, 4}) {
        Fixture t(model);
        t.w.RefreshAction->trigger();
        EXPECT_TRUE(t.sent.isEmpty());
        EXPECT_EQ(t.dialogs.messages,
                  QStringList{QStringLiteral("Switcher does not support channel status updates.")});
    }
    // Without a link both paths stop with their own message and write no log line.
    Fixture t(0, false);
    t.w.RefreshAction->trigger();
    t.w.pSetChannel(101);
    EXPECT_EQ(t.dialogs.messages, (QStringList{QStringLiteral("There is no COM thread, refresh aborted."),
                                               QStringLiteral("There is no COM thread, update aborted.")}));
    EXPECT_TRUE(t.log.isEmpty());
}

TEST(SwitcherStatus, PositionIsKeptOverHide) {
    Fixture t(0);
    // Top and Left are applied when the window is shown and updated when it is hidden, so a later
    // show returns to where the operator left it.
    t.w.Top = 120;
    t.w.Left = 80;
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    EXPECT_EQ(t.w.pos(), QPoint(80, 120));
    t.w.move(200, 150);
    t.w.hide();
    EXPECT_EQ(t.w.Left, 200);
    EXPECT_EQ(t.w.Top, 150);
    t.w.show();
    EXPECT_EQ(t.w.pos(), QPoint(200, 150));
    EXPECT_EQ(t.w.Popup->actions().first()->text(), QStringLiteral("--- Switcher Status Options ---"));
    EXPECT_FALSE(t.w.Popup->actions().first()->isEnabled());
}
