/*
 * Runs the preferences window against real settings files: each test writes Corvane.ini and
 * Durnell.ini, opens the window, edits its controls and reads the files back. The main file holds
 * the rows under their own keys, and the engine's file repeats a part of them in another notation.
 * Questions are answered from presets, and the fixture's answers object keeps what was asked.
 * Modal windows are handled by callbacks that must be set up before the click that opens them. A
 * save is judged by Tag, which becomes 1 on success, together with the modified state and the
 * contents of both files.
 */
#include "common/eventlog/pvAppEventLog.h"
#include "common/ui/colorPicker.h"
#include "common/ui/messageForm.h"
#include "corvane/admin/PwdOnlyDlgDX.h"
#include "corvane/admin/nodeListEditor.h"
#include "corvane/admin/prefCategoriesPage.h"
#include "corvane/admin/prefStationsPage.h"
#include "corvane/admin/propertyGrid.h"
#include "corvane/admin/pvNexusSrvrListMaint.h"
#include "prefsWindowFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace prefstest;
using admin::TfrmPrefs_v2;

namespace {

// A full settings file of values that differ from every default.
QByteArray fullCorvaneIni(const QByteArray& general = {}, const QByteArray& params = {}) {
    // The extra sections go in as one block, while the lines for [General] and [Params] are passed
    // on separately, so a test can add to these two without writing the section twice. The [Extra]
    // section belongs to no row and shows whether a save keeps what it does not know.
    return validCorvaneIni(
        "\r\n[ExternalControl]\r\nEnabled=True\r\nCOMPort=4\r\nBaudRate=19200\r\n"
        "\r\n[Database]\r\nUseRemoteServer=True\r\nDefRemoteServer=db1\r\nClientDataCompression=7\r\n"
        "AllowRemoteConnections=yes\r\nLocalServerName=Studio B\r\n"
        "\r\n[TCPIP]\r\nIPAddress=engine.local\r\nListenPort=5400\r\nXfrPort=6100\r\nUserName=Ops\r\n"
        "EventLogging=1\r\n"
        "\r\n[RemoteStart]\r\nEnabled=True\r\nSuppressRemoteStart=True\r\nRSInterval=150\r\nRSDebounce="
        "250\r\n"
        "\r\n[HotButtonDialog]\r\nDefault_Deck=2\r\n"
        "\r\n[OpenDlg]\r\nEnableDoubleClick=True\r\n\r\n[MainUI]\r\nCopyLogDescToTitle=True\r\n"
        "\r\n[Colors]\r\nLogFontName=DejaVu "
        "Sans\r\nLogFontSize=12\r\nLogFontBold=True\r\nProbCartBG=$00FF0000\r\n"
        "ProbCartFG=clWhite\r\nProbCartBold=True\r\nDirectiveBG=clSilver\r\nDirectiveFG=clMaroon\r\n"
        "LogNoteBG=clWhite\r\nLogNoteFG=clBlack\r\nProgTitleBG=clFuchsia\r\nProgTitleFG=clWhite\r\n"
        "\r\n[Extra]\r\nUntouched=kept as it was\r\n",
        general, params);
}

} // namespace

