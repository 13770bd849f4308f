/*
 * Checks the two ini file classes behind TCustomIniFile: TpvIniFile, whose writes go to the file
 * at once, and TpvMemIniFile, which works on a copy until UpdateFile saves it. Where both must
 * agree, forBothClasses runs one check on each in turn, and the check reloads or saves the copy
 * itself where the file's bytes matter. Expected files are compared byte for byte, so line ends,
 * comments, blank lines and order count as part of the behaviour. The last two tests fork real
 * processes to check that concurrent writers lose no keys and that a killed writer leaves a whole
 * file.
 */
#include "common/settings/pvIniFile.h"

#include "settingsTestUtil.h"

#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace settings;
using settingstest::readBytes;
using settingstest::writeBytes;

namespace {

// Runs the same checks against the direct file and the memory copy of one file.
template <class Check> void forBothClasses(const QString& path, Check check) {
    {
        // The trace names the class in a failure message, since the same check lines run for both.
        SCOPED_TRACE("TpvIniFile");
        TpvIniFile ini(path);
        check(static_cast<TCustomIniFile&>(ini));
    }
    {
        // The first object is gone by now, and the file is as its check left it. A check that
        // changes the file must therefore write its starting content itself.
        SCOPED_TRACE("TpvMemIniFile");
        TpvMemIniFile ini(path);
        check(static_cast<TCustomIniFile&>(ini));
    }
}

// Writes one value and makes sure it reaches the disk for either class. UpdateFile stands before
// "&& ok", so earlier changes in the copy are saved even if this write was refused. The direct
// class has nothing to save, and the cast gives null for it.
bool writeAndSave(TCustomIniFile& ini, const QString& s, const QString& k, const QString& v) {
    bool ok = ini.WriteString(s, k, v);
    if (auto* mem = dynamic_cast<TpvMemIniFile*>(&ini))
        ok = mem->UpdateFile() && ok;
    return ok;
}

} // namespace

TEST(IniFile, ProfileLookupRules) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Station.ini";
    writeBytes(path, "; Station settings\r\n"
                     "[Params]\r\n"
                     "AppLogMaxDays = 7  \r\n"
                     "appLogMaxDays=99\r\n"
                     "Path=C:\\Audio\\\"quoted\";x\r\n"
                     "  Spaced Key   =   padded value  \r\n"
                     "Empty=\r\n"
                     "[ params ]\r\n"
                     "Other=in the second Params section\r\n"
                     "[Empty]\r\n"
                     "NoEquals line\r\n"
                     "[General]\r\n");
    forBothClasses(path, [](TCustomIniFile& ini) {
        // Section and key without regard to case; the first key of the first section wins.
        EXPECT_EQ(ini.ReadString("PARAMS", "APPLOGMAXDAYS", "d"), "7");
        EXPECT_EQ(ini.ReadInteger("params", "AppLogMaxDays", 0), 7);
        // The header "[ params ]" names the same section once trimmed, but the search ends with
        // the first one, so its key is not found.
        EXPECT_EQ(ini.ReadString("Params", "Other", "d"), "d");
        // Values trimmed, nothing unescaped or unquoted, ";" inside a value is text.
        EXPECT_EQ(ini.ReadString("Params", "Path", "d"), "C:\\Audio\\\"quoted\";x");
        EXPECT_EQ(ini.ReadString("Params", "spaced key", "d"), "padded value");
        // A key that is present but empty gives an empty string, not the default.
        EXPECT_EQ(ini.ReadString("Params", "Empty", "d"), "");
        EXPECT_EQ(ini.ReadString("Params", "; Station settings", "d"), "d");
        EXPECT_EQ(ini.ReadString("Empty", "NoEquals line", "d"), "d");
        EXPECT_EQ(ini.ReadString("Missing", "Key", "d"), "d");
        EXPECT_EQ(ini.ReadString("", "Path", "d"), "d");

        // A repeated section is listed once, in its first spelling. Sections without any key are
        // listed too.
        EXPECT_EQ(ini.ReadSections(), QStringList({"Params", "Empty", "General"}));
        // The second spelling of AppLogMaxDays and the section's later namesake add nothing to the
        // list.
        EXPECT_EQ(ini.ReadSection("params"), QStringList({"AppLogMaxDays", "Path", "Spaced Key", "Empty"}));
        // Rebuilt as key=value without the padding of the file; for the repeated key the first
        // value, 7, is given and not 99.
        EXPECT_EQ(ini.ReadSectionValues("Params"),
                  QStringList({"AppLogMaxDays=7", "Path=C:\\Audio\\\"quoted\";x", "Spaced Key=padded value",
                               "Empty="}));
        EXPECT_TRUE(ini.SectionExists("general"));
        EXPECT_FALSE(ini.SectionExists("Colors"));
        EXPECT_TRUE(ini.ValueExists("Params", "PATH"));
        EXPECT_FALSE(ini.ValueExists("Empty", "NoEquals line"));
    });
}

