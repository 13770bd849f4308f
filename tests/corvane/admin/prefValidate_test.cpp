/*
 * Checks the rules that decide whether preference values may be saved, by calling the check
 * functions directly with plain values. The functions return the page that needs attention, or
 * None when the values may pass, and put their questions and errors through dialogs.
 * admintest::Dialogs answers those dialogs from its answerYes flag and records the texts, so a
 * case can compare the result and the exact wording together. The COM port test works on the
 * chooser instead, first with prepared answers and then with a dialog service of its own that
 * captures the request.
 */
#include "corvane/admin/prefValidate.h"

#include "common/programFolder.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/pvIniFile.h"
#include "corvane/admin/adminTestDialogs.h"
#include "corvane/admin/prefStations.h"

#include <gtest/gtest.h>

using namespace admin;

// The numbers clash only while the flag between them is true: 3, true, 3 is refused with one
// message, whereas 3, false, 3 and 2, true, 3 both pass.
TEST(PrefsValidate, SwitcherAndControlPort) {
    admintest::Dialogs dialogs;
    EXPECT_EQ(fCheckControlPort(3, true, 3), TPrefsPage::General);
    EXPECT_EQ(dialogs.messages,
              QStringList{
                  "General: The Audio Switcher COM Port and External\r\nControl COM Port cannot be the same. "
                  "[ COM 3 ]"});
    EXPECT_EQ(fCheckControlPort(3, false, 3), TPrefsPage::None);
    EXPECT_EQ(fCheckControlPort(2, true, 3), TPrefsPage::None);
}

TEST(PrefsValidate, AudioRows) {
    testsupport::ProgramFolder home;
    // The folder "none" is not created, so audio passes the existence check and missing fails it.
    // Upper-casing either path still counts as the same folder, which shows that the comparison
    // ignores case.
    const QString audio = home.path(), missing = home.filePath("none");
    const struct {
        TAudioRows rows;
        // The answer to an "OK to continue?" question. It cannot lift a plain error: the first
        // case answers Yes and is still sent back to the page.
        bool yes;
        TPrefsPage page;
        const char* message;
        // The row at fault, reported through the out parameter; None goes with a page of None.
        TAudioRow row;
    } cases[] = {
        {{true, "", "", 5391, 6001},
         true,
         TPrefsPage::AudioProperties,
         "Audio Properties: You must select an Audio Path when\r\nGenerate and Use Local Inventory is "
         "enabled.",
         TAudioRow::AudioPath},
        {{false, "", "", 5391, 6001}, true, TPrefsPage::None, "", TAudioRow::None},
        {{true, missing, "", 5391, 6001},
         false,
         TPrefsPage::AudioProperties,
         "Audio Properties: The Audio Path does not exist.\r\nOK to continue?",
         TAudioRow::AudioPath},
        {{true, missing, "", 5391, 6001},
         true,
         TPrefsPage::None,
         "Audio Properties: The Audio Path does not exist.\r\nOK to continue?",
         TAudioRow::None},
        {{false, audio, audio.toUpper(), 5391, 6001},
         true,
         TPrefsPage::AudioProperties,
         "Audio Properties: The Audio Path and Backup Audio Path\r\ncannot be the same.",
         TAudioRow::BackupPath},
        {{false, audio, missing, 5391, 6001},
         false,
         TPrefsPage::AudioProperties,
         "Audio Properties: The Backup Audio Path does not exist.\r\nOK to continue?",
         TAudioRow::BackupPath},
        {{false, audio, "", 5391, 5391},
         true,
         TPrefsPage::AudioProperties,
         "Audio Properties: The Listen Port and File Transfer Port\r\nvalues must be different.",
         TAudioRow::ListenPort},
        // The audio path answered Yes, then refused beside its backup: the backup's row.
        {{true, missing, missing.toUpper(), 5391, 6001},
         true,
         TPrefsPage::AudioProperties,
         "Audio Properties: The Audio Path does not exist.\r\nOK to continue?|"
         "Audio Properties: The Audio Path and Backup Audio Path\r\ncannot be the same.",
         TAudioRow::BackupPath},
    };
    for (const auto& c : cases) {
        admintest::Dialogs dialogs;
        dialogs.answerYes = c.yes;
        // Starting from a value other than None proves that a passing check writes None itself.
        TAudioRow row = TAudioRow::ListenPort;
        EXPECT_EQ(fCheckAudioRows(c.rows, &row), c.page) << c.message;
        EXPECT_EQ(row, c.row) << c.message;
        // Joining with a bar lets one string hold the case that raises two messages in turn, and
        // their order is compared too.
        EXPECT_EQ(dialogs.messages.join('|'), c.message);
    }
}

