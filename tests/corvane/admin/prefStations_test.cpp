/*
 * Exercises the logic behind a station settings page: turning typed text into a station number,
 * checking a record before it is posted, and keeping the default station right through renames,
 * inserts and deletes. Records live in a TGeneralDataSet that each test fills itself and passes to
 * the page, while the page holds the default and running station GUIDs. Message boxes are answered
 * and recorded by a Dialogs object, so both the wording and the effect of a Yes or No can be
 * compared. The last test is one running sequence in which each step depends on the records left
 * by the previous one.
 */
#include "corvane/admin/prefStations.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/programFolder.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/stations.h"
#include "corvane/admin/adminTestDialogs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace admin;
using settings::TGeneralDataSet;

namespace {

QStringList names(const TGeneralDataSet& s) {
    QStringList out;
    for (int i = 0; i < s.Count(); ++i)
        out << s.GetRecord(i)->text(settings::stnName);
    return out;
}

} // namespace

// Valid input is one or two letters or digits after trimming, and comes back in upper case: " 1x "
// gives "1X". Three characters or a hyphen give an empty string instead of a shortened number.
TEST(StationsPage, StationNumbers) {
    const struct {
        const char* typed;
        const char* number;
    } cases[] = {{"a", "A"}, {"b7", "B7"}, {"9", "9"}, {" 1x ", "1X"},
                 {"", ""},   {"abc", ""},  {"-1", ""}, {"1-", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(stationNumberFromText(c.typed), c.number) << c.typed;
}

TEST(StationsPage, ChecksBeforeAPostInOrder) {
    admintest::AppFirst app;
    testsupport::ProgramFolder home;
    const QString logs = home.path();
    const QString inv = home.filePath("RBINVCV.DAT");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The file only has to exist for the inventory check to pass.
    QFile(inv).open(QIODevice::WriteOnly);
    // The first four rows and the blank inventory file answer Yes and still do not post, so those
    // messages cannot be overridden. An invalid log path is only a warning: No stops with focus on
    // the path, Yes posts with focus -1. The final row shows that a missing inventory file is
    // ignored when the inventory is not in use.
    const struct {
        QVariantList row; // name, call letters, number, log path, use inventory, inventory file
        bool yes;
        bool posts;
        int focus;
        QString message;
    } cases[] = {
        {{"", "", "", "", false, ""},
         true,
         false,
         settings::stnName,
         "Stations: You must enter a Station Name value."},
        {{"KXYZ", "", "1", logs, false, ""},
         true,
         false,
         settings::stnID,
         "Stations: You must enter Call Letters."},
        {{"KXYZ", "KXYZ-FM", "", logs, false, ""},
         true,
         false,
         settings::stnNo,
         "Stations: You must enter a Station Number."},
        {{"KXYZ", "KXYZ-FM", "1", "", false, ""},
         true,
         false,
         settings::stnLogPath,
         "Stations: You must enter a Log Path."},
        {{"KXYZ", "KXYZ-FM", "1", logs + "/none", false, ""},
         false,
         false,
         settings::stnLogPath,
         "Stations: The Log Path is invalid.\r\nOK to Continue?"},
        {{"KXYZ", "KXYZ-FM", "1", logs + "/none", false, ""},
         true,
         true,
         -1,
         "Stations: The Log Path is invalid.\r\nOK to Continue?"},
        {{"KXYZ", "KXYZ-FM", "1", logs, true, ""},
         true,
         false,
         settings::stnInvFile,
         "Stations: You must select an inventory file when using\r\nan External Inventory."},
        {{"KXYZ", "KXYZ-FM", "1", logs, true, inv + ".gone"},
         false,
         false,
         settings::stnInvFile,
         "Stations: The selected inventory file does not exist.\r\nOK to continue?"},
        {{"KXYZ", "KXYZ-FM", "1", logs, true, inv}, false, true, -1, ""},
        {{"KXYZ", "KXYZ-FM", "1", logs, false, inv + ".gone"}, false, true, -1, ""},
    };
    for (const auto& c : cases) {
        admintest::Dialogs dialogs;
        dialogs.answerYes = c.yes;
        TGeneralDataSet stations;
        stations.Add(QVariantList{"{GUID}"} + c.row);
        TStationsPage page;
        // Starts at -2, a value no row expects, so a check that left focus unset would fail even
        // where -1 is expected.
        int focus = -2;
        EXPECT_EQ(page.checkStation(*stations.GetRecord(0), focus), c.posts) << c.message.toStdString();
        EXPECT_EQ(focus, c.focus) << c.message.toStdString();
        // Joining the messages also proves that checking stops at the first problem, since a
        // second message would add a '|' to the text.
        EXPECT_EQ(dialogs.messages.join('|'), c.message);
    }
}

TEST(StationsPage, DefaultStationFollowsARenameAndADelete) {
    admintest::AppFirst app;
    testsupport::ProgramFolder home;
    eventlog::SetLogDetailLevel(0);
    TGeneralDataSet stations;
    TStationsPage page;
    stations.Add({"{A}", "beta", "B", "1", "", false, ""});
    stations.Add({"{B}", "Alpha", "A", "2", "", false, ""});
    stations.Add({"{C}", "gamma", "G", "3", "", false, ""});
    page.runningGUID = "{C}";
    // A running station does not count as the default: {C} is running here, yet nothing is
    // assigned.
    EXPECT_EQ(page.defaultStationLabel(), "Default Station: NOT ASSIGNED");
    page.setDefaultStation(stations, 0);
    EXPECT_TRUE(page.modified);
    EXPECT_EQ(page.defaultStationLabel(), "Default Station: beta");

    stations.GetRecord(0)->setValue(settings::stnName, "Delta");
    // Posting re-sorts the list by name, so the renamed record moves from index 0 to 1 and the
    // caller must use the returned index from here on.
    const int at = page.stationPosted(stations, 0);
    EXPECT_EQ(names(stations), (QStringList{"Alpha", "Delta", "gamma"}));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(page.defaultStationLabel(), "Default Station: Delta");

    const int inserted = page.insertStation(stations);
    EXPECT_EQ(stations.GetRecord(inserted)->text(settings::stnName), kNewStationName);
    EXPECT_TRUE(stations.GetRecord(inserted)->text(settings::stnGUID).startsWith("{"));
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(stations.GetRecord(inserted)->text(settings::stnGUID).size(), 38);

    // Order matters: the two refused deletes leave their records in place, so Delta can be asked
    // about again in the last row. Alpha is neither default nor running and gets the plain
    // question.
    const struct {
        QString name;
        bool yes;
        bool deleted;
        QString question;
    } cases[] = {
        {"Delta", false, false, "You are about to delete the Default Station."},
        {"gamma", false, false, "You are about to delete the station Corvane 2 is currently running."},
        {"Alpha", true, true, "Delete record?"},
        {"Delta", true, true, "You are about to delete the Default Station."},
    };
    for (const auto& c : cases) {
        admintest::Dialogs dialogs;
        dialogs.answerYes = c.yes;
        // Looked up by name on every pass because earlier deletes shift the indexes; a missing
        // name gives -1 and stops the test before it is used.
        const int index = int(names(stations).indexOf(c.name));
        ASSERT_GE(index, 0);
        EXPECT_EQ(page.deleteStation(stations, index), c.deleted) << c.name.toStdString();
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(c.question)) << dialogs.messages[0].toStdString();
        EXPECT_EQ(names(stations).contains(c.name), !c.deleted);
    }
    EXPECT_EQ(page.defaultStationLabel(), "Default Station: NOT ASSIGNED");
    EXPECT_EQ(page.defaultGUID, kZeroGUID);
}