TEST(IniFile, HandWrittenFileKeepsCommentsAndOrderThroughWrites) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Corvane.ini";
    // The input has bare line feeds, so the expected text also shows that a write turns every line
    // end into CR LF.
    const QByteArray handWritten = "; Corvane settings, edited by hand\n"
                                   "[General]\n"
                                   "; the station that starts\n"
                                   "DefaultStation = WXYZ\n"
                                   "\n"
                                   "LoadLogAtStartup=1\n"
                                   "; end of general\n"
                                   "\n"
                                   "[Colors]\n"
                                   "DirectiveFG=clNavy\n";
    // The replaced value keeps the key's spelling and the spaces around "=". NewKey goes right
    // after the last key, ahead of the closing comment and blank line. A new section is set off by
    // a blank line.
    const QByteArray expected = "; Corvane settings, edited by hand\r\n"
                                "[General]\r\n"
                                "; the station that starts\r\n"
                                "DefaultStation = KABC\r\n"
                                "\r\n"
                                "LoadLogAtStartup=1\r\n"
                                "NewKey=v\r\n"
                                "; end of general\r\n"
                                "\r\n"
                                "[Colors]\r\n"
                                "DirectiveFG=clNavy\r\n"
                                "\r\n"
                                "[Params]\r\n"
                                "AppLogMaxDays=20\r\n";
    forBothClasses(path, [&](TCustomIniFile& ini) {
        writeBytes(path, handWritten);
        // The copy was made before the file got this content, so it has to be read again. Without
        // that, the later save would write out the stale copy.
        if (auto* mem = dynamic_cast<TpvMemIniFile*>(&ini))
            mem->Reload();
        EXPECT_TRUE(ini.WriteString("general", "defaultstation", "KABC"));
        EXPECT_TRUE(ini.WriteString("General", "NewKey", "v"));
        // For the copy, this one save also carries the two writes above to the disk.
        EXPECT_TRUE(writeAndSave(ini, "Params", "AppLogMaxDays", "20"));
        EXPECT_EQ(readBytes(path), expected);
        // The writes may leave no second file lying next to the ini file.
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList({"Corvane.ini"}));
    });
}

TEST(IniFile, StationTextIsWindows1252) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/x.ini";
    TpvIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Station", "Name", QString::fromUtf8("Café € 97,5 ☃")));
    // The accented letter is stored as byte E9 and the euro sign as 80. The snowman has no place
    // in the code page and becomes "?", yet the write still reports success, so the loss shows
    // only when the value is read back.
    EXPECT_EQ(readBytes(path), QByteArray("[Station]\r\nName=Caf\xE9 \x80 97,5 ?\r\n"));
    EXPECT_EQ(ini.ReadString("Station", "Name", ""), QString::fromUtf8("Café € 97,5 ?"));

    // A file saved as UTF-8 with a byte-order mark is read as such and keeps its form.
    writeBytes(path, "\xEF\xBB\xBF[Station]\r\nName=Caf\xC3\xA9\r\n");
    // The same object reads the replaced file with no reload.
    EXPECT_EQ(ini.ReadString("station", "name", ""), QString::fromUtf8("Café"));
    ASSERT_TRUE(ini.WriteString("Station", "Call", "WXYZ"));
    // The mark stays in front and the letter stays two bytes, C3 A9, though the write touched
    // another key.
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBF[Station]\r\nName=Caf\xC3\xA9\r\nCall=WXYZ\r\n"));
}

