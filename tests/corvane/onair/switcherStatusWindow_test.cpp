// The switcher status window that fills the automation windows' hook, against a scripted switcher
// on a pseudo-terminal through the real switcher COM thread: the commands of an LED click for
// each kind of switcher, the refresh, the far end's status lines lighting the LEDs, the warnings
// without a COM thread, a replaced thread, and nothing sent with the toggle off.

#include "common/eventlog/pvLogThread.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"
#include "corvane/admin/cvSWStatus.h"
#include "corvane/automation/cvCOMThread.h"
#include "corvane/automation/pvSwitchers.h"
#include "corvane/onair/automationWindows.h"
#include "switcherSim.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using admin::TfrmSwitcherStatus;
using testsupport::TSwitcherSim;

namespace {

// The main window's side of the COM thread: the switcher's status lines go to the window's rows.
class Owner : public QObject {
public:
    onair::TSwitcherStatusView* view = nullptr;
    int type = 0;
    bool opened = false;

protected:
    void customEvent(QEvent* e) override {
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* m = static_cast<platform::PostedMessage*>(e);
        if (m->msg() != platform::msg::WM_COMTHREADMSG)
            return;
        auto* r = m->recordAs<automation::TWM_COMThreadMsg>();
        if (!r)
            return;
        if (r->MsgKind == automation::cmkOK)
            opened = true;
        QString text = r->Text;
        while (text.endsWith('\r') || text.endsWith('\n'))
            text.chop(1);
        const automation::TSwitcherPacket p = automation::ParseSwitcherPacket(type, text);
        if (r->MsgKind == automation::cmkData && p.kind == automation::TSwitcherPacket::StatusLine && view)
            view->pSetRowStatus(p.Row, p.States);
    }
};

class SwitcherStatusWindow : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::app();
        ASSERT_TRUE(sim.isOpen());
        writer.BeginWithoutThread();
        ASSERT_TRUE(onair::automationWindows().switcherStatus);
    }
    void TearDown() override {
        view.reset();
        if (thread) {
            thread->PostQuit();
            thread->WaitFor();
        }
        QCoreApplication::processEvents();
    }
    std::unique_ptr<automation::TcvCOMThread> startThread() {
        auto t = std::make_unique<automation::TcvCOMThread>();
        t->OwnerHandle = &owner;
        t->PortDevice = sim.deviceName();
        t->LogThread = &writer;
        t->Resume();
        EXPECT_TRUE(QTest::qWaitFor([&] { return owner.opened; }));
        return t;
    }
    // The window for the type, laid out for its switcher and shown, through the hook.
    TfrmSwitcherStatus& make(int type, bool withThread = true) {
        owner.type = type;
        if (withThread && !thread)
            thread = startThread();
        view = onair::automationWindows().switcherStatus(nullptr, type, withThread ? thread.get() : nullptr,
                                                         &writer);
        EXPECT_TRUE(view);
        owner.view = view.get();
        automation::TSwitcherCaps caps;
        automation::GetSwitcherCaps(type, caps);
        view->pSetLayout(caps.AnalogInputs, caps.AnalogOutputs);
        auto* w = qobject_cast<TfrmSwitcherStatus*>(view->widget());
        EXPECT_NE(w, nullptr);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_EQ(view->switcherType(), type);
        return *w;
    }
    // The window's own lines queued on the writer.
    QStringList statusLines() {
        QStringList out;
        QString line;
        while (writer.Queue() && writer.Queue()->PopFromQueue(line))
            if (line.mid(24).startsWith("[SwitcherStatusDlg] "))
                out << line.mid(24 + 20);
        return out;
    }
    // Nothing more arrives at the far end within a short while.
    bool nothingSent() {
        std::this_thread::sleep_for(150ms);
        QCoreApplication::processEvents();
        return sim.received().isEmpty();
    }

    admintest::Dialogs dialogs;
    TSwitcherSim sim;
    eventlog::TpvLogThread writer;
    Owner owner;
    std::unique_ptr<automation::TcvCOMThread> thread;
    std::unique_ptr<onair::TSwitcherStatusView> view;
};

struct ClickCase {
    int type;
    const char* on;         // channel 5 of row 1 switched on
    const char* off;        // and off again once the far end reported it on
    const char* statusLine; // the far end's report of row 1 with channel 5 on
    const char* refresh;    // the refresh's request; empty: none, the information instead
    const char* channelText;
};

