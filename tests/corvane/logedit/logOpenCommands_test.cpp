// The operator's open and new-log commands of today's log.
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logOpenCommands.h"
#include "logViewTest.h"

using namespace logedit;
using namespace logfix;
using platform::mrCancel;
using platform::mrNo;
using platform::mrYes;

namespace {

// Drives the open-log and new-log commands with queued dialog answers, and with hooks that take
// the place of the picker, the list viewer and the save routines. A typical test writes log files,
// prepares the session, queues answers in the order the questions will come, runs a command, and
// then checks session, arrays, grid, panels and the recorded questions. The session and arrays
// belong to the host, so their state carries over between commands within one test. The base
// set-up runs first because making the stations already uses the host and the home folder.
class OpenCommands : public LogViewTest {
protected:
    void SetUp() override {
        LogViewTest::SetUp();
        makeStations();
    }
    // Frees the data set before creating it, so a test can call this again halfway through to swap
    // the single station for one with another inventory flag. The values passed to Add must keep
    // the column order that the picker hook reads back: GUID, name, ID, number, log folder,
    // inventory flag, inventory file.
    void makeStations(bool useInventory = true) {
        settings::freeStationsDataSet();
        settings::TGeneralDataSet& stations = settings::createStationsDataSet();
        stations.Add(
            {"{S1}", "Station One", "WONE", "S1", home.logFolder(), useInventory, home.file("RBINVS1.DAT")});
        writeInventory(home.file("RBINVS1.DAT"), {invRec("1001", "OPEN", 3000, kDay - 10, kDay + 10)});
        host->session.OpMode = omLive;
        // The hook reads pickAnswer and pickDate when it is called, not when it is installed, so a
        // test can change them between two commands without setting the hook again.
        host->logs.hooks().pickStationAndDate = [this](const TLogPickerSetup& setup, TLogPick& pick) {
            // The setup is stored before the answer is looked at, so a cancelled picker still
            // counts as shown.
            pickerSetups.push_back(setup);
            if (!pickAnswer)
                return false;
            // Record 0 is used without a check, so a command may only get as far as the picker
            // while a station exists.
            const settings::TGeneralDataRecord* r = settings::StationsDataSet()->GetRecord(0);
            pick.stationGUID = r->text(settings::stnGUID);
            pick.stationName = r->text(settings::stnName);
            pick.stationID = r->text(settings::stnID);
            pick.stationNumber = r->text(settings::stnNo);
            pick.logFolder = r->text(settings::stnLogPath);
            pick.useInventory = r->value(settings::stnUseInv).toBool();
            pick.inventoryFile = r->text(settings::stnInvFile);
            pick.date = pickDate;
            return true;
        };
        host->logs.hooks().viewStringList = [this](const QStringList& lines) { viewed.push_back(lines); };
    }
    // Gathers the texts of all questions recorded so far, not just those of the last command.
    // Tests that compare the whole list therefore do so after the first command that asks
    // something.
    QStringList messages() const {
        QStringList m;
        for (const auto& q : dialogs.questions)
            m << q.message;
        return m;
    }

    // Gives a new command object for each call, so whatever a second command knows of the first
    // comes through the host.
    TLogOpenCommands cmd() { return TLogOpenCommands(host->logs); }
    std::vector<TLogPickerSetup> pickerSetups;
    std::vector<QStringList> viewed;
    bool pickAnswer = true;
    platform::TDateTime pickDate = kDay;
};

} // namespace