TEST(IniFile, MalformedFileReadsDefaultsAndStaysWritable) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/junk.ini";
    // A fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    QByteArray junk;
    for (int i = 0; i < 8192; ++i)
        junk.append(char(rng() & 0xFF));
    // The leading line break ends the last junk line, so "[Good]" starts a line of its own. After
    // it come a header without its closing bracket, empty headers and a line with no key.
    junk.append("\n[Good]\nA=1\nno equals sign here\n[Broken\nB=2\n[\n]\n[]\n=nokey\n");
    writeBytes(path, junk);
    forBothClasses(path, [](TCustomIniFile& ini) {
        EXPECT_EQ(ini.ReadInteger("Params", "AppLogMaxDays", 14), 14);
        EXPECT_EQ(ini.ReadString("Good", "A", "d"), "1");
        // Without the closing bracket the line opens no section, so B is not found under that
        // name.
        EXPECT_EQ(ini.ReadString("Broken", "B", "d"), "d");
        EXPECT_EQ(ini.ReadString("Good", "no equals sign here", "d"), "d");
        EXPECT_FALSE(ini.ReadBool("Good", "missing", false));
        (void)ini.ReadSections();
    });
    // Adding a section to such a file must work and must leave the readable part intact.
    TpvIniFile ini(path);
    ASSERT_TRUE(ini.WriteInteger("Params", "AppLogMaxDays", 21));
    EXPECT_EQ(ini.ReadInteger("Params", "AppLogMaxDays", 14), 21);
    EXPECT_EQ(ini.ReadString("Good", "A", "d"), "1");
}

