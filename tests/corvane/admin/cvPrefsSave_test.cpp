/*
 * Checks how the preferences are saved to two settings files: the engine's, which repeats a few
 * values in the form the engine reads, and the program's own. Values are first set in memory,
 * pWriteEngineMirror placing the engine's share, and reach the disk when the files are updated.
 * pWritePrefsFiles writes the engine's file before the main one and stops if that fails, so the
 * main file never gets ahead of it. The outcome is handed back in a state object whose Tag and
 * Modified fields tell the window whether the save counts.
 */
#include "corvane/admin/cvPrefsSave.h"

#include "common/formats/logFixtures.h"
#include "common/programFolder.h"
#include "common/settings/pvIniFile.h"
#include "corvane/admin/adminTestDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace admin;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

} // namespace

// The expected text is compared as a whole, so it fixes the order of the keys as well: known keys
// keep their place, new ones follow them, and a blank line stands before the next section.
TEST(PrefsSave, EngineMirrorKeysAreWrittenAsTheEngineReadsThem) {
    testsupport::ProgramFolder home;
    const QString durnell = home.filePath("Durnell.ini");
    ASSERT_TRUE(writeFile(durnell, "[Params]\r\nTarnAudioDir2=/keep\r\nOther=1\r\n"));
    // Booleans go out as 1 and 0, not as words. An empty backup path does not overwrite the
    // engine's own value, so /keep stays, while a path that is given replaces it in place.
    const struct {
        bool enforce;
        QString backup;
        QByteArray expected;
    } cases[] = {
        {true, "",
         "[Params]\r\nTarnAudioDir2=/keep\r\nOther=1\r\nAppLogMaxDays=14\r\nEnforceCartDates=1\r\n"
         "TarnAudioDir=/audio\r\nOutPutDevice=-1\r\nOutPutDevice2=0\r\nOutPutDevice3=2\r\n\r\n"
         "[TCPIP]\r\nIPAddress=127.0.0.1\r\nListenPort=5001\r\nXfrPort=5002\r\n"},
        {false, "/backup",
         "[Params]\r\nTarnAudioDir2=/backup\r\nOther=1\r\nAppLogMaxDays=14\r\nEnforceCartDates=0\r\n"
         "TarnAudioDir=/audio\r\nOutPutDevice=-1\r\nOutPutDevice2=0\r\nOutPutDevice3=2\r\n\r\n"
         "[TCPIP]\r\nIPAddress=127.0.0.1\r\nListenPort=5001\r\nXfrPort=5002\r\n"},
    };
    // The file is written once, before the loop, so the second case works on the result of the
    // first and shows existing keys being changed rather than added twice.
    for (const auto& c : cases) {
        settings::TpvMemIniFile ini(durnell);
        TEngineMirror m;
        m.AppLogMaxDays = 14;
        m.EnforceCartDates = c.enforce;
        m.TarnAudioDir = "/audio";
        m.TarnAudioDir2 = c.backup;
        // The array counts from 0 but the keys do not: element 0 goes to OutPutDevice, element 1
        // to OutPutDevice2 and element 2 to OutPutDevice3.
        m.OutPutDevice[0] = -1;
        m.OutPutDevice[1] = 0;
        m.OutPutDevice[2] = 2;
        m.IPAddress = "127.0.0.1";
        m.ListenPort = 5001;
        m.XfrPort = 5002;
        pWriteEngineMirror(ini, m);
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(readFile(durnell).toStdString(), c.expected.toStdString());
    }
}

TEST(PrefsSave, AFailedEngineFileKeepsTheMainFileAndTheWindowModified) {
    admintest::AppFirst app;
    testsupport::ProgramFolder home;
    admintest::Dialogs dialogs;
    const QString corvanePath = home.filePath("Corvane.ini");
    const QByteArray before = "[General]\r\nEnforceCartDates=False\r\n";
    ASSERT_TRUE(writeFile(corvanePath, before));
    // A folder with the file's name makes the write fail on its own, with no need to change
    // permissions.
    ASSERT_TRUE(QDir(home.path()).mkdir("Durnell.ini")); // cannot be written as a file
    {
        settings::TpvMemIniFile durnell(home.filePath("Durnell.ini"));
        settings::TpvMemIniFile corvane(corvanePath);
        // Both files hold a pending change, so an unchanged main file afterwards means that its
        // write was held back, not that it had nothing to write.
        corvane.WriteBool("General", "EnforceCartDates", true);
        durnell.WriteString("Params", "EnforceCartDates", "1");
        TPrefsSaveState state;
        EXPECT_FALSE(pWritePrefsFiles(durnell, corvane, true, state));
        // Tag stays 0 and Modified is set, so the window still offers the save and nothing is
        // taken as stored.
        EXPECT_EQ(state.Tag, 0);
        EXPECT_TRUE(state.Modified);
        EXPECT_EQ(readFile(corvanePath), before);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains(home.filePath("Durnell.ini")))
            << dialogs.messages[0].toStdString();
    }
    // Both written: the save counts.
    ASSERT_TRUE(QDir(home.path()).rmdir("Durnell.ini"));
    // New objects are loaded now that the folder is gone, and the same two changes are made again.
    settings::TpvMemIniFile durnell(home.filePath("Durnell.ini"));
    settings::TpvMemIniFile corvane(corvanePath);
    corvane.WriteBool("General", "EnforceCartDates", true);
    durnell.WriteString("Params", "EnforceCartDates", "1");
    TPrefsSaveState state;
    EXPECT_TRUE(pWritePrefsFiles(durnell, corvane, true, state));
    EXPECT_EQ(state.Tag, 1);
    EXPECT_FALSE(state.Modified);
    EXPECT_EQ(readFile(corvanePath), "[General]\r\nEnforceCartDates=True\r\n");
    // The engine's file did not exist at this point; the save creates it with just the one key
    // that was set.
    EXPECT_EQ(readFile(home.filePath("Durnell.ini")), "[Params]\r\nEnforceCartDates=1\r\n");
    // A failed list write before: written, but the save does not count.
    TPrefsSaveState listFailed;
    // The third argument says whether the lists saved beforehand were written. False is enough to
    // withhold Tag and keep the window modified, even with both files in order.
    EXPECT_FALSE(pWritePrefsFiles(durnell, corvane, false, listFailed));
    EXPECT_EQ(listFailed.Tag, 0);
    EXPECT_TRUE(listFailed.Modified);
}
