// The main window in the test's own process (offscreen, a headless dialog service with preset
// answers): the close question, the save questions, the engine question and the closing flag,
// and the parameter blocks of other processes.

#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/cartCategories.h"
#include "common/ui/genericSplash.h"
#include "common/ui/monitors.h"
#include "corvane/onair/ProgramEntry.h"
#include "corvane/onair/cvMainForm.h"
#include "onAirApp.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "programTestUtil.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>

using namespace onair;
using namespace onairtest;

namespace {

// One question as the window asked it, with the closing flag at that moment.
struct Asked {
    QString message;
    QString answer;
    bool closing;
};

// Holds what a test of the window needs: a station folder named by CORVANE_HOME, a listening peer
// whose port stands in the settings, and a dialog service that answers from presets. SetUp does
// not create the window, so a test can still rewrite the settings or add answers before it calls
// start().
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        onairtest::onAirApp();
        qputenv("CORVANE_HOME", station.path().toLocal8Bit());
        ASSERT_TRUE(peer.listen());
        station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(peer.port()) + "\r\n");
        platform::setDialogService(&dialogs);
        // Each question is kept with its answer for wasAsked(). The check of form is needed
        // because a question may come while the constructor inside start() runs, when form is
        // still empty; the closing flag is then recorded as false.
        platform::setDialogObserver([this](const QString& m, const QString& a) {
            asked.push_back({m, a, form && form->Closing()});
        });
    }
    void TearDown() override {
        // The window goes first, while the dialog service and the observer are still set, so a
        // question asked during its destruction still finds both. The unique_ptr is already empty
        // by then, and the observer records closing as false.
        form.reset();
        platform::setDialogObserver(nullptr);
        platform::setDialogService(nullptr);
        qunsetenv("CORVANE_HOME");
    }
    // The preset needs just the start of the message: "Log is modified." also answers a question
    // that goes on with the file name.
    void answer(const QString& prefix, const QString& result) { dialogs.presets().add(prefix, result); }
    // Creates and shows the window, then waits up to 60 seconds for the start-up to complete.
    // Settings and presets that the start-up should see must be in place before this call.
    void start() {
        form = std::make_unique<TfrmCVMainForm>();
        form->show();
        ASSERT_TRUE(waitUntil([&] { return form->StartUpComplete(); }, 60000));
    }
    // Runs a close as the Exit menu does; true when the window closed.
    bool exitNow() {
        form->mnuExitClick();
        // Handles what the click left in the event queue before the visibility is read as the
        // result.
        QCoreApplication::processEvents();
        return !form->isVisible();
    }
    // Searches the questions since SetUp, as the list is not emptied between two closes of the
    // same test.
    bool wasAsked(const QString& prefix) const {
        for (const Asked& a : asked)
            if (a.message.startsWith(prefix))
                return true;
        return false;
    }

    Station station;
    LinkPeer peer;
    platform::HeadlessDialogService dialogs;
    std::vector<Asked> asked;
    // Declared last, so that it is destroyed before the dialogs, the peer and the station it uses,
    // even if TearDown did not reset it.
    std::unique_ptr<TfrmCVMainForm> form;
};

} // namespace

// Tries two closes on one window. The refused one must leave the connection and the threads as
// they were; the accepted one must set the closing flag, drop the thread list and turn off
// reconnecting.
TEST_F(WindowTest, NoToTheCloseQuestionKeepsTheProgramRunning) {
    answer(QStringLiteral("Close Corvane 2 ?"), QStringLiteral("No"));
    start();
    EXPECT_FALSE(exitNow());
    EXPECT_FALSE(form->Closing());
    EXPECT_TRUE(form->dmIP()->Connected());
    EXPECT_TRUE(form->ThreadList() != nullptr);
    EXPECT_TRUE(form->AuditThread() != nullptr);

    // The whole set is replaced, so the earlier No does not stay beside the new Yes for the same
    // question.
    dialogs.presets() = platform::PresetAnswers();
    answer(QStringLiteral("Close Corvane 2 ?"), QStringLiteral("Yes"));
    EXPECT_TRUE(exitNow());
    EXPECT_TRUE(form->Closing());
    EXPECT_TRUE(form->ThreadList() == nullptr);
    EXPECT_FALSE(form->dmIP()->AutoReconnect());
    // The session's log line belongs to the destruction of the form, not to its close, so the
    // window must be destroyed before the log is searched.
    form.reset();
    EXPECT_TRUE(station.logHas("FormDestroy: Session object destroyed."));
}

