/*
 * Builds the command text and audit codes for switcher tasks and sorts the text a switcher sends
 * back into packets. The type number is the index into both constant tables, which supply the
 * names, capabilities and command templates. The command functions return a plan holding command,
 * audit entries and log lines; they send nothing themselves. The device code functions build eight
 * hex digits and let AuditChecksum() add two more. Apart from lists built once on first use there
 * is no shared state, so the functions need no order of calls.
 */
#include "corvane/automation/pvSwitchers.h"

#include "platform/textcodec.h"

namespace automation {

namespace {

struct TypeRow {
    const char* name;
    TSwitcherCaps caps;
};

// The position of a row is its type number, so the order must match the swt constants and
// kTemplates. The last row serves numbers that have no type.
const TypeRow kTypes[SwitcherTypeCount] = {
    {"Broadcast Tools SS8.2", {8, 2, 16, 8, 0, 0, false}},
    {"Broadcast Tools ACS8.2", {8, 2, 16, 8, 0, 0, true}},
    {"Broadcast Tools SS12.4", {12, 4, 0, 0, 0, 0, false}},
    {"Broadcast Tools SS4.1", {4, 1, 0, 0, 0, 0, false}},
    {"Broadcast Tools SS8.1", {8, 1, 8, 8, 0, 0, false}},
    {"Broadcast Tools SS16.4", {16, 4, 24, 8, 0, 0, false}},
    {"Broadcast Tools SS4.2", {4, 2, 16, 4, 0, 0, false}},
    {"Unknown Switcher", {0, 0, 0, 0, 0, 0, false}},
};

// swtUnknown itself is not known: kTemplates ends before it, and this test keeps the index inside
// the table.
bool knownType(int type) {
    return type >= 0 && type < swtUnknown;
}

// The command templates of each known type; an empty text is a command the type does not have.
struct TemplateRow {
    const char* prefix;
    const char* on[4];
    const char* off[4];
    const char* dOut;
    const char* fadeDown;
    const char* fadeUp;
    const char* fadeDepth;
    const char* status;
};

// A channel command is the prefix, the channel number and the code of the bus. Switching channel 3
// on for bus 2 of swtSS82 gives "*0", "03" and "5", so "*0035".
const TemplateRow kTemplates[swtUnknown] = {
    // swtSS82
    {"*0", {"4", "5", "", ""}, {"6", "7", "", ""}, "*0OR%sP", "", "", "", "*%sSL"},
    // swtACS82
    {"*0", {"3", "4", "", ""}, {"5", "6", "", ""}, "*0OR%sP", "*0FD", "*0FU", "*0DM", "*%sSL"},
    // swtSS124: the off codes of buses 3 and 4 follow the type's pattern: bus digit, then "2".
    {"*0F", {"11", "21", "31", "41"}, {"12", "22", "32", "42"}, "", "", "", "", "*%sS1"},
    // swtSS41
    {"*0", {"", "", "", ""}, {"", "", "", ""}, "", "", "", "", ""},
    // swtSS81
    {"*0", {"", "", "", ""}, {"", "", "", ""}, "*0OO%sP", "", "", "", "*%sSL"},
    // swtSS164
    {"*0", {"5", "6", "7", "8"}, {"W", "X", "Y", "Z"}, "*0OR%sP", "", "", "", "*%sSL"},
    // swtSS42
    {"*0", {"3", "4", "", ""}, {"5", "6", "", ""}, "*0OR%sP", "", "", "", "*%sSL"},
};

// Only the low byte is used, and it always takes two upper-case digits: 5 gives "05".
QString hex2(unsigned v) {
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QChar('0')).toUpper();
}

QString withChecksum(const QString& eight) {
    return eight + AuditChecksum(eight);
}

QString fill(const QString& format, const QString& value) {
    QString s = format;
    return s.replace(QStringLiteral("%s"), value);
}

} // namespace

