// The engine window in this process: its close rule, its server indicator, its settings re-read,
// its stream menus and its stored position.

#include "common/eventlog/pvLogThread.h"
#include "common/ui/uiTestApp.h"
#include "durnell/shell/TY2.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlayers.h"
#include "durnell/shell/frmAbout.h"
#include "durnell/shell/instanceGuard.h"
#include "engineTestApp.h"
#include "platform/files.h"
#include "platform/localServer.h"
#include "tests/testPorts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <utime.h>

using namespace durnell;

namespace {

// Each call makes a separate request to the test port helper, so the two servers configured by
// writeIni do not share one remembered number.
int freePort() {
    return testports::reservePort();
}

// Stands in for the real players. It overrides just StopStream to record the calls; the settings
// that the tests read back come through the inherited members.
class Players : public TNoPlayers {
public:
    void StopStream(int stream, int place) override { stops.emplace_back(stream, place); }
    // Pairs in call order. The stream counts from 0 and the place from 1, so the action
    // StopStream32 is recorded as (2, 2) and StopStream11 as (0, 1).
    std::vector<std::pair<int, int>> stops;
};

class Window : public ::testing::Test {
protected:
    // Widgets need a running application object, so it is made before the first test of the suite.
    static void SetUpTestSuite() { enginetest::ensureWindowApplication(); }

    // The home variable has to point to the temporary folder before any window, log or guard is
    // started, or they would work on another folder.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("DURNELL_HOME", home.path().toLocal8Bit());
        platform::setProgramHomeVariable("DURNELL_HOME");
        setEngineLog(&log);
    }
    // The order matters: the window goes first because it was given the log, then the log stops,
    // and the global pointer is cleared before the log member is destroyed. Removing the variables
    // keeps a missing codec path from leaking into the next test.
    void TearDown() override {
        window.reset();
        log.Stop();
        setEngineLog(nullptr);
        qunsetenv("DURNELL_HOME");
        qunsetenv("DURNELL_APTX_LIBRARY");
    }

    // Replaces the whole file. The lines in params must end with CR LF because the [TCPIP] header
    // follows directly; the tcpip lines land at the end of that section. A failed open leaves this
    // helper but not the calling test, since the assertion returns from the current function.
    void writeIni(const QByteArray& params, const QByteArray& tcpip = "") {
        QFile f(home.filePath("Durnell.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Params]\r\n" + params + "[TCPIP]\r\nListenPort=" + QByteArray::number(freePort()) +
                "\r\nXfrPort=" + QByteArray::number(freePort()) + "\r\n" + tcpip);
    }
    // Gives the settings file a stamp later than any seen, as a save would.
    void touchIni(int secondsAhead) {
        const QByteArray path = home.filePath("Durnell.ini").toLocal8Bit();
        // The stamp counts from the present time in whole seconds, so repeated calls in one test
        // need rising values, such as 10, 20 and 30. Call it after writeIni, whose write sets the
        // stamp back to now.
        utimbuf t{};
        t.actime = t.modtime = time(nullptr) + secondsAhead;
        ::utime(path.constData(), &t);
    }
    // The new window is built before the assignment destroys the old one. A test that opens twice
    // therefore resets the window first, so that two never share the servers and the log.
    void open(const QStringList& args = {"durnell", "/debug"}) {
        window = std::make_unique<TY2>(serial, players, log, args);
    }
    // Ends the window before the log, so lines written while it is destroyed are included and the
    // files are complete when read. Afterwards window is null, which makes this the last step of a
    // test that uses it.
    QStringList logTexts() {
        window.reset();
        log.Stop();
        return enginetest::engineLogTexts(home.path());
    }

    // Members are destroyed in reverse order, so the window would go before the objects passed to
    // it, and the folder goes last.
    QTemporaryDir home;
    TEngineLog log;
    TdmSerial serial;
    Players players;
    std::unique_ptr<TY2> window;
};

TEST_F(Window, TheCloseBoxIsRefusedUntilExit) {
    writeIni("");
    open();
    EXPECT_EQ(window->windowTitle(), "Durnell");
    window->show();
    // close() returns false when the close event is refused. The refusal must leave the window on
    // screen and AllowClose unchanged; Exit2Click is what changes both.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->AllowClose());
    window->Exit2Click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->AllowClose());
    // This local list hides the fixture's log. Its count() compares whole entries, so the blank
    // before the bracket in the texts below is part of the match.
    const QStringList log = logTexts();
    EXPECT_EQ(log.count(" [ FormClose ] - Not allowing app to close..."), 1);
    EXPECT_EQ(log.count(" [ FormClose ] - Closing Form..."), 2);
}