TEST_F(WindowTest, TheCloseQuestionAnswersItselfYes) {
    start();
    EXPECT_TRUE(exitNow());
    ASSERT_FALSE(asked.empty());
    const Asked& q = asked.front();
    EXPECT_EQ(q.message, "Close Corvane 2 ?");
    EXPECT_EQ(q.answer, "Yes"); // the self-closing answer of the headless service
}

// The close question has no preset here and answers itself Yes, which lets the close get as far as
// the save question. The Cancel there must undo nothing but the close: the link stays up and the
// closing flag stays false.
TEST_F(WindowTest, CancelAtASaveQuestionStopsTheClose) {
    answer(QStringLiteral("Log is modified."), QStringLiteral("Cancel"));
    start();
    form->Session().L1Modified = true;
    form->Session().LogTrack().L1FileName = station.file(QStringLiteral("031524S1.LOG"));
    EXPECT_FALSE(exitNow());
    EXPECT_TRUE(
        wasAsked("Log is modified. [ " + station.file(QStringLiteral("031524S1.LOG")) + " ]\r\nSave it?"));
    // The station plays on while the question waits, and after the Cancel.
    ASSERT_FALSE(asked.empty());
    // The Cancel ended that close, so the save question is the last entry; its recorded flag shows
    // that closing was not yet set when the question came.
    EXPECT_FALSE(asked.back().closing);
    EXPECT_FALSE(form->Closing());
    EXPECT_TRUE(form->dmIP()->Connected());

    // No: the log is not saved and the program closes.
    dialogs.presets() = platform::PresetAnswers();
    // L1Modified is still true after the Cancel, so the second close meets the save question
    // again.
    answer(QStringLiteral("Log is modified."), QStringLiteral("No"));
    EXPECT_TRUE(exitNow());
}

// A close by signal must not wait for a person. The Cancel preset would stop the close if the
// dialog were shown; instead nothing is asked, and the log tells that each question was answered
// Yes and which signal was the reason.
TEST_F(WindowTest, ASignalCloseAnswersTheSaveQuestionYesAndLogsIt) {
    answer(QStringLiteral("Log is modified."), QStringLiteral("Cancel")); // what a person would have said
    start();
    const QString name = station.file(QStringLiteral("031524S1.LOG"));
    form->Session().L1Modified = true;
    form->Session().LogTrack().L1FileName = name;
    form->pCloseBySignal(SIGTERM);
    QCoreApplication::processEvents();
    EXPECT_FALSE(wasAsked(QStringLiteral("Close Corvane 2 ?")));
    EXPECT_FALSE(wasAsked(QStringLiteral("Log is modified.")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return station.logHas("Log is modified. [ " + name +
                                  " ] Save it? Answered Yes (close requested by SIGTERM). [FormClose]");
        },
        5000));
    EXPECT_TRUE(
        station.logHas("Close Corvane 2 ? Answered Yes (close requested by SIGTERM). [FormCloseQuery]"));
    // No log can be saved yet, and a log that was not saved keeps the program open.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Closing());
}

TEST_F(WindowTest, AnUnnamedModifiedTomorrowLogIsOfferedASave) {
    answer(QStringLiteral("Log is modified."), QStringLiteral("Yes"));
    start();
    form->Session().L2Modified = true;
    // Without a name the question shows empty brackets with their two blanks, which is the text
    // expected below.
    form->Session().LogTrack().L2FileName.clear();
    // Until the logs can be saved under a name, the save fails, and a failed save keeps the
    // program open rather than lose the log.
    EXPECT_FALSE(exitNow());
    EXPECT_TRUE(wasAsked(QStringLiteral("Log is modified. [  ]\r\nSave it?")));
    EXPECT_FALSE(form->Closing());
    EXPECT_TRUE(waitUntil(
        [&] { return station.logHas("Tomorrow's log was not saved, the program stays open. [FormClose]"); },
        5000));
}

TEST_F(WindowTest, NoToTheEngineQuestionLeavesTheRealEngineRunning) {
    // A real engine takes the place of the peer. It is started before its port is written to the
    // settings, and the settings are written before the window starts and connects.
    Durnell engine(station.path());
    ASSERT_TRUE(engine.start());
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(engine.port()) + "\r\n");
    answer(QStringLiteral("Do you want to close the audio engine?"), QStringLiteral("No"));
    start();
    EXPECT_TRUE(form->dmIP()->Connected());
    EXPECT_TRUE(exitNow());
    EXPECT_TRUE(wasAsked(QStringLiteral("Do you want to close the audio engine?")));
    // The condition is never true, so this just lets a second pass; an engine that had been told
    // to quit gets the time to end before running() is checked.
    waitUntil([] { return false; }, 1000);
    EXPECT_TRUE(engine.running());
    form.reset();
    EXPECT_FALSE(station.logHas("User requested close of audio engine."));
    engine.terminate();
}