// Follows one successful open from the picker through to the audit thread, the fix-up report, the
// inventory and the totals.
TEST_F(OpenCommands, OpeningALogOfTheStation) {
    home.startEventLog(0);
    formats::TpvAuditRptThread audit;
    host->audit = &audit;
    const QString file = home.logFile("030524S1.LOG");
    ASSERT_TRUE(writeFile(file, dayLog())); // its note at 06:00 after the title at 06:00 is moved
    ASSERT_TRUE(writeFile(home.logFile("030524S1.MOD"), "voice track"));
    // A value other than -1, so that the check below proves the open has reset it.
    host->session.NextToPlay = 5;
    // Answers are used up in order: OK goes to the voice-track warning raised by the .MOD file,
    // and Yes to the offer to show the adjusted times.
    dialogs.answers = {platform::mrOk, mrYes}; // the voice-track warning; see the changes

    cmd().pDoOpenLogFile();

    ASSERT_EQ(pickerSetups.size(), 1u);
    EXPECT_EQ(pickerSetups[0].caption, "OPEN LOG - Select Station and Log Date");
    EXPECT_EQ(pickerSetups[0].helpContextID, 19000);
    EXPECT_FALSE(pickerSetups[0].requireLogFile);
    TLogSessionState& s = host->session;
    ASSERT_EQ(host->logs.arrays().count(TLogDay::Today), 14);
    EXPECT_EQ(s.track(TLogDay::Today).fileName, file);
    EXPECT_TRUE(s.track(TLogDay::Today).loaded);
    EXPECT_TRUE(s.track(TLogDay::Today).modified); // the fix-up changed a time
    EXPECT_EQ(s.track(TLogDay::Today).logDate, kDay);
    EXPECT_EQ(s.NextToPlay, -1);
    EXPECT_EQ(s.StationName, "Station One");
    EXPECT_EQ(s.StationGUID, "{S1}");
    EXPECT_EQ(s.StationCode, "S1");
    EXPECT_EQ(s.StationID, "WONE");
    EXPECT_EQ(host->caption, "Corvane 2 - Station One - Live Mode");
    EXPECT_EQ(host->pages->label(TLogDay::Today)->text(),
              "Current Log: Tuesday Mar 05, 2024 for Station One");
    // The audit thread must move with the log: it takes the station number, the station's log
    // folder, and a file name built like the log's, 030524S1.LOG giving 030524S1.ADT.
    EXPECT_EQ(audit.StationText(), "S1");
    EXPECT_EQ(audit.AuditFolder(), home.logFolder() + "/");
    EXPECT_EQ(audit.AuditFileName(), "030524S1.ADT");
    // The title at index 1 keeps 06:00 and the note at index 2 goes one minute later. The array
    // and the grid are both checked, since the grid must be refreshed after the fix-up.
    EXPECT_EQ(host->logs.arrays().today()->at(2).logTimeText(), "0601");
    EXPECT_EQ(cell(2, lcTime), "06:01");
    // The station's inventory, the totals and the load-directive lengths.
    ASSERT_TRUE(host->logs.arrays().inventory());
    EXPECT_TRUE(s.InventoryAvailable);
    EXPECT_EQ(host->panelText(spMessage), "Time totals based on inventory.");
    EXPECT_EQ(host->logs.hourTotals().lineText(6), " 06 - 00:06:15");
    EXPECT_EQ(host->panelText(spLogCount), "Log: 14");
    // The load directive's own length field is rewritten from the records it covers: the digits
    // 00415 mean 4 minutes 15 seconds.
    EXPECT_EQ(host->logs.arrays().today()->at(5).bodyBytes(56, 60), "00415");
    EXPECT_EQ(host->panelText(spLogState), "Log has been modified - Click to Save");

    const QStringList asked = messages();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("There is a Vantrell voice track modification file"));
    EXPECT_EQ(asked[1], "Some log times were adjusted.  Do you want to see the changes?\r\n[ 1 Items ]");
    // Only the Yes to the second question opens the viewer. The report has a heading with the file
    // and count, an empty line, and then the changes from index 2 on.
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0][0], "Log Time Fixup Report: " + file + " [ 1 items ]");
    EXPECT_EQ(viewed[0][1], "");
    EXPECT_TRUE(viewed[0][2].startsWith("Old time: 06:00 New time: 06:01 Type: L"))
        << viewed[0][2].toStdString();
    EXPECT_TRUE(
        home.eventLogText().contains("[pDoOpenLogFile] Log fix-up run. [ " + file + " ] Problems: 1"));
}