const QStringList& SwitcherTypeNames() {
    static const QStringList names = [] {
        QStringList l;
        for (const TypeRow& r : kTypes)
            l << QString::fromLatin1(r.name);
        return l;
    }();
    return names;
}

QString SwitcherTypeName(int type) {
    return SwitcherTypeNames()[(type >= 0 && type < SwitcherTypeCount) ? type : swtUnknown];
}

// An unknown type leaves caps as the caller set it, so the caller must give it a starting value.
void GetSwitcherCaps(int type, TSwitcherCaps& caps) {
    if (knownType(type))
        caps = kTypes[type].caps;
}

// As with the capabilities, an unknown type changes nothing in t.
void GetSwitcherCmdTemplates(int type, TSwitcherCmdTemplates& t) {
    if (!knownType(type))
        return;
    const TemplateRow& r = kTemplates[type];
    t.Prefix = QString::fromLatin1(r.prefix);
    for (int bus = 0; bus < 4; ++bus) {
        t.OnCode[bus] = QString::fromLatin1(r.on[bus]);
        t.OffCode[bus] = QString::fromLatin1(r.off[bus]);
    }
    t.DOutTemplate = QString::fromLatin1(r.dOut);
    t.FadeDownTemplate = QString::fromLatin1(r.fadeDown);
    t.FadeUpTemplate = QString::fromLatin1(r.fadeUp);
    t.FadeDepthTemplate = QString::fromLatin1(r.fadeDepth);
    t.StatusTemplate = QString::fromLatin1(r.status);
}