TEST_F(WindowTest, ParameterBlocksAndLateRecords) {
    start();
    // Builds a block as another process would send it: dwData holds the number of parameters, and
    // Text holds them separated by line ends.
    auto block = [](std::uint32_t count, const char* text) {
        auto r = std::make_unique<TCopyDataRec>();
        r->dwData = count;
        r->Text = QString::fromLatin1(text);
        return r;
    };
    platform::postMessage(form.get(), platform::msg::WM_COPYDATA, block(1, "one\r\ntwo"));
    platform::postMessage(form.get(), platform::msg::WM_COPYDATA, block(2, "three\r\nfour"));
    platform::postMessage(form.get(), platform::msg::WM_CV_ACTIVATE);
    QCoreApplication::processEvents();
    EXPECT_TRUE(exitNow());
    // Records that arrive once the window closed are still taken and freed.
    auto pkt = std::make_unique<TWM_SERIALDATAPKT>();
    pkt->Text = QStringLiteral("9");
    pkt->Code = pktDisconnected;
    // The window is closed but its object still exists, so the record can be delivered to it.
    // Ownership moves into the message, and the events must be processed before form.reset().
    platform::postMessage(form.get(), platform::msg::WM_SERIALDATAPKT, std::move(pkt));
    QCoreApplication::processEvents();
    form.reset();
    const QString p = QStringLiteral("Command-line parameter from 2nd instance: ");
    const InOrder order =
        linesInOrder(station.appLines(), {p + "one??two [HandleParameter]", p + "three [HandleParameter]",
                                          p + "four [HandleParameter]",
                                          "Second instance launch attempted, first instance activated."});
    EXPECT_TRUE(order.ok) << order.missing.toStdString();
}

// The opposite answer to the same question: the engine must end with exit code 0, which a killed
// process would not give.
TEST_F(WindowTest, YesToTheEngineQuestionEndsTheRealEngine) {
    Durnell engine(station.path());
    ASSERT_TRUE(engine.start());
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(engine.port()) + "\r\n");
    answer(QStringLiteral("Do you want to close the audio engine?"), QStringLiteral("Yes"));
    start();
    EXPECT_TRUE(form->dmIP()->Connected());
    EXPECT_TRUE(exitNow());
    // The engine question comes once the closing flag is set.
    ASSERT_TRUE(wasAsked(QStringLiteral("Do you want to close the audio engine?")));
    for (const Asked& a : asked) {
        if (a.message.startsWith("Do you want to close the audio engine?")) {
            EXPECT_TRUE(a.closing);
        }
    }
    // The quit request is posted, not waited for; the engine ends by itself.
    ASSERT_TRUE(engine.finished(30000));
    EXPECT_EQ(engine.exitCode(), 0);
    EXPECT_TRUE(engine.log().contains("Application closing.")) << engine.log().toStdString();
    form.reset();
    EXPECT_TRUE(station.logHas("User requested close of audio engine. [FormClose]"));
}