// The session's log date only moves forward. It starts at March 8 and the opened log is for March
// 1, so the date stays at March 8 while the tab label names the day of the opened log.
TEST_F(OpenCommands, TheLogDateIsNeverMovedBack) {
    ASSERT_TRUE(writeFile(home.logFile("030124S1.LOG"), info() + cart("0600", "00", "1001", "A", "00030")));
    host->session.track(TLogDay::Today).logDate = kDay + 3;
    pickDate = kDay - 4;
    cmd().pDoOpenLogFile();
    EXPECT_EQ(host->session.track(TLogDay::Today).logDate, kDay + 3);
    EXPECT_FALSE(host->session.track(TLogDay::Today).modified); // nothing to fix
    EXPECT_TRUE(viewed.empty());
    EXPECT_EQ(host->pages->label(TLogDay::Today)->text(), "Current Log: Friday Mar 01, 2024 for Station One");
}

// Goes through the early exits in turn: wrong tab, refused confirmation, cancelled picker. Each
// must leave today's log unloaded.
TEST_F(OpenCommands, WhenTheCommandDoesNothing) {
    // The Tomorrow tab.
    host->pages->showTab(TLogDay::Tomorrow);
    // Both commands are tried on the Tomorrow tab, and neither may show the picker or ask
    // anything.
    cmd().pDoOpenLogFile();
    cmd().MINewLogClick();
    EXPECT_TRUE(pickerSetups.empty());
    EXPECT_TRUE(dialogs.questions.empty());
    host->pages->showTab(TLogDay::Today);

    // Automation mode asks first.
    host->session.OpMode = omAutomation;
    dialogs.answers = {mrNo};
    cmd().pDoOpenLogFile();
    EXPECT_EQ(messages(), QStringList{"Automation mode:\r\nAre you sure you want to open a log?"});
    EXPECT_TRUE(pickerSetups.empty());

    // The picker cancelled.
    host->session.OpMode = omLive;
    pickAnswer = false;
    cmd().pDoOpenLogFile();
    // A count of one shows that this was the first of the commands to get as far as the picker.
    EXPECT_EQ(pickerSetups.size(), 1u);
    EXPECT_FALSE(host->logs.arrays().today());
    EXPECT_FALSE(host->session.track(TLogDay::Today).loaded);
}