const QStringList& ComPortNames() {
    // The index is the port number, with 0 for no port.
    static const QStringList names{"<None>", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    return names;
}

// ---- control codes

const QStringList& ControlCodeTokens() {
    // A token's index is its byte value ("<NUL>" 0, "<CR>" 13, "<US>" 31). TextToExtCmd() relies
    // on this, so the order must not change.
    static const QStringList tokens = [] {
        const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                       "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
        QStringList l;
        for (const char* n : names)
            l << QStringLiteral("<%1>").arg(QLatin1String(n));
        return l;
    }();
    return tokens;
}

QString ControlCodeCaretName(int value) {
    // Adding 64 to the code gives its caret letter: 13 becomes "^M" and 0 becomes "^@". Higher
    // values wrap, so 45 is also "^M".
    return QStringLiteral("^") + QChar(64 + (value & 31));
}

// Replaces control code tokens by their bytes and converts the other text to station text: "A<CR>"
// becomes the letter A and byte 13. Empty text returns false with no bytes, even when a return or
// line feed was asked for.
bool TextToExtCmd(const QString& text, TExtCmdArray& bytes, bool addReturn, bool addLineFeed) {
    bytes.clear();
    if (text.isEmpty())
        return false;
    const QStringList& tokens = ControlCodeTokens();
    QString rest = text;
    while (!rest.isEmpty()) {
        if (rest[0] != '<') {
            bytes += platform::toStationText(rest.left(1));
            rest.remove(0, 1);
            continue;
        }
        const qsizetype close = rest.indexOf('>');
        // A "<" that is not closed, or that meets another "<" first, is an ordinary character.
        // "<<CR>" therefore gives "<" followed by byte 13.
        if (close < 0 || rest.mid(1, close - 1).contains('<')) {
            bytes += '<';
            rest.remove(0, 1);
            continue;
        }
        const QString token = rest.left(close + 1);
        // The comparison is exact, including case: "<cr>" is no token and goes out as its four
        // characters.
        const qsizetype value = tokens.indexOf(token);
        if (value >= 0)
            bytes += char(value);
        else
            bytes += platform::toStationText(token);
        rest.remove(0, close + 1);
    }
    if (addReturn)
        bytes += '\r';
    if (addLineFeed)
        bytes += '\n';
    return true;
}

// ---- bit strings and codes

std::uint8_t EightCharsToByte(const QString& given, const TLogLine& log, bool dropCommas) {
    const QString text = dropCommas ? QString(given).remove(',') : given;
    unsigned v = 0;
    for (const QChar c : text.left(8)) {
        if (c == '0' || c == '1') {
            v = (v << 1) | (c == '1' ? 1u : 0u);
        } else if (log) {
            log(QStringLiteral("EightCharsToByte: Invalid character \"%1\" in input string \"%2\".")
                    .arg(c)
                    .arg(text));
        }
    }
    return std::uint8_t(v);
}

// Gives four hex digits from up to 16 bits; what follows is ignored. With eight characters or
// fewer the second byte is "00", so "10000000" gives "8000".
QString BitsToHex(const QString& given, const TLogLine& log, bool dropCommas) {
    const QString text = dropCommas ? QString(given).remove(',') : given;
    if (text.size() <= 8)
        return hex2(EightCharsToByte(text, log)) + QStringLiteral("00");
    return hex2(EightCharsToByte(text.left(8), log)) + hex2(EightCharsToByte(text.mid(8, 8), log));
}

// The checksum is the byte that brings the sum of the four bytes to a multiple of 256. For
// "12000008" the sum is 18 + 8 = 26, and 256 - 26 = 230 gives "E6".
QString AuditChecksum(const QString& eightHex) {
    unsigned sum = 0;
    for (int i = 0; i + 1 < 8 && i + 1 < eightHex.size(); i += 2)
        sum += eightHex.mid(i, 2).toUInt(nullptr, 16);
    // The outer remainder handles a sum that is already a multiple of 256, turning 256 into 0.
    return hex2((256 - sum % 256) % 256);
}

QString DOutDeviceCode(int dout) {
    // Output n sets bit n, not bit n - 1: output 3 gives 8 and the code "12000008E6", and output 8
    // needs a third hex digit. A number outside 1 to 8 sets no bit.
    const unsigned bit = (dout >= 1 && dout <= 8) ? (1u << dout) : 0u;
    return withChecksum(QStringLiteral("12") + QStringLiteral("%1").arg(bit, 6, 16, QChar('0')).toUpper());
}

// Buses count from 0 in the code. For swtSS82, bus 1 and a mask with only channel 1 set, the eight
// digits are "140F8000" and the checksum is "5D".
QString SwitcherUpdateDeviceCode(int type, int bus, const QString& mask) {
    const QString kind = (type == swtSS124 || type == swtSS164) ? QStringLiteral("9") : QStringLiteral("F");
    return withChecksum(QStringLiteral("14") + QString::number(bus - 1) + kind + BitsToHex(mask));
}

// Relays are coded in groups of eight: a group digit, then one bit counted from the highest. Relay
// 10 is the second of the second group, which gives "1", "40" and "000". Numbers outside 1 to 32
// are moved to the nearer end.
QString RelayCode(int relay) {
    static const char groups[4] = {'0', '1', '2', '4'};
    const int r = std::clamp(relay, 1, 32) - 1;
    return QChar(groups[r / 8]) + hex2(128u >> (r % 8)) + QStringLiteral("000");
}

// The switcher number must have one digit, or the text before the checksum is longer than eight.
// Switcher 1 and relay 10 give "1C140000D0".
QString RelayInputDeviceCode(int switcherNo, int relay) {
    return withChecksum(QString::number(switcherNo) + QStringLiteral("C") + RelayCode(relay));
}

QString OutputStatusDeviceCode(int switcherNo, int row, const QString& states) {
    QString bits = states;
    // Left in, the commas would take up places among the 16 characters that BitsToHex() reads.
    bits.remove(',');
    return withChecksum(QString::number(switcherNo) + QStringLiteral("F") + QString::number(row) +
                        QStringLiteral("F") + BitsToHex(bits));
}

// ---- switcher task commands

TSwitcherTaskPlan NoComThreadPlan() {
    TSwitcherTaskPlan plan;
    plan.Audits.push_back({16, 2, QString(), QStringLiteral("No device communication.")});
    plan.FinishLine = QStringLiteral("No COM thread is assigned.");
    return plan;
}

TSwitcherTaskPlan DOutCommand(const TpvDOutUpdate& task) {
    const int type = std::uint8_t(task.SwitcherType);
    TSwitcherTaskPlan plan;
    // This comes before the template is used, because types without output support have an empty
    // one and would yield an empty command.
    if (!InSwitcherSet(DOutSwitchers, type)) {
        plan.Audits.push_back({16, 2, QString(), QStringLiteral("Switcher does not support DOuts.")});
        plan.FinishLine = SwitcherTypeName(type) + QStringLiteral(" does not support DOut updates.");
        return plan;
    }
    TSwitcherCmdTemplates t;
    GetSwitcherCmdTemplates(type, t);
    plan.Audits.push_back({16, 0, DOutDeviceCode(task.DOut), QString()});
    // Output 3 on swtSS82 gives "*0OR3P".
    plan.Command = fill(t.DOutTemplate, QString::number(task.DOut));
    plan.FinishLine = QStringLiteral("Switcher Update DOut. [") + plan.Command + ']';
    return plan;
}

// Joins the commands of all usable channel sets, in their given order, into one text. The masks
// collect the channels switched on for each bus; they feed the audit codes and go to the caller
// when masksOut is not null.
TSwitcherTaskPlan SwitcherUpdateCommand(const TpvSwitcherUpdate& task, std::array<QString, 4>* masksOut) {
    const int type = std::uint8_t(task.SwitcherType);
    TSwitcherCmdTemplates t;
    GetSwitcherCmdTemplates(type, t);
    TSwitcherTaskPlan plan;
    plan.StartLine = QStringLiteral("Switcher Update start.");
    std::array<QString, 4> masks;
    // All 16 places must exist beforehand, since the loop writes to them by index.
    masks.fill(QString(16, '0'));
    for (const TChannelSets& set : task.ChannelSets) {
        // State 2 leaves the channel alone. The range tests also protect the indexes into the
        // masks and the code arrays.
        if (set.State == 2 || set.Bus < 1 || set.Bus > 4 || set.Channel < 1 || set.Channel > 16)
            continue;
        // These two types take the plain number, "7"; the others take two digits, "07".
        const QString channel = (type == swtSS41 || type == swtSS81)
                                    ? QString::number(set.Channel)
                                    : QStringLiteral("%1").arg(set.Channel, 2, 10, QChar('0'));
        if (set.State == 1) {
            masks[set.Bus - 1][set.Channel - 1] = '1';
            plan.Command += t.Prefix + channel + t.OnCode[set.Bus - 1];
        } else {
            plan.Command += t.Prefix + channel + t.OffCode[set.Bus - 1];
        }
    }
    // The status query goes last, so that it follows the changes in the same command.
    if (InSwitcherSet(StatusQuerySwitchers, type))
        plan.Command += fill(t.StatusTemplate, QStringLiteral("0"));
    // A bus that only had channels switched off gets no audit entry.
    for (int bus = 1; bus <= 4; ++bus)
        if (masks[bus - 1].contains('1'))
            plan.Audits.push_back({16, 0, SwitcherUpdateDeviceCode(type, bus, masks[bus - 1]), QString()});
    plan.FinishLine = QStringLiteral("Switcher Update finish. [") + plan.Command + ']';
    if (masksOut)
        *masksOut = masks;
    return plan;
}

TSwitcherTaskPlan SwitcherFadeCommand(const TpvSwitcherFade& task) {
    TSwitcherCmdTemplates t;
    GetSwitcherCmdTemplates(std::uint8_t(task.SwitcherType), t);
    TSwitcherTaskPlan plan;
    plan.StartLine = QStringLiteral("Switcher Fade start.");
    const QString channel = QStringLiteral("%1").arg(task.FadeChannel, 2, 10, QChar('0'));
    // The channel appears twice, once for the depth and once for the direction. On swtACS82,
    // channel 3 with value 5 fading down gives "*0DM035*0FD03".
    plan.Command = t.FadeDepthTemplate + channel + QString::number(task.FadeValue) +
                   (task.FadeUp ? t.FadeUpTemplate : t.FadeDownTemplate) + channel;
    plan.Audits.push_back({10, 0, QString(), QStringLiteral("Task Start")});
    plan.FinishLine = QStringLiteral("Switcher Fade finish. [") + plan.Command + ']';
    return plan;
}

// ---- received packets

namespace {

// The comma list from the 1-based position; false unless every item is a digit and there are
// at most max of them.
bool stateList(const QString& t, int position, int max, QStringList& states) {
    if (t.size() < position)
        return false;
    // On failure the split items stay in states, so a packet's States mean something only once its
    // kind has been set.
    states = t.mid(position - 1).split(',');
    if (states.size() > max)
        return false;
    // An empty item fails the size test, so a trailing comma spoils the whole list.
    for (const QString& s : states)
        if (s.size() != 1 || !s[0].isDigit())
            return false;
    return true;
}

bool rowDigit(QChar c, int& row) {
    // digitValue() is -1 for anything but a digit, including the null character of a packet that
    // is too short.
    row = c.digitValue();
    return row >= 1 && row <= 4;
}

} // namespace

// Sorts a received text by type and by the letters at fixed positions, counted from 1. The kind is
// set only after the fields have passed their checks; an early return keeps the packet's initial
// kind.
TSwitcherPacket ParseSwitcherPacket(int type, const QString& t) {
    TSwitcherPacket p;
    // A position past the end gives a null character, so short packets fail the comparisons and
    // are never indexed out of range.
    auto at = [&t](int position) { return position <= t.size() ? t[position - 1] : QChar(); };
    if (!t.startsWith('S'))
        return p;
    switch (type) {
    case swtSS82:
    case swtACS82:
    case swtSS81:
    case swtSS164:
        if (at(3) == 'L') {
            // In "S0L1,1,0,1" the row is 1 and the states start at position 6.
            if (!rowDigit(at(4), p.Row) || !stateList(t, 6, 16, p.States))
                return p;
            p.kind = TSwitcherPacket::StatusLine;
        } else if (at(3) == 'P' && at(5) == 'A') {
            // The "A" form must be tested before the plain "P" form, which would match it too.
            // "S0P,A,1,0,1" reports relays 1 and 3.
            if (!stateList(t, 7, 32, p.States))
                return p;
            for (int i = 0; i < p.States.size(); ++i)
                if (p.States[i] == "1")
                    p.Relays.push_back(i + 1);
            p.kind = TSwitcherPacket::Closures;
        } else if (at(3) == 'P') {
            bool ok = false;
            const int r = t.mid(4, 2).toInt(&ok);
            // The digit tests are needed because toInt() alone would accept a sign, as in "+5".
            // "S0P,05,1" is relay 5 switched on.
            if (t.size() < 8 || !ok || !at(5).isDigit() || !at(6).isDigit() || r < 1 || r > 32)
                return p;
            p.Relays.push_back(r);
            p.On = at(8) == '1';
            p.kind = TSwitcherPacket::SingleRelay;
        } else {
            // A text that ends before the third character is malformed; one with another letter
            // there is complete but of no interest.
            p.kind = at(3).isNull() ? TSwitcherPacket::Malformed : TSwitcherPacket::Ignored;
        }
        return p;
    case swtSS124:
        if (at(2) != '1') {
            p.kind = at(2).isNull() ? TSwitcherPacket::Malformed : TSwitcherPacket::Ignored;
            return p;
        }
        // This type has its states from position 12 on; positions 5 to 11 are not looked at.
        if (!rowDigit(at(4), p.Row) || !stateList(t, 12, 16, p.States))
            return p;
        p.kind = TSwitcherPacket::StatusLine;
        return p;
    default:
        // swtSS41 and swtSS42 end up here too, as no case reads their packets.
        p.kind = TSwitcherPacket::UnknownType;
        return p;
    }
}

} // namespace automation
