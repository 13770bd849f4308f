// The station-and-date picker on fixture logs and the manual open of a log file, in the real
// main window.
#include "common/settings/stations.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/openLogDX.h"
#include "corvane/onair/statusPanels.h"
#include "logToolsTest.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace logedit;
using namespace logfix;

namespace {

// Exercises the station-and-date picker and the manual log open against log files written for each
// case. The picker is modal, so a test registers its action with onPicker before making the call
// that opens it. The action runs inside that call and has to close the picker, or the call does
// not return. What was chosen is then read from the TLogPick, the session or the files on disk.
// Log files must be written before the picker opens, because it scans the station's folder when
// first shown.
class OpenLog : public LogToolsTest {
protected:
    // Station One's folder: a lower-case log, one with its companion, a dateless one, another
    // station's log.
    void writeLogs() {
        // An ASSERT that fails in this helper leaves only the helper; the calling test goes on. Of
        // the five files three count as logs of S1: the .mod file only marks its log as having a
        // companion, and S2 is another station.
        ASSERT_TRUE(writeFile(home.logFile("030524s1.log"), dayLog()));
        ASSERT_TRUE(writeFile(home.logFile("030424S1.LOG"), dayLog()));
        ASSERT_TRUE(writeFile(home.logFile("030424S1.mod"), "x"));
        ASSERT_TRUE(writeFile(home.logFile("ABCDEFS1.LOG"), dayLog()));
        ASSERT_TRUE(writeFile(home.logFile("030524S2.LOG"), dayLog()));
    }
    // The window on two stations, the second with an empty log folder.
    void makeTwoStationWindow() {
        QDir().mkpath(home.file("empty"));
        form.reset();
        home.writeIni(
            "[TCPIP]\r\nListenPort=" + QByteArray::number(unusedPort()) +
            "\r\n[Stations]\r\nCount=2\r\n"
            "StnGUID_00={6B0F3A2C-0000-4000-8000-000000000001}\r\nStnName_00=Station One\r\nStnID_00=WCVN\r\n"
            "StnNo_00=1\r\nLogPath_00=" +
            home.logFolder().toUtf8() +
            "\r\nUseInv_00=0\r\n"
            "StnGUID_01={6B0F3A2C-0000-4000-8000-000000000002}\r\nStnName_01=Station Two\r\nStnID_01=WTWO\r\n"
            "StnNo_01=7\r\nLogPath_01=" +
            home.file("empty").toUtf8() + "\r\nUseInv_01=0\r\n");
        // Unlike makeWindow, this installs no viewLogFile hook, so a test that reaches the text
        // viewer on this window has to set one itself.
        form = std::make_unique<onair::TfrmCVMainForm>();
    }
    // The action on the picker once its first scan has run.
    static void onPicker(std::function<void(TfrmOpenLogDX*)> act) {
        // The action is held back until firstShowing() turns false; before that the found files
        // would not yet hold the scan's result.
        onModal<TfrmOpenLogDX>(std::move(act), [](TfrmOpenLogDX* p) { return !p->firstShowing(); });
    }
};

TEST_F(OpenLog, TheScanFindsTheStationsLogsNewestFirst) {
    writeLogs();
    const std::vector<TLogScanObject> found = scanLogFolder(home.logFolder(), "S1");
    ASSERT_EQ(found.size(), 3u);
    // This is the lower-case 030524s1.log: names are matched without regard to case.
    EXPECT_EQ(found[0].LogDate, kDay);
    EXPECT_FALSE(found[0].HasCompanion);
    EXPECT_EQ(found[1].LogDate, kDay - 1);
    EXPECT_TRUE(found[1].HasCompanion);
    // ABCDEF is no date, so this log gets date 0 and falls to the end of the newest-first order.
    EXPECT_EQ(found[2].LogDate, 0);
    EXPECT_TRUE(scanLogFolder(home.file("missing"), "S1").empty());
}

TEST_F(OpenLog, ThePickerOpensTheChosenDaysLog) {
    writeLogs();
    makeWindow();
    // The expectations sit inside the action, so this flag proves that the picker opened and they
    // ran.
    bool checked = false;
    onPicker([&](TfrmOpenLogDX* p) {
        checked = true;
        EXPECT_EQ(p->windowTitle(), "OPEN LOG - Select Station and Log Date");
        EXPECT_EQ(p->stationCombo()->currentText(), "Station One ( WCVN )");
        EXPECT_EQ(p->foundFiles().size(), 3u);
        EXPECT_TRUE(p->foundOn(QDate(2024, 3, 5)));
        ASSERT_TRUE(p->foundOn(QDate(2024, 3, 4)));
        EXPECT_TRUE(p->foundOn(QDate(2024, 3, 4))->HasCompanion);
        EXPECT_FALSE(p->foundOn(QDate(2024, 3, 6)));
        // Day 0 of a TDateTime is 30 December 1899. The dateless log carries date 0 and must not
        // turn up as a log of that day.
        EXPECT_FALSE(p->foundOn(QDate(1899, 12, 30)));
        // The scan-information lines.
        const QStringList info = p->scanInfoLines();
        EXPECT_EQ(info.value(0), "3 log files for Station One ( WCVN )");
        EXPECT_EQ(info.value(2), "Date\tMod File");
        EXPECT_EQ(info.value(4), "03/05/2024\t---");
        EXPECT_EQ(info.value(5), "03/04/2024\tYes");
        p->grab().save(QDir::temp().filePath("picker.png"));
        p->calendar()->setSelectedDate(QDate(2024, 3, 4));
        // The button is looked up by its object name; after a rename findChild would return null
        // here.
        QTest::mouseClick(p->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
    });
    form->LogCommands()->pDoOpenLogFile();
    EXPECT_TRUE(checked);
    EXPECT_EQ(form->LogSession()->logFileName(TLogDay::Today), home.logFile("030424S1.LOG"));
    EXPECT_FALSE(askedStarting("No log files were found"));
}

TEST_F(OpenLog, SaveAsWritesTheLogUnderThePickedStationAndDate) {
    makeTwoStationWindow();
    loadFixture();
    onPicker([](TfrmOpenLogDX* p) {
        EXPECT_EQ(p->windowTitle(), "SAVE LOG AS - Select Station and Log Date");
        p->stationCombo()->setCurrentIndex(1);
        p->calendar()->setSelectedDate(QDate(2024, 3, 9));
        p->accept();
    });
    ASSERT_TRUE(form->fDoSaveLogAs(0));
    // 9 March 2024 and station number 7 give 030924S7: month, day, two-digit year, then the
    // station code.
    const QString file = home.file("empty/030924S7.LOG");
    EXPECT_TRUE(QFileInfo::exists(file));
    // Save As also moves the session to the new file and to the picked station.
    EXPECT_EQ(form->LogSession()->logFileName(TLogDay::Today), file);
    EXPECT_EQ(form->LogSession()->stationName(), "Station Two");
}

TEST_F(OpenLog, TheWarningComesOnlyAfterAStationChange) {
    writeLogs();
    makeTwoStationWindow();
    onPicker([&](TfrmOpenLogDX* p) {
        EXPECT_FALSE(askedStarting("No log files were found"));
        // The new station is scanned within this call, so the empty result and the warning can be
        // checked on the very next lines.
        p->stationCombo()->setCurrentIndex(1);
        EXPECT_TRUE(p->foundFiles().empty());
        EXPECT_TRUE(
            asked("No log files were found for Station Two ( WTWO ).\r\nIf log files are on a network "
                  "drive, make sure you are logged in."));
        // OK on a day without a log is accepted.
        p->accept();
    });
    TLogPick pick;
    TLogPickerSetup setup;
    setup.caption = "NEW LOG - Select Station and Log Date";
    ASSERT_TRUE(form->fPickStationAndDate(setup, pick));
    EXPECT_EQ(pick.stationName, "Station Two");
    EXPECT_EQ(pick.stationNumber, "7");
    // No date was selected, so the pick falls on the clock's day. The clock stands at 45356 plus
    // 10/24, and the pick holds the whole day, 45356.
    EXPECT_EQ(pick.date, kDay);
    EXPECT_EQ(fLogFileName(pick.logFolder, pick.date, settings::fStationNoToCode(pick.stationNumber)),
              home.file("empty/030524S7.LOG"));
}

TEST_F(OpenLog, AGuidOfNoStationSelectsTheFirstAndNoStationsRefuseOK) {
    writeLogs();
    makeTwoStationWindow();
    onPicker([&](TfrmOpenLogDX* p) {
        EXPECT_EQ(p->stationCombo()->currentIndex(), 0);
        // The station fallen back to is scanned like a chosen one, so Station One's three logs are
        // there.
        EXPECT_EQ(p->foundFiles().size(), 3u);
        p->reject();
    });
    TLogPick pick;
    TLogPickerSetup setup;
    setup.initialStationGUID = "{00000000-0000-0000-0000-000000000000}";
    EXPECT_FALSE(form->fPickStationAndDate(setup, pick));

    // This picker is made directly, without the window's own call, on a data set with no stations,
    // so there is nothing to select.
    TfrmOpenLogDX empty;
    settings::TGeneralDataSet none;
    empty.pSetStationColumns(&none, 0, 1, 2, 3, 4, 5, 6);
    onPicker([&](TfrmOpenLogDX* p) {
        // Earlier questions are dropped so that asked() can match only the refusal this accept()
        // causes.
        dialogs.questions.clear();
        p->accept();
        EXPECT_TRUE(asked("You must select a station."));
        // The refused OK leaves the picker open, so reject() is needed to end exec().
        EXPECT_TRUE(p->isVisible());
        p->reject();
    });
    EXPECT_EQ(empty.exec(), QDialog::Rejected);
}

TEST_F(OpenLog, ADoubleClickActsAsOKOnlyWhenAllowedAndTheImageShowsTheScan) {
    writeLogs();
    makeWindow();
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        bool stillOpen = false;
        QStringList info;
        onPicker([&](TfrmOpenLogDX* p) {
            // A double click on a day selects it and activates it.
            p->calendar()->setSelectedDate(QDate(2024, 3, 4));
            // Emitting the calendar's signal directly avoids having to find the day's cell on
            // screen for a real click.
            emit p->calendar()->activated(QDate(2024, 3, 4));
            // When double clicks are allowed, the signal has already accepted and hidden the
            // picker; otherwise it is still visible with result 0.
            stillOpen = p->isVisible() && p->result() == 0;
            if (!stillOpen)
                return;
            // The search-information image lists what the scan found.
            onModal<TfrmListBoxDlgDX>([&](TfrmListBoxDlgDX* list) {
                for (int i = 0; i < list->list()->count(); ++i)
                    info << list->list()->item(i)->text();
                list->accept();
            });
            // The list opens modally from this click, so its handler is registered first; the
            // accept() in it lets the click return.
            QTest::mouseDClick(p->scanInfoImage(), Qt::LeftButton);
            p->reject();
        });
        TLogPickerSetup setup;
        setup.allowDoubleClick = allowed;
        setup.showScanInfo = true;
        TLogPick pick;
        EXPECT_EQ(form->fPickStationAndDate(setup, pick), allowed);
        EXPECT_EQ(stillOpen, !allowed);
        if (allowed)
            EXPECT_EQ(pick.date, kDay - 1);
        else
            EXPECT_EQ(info.value(1), "Source Folder: " + home.logFolder());
    }
}

TEST_F(OpenLog, TheInformationListCentresItsButton) {
    TfrmListBoxDlgDX list;
    // A hidden widget gets its resize event only once it is shown, so the list is shown before its
    // panel is resized.
    list.show();
    for (int width : {300, 301, 455}) {
        list.bottomPanel()->resize(width, 40);
        QCoreApplication::processEvents();
        // The integer division drops an odd pixel: a button 80 wide on a panel 301 wide would
        // stand at 110.
        EXPECT_EQ(list.okButton()->x(), (width - list.okButton()->width()) / 2);
    }
}

TEST_F(OpenLog, ManualOpenLabelsTheLogAndFailsWithoutLosingToday) {
    ASSERT_TRUE(writeFile(home.file("123108S1.LOG"), dayLog()));
    ASSERT_TRUE(writeFile(home.file("eml_S1.LOG"), dayLog()));
    ASSERT_TRUE(writeFile(home.file("nodate.log"), dayLog()));
    // The file name decides the label: 123108 is read as 31 December 2008, the eml_ name gives the
    // emergency label with the full path in place of the @, and a name without a date takes the
    // clock's day.
    const struct {
        const char* file;
        const char* label;
    } cases[] = {
        {"123108S1.LOG", "Current Log: Wednesday Dec 31, 2008 for UNKNOWN STATION"},
        {"eml_S1.LOG", "Emergency Log: @ for UNKNOWN STATION"},
        {"nodate.log", "Current Log: Tuesday Mar 05, 2024 for UNKNOWN STATION"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = home.file(c.file);
        presetAnswers("Open Log File = " + file.toUtf8() + "\nSelect Inventory File = Cancel\n");
        makeWindow();
        loadFixture();
        // Starting from 5 makes the -1 below show that a manual open clears Next-To-Play.
        form->Session().NextToPlay = 5;
        form->LogCommands()->pManualLogOpen();
        TLogSession& s = *form->LogSession();
        EXPECT_EQ(s.logFileName(TLogDay::Today), file);
        EXPECT_EQ(logs().logLabel(TLogDay::Today), QString::fromLatin1(c.label).replace("@", file));
        EXPECT_EQ(s.stationName(), "UNKNOWN STATION");
        EXPECT_EQ(s.nextToPlay(), -1);
        EXPECT_TRUE(s.logLoaded(TLogDay::Today));
        EXPECT_TRUE(asked("Do you want to load an inventory file?"));
    }
    // A file that cannot be read leaves today's log as it was.
    presetAnswers("Open Log File = " + home.file("missing.LOG").toUtf8() + "\n");
    makeWindow();
    loadFixture();
    // Label and Next-To-Play are fixed before the failing open, so the checks after it can show
    // that neither moved.
    const QString label = logs().logLabel(TLogDay::Today);
    form->Session().NextToPlay = 5;
    dialogs.questions.clear();
    form->LogCommands()->pManualLogOpen();
    EXPECT_TRUE(asked("Unable to open log. [ " + home.file("missing.LOG") + " ]"));
    EXPECT_EQ(form->LogSession()->nextToPlay(), 5);
    EXPECT_EQ(logs().logLabel(TLogDay::Today), label);
    EXPECT_EQ(logs().arrays().count(TLogDay::Today), 14);
    // Cancel in the open-file dialog does nothing.
    presetAnswers("Open Log File = Cancel\n");
    dialogs.questions.clear();
    form->LogCommands()->pManualLogOpen();
    // After a Cancel not even the inventory question comes up.
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(OpenLog, LoadAndSaveShowTheirProgressInPanelZero) {
    makeWindow();
    loadFixture();
    EXPECT_EQ(panel(0), "Load Log OK");
    EXPECT_FALSE(form->StatusPanels()->progressBar()->isVisible());
    EXPECT_FALSE(logs().fLoadLog(TLogDay::Today, home.logFile("missing.LOG")) && panel(0) == "Load Log OK");
    // The failed load above leaves the fixture log in memory, so this save still has records to
    // write.
    ASSERT_TRUE(form->fSaveLogFile(0, home.logFile("030624S1.LOG")));
    EXPECT_EQ(panel(0), "Save Log OK");
}

} // namespace
