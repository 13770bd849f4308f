// The small pieces of the database module: task-list lines, stored passwords, server names, the
// probe, the texts of computed fields and compression levels, and the server choice's answers.

#include "common/database/DMNexus.h"
#include "common/database/nxServerProbe.h"
#include "common/database/storedPassword.h"
#include "common/database/taskList.h"
#include "dbTestSupport.h"
#include "platform/dialogservice.h"

#include <QFile>
#include <QTcpServer>

#include <sys/stat.h>

using namespace database;
using namespace database::test;

// TaskListLine is checked once on its own, and each table row then goes through both TaskLineID
// and TaskLineName, so the two readers have to agree on where the id part of a line begins.
TEST(TaskList, LinesCarryTheTaskIdAfterTheirLastEquals) {
    EXPECT_EQ(TaskListLine("Timer", "Mon-Fri", 17), "Timer : Mon-Fri = 17");
    struct Case {
        const char* line;
        bool ok;
        int id;
        const char* name;
    };
    // A line is cut at its last equals sign: "Set mode : Mode=Live = 4" gives 4 and keeps "Set
    // mode : Mode=Live " with its trailing blank. "Broken = x1" yields no id but still loses its
    // tail from the name, while a line without an equals sign is its own name.
    const Case cases[] = {
        {"Timer : Mon-Fri = 17", true, 17, "Timer : Mon-Fri "},
        {"Set mode : Mode=Live = 4", true, 4, "Set mode : Mode=Live "}, // an "=" inside the information text
        {"Plain =   23  ", true, 23, "Plain "},
        {"No identity", false, 0, "No identity"},
        {"Broken = x1", false, 0, "Broken "},
    };
    for (const Case& c : cases) {
        int id = 0;
        EXPECT_EQ(TaskLineID(c.line, id), c.ok) << c.line;
        EXPECT_EQ(id, c.id) << c.line;
        EXPECT_EQ(TaskLineName(c.line), c.name) << c.line;
    }
}

TEST(TaskList, StoredFormIsStationTextWithCrLfAfterEveryLine) {
    QStringList lines{"Caf\u00e9 : Every day = 1", "Second : x = 2"};
    QByteArray data = taskListToData(lines);
    EXPECT_EQ(data, QByteArray("Caf\xe9 : Every day = 1\r\nSecond : x = 2\r\n"));
    EXPECT_EQ(taskListFromData(data), lines);
    // Reading is more lenient than writing: bare line feeds are accepted, and the last line needs
    // no line end.
    EXPECT_EQ(taskListFromData("a = 1\nb = 2"), QStringList({"a = 1", "b = 2"}));
    EXPECT_TRUE(taskListFromData(QByteArray()).isEmpty());
}

TEST(StoredPassword, RoundTripsUnderAKeyOnlyTheUserCanRead) {
    QTemporaryDir dir;
    QString ini = dir.path() + "/Corvane.ini";
    QString stored;
    ASSERT_TRUE(protectPassword(QString::fromUtf8("s3cr\u00e9t pass"), ini, stored));
    EXPECT_TRUE(isProtectedPassword(stored));
    EXPECT_FALSE(stored.contains("s3cr"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(passwordKeyFile(ini)).constData(), &st), 0);
    // The mask leaves just the permission bits, since st_mode also holds the file type. 0600 is
    // read and write for the owner and nothing for the group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QString again;
    ASSERT_TRUE(protectPassword(QString::fromUtf8("s3cr\u00e9t pass"), ini, again));
    EXPECT_NE(again, stored); // a new nonce each time
    QString back;
    ASSERT_TRUE(unprotectPassword(stored, ini, back));
    EXPECT_EQ(back, QString::fromUtf8("s3cr\u00e9t pass"));

    QString error;
    EXPECT_FALSE(unprotectPassword("plain text", ini, back, &error));
    EXPECT_FALSE(isProtectedPassword("plain text"));
    QString damaged = stored;
    // The nonce differs from run to run, so the replacement depends on what is there: an A becomes
    // B and anything else becomes A, which changes the character whatever it was.
    damaged[20] = damaged[20] == 'A' ? 'B' : 'A'; // inside the nonce
    EXPECT_FALSE(unprotectPassword(damaged, ini, back, &error));
    // Another folder has another key.
    QTemporaryDir other;
    // The stored text is intact here and just the folder differs, so the refusal must come from
    // the key.
    EXPECT_FALSE(unprotectPassword(stored, other.path() + "/Corvane.ini", back, &error));
    EXPECT_FALSE(error.contains("s3cr"));
}