TEST(IniFile, EraseSectionAndDeleteKey) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/x.ini";
    forBothClasses(path, [&](TCustomIniFile& ini) {
        // Section A appears twice in different case and key k twice within the first, so the calls
        // below can tell "first one" from "every one".
        writeBytes(path, "[A]\r\nk=1\r\nk=2\r\nj=3\r\n\r\n[B]\r\nx=1\r\n[a]\r\nm=4\r\n");
        if (auto* mem = dynamic_cast<TpvMemIniFile*>(&ini))
            mem->Reload();
        EXPECT_TRUE(ini.DeleteKey("a", "K"));
        EXPECT_EQ(ini.ReadString("A", "k", "d"), "2"); // only the first one goes
        // A key that is not there counts as deleted, so this is a success.
        EXPECT_TRUE(ini.DeleteKey("A", "missing"));
        EXPECT_TRUE(ini.EraseSection("A")); // every section of the name
        EXPECT_FALSE(ini.SectionExists("A"));
        // Had only the first section been erased, this would find 4 in the second.
        EXPECT_EQ(ini.ReadString("A", "m", "d"), "d");
        if (auto* mem = dynamic_cast<TpvMemIniFile*>(&ini)) {
            EXPECT_TRUE(mem->UpdateFile());
        }
        // The blank line before "[B]" went with the section above it.
        EXPECT_EQ(readBytes(path), QByteArray("[B]\r\nx=1\r\n"));
    });
    // Removing from a file that does not exist creates none.
    TpvIniFile missing(dir.path() + "/none.ini");
    // Nothing to remove is a success, even without a file.
    EXPECT_TRUE(missing.DeleteKey("A", "k"));
    EXPECT_TRUE(missing.EraseSection("A"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/none.ini"));
}

TEST(IniFile, TypedValues) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/x.ini";
    // ReadInteger accepts hexadecimal after "$" or "0x", and 32 bits wrap to a signed value:
    // "$FFFFFFFF" gives -1. A fraction, trailing text or a number too large gives the default -5
    // as a whole; "12.7" is not cut to 12.
    struct IntCase {
        const char* text;
        int expected;
    } ints[] = {{"42", 42},
                {" -7 ", -7},
                {"$1F", 31},
                {"0x10", 16},
                {"$FFFFFFFF", -1},
                {"12.7", -5},
                {"abc", -5},
                {"", -5},
                {"1 2", -5},
                {"99999999999", -5},
                {"+8", 8},
                {"$", -5},
                {"-2147483648", INT_MIN}};
    // Point and comma both work as the decimal separator, but a text with two separators gives the
    // default. The words "inf" and "nan" are refused, so a read cannot bring them in as numbers.
    struct RealCase {
        const char* text;
        double expected;
    } reals[] = {{"1.5", 1.5},  {"1,5", 1.5},  {"-3.25", -3.25}, {"1E3", 1000}, {"7", 7}, {"x", -1},
                 {"1.2.3", -1}, {"1,2.3", -1}, {"inf", -1},      {"nan", -1},   {"", -1}};
    // The reads below use true as default, so empty or unknown text must come out false by itself:
    // a default applies to a missing key, not to odd content.
    struct BoolCase {
        const char* text;
        bool expected;
    } bools[] = {{"True", true}, {"yes", true}, {"YES", true}, {"1", true},  {"false", false},
                 {"0", false},   {"on", false}, {"", false},   {"2", false}, {"-1", false}};
    for (const IntCase& c : ints) {
        // Write and read use separate short-lived objects, so the value has to pass through the
        // file.
        TpvIniFile(path).WriteString("T", "v", c.text);
        EXPECT_EQ(TpvIniFile(path).ReadInteger("T", "v", -5), c.expected) << c.text;
    }
    for (const RealCase& c : reals) {
        TpvIniFile(path).WriteString("T", "v", c.text);
        EXPECT_DOUBLE_EQ(TpvMemIniFile(path).ReadFloat("T", "v", -1), c.expected) << c.text;
    }
    for (const BoolCase& c : bools) {
        TpvIniFile(path).WriteString("T", "v", c.text);
        EXPECT_EQ(TpvIniFile(path).ReadBool("T", "v", true), c.expected) << c.text;
    }
    EXPECT_TRUE(TpvIniFile(path).ReadBool("T", "missing", true));
    EXPECT_FALSE(TpvIniFile(path).ReadBool("T", "missing", false));

    // Written with "." whatever the locale; booleans as "True" and "False".
    QLocale::setDefault(QLocale(QLocale::German));
    TpvIniFile ini(path);
    // The default locale is German here, which would print "2,5".
    ini.WriteFloat("T", "f", 2.5);
    ini.WriteBool("T", "b", false);
    ini.WriteInteger("T", "i", -12);
    // The default locale holds for the whole process, so it is set to the C locale before the
    // checks and the tests that follow.
    QLocale::setDefault(QLocale::c());
    TpvMemIniFile mem(path);
    EXPECT_EQ(mem.ReadString("T", "f", ""), "2.5");
    EXPECT_EQ(mem.ReadString("T", "b", ""), "False");
    EXPECT_EQ(mem.ReadString("T", "i", ""), "-12");
    // The shortest text that stands for the number: 0.1 without extra digits, an exponent without
    // "+" or leading zeros, a whole number without a decimal point.
    EXPECT_EQ(iniRealToText(0.1), "0.1");
    EXPECT_EQ(iniRealToText(1e20), "1E20");
    EXPECT_EQ(iniRealToText(1.5e-7), "1.5E-7");
    EXPECT_EQ(iniRealToText(-3), "-3");
}

