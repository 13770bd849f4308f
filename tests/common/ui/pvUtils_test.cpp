/*
 * Checks the general helpers for text, files, monitors and system facts. Functions that take their
 * source as an argument, such as parseMemInfo, parseCpuInfo and cpuSpeedFrom, get fixed samples
 * and exact results, while calls that read the running machine are mostly checked for shape: a
 * line count, a prefix, a lower bound. The monitor test swaps in made-up monitors through
 * setMonitorProvider, which is shared by the whole program, and clears it at the end. Sample files
 * live in a QTemporaryDir that deletes itself.
 */
#include "common/ui/monitors.h"
#include "common/ui/pvUtils.h"
#include "uiTestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ui;

TEST(PvUtils, PadStrAndProperCase) {
    // The fill goes on the right. The last argument decides what happens to text longer than the
    // width: with true "abcdef" is cut to "abcd", with false it stays whole.
    EXPECT_EQ(pvPadStr("ab", 4, '-', false), "ab--");
    EXPECT_EQ(pvPadStr("abcdef", 4, '-', true), "abcd");
    EXPECT_EQ(pvPadStr("abcdef", 4, '-', false), "abcdef");
    EXPECT_EQ(pvPadStr("abcd", 4, '-', true), "abcd");
    EXPECT_EQ(pvPadStr("", 3, ' ', false), "   ");

    // A letter becomes a capital at the start and after a space, hyphen, slash, bracket, double
    // quote, comma or full stop; other letters become small, so "WXYZ-FM" gives "Wxyz-Fm". An
    // apostrophe does not start a new word: "o'neil" gives "O'neil".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"o'neil-smith (uk)", "O'neil-Smith (Uk)"},
        {"a/b/c", "A/b/C"},
        {"WXYZ-FM MORNING SHOW", "Wxyz-Fm Morning Show"},
        {"\"quoted\",comma.dot", "\"Quoted\",Comma.Dot"},
        {"", ""},
        {"x", "X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pvProperCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PvUtils, FullIniNameAndFolders) {
    // The first argument picks the folder: 0 is the folder of the program file, 1 is
    // pvGetWinDir(), and 2 returns the name as given.
    EXPECT_EQ(pvGetFullIniName(0, "/opt/corvane/corvane", "x.ini"), "/opt/corvane/x.ini");
    EXPECT_EQ(pvGetFullIniName(1, "/opt/corvane/corvane", "x.ini"), pvGetWinDir() + "/x.ini");
    EXPECT_EQ(pvGetFullIniName(2, "/opt/corvane/corvane", "x.ini"), "x.ini");
    EXPECT_FALSE(pvGetWinDir().isEmpty());
    // Callers join with their own "/", as the test does above, so the folder must not end in one.
    EXPECT_FALSE(pvGetWinDir().endsWith('/'));
    EXPECT_FALSE(pvGetUserName().isEmpty());
    EXPECT_FALSE(pvGetComputerName().isEmpty());
    EXPECT_FALSE(pvGetComputerName().contains('.'));
}

TEST(PvUtils, MonitorsFromTheSettingsFile) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Corvane.ini");
    // Opening with WriteOnly empties the file, so each call replaces the former setting. The file
    // closes when the lambda returns, which puts the text on disk before pvGetIniMonitor reads it.
    auto store = [&](const char* value) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[MainUI]\r\nMonitorNum=") + value + "\r\n");
    };
    // With a single monitor the only valid index is 0, so both 2, which is out of range, and -1
    // end there.
    setMonitorProvider([] { return QList<MonitorInfo>{{QRect(0, 0, 1920, 1080), true}}; });
    EXPECT_EQ(pvGetPrimaryMonitor(), 0);
    store("2");
    EXPECT_EQ(pvGetIniMonitor(ini, "MainUI", "MonitorNum"), 0);
    store("-1");
    EXPECT_EQ(pvGetIniMonitor(ini, "MainUI", "MonitorNum"), 0);

    // The primary is put second here, so that a fallback to the primary (1) can be told from a
    // plain 0.
    setMonitorProvider([] {
        return QList<MonitorInfo>{{QRect(0, 0, 1920, 1080), false}, {QRect(1920, 0, 1280, 1024), true}};
    });
    EXPECT_EQ(pvGetPrimaryMonitor(), 1);
    // A stored index that exists wins even when that monitor is not the primary one. Further down,
    // 5 and -1 name no monitor and fall back to the primary, index 1.
    store("0");
    EXPECT_EQ(pvGetIniMonitor(ini, "MainUI", "MonitorNum"), 0);
    store("5");
    EXPECT_EQ(pvGetIniMonitor(ini, "MainUI", "MonitorNum"), 1);
    store("-1");
    EXPECT_EQ(pvGetIniMonitor(ini, "MainUI", "MonitorNum"), 1);
    // A missing setting counts as 0 and not as -1, so the result is the first monitor although the
    // primary is the second.
    EXPECT_EQ(pvGetIniMonitor(dir.filePath("missing.ini"), "MainUI", "MonitorNum"), 0);

    QStringList lines;
    ASSERT_TRUE(pvGetMonitorInfo(lines));
    // Screen width and height are those of the primary monitor, 1280 by 1024, not of the whole
    // desktop. The monitor numbers in the text count from 1, the IDs from 0.
    EXPECT_EQ(lines, (QStringList{"Monitor Count: 2", "Screen Width: 1280", "Screen Height: 1024",
                                  "--- Monitor Number 1 ( ID: 0 ) ---", "Monitor[1] Left: 0",
                                  "Monitor[1] Top: 0", "Monitor[1] Width: 1920", "Monitor[1] Height: 1080",
                                  "--- Monitor Number 2 ( ID: 1 ) ---", "Monitor[2] Left: 1920",
                                  "Monitor[2] Top: 0", "Monitor[2] Width: 1280", "Monitor[2] Height: 1024"}));
    // When no monitor is marked primary, the first one stands in for it.
    setMonitorProvider([] {
        return QList<MonitorInfo>{{QRect(0, 0, 800, 600), false}, {QRect(800, 0, 800, 600), false}};
    });
    EXPECT_EQ(pvGetPrimaryMonitor(), 0);
    setMonitorProvider(nullptr);
}

