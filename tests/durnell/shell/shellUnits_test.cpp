// The shell's small pieces: conversions, settings, addresses, command fields, transfer paths and
// the dispatcher's halt.

#include "durnell/shell/DurnellMessagePump.h"
#include "durnell/shell/IniValues.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineCommand.h"
#include "durnell/shell/enginePlayers.h"
#include "durnell/shell/serverAddress.h"
#include "durnell/shell/textHelpers.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace durnell;

namespace {

// An empty optional marks text that must be refused. Leading blanks pass but trailing ones do not.
// Hexadecimal may fill all 32 bits, so "$FFFFFFFF" wraps to -1, while "$100000000" needs a 33rd
// bit and fails; decimal stops at the signed limits, so 2147483648 fails.
TEST(ShellText, IntegerConversion) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {" 12", 12},
        {"-5", -5},
        {"+7", 7},
        {"$1F", 31},
        {"0x10", 16},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"12 ", {}},
        {"1.5", {}},
        {"", {}},
        {" ", {}},
        {"2147483648", {}},
        {"abc", {}},
        {"0x", {}},
        {"$", {}},
        {"-", {}},
        {"1e3", {}},
        {"$100000000", {}},
        {"12abc", {}},
    };
    for (const auto& c : cases) {
        int v = 0;
        const bool ok = fStrToInt(QString::fromLatin1(c.text), v);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        // Reading an empty optional is undefined, so the value is compared only when both sides
        // hold one.
        if (ok && c.value) {
            EXPECT_EQ(v, *c.value) << c.text;
        }
    }
    EXPECT_EQ(fConvertErrorText("x"), "'x' is not a valid integer value");
}

TEST(ShellText, NoticesForms) {
    const std::pair<std::int64_t, const char*> numbers[] = {
        {0, "0"},          {999, "999"},           {1000, "1,000"},
        {10000, "10,000"}, {1234567, "1,234,567"}, {-1500, "-1,500"}};
    for (const auto& [n, text] : numbers)
        EXPECT_EQ(fFormatThousands(n), text);
    // Both words are filled up to nine places: six characters and three blanks, seven characters
    // and two blanks.
    EXPECT_EQ(fPadRight("ERROR:", 9), "ERROR:   ");
    EXPECT_EQ(fPadRight("STATUS:", 9), "STATUS:  ");
    // Tab, CR, LF, ESC, DEL and the upper control character U+0085 go, while the accented letter
    // stays. Of the escape sequence just the ESC byte is taken out, so its "[0m" remains as plain
    // text.
    EXPECT_EQ(fStripControlChars(QStringLiteral("a\tb\r\nc\x1b[0m\x7f\u0085d\u00e9")),
              QStringLiteral("abc[0md\u00e9"));
}

// Points the program's home at a temporary folder, so that fLoadIniValues() finds the file a test
// has written there, or none at all.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("DURNELL_HOME", home.path().toLocal8Bit());
        platform::setProgramHomeVariable("DURNELL_HOME");
    }
    // The variable must not outlive the test, since the folder it names is deleted with the
    // fixture.
    void TearDown() override { qunsetenv("DURNELL_HOME"); }
    // Opening for writing replaces earlier contents, so a test can call this in a loop. The file
    // is flushed and closed when f goes out of scope, before the settings are loaded.
    void write(const QString& name, const QByteArray& text) {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir home;
};