TEST(IniFile, NamesThatCannotBeStoredAndLineBreaksInValues) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/x.ini";
    TpvIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("S", "k", "1"));
    // Each refused write below must leave these bytes unchanged.
    const QByteArray before = readBytes(path);
    // A key with "=" would be split at the wrong place when read back. In the same way "]" would
    // end a section name early, and a line break would cut a key in two.
    EXPECT_FALSE(ini.WriteString("S", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("S", "", "1"));
    EXPECT_FALSE(ini.WriteString("", "k", "1"));
    EXPECT_FALSE(ini.WriteString("S]x", "k", "1"));
    EXPECT_FALSE(ini.WriteString("S", "two\nlines", "1"));
    EXPECT_EQ(readBytes(path), before);
    // A value never adds lines to the file.
    ASSERT_TRUE(ini.WriteString("S", "k", "x\r\n[Other]\nInjected=1"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    // The CR LF pair becomes one space, and so does the single line feed, which keeps the text on
    // the line of its key.
    EXPECT_EQ(ini.ReadString("S", "k", ""), "x [Other] Injected=1");
}

TEST(IniFile, MemoryFileWritesOnlyOnUpdate) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/m.ini";
    writeBytes(path, "[A]\r\nk=1\r\n");
    TpvMemIniFile mem(path);
    mem.WriteString("A", "k", "2");
    mem.WriteString("B", "j", "3");
    // The file is still the old one, while the copy already gives the new value.
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\nk=1\r\n"));
    EXPECT_EQ(mem.ReadString("a", "K", ""), "2");
    ASSERT_TRUE(mem.UpdateFile());
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\nk=2\r\n\r\n[B]\r\nj=3\r\n"));
    // This change is not saved, so Reload drops it and the value goes back to 2.
    mem.WriteString("A", "k", "9");
    mem.Reload();
    EXPECT_EQ(mem.ReadString("A", "k", ""), "2");

    // An unchanged copy does not overwrite what another program wrote meanwhile.
    TpvIniFile(path).WriteString("C", "other", "kept");
    // The copy does not hold section C, so writing it out would delete that section. With no
    // change since Reload the call reports success and leaves the file alone.
    EXPECT_TRUE(mem.UpdateFile());
    EXPECT_EQ(TpvIniFile(path).ReadString("C", "other", ""), "kept");

    TpvMemIniFile nowhere(dir.path() + "/no/such/folder/m.ini");
    nowhere.WriteString("A", "k", "1");
    // Missing folders are not created. The memory class reports this when it saves, the direct
    // class already when it writes.
    EXPECT_FALSE(nowhere.UpdateFile());
    TpvIniFile direct(dir.path() + "/no/such/folder/d.ini");
    EXPECT_FALSE(direct.WriteString("A", "k", "1"));
}

TEST(IniFile, FileNameWithoutRegardToCase) {
    QTemporaryDir dir;
    // On a file system that tells case apart, this is a different name from the ones used below.
    writeBytes(dir.path() + "/corvane.INI", "[Params]\r\nAppLogMaxDays=5\r\n");
    TpvIniFile ini(dir.path() + "/Corvane.ini");
    EXPECT_EQ(ini.ReadInteger("Params", "AppLogMaxDays", 14), 5);
    ASSERT_TRUE(ini.WriteInteger("Params", "AppLogMaxDays", 6));
    // The write went into the existing file under its own spelling; no second file appeared.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"corvane.INI"}));
    EXPECT_EQ(TpvMemIniFile(dir.path() + "/CORVANE.ini").ReadInteger("params", "applogmaxdays", 14), 6);
}

// Two programs changing different keys of one file at the same time lose none of them.
TEST(IniFile, TwoProcessesWritingDifferentKeysLoseNone) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/shared.ini";
    writeBytes(path, "; shared by two programs\r\n[Window]\r\nLeft=0\r\n");
    constexpr int writes = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        // The child ends with _exit, so it skips the destructors and exit handlers it shares with
        // the parent. An ordinary return would run the rest of the test and delete the temporary
        // folder under the other writer.
        if (children[c] == 0) {
            TpvIniFile ini(path);
            bool ok = true;
            for (int i = 0; i < writes; ++i) {
                const QString key = QString(c == 0 ? "Engine%1" : "Main%1").arg(i);
                // The write stands before "&& ok", so it still runs after an earlier failure.
                ok = ini.WriteInteger(c == 0 ? "Engine" : "Shared", key, i) && ok;
                // Every tenth round the second process also writes to the first one's section, so
                // the two meet within a section as well as in the file.
                if (c == 1 && i % 10 == 0)
                    ok = ini.WriteInteger("Engine", QString("FromMain%1").arg(i), i) && ok;
            }
            _exit(ok ? 0 : 1);
        }
    }
    // Both children must have ended before the file is read. WIFEXITED tells a crash from a failed
    // write, which gives exit code 1.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    TpvMemIniFile ini(path);
    int missing = 0;
    for (int i = 0; i < writes; ++i) {
        // The default -1 differs from every i, so a lost key counts as missing just like a wrong
        // value. In total 150 + 150 + 15 keys are checked.
        missing += ini.ReadInteger("Engine", QString("Engine%1").arg(i), -1) != i;
        missing += ini.ReadInteger("Shared", QString("Main%1").arg(i), -1) != i;
        if (i % 10 == 0)
            missing += ini.ReadInteger("Engine", QString("FromMain%1").arg(i), -1) != i;
    }
    EXPECT_EQ(missing, 0);
    // What was there before the two writers started must survive them too.
    EXPECT_EQ(ini.ReadString("Window", "Left", ""), "0");
    EXPECT_TRUE(readBytes(path).startsWith("; shared by two programs\r\n"));
}

