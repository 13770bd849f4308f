// The day logs held by the real main window: the window's session seen through the logs, the
// marks from its Next-To-Play and active cart list, its status panels and log buttons, a missing
// and a corrupt log, saving a log, and the logs freed before the session at destruction.
#include "common/ui/pvUtils.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/openLogDX.h"
#include "logToolsTest.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListView>

#include <sys/time.h>

using namespace logedit;
using namespace logfix;

namespace {

class MainWindowLogs : public MainWindowTest {};

// Moves the file's modification time by some seconds.
void touchBy(const QString& file, int seconds) {
    const QByteArray name = QFile::encodeName(file);
    struct timeval tv[2];
    const qint64 unix = QFileInfo(file).lastModified().toSecsSinceEpoch() + seconds;
    tv[0].tv_sec = tv[1].tv_sec = time_t(unix);
    tv[0].tv_usec = tv[1].tv_usec = 0;
    utimes(name.constData(), tv);
}

} // namespace

TEST_F(MainWindowLogs, TheWindowsSessionIsWhatTheLogsRead) {
    makeWindow();
    // Created: both grids in the window, disabled, one empty row each; empty hours.
    ASSERT_TRUE(form->LogPages());
    EXPECT_TRUE(form->centralWidget()->isAncestorOf(form->LogPages()));
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        EXPECT_FALSE(grid(day).gridEnabled());
        EXPECT_EQ(grid(day).rowCount(), 1);
    }
    EXPECT_EQ(logs().hourTotals().data(logs().hourTotals().index(6)).toString(), " 06 - 00:00:00");
    // The station: its ID is the call letters, its code the station number of the file names.
    TLogSession& s = *form->LogSession();
    EXPECT_EQ(s.stationID(), "WCVN");
    EXPECT_EQ(s.stationCode(), "S1");
    EXPECT_EQ(s.stationName(), "Station One");
    EXPECT_EQ(form->fGetLogFileName(kDay), home.logFile("030524S1.LOG"));

    const QString file = loadFixture();
    EXPECT_EQ(session().LogTrack().L1NextRecID, 500014);
    platform::TDateTime stamp = 0;
    ASSERT_TRUE(ui::pvGetFileDate(file, stamp));
    EXPECT_EQ(session().LogTrack().L1FileDate, stamp);
    EXPECT_TRUE(grid().gridEnabled());
    EXPECT_EQ(grid().rowCount(), 13);
    EXPECT_EQ(cell(3, lcCartNo), "1001");
    EXPECT_EQ(cell(8, lcDescription), "PLAY THE STATION JINGLE");

    // Next-To-Play and the active carts of the window mark the rows.
    session().NextToPlay = 6;
    playing("1001", 500003);
    EXPECT_EQ(cell(6, lcStatus), marks::Next);
    EXPECT_EQ(cell(3, lcStatus), marks::On);
    EXPECT_EQ(form->lastActiveCartIdx(), 3);
    EXPECT_TRUE(form->isLogRecActive(500003));
    EXPECT_FALSE(form->isLogRecActive(500004));
    playing("2002", 600007); // not a record of today's log
    EXPECT_EQ(form->lastActiveCartIdx(), 3);

    // The status light and the log buttons of the window.
    session().L1Valid = true;
    form->pUpdateStatusLED();
    EXPECT_EQ(panel(spLogState), "Log is not modified");
    EXPECT_EQ(form->StatusPanels()->image(spLogState), 1);
    EXPECT_TRUE(form->LogButton(TLogButton::PrintLog)->isEnabled());
    EXPECT_TRUE(form->LogButton(TLogButton::JumpNowPlaying)->isEnabled());
    EXPECT_FALSE(form->LogButton(TLogButton::SaveLog)->isEnabled());
    session().L1Modified = true;
    form->pUpdateStatusLED();
    EXPECT_EQ(panel(spLogState), "Log has been modified - Click to Save");
    EXPECT_TRUE(form->LogButton(TLogButton::SaveLog)->isEnabled());

    // The hour list beside the grids and the count in the status bar.
    logs().pGetHourTotals(TLogDay::Today);
    EXPECT_EQ(logs().hourTotals().data(logs().hourTotals().index(6)).toString(), " 06 - 00:06:15");
    EXPECT_EQ(form->LogPages()->hourList()->model(), &logs().hourTotals());
    EXPECT_EQ(panel(spLogCount), "Log: 14");

    // Tomorrow's log has its own track in the session.
    loadFixture(TLogDay::Tomorrow, dayLog(), "030624S1.LOG");
    EXPECT_EQ(session().LogTrack().L2NextRecID, 600014);
    EXPECT_EQ(session().LogTrack().L1NextRecID, 500014);
}

