/*
 * These tests run the settings functions against a temporary program folder and compare what they
 * return, store and log with fixed expectations. A StationFolder object makes that folder the
 * program's own, so a test writes Corvane.ini there, calls the function and reads the result back.
 * The event log and its detail level are shared by the whole process, which is why tests that
 * start the log also stop it, and do so before they read its text. The font test builds its own
 * application object and depends on what is called before that.
 */
#include "common/settings/settingsFiles.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/settings/pvIniFile.h"
#include "settingsTestUtil.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace settings;
using settingstest::readBytes;
using settingstest::StationFolder;
using settingstest::writeBytes;

namespace {

// Everything the main program's event log wrote into the folder.
QByteArray eventLogText(const QString& folder) {
    QByteArray all;
    // The folder text must end in a slash, since the name is simply appended to it. With no
    // matching file the result is an empty array.
    for (const QString& name : QDir(folder).entryList({"*_Corvane_EventLog.Txt"}, QDir::Files))
        all += readBytes(folder + name);
    return all;
}

} // namespace

TEST(SettingsFiles, MainSettingsFileLiesInTheProgramFolder) {
    StationFolder station;
    EXPECT_EQ(fGetIniFileName(), station.path() + "Corvane.ini");
}

TEST(SettingsFiles, StartAppEventLogReadsTheDaysKept) {
    StationFolder station;
    // A missing value and one that is no number both give 14 days, while a stored 0 gives 10, so
    // the two fallbacks differ.
    struct Case {
        const char* stored;
        int days;
    } cases[] = {{nullptr, 14}, {"5", 5}, {"forever", 14}, {"0", 10}};
    // The null case has to come first: it needs a folder without a settings file, and each later
    // case leaves one behind. Writing replaces the whole file, so a case never sees the value of
    // the one before.
    for (const Case& c : cases) {
        if (c.stored)
            writeBytes(station.file("Corvane.ini"),
                       QByteArray("[Params]\r\nAppLogMaxDays=") + c.stored + "\r\n");
        // The days are taken over when the log starts, so each round starts and stops a log of its
        // own.
        pStartAppEventLog();
        ASSERT_NE(eventlog::appEventLog(), nullptr);
        EXPECT_EQ(eventlog::appEventLog()->DailyLogMaxDays(), c.days) << (c.stored ? c.stored : "missing");
        eventlog::pStopAppEventLog();
    }
}

