// Loading the day logs and the inventory into the main window, the status of the log buttons and
// the log panel, and the hour list.
#include "common/ui/pvUtils.h"
#include "corvane/logedit/logFileNames.h"
#include "logViewTest.h"

#include <QFileInfo>
#include <QListView>

using namespace logedit;
using namespace logfix;

namespace {

class MainLogs : public LogViewTest {};

} // namespace

TEST_F(MainLogs, LoadingALogFillsItsArrayTrackAndGrid) {
    home.startEventLog(3);
    host->directiveChange = true;
    int lookups = 0;
    // Takes the place of the real lookup. It counts the calls and changes a title, so that the
    // test can see the loaded array is the one passed and the grid shows the change.
    host->logs.hooks().musicLookup = [&](formats::TRiboLogArray& log, int from) {
        ++lookups;
        EXPECT_EQ(from, 1);
        log[3].setTitleText("Looked Up");
    };
    const QString file = loadFixture();
    const formats::TRiboLogArray* log = host->logs.arrays().today();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 14u);
    // IDs run on from a base: with the date in this file name it is 500000, so record 13 gets
    // 500013 and 500014 is the next one free.
    for (size_t i = 0; i < log->size(); ++i)
        EXPECT_EQ((*log)[i].RecordID, 500000 + int(i));
    const auto& track = host->session.track(TLogDay::Today);
    EXPECT_EQ(track.nextRecordID, 500014);
    platform::TDateTime stamp = 0;
    ASSERT_TRUE(ui::pvGetFileDate(file, stamp));
    // The stamp kept in the track is the file's own date, read here a second time and
    // independently.
    EXPECT_EQ(track.fileStamp, stamp);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(cell(3, lcTitle), "Looked Up");
    // One row less than the 14 records: the information record has no row.
    EXPECT_EQ(grid().rowCount(), 13);
    EXPECT_TRUE(grid().gridEnabled());
    // Each follow-up of a load runs once. The load of tomorrow's log below must leave the
    // directive count at 1.
    EXPECT_EQ(host->directiveUpdates, 1);
    EXPECT_EQ(host->eventThreadUpdates, 1);
    EXPECT_EQ(host->menuUpdates, 1);

    // Tomorrow's log: its own track, no directive update.
    const QString tomorrow =
        loadFixture(TLogDay::Tomorrow, dayLog(), "ZZLOG.LOG"); // no date: IDs from 3200000
    // The base 3200000 is far above the 500000 of today's log, so the two logs do not share IDs.
    EXPECT_EQ(host->logs.arrays().tomorrow()->at(2).RecordID, 3200002);
    EXPECT_EQ(host->session.track(TLogDay::Tomorrow).nextRecordID, 3200014);
    EXPECT_EQ(host->directiveUpdates, 1);
    EXPECT_EQ(lookups, 2);

    // The texts name the day as Main or Tomorrow on opening, but as Main or Alternate for the
    // lookup.
    const QString text = home.eventLogText();
    for (const QString& expected :
         {"[fLoadLog  ] Main - Log opened. [ " + file + " ] Stamp: " + platform::DateTimeToStr(stamp),
          QStringLiteral("[fLoadLog  ] Starting music database lookup. [Main]"),
          QStringLiteral("[fLoadLog  ] Finished music database lookup. [Main]"),
          "[fLoadLog  ] Tomorrow - Log opened. [ " + tomorrow + " ] Stamp: ",
          QStringLiteral("[fLoadLog  ] Starting music database lookup. [Alternate]")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

TEST_F(MainLogs, ALogFileIsFoundWithoutRegardToCase) {
    // On disk the name is in lower case while the load asks for upper case. On a file system that
    // tells them apart, the plain name would not be found.
    const QString file = home.logFile("030524s1.log");
    ASSERT_TRUE(writeFile(file, dayLog()));
    EXPECT_TRUE(host->logs.fLoadLog(TLogDay::Today, home.logFile("030524S1.LOG")));
    EXPECT_EQ(host->logs.arrays().count(TLogDay::Today), 14);
}

// A log that cannot be loaded changes nothing of the log in place: its records, its track, its
// grid and Next-To-Play stay as they were.
TEST_F(MainLogs, AMissingOrCorruptLogLeavesTheCurrentLog) {
    loadFixture();
    TLogSessionState& s = host->session;
    s.NextToPlay = 6;
    s.track(TLogDay::Today).loaded = true;
    // Copies, not references: the loads below work on the same track and array, and a reference
    // would change along with them.
    const TLogSessionState::Track before = s.track(TLogDay::Today);
    const formats::TRiboLogArray records = *host->logs.arrays().today();
    home.startEventLog(0);

    const QString missing = home.logFile("030624S1.LOG");
    const QString corrupt = home.logFile("030724S1.LOG");
    ASSERT_TRUE(writeFile(corrupt, QByteArray("C0600:00100", 11))); // shorter than one line
    const QString unknown = home.logFile("030824S1.LOG");
    // Both lines have the full length but types that no record has. All are left out, and a file
    // that yields no record counts as a failed load.
    ASSERT_TRUE(writeFile(unknown, line('Q', "0600", "NOTHING OF A LOG") + line('Z', "0601", "")));
    // The state is compared after every file, so damage done by one failure cannot be hidden by
    // the next.
    for (const QString& f : {missing, corrupt, unknown}) {
        EXPECT_FALSE(host->logs.fLoadLog(TLogDay::Today, f)) << f.toStdString();
        EXPECT_EQ(*host->logs.arrays().today(), records);
        const auto& t = s.track(TLogDay::Today);
        EXPECT_EQ(t.fileStamp, before.fileStamp);
        EXPECT_EQ(t.nextRecordID, before.nextRecordID);
        EXPECT_TRUE(t.loaded);
        EXPECT_EQ(s.NextToPlay, 6);
        // The grid still shows the old log: 13 rows, with cart 1001 in record 3.
        EXPECT_EQ(grid().rowCount(), 13);
        EXPECT_EQ(cell(3, lcCartNo), "1001");
    }
    EXPECT_EQ(host->directiveUpdates, 1); // only the first, good load

    const QString text = home.eventLogText();
    EXPECT_FALSE(text.contains("unable to open log. [ " + missing)); // a missing file is only a false result
    EXPECT_TRUE(text.contains("[fLoadLog  ] Main - unable to open log. [ " + corrupt + " ]"));
    EXPECT_TRUE(text.contains("[fLoadLog  ] Main - unable to open log. [ " + unknown + " ]"));
    EXPECT_TRUE(text.contains("is shorter than one log line. [fLoadLogFile]"));
}

TEST_F(MainLogs, LinesOfUnknownKindAreLeftOutAndReported) {
    QByteArray bytes = dayLog();
    bytes.insert(69 * 3, line('X', "0600", "A LINE OF NO KIND"));
    loadFixture(TLogDay::Today, bytes);
    // The line is dropped without leaving a gap: the count stays 14 and cart 1001 is still record
    // 3.
    EXPECT_EQ(host->logs.arrays().count(TLogDay::Today), 14);
    ASSERT_EQ(host->logs.lastLoadErrors().size(), 1);
    EXPECT_TRUE(host->logs.lastLoadErrors()[0].startsWith("Line 4: \"X0600A LINE OF NO KIND"));
    EXPECT_EQ(cell(3, lcCartNo), "1001");
}

// The three outcomes in turn: a good file replaces the inventory, a missing one keeps it, and a
// file without a record frees it.
TEST_F(MainLogs, InventoryLoading) {
    home.startEventLog(0);
    const QString file = home.file("RBINVS1.DAT");
    // Written out of order: the load sorts by cart number.
    ASSERT_TRUE(
        writeInventory(file, {invRec("2001", "B", 100, kDay, kDay), invRec("1001", "A", 3050, kDay, kDay),
                              invRec("1500", "C", 100, kDay, kDay)}));
    EXPECT_TRUE(host->logs.fLoadInv(file, false));
    const formats::TRiboInvArray* inv = host->logs.arrays().inventory();
    ASSERT_TRUE(inv);
    ASSERT_EQ(inv->size(), 3u);
    // The order matters beyond display: lengths are found by a binary search over the cart
    // numbers.
    EXPECT_EQ((*inv)[0].cartText(), "1001");
    EXPECT_EQ((*inv)[2].cartText(), "2001");
    // 3050 hundredths are 30.5 seconds and go to the even 30.
    EXPECT_EQ(host->logs.fGetInvCartLength("1001"), 30);
    EXPECT_EQ(host->session.InvFileName, file);
    EXPECT_GT(host->session.InvFileDate, 0);
    EXPECT_EQ(host->panelText(spInventoryCount), "Inventory: 3");
    EXPECT_TRUE(host->panelText(spMessage).startsWith("Inventory refreshed: "));

    // A missing file says so and keeps the inventory loaded.
    const QString missing = home.file("RBINVXX.DAT");
    EXPECT_FALSE(host->logs.fLoadInv(missing, true));
    ASSERT_TRUE(host->logs.arrays().inventory());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message, "Inventory file: " + missing + " does not exist.");
    EXPECT_EQ(dialogs.questions[0].type, platform::MsgDlgType::mtInformation);
    EXPECT_EQ(dialogs.questions[0].owner, static_cast<QObject*>(host.get())); // over the main window
    // The notice closes by itself after three seconds, so a load that runs unattended is not held
    // up by it.
    EXPECT_EQ(dialogs.questions[0].timeoutMs, 3000);

    // A file that holds no record frees it.
    const QString broken = home.file("RBINVBR.DAT");
    // 20 bytes are too few for a record. Unlike the missing file above, this one was there to be
    // read, and the old inventory does not survive it.
    ASSERT_TRUE(writeFile(broken, QByteArray(20, 'x')));
    EXPECT_FALSE(host->logs.fLoadInv(broken, true));
    EXPECT_FALSE(host->logs.arrays().inventory());
    // Without an inventory the length is 0, the same as for an unknown cart.
    EXPECT_EQ(host->logs.fGetInvCartLength("1001"), 0);

    const QString text = home.eventLogText();
    EXPECT_TRUE(text.contains("[Corvane 2 ] fLoadInv: Inventory file loaded. [ " + file + " ]"));
    EXPECT_TRUE(text.contains("[Corvane 2 ] fLoadInv: Inventory file does not exist. [ " + missing + " ]"));
    EXPECT_TRUE(text.contains("[Corvane 2 ] fLoadInv: Unable to load inventory file. [ " + broken + " ]"));
}

TEST_F(MainLogs, TheProgramsOwnInventoryReplacesTheStationsUnlessChosen) {
    // Written before anything is loaded, as this call replaces the host window.
    writeSettings("[Params]\r\nGenLocalInv=True\r\n");
    ASSERT_TRUE(writeInventory(home.file("rbinvcv.dat"), {invRec("7001", "OWN", 100, kDay, kDay)}));
    const QString station = home.file("RBINVS1.DAT");
    ASSERT_TRUE(writeInventory(station, {invRec("1001", "STATION", 100, kDay, kDay)}));

    // With GenLocalInv on, false lets the program's own rbinvcv.dat take the place of the file
    // named. True, as used further down, insists on the named file.
    EXPECT_TRUE(host->logs.fLoadInv(station, false));
    EXPECT_EQ(host->logs.arrays().inventory()->at(0).cartText(), "7001");
    EXPECT_EQ(QFileInfo(host->session.InvFileName).fileName(), "rbinvcv.dat");
    EXPECT_TRUE(host->logs.fLoadInv(station, true));
    EXPECT_EQ(host->logs.arrays().inventory()->at(0).cartText(), "1001");

    // The inventory view's "Load Inventory": the chosen file, always.
    int refills = 0;
    // Counts how often the inventory view is told to fill itself again.
    host->logs.hooks().loadInventoryView = [&] { ++refills; };
    host->logs.hooks().chooseInventoryFile = [&] { return home.file("rbinvcv.dat"); };
    host->logs.LoadInventory1Click();
    EXPECT_EQ(host->logs.arrays().inventory()->at(0).cartText(), "7001");
    EXPECT_TRUE(host->session.InventoryAvailable);
    EXPECT_EQ(refills, 1);
    // Choosing a file that does not exist ends with no inventory and the flag off. A direct load
    // of a missing file would have kept the old one.
    host->logs.hooks().chooseInventoryFile = [&] { return home.file("RBINVNO.DAT"); };
    host->logs.LoadInventory1Click();
    EXPECT_FALSE(host->logs.arrays().inventory());
    EXPECT_FALSE(host->session.InventoryAvailable);
    host->logs.hooks().chooseInventoryFile = [] { return QString(); }; // Cancel
    // Set by hand, since the failed choice before turned it off. A cancelled choice returns an
    // empty name and must leave the flag alone.
    host->session.InventoryAvailable = true;
    host->logs.LoadInventory1Click();
    EXPECT_TRUE(host->session.InventoryAvailable);
}

TEST_F(MainLogs, AVoiceTrackModificationFileIsWarnedAbout) {
    home.startEventLog(0);
    const QString log = home.logFile("030524S1.LOG");
    // No modification file yet, so the check stays silent.
    host->logs.pChkForModFile(log);
    EXPECT_TRUE(dialogs.questions.empty());
    // The extension is in lower case here, while the name the check derives ends in ".MOD": this
    // file too is found without regard to case.
    ASSERT_TRUE(writeFile(home.logFile("030524S1.mod"), "x"));
    host->logs.pChkForModFile(log);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message,
              "There is a Vantrell voice track modification file for this log.\r\n"
              "Editing this log may invalidate the voice track modifications.");
    EXPECT_EQ(dialogs.questions[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_TRUE(
        home.eventLogText().contains("[pChkForModFile] Vantrell .MOD file detected for log " + log + "."));
    // The extension is looked for in the file name only. The dot in the folder "b.c" must not be
    // taken for its start, so ".MOD" is added at the end.
    EXPECT_EQ(fModFileName("/a/b.c/LOG"), "/a/b.c/LOG.MOD");
}

TEST_F(MainLogs, HourListAndLogCount) {
    QByteArray bytes = dayLog();
    // 1200 carts of 60 seconds fill hour 8 with 72000 seconds, 20 hours. They also bring the log
    // to 14 + 1200 = 1214 records, enough for the count to show its thousands separator.
    for (int i = 0; i < 1200; ++i)
        bytes += cart("0800", "00", "5001", "FILLER", "00100");
    loadFixture(TLogDay::Today, bytes);
    host->logs.pGetHourTotals(TLogDay::Today);
    THourTotalsModel& hours = host->logs.hourTotals();
    ASSERT_EQ(hours.rowCount(), 24);
    EXPECT_EQ(hours.data(hours.index(6)).toString(), " 06 - 00:06:15"); // 30 + 60 + 210 + 45 + 30
    EXPECT_EQ(hours.data(hours.index(7)).toString(), " 07 - 00:05:00");
    EXPECT_EQ(hours.data(hours.index(8)).toString(), " 08 - 20:00:00");
    // The user role gives the bare seconds, without the text around them.
    EXPECT_EQ(hours.data(hours.index(8), Qt::UserRole).toInt(), 72000);
    // An hour with far more than an hour of material is shown in red. Hour 6, with little over six
    // minutes, returns no colour, which leaves the view its default.
    EXPECT_EQ(hours.data(hours.index(8), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(hours.data(hours.index(6), Qt::ForegroundRole).isValid());
    EXPECT_EQ(hours.data(hours.index(0)).toString(), " 00 - 00:00:00");
    EXPECT_EQ(host->panelText(spLogCount), "Log: 1,214");
    // The page shows this same model object, so filling it is all that is needed to refresh the
    // list.
    EXPECT_EQ(host->pages->hourList()->model(), &hours);

    // Tomorrow has no log: empty hours, no count.
    host->logs.pGetHourTotals(TLogDay::Tomorrow);
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(hours.data(hours.index(h), Qt::UserRole).toInt(), 0);
    // Without a log the panel is emptied; it does not show a count of 0.
    EXPECT_EQ(host->panelText(spLogCount), "");
}

// The steps build on each other: each changes one or two things of the session and compares all
// five buttons again. Their order therefore matters.
TEST_F(MainLogs, StatusLedAndLogButtonsByModeAndTab) {
    TLogSessionState& s = host->session;
    using B = TLogButton;
    // Updates first, then writes one digit per button, in the order print, validate, save, jump to
    // now playing, jump to current time. "10001" means that printing and the jump to the current
    // time are enabled.
    auto buttons = [&] {
        host->logs.pUpdateStatusLED();
        QString b;
        for (B x : {B::PrintLog, B::ValidateLog, B::SaveLog, B::JumpNowPlaying, B::JumpCurrentTime})
            b += host->buttonEnabled(x) ? '1' : '0';
        return b;
    };
    // Emergency mode, no log at all; with a modified flag only.
    s.OpMode = omEmergency;
    EXPECT_EQ(buttons(), "00000");
    EXPECT_EQ(host->panelText(spLogState), "No log loaded");
    EXPECT_EQ(host->images[spLogState], 0);
    s.track(TLogDay::Today).modified = true;
    // In Emergency mode the modified flag does not enable saving while no log is there.
    EXPECT_EQ(buttons(), "00000");
    s.OpMode = omLive;
    EXPECT_EQ(buttons(), "00100"); // outside Emergency, Save Log follows the flag without a log

    loadFixture();
    s.track(TLogDay::Today).loaded = true;
    s.track(TLogDay::Today).modified = false;
    // Validation is off for want of an inventory, saving because nothing was modified, and the
    // jump to now playing because no record has been active.
    EXPECT_EQ(buttons(), "10001");
    EXPECT_EQ(host->panelText(spLogState), "Log is not modified");
    EXPECT_EQ(host->images[spLogState], 1);
    formats::TRiboInvArray inv = {invRec("1001", "A", 100, kDay, kDay)};
    // An inventory is what validation was waiting for. Together with the active record and the
    // modified flag set below, it turns on the three buttons that were off.
    host->logs.arrays().setInventory(std::make_unique<formats::TRiboInvArray>(inv));
    host->lastActive = 4;
    s.track(TLogDay::Today).modified = true;
    EXPECT_EQ(buttons(), "11111");
    EXPECT_EQ(host->panelText(spLogState), "Log has been modified - Click to Save");
    EXPECT_EQ(host->images[spLogState], 2);
    // The log has records 0 to 13. Index 0 is the information record and 14 is one past the end,
    // so neither is a line to jump to; only the fourth digit drops.
    for (int idx : {0, 14}) {
        host->lastActive = idx;
        EXPECT_EQ(buttons(), "11101") << idx;
    }

    // The Tomorrow tab: tomorrow's log, no jumps.
    host->pages->showTab(TLogDay::Tomorrow);
    EXPECT_EQ(buttons(), "00000");
    EXPECT_EQ(host->panelText(spLogState), "No tomorrow log loaded");
    loadFixture(TLogDay::Tomorrow);
    s.track(TLogDay::Tomorrow).loaded = true;
    s.track(TLogDay::Tomorrow).modified = true;
    // Both jumps stay off on this tab, although the same inventory serves tomorrow's log and its
    // print, validate and save buttons.
    EXPECT_EQ(buttons(), "11100");
    EXPECT_EQ(host->panelText(spLogState), "Tomorrow log has been modified - Click to Save");
    s.track(TLogDay::Tomorrow).modified = false;
    EXPECT_EQ(buttons(), "11000");
    EXPECT_EQ(host->panelText(spLogState), "Tomorrow log is not modified");
    // Emergency mode always shows today's log.
    s.OpMode = omEmergency;
    // The Tomorrow tab is still showing, but the buttons follow today's modified log. The fourth
    // digit is 0 because the last active index is still 14.
    EXPECT_EQ(buttons(), "11101");
    EXPECT_EQ(host->panelText(spLogState), "Log has been modified - Click to Save");
    // A mode outside 0-3 changes nothing.
    s.OpMode = 4;
    // With the flag cleared, a real update would turn Save off and change the text. That both stay
    // shows that nothing was updated.
    s.track(TLogDay::Today).modified = false;
    EXPECT_EQ(buttons(), "11101");
    EXPECT_EQ(host->panelText(spLogState), "Log has been modified - Click to Save");
}