TEST_F(Window, WithoutTheCodecLibraryTheCloseBoxEndsIt) {
    // Set before open(), as the library is looked for during start-up. The path lies in the fresh
    // folder, where no such file was created.
    qputenv("DURNELL_APTX_LIBRARY", home.filePath("missing.so").toLocal8Bit());
    writeIni("");
    open();
    EXPECT_FALSE(window->APTXDecoder());
    EXPECT_TRUE(window->AllowClose());
    window->show();
    EXPECT_TRUE(window->close());
}

TEST_F(Window, TheMenuOpensAndClosesTheServers) {
    writeIni("");
    open();
    EXPECT_EQ(window->TCPConnectCaption(), "TCP/IP Open");
    EXPECT_EQ(window->TCPConnectColor(), QColor(0, 255, 0));
    EXPECT_TRUE(serial.tarnServerActive());
    EXPECT_TRUE(serial.xfrServerActive());
    auto* menu = window->findChild<QMenu*>("DurnellMenu");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({"Open TCPIP", "Close TCPIP", "-", "About", "-", "Exit"}));
    // Actions are found by object name, not by their visible text: "Close TCPIP" is CloseTCPIP1.
    window->findChild<QAction*>("CloseTCPIP1")->trigger();
    EXPECT_EQ(window->TCPConnectCaption(), "TCP/IP Closed");
    EXPECT_EQ(window->TCPConnectColor(), QColor(Qt::black));
    EXPECT_FALSE(serial.tarnServerActive());
    EXPECT_FALSE(serial.xfrServerActive());
    window->findChild<QAction*>("OpenTCPIP1")->trigger();
    EXPECT_EQ(window->TCPConnectCaption(), "TCP/IP Open");
    EXPECT_TRUE(serial.tarnServerActive());
    const QStringList log = logTexts();
    // One creation comes from start-up and one from the Open entry.
    EXPECT_EQ(log.count("[ CreatIPSvr ] - IPSrvr Created OK"), 2);
    EXPECT_EQ(log.count("[ CloseIP ] - IPSrvr Destroyed"), 2); // the menu, then the window's end
}

TEST_F(Window, RefusedClientSlotsLeaveTheServersClosed) {
    // The refused count leaves the indicator with a third caption, neither "Open" nor "Closed",
    // because no server was opened or closed.
    writeIni("", "MaxConnections=-1\r\n");
    open();
    EXPECT_FALSE(window->ServerSetupOK());
    EXPECT_FALSE(serial.tarnServerActive());
    EXPECT_EQ(window->TCPConnectCaption(), "TCPIP Status");
    EXPECT_TRUE(
        logTexts().contains("[ FormCreate ] - Unable to set up connections for remote users. Users will be "
                            "unable to connect to the server."));
}