// A program killed while it writes leaves the old file or the new one, never a part of one.
TEST(IniFile, KillDuringWriteLeavesOldOrNewFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.ini";
    {
        // The counter stands at the start and a marker at the end, with 1000 lines between them,
        // so a file cut short anywhere loses its tail.
        QByteArray text = "[Counter]\r\nValue=0\r\n[Data]\r\n";
        for (int i = 0; i < 1000; ++i)
            text += "Key" + QByteArray::number(i) + "=some padding text to make the file take a while\r\n";
        text += "[Tail]\r\nLast=end\r\n";
        writeBytes(path, text);
    }
    std::mt19937 rng(99);
    int last = 0;
    for (int round = 0; round < 25; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TpvIniFile ini(path);
            // If the counter could not be read, the child would store large negative numbers, and
            // the comparison with last would fail.
            int v = ini.ReadInteger("Counter", "Value", -1000000);
            // The loop has no end; the parent's signal stops it.
            for (;;)
                ini.WriteInteger("Counter", "Value", ++v);
        }
        // Between 1 and about 61 ms, so the kill hits different moments: before the first write,
        // during one or between two.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + rng() % 60000));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Waiting makes sure the child is gone before the file is looked at.
        ASSERT_EQ(waitpid(child, &status, 0), child);

        const QByteArray bytes = readBytes(path);
        ASSERT_TRUE(bytes.startsWith("[Counter]\r\nValue=")) << "round " << round;
        ASSERT_TRUE(bytes.endsWith("[Tail]\r\nLast=end\r\n")) << "round " << round;
        TpvMemIniFile ini(path);
        // Start and end alone would not show a gap in the middle, so the keys are counted too.
        ASSERT_EQ(ini.ReadSection("Data").size(), 1000);
        const int value = ini.ReadInteger("Counter", "Value", -1);
        // Each child goes on from the stored value, so the counter cannot fall. After 40 the next
        // child writes 41, and the file then holds 40 if the kill came first, otherwise 41 or
        // more.
        EXPECT_GE(value, last);
        last = value;
    }
    // Shows that at least one write was completed; otherwise the rounds would have checked an
    // untouched file.
    EXPECT_GT(last, 0);
}