TEST(ServerAddress, HostAndOptionalPort) {
    struct Case {
        const char* name;
        bool ok;
        const char* host;
        int port;
    };
    // A missing port becomes 5432, and blanks around either part are dropped. Brackets keep the
    // colons of an IPv6 address apart from the one before the port. The refused ports 0 and 99999
    // lie outside 1 to 65535.
    const Case cases[] = {
        {"dbserver", true, "dbserver", 5432},
        {"dbserver:6543", true, "dbserver", 6543},
        {" 10.0.0.5 : 5433 ", true, "10.0.0.5", 5433},
        {"[::1]:5440", true, "::1", 5440},
        {"[fe80::1]", true, "fe80::1", 5432},
        {"", false, "", 0},
        {"host:0", false, "", 0},
        {"host:99999", false, "", 0},
        {"host:abc", false, "", 0},
        {":5432", false, "", 0},
    };
    for (const Case& c : cases) {
        TDbServerAddress a;
        EXPECT_EQ(TDbServerAddress::parse(c.name, a), c.ok) << c.name;
        // The result is compared for accepted names alone, so the empty host and port 0 in the
        // refused rows are mere fillers.
        if (c.ok) {
            EXPECT_EQ(a.host, c.host) << c.name;
            EXPECT_EQ(a.port, c.port) << c.name;
        }
    }
    TDbServerAddress a{"db", 5432};
    // The text leaves out the default port, so "db" means port 5432, while 7000 is written out.
    EXPECT_EQ(a.text(), "db");
    a.port = 7000;
    EXPECT_EQ(a.text(), "db:7000");
}

TEST(ServerProbe, AnsweringServerConnectsAndAClosedPortAnswersAtOnce) {
    ensureApp();
    QTcpServer listening;
    // Port 0 lets the system pick a free port, which serverPort() then reports. The test never
    // takes the pending connection; a listening socket is enough for the probe.
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    TnxCheckServerConnection up(QStringLiteral("127.0.0.1:%1").arg(listening.serverPort()), 5000);
    TnxCheckServerConnection down(QStringLiteral("127.0.0.1:%1").arg(unusedPort()), 5000);
    TnxCheckServerConnection bad(QStringLiteral("no such:name:1"), 5000);
    EXPECT_TRUE(up.WaitFor(5000));
    EXPECT_TRUE(up.Connected());
    // WaitFor tells that the probe has finished, not that the server is there; that answer comes
    // from Connected(). A refused connection is therefore true here and false on the next line.
    EXPECT_TRUE(down.WaitFor(5000));
    EXPECT_FALSE(down.Connected());
    // The wait is shorter than the probe's own 5000 ms, so a malformed name has to be settled
    // without running out that time.
    EXPECT_TRUE(bad.WaitFor(1000));
    EXPECT_FALSE(bad.Connected());
}

TEST(ComputedTexts, DataTypePortAndCompression) {
    // Out-of-range values are not treated alike: an unknown data type or port gives an empty text,
    // whereas compression level 11 gives the text of level 0.
    EXPECT_EQ(DataTypeText(0), "Log Splice");
    EXPECT_EQ(DataTypeText(1), "Saved Status");
    EXPECT_EQ(DataTypeText(-1), "");
    EXPECT_EQ(PortString(0), "<None>");
    EXPECT_EQ(PortString(1), "COM1");
    EXPECT_EQ(PortString(8), "COM8");
    EXPECT_EQ(PortString(9), "");
    EXPECT_EQ(compressionLevelText(0), "0 = No Compression");
    EXPECT_EQ(compressionLevelText(3), "3 = Fast Zip Compression");
    EXPECT_EQ(compressionLevelText(10), "10 = RLE Compression");
    EXPECT_EQ(compressionLevelText(11), "0 = No Compression");
}

TEST(ServerChoice, PresetAnswersNameAnItemByTextOrNumberAndMayTickTheBox) {
    platform::ChoiceRequest r;
    r.caption = "Select DB Server";
    r.items = QStringList({"alpha:5432", "beta"});
    r.checkText = "Set as Default Server";
    EXPECT_TRUE(platform::answerChoice(r, "BETA"));
    EXPECT_EQ(r.selected, 1);
    EXPECT_FALSE(r.checked);
    // A number counts from 1 while selected counts from 0, so "1" picks index 0. Blanks around the
    // bar do not matter.
    EXPECT_TRUE(platform::answerChoice(r, "1 | checked"));
    EXPECT_EQ(r.selected, 0);
    EXPECT_TRUE(r.checked);
    EXPECT_FALSE(platform::answerChoice(r, "Cancel"));
    EXPECT_FALSE(platform::answerChoice(r, "3"));

    platform::HeadlessDialogService headless;
    platform::ChoiceRequest unanswered = r;
    EXPECT_FALSE(headless.chooseItem(unanswered));
    // The preset is filed under "Select DB" although the caption is "Select DB Server", so part of
    // a caption is enough to match.
    headless.presets().add("Select DB", "beta|checked");
    platform::ChoiceRequest answered = r;
    // The earlier answer left the tick set in r; clearing it here means that the tick checked
    // below can come from the preset alone.
    answered.checked = false;
    EXPECT_TRUE(headless.chooseItem(answered));
    EXPECT_EQ(answered.selected, 1);
    EXPECT_TRUE(answered.checked);
}