TEST_F(Window, StartUpGivesThePlayersTheirSettings) {
    // The key without a number belongs to stream 0 and serves its places 1 and 3. OutPutDevice3=4
    // reaches stream 2. Stream 1 has no key here and reports -1.
    writeIni("OutPutDevice=0\r\nOutPutDevice3=4\r\nUseWatchDogTimer=FALSE\r\nWatchDogInterval=25\r\n");
    open();
    EXPECT_EQ(players.OutputDevice(0, 1), 0);
    EXPECT_EQ(players.OutputDevice(0, 3), 0);
    EXPECT_EQ(players.OutputDevice(1, 2), -1);
    EXPECT_EQ(players.OutputDevice(2, 1), 4);
    EXPECT_FALSE(players.WatchdogEnabled());
    EXPECT_EQ(players.WatchdogInterval(), 25);
    EXPECT_EQ(players.Player1AudioKind(), 2);
    // AppLogMaxDays is absent from the file, which gives 14. A value out of range gives 10
    // instead, as the next test shows.
    EXPECT_EQ(log.Writer()->DailyLogMaxDays(), 14);
}

TEST_F(Window, DaysOfLogFilesOutOfRangeKeepTen) {
    // 0 and 63 are refused and become 10, while 30 is taken as it stands.
    for (const auto& [setting, days] : {std::pair<QByteArray, int>{"0", 10}, {"30", 30}, {"63", 10}}) {
        writeIni("AppLogMaxDays=" + setting + "\r\n");
        open();
        EXPECT_EQ(log.Writer()->DailyLogMaxDays(), days) << setting.constData();
        // Both are ended in each round so that the next open() starts the log with the newly
        // written number of days.
        window.reset();
        log.Stop();
    }
}

TEST_F(Window, TheStreamMenusStopOnePlayer) {
    writeIni("");
    open();
    window->findChild<QAction*>("StopStream32")->trigger();
    window->findChild<QAction*>("StopStream11")->trigger();
    // The size is asserted first because the two lines below index into the list.
    ASSERT_EQ(players.stops.size(), 2u);
    EXPECT_EQ(players.stops[0], std::make_pair(2, 2));
    EXPECT_EQ(players.stops[1], std::make_pair(0, 1));
    EXPECT_EQ(window->findChild<QMenu*>("Stream3Menu")->actions().at(1)->text(), "StopStream&2");
}

TEST_F(Window, TheMultiCutStoreFollowsTheSettings) {
    // Starting with the store off still leaves the clean-up timer running, at the long interval.
    // Compare the last step, where switching it off in a running window stops the timer.
    writeIni("StoreNextToPlay=FALSE\r\n");
    open();
    EXPECT_FALSE(window->multiCutStore().Exists());
    EXPECT_TRUE(window->cleanupTimer().Enabled());
    EXPECT_EQ(window->cleanupTimer().Interval(), 600000);

    writeIni("StoreNextToPlay=TRUE\r\n");
    // GetSettings reads the file again when its stamp has changed, so each rewrite is followed by
    // a later stamp than the one before.
    touchIni(10);
    window->GetSettings();
    EXPECT_TRUE(window->multiCutStore().Exists());
    EXPECT_EQ(window->multiCutStore().Capacity(), 10000);
    EXPECT_EQ(window->cleanupTimer().Interval(), 60000);
    EXPECT_TRUE(window->cleanupTimer().Enabled());

    // A new audio folder empties the store.
    window->multiCutStore().addMultiCutCart(MultiCutCart("x", 0, 0, 0));
    // StoreNextToPlay stays TRUE, so the emptied store can be put down to the folder alone. The
    // path also gains a closing slash: "/elsewhere" becomes "/elsewhere/".
    writeIni("StoreNextToPlay=TRUE\r\nTarnAudioDir=/elsewhere\r\n");
    touchIni(20);
    window->GetSettings();
    EXPECT_EQ(window->AudioPath(), "/elsewhere/");
    EXPECT_EQ(window->multiCutStore().Count(), 0);

    // The same stamp again: nothing is read.
    window->multiCutStore().addMultiCutCart(MultiCutCart("y", 0, 0, 0));
    window->GetSettings();
    EXPECT_EQ(window->multiCutStore().Count(), 1);

    // 0 is accepted as false, just as FALSE is. Switching off at run time empties the store as
    // well as stopping the timer.
    writeIni("StoreNextToPlay=0\r\n");
    touchIni(30);
    window->GetSettings();
    EXPECT_FALSE(window->StoreNextToPlayInEffect());
    EXPECT_FALSE(window->cleanupTimer().Enabled());
    EXPECT_EQ(window->multiCutStore().Count(), 0);
}