TEST_F(Settings, DefaultsWithoutAFile) {
    QList<TIniValueError> errors;
    const IniValues v = fLoadIniValues("Durnell.ini", &errors);
    // A missing file is no error: the defaults simply apply.
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(v.MultiInstance);
    EXPECT_EQ(v.TarnAudioDir, platform::programFolder());
    EXPECT_EQ(v.TarnAudioDir2, "");
    EXPECT_FALSE(v.EnforceCartDates);
    EXPECT_TRUE(v.StoreNextToPlay);
    EXPECT_EQ(v.OutPutDevice, -1);
    EXPECT_EQ(v.OutPutDevice2, -1);
    EXPECT_EQ(v.OutPutDevice3, -1);
    // The default keeps its zero-padded form here; fParseHostAddress() is what turns such text
    // into 127.0.0.1.
    EXPECT_EQ(v.IPAddress, "127.000.000.001");
    EXPECT_EQ(v.ListenPort, 5391);
    EXPECT_EQ(v.XfrPort, 6001);
    EXPECT_EQ(v.MaxConnections, 6);
    EXPECT_EQ(v.ByteOffset, 1);
    EXPECT_TRUE(v.UseWatchDogTimer);
    EXPECT_EQ(v.WatchDogInterval, 10);
    EXPECT_FALSE(v.SilenceTrim);
    EXPECT_EQ(v.MasterDACGain, 0);
    EXPECT_EQ(v.AppLogMaxDays, 14);
    EXPECT_EQ(v.Node, -1);
    EXPECT_EQ(v.AllowedHosts, "");
    EXPECT_EQ(v.XfrFileDir, "");
    EXPECT_EQ(v.InvSrcFile, "");
    EXPECT_EQ(v.DirContentsFile, "");
}

TEST_F(Settings, BooleansAndNumbers) {
    // StoreNextToPlay is true by default, which explains the last rows: "yes" and "on" are not
    // accepted as booleans, so the default stands and an error is noted, while an empty value
    // takes the default without an error. A number counts as true unless it is zero.
    const struct {
        const char* text;
        bool value;
        bool error;
    } cases[] = {
        {"TRUE", true, false}, {"true", true, false}, {"False", false, false}, {"1", true, false},
        {"0", false, false},   {"-1", true, false},   {"2", true, false},      {"yes", true, true},
        {"on", true, true},    {"", true, false},
    };
    for (const auto& c : cases) {
        write("Durnell.ini", QByteArray("[Params]\r\nStoreNextToPlay=") + c.text + "\r\n");
        QList<TIniValueError> errors;
        EXPECT_EQ(fLoadIniValues("Durnell.ini", &errors).StoreNextToPlay, c.value) << c.text;
        EXPECT_EQ(errors.size(), c.error ? 1 : 0) << c.text;
    }
    // Section and key names are written in another case than the program's own, and must still be
    // found. "$20" is hexadecimal and gives 32, and backslashes in folder settings become slashes.
    write("Durnell.ini",
          "[params]\r\nOutPutDevice3=2\r\nWatchDogInterval=$20\r\nMasterDACGain=-6\r\nNode=x\r\n"
          "TarnAudioDir=C:\\Audio\\Carts\r\n[tcpip]\r\nlistenport=5400\r\nXfrFileDir=\\\\srv\\xfr\r\n");
    QList<TIniValueError> errors;
    const IniValues v = fLoadIniValues("Durnell.ini", &errors);
    EXPECT_EQ(v.OutPutDevice3, 2);
    EXPECT_EQ(v.WatchDogInterval, 32);
    EXPECT_EQ(v.MasterDACGain, -6);
    EXPECT_EQ(v.Node, -1);
    EXPECT_EQ(v.ListenPort, 5400);
    EXPECT_EQ(v.TarnAudioDir, "C:/Audio/Carts");
    EXPECT_EQ(v.XfrFileDir, "//srv/xfr");
    // Node=x is the one bad value: it falls back to -1 and is reported, without harm to the
    // settings read after it.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(fIniValueErrorText(errors[0], "FormCreate"),
              "[ FormCreate ] - 'x' is not a valid integer value for [Params] Node; using -1");
}

TEST_F(Settings, TheFileIsFoundWithoutRegardToCase) {
    write("durnell.INI", "[TCPIP]\r\nMaxConnections=3\r\n");
    // The value differs from the default of 6, so a 3 proves that the file was really read.
    EXPECT_EQ(fLoadIniValues("Durnell.ini").MaxConnections, 3);
}