TEST_F(OpenCommands, StationsMissingOrEmpty) {
    home.startEventLog(0);
    // Two different states are checked: no data set at all, which gives a warning and an event log
    // entry, and a data set without records, which gives an information message. The set-up has
    // already made a station, so it has to be freed first.
    settings::freeStationsDataSet();
    cmd().pDoOpenLogFile();
    settings::createStationsDataSet();
    cmd().pDoOpenLogFile();
    EXPECT_EQ(
        messages(),
        (QStringList{"The Stations dataset is not available.\r\nCheck your settings and restart the system.",
                     "No stations are configured.\r\nSelect Edit | Preferences to configure stations."}));
    EXPECT_EQ(dialogs.questions[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_EQ(dialogs.questions[1].type, platform::MsgDlgType::mtInformation);
    EXPECT_TRUE(pickerSetups.empty());
    EXPECT_TRUE(home.eventLogText().contains(
        "[Corvane 2 ] pDoOpenLogFile: Open log failed - StationsDataSet is not assigned."));
}

TEST_F(OpenCommands, AMissingLogIsCreatedOnRequest) {
    pickDate = kDay + 4;
    // No is tried first and must leave no log behind; the same date is then picked again and
    // answered with Yes.
    dialogs.answers = {mrNo};
    cmd().pDoOpenLogFile();
    EXPECT_EQ(messages(), QStringList{"Log for 03/09/2024 does not exist. Create a new log?"});
    EXPECT_FALSE(host->logs.arrays().today());

    host->session.NextToPlay = 7;
    dialogs.answers = {mrYes};
    cmd().pDoOpenLogFile();
    const formats::TRiboLogArray* log = host->logs.arrays().today();
    ASSERT_TRUE(log);
    // A new log is not empty: it holds one 'I' record with a blank time.
    ASSERT_EQ(log->size(), 1u);
    const formats::TRiboLogRec& i = (*log)[0];
    EXPECT_EQ(i.LineType, 'I');
    EXPECT_EQ(i.logTimeText(), "    ");
    // The 62 characters are 7 spaces, the station ID padded to 28, the 7 of the version text, and
    // 20 spaces.
    EXPECT_EQ(i.bodyField(1, 62),
              QString(7, ' ') + QString("WONE").leftJustified(28) + "cv2.2.0" + QString(20, ' '));
    EXPECT_EQ(i.RecordID, 0);
    EXPECT_EQ(grid().rowCount(), 1); // one empty row below the headings
    EXPECT_TRUE(grid().gridEnabled());
    TLogSessionState& s = host->session;
    EXPECT_EQ(s.track(TLogDay::Today).fileName, home.logFolder() + "/030924S1.LOG");
    EXPECT_EQ(s.track(TLogDay::Today).logDate, kDay + 4);
    // There is no file on disk yet, so the stamp is zero. Record numbering for later additions
    // starts at 900001, while the header record itself has ID 0.
    EXPECT_EQ(s.track(TLogDay::Today).fileStamp, 0);
    EXPECT_EQ(s.track(TLogDay::Today).nextRecordID, 900001);
    EXPECT_TRUE(s.track(TLogDay::Today).loaded);
    EXPECT_FALSE(s.track(TLogDay::Today).modified);
    EXPECT_EQ(s.NextToPlay, -1);
    EXPECT_EQ(s.StationCode, "S1");
    // One reset after two commands: the declined one did not touch the form fields.
    EXPECT_EQ(host->formFieldResets, 1);
    EXPECT_EQ(host->pages->label(TLogDay::Today)->text(),
              "Current Log: Saturday Mar 09, 2024 for Station One");
    EXPECT_EQ(host->panelText(spLogState), "Log is not modified");
    EXPECT_EQ(host->panelText(spLogCount), "Log: 1");
    EXPECT_TRUE(host->logs.arrays().inventory());
    EXPECT_FALSE(QFileInfo::exists(home.logFolder() + "/030924S1.LOG")); // nothing written until saved
}

// A failed load must not disturb the log already in use, so records, file name, ID counter, stamp
// and next-to-play are compared with their state before the command.
TEST_F(OpenCommands, ALogThatFailsToLoadLeavesTheLogOnAir) {
    const QString good = loadFixture();
    TLogSessionState& s = host->session;
    s.track(TLogDay::Today).fileName = good;
    s.track(TLogDay::Today).loaded = true;
    s.NextToPlay = 6;
    const auto before = s.track(TLogDay::Today);
    // Without this call the comparison of lines would fail, because the command rewrites the
    // load-directive lengths even when the load itself fails.
    host->logs.pUpdateLoadDirectiveLengths(TLogDay::Today); // the command stores the totals again
    QStringList lines;
    host->logs.genLog().fLogToStrings(*host->logs.arrays().today(), lines);
    const QString corrupt = home.logFile("030624S1.LOG");
    // A cart line cut off after three characters. The file exists, so the command reports a failed
    // load instead of offering to create a log.
    ASSERT_TRUE(writeFile(corrupt, "C06"));
    pickDate = kDay + 1;

    cmd().pDoOpenLogFile();

    EXPECT_EQ(messages(), QStringList{"Unable to open log. [ " + corrupt + " ]"});
    QStringList after;
    host->logs.genLog().fLogToStrings(*host->logs.arrays().today(), after);
    EXPECT_EQ(after, lines);
    EXPECT_EQ(host->logs.arrays().today()->at(13).RecordID, 500013);
    EXPECT_EQ(s.track(TLogDay::Today).fileName, good);
    EXPECT_TRUE(s.track(TLogDay::Today).loaded);
    EXPECT_EQ(s.track(TLogDay::Today).nextRecordID, before.nextRecordID);
    EXPECT_EQ(s.track(TLogDay::Today).fileStamp, before.fileStamp);
    EXPECT_EQ(s.NextToPlay, 6);
    EXPECT_EQ(s.StationName, ""); // the station is taken only with a loaded log
    // The inventory and the totals are still brought up to date.
    EXPECT_TRUE(host->logs.arrays().inventory());
    EXPECT_EQ(host->panelText(spMessage), "Time totals based on inventory.");
    EXPECT_EQ(host->logs.hourTotals().lineText(7), " 07 - 00:05:00");
}

TEST_F(OpenCommands, ReportsOfTimesThatCouldNotBeFixedAndOfLinesLeftOut) {
    const QString file = home.logFile("030524S1.LOG");
    // The items at 23:59 have no later minute to move to. The fourth line has an unknown kind, so
    // it is dropped and four of the five lines become records.
    ASSERT_TRUE(writeFile(file, info() + note("2359", "LAST") + note("2359", "LATER STILL") +
                                    line('?', "2359", "NO KIND") + cart("2359", "00", "1001", "A", "00030")));
    // No declines the review of the times and Yes accepts that of the dropped lines, so the viewer
    // opens once, with the load report.
    dialogs.answers = {mrNo, mrYes};
    cmd().pDoOpenLogFile();
    const QStringList asked = messages();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0],
              "Some log times could not be adjusted!\r\nThese items are at 23:59 on the log.\r\nReview the "
              "problems?");
    EXPECT_EQ(dialogs.questions[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_EQ(
        asked[1],
        "Some lines of the log could not be read and were left out.\r\nReview the problems?\r\n[ 1 Lines ]");
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0][0], "Log Load Report: " + file + " [ 1 lines ]");
    // Lines are counted from 1 with the header included: header, two notes, then the bad line as
    // number 4.
    EXPECT_TRUE(viewed[0][2].startsWith("Line 4: \"?2359NO KIND"));
    EXPECT_EQ(host->logs.arrays().count(TLogDay::Today), 4);
}

