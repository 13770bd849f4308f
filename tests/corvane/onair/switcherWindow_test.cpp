// The main window's switcher side in the test's own process, with scripted switchers on
// pseudo-terminals: the start-up with the status window, its rows from the switcher's status
// lines, the Automation menu and the relay map, and a changed switcher (another port and type,
// a device that is gone, no switcher at all).

#include "corvane/admin/cvSWStatus.h"
#include "corvane/onair/automationWindows.h"
#include "onAirWindowTest.h"
#include "switcherSim.h"
#include "switcherStation.h"

#include "common/ui/genItemList.h"
#include "common/ui/monitors.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

using namespace onairtest;
using namespace std::chrono_literals;

namespace {

// The status window as the tool windows will make it, keeping what the main window asks of it.
struct StatusRecord {
    int type = -1;
    int inputs = -1, outputs = -1;
    std::vector<std::pair<int, QStringList>> rows;
    int made = 0;
    QWidget* window = nullptr;
};

class FakeStatusView : public onair::TSwitcherStatusView {
public:
    FakeStatusView(QWidget* owner, int type, StatusRecord& rec) : rec_(rec), widget_(owner, Qt::Tool) {
        widget_.resize(200, 120);
        rec_.type = type;
        rec_.window = &widget_;
        ++rec_.made;
    }
    void pSetLayout(int inputs, int outputs) override { rec_.inputs = inputs, rec_.outputs = outputs; }
    void pSetRowStatus(int row, const QStringList& states) override { rec_.rows.emplace_back(row, states); }
    int switcherType() const override { return rec_.type; }
    QWidget* widget() override { return &widget_; }

private:
    StatusRecord& rec_;
    QWidget widget_;
};

class SwitcherWindowTest : public OnAirWindowTest {
protected:
    void SetUp() override {
        OnAirWindowTest::SetUp();
        saved = onair::automationWindows();
        ASSERT_TRUE(com1.isOpen() && com2.isOpen());
        com1.answer("*0SL", "S0L1,1,0,0,0,0,0,0,0\r\n");
        onair::automationWindows().switcherStatus =
            [this](QWidget* owner, int type, automation::TcvCOMThread*, eventlog::TpvLogThread*) {
                return std::make_unique<FakeStatusView>(owner, type, status);
            };
        onair::automationWindows().relayMap = [this](QWidget*, const QString& caption,
                                                     const QStringList& lines) {
            relayCaption = caption;
            relayLines = lines;
        };
    }
    void TearDown() override {
        OnAirWindowTest::TearDown();
        onair::automationWindows() = saved;
    }
    void startWithSwitcher(bool showAtStart) {
        deviceID = prepareDatabase(station);
        ASSERT_GT(deviceID, 0);
        start(onair::omAutomation, "AudioSwitcher=" + QByteArray::number(deviceID) + "\r\n",
              "[SwitcherStatusDlg]\r\nShowAtStart=" + QByteArray(showAtStart ? "1" : "0") +
                  "\r\n[SerialPorts]\r\nCOM1=" + com1.deviceName().toUtf8() +
                  "\r\nCOM2=" + com2.deviceName().toUtf8() + "\r\n");
    }
    // Changes the switcher's device row after the clock moved on, then tells the window.
    void changeDevice(int port, int type) {
        clock_.advanceMs(60000);
        database::TDbTable& t = form->DMNexus()->nxTblExtDevices;
        ASSERT_TRUE(t.Locate("DeviceID", deviceID));
        ASSERT_TRUE(t.Edit());
        t.SetFieldValue("DevicePort", port);
        t.SetFieldValue("DeviceType", type);
        ASSERT_TRUE(t.Post());
        autoSetup();
    }
    void autoSetup() {
        platform::postMessage(form.get(), platform::msg::WM_CV_AUTOSETUP);
        settle(300);
    }
    QAction* menuItem(const QString& text) {
        for (QAction* a : form->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    onair::TAutomationWindows saved;
    testsupport::TSwitcherSim com1, com2;
    StatusRecord status;
    QString relayCaption;
    QStringList relayLines;
    int deviceID = 0;
};

} // namespace

TEST_F(SwitcherWindowTest, StartUpShowsTheStatusWindowWithTheSwitchersRows) {
    startWithSwitcher(true);
    ASSERT_NE(form->SwitcherThread(), nullptr);
    EXPECT_TRUE(com1.waitForReceived("*0SL", 5000ms));
    ASSERT_TRUE(waitUntil([&] { return !status.rows.empty(); }, 5000));
    EXPECT_EQ(status.made, 1);
    EXPECT_EQ(status.type, 0);
    EXPECT_EQ(status.inputs, 8);
    EXPECT_EQ(status.outputs, 2);
    EXPECT_EQ(status.rows[0], (std::pair<int, QStringList>{1, {"1", "0", "0", "0", "0", "0", "0", "0"}}));

    // The menu: the status item follows the window, the relay map shows the device's lines.
    QAction* statusItem = menuItem("Display Switcher Status");
    QAction* mapItem = menuItem("Display Switcher Relay Map");
    ASSERT_TRUE(statusItem && mapItem);
    form->MIAutomationClick();
    EXPECT_TRUE(statusItem->isEnabled());
    EXPECT_TRUE(statusItem->isChecked());
    EXPECT_TRUE(mapItem->isEnabled());
    mapItem->trigger();
    EXPECT_EQ(relayCaption, "Studio A Relay Map");
    EXPECT_EQ(relayLines, (QStringList{"Relay 01 [Top of Hour : 1]", "Relay 02 [Unassigned]"}));

    // The program's own relay map window: the item list with the lines, widened to them.
    QStringList shown;
    QString caption, topText;
    QTimer::singleShot(0, [&] {
        if (auto* list = qobject_cast<ui::TfrmGenItemList*>(QApplication::activeModalWidget())) {
            shown = list->items();
            caption = list->windowTitle();
            topText = list->TopText();
            list->accept();
        }
    });
    saved.relayMap(form.get(), "Studio A Relay Map", relayLines);
    EXPECT_EQ(shown, relayLines);
    EXPECT_EQ(caption, "Studio A Relay Map");
    EXPECT_EQ(topText, "Corvane 2");

    statusItem->setChecked(false);
    form->MISwitcherClick();
    form->MIAutomationClick();
    EXPECT_FALSE(statusItem->isChecked());

    // A status line of row 2 reaches the window's row 2.
    ASSERT_TRUE(com1.send("S0L2,0,0,1,0,0,0,0,0\r\n"));
    ASSERT_TRUE(waitUntil([&] { return status.rows.size() >= 2; }, 5000));
    EXPECT_EQ(status.rows.back().first, 2);

    // A long packet is logged cut to 255 characters, its line end removed.
    ASSERT_TRUE(com1.send("S" + QByteArray(300, 'x') + "\r\n"));
    settle(300);

    // The close's step keeps the window's place and that it was hidden, and frees it.
    QWidget* w = status.window;
    ASSERT_NE(w, nullptr);
    w->move(form->geometry().left() + 40, form->geometry().top() + 30);
    const QRect monitor = ui::monitorRect(ui::monitorIndexOf(w->frameGeometry()));
    form->pCloseSwitcherStatus();
    EXPECT_FALSE(form->Ini().ReadBool("SwitcherStatusDlg", "ShowAtStart", true));
    EXPECT_EQ(form->Ini().ReadInt("SwitcherStatusDlg", "Left", -1),
              form->geometry().left() + 40 - monitor.left());
    EXPECT_EQ(form->Ini().ReadInt("SwitcherStatusDlg", "Top", -1),
              form->geometry().top() + 30 - monitor.top());
    form->MIAutomationClick();
    EXPECT_FALSE(statusItem->isChecked());
    const QStringList lines = eventLog();
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("Shutting down COM thread."));
    EXPECT_TRUE(all.contains(QRegularExpression(
        "Thread \\d+ COMM OK: \\[TcvCOMThread: \\d+\\] COM1 port opened\\. \\(9600 baud\\)")));
    EXPECT_TRUE(all.contains(" COMM Data: S" + QString(254, 'x') + "\n"));
    EXPECT_FALSE(all.contains(QString(255, 'x')));
}

TEST_F(SwitcherWindowTest, AChangedSwitcherMovesTheThreadAndRemakesTheStatusWindow) {
    startWithSwitcher(true);
    ASSERT_TRUE(waitUntil([&] { return status.made == 1; }, 5000));
    automation::TcvCOMThread* first = form->SwitcherThread();
    ASSERT_NE(first, nullptr);

    // Not changed since it was read.
    autoSetup();
    EXPECT_EQ(form->SwitcherThread(), first);

    // Another port and another type: a new thread on COM2, a status window for the new type.
    com2.answer("*0SL", "S0L3,1\r\n");
    changeDevice(2, 5);
    ASSERT_NE(form->SwitcherThread(), nullptr);
    EXPECT_EQ(form->SwitcherThread()->ComNumber, 2);
    EXPECT_EQ(session().SwitcherInfo().SwitcherType, 5);
    EXPECT_TRUE(com2.waitForReceived("*0SL", 5000ms));
    ASSERT_TRUE(waitUntil([&] { return status.made == 2; }, 5000));
    EXPECT_EQ(status.inputs, 16);
    EXPECT_EQ(status.outputs, 4);

    // The device is gone from the settings' point of view, then no switcher is assigned.
    form->Ini().WriteInt("General", "AudioSwitcher", 999);
    autoSetup();
    EXPECT_EQ(form->SwitcherThread(), nullptr);
    EXPECT_FALSE(menuItem("Display Switcher Status")->isEnabled());
    form->Ini().WriteInt("General", "AudioSwitcher", 0);
    autoSetup();
    EXPECT_EQ(session().SwitcherInfo().SwitcherID, 0);

    const QStringList lines = eventLog();
    const InOrder order = linesInOrder(
        lines, {"[Corvane 2 ] Switcher properties not updated, no change.",
                "[Corvane 2 ] Updating switcher information.", "[Corvane 2 ] Shutting down COM thread.",
                "[Corvane 2 ] Creating audio switcher control thread.",
                "[Corvane 2 ] Switcher ID 999 not found in database, relay info not updated.",
                "[Corvane 2 ] Shutting down COM thread, switcher not found.",
                "[Corvane 2 ] Shutting down COM thread.", "[Corvane 2 ] No audio switcher assigned."});
    EXPECT_TRUE(order.ok) << order.missing.toStdString() << "\n" << lines.join('\n').toStdString();
}

namespace {

// The main window with the tool windows' own status window: the switcher's report lights its
// LEDs, and after the switcher moved to another port its clicks go out through the new thread.
TEST_F(SwitcherWindowTest, TheToolWindowsStatusWindowFollowsTheSwitchersThread) {
    onair::automationWindows().switcherStatus = saved.switcherStatus;
    startWithSwitcher(true);
    admin::TfrmSwitcherStatus* w = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            w = form->findChild<admin::TfrmSwitcherStatus*>();
            return w && w->led(1, 1)->lit();
        },
        5000));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->led(1, 2)->lit());
    EXPECT_TRUE(w->led(2, 8)->isVisibleTo(w));
    EXPECT_FALSE(w->led(1, 9)->isVisibleTo(w));

    // Same type on COM2: the window stays and sends through the new thread.
    changeDevice(2, 0);
    ASSERT_NE(form->SwitcherThread(), nullptr);
    EXPECT_EQ(form->SwitcherThread()->ComNumber, 2);
    EXPECT_EQ(form->findChild<admin::TfrmSwitcherStatus*>(), w);
    w->ToggleAction->setChecked(true);
    com2.clearReceived();
    w->pSetChannel(101);
    EXPECT_TRUE(com2.waitForReceived("*0016*0SL", 5000ms));

    // No switcher any more: the window goes with the thread.
    form->Ini().WriteInt("General", "AudioSwitcher", 0);
    autoSetup();
    EXPECT_EQ(form->findChild<admin::TfrmSwitcherStatus*>(), nullptr);
}

} // namespace