TEST_F(Window, TheWatchWaitsFiveSecondsAfterAChange) {
    writeIni("EnforceCartDates=0\r\n");
    open();
    EXPECT_EQ(window->IniTimerInterval(), 1000);
    // The ticks are called by hand, so the test needs no real waiting. With an unchanged stamp a
    // tick does nothing.
    window->IniTimerTimer();
    EXPECT_FALSE(window->ReloadPending());
    writeIni("EnforceCartDates=1\r\n");
    touchIni(10);
    // This tick notices the new stamp but only marks the reload as pending and lengthens the
    // interval from 1000 to 5000. The old value stays in force until the next tick reads the file
    // and restores 1000.
    window->IniTimerTimer();
    EXPECT_TRUE(window->ReloadPending());
    EXPECT_EQ(window->IniTimerInterval(), 5000);
    EXPECT_FALSE(window->iniValues().EnforceCartDates);
    window->IniTimerTimer();
    EXPECT_FALSE(window->ReloadPending());
    EXPECT_EQ(window->IniTimerInterval(), 1000);
    EXPECT_TRUE(window->iniValues().EnforceCartDates);
    const QStringList log = logTexts();
    EXPECT_EQ(log.count("IniTimerTimer::Detected_INI_CHANGE : Delaying 5 sec"), 1);
    // The start-up read saw 0 and wrote no such line, so the single entry belongs to the delayed
    // reload.
    EXPECT_EQ(log.count("[ GetSettings ] - Ini_EnforceDates_is_true"), 1);
}

TEST_F(Window, ServerErrorsAreLogged) {
    writeIni("");
    open();
    serial.pSendMyErrMsg("Error in IP Text Server ReadLine routine: test");
    // No event loop is running here. Anything queued for the window has to be delivered before
    // logTexts destroys it.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(logTexts().contains("[ pSendMyErrMsg ] - Error in IP Text Server ReadLine routine: test"));
}