TEST_F(WindowTest, TheDefaultStationGivesTheLogFolderAndCode) {
    const QByteArray path = station.path().toUtf8();
    // The second station is the first by name, since KAYE sorts before WZED; an unknown identity
    // therefore gives KAYE and not entry 00. Its path has no slash at the end, while the other one
    // has a backslash.
    const QByteArray stations =
        "[Stations]\r\nCount=2\r\n"
        "StnGUID_00={AAAAAAAA-0000-0000-0000-000000000000}\r\nStnName_00=WZED\r\nStnNo_00=7\r\n"
        "LogPath_00=C:\\Logs\\\r\nUseInv_00=True\r\nInvFile_00=C:\\Inv\\Z.DAT\r\n"
        "StnGUID_01={BBBBBBBB-0000-0000-0000-000000000000}\r\nStnName_01=KAYE\r\nStnNo_01=12\r\n"
        "LogPath_01=" +
        path + "\r\n";
    // Each row gives the settings and what the session must hold. A one-digit station number gets
    // an S in front, 7 becoming "S7", while 12 stays "12". Folders come out with forward slashes
    // and one at the end, so WZED's log of 15 March 2024 is "C:/Logs/031524S7.LOG". In the last
    // row GenLocalInv leaves the inventory available but clears the external file.
    const struct {
        QByteArray ini;
        const char* name;
        const char* code;
        QString folder;
        bool inventory;
        bool external;
        const char* invFile;
    } cases[] = {
        {"", "UNKNOWN STATION", "S1", station.path() + '/', false, false, ""},
        {stations + "[General]\r\nDefaultStationGUID={AAAAAAAA-0000-0000-0000-000000000000}\r\n", "WZED",
         "S7", QStringLiteral("C:/Logs/"), true, true, "C:\\Inv\\Z.DAT"},
        // An unknown identity selects the first station (by name).
        {stations + "[General]\r\nDefaultStationGUID={CCCCCCCC-0000-0000-0000-000000000000}\r\n", "KAYE",
         "12", station.path() + '/', false, false, ""},
        // The program builds the inventory itself.
        {stations + "[General]\r\nDefaultStationGUID={AAAAAAAA-0000-0000-0000-000000000000}\r\n"
                    "[Params]\r\nGenLocalInv=True\r\n",
         "WZED", "S7", QStringLiteral("C:/Logs/"), true, false, ""},
    };
    for (const auto& c : cases) {
        // The settings must be written before the window is constructed: start() is not called
        // here, so the values checked below come from the construction alone.
        station.writeIni(c.ini);
        TfrmCVMainForm window; // created, never shown
        TCorvaneSessionObj& s = window.Session();
        EXPECT_EQ(s.StationName, QLatin1String(c.name));
        EXPECT_EQ(s.StationNumber, QLatin1String(c.code));
        EXPECT_EQ(s.InventoryAvailable, c.inventory) << c.name;
        EXPECT_EQ(s.UseExternalInventory, c.external) << c.name;
        EXPECT_EQ(s.LogTrack().InvFileName, QLatin1String(c.invFile));
        EXPECT_EQ(window.fGetLogFileName(platform::EncodeDate(2024, 3, 15)),
                  c.folder + "031524" + c.code + ".LOG");
    }
}

TEST_F(WindowTest, TheAuditThreadWritesToTheStationsDailyFile) {
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(peer.port()) +
                     "\r\n[Stations]\r\nCount=1\r\nStnName_00=KAYE\r\nStnNo_00=4\r\nLogPath_00=" +
                     station.path().toUtf8() + "\r\n");
    start();
    formats::TpvAuditRptThread* audit = form->AuditThread();
    ASSERT_TRUE(audit != nullptr);
    // The name is today's date as mmddyy, then the station code: number 4 gives "S4", as in the
    // names of the logs.
    EXPECT_EQ(audit->AuditFileName(),
              platform::FormatDateTime(QStringLiteral("mmddyy"), platform::Date()) + "S4.ADT");
    EXPECT_EQ(audit->AuditFolder(), station.path() + '/');
    EXPECT_EQ(audit->StationText(), "S4");
    EXPECT_TRUE(exitNow());
    form.reset();
    EXPECT_TRUE(station.logHas("Audit report thread created. [pRunAuditThread]"));
    EXPECT_TRUE(station.logHas("FormDestroy: Audit thread terminated"));
}