// An untouched window asks nothing on closing and leaves both files as they were, to the byte
// and the modification time.
TEST_F(PrefsWindowTest, OpenedAndClosedWithoutEditsWritesNothing) {
    writeFiles(fullCorvaneIni());
    const QByteArray corvane = fixtures::readFile(corvaneIni), durnell = fixtures::readFile(durnellIni);
    // The times are compared as well as the bytes, since a rewrite with the same contents would go
    // unnoticed otherwise.
    const qint64 t1 = mtime(corvaneIni), t2 = mtime(durnellIni);
    TfrmPrefs_v2& w = open();
    EXPECT_FALSE(w.isModified());
    EXPECT_FALSE(w.ApplyButton->isEnabled());
    QTest::mouseClick(w.CloseButton, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(answers->seen.isEmpty()) << answers->seen.join("\n").toStdString();
    EXPECT_EQ(w.Tag, 0);
    EXPECT_EQ(fixtures::readFile(corvaneIni), corvane);
    EXPECT_EQ(fixtures::readFile(durnellIni), durnell);
    EXPECT_EQ(mtime(corvaneIni), t1);
    EXPECT_EQ(mtime(durnellIni), t2);
}

// Every row read from its key, and written back to it byte-exact after one edit.
TEST_F(PrefsWindowTest, EveryRowIsReadAndWrittenBackToItsKey) {
    // The second argument is the device's COM port, which the pick list shows in its second column
    // as COM2.
    const int switcher = addDevice("Matrix", 2);
    const int startup = addAction("Morning"), emergency = addAction("Dead Air");
    // Some values are spelled unlike the way the program writes them, such as TRUE, yes, 1 and a
    // device name in capitals, so that reading and the form written back can be told apart.
    writeFiles(
        fullCorvaneIni(QString("DefaultMode=3\r\nLoadLogAtStartup=True\r\nPlayLogOnStart=TRUE\r\n"
                               "AutoSegueAutoEnable=True\r\nStartupActionID=%1\r\nEmergencyActionID=%2\r\n"
                               "AudioSwitcher=%3\r\nEventLogDetail=4\r\n")
                           .arg(startup)
                           .arg(emergency)
                           .arg(switcher)
                           .toLatin1(),
                       "AppLogMaxDays=30\r\nEnforceCartDates=1\r\nTarnAudioDir=/audio\r\n"
                       "TarnAudioDir2=/backup\r\nLocalInvNodes=0,2\r\nCopyRBInvFileTo=/inv/RBINV01.DAT\r\n"
                       "InvCopyNodes=5,6\r\nFileScanInterval=600\r\nLazyScan=True\r\n"
                       "LazyScanInterval=75\r\nOutPutDevName=PLUG:DMIX:CARD=AIR\r\nOutPutDevName2=null\r\n"
                       "OutPutDevName3=gone:device\r\n"));
    TfrmPrefs_v2& w = open();
    // As shown.
    EXPECT_EQ(w.DefaultMode->value(), 3);
    EXPECT_EQ(w.StartupAction->currentName(), "Morning");
    EXPECT_EQ(w.EmergencyAction->currentName(), "Dead Air");
    EXPECT_EQ(w.AudioSwitcher->currentName(), "Matrix");
    EXPECT_EQ(w.AudioSwitcher->columnText(1), "COM2");
    EXPECT_EQ(w.BaudRate->currentText(), "19200");
    EXPECT_EQ(w.DataCompression->currentText(), "7 = High Zip Compression");
    // Nodes are stored from 0 and shown from 1, so 0,2 appears as 1,3.
    EXPECT_EQ(w.LocalInvNodes->text(), "1,3");
    // The stored name is matched without regard to case and shown in the list's own spelling,
    // which is also what the save writes.
    EXPECT_EQ(w.OutputDevice[0]->currentText(), "plug:dmix:CARD=Air");
    // A stored device that matches no entry stays visible under its name instead of being dropped.
    EXPECT_EQ(w.OutputDevice[2]->currentText(), "gone:device");
    // Decks too are stored from 0: the value 2 is the third one.
    EXPECT_EQ(w.DefaultDeck->currentText(), "Playback Deck 3 - Aux");
    EXPECT_EQ(w.ProbCartBG->colorText(), "$00FF0000");
    EXPECT_EQ(w.LogFontName->currentText(), "DejaVu Sans");
    // The file says 1 here and yes for the remote connections; both are read as true and written
    // back as True.
    EXPECT_TRUE(w.IPEventLogging->isChecked());
    EXPECT_TRUE(w.AllowRemoteConnections->isChecked());

    // One changed value is enough for the save to write the rows as a whole, so the table below
    // can check keys that nobody touched.
    w.LogFontSize->setValue(13);
    ASSERT_TRUE(w.isModified());
    ASSERT_TRUE(w.ApplyButton->isEnabled());
    QTest::mouseClick(w.ApplyButton, Qt::LeftButton);
    EXPECT_EQ(w.Tag, 1);
    EXPECT_FALSE(w.isModified());
    EXPECT_FALSE(w.ApplyButton->isEnabled());

    // Beyond the values read, the table expects what the save adds: the name next to each action
    // or switcher ID, and a number next to each output device name, which is -1 for "gone:device".
    // LogFontSize is the one value that was edited, from 12 to 13.
    const struct {
        const char* section;
        const char* key;
        QString value;
    } keys[] = {
        {"General", "DefaultMode", "3"},
        {"General", "LoadLogAtStartup", "True"},
        {"General", "PlayLogOnStart", "True"},
        {"General", "AutoSegueAutoEnable", "True"},
        {"General", "StartupActionID", QString::number(startup)},
        {"General", "StartupActionName", "Morning"},
        {"General", "EmergencyActionID", QString::number(emergency)},
        {"General", "EmergencyActionName", "Dead Air"},
        {"General", "AudioSwitcher", QString::number(switcher)},
        {"General", "AudioSwitcherName", "Matrix"},
        {"General", "EventLogDetail", "4"},
        {"General", "DefaultStation", "KAAA"},
        {"General", "DefaultStationGUID", kStationGUID},
        {"General", "SecEnb", "False"},
        {"ExternalControl", "Enabled", "True"},
        {"ExternalControl", "COMPort", "4"},
        {"ExternalControl", "BaudRate", "19200"},
        {"Database", "UseRemoteServer", "True"},
        {"Database", "DefRemoteServer", "db1"},
        {"Database", "ClientDataCompression", "7"},
        {"Database", "AllowRemoteConnections", "True"},
        {"Database", "LocalServerName", "Studio B"},
        {"Params", "AppLogMaxDays", "30"},
        {"Params", "EnforceCartDates", "True"},
        {"Params", "TarnAudioDir", "/audio"},
        {"Params", "TarnAudioDir2", "/backup"},
        {"Params", "GenLocalInv", "False"},
        {"Params", "LocalInvNodes", "0,2"},
        {"Params", "CopyRBInvFileTo", "/inv/RBINV01.DAT"},
        {"Params", "InvCopyNodes", "5,6"},
        {"Params", "FileScanInterval", "600"},
        {"Params", "LazyScan", "True"},
        {"Params", "LazyScanInterval", "75"},
        {"Params", "OutPutDevName", "plug:dmix:CARD=Air"},
        {"Params", "OutPutDevice", "2"},
        {"Params", "OutPutDevName2", "null"},
        {"Params", "OutPutDevice2", "0"},
        {"Params", "OutPutDevName3", "gone:device"},
        {"Params", "OutPutDevice3", "-1"},
        {"HotButtonDialog", "Default_Deck", "2"},
        {"RemoteStart", "Enabled", "True"},
        {"RemoteStart", "SuppressRemoteStart", "True"},
        {"RemoteStart", "RSInterval", "150"},
        {"RemoteStart", "RSDebounce", "250"},
        {"TCPIP", "IPAddress", "engine.local"},
        {"TCPIP", "ListenPort", "5400"},
        {"TCPIP", "XfrPort", "6100"},
        {"TCPIP", "UserName", "Ops"},
        {"TCPIP", "EventLogging", "True"},
        {"OpenDlg", "EnableDoubleClick", "True"},
        {"MainUI", "CopyLogDescToTitle", "True"},
        {"Colors", "LogFontName", "DejaVu Sans"},
        {"Colors", "LogFontSize", "13"},
        {"Colors", "LogFontBold", "True"},
        {"Colors", "ProbCartBG", "$00FF0000"},
        {"Colors", "ProbCartFG", "clWhite"},
        {"Colors", "ProbCartBold", "True"},
        {"Colors", "DirectiveBG", "clSilver"},
        {"Colors", "DirectiveFG", "clMaroon"},
        {"Colors", "LogNoteBG", "clWhite"},
        {"Colors", "LogNoteFG", "clBlack"},
        {"Colors", "ProgTitleBG", "clFuchsia"},
        {"Colors", "ProgTitleFG", "clWhite"},
        {"Extra", "Untouched", "kept as it was"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(corvaneValue(k.section, k.key), k.value) << k.section << " " << k.key;
    // The engine's share, its booleans as digits.
    const QByteArray engine = fixtures::readFile(durnellIni);
    // The whole text is compared, so a stray key would show up too. TarnAudioDir2 comes first
    // because the file held it already, and the other keys were added after it.
    EXPECT_EQ(engine.toStdString(),
              "[Params]\r\nTarnAudioDir2=/backup\r\nAppLogMaxDays=30\r\nEnforceCartDates=1\r\n"
              "TarnAudioDir=/audio\r\nOutPutDevice=2\r\nOutPutDevice2=0\r\nOutPutDevice3=-1\r\n\r\n"
              "[TCPIP]\r\nIPAddress=engine.local\r\nListenPort=5400\r\nXfrPort=6100\r\n");
    EXPECT_TRUE(fixtures::readFile(corvaneIni).contains("\r\nEnforceCartDates=True\r\n"));
}

// Keys absent: every row shows its default and a save writes the defaults.
TEST_F(PrefsWindowTest, AbsentKeysGiveTheDefaults) {
    writeFiles(validCorvaneIni());
    TfrmPrefs_v2& w = open();
    EXPECT_EQ(w.DefaultMode->value(), 0);
    EXPECT_EQ(w.ComPort->value(), 1);
    EXPECT_EQ(w.BaudRate->currentText(), "9600");
    EXPECT_EQ(w.DataCompression->currentText(), "0 = No Compression");
    EXPECT_EQ(w.RemoteIdentity->text(), "Corvane");
    EXPECT_EQ(w.AppLogMaxDays->value(), 14);
    // Without the key the row lists the full set of 64 nodes, shown from 1, rather than none.
    EXPECT_EQ(w.LocalInvNodes->text().split(',').size(), 64);
    EXPECT_EQ(w.LocalInvNodes->text().section(',', 0, 1), "1,2");
    EXPECT_EQ(w.FileScanInterval->value(), 300);
    EXPECT_EQ(w.LazyScanInterval->value(), 50);
    EXPECT_EQ(w.RSInterval->value(), 100);
    EXPECT_EQ(w.RSDebounce->value(), 500);
    EXPECT_EQ(w.IPAddress->text(), "127.0.0.1");
    EXPECT_EQ(w.ListenPort->value(), 5391);
    EXPECT_EQ(w.XfrPort->value(), 6001);
    EXPECT_EQ(w.TcpUserName->text(), "Corvane");
    EXPECT_EQ(w.LogFontName->currentText(), "Arial");
    EXPECT_EQ(w.LogFontSize->value(), 10);
    EXPECT_EQ(w.ProbCartBG->colorText(), "clBtnFace");
    EXPECT_EQ(w.ProbCartFG->colorText(), "clRed");
    EXPECT_EQ(w.DirectiveBG->colorText(), "clAqua");
    EXPECT_EQ(w.LogNoteBG->colorText(), "clYellow");
    EXPECT_EQ(w.ProgTitleBG->colorText(), "clLime");
    EXPECT_EQ(w.ProgTitleFG->colorText(), "clNavy");
    EXPECT_EQ(w.AudioSwitcher->currentId(), 0);
    EXPECT_EQ(w.StartupAction->currentId(), 0);
}

// "Satellite" stored as 3 and shown again; an empty backup path written empty while the
// engine's own key keeps its value.
TEST_F(PrefsWindowTest, SatelliteAndAnEmptyBackupPathRoundTrip) {
    writeFiles(validCorvaneIni({}, {}, "TarnAudioDir2=/old\r\n"));
    {
        TfrmPrefs_v2& w = open();
        // The group's button ids are the stored mode numbers, so button 3 is the one saved as 3.
        w.DefaultMode->group()->button(3)->click();
        w.BackupAudioPath->clear();
        w.EnforceCartDates->click();
        w.apply();
        ASSERT_EQ(w.Tag, 1);
    }
    EXPECT_EQ(corvaneValue("General", "DefaultMode"), "3");
    EXPECT_EQ(corvaneValue("Params", "TarnAudioDir2"), "");
    // An empty row clears the main file's key but is not passed to the engine, whose file goes on
    // with the path it had.
    EXPECT_EQ(durnellValue("Params", "TarnAudioDir2"), "/engine");
    EXPECT_EQ(corvaneValue("Params", "EnforceCartDates"), "True");
    EXPECT_EQ(durnellValue("Params", "EnforceCartDates"), "1");
    TfrmPrefs_v2& again = open();
    EXPECT_EQ(again.DefaultMode->value(), 3);
    EXPECT_TRUE(again.DefaultMode->group()->button(3)->isChecked());
    EXPECT_TRUE(again.EnforceCartDates->isChecked());
    // A mode without a button (a later program's) shows none checked and is written back as read.
    writeFiles(validCorvaneIni({}, "DefaultMode=7\r\n"));
    // The group has no button with the id 7, so nothing is checked, yet value() must keep the
    // number that was read; a save that asked the buttons would lose it.
    TfrmPrefs_v2& later = open();
    EXPECT_EQ(later.DefaultMode->group()->checkedButton(), nullptr);
    // Another row is edited for the save, so the 7 found afterwards comes from the value as read.
    later.TcpUserName->setText("x");
    later.apply();
    EXPECT_EQ(corvaneValue("General", "DefaultMode"), "7");
}

// The switcher on the external control port's COM port is refused only while that port is
// enabled.
TEST_F(PrefsWindowTest, SwitcherAndControlPortOnOneComPort) {
    // The device sits on COM 3, the same number that the file below gives to the control port; the
    // two rounds differ only in Enabled.
    const int switcher = addDevice("Router", 3);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        writeFiles(validCorvaneIni(QString("\r\n[ExternalControl]\r\nCOMPort=3\r\nEnabled=%1\r\n")
                                       .arg(enabled ? "True" : "False")
                                       .toLatin1(),
                                   QString("AudioSwitcher=%1\r\n").arg(switcher).toLatin1()));
        const QByteArray before = fixtures::readFile(corvaneIni);
        TfrmPrefs_v2& w = open();
        // The window starts the save from another page, so the switch to General is the work of
        // the refused check.
        w.PageControl->setCurrentIndex(TfrmPrefs_v2::pgUserInterface);
        w.TcpUserName->setText("changed");
        // Questions recorded up to here are dropped, so what is found afterwards was asked by the
        // save.
        answers->seen.clear();
        w.apply();
        if (enabled) {
            EXPECT_TRUE(
                asked("General: The Audio Switcher COM Port and External\r\nControl COM Port cannot be "
                      "the same. [ COM 3 ]"))
                << answers->seen.join("\n").toStdString();
            EXPECT_EQ(w.PageControl->currentIndex(), TfrmPrefs_v2::pgGeneral);
            EXPECT_EQ(w.Tag, 0);
            EXPECT_TRUE(w.isModified());
            EXPECT_EQ(fixtures::readFile(corvaneIni), before);
        } else {
            // With the control port off the shared number does no harm: nothing is asked and the
            // edited row is saved.
            EXPECT_TRUE(answers->seen.isEmpty());
            EXPECT_EQ(w.Tag, 1);
            EXPECT_EQ(corvaneValue("TCPIP", "UserName"), "changed");
        }
    }
}

// Each check refuses with its message, switches to its page and writes nothing.
TEST_F(PrefsWindowTest, RefusalsShowTheirMessageAndPage) {
    // The folder is never created; the case below needs a path that does not exist but lies inside
    // the test's own folder.
    const QString missingFolder = db.home.filePath("no such folder");
    // A case can bring about its bad state through the file, through an edit, or both; edit stays
    // empty where the file is enough.
    const struct {
        const char* name;
        QByteArray general, params;
        std::function<void(TfrmPrefs_v2&)> edit;
        QString message;
        int page;
        QString row; // the Audio Properties row focused
    } cases[] = {
        {"no audio path",
         {},
         "GenLocalInv=True\r\n",
         {},
         "Audio Properties: You must select an Audio Path when\r\nGenerate and Use Local Inventory is "
         "enabled.",
         TfrmPrefs_v2::pgAudioProperties,
         "Audio Path"},
        {"same paths",
         {},
         {},
         [](TfrmPrefs_v2& w) {
             // The same folder in capitals counts as the same path, so the comparison must ignore
             // case.
             w.AudioPath->setText(QDir::tempPath());
             w.BackupAudioPath->setText(QDir::tempPath().toUpper());
         },
         "Audio Properties: The Audio Path and Backup Audio Path\r\ncannot be the same.",
         TfrmPrefs_v2::pgAudioProperties,
         "Backup Audio Path (Optional)"},
        {"same ports",
         {},
         {},
         [](TfrmPrefs_v2& w) { w.XfrPort->setValue(w.ListenPort->value()); },
         "Audio Properties: The Listen Port and File Transfer Port\r\nvalues must be different.",
         TfrmPrefs_v2::pgAudioProperties,
         "Listen Port"},
        {"missing backup folder, not continued",
         {},
         {},
         [&](TfrmPrefs_v2& w) {
             // A missing backup folder is a question, not a plain refusal; the preset No turns it
             // into one. The preset holds just the beginning of the question's text.
             w.BackupAudioPath->setText(missingFolder);
             answers->service.presets().add("Audio Properties: The Backup Audio Path does not exist.", "No");
         },
         "Audio Properties: The Backup Audio Path does not exist.\r\nOK to continue?",
         TfrmPrefs_v2::pgAudioProperties,
         "Backup Audio Path (Optional)"},
        {"security without a password",
         "SecEnb=True\r\n",
         {},
         {},
         "User Interface: There is a problem with your password settings.\r\nRe-do them.",
         TfrmPrefs_v2::pgUserInterface,
         {}},
        {"lost default station",
         "DefaultStationGUID={99999999-0000-0000-0000-000000000000}\r\n",
         {},
         {},
         "Stations: The assigned default station does not exist.\r\n[ KAAA ]\r\nSelect a new Default "
         "Station.",
         TfrmPrefs_v2::pgStations,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(validCorvaneIni({}, c.general, c.params));
        const QByteArray corvane = fixtures::readFile(corvaneIni), durnell = fixtures::readFile(durnellIni);
        TfrmPrefs_v2& w = open();
        // Calling an empty std::function would throw, hence the test for the cases that have no
        // edit.
        if (c.edit)
            c.edit(w);
        // A harmless edit in another row: if a refused save wrote anything at all, this would show
        // in the file comparison.
        w.TcpUserName->setText("changed");
        answers->seen.clear();
        // The check is called by itself first, for its message, page and focused row, and then
        // again as part of the save, which must leave both files alone.
        EXPECT_FALSE(w.pValidatePrefs());
        EXPECT_TRUE(asked(c.message)) << answers->seen.join("\n").toStdString();
        EXPECT_EQ(w.PageControl->currentIndex(), c.page);
        // The case names a row only where the check is about the audio page; there the focus has
        // to land on the row to be corrected.
        if (!c.row.isEmpty()) {
            EXPECT_EQ(w.AudioGrid->currentItem(), w.AudioGrid->findRow(c.row));
        }
        w.apply();
        EXPECT_EQ(w.Tag, 0);
        EXPECT_EQ(fixtures::readFile(corvaneIni), corvane);
        EXPECT_EQ(fixtures::readFile(durnellIni), durnell);
    }
}

// The close question: Cancel keeps the window, No closes it unsaved, Yes saves and closes.
TEST_F(PrefsWindowTest, TheCloseQuestion) {
    const struct {
        const char* answer;
        bool visible;
        int tag;
        QString userName;
    } cases[] = {
        {"Cancel", true, 0, "<absent>"},
        {"No", false, 0, "<absent>"},
        {"Yes", false, 1, "edited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        writeFiles(validCorvaneIni());
        TfrmPrefs_v2& w = open();
        w.TcpUserName->setText("edited");
        // The presets are replaced, not extended, so that the answer of the round before cannot be
        // given again.
        answers->service.presets() = platform::PresetAnswers();
        answers->service.presets().add("Your preferences have changed.", c.answer);
        answers->seen.clear();
        // Clicked like a user would, since the question belongs to closing the window and not to
        // the save.
        QTest::mouseClick(w.CloseButton, Qt::LeftButton);
        EXPECT_EQ(
            answers->seen,
            QStringList{QString("Your preferences have changed. Do you wish to save them?=") + c.answer});
        EXPECT_EQ(w.isVisible(), c.visible);
        EXPECT_EQ(w.Tag, c.tag);
        // For a key that is not in the file the helper gives "<absent>", which separates a key
        // never written from one written empty.
        EXPECT_EQ(corvaneValue("TCPIP", "UserName"), c.userName);
    }
}

// "Durnell.ini" made a folder: the warning names it, nothing counts as saved and "Corvane.ini"
// stays as it was.
TEST_F(PrefsWindowTest, AnEngineFileThatCannotBeWrittenKeepsTheMainFile) {
    // Logging has to run before the save so that the failure is recorded; it is stopped again
    // before the file is read.
    eventlog::pStartAppEventLogDays(14);
    writeFiles(validCorvaneIni());
    // The file has to go before a folder can take its name. The window still opens on this state,
    // and the trouble appears at the save.
    ASSERT_TRUE(QFile::remove(durnellIni));
    ASSERT_TRUE(QDir().mkdir(durnellIni));
    const QByteArray corvane = fixtures::readFile(corvaneIni);
    TfrmPrefs_v2& w = open();
    w.EnforceCartDates->click();
    w.apply();
    EXPECT_TRUE(asked("Unable to save the preferences to " + durnellIni))
        << answers->seen.join("\n").toStdString();
    EXPECT_EQ(w.Tag, 0);
    EXPECT_TRUE(w.isModified());
    // The button stays enabled, so the save can be tried again once the cause is removed.
    EXPECT_TRUE(w.ApplyButton->isEnabled());
    EXPECT_EQ(fixtures::readFile(corvaneIni), corvane);
    EXPECT_TRUE(QFileInfo(durnellIni).isDir());
    eventlog::pStopAppEventLog();
    const QStringList files = QDir(db.home.path()).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The log gets the same sentence as the warning, with the place it came from added at the end.
    EXPECT_TRUE(
        fixtures::readFile(db.home.filePath(files[0]))
            .contains(("Unable to save the preferences to " + durnellIni + ". [pSavePrefs]").toUtf8()));
}

// A missing engine file is made by the save.
TEST_F(PrefsWindowTest, AMissingEngineFileIsCreated) {
    writeFiles(validCorvaneIni());
    ASSERT_TRUE(QFile::remove(durnellIni));
    TfrmPrefs_v2& w = open();
    // This row is part of the engine's share, so its new value must turn up in the file that the
    // save creates.
    w.ListenPort->setValue(5500);
    w.apply();
    EXPECT_EQ(w.Tag, 1);
    EXPECT_EQ(durnellValue("TCPIP", "ListenPort"), "5500");
}

// "Select" with no servers listed warns and leaves the row; with servers it takes the chosen
// one, a missing name read as "* Unknown Server *".
TEST_F(PrefsWindowTest, SelectingTheRemoteServer) {
    // A count of 0 means an empty list, although a default server is named in the other section.
    writeFiles(
        validCorvaneIni("\r\n[Database]\r\nDefRemoteServer=old\r\n\r\n[DBServerList]\r\nServerCount=0\r\n"));
    {
        TfrmPrefs_v2& w = open();
        w.SelectServerButton->click();
        EXPECT_TRUE(asked("There are no remote servers defined."));
        EXPECT_EQ(w.RemoteServerName->text(), "old");
        EXPECT_FALSE(w.isModified());
    }
    writeFiles(
        validCorvaneIni("\r\n[Database]\r\nDefRemoteServer=old\r\n\r\n[DBServerList]\r\nServerCount=2\r\n"
                        "RemoteServer_00=alpha\r\n"));
    // The preset 2 picks by position, counted from 1, and so reaches the nameless second entry;
    // further down the choice is made by name.
    answers->service.presets().add("Select DB Server", "2");
    TfrmPrefs_v2& w = open();
    w.SelectServerButton->click();
    EXPECT_TRUE(asked("Select DB Server=* Unknown Server *")) << answers->seen.join("\n").toStdString();
    EXPECT_EQ(w.RemoteServerName->text(), "* Unknown Server *");
    // The earlier preset has to be cleared first, as both are filed under the same title.
    answers->service.presets() = platform::PresetAnswers();
    answers->service.presets().add("Select DB Server", "alpha");
    w.SelectServerButton->click();
    EXPECT_EQ(w.RemoteServerName->text(), "alpha");
    EXPECT_TRUE(w.isModified());
}

// The row buttons: "New" opens the setup window on its page, "Remove" clears the pick, the COM
// port, folder and inventory file requests fill their rows.
TEST_F(PrefsWindowTest, RowButtons) {
    // Real entries are added so that the rows hold something that Remove can clear.
    const int device = addDevice("Matrix", 1);
    const int action = addAction("Morning");
    writeFiles(validCorvaneIni(
        {}, QString("AudioSwitcher=%1\r\nStartupActionID=%2\r\n").arg(device).arg(action).toLatin1()));
    TfrmPrefs_v2& w = open();
    w.SwitcherNew->click();
    w.StartupActionNew->click();
    w.EmergencyActionNew->click();
    // The requests arrive in the order of the clicks: page 2 for the switcher and page 3 for each
    // of the two actions.
    EXPECT_EQ(setupPages, (QList<int>{2, 3, 3}));
    // Opening the setup window changes no preference, so the window must not ask about saving on
    // account of it.
    EXPECT_FALSE(w.isModified());
    // Clearing a pick sets the id to 0, which stands for no entry, and this does count as a
    // change.
    w.SwitcherRemove->click();
    EXPECT_EQ(w.AudioSwitcher->currentId(), 0);
    EXPECT_TRUE(w.isModified());
    w.StartupActionRemove->click();
    EXPECT_EQ(w.StartupAction->currentId(), 0);

    const QString folder = db.home.filePath("audio");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Three different titles, so each button below finds its own answer.
    answers->service.presets().add("Select COM Port", "5");
    answers->service.presets().add("Select Folder", folder);
    answers->service.presets().add("Select Inventory File Name", "RBINV07.DAT");
    w.SelectComPortButton->click();
    EXPECT_EQ(w.ComPort->value(), 5);
    w.AudioPathButton->click();
    EXPECT_EQ(w.AudioPath->text(), folder);
    w.CopyInvFileToButton->click();
    // The answer is a bare file name. It is completed with the home folder, not with the audio
    // folder that was picked just before.
    EXPECT_EQ(w.CopyInvFileTo->text(), db.home.path() + "/RBINV07.DAT");
    w.apply();
    EXPECT_EQ(corvaneValue("General", "AudioSwitcher"), "0");
    // A cleared pick must clear the name as well, or the file would show a name beside the id 0.
    EXPECT_EQ(corvaneValue("General", "AudioSwitcherName"), "");
    EXPECT_EQ(corvaneValue("General", "StartupActionID"), "0");
    EXPECT_EQ(corvaneValue("General", "StartupActionName"), "");
    EXPECT_EQ(corvaneValue("ExternalControl", "COMPort"), "5");
}

// Without a database the switcher and action rows stay empty and their keys are left alone.
TEST_F(PrefsWindowTest, WithoutADatabaseTheDatabaseKeysAreKept) {
    writeFiles(validCorvaneIni({}, "AudioSwitcher=7\r\nAudioSwitcherName=Far\r\nStartupActionID=9\r\n"));
    // Both lists are released and the window is then built directly instead of through open(),
    // which leaves it without a database to fill its pick lists from.
    settings::freeStationsDataSet();
    settings::freeCategoriesDataSet();
    window = std::make_unique<TfrmPrefs_v2>(nullptr);
    window->show();
    // The list holds nothing at all, so the row cannot show device 7. A save that took the row at
    // its word would write 0 over a valid setting.
    EXPECT_EQ(window->AudioSwitcher->count(), 0);
    window->TcpUserName->setText("x");
    window->apply();
    ASSERT_EQ(window->Tag, 1);
    EXPECT_EQ(corvaneValue("General", "AudioSwitcher"), "7");
    EXPECT_EQ(corvaneValue("General", "AudioSwitcherName"), "Far");
    EXPECT_EQ(corvaneValue("General", "StartupActionID"), "9");
}

// Help opens the active page's topic.
TEST_F(PrefsWindowTest, HelpTopicOfThePage) {
    writeFiles(validCorvaneIni());
    TfrmPrefs_v2& w = open();
    // The handler keeps a reference to this list, so it has to be taken away again before the test
    // ends.
    QList<int> topics;
    ui::setHelpHandler([&](int topic) { topics << topic; });
    for (int page = 0; page < w.PageControl->count(); ++page) {
        w.PageControl->setCurrentIndex(page);
        w.HelpButton->click();
    }
    ui::setHelpHandler(nullptr);
    // One topic for each of the five tabs, in their order; the numbers skip 25011, so they cannot
    // be worked out from the page index.
    EXPECT_EQ(topics, (QList<int>{25008, 25009, 25010, 25012, 25013}));
    EXPECT_EQ(w.HelpButton->toolTip(), "Preferences Help");
    EXPECT_EQ(w.ApplyButton->toolTip(), "Apply Changes");
    EXPECT_EQ(w.CloseButton->toolTip(), "Close Preferences");
    EXPECT_EQ(w.windowTitle(), "Corvane Preferences");
    // The event is sent directly in place of hovering over the button, which is how Qt passes a
    // status tip to the window.
    QStatusTipEvent tip(w.ApplyButton->statusTip());
    QApplication::sendEvent(w.ApplyButton, &tip);
    EXPECT_EQ(w.StatusBar->currentMessage(), "Apply Changes");
    QStringList tabs;
    for (int page = 0; page < w.PageControl->count(); ++page)
        tabs << w.PageControl->tabText(page);
    EXPECT_EQ(tabs,
              (QStringList{"General", "Stations", "Audio Properties", "Cart Categories", "User Interface"}));
}

// The grids: categories collapsed at start, rows under rows, the hidden rows, the context menus
// and Enter and Tab moving to the next row.
TEST_F(PrefsWindowTest, TheGrids) {
    writeFiles(validCorvaneIni());
    TfrmPrefs_v2& w = open();
    // Keyboard focus is given only within an active window, and the second half of the test
    // depends on it.
    w.activateWindow();
    admin::TPropertyGrid* g = w.GeneralGrid;
    EXPECT_EQ(g->columnWidth(0), 200);
    EXPECT_FALSE(g->findRow("Use Remote Database")->isExpanded());
    EXPECT_FALSE(g->findRow("Allow Remote Administration")->isExpanded());
    // The server name is a child of the row that switches the remote database on, so it is out of
    // sight while that row is collapsed.
    EXPECT_EQ(g->findRow("Remote Server Name")->parent(), g->findRow("Use Remote Database"));
    EXPECT_TRUE(g->findRow("Program Start Options")->isExpanded());
    EXPECT_FALSE(g->findRow("Event Logging")->isExpanded());
    EXPECT_FALSE(w.AudioGrid->findRow("Audio Scan Options")->isExpanded());
    EXPECT_TRUE(w.AudioGrid->findRow("Limit Copied Inventory File to ...")->isHidden());
    EXPECT_TRUE(w.UIGrid->findRow("Password")->isHidden());

    // Separators have no text, so they are listed as a dash to keep their position in the
    // comparison.
    QStringList menu;
    for (QAction* a : w.UIGrid->ContextMenu->actions())
        menu << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(menu, (QStringList{"Expand All", "Collapse All", "-", "Import Log Display Colors",
                                 "Export Log Display Colors"}));
    g->ExpandAllAction->trigger();
    EXPECT_TRUE(g->findRow("Use Remote Database")->isExpanded());
    g->CollapseAllAction->trigger();
    EXPECT_FALSE(g->findRow("Program Start Options")->isExpanded());
    // Expanded again because the steps below go into child rows, which moving down leaves out
    // while their parent is collapsed.
    g->ExpandAllAction->trigger();

    // Enter and Tab move down the rows, into rows under rows once expanded.
    g->focusRow(g->findRow("Use Remote Database"));
    // The focus may arrive a little later through the event loop, so it is waited for; the cast
    // gives both sides the one type that the comparison needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.UseRemoteServer));
    // From the parent, Enter goes to its first child and not to the next row of the same level;
    // Tab then carries on to the row after it.
    QTest::keyClick(w.UseRemoteServer, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.RemoteServerName));
    QTest::keyClick(w.RemoteServerName, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.DataCompression));
    EXPECT_FALSE(w.isModified());
}

// The samples follow the font and colour rows; bold only where the rows say so.
TEST_F(PrefsWindowTest, SamplesFollowTheirRows) {
    writeFiles(validCorvaneIni("\r\n[Colors]\r\nLogFontName=DejaVu Serif\r\nDirectiveBG=clRed\r\n"));
    TfrmPrefs_v2& w = open();
    EXPECT_EQ(w.DirectiveSample->font().family(), "DejaVu Serif");
    EXPECT_TRUE(w.DirectiveSample->font().bold());
    EXPECT_FALSE(w.ProbCartSample->font().bold());
    // The background of a sample is the Window colour of its palette, so that is where the named
    // colour has to arrive.
    EXPECT_EQ(w.DirectiveSample->palette().color(QPalette::Window), QColor(Qt::red));
    // The sample must follow at once, before anything is saved.
    w.ProbCartBold->click();
    EXPECT_TRUE(w.ProbCartSample->font().bold());
    // Setting the text from code counts as an edit too: it recolours the sample and leaves the
    // window modified.
    w.ProgTitleBG->setColorText("clBlue");
    EXPECT_EQ(w.ProgTitleSample->palette().color(QPalette::Window), QColor(Qt::blue));
    EXPECT_TRUE(w.isModified());
}

// The node-list row shows indexes plus one and keeps the stored indexes.
TEST_F(PrefsWindowTest, TheDisplayedNodesRow) {
    writeFiles(validCorvaneIni({}, {}, "LocalInvNodes=0,1,2\r\n"));
    TfrmPrefs_v2& w = open();
    EXPECT_EQ(w.LocalInvNodes->text(), "1,2,3");
    // Item numbers are stored indexes. Of 0,1,2, index 0 is unchecked and index 9 added, which
    // leaves 1,2,9, shown as 2,3,10. The second node gets a new name along the way.
    uitest::whenModalOf<admin::TNodeListEditor>([](admin::TNodeListEditor* e) {
        e->NodeList->item(0)->setCheckState(Qt::Unchecked);
        e->NodeList->item(9)->setCheckState(Qt::Checked);
        e->NodeList->item(1)->setText("North Site");
        e->accept();
    });
    w.LocalInvNodesButton->click();
    EXPECT_EQ(w.LocalInvNodes->text(), "2,3,10");
    // The accessor returns the stored form, which is also what the file gets below; the text of
    // the row is for display.
    EXPECT_EQ(w.localInvNodes(), "1,2,9");
    EXPECT_TRUE(w.isModified());
    w.apply();
    ASSERT_EQ(w.Tag, 1);
    EXPECT_EQ(corvaneValue("Params", "LocalInvNodes"), "1,2,9");
    // The names are saved as one list, each in quotes, so the space in North Site does not break
    // it apart. The neighbours that were not renamed keep their names.
    EXPECT_TRUE(corvaneValue("Params", "DefSiteNames")
                    .startsWith("\"Station Node 01\",\"North Site\",\"Station Node 03\""));
    // Shown again as saved.
    TfrmPrefs_v2& again = open();
    EXPECT_EQ(again.LocalInvNodes->text(), "2,3,10");
    QStringList names;
    // The editor is opened just to read its names and then rejected, so this look changes nothing.
    uitest::whenModalOf<admin::TNodeListEditor>([&](admin::TNodeListEditor* e) {
        names = e->names();
        e->reject();
    });
    again.LocalInvNodesButton->click();
    EXPECT_EQ(names.value(1), "North Site");
    // The full set of 64 names comes back, not just those of the checked nodes.
    EXPECT_EQ(names.size(), 64);
}

// Enabling the configuration security asks for the new password; the save stores only its hash
// and the load's line names the default station.
TEST_F(PrefsWindowTest, SecurityRowsAndTheLoadLine) {
    // The log must run before the window is opened, because the line looked for below is written
    // while the preferences load.
    eventlog::SetLogDetailLevel(4);
    eventlog::pStartAppEventLogDays(14);
    writeFiles(validCorvaneIni());
    TfrmPrefs_v2& w = open();
    // The click on the box does not return until the password window is closed, so its entries are
    // prepared first.
    uitest::whenModalOf<admin::TfrmPwdOnly>([](admin::TfrmPwdOnly* d) {
        d->PasswordEdit->setText("Studio9");
        d->ConfirmEdit->setText("Studio9");
        d->OKButton->click();
    });
    w.SecEnb->click();
    EXPECT_TRUE(w.SecEnb->isChecked());
    w.apply();
    ASSERT_EQ(w.Tag, 1);
    eventlog::pStopAppEventLog();
    eventlog::SetLogDetailLevel(0);
    EXPECT_EQ(corvaneValue("General", "SecEnb"), "True");
    const QString stored = corvaneValue("General", "SecPwd");
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
    // Typed in capitals, the password is still accepted, so the stored hash was made from the
    // folded text.
    EXPECT_TRUE(admin::verifyConfigPassword("STUDIO9", stored, corvaneIni));
    EXPECT_FALSE(fixtures::readFile(corvaneIni).toLower().contains("studio9"));

    const QStringList files = QDir(db.home.path()).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QByteArray log = fixtures::readFile(db.home.filePath(files[0]));
    // The line carries both the station's name and its GUID, which tells afterwards which default
    // was in force when the window opened.
    EXPECT_TRUE(
        log.contains(QByteArray("pLoadPrefs: DefStn, DefGUID loaded. Stn: KAAA GUID: ") + kStationGUID))
        << log.constData();
    EXPECT_FALSE(log.toLower().contains("studio9"));

    // Cancelled with no password set before: the box clears again.
    writeFiles(validCorvaneIni());
    TfrmPrefs_v2& again = open();
    uitest::whenModalOf<admin::TfrmPwdOnly>([](admin::TfrmPwdOnly* d) { d->CancelButton->click(); });
    again.SecEnb->click();
    EXPECT_FALSE(again.SecEnb->isChecked());
    EXPECT_EQ(again.SecEnb->toolTip(), "If checked, users must enter a password to access Preferences");
    again.TcpUserName->setText("x");
    again.apply();
    ASSERT_EQ(again.Tag, 1);
    EXPECT_EQ(corvaneValue("General", "SecEnb"), "False");
    // The key is absent, not empty, so a later load cannot take it for a stored password.
    EXPECT_EQ(corvaneValue("General", "SecPwd"), "<absent>");
}

// "Maintain List": the list written at once; its default server becomes the row's value.
TEST_F(PrefsWindowTest, MaintainingTheServerList) {
    writeFiles(validCorvaneIni("\r\n[Database]\r\nDefRemoteServer=old\r\n"));
    TfrmPrefs_v2& w = open();
    // The second argument of setEntries is the default server; here it is the single entry of the
    // list itself.
    uitest::whenModalOf<admin::TfrmNxServerMaintDlg>([](admin::TfrmNxServerMaintDlg* d) {
        admin::TServerEntry beta;
        beta.name = "beta";
        d->setEntries({beta}, beta);
        d->accept();
    });
    w.MaintainListButton->click();
    EXPECT_EQ(w.RemoteServerName->text(), "beta");
    // No apply() has been called: the list and the default server are already on disk when the
    // dialog is accepted.
    EXPECT_EQ(corvaneValue("DBServerList", "RemoteServer_00"), "beta");
    EXPECT_EQ(corvaneValue("Database", "DefRemoteServer"), "beta");
    // The row has changed as well, so the window still counts as modified although the server's
    // key is already written.
    EXPECT_TRUE(w.isModified());
}

// Edited lists are sorted by name and written to their sections; an untouched list is not.
TEST_F(PrefsWindowTest, EditedListsAreSortedAndWritten) {
    writeFiles(
        validCorvaneIni("\r\n[Cart Masks]\r\nCount=1\r\nName0=Zeta\r\nColor0=clNavy\r\nBkColor0=clWhite\r\n"
                        "Masks0=9###\r\n"));
    TfrmPrefs_v2& w = open();
    settings::TGeneralDataSet& categories = *settings::CategoriesDataSet();
    // Added straight to the shared list, past the page's buttons, so the test has to mark the
    // change itself in the lines that follow.
    categories.Add({"alpha", settings::colorToInt(Qt::black), settings::colorToInt(Qt::white), "1###"});
    w.CategoriesPage->dataSource().SetModified();
    emit w.CategoriesPage->modified();
    settings::TGeneralDataSet& stations = *settings::StationsDataSet();
    stations.Add({"{22222222-0000-0000-0000-000000000000}", "Beta", "KBBB", "02"});
    stations.Add({"{33333333-0000-0000-0000-000000000000}", "alpha", "KCCC", "03"});
    // No signal is sent for the stations, and their list is written all the same: the mark on its
    // data source is what the save goes by.
    w.StationsPage->dataSource().SetModified();
    w.apply();
    ASSERT_EQ(w.Tag, 1);
    EXPECT_EQ(corvaneValue("Cart Masks", "Count"), "2");
    // Sorted without regard to case: by character code Zeta would come before alpha, because
    // capitals have the lower codes.
    EXPECT_EQ(corvaneValue("Cart Masks", "Name0"), "alpha");
    EXPECT_EQ(corvaneValue("Cart Masks", "Masks0"), "1###");
    EXPECT_EQ(corvaneValue("Cart Masks", "Name1"), "Zeta");
    EXPECT_EQ(corvaneValue("Stations", "Count"), "3");
    // The same order for the stations, alpha, Beta, KAAA; by character code alpha would be last.
    EXPECT_EQ(corvaneValue("Stations", "StnName_00"), "alpha");
    EXPECT_EQ(corvaneValue("Stations", "StnName_01"), "Beta");
    EXPECT_EQ(corvaneValue("Stations", "StnName_02"), "KAAA");
    // The default station has moved from first to third place. It is kept by its GUID, so the
    // sorting does not make another station the default.
    EXPECT_EQ(corvaneValue("General", "DefaultStationGUID"), kStationGUID);
}

// The log display colours exported and imported through the User Interface menu.
TEST_F(PrefsWindowTest, LogDisplayColorsThroughTheMenu) {
    writeFiles(validCorvaneIni("\r\n[Colors]\r\nDirectiveBG=clSilver\r\n"));
    // One path answers both the export and the import title, so the import reads exactly what the
    // export has just written.
    const QString file = db.home.filePath("mine.LCF");
    answers->service.presets().add("LogColors Display File Name", file);
    answers->service.presets().add("Log Colors Info File Name", file);
    answers->service.presets().add("Do you want to save font settings", "No");
    TfrmPrefs_v2& w = open();
    QList<QAction*> menu = w.UIGrid->ContextMenu->actions();
    // The entries are taken by position: the last is the export and the one before it the import.
    menu.last()->trigger(); // "Export Log Display Colors"
    ASSERT_TRUE(QFileInfo::exists(file)) << answers->seen.join("\n").toStdString();
    EXPECT_FALSE(w.isModified());
    // The row is changed and saved after the export, so the silver that comes back can only be
    // from the exported file, and the modified mark only from the import.
    w.DirectiveBG->setColorText("clRed");
    w.apply();
    ASSERT_FALSE(w.isModified());
    menu.at(menu.size() - 2)->trigger(); // "Import Log Display Colors"
    EXPECT_EQ(w.DirectiveBG->colorText(), "clSilver");
    // clSilver is 0xC0 in each of the three colour parts.
    EXPECT_EQ(w.DirectiveSample->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_TRUE(w.isModified());
}

// The engine's address row takes dotted IPv4 addresses with parts up to 255, or host names.
TEST_F(PrefsWindowTest, TheAddressRowTakesAddressesAndHostNames) {
    writeFiles(validCorvaneIni());
    TfrmPrefs_v2& w = open();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"192.168.1.20", "192.168.1.20"},     {"10.0.0.256", "10.0.0.25"}, {"1.2.3.4.5", "1.2.3.45"},
        {"studio-b.local", "studio-b.local"}, {"bad host!", "badhost"},
    };
    for (const auto& c : cases) {
        w.IPAddress->clear();
        // Typed key by key, because each key is taken or dropped on its own as the text grows.
        QTest::keyClicks(w.IPAddress, c.typed);
        EXPECT_EQ(w.IPAddress->text(), c.shown) << c.typed;
    }
}

// Enter in a pick list's open popup chooses there and stays on the row.
TEST_F(PrefsWindowTest, EnterInAnOpenListChoosesThere) {
    addDevice("Matrix", 1);
    addDevice("Router", 2);
    writeFiles(validCorvaneIni());
    TfrmPrefs_v2& w = open();
    w.activateWindow();
    // The popup and the focus both depend on the window being active, so this is waited for first.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.GeneralGrid->focusRow(w.GeneralGrid->findRow("Select Switcher"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.AudioSwitcher));
    w.AudioSwitcher->showPopup();
    QAbstractItemView* view = w.AudioSwitcher->view();
    QTRY_VERIFY(view->isVisible());
    // Moving the highlight chooses nothing yet; row 1, counted from 0, is the second device.
    view->setCurrentIndex(view->model()->index(1, 0));
    // The key goes to the open list and not to the row's editor, where Enter would move on to the
    // next row.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(w.AudioSwitcher->currentName(), "Router");
    EXPECT_TRUE(w.isModified());
}

// The checks that ask: the answer decides whether the save goes on.
TEST_F(PrefsWindowTest, QuestionsOfTheChecksDecideTheSave) {
    const QString missing = db.home.filePath("gone");
    // Written out in full because validCorvaneIni brings a station with it, and these cases need a
    // file that has none.
    const QByteArray noStations =
        "[General]\r\nDefaultStation=NOT ASSIGNED\r\n\r\n[Params]\r\nGenLocalInv=False\r\n";
    // Tag is 1 where the save went on, and the window is then still on its first page; where it
    // stopped, the page is the one with the problem. Yes does not always mean go on: for the
    // missing default station it means assigning one now, so the save stops there.
    const struct {
        const char* name;
        QByteArray ini;
        QString question, answer;
        int tag, page;
    } cases[] = {
        {"missing audio path, go on",
         validCorvaneIni({}, {}, "GenLocalInv=True\r\nTarnAudioDir=" + missing.toUtf8() + "\r\n"),
         "Audio Properties: The Audio Path does not exist.\r\nOK to continue?", "Yes", 1,
         TfrmPrefs_v2::pgGeneral},
        {"missing audio path, stop",
         validCorvaneIni({}, {}, "GenLocalInv=True\r\nTarnAudioDir=" + missing.toUtf8() + "\r\n"),
         "Audio Properties: The Audio Path does not exist.\r\nOK to continue?", "Cancel", 0,
         TfrmPrefs_v2::pgAudioProperties},
        {"no default station, none assigned", validCorvaneIni({}, "DefaultStationGUID=\r\n"),
         "Stations: No default station is assigned.\r\nDo you want to assign one?", "No", 1,
         TfrmPrefs_v2::pgGeneral},
        {"no default station, assign one", validCorvaneIni({}, "DefaultStationGUID=\r\n"),
         "Stations: No default station is assigned.\r\nDo you want to assign one?", "Yes", 0,
         TfrmPrefs_v2::pgStations},
        {"no stations, go on", noStations, "Stations: No Stations are defined.\r\nOK to continue?", "Yes", 1,
         TfrmPrefs_v2::pgGeneral},
        {"no stations, stop", noStations, "Stations: No Stations are defined.\r\nOK to continue?", "No", 0,
         TfrmPrefs_v2::pgStations},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(c.ini);
        TfrmPrefs_v2& w = open();
        w.TcpUserName->setText("changed");
        // The answer to the same question differs from case to case, so earlier presets must not
        // remain.
        answers->service.presets() = platform::PresetAnswers();
        answers->service.presets().add(c.question, c.answer);
        answers->seen.clear();
        w.apply();
        EXPECT_TRUE(asked(c.question + "=" + c.answer)) << answers->seen.join("\n").toStdString();
        EXPECT_EQ(w.Tag, c.tag);
        EXPECT_EQ(w.PageControl->currentIndex(), c.page);
        // This applies to the one case where Yes leads to the Stations page; the user is then told
        // how to pick the station. With no stations at all, Yes goes on saving and there is
        // nothing to select.
        if (c.answer == "Yes" && c.page == TfrmPrefs_v2::pgStations) {
            EXPECT_TRUE(asked("Select the station, then click [Set Default Station] button."));
        }
    }
}