TEST(SettingsFiles, ColourTexts) {
    // Numbers hold blue, green and red from high to low: $00123456 is blue 0x12, green 0x34, red
    // 0x56, and decimal 255 is pure red. With $ff in the top byte the number is no longer a mix:
    // $ff00000f gives the same grey as clBtnFace.
    struct Case {
        const char* text;
        QColor color;
    } cases[] = {
        {"clNavy", QColor(0, 0, 0x80)},
        {"clAqua", QColor(0, 0xFF, 0xFF)},
        {"clYellow", QColor(0xFF, 0xFF, 0)},
        {"clLime", QColor(0, 0xFF, 0)},
        {"clRed", QColor(0xFF, 0, 0)},
        {"clMoneyGreen", QColor(0xC0, 0xDC, 0xC0)},
        {"CLMAROON", QColor(0x80, 0, 0)},
        {"clBtnFace", QColor(0xF0, 0xF0, 0xF0)},
        {"clWindow", QColor(0xFF, 0xFF, 0xFF)},
        {"clWindowText", QColor(0, 0, 0)},
        {"$00FF0000", QColor(0, 0, 0xFF)},
        {"$000000FF", QColor(0xFF, 0, 0)},
        {"$00123456", QColor(0x56, 0x34, 0x12)},
        {"$ff00000f", QColor(0xF0, 0xF0, 0xF0)},
        {"255", QColor(0xFF, 0, 0)},
    };
    for (const Case& c : cases) {
        QColor color;
        ASSERT_TRUE(colorFromText(c.text, color)) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
    // A text that can't be read returns false and must leave the caller's colour alone; 1, 2, 3 is
    // a marker that would show a change.
    for (const char* bad : {"", "clPlaid", "$", "$12G", "red", "$7F000000", "$FF0000FF"}) {
        QColor color(1, 2, 3);
        EXPECT_FALSE(colorFromText(bad, color)) << bad;
        EXPECT_EQ(color, QColor(1, 2, 3)) << bad;
    }
    // A colour with a name is written as that name, others as hexadecimal with the bytes turned
    // round: red 0xAB, green 0xCD, blue 0xEF becomes $00EFCDAB.
    EXPECT_EQ(colorToText(QColor(0xFF, 0, 0)), "clRed");
    EXPECT_EQ(colorToText(QColor(0, 0, 0x80)), "clNavy");
    EXPECT_EQ(colorToText(QColor(0xC0, 0xC0, 0xC0)), "clSilver");
    EXPECT_EQ(colorToText(QColor(0x56, 0x34, 0x12)), "$00123456");
    EXPECT_EQ(colorToText(QColor(0xAB, 0xCD, 0xEF)), "$00EFCDAB");
}

TEST(SettingsFiles, SetLogColorsReadsTheColoursAndLogs) {
    StationFolder station;
    eventlog::SetLogDetailLevel(2);
    pStartAppEventLog();

    // Without a settings file every colour is its default.
    SetLogColors();
    // The reference is taken once and read again after later calls, so SetLogColors has to update
    // this same object.
    const LogColors& colors = logColors();
    EXPECT_EQ(colors.DirectiveFG, QColor(0, 0, 0x80));
    EXPECT_EQ(colors.DirectiveBG, QColor(0, 0xFF, 0xFF));
    EXPECT_EQ(colors.LogNoteFG, QColor(0, 0, 0x80));
    EXPECT_EQ(colors.LogNoteBG, QColor(0xFF, 0xFF, 0));
    EXPECT_EQ(colors.ProgTitleFG, QColor(0, 0, 0x80));
    EXPECT_EQ(colors.ProgTitleBG, QColor(0, 0xFF, 0));
    EXPECT_EQ(colors.ProbCartFG, QColor(0xFF, 0, 0));
    EXPECT_EQ(colors.ProbCartBG, QColor(0xF0, 0xF0, 0xF0));
    EXPECT_FALSE(colors.ProbCartBold);

    // The unreadable LogNoteFG falls back to its default, as do keys that are absent, without
    // disturbing the others.
    writeBytes(station.file("Corvane.ini"), "[colors]\r\n"
                                            "DirectiveFG=clMaroon\r\n"
                                            "DirectiveBG=$00FF0000\r\n"
                                            "LogNoteFG=not a colour\r\n"
                                            "ProgTitleBG=clwindow\r\n"
                                            "ProbCartBold=Yes\r\n");
    SetLogColors();
    EXPECT_EQ(colors.DirectiveFG, QColor(0x80, 0, 0));
    EXPECT_EQ(colors.DirectiveBG, QColor(0, 0, 0xFF));
    EXPECT_EQ(colors.LogNoteFG, QColor(0, 0, 0x80));
    EXPECT_EQ(colors.ProgTitleBG, QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(colors.ProbCartFG, QColor(0xFF, 0, 0));
    EXPECT_TRUE(colors.ProbCartBold);

    // The line is of level 2: not written below it.
    eventlog::SetLogDetailLevel(1);
    SetLogColors();
    eventlog::pStopAppEventLog();
    eventlog::SetLogDetailLevel(0);
    const QByteArray log = eventLogText(station.path());
    // SetLogColors ran three times, twice at level 2 and once at level 1, so two lines are
    // expected.
    EXPECT_EQ(log.count("[Corvane 2 ] SetLogColors: Log colors updated.\r\n"), 2) << log.constData();
}

TEST(SettingsFiles, NodeListText) {
    const QString text = fGetNodeListText();
    const QStringList nodes = text.split(',');
    ASSERT_EQ(nodes.size(), 64);
    EXPECT_TRUE(text.startsWith("0,1,2,"));
    EXPECT_TRUE(text.endsWith(",62,63"));
    // Each entry must equal its own position, which rules out gaps, repeats and padding such as
    // "01".
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(nodes[i], QString::number(i));
}

TEST(SettingsFiles, UnusableSettingsFilesAreLoggedWithTheirRoutine) {
    StationFolder station;
    eventlog::SetLogDetailLevel(0);
    pStartAppEventLog();
    // The folders in this path don't exist, so the file can't be created or locked there.
    const QString missing = station.file("no/folder/Corvane.ini");
    EXPECT_FALSE(TpvIniFile(missing).WriteString("Params", "Key", "1"));
    TpvMemIniFile memory(missing);
    // The value goes into memory first; the failure shows when UpdateFile tries to write it out.
    memory.WriteString("Params", "Key", "1");
    EXPECT_FALSE(memory.UpdateFile());
    // A folder with the name of a settings file exists but can't be read as one, so the read gives
    // the caller's default.
    ASSERT_TRUE(QDir(station.path()).mkdir("folder.ini"));
    EXPECT_EQ(TpvIniFile(station.file("folder.ini")).ReadString("Params", "Key", "def"), "def");
    eventlog::pStopAppEventLog();

    const QString log = QString::fromLocal8Bit(eventLogText(station.path()));
    // The path is escaped because its dots would otherwise match other characters, and the reason
    // in brackets may be whatever the system reports.
    const QString lock =
        "Unable to lock settings file " + QRegularExpression::escape(missing) + R"( \(.+\) )";
    EXPECT_TRUE(log.contains(QRegularExpression(lock + R"(\[TpvIniFile\.WriteString\])")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(lock + R"(\[TpvMemIniFile\.UpdateFile\])")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("Unable to read settings file " +
                                                QRegularExpression::escape(station.file("folder.ini")) +
                                                R"( \(.+\) \[TpvIniFile\.ReadString\])")))
        << log.toStdString();
}

TEST(SettingsFiles, FontTextHeightNeedsTheGuiAndGrowsWithTheFont) {
    // Without an application object there is nothing to measure with, so the second argument comes
    // back. This line must stay above the creation of the application.
    EXPECT_EQ(fGetFontTextHeight(QFont("DejaVu Sans", 10), 17), 17);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "settings_tests";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // The fallback is -1 here, so a height above 0 proves that the font was measured.
    const int small = fGetFontTextHeight(QFont("DejaVu Sans", 10), -1);
    const int large = fGetFontTextHeight(QFont("Arial", 24), -1);
    EXPECT_GT(small, 0);
    EXPECT_GT(large, small);
}