TEST(PrefsValidate, DefaultStation) {
    settings::TGeneralDataSet none, two;
    two.Add({"{A}", "Alpha"});
    two.Add({"{B}", "Beta"});
    const struct {
        // A pointer, so that several cases can share the two sets built above.
        settings::TGeneralDataSet* stations;
        QString guid;
        // Yes has opposite effects here. With no stations it accepts the state and passes; with no
        // default assigned it means the user wants to assign one, so the Stations page comes back
        // with a second message, while No passes.
        bool yes;
        TPrefsPage page;
        QStringList messages;
    } cases[] = {
        {&none, "", false, TPrefsPage::Stations, {"Stations: No Stations are defined.\r\nOK to continue?"}},
        {&none, "", true, TPrefsPage::None, {"Stations: No Stations are defined.\r\nOK to continue?"}},
        {&two, "{B}", true, TPrefsPage::None, {}},
        {&two,
         "{Z}",
         true,
         TPrefsPage::Stations,
         {"Stations: The assigned default station does not exist.\r\n[ Gone ]\r\nSelect a new Default "
          "Station."}},
        {&two,
         kZeroGUID,
         true,
         TPrefsPage::Stations,
         {"Stations: No default station is assigned.\r\nDo you want to assign one?",
          "Select the station, then click [Set Default Station] button."}},
        {&two,
         "",
         false,
         TPrefsPage::None,
         {"Stations: No default station is assigned.\r\nDo you want to assign one?"}},
    };
    for (const auto& c : cases) {
        admintest::Dialogs dialogs;
        dialogs.answerYes = c.yes;
        TStationsPage page;
        page.defaultGUID = c.guid;
        // The name shows up only in the message for {Z}, whose GUID is not in the set; the lookup
        // goes by GUID, and the name merely tells the user what was lost.
        page.defaultName = "Gone";
        EXPECT_EQ(fCheckDefaultStation(*c.stations, page), c.page) << c.guid.toStdString();
        EXPECT_EQ(dialogs.messages, c.messages);
    }
}

TEST(PrefsValidate, ComPortChoice) {
    testsupport::ProgramFolder home;
    const QString ini = home.filePath("Corvane.ini");
    // Gives COM2 a device of its own. Ports without an entry fall back to /dev/ttyS with the
    // number less one, so COM1 shows ttyS0 and COM8 shows ttyS7.
    settings::TpvIniFile(ini).WriteString("SerialPorts", "COM2", "/dev/ttyUSB7");
    const struct {
        const char* answer;
        int chosen;
    } cases[] = {{"2", 2}, {"COM8 - /dev/ttyS7", 8}, {"Cancel", 4}};
    // The call starts from port 4. A bare number or a whole item text yields its port, and Cancel
    // gives back the 4 that was passed in.
    for (const auto& c : cases) {
        uitest::Answers answers({{"Select COM Port", c.answer}});
        EXPECT_EQ(pSelectComPort(4, ini), c.chosen) << c.answer;
        ASSERT_EQ(answers.seen.size(), 1);
    }
    platform::ChoiceRequest seenItems;
    // Copies the request before turning it down, so that the offered items and the preselection
    // can be examined after the call.
    struct Capture : platform::HeadlessDialogService {
        platform::ChoiceRequest* into;
        bool chooseItem(platform::ChoiceRequest& r) override {
            *into = r;
            // False counts as a cancelled choice, which is why the call below returns its starting
            // port 3.
            return false;
        }
    } capture;
    capture.into = &seenItems;
    platform::setDialogService(&capture);
    EXPECT_EQ(pSelectComPort(3, ini), 3);
    // The service is a local object registered by address, so it has to be taken out before the
    // test ends.
    platform::setDialogService(nullptr);
    // A fatal check, because the items are indexed right after it.
    ASSERT_EQ(seenItems.items.size(), 8);
    EXPECT_TRUE(seenItems.items[1].startsWith("COM2 - /dev/ttyUSB7"));
    EXPECT_TRUE(seenItems.items[0].startsWith("COM1 - /dev/ttyS0"));
    // The selection is a zero-based index: COM3 is item 2.
    EXPECT_EQ(seenItems.selected, 2);
}
