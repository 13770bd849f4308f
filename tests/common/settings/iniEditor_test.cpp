/*
 * Checks how TIniEditor turns a file name and a location into a path, and how its typed reads and
 * writes treat the file found there. A StationFolder is set up before the editors because an
 * editor takes its folder when its location is assigned. Many tests put bytes straight into the
 * file and then read through an editor made earlier, which works because the editor picks up the
 * new content without being told. Defaults are chosen to differ from the expected values where a
 * test must tell a parsed value from a fallback.
 */
#include "common/settings/iniEditor.h"
#include "common/settings/pvIniFile.h"

#include "settingsTestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace settings;
using settingstest::readBytes;
using settingstest::StationFolder;
using settingstest::writeBytes;

// A name with a drive letter or a leading slash keeps its own path whatever the location, while
// one with a leading backslash is put under the station folder. Backslashes become slashes. ".INI"
// is added when the last part of the name has no extension: the dot in "sub.d/x" belongs to the
// folder, so that name becomes "sub.d/x.INI".
TEST(IniEditor, AppendFilePath) {
    StationFolder station;
    const QString folder = station.path();
    struct Case {
        const char* fileName;
        TFileLocation location;
        QString expected;
    } cases[] = {
        {"D:\\cfg\\a", TFileLocation::PathInFileName, "D:/cfg/a.INI"},
        {"D:\\cfg\\a", TFileLocation::ApplicationPath, "D:/cfg/a.INI"},
        {"\\sub\\x.ini", TFileLocation::ApplicationPath, folder + "sub/x.ini"},
        {"x", TFileLocation::PathInFileName, "x.INI"},
        {"Corvane.ini", TFileLocation::ApplicationPath, folder + "Corvane.ini"},
        {"Corvane", TFileLocation::ApplicationPath, folder + "Corvane.INI"},
        {"Durnell.ini", TFileLocation::WindowsPath, folder + "Durnell.ini"},
        {"/etc/station/x", TFileLocation::ApplicationPath, "/etc/station/x.INI"},
        {"sub.d/x", TFileLocation::PathInFileName, "sub.d/x.INI"},
    };
    for (const Case& c : cases) {
        // Name and location set one by one must give the same path as the constructor that takes
        // both.
        TIniEditor editor;
        editor.SetFileName(c.fileName);
        editor.SetFileLocation(c.location);
        EXPECT_EQ(editor.AppendFilePath(), c.expected) << c.fileName;
        EXPECT_EQ(TIniEditor(c.fileName, c.location).AppendFilePath(), c.expected) << c.fileName;
    }
    // Until its location is assigned an editor has no folder.
    TIniEditor fresh;
    // The location already reads as ApplicationPath, but no assignment has looked up the folder,
    // so the name stays relative.
    fresh.SetFileName("x");
    EXPECT_EQ(fresh.FileLocation(), TFileLocation::ApplicationPath);
    EXPECT_EQ(fresh.AppendFilePath(), "x.INI");
}

TEST(IniEditor, TheFolderIsTakenWhenTheLocationIsAssigned) {
    QTemporaryDir first, second;
    setenv("CORVANE_HOME", first.path().toLocal8Bit().constData(), 1);
    // The constructor with just a name also assigns the location, so the first folder is fixed
    // here and the next setenv does not move the editor.
    TIniEditor editor("Corvane.ini");
    setenv("CORVANE_HOME", second.path().toLocal8Bit().constData(), 1);
    EXPECT_EQ(editor.AppendFilePath(), first.path() + "/Corvane.ini");
    editor.SetFileLocation(TFileLocation::ApplicationPath); // recomputed, though unchanged
    EXPECT_EQ(editor.AppendFilePath(), second.path() + "/Corvane.ini");
    // The variable is process-wide and names a folder that is deleted when this test ends, so
    // later tests must not see it.
    unsetenv("CORVANE_HOME");
}

TEST(IniEditor, ReadBoolRule) {
    StationFolder station;
    TIniEditor editor("Corvane.ini");
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"yes", true}, {"Yes", true}, {"1", true},   {"true", true}, {" TRUE ", true},
                 {"0", false},  {"no", false}, {"on", false}, {"01", false},  {"False", false}};
    // The default is true, so each false result comes from the text itself, not from a fallback.
    for (const Case& c : cases) {
        editor.WriteStr("General", "Flag", c.text);
        EXPECT_EQ(editor.ReadBool("General", "Flag", true), c.expected) << c.text;
    }
    // Present but empty is false whatever the default; missing is the default.
    writeBytes(station.file("Corvane.ini"), "[General]\r\nFlag=\r\n");
    EXPECT_FALSE(editor.ReadBool("General", "Flag", true));
    EXPECT_TRUE(editor.ReadBool("General", "Missing", true));
    EXPECT_FALSE(editor.ReadBool("General", "Missing", false));

    // New keys go after the last key of the section, in the order they are written.
    editor.WriteBool("General", "On", true);
    editor.WriteBool("General", "Off", false);
    EXPECT_EQ(readBytes(station.file("Corvane.ini")),
              QByteArray("[General]\r\nFlag=\r\nOn=True\r\nOff=False\r\n"));
}