TEST_F(Window, ThePositionIsKeptBesideTheMainProgramsSettings) {
    {
        // The inner block closes the file, so its contents are on disk before the window reads its
        // position from it.
        QFile f(home.filePath("Corvane.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\r\nStationName=WXYZ\r\n[Durnell_MainForm_Settings]\r\nLeft=33\r\nTop=44\r\n");
    }
    writeIni("");
    open();
    EXPECT_EQ(window->pos(), QPoint(33, 44));
    window->move(120, 80);
    // The position is checked after the window has gone. StationName must survive, as the file is
    // shared with other settings.
    window.reset();
    QFile f(home.filePath("Corvane.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.contains("StationName=WXYZ"));
    EXPECT_TRUE(text.contains("Left=120"));
    EXPECT_TRUE(text.contains("Top=80"));
}

TEST_F(Window, ASecondStartRaisesTheFirstWindow) {
    TSingleInstanceGuard first;
    ASSERT_TRUE(first.Acquire());
    int raised = 0;
    QObject::connect(&first, &TSingleInstanceGuard::raiseRequested, [&] { ++raised; });
    TSingleInstanceGuard second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.NotifyRunning());
    // qWait runs the event loop, which the first guard needs to receive the request and emit its
    // signal. The loop gives up after about one second, 100 times 10 ms.
    for (int i = 0; i < 100 && raised == 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(raised, 1);
    // Another folder is another station: its guard is its own.
    QTemporaryDir other;
    // The first guard still holds its place, so success here shows that the folder is part of what
    // tells guards apart.
    qputenv("DURNELL_HOME", other.path().toLocal8Bit());
    TSingleInstanceGuard elsewhere;
    EXPECT_TRUE(elsewhere.Acquire());
    EXPECT_NE(platform::fLocalServerName("TY2"), QString());
}

// Values copied out while the dialog is open, so the checks can be made after it has closed.
struct AboutSeen {
    QString title, version;
    bool logo = false;
    QPoint at;
    QSize size;
};

AboutSeen openAbout(TY2& window) {
    AboutSeen seen;
    // Registered before the trigger, because the menu action does not return until the modal
    // dialog has ended. The callback reads the dialog and then accepts it, which lets trigger()
    // come back.
    uitest::whenModal([&](QDialog* d) {
        auto* about = qobject_cast<TfrmAbout*>(d);
        ASSERT_NE(about, nullptr);
        seen.title = about->windowTitle();
        seen.version = about->LabelVersion()->text();
        // isVisibleTo asks whether the panel would show along with its dialog, so the answer does
        // not depend on the dialog being on screen already.
        seen.logo = about->PanelLogo()->isVisibleTo(about);
        seen.at = about->pos();
        seen.size = about->size(); // placed before it had a frame
        about->accept();
    });
    QAction* item = window.findChild<QAction*>("About3");
    EXPECT_TRUE(item && item->isEnabled());
    if (item)
        item->trigger();
    return seen;
}

TEST_F(Window, AboutShowsTheLogoOnlyWithTheCodecLibrary) {
    struct Case {
        bool library;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        if (c.library)
            qunsetenv("DURNELL_APTX_LIBRARY");
        else
            qputenv("DURNELL_APTX_LIBRARY", home.filePath("missing.so").toLocal8Bit());
        writeIni("");
        open();
        // In the first round the variable is unset, so the codec library must really load on the
        // machine running the test.
        ASSERT_EQ(window->APTXDecoder(), c.library);
        window->setGeometry(200, 150, 500, 300);
        window->show();
        const AboutSeen seen = openAbout(*window);
        EXPECT_EQ(seen.title, "About Durnell");
        EXPECT_EQ(seen.version, engineVersionText());
        EXPECT_FALSE(seen.version.isEmpty());
        EXPECT_EQ(seen.logo, c.library);
        const QRect screen = window->screen()->geometry();
        // The expected place is worked out with the same function the dialog should use, from the
        // size it had at the time. This checks that it is applied; the numbers themselves are
        // tested in CentringOverTheParent.
        EXPECT_EQ(seen.at, centredOverParent(window->frameGeometry(), seen.size, screen));
        window.reset();
    }
}

// Runs without the fixture, so it makes the application itself. The system texts are supplied as
// strings, which keeps the expected lines independent of the machine.
TEST(EngineAbout, DisplayAndTreeFromTheSystemsTexts) {
    enginetest::ensureWindowApplication();
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), "About ");
    EXPECT_EQ(about.LabelVersion()->text(), "Unknown");
    EXPECT_FALSE(about.PanelLogo()->isVisibleTo(&about));
    EXPECT_EQ(about.fcLabelSignature()->font().pixelSize(), 27);
    EXPECT_TRUE(about.fcLabelSignature()->font().bold());
    about.pSetDisplay("Durnell", "2.2", "A notice", true);
    EXPECT_EQ(about.windowTitle(), "About Durnell");
    EXPECT_EQ(about.fcLabelSignature()->text(), "Durnell");
    EXPECT_EQ(about.noticeLabel()->text(), "A notice");
    EXPECT_TRUE(about.PanelLogo()->isVisibleTo(&about));
    about.pSetDisplay("Durnell", "2.2", "A notice", false);
    EXPECT_FALSE(about.PanelLogo()->isVisibleTo(&about));

    EngineSystemTexts t;
    t.osRelease = "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    t.unameOk = true;
    t.kernelRelease = "6.1.0-18-amd64";
    t.kernelVersion = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)";
    t.machine = "x86_64";
    // Figures in kB are multiplied by 1024: 8000000 becomes 8,192,000,000 bytes. The share in use
    // comes from MemAvailable, (8000000 - 2000000) / 8000000 = 75%; MemFree would give nearly
    // 100%.
    t.meminfo = "MemTotal:        8000000 kB\nMemFree:  100 kB\nMemAvailable:    2000000 kB\n"
                "CommitLimit:     9000000 kB\nCommitted_AS:    3000000 kB\n";
    t.selfStatus = "VmSize:  100000 kB\n";
    // Model and stepping are joined as the revision, 158.10, and the clock is rounded to two
    // places, 3600.126 to 3600.13.
    t.cpuinfo = "processor\t: 0\ncpu family\t: 6\nmodel\t\t: 158\nstepping\t: 10\ncpu MHz\t\t: 3600.126\n";
    t.processorCount = 4;
    about.pDoSystemInfoFrom(t);
    QTreeWidget* tree = about.TVSysInfo();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Operatiing System");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1); // no registration lines
    // The name is PRETTY_NAME, not NAME. The release 6.1.0-18-amd64 is split into version 6.1 and
    // build 0, and the kernel's version text follows.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0),
              "Debian GNU/Linux 12 (bookworm) Version 6.1 (Build 0: #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 "
              "(2024-02-01))");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Memory Information");
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 11);
    EXPECT_EQ(tree->topLevelItem(1)->child(1)->text(0), "Total Memory: 8,192,000,000");
    EXPECT_EQ(tree->topLevelItem(1)->child(3)->text(0), "Memory Used: 75%");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Processor Information");
    QStringList processor;
    for (int i = 0; i < tree->topLevelItem(2)->childCount(); ++i)
        processor << tree->topLevelItem(2)->child(i)->text(0);
    EXPECT_EQ(processor, QStringList({"Processor ID: 9", "Numbers of Processors: 4", "Processor Type: ",
                                      "Level 6  Rev. 158.10", "Processor Speed: 3600.13 mHz"}));

    about.puExpandAllNodesClick();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tree->topLevelItem(i)->isExpanded()) << i;
    about.puCollapseAllNodesClick();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tree->topLevelItem(i)->isExpanded()) << i;

    // cpufreq's base clock comes first; an old processor has its type's name.
    t.baseFrequencyKHz = "2400000\n";
    // With both clocks present, 2400000 kHz is shown as 2400.00 and the 3600.126 from cpuinfo is
    // passed over.
    t.machine = "i686";
    QStringList lines;
    ASSERT_TRUE(processorInfoFrom(t, lines));
    EXPECT_EQ(lines[2], "Processor Type:  Pentium");
    EXPECT_EQ(lines[4], "Processor Speed: 2400.00 mHz");

    // Nothing to be had: "Unknown", and neither memory nor processor speed.
    EngineSystemTexts none;
    // Filling the tree again replaces the old nodes. The memory node is left out altogether, so
    // the processor node moves up to index 1.
    about.pDoSystemInfoFrom(none);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Unknown");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Processor Information");
    EXPECT_EQ(tree->topLevelItem(1)->child(4)->text(0), "Processor Speed: 0.00 mHz");
    // This reads the real machine, so no more than the sign can be checked.
    EXPECT_EQ(pvGetCpuSpeed() >= 0, true);
    // The list starts with an entry to prove that the call empties it, while still reporting
    // success.
    QStringList registration{"left over"};
    EXPECT_TRUE(pvGetOSRegistrationInfo(registration));
    EXPECT_TRUE(registration.isEmpty());
}