TEST_F(SwitcherStatusWindow, AClickSendsTheTypesCommandAndTheFarEndsReportLightsTheLed) {
    const ClickCase cases[] = {
        {0, "*0054*0SL", "*0056*0SL", "S0L1,0,0,0,0,1,0,0,0", "*0SL", "05"},
        {2, "*0F0511*0S1", "*0F0512*0S1", "S1S1,SW,IN:0,0,0,0,1,0,0,0,0,0,0,0", "*0S1", "05"},
        {4, "*05", "*05", "S0L1,0,0,0,0,1,0,0,0", "", "5"},
        {5, "*0055*0SL", "*005W*0SL", "S0L1,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0", "*0SL", "05"},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.type);
        view.reset();
        statusLines();
        dialogs.messages.clear();
        TfrmSwitcherStatus& w = make(c.type);
        w.ToggleAction->setChecked(true);
        sim.clearReceived();

        QTest::mouseClick(w.led(1, 5), Qt::LeftButton);
        ASSERT_TRUE(sim.waitForReceived(c.on, 3000ms));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(sim.received(), QByteArray(c.on));
        // The LED waits for the switcher's report.
        EXPECT_FALSE(w.led(1, 5)->lit());
        ASSERT_TRUE(sim.send(QByteArray(c.statusLine) + "\r\n"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.led(1, 5)->lit(); }));
        for (int ch = 1; ch <= 16; ++ch)
            EXPECT_EQ(w.led(1, ch)->lit(), ch == 5) << ch;

        sim.clearReceived();
        QTest::mouseClick(w.led(1, 5), Qt::LeftButton);
        ASSERT_TRUE(sim.waitForReceived(c.off, 3000ms));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(sim.received(), QByteArray(c.off));
        const QString channel = QLatin1String(c.channelText);
        EXPECT_EQ(statusLines(),
                  (QStringList{"Channel ON: User manually set switcher channel " + channel + " on row 1.",
                               "Channel OFF: User manually set switcher channel " + channel + " on row 1."}));

        sim.clearReceived();
        w.RefreshAction->trigger();
        if (*c.refresh) {
            ASSERT_TRUE(sim.waitForReceived(c.refresh, 3000ms));
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(sim.received(), QByteArray(c.refresh));
            EXPECT_EQ(statusLines(),
                      QStringList{"Channel Status Refresh: Switcher channel status refreshed by user."});
            EXPECT_TRUE(dialogs.messages.isEmpty());
        } else {
            EXPECT_TRUE(nothingSent());
            EXPECT_EQ(dialogs.messages, QStringList{"Switcher does not support channel status updates."});
            EXPECT_TRUE(statusLines().isEmpty());
        }
    }
}

TEST_F(SwitcherStatusWindow, ReportsLightExactlyTheOnesOfTheirRow) {
    TfrmSwitcherStatus& w = make(automation::swtSS82);
    ASSERT_TRUE(sim.send("S0L1,1,1,1,0,0,0,0,0\r\nS0L2,0,1\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.led(2, 2)->lit(); }));
    const auto lit = [&](int row) {
        std::vector<int> on;
        for (int ch = 1; ch <= 16; ++ch)
            if (w.led(row, ch)->lit())
                on.push_back(ch);
        return on;
    };
    EXPECT_EQ(lit(1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lit(2), std::vector<int>{2});
    // A one with a blank or a zero before it is no "1"; channels without an item keep their LED.
    view->pSetRowStatus(1, {" 1", "01"});
    EXPECT_EQ(lit(1), std::vector<int>{3});
    // A later report replaces the row.
    ASSERT_TRUE(sim.send("S0L1,0,0,0,0,0,0,0,1\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.led(1, 8)->lit(); }));
    EXPECT_EQ(lit(1), std::vector<int>{8});
    EXPECT_EQ(lit(2), std::vector<int>{2});
}

TEST_F(SwitcherStatusWindow, WithoutACOMThreadNothingIsSentAndTheOperatorIsWarned) {
    TfrmSwitcherStatus& w = make(automation::swtSS82, false);
    w.ToggleAction->setChecked(true);
    QTest::mouseClick(w.led(1, 3), Qt::LeftButton);
    w.RefreshAction->trigger();
    EXPECT_EQ(dialogs.messages, (QStringList{"There is no COM thread, update aborted.",
                                             "There is no COM thread, refresh aborted."}));
    EXPECT_TRUE(statusLines().isEmpty());

    // The main window hands over a new thread; stopping it takes it away again.
    thread = startThread();
    view->setComThread(thread.get());
    QTest::mouseClick(w.led(2, 3), Qt::LeftButton);
    ASSERT_TRUE(sim.waitForReceived("*0035*0SL", 3000ms));
    view->setComThread(nullptr);
    sim.clearReceived();
    dialogs.messages.clear();
    QTest::mouseClick(w.led(2, 3), Qt::LeftButton);
    EXPECT_TRUE(nothingSent());
    EXPECT_EQ(dialogs.messages, QStringList{"There is no COM thread, update aborted."});
}

TEST_F(SwitcherStatusWindow, WithTheToggleOffAClickSendsNothing) {
    TfrmSwitcherStatus& w = make(automation::swtSS164);
    sim.clearReceived();
    statusLines();
    EXPECT_FALSE(w.ToggleAction->isChecked());
    for (int id : {101, 216, 416})
        QTest::mouseClick(w.led(id / 100, id % 100), Qt::LeftButton);
    EXPECT_TRUE(nothingSent());
    EXPECT_TRUE(statusLines().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Each click on the item toggles it.
    w.ToggleAction->trigger();
    EXPECT_TRUE(w.ToggleAction->isChecked());
    w.ToggleAction->trigger();
    EXPECT_FALSE(w.ToggleAction->isChecked());
}

TEST_F(SwitcherStatusWindow, TheOwnersPlaceIsKeptOverHide) {
    owner.type = automation::swtSS82;
    view = onair::automationWindows().switcherStatus(nullptr, automation::swtSS82, nullptr, &writer);
    auto* w = qobject_cast<TfrmSwitcherStatus*>(view->widget());
    ASSERT_NE(w, nullptr);
    w->move(140, 90);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->pos(), QPoint(140, 90));
    w->move(300, 200);
    w->hide();
    w->show();
    EXPECT_EQ(w->pos(), QPoint(300, 200));
}

} // namespace