// ReadInt parses a real and cuts it towards zero: "12.7" gives 12 and "-3.9" gives -3. A comma
// also counts as the decimal separator. "1e12" does not fit an int, so ReadInt returns its default
// 77 while ReadReal returns the number. "$10" is not taken as hexadecimal.
TEST(IniEditor, NumbersReadThroughReal) {
    StationFolder station;
    TIniEditor editor("Corvane.ini");
    struct Case {
        const char* text;
        int asInt;
        double asReal;
    } cases[] = {{"12.7", 12, 12.7}, {"-3.9", -3, -3.9},
                 {"abc", 77, 7.5},   {"12,7", 12, 12.7},
                 {"  42  ", 42, 42}, {"1E3", 1000, 1000},
                 {"", 77, 7.5},      {"$10", 77, 7.5},
                 {"1e12", 77, 1e12}, {"-2147483648", INT_MIN, -2147483648.0}};
    for (const Case& c : cases) {
        // Written as bytes because WriteStr with an empty value would delete the key instead of
        // storing an empty one.
        writeBytes(station.file("Corvane.ini"), QByteArray("[Params]\r\nN=") + c.text + "\r\n");
        EXPECT_EQ(editor.ReadInt("Params", "N", 77), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(editor.ReadReal("Params", "N", 7.5), c.asReal) << c.text;
    }
    EXPECT_EQ(editor.ReadInt("Params", "Missing", 77), 77);
    // One third has no exact decimal form, so a default rounded through short text would show
    // here.
    EXPECT_DOUBLE_EQ(editor.ReadReal("Params", "Missing", 1.0 / 3), 1.0 / 3);

    editor.WriteInt("Params", "I", -12);
    editor.WriteReal("Params", "R", 97.5);
    editor.WriteReal("Params", "Tiny", 0.1);
    EXPECT_EQ(editor.ReadStr("Params", "I", ""), "-12");
    EXPECT_EQ(editor.ReadStr("Params", "R", ""), "97.5");
    EXPECT_DOUBLE_EQ(editor.ReadReal("Params", "Tiny", 0), 0.1);
}

TEST(IniEditor, StringsCharsAndRemoval) {
    StationFolder station;
    const QString file = station.file("Corvane.ini");
    TIniEditor editor("Corvane.ini");

    // A stored value of 300 characters reads as its first 255.
    const QString longValue = QString(250, 'a') + QString(50, 'b');
    editor.WriteStr("S", "Long", longValue);
    // The full 300 characters are in the file; the cut is made by ReadStr. The first 255 are 250
    // times "a" and 5 times "b".
    EXPECT_EQ(TpvIniFile(file).ReadString("S", "Long", ""), longValue);
    EXPECT_EQ(editor.ReadStr("S", "Long", ""), longValue.left(255));

    EXPECT_EQ(editor.ReadStr("S", "Missing", "def"), "def");
    EXPECT_EQ(editor.ReadStr("", "Long", "def"), "def");
    EXPECT_EQ(editor.ReadStr("S", "", "def"), "def");

    editor.WriteChar("S", "C", 'Q');
    EXPECT_EQ(editor.ReadChar("S", "C", 'x'), QChar('Q'));
    editor.WriteStr("S", "Word", "Hello");
    // A longer value gives its first character.
    EXPECT_EQ(editor.ReadChar("S", "Word", 'x'), QChar('H'));
    EXPECT_EQ(editor.ReadChar("S", "Missing", 'x'), QChar('x'));
    writeBytes(file, readBytes(file) + "[E]\r\nEmpty=\r\n");
    // For a character, an empty value counts as missing. ReadBool differs: there an empty value is
    // false even if the default is true.
    EXPECT_EQ(editor.ReadChar("E", "Empty", 'x'), QChar('x'));

    // An empty value deletes the key; an empty key as well deletes the section.
    editor.WriteStr("S", "Word", "");
    EXPECT_EQ(editor.ReadStr("S", "Word", "gone"), "gone");
    // Deleting one key leaves its neighbour in the section.
    EXPECT_EQ(editor.ReadStr("S", "C", ""), "Q");
    editor.EraseEntry("S", "C");
    EXPECT_EQ(editor.ReadStr("S", "C", "gone"), "gone");
    editor.WriteStr("T", "a", "1");
    editor.WriteStr("T", "b", "2");
    editor.EraseSection("T");
    EXPECT_EQ(editor.ReadStr("T", "a", "gone"), "gone");
    EXPECT_EQ(editor.ReadStr("T", "b", "gone"), "gone");
    // Missing keys alone would not prove that the header line is gone too.
    EXPECT_FALSE(readBytes(file).contains("[T]"));
    // With a value but no key nothing is stored, unlike the call with both empty.
    editor.WriteStr("S", "", "value without key");
    EXPECT_FALSE(readBytes(file).contains("value without key"));
}

TEST(IniEditor, NothingHappensWithoutSectionOrFileName) {
    StationFolder station;
    TIniEditor noName;
    // The folder is known but the name is empty, so the folder alone must not be used as a file:
    // writes do nothing and reads give the default.
    noName.SetFileLocation(TFileLocation::ApplicationPath);
    noName.WriteStr("S", "k", "v");
    noName.WriteInt("S", "k", 1);
    EXPECT_EQ(noName.ReadStr("S", "k", "def"), "def");
    EXPECT_EQ(noName.ReadInt("S", "k", 3), 3);
    TIniEditor editor("Corvane.ini");
    editor.WriteStr("", "k", "v");
    editor.EraseSection("");
    // None of the calls above may have created a file, not even an empty one.
    EXPECT_TRUE(QDir(station.path()).entryList(QDir::Files).isEmpty());
    // A missing file reads as defaults.
    EXPECT_EQ(editor.ReadStr("S", "k", "def"), "def");
    EXPECT_TRUE(editor.ReadBool("S", "k", true));
}