TEST(PvUtils, TempFileAndFileDate) {
    QString name;
    // The call creates the empty file as well as naming it, so the caller has to delete it; this
    // test does so in its last line.
    ASSERT_TRUE(pvGetTempFileName(name));
    QFileInfo info(name);
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    EXPECT_TRUE(info.fileName().startsWith("~pv"));
    EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());

    // Starts at a value other than 0, so the check after the failed call proves that a missing
    // file resets the date.
    platform::TDateTime date = 5;
    QTemporaryDir dir;
    EXPECT_FALSE(pvGetFileDate(dir.filePath("missing.dat"), date));
    EXPECT_EQ(date, 0);
    QFile f(dir.filePath("RBINVCV.DAT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // An odd second with milliseconds is chosen on purpose. File dates come back in steps of two
    // seconds, rounded down, so 14:25:37.480 is expected as 14:25:36.
    const QDateTime stamp(QDate(2009, 3, 7), QTime(14, 25, 37, 480));
    ASSERT_TRUE(QFile(f.fileName()).open(QIODevice::ReadWrite));
    {
        // Qt sets a file time only on an open file. The inner block closes it again before the
        // date is read.
        QFile g(f.fileName());
        ASSERT_TRUE(g.open(QIODevice::ReadWrite));
        ASSERT_TRUE(g.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The name may hold wildcards: the two question marks stand for the "CV" of RBINVCV.DAT.
    ASSERT_TRUE(pvGetFileDate(dir.filePath("RBINV??.DAT"), date));
    EXPECT_EQ(platform::toQDateTime(date), QDateTime(QDate(2009, 3, 7), QTime(14, 25, 36)));
    EXPECT_TRUE(pvGetFileDate(dir.filePath("*.DAT"), date));
    QFile::remove(name);
}

TEST(PvUtils, FileVersionOfTheProgram) {
    int major = -1, minor = -1, release = -1, build = -1;
    QString error;
    ASSERT_TRUE(pvGetFileVersion(major, minor, release, build, "", error));
    EXPECT_EQ(QString("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build), "2.2.0.0");
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(pvGetFileVersion(major, minor, release, build, "/nonexistent/corvane", error));
    EXPECT_EQ(major + minor + release + build, 0);
    // The error text is the system's error number, a colon and its message.
    EXPECT_EQ(error, "2:No such file or directory");
    QTemporaryDir dir;
    QFile f(dir.filePath("other"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // This file exists but is empty and carries no version, so the call fails with another number
    // than for a missing file.
    EXPECT_FALSE(pvGetFileVersion(major, minor, release, build, f.fileName(), error));
    EXPECT_TRUE(error.startsWith("61:"));
}

TEST(PvUtils, OperatingSystemAndCompiler) {
    EXPECT_EQ(pvGetOSCode(), 16);
    QString os;
    ASSERT_TRUE(pvGetOSVersion(os));
    EXPECT_TRUE(os.contains("Linux"));
    EXPECT_FALSE(pvGetCompilerName(true).isEmpty());
    EXPECT_TRUE(pvGetCompilerName(false).contains("C++"));
    QStringList reg;
    ASSERT_TRUE(pvGetOSRegistrationInfo(reg));
    // Stops the test on a wrong count, since the lines below index into the list. Organization and
    // SN keep their labels even with nothing to show after them.
    ASSERT_EQ(reg.size(), 3);
    EXPECT_TRUE(reg[0].startsWith("Registered Owner: "));
    EXPECT_EQ(reg[1], "Organization: ");
    EXPECT_EQ(reg[2], "SN: ");
}

TEST(PvUtils, ColorDepthText) {
    // The count is two to the power of the bit depth, with commas between thousands.
    EXPECT_EQ(colorDepthText(24), "16,777,216 Colors - TrueColor (24 Bit)");
    EXPECT_EQ(colorDepthText(32), "4,294,967,296 Colors - TrueColor (32 Bit)");
    EXPECT_EQ(colorDepthText(8), "256 Colors - 256 Color (8 Bit)");
    EXPECT_EQ(colorDepthText(1), "2 Colors - MonoChrome");
    // A depth without a name of its own still gets its count; the text then ends after the dash.
    EXPECT_EQ(colorDepthText(15), "32,768 Colors - ");
    // Two to the power of 64 is one more than the largest unsigned 64-bit integer, so this count
    // cannot come from plain 64-bit arithmetic.
    EXPECT_EQ(colorDepthText(64), "18,446,744,073,709,551,616 Colors - UltraColor (64 Bit)");
    uitest::app();
    EXPECT_TRUE(pvGetColorDepthAsString().contains(" Colors - "));
}

TEST(PvUtils, MemoryLines) {
    const QByteArray meminfo = "MemTotal:       16000000 kB\n"
                               "MemFree:         1000000 kB\n"
                               "MemAvailable:    4000000 kB\n"
                               "CommitLimit:    20000000 kB\n"
                               "Committed_AS:   15000000 kB\n";
    // The sources give kB and the lines show bytes, so values are multiplied by 1024: 16,000,000
    // kB becomes 16,384,000,000. Available memory comes from MemAvailable, not MemFree; a quarter
    // is available, hence 75% used.
    const MemStatus m = parseMemInfo(meminfo, "Name:\tcorvane\nVmSize:\t  1000000 kB\n");
    ASSERT_TRUE(m.valid);
    const QStringList lines = memInfoLines(m);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "--- Physical Memory ---");
    EXPECT_EQ(lines[1], "Total Memory: 16,384,000,000");
    EXPECT_EQ(lines[2], "Available Memory: 4,096,000,000");
    EXPECT_EQ(lines[3], "Memory Used: 75%");
    EXPECT_EQ(lines[4], "--- Page Memory ---");
    // The page figures come from the commit lines: the total is CommitLimit, the available part is
    // CommitLimit less Committed_AS. Here 20,000,000 less 15,000,000 kB leaves 5,000,000 kB, or
    // 5,120,000,000 bytes.
    EXPECT_EQ(lines[5], "Total Page File Size: 20,480,000,000");
    EXPECT_EQ(lines[6], "Available Page Size: 5,120,000,000");
    EXPECT_EQ(lines[7], "Page File Used: 75%");
    EXPECT_EQ(lines[8], "--- Virtual Memory ---");
    // The total is two to the power of 47. The available part is that less the VmSize of the
    // process, 1,000,000 kB or 1,024,000,000 bytes.
    EXPECT_EQ(lines[9], "Total Virtual Memory: 140,737,488,355,328");
    EXPECT_EQ(lines[10], "Available Virtual Memory: 140,736,464,355,328");
    // Used is 100 less the truncated share available: 1/3 available is 67% used.
    MemStatus third;
    third.totalPhys = 3;
    third.availPhys = 1;
    EXPECT_EQ(memInfoLines(third)[3], "Memory Used: 67%");
    // Text without the expected fields must be reported as not valid instead of passing as zero
    // memory.
    EXPECT_FALSE(parseMemInfo("garbage", "").valid);

    QStringList live;
    EXPECT_TRUE(pvGetMemInfo(live));
    EXPECT_EQ(live.size(), 11);
}

TEST(PvUtils, ProcessorLinesAndSpeed) {
    const QByteArray cpuinfo = "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
                               "model name\t: Intel(R) Core(TM)\nstepping\t: 10\ncpu MHz\t\t: 3192.004\n";
    // The machine name decides the ID and type, so the same cpuinfo text gives ID 9 and "Unknown"
    // for x86_64 but ID 0 and Pentium for i686. The level line joins family, model and stepping:
    // 6, 158 and 10. The speed is the one passed in, not the 3192 MHz of the text.
    ProcessorFacts p = parseCpuInfo(cpuinfo, "x86_64", 8);
    EXPECT_EQ(processorInfoLines(p, 3200),
              (QStringList{"Processor ID: 9", "Numbers of Processors: 8", "Processor Type: Unknown",
                           "Level 6  Rev. 158.10", "Processor Speed: 3200 mHz"}));
    p = parseCpuInfo(cpuinfo, "i686", 1);
    EXPECT_EQ(processorInfoLines(p, 1)[0], "Processor ID: 0");
    EXPECT_EQ(processorInfoLines(p, 1)[2], "Processor Type:  Pentium");
    EXPECT_EQ(parseCpuInfo("", "i386", 1).processorType, 386);
    EXPECT_EQ(parseCpuInfo("", "aarch64", 4).architecture, 12);

    // The base frequency comes first, then the maximum, then the "cpu MHz" line, which may show a
    // core slowed down while idle. Base and maximum are in kHz and the result is rounded: 1999500
    // gives 2000, and 2399.6 MHz gives 2400. With no figure at all the result is 1, never 0.
    struct Case {
        const char* base;
        const char* max;
        const char* cpuinfo;
        int mhz;
    } cases[] = {
        {"3600000\n", "4700000\n", "cpu MHz : 800.0\n", 3600},
        {"", "4700000\n", "cpu MHz : 800.0\n", 4700},
        {"", "", "cpu MHz : 2399.6\n", 2400},
        {"", "", "processor : 0\n", 1},
        {"", "1999500", "", 2000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cpuSpeedFrom(c.base, c.max, c.cpuinfo), c.mhz) << c.base << "|" << c.max;
    EXPECT_GE(pvGetCpuSpeed(), 1);
    QStringList live;
    EXPECT_TRUE(pvGetProcessorInfo(live));
    EXPECT_EQ(live.size(), 5);
}