// Starts with stations and masks in the old layout. The session must already use the converted
// values, with number 3 as "S3" and one category, and the file must have lost the old entries but
// kept the station.
TEST_F(WindowTest, OldStationsAndMasksAreConvertedAtTheFirstShowing) {
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(peer.port()) +
                     "\r\n[General]\r\nStnCount=1\r\nDefaultStation=KOLD\r\n"
                     "[1]\r\nStnName=KOLD\r\nStnNo=3\r\nLogPath=" +
                     station.path().toUtf8() +
                     "\r\n"
                     "[Masks]\r\nCount=1\r\n0=Spots\r\n[SpotsMask]\r\nCount=1\r\n0=1###\r\n");
    start();
    EXPECT_EQ(form->Session().StationName, "KOLD");
    EXPECT_EQ(form->Session().StationNumber, "S3");
    ASSERT_TRUE(settings::CategoriesDataSet() != nullptr);
    EXPECT_EQ(settings::CategoriesDataSet()->Count(), 1);
    EXPECT_TRUE(exitNow());
    // The file is read after the window is gone, so that it also has whatever the close and the
    // destruction wrote.
    form.reset();
    QFile ini(station.file(QStringLiteral("Corvane.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_FALSE(text.contains("[Masks]"));
    EXPECT_FALSE(text.contains("StnCount"));
    EXPECT_TRUE(text.contains("KOLD"));
}

TEST(ProgramSplash, CentredOnTheMonitorOfTheSettings) {
    onairtest::onAirApp();
    Station station;
    qputenv("CORVANE_HOME", station.path().toLocal8Bit());
    // Two monitors of different size and origin, so that a splash centred on the wrong one, or
    // without the monitor's offset, gives other coordinates.
    ui::setMonitorProvider([] {
        return QList<ui::MonitorInfo>{{QRect(0, 0, 1920, 1080), true}, {QRect(1920, 100, 1280, 1024), false}};
    });
    // "1" selects the second monitor, as the numbers start at 0; "5" does not exist and falls back
    // to the first. On the second monitor a splash 400 wide would stand at x = 1920 + (1280 - 400)
    // / 2 = 2360.
    for (const char* monitor : {"1", "5", "0"}) {
        station.writeIni(QByteArray("[MainUI]\r\nMonitorNum=") + monitor + "\r\n");
        std::unique_ptr<ui::TfrmGenericSplash> splash = fShowSplash();
        ASSERT_TRUE(splash != nullptr);
        EXPECT_TRUE(splash->isVisible());
        const QRect on = QLatin1String(monitor) == QLatin1String("1") ? QRect(1920, 100, 1280, 1024)
                                                                      : QRect(0, 0, 1920, 1080);
        EXPECT_EQ(splash->x(), on.left() + (on.width() - splash->width()) / 2) << monitor;
        EXPECT_EQ(splash->y(), on.top() + (on.height() - splash->height()) / 2) << monitor;
    }
    // The provider and the variable are global to the process and there is no fixture here to
    // restore them for later tests.
    ui::setMonitorProvider(nullptr);
    qunsetenv("CORVANE_HOME");
}

TEST(ParameterBlock, SplitsIntoParameters) {
    // The count decides whether the text is split, not into how many parts: 1 keeps the line end
    // inside the parameter, while 2 still gives three parts for "a\nb\rc". CR, LF and the pair
    // each end a parameter, an empty one in the middle is kept, and a line end after the last adds
    // none.
    const struct {
        std::uint32_t count;
        const char* text;
        QStringList parameters;
    } cases[] = {
        {1, "a\r\nb", {"a\r\nb"}},
        {2, "a\r\nb", {"a", "b"}},
        {3, "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {0, "", {}},
        {2, "a\nb\rc", {"a", "b", "c"}},
        {2, "a\r\n\r\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        TCopyDataRec r;
        r.dwData = c.count;
        r.Text = QString::fromLatin1(c.text);
        QStringList got;
        ProcessParameterMessage(r, [&](const QString& p) { got << p; });
        EXPECT_EQ(got, c.parameters) << c.text;
    }
    // The tab and the DEL character each become a question mark. The literal is in two pieces
    // because a "c" right after \x7f would be read as another hex digit.
    EXPECT_EQ(withoutControlChars(QStringLiteral("a\tb\x7f"
                                                 "c")),
              "a?b?c");
}

TEST_F(WindowTest, GetHostInfoShowsWhatTheRealEngineAnswered) {
    Durnell engine(station.path());
    ASSERT_TRUE(engine.start());
    station.writeIni("[TCPIP]\r\nListenPort=" + QByteArray::number(engine.port()) + "\r\n");
    start();
    ASSERT_TRUE(form->dmIP()->Connected());
    form->mnuGetHostInfoClick();
    QString box;
    // The box is found among the recorded questions; if none matches, it stays empty and the check
    // for four lines fails.
    for (const Asked& a : asked)
        if (a.message.startsWith("Host Name: "))
            box = a.message;
    const QStringList lines = box.split("\r\n");
    ASSERT_EQ(lines.size(), 4) << box.toStdString();
    EXPECT_NE(lines[0], "Host Name: Unknown");
    EXPECT_TRUE(lines[1].startsWith("Work Directory: ")) << lines[1].toStdString();
    EXPECT_GT(lines[1].size(), QString("Work Directory: ").size()); // what the engine answered
    EXPECT_TRUE(lines[2].startsWith("Node Number: "));
    EXPECT_TRUE(lines[3].startsWith("Stn Number: "));
    form.reset();
    engine.terminate();
}