TEST(SettingsFolders, AudioFoldersEndWithOneSlash) {
    // Empty text stays empty, as a slash added to it would turn "no folder" into the root. Several
    // slashes at the end shrink to one, and the root itself keeps its single slash.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},  {"/a", "/a/"}, {"/a/", "/a/"}, {"/a//", "/a/"}, {"x", "x/"}, {"C:\\Audio", "C:/Audio/"},
        {"/", "/"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(fAudioFolder(in), out) << in;
}

TEST(ServerAddress, ListenAddressesAndAllowedHosts) {
    // Padded parts are decimal: "010" must give 10, not the 8 that an octal reading of the leading
    // zero would give.
    const std::pair<const char*, const char*> cases[] = {
        {"127.000.000.001", "127.0.0.1"}, {"010.001.002.003", "10.1.2.3"},
        {"192.168.1.20", "192.168.1.20"}, {"::1", "::1"},
        {"localhost", "127.0.0.1"},       {" 127.0.0.2 ", "127.0.0.2"},
    };
    for (const auto& [text, address] : cases) {
        QHostAddress a;
        ASSERT_TRUE(fParseHostAddress(text, a)) << text;
        EXPECT_EQ(fAddressText(a), address) << text;
    }
    QString problem;
    // Without a usable address the server falls back to loopback, and the problem text reports
    // that.
    EXPECT_EQ(fAddressText(fListenAddress("", &problem)), "127.0.0.1");
    EXPECT_FALSE(problem.isEmpty());

    const QHostAddress listen("127.0.0.1");
    // An empty list allows the listen address alone.
    EXPECT_EQ(fAllowedHosts("", listen), QList<QHostAddress>{listen});
    QStringList problems;
    // Semicolons, commas and blanks all separate entries, also when mixed or repeated.
    const QList<QHostAddress> hosts =
        fAllowedHosts("127.0.0.2; 127.000.000.003,127.0.0.4  ::1", listen, &problems);
    EXPECT_EQ(hosts.size(), 4);
    EXPECT_TRUE(problems.isEmpty());
    // A peer may be reported in the IPv4-mapped IPv6 form, which must match the plain IPv4 entry.
    EXPECT_TRUE(fHostAllowed(QHostAddress("::ffff:127.0.0.3"), hosts));
    EXPECT_TRUE(fHostAllowed(QHostAddress("127.0.0.4"), hosts));
    // A list that is given replaces the default, so the listen address is refused unless it is
    // named.
    EXPECT_FALSE(fHostAllowed(QHostAddress("127.0.0.1"), hosts));
}

TEST(EngineCommand, PlayFields) {
    // The last character is the stream digit. The cart is up to four characters after the letter
    // or folder, or seven when a dash follows the fourth: "P1234-012" gives cart "1234-01" and
    // stream 2. In "P1234L2" the L belongs to neither. "P123" is so short that its 3 serves both
    // as the cart's end and as the stream.
    const struct {
        const char* text;
        bool ok;
        const char* folder;
        const char* cart;
        int stream;
    } cases[] = {
        {"P12340", true, "", "1234", 0},
        {"P1234L2", true, "", "1234", 2},
        {"P1234-012", true, "", "1234-01", 2},
        {"P12345", true, "", "1234", 5},
        {"P123", true, "", "123", 3},
        {"A\\aud\\12341", true, "\\aud\\", "1234", 1},
        {"A\\\\srv\\aud\\1234-052", true, "\\\\srv\\aud\\", "1234-05", 2},
        {"A/srv/audio/12340", true, "/srv/audio/", "1234", 0},
        {"A12340", true, "", "1234", 0},
        {"Px", false, "", "", -1},
        {"P1234 ", false, "", "", -1},
    };
    for (const auto& c : cases) {
        TPlayCommand command;
        QString error;
        ASSERT_EQ(fParsePlayCommand(c.text, command, &error), c.ok) << c.text;
        // A refused command must explain itself; its other fields are not checked, so the table's
        // values for them mean nothing.
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(command.letter, QChar(c.text[0]));
        // For an "A" command the folder runs through the last separator and keeps its slashes as
        // typed, in either style.
        EXPECT_EQ(command.folder, c.folder) << c.text;
        EXPECT_EQ(command.hasFolder, *c.folder != 0) << c.text;
        EXPECT_EQ(command.cart, c.cart) << c.text;
        EXPECT_EQ(command.stream, c.stream) << c.text;
    }
}

TEST(EngineCommand, CartTextsThatCouldLeaveTheAudioFolder) {
    // Separators, ".." and control characters are refused, DEL and zero included. Blanks and
    // accented letters are allowed.
    const std::pair<QString, bool> cases[] = {
        {"1234", true},   {"1234-01", true},
        {"AB C", true},   {QStringLiteral("12\u00e94"), true},
        {"12", true},     {"../x", false},
        {"..12", false},  {"12/4", false},
        {"12\\4", false}, {QString("12") + QChar(0) + "4", false},
        {"12\t4", false}, {QString("12") + QChar(0x7F) + "4", false},
    };
    for (const auto& [cart, allowed] : cases)
        EXPECT_EQ(fCartTextAllowed(cart), allowed) << cart.toStdString();
    TPlayCommand command;
    // Parsing succeeds although the cart is "..//": a bad cart shows in cartAllowed alone, so a
    // caller must test that flag besides the result.
    ASSERT_TRUE(fParsePlayCommand("P..//0", command));
    EXPECT_FALSE(command.cartAllowed);
    // The folder is "\srv\" and the cart "..12", with 0 as the stream. Two dots are enough for a
    // refusal, even without a separator.
    ASSERT_TRUE(fParsePlayCommand("A\\srv\\..120", command));
    EXPECT_FALSE(command.cartAllowed);
    // The same object is used again, so the flag must be set anew by each parse and not stay
    // false.
    ASSERT_TRUE(fParsePlayCommand("P12340", command));
    EXPECT_TRUE(command.cartAllowed);
}

TEST(EngineCommand, InformationItems) {
    // What follows the letter is read as a whole number, so "I01" and "I1" are the same item and
    // even -1 parses. Whether an item has an answer is decided by fInfoReply().
    const std::pair<const char*, std::optional<int>> items[] = {
        {"I01", 1}, {"I1", 1}, {"I06", 6}, {"I4", 4},   {"I0", 0},  {"I-1", -1},
        {"I 3", 3}, {"I", {}}, {"Ix", {}}, {"I1x", {}}, {"I.1", {}}};
    for (const auto& [text, item] : items) {
        int v = 0;
        EXPECT_EQ(fInfoItem(text, v), item.has_value()) << text;
        if (item) {
            EXPECT_EQ(v, *item) << text;
        }
    }
    // After "6SI" come two digits for the item, three for the length of the value, and the value
    // itself: "6SI02007Private" is item 2 with seven characters. Items without a value give empty
    // text.
    const std::pair<int, const char*> replies[] = {{1, "6SI0100299\r\n"},
                                                   {2, "6SI02007Private\r\n"},
                                                   {3, "6SI03007DURNELL\r\n"},
                                                   {6, "6SI060036MX\r\n"},
                                                   {4, ""},
                                                   {5, ""},
                                                   {0, ""},
                                                   {-1, ""}};
    for (const auto& [item, reply] : replies)
        EXPECT_EQ(fInfoReply(item), reply) << item;
}

TEST(TransferFiles, OnlyFilesInsideTheFolder) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath("xfr/logs");
    for (const char* f : {"xfr/a.txt", "xfr/logs/Day.LOG", "outside.txt"}) {
        QFile file(root + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Two ways out through links: one names an outside file directly, the other leads to the
    // parent folder, so that "up/outside.txt" contains no "..".
    QFile::link(root + "/outside.txt", root + "/xfr/link.txt");
    QFile::link(root, root + "/xfr/up");
    const QString xfr = root + "/xfr";
    // Results are canonical paths, and the temporary folder may itself be reached through a link,
    // so the expected paths are built from its real location.
    const QString real = QDir(xfr).canonicalPath();
    // The flag tells whether a full path is acceptable: the same path to a.txt is found with true
    // and refused with false. Even with true the file must lie inside the folder. A name matched
    // in another case comes back as spelled on disk, and a folder such as "logs" is no file.
    const struct {
        QString name;
        bool absolute;
        QString result;
    } cases[] = {
        {"a.txt", false, real + "/a.txt"},
        {"logs/Day.LOG", false, real + "/logs/Day.LOG"},
        {"logs\\day.log", false, real + "/logs/Day.LOG"},
        {"A.TXT", false, real + "/a.txt"},
        {xfr + "/a.txt", true, real + "/a.txt"},
        {xfr + "/a.txt", false, ""},
        {root + "/outside.txt", true, ""},
        {"../outside.txt", false, ""},
        {"logs/../../outside.txt", false, ""},
        {"link.txt", false, ""},
        {"up/outside.txt", false, ""},
        {"\\a.txt", false, ""},
        {"C:a.txt", false, ""},
        {QString("a.txt") + QChar(0), false, ""},
        {"a\x01.txt", false, ""},
        {"logs", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TdmSerial::fResolveTransferFile(xfr, c.name, c.absolute), c.result) << c.name.toStdString();
    // No folder set, or one that does not exist, means that nothing can be found.
    EXPECT_EQ(TdmSerial::fResolveTransferFile("", "a.txt", false), "");
    EXPECT_EQ(TdmSerial::fResolveTransferFile(root + "/none", "a.txt", false), "");
}

// Notes each halt that reaches the players, and whether the dispatcher reports a halt in progress
// at that very moment, which cannot be seen from outside once Dispatch() has returned.
class RecordingPlayers : public TNoPlayers {
public:
    explicit RecordingPlayers(const TDurnellMessagePump* pump) : pump_(pump) {}
    void HaltStream(int stream) override {
        halts.push_back(stream);
        // Each halt overwrites the flag, so it tells of the latest one.
        haltFlagSeen = pump_ && pump_->HaltInProgress();
    }
    std::vector<int> halts;
    bool haltFlagSeen = false;
    // Not owned. It starts as null in the test below, because the pump's constructor needs the
    // players first, and is filled in once the pump exists.
    const TDurnellMessagePump* pump_;
};

TEST(Dispatcher, HaltsAndPlayCommands) {
    TdmSerial serial;
    RecordingPlayers players(nullptr);
    TDurnellMessagePump pump(serial, players);
    players.pump_ = &pump;
    // Builds the record of a received command. Empty text gets a null letter, as there is no first
    // character to read.
    auto packet = [](const QString& text) {
        TWM_SERIALDATAPKT p;
        p.text = text;
        p.code = -1;
        p.letter = text.isEmpty() ? QChar() : text[0];
        return p;
    };
    // Two of these eight reach the players: "H1" and "HX2", whose last character is the stream.
    // Stream 5 is turned down, "Hx" and "H" carry no digit, "h0" is lower case, and the other
    // letters are no halts.
    for (const char* t : {"H1", "HX2", "H5", "Hx", "h0", "H", "I01", "X---Stop"})
        pump.Dispatch(packet(t));
    EXPECT_EQ(players.halts, std::vector<int>({1, 2}));
    EXPECT_TRUE(players.haltFlagSeen);
    // The flag must be cleared after the last halt, or the dispatcher would go on reporting one.
    EXPECT_FALSE(pump.HaltInProgress());

    std::vector<TPlayCommand> plays;
    // Play commands leave the dispatcher through this callback, already parsed; the lower-case and
    // the malformed one below must not arrive.
    pump.SetPlayRoad([&](const TPlayCommand& c) { plays.push_back(c); });
    for (const char* t : {"P12340", "A\\x\\1234-011", "p12340", "Px"})
        pump.Dispatch(packet(t));
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].cart, "1234");
    EXPECT_EQ(plays[1].folder, "\\x\\");
    EXPECT_EQ(plays[1].cart, "1234-01");
    EXPECT_EQ(plays[1].stream, 1);

    // Only the command message is the dispatcher's.
    platform::PostedMessage other(platform::msg::WM_DURNELL_SERIALDATAERR, nullptr);
    // A message that is not its own is answered with false, and its empty record must not be
    // touched.
    EXPECT_FALSE(pump.DurnellMessagePumpMessage(other));
    // The posted message takes over the record, so the packet is copied to the heap and moved in.
    auto rec = std::make_unique<TWM_SERIALDATAPKT>(packet("H0"));
    platform::PostedMessage command(platform::msg::WM_DURNELL_SERIALDATAPKT, std::move(rec));
    EXPECT_TRUE(pump.DurnellMessagePumpMessage(command));
    EXPECT_EQ(players.halts.back(), 0);
}

} // namespace