TEST_F(OpenCommands, AModifiedLogIsOfferedForSavingFirst) {
    const QString good = loadFixture();
    TLogSessionState& s = host->session;
    s.track(TLogDay::Today).fileName = good;
    s.track(TLogDay::Today).modified = true;
    ASSERT_TRUE(writeFile(home.logFile("030624S1.LOG"), dayLog()));
    pickDate = kDay + 1;
    std::vector<QString> saves;
    bool saveWorks = false;
    // The hook captures locals by reference and returns saveWorks as it stands at the time of the
    // call, so one hook serves both the failing and the working save.
    host->logs.hooks().saveLogFile = [&](TLogDay day, const QString& name) {
        EXPECT_EQ(day, TLogDay::Today);
        saves.push_back(name);
        return saveWorks;
    };

    // Cancel ends the command before any save; the count of one after the next command confirms
    // it.
    dialogs.answers = {mrCancel};
    cmd().pDoOpenLogFile();
    EXPECT_EQ(messages().value(0), "Log is modified. [ " + good + " ]\r\nSave it?");
    EXPECT_EQ(s.track(TLogDay::Today).fileName, good);

    // A save that does not happen keeps the edits: the command ends.
    dialogs.answers = {mrYes};
    cmd().pDoOpenLogFile();
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_EQ(s.track(TLogDay::Today).fileName, good);

    saveWorks = true;
    dialogs.answers = {mrYes};
    cmd().pDoOpenLogFile();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1], good);
    EXPECT_EQ(s.track(TLogDay::Today).fileName, home.logFile("030624S1.LOG"));

    // Without a file name the log is saved through Save As; No opens without saving.
    s.track(TLogDay::Today).fileName.clear();
    s.track(TLogDay::Today).modified = true;
    int saveAs = 0;
    // Counts the call and reports success, since the incremented count is above zero.
    host->logs.hooks().saveLogAs = [&] { return ++saveAs > 0; };
    dialogs.answers = {mrYes};
    cmd().pDoOpenLogFile();
    EXPECT_EQ(saveAs, 1);
    s.track(TLogDay::Today).modified = true;
    // No goes on to open the log, and neither the save nor the Save As count may rise.
    dialogs.answers = {mrNo};
    cmd().pDoOpenLogFile();
    EXPECT_EQ(saveAs, 1);
    EXPECT_EQ(saves.size(), 2u);
}