// Centring puts the child's middle on the parent's. In the first case x is 100 + 300 - 100 = 300
// and y is 100 + 200 - 50 = 250. Past the right edge, x is counted back from that edge: 1024 - 400
// - 20 = 604.
TEST(EngineAbout, CentringOverTheParent) {
    const QRect screen(0, 0, 1024, 768);
    struct Case {
        const char* name;
        QRect parent;
        QSize child;
        // Each case has its own screen, as the edges are not always 0 and the width: the second
        // monitor ends at 1024 + 1280 = 2304, which gives 2304 - 400 - 20 = 1884.
        QRect screen;
        QPoint expected;
    } cases[] = {
        {"fits", {100, 100, 600, 400}, {200, 100}, screen, {300, 250}},
        {"centre 100 from the right edge", {824, 300, 200, 200}, {400, 300}, screen, {604, 250}},
        {"at the bottom: up by its height and 20", {300, 600, 400, 168}, {300, 200}, screen, {350, 364}},
        {"left of the screen", {-100, 100, 100, 100}, {300, 200}, screen, {20, 50}},
        {"above the screen", {100, -300, 200, 100}, {200, 200}, screen, {100, 20}},
        {"taller than the screen", {0, 0, 1024, 300}, {200, 400}, {0, 0, 1024, 300}, {412, 20}},
        {"on the second monitor", {2000, 100, 400, 300}, {400, 300}, {1024, 0, 1280, 1024}, {1884, 100}},
    };
    // The bottom edge follows another rule than the right one: the child moves up from its centred
    // place, 584 - 200 - 20 = 364, not back from the edge. A place left of or above the screen
    // becomes 20.
    for (const auto& c : cases)
        EXPECT_EQ(centredOverParent(c.parent, c.child, c.screen), c.expected) << c.name;
}

} // namespace

