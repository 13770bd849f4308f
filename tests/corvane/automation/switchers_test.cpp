// Switchers: capabilities and command templates per type, the commands of the switcher tasks
// with their audit codes, the bit-string helpers, control-code tokens, and the reading of what a
// switcher sends, good packets and malformed ones.

#include "corvane/automation/pvSwitchers.h"

#include <gtest/gtest.h>

using namespace automation;

namespace {

std::string hexOf(const QByteArray& b) {
    return b.toHex(' ').toStdString();
}

} // namespace

// Checks the types 0 to 6 and what numbers outside them give: 7 is just past the end, -1 is
// negative and 255 is the largest byte.
TEST(SwitcherTypes, CapabilitiesAndNamesPerType) {
    struct Case {
        int type;
        const char* name;
        int ai, ao, ttlIn, ttlOut;
        bool fade;
    };
    const Case cases[] = {
        {0, "Broadcast Tools SS8.2", 8, 2, 16, 8, false},  {1, "Broadcast Tools ACS8.2", 8, 2, 16, 8, true},
        {2, "Broadcast Tools SS12.4", 12, 4, 0, 0, false}, {3, "Broadcast Tools SS4.1", 4, 1, 0, 0, false},
        {4, "Broadcast Tools SS8.1", 8, 1, 8, 8, false},   {5, "Broadcast Tools SS16.4", 16, 4, 24, 8, false},
        {6, "Broadcast Tools SS4.2", 4, 2, 16, 4, false},  {7, "Unknown Switcher", 0, 0, 0, 0, false},
        {-1, "Unknown Switcher", 0, 0, 0, 0, false},       {255, "Unknown Switcher", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh object for each row: GetSwitcherCaps writes nothing for type 7, so the zeros
        // expected there are the defaults. A shared object would still hold the counts of type 6.
        TSwitcherCaps caps;
        GetSwitcherCaps(c.type, caps);
        EXPECT_EQ(SwitcherTypeName(c.type), c.name);
        EXPECT_EQ(caps.AnalogInputs, c.ai);
        EXPECT_EQ(caps.AnalogOutputs, c.ao);
        EXPECT_EQ(caps.TTLInputs, c.ttlIn);
        EXPECT_EQ(caps.TTLOutputs, c.ttlOut);
        EXPECT_EQ(caps.DigitalInputs, 0);
        EXPECT_EQ(caps.DigitalOutputs, 0);
        EXPECT_EQ(caps.AudioFade, c.fade);
    }
    // An unknown type leaves what the caller gave.
    TSwitcherCaps given;
    // 99 is no input count of the table above, so finding it again shows that nothing was written.
    given.AnalogInputs = 99;
    GetSwitcherCaps(7, given);
    EXPECT_EQ(given.AnalogInputs, 99);
}

// Checks the pieces that commands are built from and the sets that say which types take part. A
// template can be present although the set leaves the type out: type 4 has "*%sSL" for status but
// is not in StatusQuerySwitchers, so its updates end without a status query.
TEST(SwitcherTypes, TemplatesAndSetsPerType) {
    struct Case {
        int type;
        const char* prefix;
        std::array<const char*, 4> on, off;
        const char *dout, *down, *up, *depth, *status;
        bool dOuts, statusQuery, lockOuts;
    };
    const Case cases[] = {
        {0, "*0", {"4", "5", "", ""}, {"6", "7", "", ""}, "*0OR%sP", "", "", "", "*%sSL", true, true, true},
        {1,
         "*0",
         {"3", "4", "", ""},
         {"5", "6", "", ""},
         "*0OR%sP",
         "*0FD",
         "*0FU",
         "*0DM",
         "*%sSL",
         true,
         true,
         true},
        {2,
         "*0F",
         {"11", "21", "31", "41"},
         {"12", "22", "32", "42"},
         "",
         "",
         "",
         "",
         "*%sS1",
         false,
         true,
         false},
        {3, "*0", {"", "", "", ""}, {"", "", "", ""}, "", "", "", "", "", false, false, false},
        {4, "*0", {"", "", "", ""}, {"", "", "", ""}, "*0OO%sP", "", "", "", "*%sSL", true, false, true},
        {5,
         "*0",
         {"5", "6", "7", "8"},
         {"W", "X", "Y", "Z"},
         "*0OR%sP",
         "",
         "",
         "",
         "*%sSL",
         true,
         true,
         true},
        {6, "*0", {"3", "4", "", ""}, {"5", "6", "", ""}, "*0OR%sP", "", "", "", "*%sSL", true, true, true},
        {7, "", {"", "", "", ""}, {"", "", "", ""}, "", "", "", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TSwitcherCmdTemplates t;
        GetSwitcherCmdTemplates(c.type, t);
        EXPECT_EQ(t.Prefix, c.prefix);
        // The codes are indexed by bus less one, and an empty text means the bus has none. For
        // type 2, bus 3 has "31" for on and "32" for off.
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(t.OnCode[b], c.on[b]);
            EXPECT_EQ(t.OffCode[b], c.off[b]);
        }
        EXPECT_EQ(t.DOutTemplate, c.dout);
        EXPECT_EQ(t.FadeDownTemplate, c.down);
        EXPECT_EQ(t.FadeUpTemplate, c.up);
        EXPECT_EQ(t.FadeDepthTemplate, c.depth);
        EXPECT_EQ(t.StatusTemplate, c.status);
        EXPECT_EQ(InSwitcherSet(DOutSwitchers, c.type), c.dOuts);
        EXPECT_EQ(InSwitcherSet(StatusQuerySwitchers, c.type), c.statusQuery);
        EXPECT_EQ(InSwitcherSet(LockOutSwitchers, c.type), c.lockOuts);
    }
    EXPECT_EQ(ComPortNames(),
              (QStringList{"<None>", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
}

// A token is a control-code name in upper case between angle brackets and becomes one byte.
// Carriage return and line feed follow the text, in that order, when their flags are set.
TEST(ExternalControl, TextToExtCmdTurnsTokensIntoControlBytes) {
    struct Case {
        const char* text;
        bool cr, lf;
        const char* hex;
    };
    // With two opening brackets in a row, the first is copied as 3c and the second starts the
    // token, which gives 02. The accented letter is two UTF-8 bytes in the source and must come
    // out as the single byte e9.
    const Case cases[] = {
        {"<STX>PLAY<ETX>", true, false, "02 50 4c 41 59 03 0d"},
        {"<stx>", false, false, "3c 73 74 78 3e"},
        {"<STX>", false, false, "02"},
        {"<NUL><US><ESC>", false, true, "00 1f 1b 0a"},
        {"a<b", false, false, "61 3c 62"},             // no ">" after it
        {"<<STX>", false, false, "3c 02"},             // another "<" before the ">"
        {"<XYZ>!", false, false, "3c 58 59 5a 3e 21"}, // not a token: copied
        {"<>", false, false, "3c 3e"},
        {"x>y", true, true, "78 3e 79 0d 0a"},
        {"é", false, false, "e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TExtCmdArray bytes;
        EXPECT_TRUE(TextToExtCmd(QString::fromUtf8(c.text), bytes, c.cr, c.lf));
        EXPECT_EQ(hexOf(bytes), c.hex);
    }
    // The old content shows that an empty text clears the array as well as returning false; no
    // line ends are added although both flags are set.
    TExtCmdArray bytes("stale");
    EXPECT_FALSE(TextToExtCmd(QString(), bytes, true, true));
    EXPECT_TRUE(bytes.isEmpty());

    // The list is indexed by the control code, so ESC is at 27. A caret name adds 64 to the code:
    // 1 becomes 65, the letter A, and 31 becomes 95, the underscore.
    EXPECT_EQ(ControlCodeTokens().size(), 32);
    EXPECT_EQ(ControlCodeTokens()[27], "<ESC>");
    EXPECT_EQ(ControlCodeCaretName(1), "^A");
    EXPECT_EQ(ControlCodeCaretName(31), "^_");
    EXPECT_EQ(ControlCodeCaretName(0), "^@");
}

// Bit strings are read from the left, each digit shifting the value and joining at the low end, so
// "1" is 01 and not 80. The ten-digit codes carry such bits as hex and end in a checksum.
TEST(DeviceCodes, BitStringsChecksumsAndCodes) {
    QStringList logged;
    const TLogLine log = [&](const QString& l) { logged << l; };
    EXPECT_EQ(EightCharsToByte("10000000", log), 0x80);
    EXPECT_EQ(EightCharsToByte("1", log), 0x01);
    EXPECT_EQ(EightCharsToByte("111111110", log), 0xFF); // only the first eight count
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(EightCharsToByte("1x01", log), 0x05); // skipped without a shift
    EXPECT_EQ(logged, QStringList{"EightCharsToByte: Invalid character \"x\" in input string \"1x01\"."});

    // The main window's form takes received lists with their commas.
    EXPECT_EQ(EightCharsToByte("1,0,0,0,0,0,0,1", log, true), 0x81);
    // The first eight bits make the byte 00, and the ninth stands alone in the second byte, giving
    // 01.
    EXPECT_EQ(BitsToHex("0,0,0,0,0,0,0,0,1", log, true), "0001");
    logged.clear();
    // The first byte takes the whole text: 1 and 0 are binary 10, which is 02. The second byte has
    // nothing left to read and is 00.
    EXPECT_EQ(BitsToHex("1,0", log), "0200"); // the action thread's form: the comma is not a bit
    EXPECT_EQ(logged.size(), 1);
    struct Hex {
        const char* bits;
        const char* hex;
    };
    const Hex hexes[] = {{"10000000", "8000"},
                         {"", "0000"},
                         {"0000000000010000", "0010"},
                         {"1111111100000001", "FF01"},
                         {"000000001", "0001"}};
    for (const Hex& h : hexes)
        EXPECT_EQ(BitsToHex(h.bits), h.hex) << h.bits;

    struct Sum {
        const char* eight;
        const char* sum;
    };
    // The checksum brings the sum of the bytes to a multiple of 256: for 12000002, 12 + 02 is 14
    // in hex, and 100 less 14 is EC. A sum that is such a multiple already, as 80 + 80, gives 00.
    const Sum sums[] = {
        {"12000002", "EC"}, {"80800000", "00"}, {"FF010000", "00"}, {"00000000", "00"}, {"1F1F8000", "42"}};
    for (const Sum& s : sums)
        EXPECT_EQ(AuditChecksum(s.eight), s.sum) << s.eight;

    struct Code {
        QString got;
        const char* want;
    };
    // An output sets the bit of its own number: 1 gives 0002 and 8 gives 0100, while 0 and 9 are
    // out of range and set none. In an update the mask has channel 1 as its highest bit, so
    // channel 3 gives 2000 and channel 12 gives 0010.
    const Code codes[] = {
        {DOutDeviceCode(1), "12000002EC"},
        {DOutDeviceCode(8), "12000100ED"},
        {DOutDeviceCode(0), "12000000EE"},
        {DOutDeviceCode(9), "12000000EE"},
        {RelayCode(1), "080000"},
        {RelayCode(9), "180000"},
        {RelayCode(32), "401000"},
        {RelayCode(20), "210000"},
        {RelayInputDeviceCode(1, 1), "1C080000DC"},
        {OutputStatusDeviceCode(1, 1, "1,0,0,0,0,0,0,0"), "1F1F800042"},
        {SwitcherUpdateDeviceCode(5, 3, "0000000000010000"), "14290010B3"},
        {SwitcherUpdateDeviceCode(0, 1, "0010000000000000"), "140F2000BD"},
    };
    for (const Code& c : codes)
        EXPECT_EQ(c.got, c.want);
}

// A type without outputs still gets a plan: no command, but one audit with status 2 and a finish
// line that names the type. For output 3 the audit code holds 0008, and 12 + 08 leads to the
// checksum E6.
TEST(SwitcherTasks, DOutPulses) {
    struct Case {
        int type;
        int dout;
        const char* command;
        int status;
        const char* code;
        const char* description;
        const char* line;
    };
    const Case cases[] = {
        {0, 3, "*0OR3P", 0, "12000008E6", "", "Switcher Update DOut. [*0OR3P]"},
        {4, 8, "*0OO8P", 0, "12000100ED", "", "Switcher Update DOut. [*0OO8P]"},
        {2, 1, "", 2, "", "Switcher does not support DOuts.",
         "Broadcast Tools SS12.4 does not support DOut updates."},
        {-1, 1, "", 2, "", "Switcher does not support DOuts.",
         "Unknown Switcher does not support DOut updates."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TpvDOutUpdate t;
        t.SwitcherType = c.type;
        t.DOut = c.dout;
        const TSwitcherTaskPlan p = DOutCommand(t);
        EXPECT_EQ(p.Command, c.command);
        ASSERT_EQ(p.Audits.size(), 1u);
        EXPECT_EQ(p.Audits[0], (TSwitcherAudit{16, c.status, c.code, c.description}));
        EXPECT_EQ(p.FinishLine, c.line);
    }
}

// A set is bus, channel and state: 1 is on, 2 is unchanged, another value counts as off. Commands
// keep the order of the sets, but audits go by bus, one for each bus with a channel turned on. So
// {2, 16, 1} before {1, 1, 1} sends bus 2 first and audits bus 1 first.
TEST(SwitcherTasks, UpdatesBuildCommandsMasksAndOneAuditPerBusTurnedOn) {
    struct Case {
        const char* name;
        int type;
        std::vector<TChannelSets> sets;
        const char* command;
        std::vector<QString> codes;
        std::array<const char*, 4> masks;
    };
    const char* none = "0000000000000000";
    // A set becomes prefix, two-digit channel and bus code: {1, 3, 1} on type 0 is "*0", "03" and
    // "4". Type 3 has no codes and no status query and writes the channel without a leading zero,
    // hence "*03". Sets with a bus outside 1 to 4 or a channel outside 1 to 16 are dropped, while
    // the status query still goes out.
    const Case cases[] = {
        {"SS8.2 on and off",
         0,
         {{1, 3, 1}, {2, 5, 0}},
         "*0034*0057*0SL",
         {SwitcherUpdateDeviceCode(0, 1, "0010000000000000")},
         {"0010000000000000", none, none, none}},
        {"SS16.4 channel 12 on bus 3",
         5,
         {{3, 12, 1}},
         "*0127*0SL",
         {"14290010B3"},
         {none, none, "0000000000010000", none}},
        {"SS4.1 has no codes", 3, {{1, 3, 1}}, "*03", {"140F2000BD"}, {"0010000000000000", none, none, none}},
        {"SS8.1 decimal channel", 4, {{1, 12, 0}}, "*012", {}, {none, none, none, none}},
        {"unchanged adds nothing", 0, {{1, 3, 2}}, "*0SL", {}, {none, none, none, none}},
        {"other state counts as off", 6, {{2, 4, 7}}, "*0046*0SL", {}, {none, none, none, none}},
        {"bus out of range", 0, {{5, 3, 1}, {0, 3, 1}}, "*0SL", {}, {none, none, none, none}},
        {"channel out of range",
         5,
         {{1, 17, 1}, {1, 0, 1}, {1, -3, 0}},
         "*0SL",
         {},
         {none, none, none, none}},
        {"SS12.4 buses 3 and 4 off",
         2,
         {{3, 1, 0}, {4, 12, 0}, {4, 2, 1}},
         "*0F0132*0F1242*0F0241*0S1",
         {SwitcherUpdateDeviceCode(2, 4, "0100000000000000")},
         {none, none, none, "0100000000000000"}},
        {"two buses on",
         1,
         {{2, 16, 1}, {1, 1, 1}},
         "*0164*0013*0SL",
         {SwitcherUpdateDeviceCode(1, 1, "1000000000000000"),
          SwitcherUpdateDeviceCode(1, 2, "0000000000000001")},
         {"1000000000000000", "0000000000000001", none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpvSwitcherUpdate t;
        t.SwitcherType = c.type;
        t.ChannelSets = c.sets;
        std::array<QString, 4> masks;
        // The masks are a second result, one per bus, built from the sets that turn a channel on;
        // turning one off leaves its place at 0.
        const TSwitcherTaskPlan p = SwitcherUpdateCommand(t, &masks);
        EXPECT_EQ(p.StartLine, "Switcher Update start.");
        EXPECT_EQ(p.Command, c.command);
        EXPECT_EQ(p.FinishLine, QStringLiteral("Switcher Update finish. [%1]").arg(c.command));
        ASSERT_EQ(p.Audits.size(), c.codes.size());
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(p.Audits[i], (TSwitcherAudit{16, 0, c.codes[i], QString()}));
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(masks[b], c.masks[b]);
    }
}

TEST(SwitcherTasks, WithoutACOMThreadNothingIsSent) {
    const TSwitcherTaskPlan p = NoComThreadPlan();
    EXPECT_TRUE(p.Command.isEmpty());
    ASSERT_EQ(p.Audits.size(), 1u);
    EXPECT_EQ(p.Audits[0], (TSwitcherAudit{16, 2, QString(), "No device communication."}));
    EXPECT_EQ(p.FinishLine, "No COM thread is assigned.");
}

TEST(SwitcherTasks, Fades) {
    struct Case {
        int type, channel, value;
        bool up;
        const char* command;
    };
    // The depth command comes first, then the direction: "*0DM", channel 02 and value 5, then
    // "*0FD" and channel 02. The value is not padded.
    const Case cases[] = {
        {1, 2, 5, false, "*0DM025*0FD02"},
        {1, 11, 0, true, "*0DM110*0FU11"},
        {0, 2, 5, false, "02502"}, // no fade templates: only the channel and value remain
    };
    for (const Case& c : cases) {
        TpvSwitcherFade t;
        t.SwitcherType = c.type, t.FadeChannel = c.channel, t.FadeValue = c.value, t.FadeUp = c.up;
        const TSwitcherTaskPlan p = SwitcherFadeCommand(t);
        EXPECT_EQ(p.StartLine, "Switcher Fade start.");
        EXPECT_EQ(p.Command, c.command);
        EXPECT_EQ(p.FinishLine, QStringLiteral("Switcher Fade finish. [%1]").arg(c.command));
        ASSERT_EQ(p.Audits.size(), 1u);
        EXPECT_EQ(p.Audits[0], (TSwitcherAudit{10, 0, QString(), "Task Start"}));
    }
}

// The switcher type decides how a packet is read. Type 2 has its row in the fourth character and
// its list after seven more, where the S0L form has the row right after the L. Type 6 gives
// UnknownType although it is in StatusQuerySwitchers.
TEST(SwitcherPackets, GoodAndMalformedPackets) {
    using K = TSwitcherPacket::Kind;
    struct Case {
        int type;
        const char* text;
        K kind;
        int row;
        std::vector<int> relays;
        bool on;
    };
    // A row must be 1 to 4, a relay 1 to 32 and each state a single 0 or 1; one bad or empty entry
    // spoils the whole packet. In the closure form the relays are the positions that hold 1, so
    // 0,1,0,0,1 gives 2 and 5.
    const Case cases[] = {
        {0, "S0L2,1,0,0,0,0,0,0,0", K::StatusLine, 2, {}, false},
        {5, "S0L4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", K::StatusLine, 4, {}, false},
        {2, "S1?3xxxxxxx1,1,0,0,0,0,0,0,0,0,0,0", K::StatusLine, 3, {}, false},
        {1, "S0P,A,0,1,0,0,1", K::Closures, 0, {2, 5}, false},
        {4, "S0P,A,0,0,0", K::Closures, 0, {}, false},
        {0, "S0P,07,1", K::SingleRelay, 0, {7}, true},
        {0, "S0P,32,0", K::SingleRelay, 0, {32}, false},
        {0, "S0X", K::Ignored, 0, {}, false},
        {2, "S0L2,1", K::Ignored, 0, {}, false},
        {3, "S0L2,1", K::UnknownType, 0, {}, false},
        {6, "S0L2,1", K::UnknownType, 0, {}, false},
        {7, "S0L2,1", K::UnknownType, 0, {}, false},
        // malformed
        {0, "X0L2,1", K::Malformed, 0, {}, false},
        {0, "S0", K::Malformed, 0, {}, false},
        {0, "S0L", K::Malformed, 0, {}, false},
        {0, "S0L5,1,0", K::Malformed, 0, {}, false},
        {0, "S0L0,1,0", K::Malformed, 0, {}, false},
        {0, "S0L2,", K::Malformed, 0, {}, false},
        {0, "S0L2,1,,0", K::Malformed, 0, {}, false},
        {0, "S0L2,1,x,0", K::Malformed, 0, {}, false},
        {0, "S0L2,10,0", K::Malformed, 0, {}, false},
        {0, "S0L2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", K::Malformed, 0, {}, false}, // 17 inputs
        {0, "S0P,A", K::Malformed, 0, {}, false},
        {0,
         "S0P,A,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
         K::Malformed,
         0,
         {},
         false}, // 33
        {0, "S0P,33,1", K::Malformed, 0, {}, false},
        {0, "S0P,00,1", K::Malformed, 0, {}, false},
        {0, "S0P,-1,1", K::Malformed, 0, {}, false},
        {0, "S0P,07,", K::Malformed, 0, {}, false},
        {2, "S1?9xxxxxxx1,0", K::Malformed, 0, {}, false},
        {2, "S1?3xxxx", K::Malformed, 0, {}, false},
        {2, "S", K::Malformed, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TSwitcherPacket p = ParseSwitcherPacket(c.type, c.text);
        EXPECT_EQ(p.kind, c.kind);
        // Row has a meaning only for a status line, so it is not compared for the other kinds.
        if (c.kind == K::StatusLine) {
            EXPECT_EQ(p.Row, c.row);
        }
        EXPECT_EQ(p.Relays, c.relays);
        EXPECT_EQ(p.On, c.on);
    }
    // The table does not carry the states, so they are checked here; the 2 after the L is the row
    // and not one of them.
    const TSwitcherPacket status = ParseSwitcherPacket(0, "S0L2,1,0,0,0,0,0,0,0");
    EXPECT_EQ(status.States.join(','), "1,0,0,0,0,0,0,0");
}