TEST_F(MainWindowLogs, CellsAndColoursOfEveryKindWithTheStationsInventory) {
    makeWindow("[Cart Masks]\r\nCount=1\r\nName0=Jingles\r\nColor0=clWhite\r\nBkColor0=clPurple\r\n"
               "Masks0=1###\r\n");
    ASSERT_TRUE(
        writeInventory(home.file("RBINVS1.DAT"), {invRec("1001", "OPEN", 3000, kDay - 10, kDay + 10),
                                                  invRec("2002", "SPOT", 4500, kDay - 10, kDay + 10)}));
    loadFixture();
    session().LogTrack().L1LogDate = kDay; // the day the carts' dates are checked against
    ASSERT_TRUE(logs().fLoadInv(session().LogTrack().InvFileName, false));
    session().InventoryAvailable = true;
    session().ShowCartStatus = true;
    EXPECT_EQ(panel(spInventoryCount), "Inventory: 2");
    struct Case {
        int record;
        const char* back;
    } cases[] = {{1, "clLime"}, {2, "clYellow"}, {3, "clPurple"}, {5, "clAqua"}, {8, "clAqua"}};
    for (const Case& c : cases)
        EXPECT_EQ(colours(c.record, lcDescription).back, named(c.back)) << c.record;
    EXPECT_EQ(cell(1, lcLineType), "P");
    EXPECT_EQ(cell(2, lcDescription), "Weather and traffic at t");
    EXPECT_EQ(cell(5, lcDirType), "LR");
    EXPECT_EQ(cell(6, lcProdCode), "*MISS*"); // 2001 is not in the inventory
    EXPECT_EQ(cell(7, lcProdCode), "P001");
}

// A log that cannot be loaded leaves the log on air, its track and Next-To-Play as they were, and
// the event log says why.
TEST_F(MainWindowLogs, AMissingOrCorruptLogLeavesTheLogOnAir) {
    makeWindow();
    loadFixture();
    session().NextToPlay = 6;
    session().L1Valid = true;
    const onair::TLogTrackObj before = session().LogTrack();
    const QString corrupt = home.logFile("030724S1.LOG");
    ASSERT_TRUE(writeFile(corrupt, QByteArray("C0600:00100", 11)));
    for (const QString& f : {home.logFile("030624S1.LOG"), corrupt}) {
        EXPECT_FALSE(logs().fLoadLog(TLogDay::Today, f));
        EXPECT_EQ(logs().arrays().count(TLogDay::Today), 14);
        EXPECT_EQ(session().LogTrack().L1FileDate, before.L1FileDate);
        EXPECT_EQ(session().LogTrack().L1NextRecID, before.L1NextRecID);
        EXPECT_TRUE(session().L1Valid);
        EXPECT_EQ(session().NextToPlay, 6);
        EXPECT_EQ(cell(3, lcCartNo), "1001");
    }
    const QString text = eventLog();
    EXPECT_TRUE(text.contains("[fLoadLog  ] Main - unable to open log. [ " + corrupt + " ]"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("is shorter than one log line. [fLoadLogFile]"));
}

TEST_F(MainWindowLogs, SavingALogAndTheChangedFileQuestion) {
    makeWindow();
    const QString file = loadFixture();
    session().L1Valid = true;
    session().L1Modified = true;
    session().LogTrack().L1FileName = file;
    logs().arrays().today()->at(3).setBodyField(8, 24, QStringLiteral("EDITED OPEN"));

    // The file changed on disk after the load: the question, and No keeps the edit unsaved.
    touchBy(file, -120);
    dialogs.answers = {platform::mrNo};
    EXPECT_FALSE(form->fSaveLogFile(0, file));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message,
              "The log file has been changed by someone else.\r\n[ File: " + file +
                  " ]\r\nSaving will overwrite changes made by that person.\r\nContinue with Save?");
    EXPECT_TRUE(session().L1Modified);
    EXPECT_FALSE(readFile(file).contains("EDITED OPEN"));

    // Yes to both questions (the changed file, then the component's overwrite question).
    dialogs.questions.clear();
    dialogs.answers = {platform::mrYes, platform::mrYes};
    EXPECT_TRUE(form->fSaveLogFile(0, file));
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_TRUE(readFile(file).contains("EDITED OPEN"));
    EXPECT_FALSE(session().L1Modified);
    platform::TDateTime stamp = 0;
    ASSERT_TRUE(ui::pvGetFileDate(file, stamp));
    EXPECT_EQ(session().LogTrack().L1FileDate, stamp);
    EXPECT_EQ(logs().logLabel(TLogDay::Today), "Current Log: Tuesday Mar 05, 2024 for Station One");
    EXPECT_EQ(panel(spLogState), "Log is not modified");

    // Saved again at once: only the overwrite question.
    dialogs.questions.clear();
    dialogs.answers = {platform::mrYes};
    EXPECT_TRUE(form->fSaveLogFile(0, file));
    EXPECT_EQ(dialogs.questions.size(), 1u);

    // Save As cancelled in the station-and-date picker writes nothing.
    onModal<TfrmOpenLogDX>([](TfrmOpenLogDX* picker) { picker->reject(); });
    EXPECT_FALSE(form->fDoSaveLogAs(0));
    EXPECT_TRUE(eventLog().contains("[pSaveLogFile] Log saved: [ " + file + " ]"));
}

TEST_F(MainWindowLogs, TheLogsGoBeforeTheSessionAtDestruction) {
    makeWindow();
    loadFixture();
    loadFixture(TLogDay::Tomorrow, dayLog(), "030624S1.LOG");
    ASSERT_TRUE(writeInventory(home.file("RBINVS1.DAT"), {invRec("1001", "OPEN", 3000, kDay, kDay)}));
    ASSERT_TRUE(logs().fLoadInv(home.file("RBINVS1.DAT"), true));
    const QString text = eventLog();
    const QStringList order = {"FormDestroy: Primary log destroyed", "FormDestroy: Secondary log destroyed",
                               "FormDestroy: Inventory destroyed", "FormDestroy: Session object destroyed."};
    qsizetype at = 0;
    for (const QString& line : order) {
        const qsizetype found = text.indexOf(line, at);
        EXPECT_GE(found, 0) << line.toStdString();
        if (found >= 0)
            at = found;
    }
}