TEST_F(Window, TheCleanupKeepsMastersWhateverTheCaseOfTheirExtension) {
    writeIni("StoreNextToPlay=TRUE\r\n");
    open();
    ASSERT_TRUE(window->multiCutStore().Exists());
    // Masters as the station's folders hold them, and one whose file was deleted.
    for (const char* file : {"1234.Kub", "5678.KUB", "9012.kub", "3456.kub"}) {
        // Opening for writing creates an empty file, which is enough, as the clean-up keeps these
        // carts without any content in them.
        QFile f(home.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::remove(home.filePath("3456.kub")));
    for (const char* cart : {"1234", "5678", "9012", "3456"}) {
        // The cart name is the path without an extension, so the clean-up has to match it to .Kub,
        // .KUB and .kub alike, even where file names are case-sensitive.
        MultiCutCart c(home.filePath(cart), 0, 0, 7);
        for (std::uint16_t cut : {1, 2, 3})
            c.AddCut(cut);
        c.SetPointer(2); // a rotation under way
        ASSERT_TRUE(window->multiCutStore().addMultiCutCart(c));
    }
    // The clean-up timer's thread hands the pass to the window's thread.
    window->cleanupTimer().SetInterval(20);
    // Waiting must run the event loop, since the pass is done in the window's thread. The interval
    // of 20 brings a pass well within the limit; the usual 60000 would not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->multiCutStore().Count() == 3; }, 5000));
    QTest::qWait(100); // further passes change nothing
    ASSERT_EQ(window->multiCutStore().Count(), 3);
    const char* kept[] = {"1234", "5678", "9012"};
    for (int i = 0; i < 3; ++i) {
        const std::optional<MultiCutCart> c = window->multiCutStore().RecordAt(i);
        ASSERT_TRUE(c);
        // Removing 3456 leaves the others in the order they were added. The pointer still at 2
        // shows that the records were kept and their rotation not restarted.
        EXPECT_EQ(c->GetCartName(), home.filePath(kept[i]));
        EXPECT_EQ(c->GetPointer(), 2) << kept[i];
    }
}

TEST_F(Window, HidingTheWindowMakesItsStateNormal) {
    writeIni("");
    open();
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized, Qt::WindowFullScreen}) {
        window->show();
        window->setWindowState(state);
        window->hide();
        // The active flag is masked out because it depends on focus, not on the state under test.
        // The same window serves all three rounds, so each one starts from the normal state left
        // by the last.
        EXPECT_EQ(window->windowState() & ~Qt::WindowActive, Qt::WindowNoState) << int(state);
    }
}
