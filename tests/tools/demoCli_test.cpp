// The cv-demo-station program run as a process, as the demo script and the end-to-end tests run it.
#include "common/settings/iniEditor.h"
#include "demoTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code stays -1 after a crash or a timeout, so neither can be mistaken for the codes 0, 1
// and 2 that the tests expect.
struct GeneratorRun {
    int exitCode = -1;
    QString out, err;
};

// Waits up to two minutes for the program and keeps its two output streams apart, because the
// tests check that results and messages go to the right one.
GeneratorRun runGenerator(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(DEMO_STATION_EXE), args);
    GeneratorRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("the generator did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

TEST(DemoStationProgram, WritesTheStationAndPrintsItsFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("station");
    const GeneratorRun r =
        runGenerator({"--folder", folder, "--carts", "2", "--length", "1", "--null", "--port", "5450",
                      "--xfr-port", "6050", "--start", "2024-03-05T10:00:00", "--seed", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The folder is the whole of standard output, so a script can take it as it stands.
    EXPECT_EQ(r.out, folder + "\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // A log is named by month, day and two-digit year, then the station code: a start on
    // 2024-03-05 gives 030524 for that day and 030624 for the next.
    EXPECT_TRUE(QFileInfo::exists(folder + "/Logs/030524S1.LOG"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Logs/030624S1.LOG"));
    EXPECT_EQ(QDir(folder + "/Audio").entryList(QDir::Files), QStringList({"1001.Kub", "1002.Kub"}));
    const settings::TIniEditor durnell(folder + "/Durnell.ini", settings::TFileLocation::PathInFileName);
    EXPECT_EQ(durnell.ReadInt("TCPIP", "ListenPort", 0), 5450);
    EXPECT_EQ(durnell.ReadInt("TCPIP", "XfrPort", 0), 6050);
    // The fallback 99 shows up if the key is missing; 0 is the device that --null writes.
    EXPECT_EQ(durnell.ReadInt("Params", "OutPutDevice2", 99), 0);

    // The folder is not empty now: a second run is refused and changes nothing.
    const QByteArray log = demotest::readFile(folder + "/Logs/030524S1.LOG");
    // Here the folder is a plain argument instead of --folder. The other cart count and start hour
    // would change the log if the refused run wrote anything.
    const GeneratorRun again = runGenerator({folder, "--carts", "1", "--start", "2024-03-05T11:00:00"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.out.isEmpty());
    EXPECT_TRUE(again.err.contains("not empty")) << again.err.toStdString();
    EXPECT_EQ(demotest::readFile(folder + "/Logs/030524S1.LOG"), log);
}

TEST(DemoStationProgram, WithoutAFolderMakesOneInTheTemporaryFolder) {
    QTemporaryDir tmp;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process only, so the folder it makes lies inside tmp and is deleted with
    // it.
    env.insert("TMPDIR", tmp.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DEMO_STATION_EXE), {"--carts", "1", "--length", "1"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString folder = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(folder.startsWith(tmp.path() + "/corvane-demo-")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/Corvane.ini"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Audio/1001.Kub"));
}

// Code 2 stands for a bad command line, apart from the 1 of a refused folder.
TEST(DemoStationProgram, ABadCommandLineExitsWith2AndWritesNothing) {
    const QStringList cases[] = {
        {"--carts", "many"}, {"--carts", "0"},         {"--length", "5-"},  {"--length", "8-3"},
        {"--port", "http"},  {"--kub-version", "2.0"}, {"--start", "soon"}, {"--seed", "-1"},
        {"--lead", "x"},     {"--no-such-option"},     {"one", "two"},
    };
    for (const QStringList& args : cases) {
        QTemporaryDir dir;
        const QString folder = dir.filePath("station");
        QStringList all = args;
        // The case with two plain arguments already names its folders. Every other case gets a
        // usable folder, so that its option is the only thing wrong.
        if (!args.contains("one"))
            all << "--folder" << folder;
        const GeneratorRun r = runGenerator(all);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("cv-demo-station: "))
            << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << args.join(' ').toStdString();
    }
}