// Creating a log for a day that already has a file needs a confirmation. Yes replaces only the log
// in memory with a single header record.
TEST_F(OpenCommands, NewLogOverAnExistingFileAsksFirst) {
    const QString file = home.logFile("030524S1.LOG");
    ASSERT_TRUE(writeFile(file, dayLog()));
    dialogs.answers = {mrNo};
    cmd().MINewLogClick();
    EXPECT_EQ(pickerSetups.at(0).caption, "NEW LOG - Select Station and Log Date");
    EXPECT_EQ(
        messages(),
        QStringList{"A log file already exists for 3/5/2024.\r\nAre you sure you want to create a new log?"});
    EXPECT_FALSE(host->logs.arrays().today());

    host->session.NextToPlay = 3;
    dialogs.answers = {mrYes};
    cmd().MINewLogClick();
    ASSERT_EQ(host->logs.arrays().count(TLogDay::Today), 1);
    EXPECT_EQ(host->session.NextToPlay, -1);
    EXPECT_EQ(fixtures::readFile(file), dayLog()); // the file itself is left as it is
}

TEST_F(OpenCommands, TheInventoryFollowsTheStation) {
    ASSERT_TRUE(writeFile(home.logFile("030524S1.LOG"), dayLog()));
    dialogs.answers = {mrNo};
    makeStations(false);
    // Leftovers of an earlier station's inventory. A station without one must clear the name, the
    // flag, the array and the view, and the totals then fall back to the log times.
    host->session.InvFileName = "old";
    host->session.InventoryAvailable = true;
    host->logs.arrays().setInventory(std::make_unique<formats::TRiboInvArray>());
    int cleared = 0;
    host->logs.hooks().clearInventoryView = [&] { ++cleared; };
    cmd().pDoOpenLogFile();
    EXPECT_FALSE(host->logs.arrays().inventory());
    EXPECT_EQ(host->session.InvFileName, "");
    EXPECT_FALSE(host->session.InventoryAvailable);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(host->panelText(spMessage), "Time totals estimated from the log times.");

    // The program's own inventory, whatever the station says.
    writeSettings("[Params]\r\nGenLocalInv=True\r\n");
    makeStations(false);
    ASSERT_TRUE(writeInventory(home.file("RBINVCV.DAT"), {invRec("7001", "OWN", 100, kDay, kDay)}));
    // The fix-up in the first open left the log modified, so this No answers the question about
    // saving it.
    dialogs.answers = {mrNo};
    cmd().pDoOpenLogFile();
    ASSERT_TRUE(host->logs.arrays().inventory());
    // Cart 7001 is only in the program's own file; the station's file holds 1001. This shows which
    // of the two was loaded.
    EXPECT_EQ(host->logs.arrays().inventory()->at(0).cartText(), "7001");
    EXPECT_TRUE(host->session.InventoryAvailable);
}
