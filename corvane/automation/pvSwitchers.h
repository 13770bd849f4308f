#pragma once
// The station's audio switchers: the eight types with their capabilities and the text templates
// of their serial commands, the commands that switcher tasks make, the ten-character device
// codes of the switcher audit records, the reading of what a switcher sends back, and the
// conversion of control-code tokens in the command texts of the external-control port.

#include "corvane/automation/pvTaskObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace automation {

// ---- types

enum SwitcherType : std::uint8_t {
    swtSS82 = 0,
    swtACS82 = 1,
    swtSS124 = 2,
    swtSS41 = 3,
    swtSS81 = 4,
    swtSS164 = 5,
    swtSS42 = 6,
    swtUnknown = 7,
};
constexpr int SwitcherTypeCount = 8;

// "Broadcast Tools SS8.2" ... "Unknown Switcher".
const QStringList& SwitcherTypeNames();
// "Unknown Switcher" for any value out of range.
QString SwitcherTypeName(int type);

struct TSwitcherCaps {
    int AnalogInputs = 0;
    int AnalogOutputs = 0;
    int TTLInputs = 0;
    int TTLOutputs = 0;
    int DigitalInputs = 0;
    int DigitalOutputs = 0;
    bool AudioFade = false;
};
// The capabilities of the type; type 7 and values out of range leave the record as given.
void GetSwitcherCaps(int type, TSwitcherCaps& caps);

struct TSwitcherCmdTemplates {
    QString Prefix;
    std::array<QString, 4> OnCode;  // bus 1 to 4
    std::array<QString, 4> OffCode; // bus 1 to 4
    QString DOutTemplate;           // one %s: the DOut number
    QString FadeDownTemplate;
    QString FadeUpTemplate;
    QString FadeDepthTemplate;
    QString StatusTemplate; // one %s: the unit address
};
// The templates of the type; type 7 and values out of range leave the record as given.
void GetSwitcherCmdTemplates(int type, TSwitcherCmdTemplates& templates);

// Sets of types, one bit per type.
constexpr std::uint8_t DOutSwitchers = 1u << 0 | 1u << 1 | 1u << 4 | 1u << 5 | 1u << 6;
constexpr std::uint8_t StatusQuerySwitchers = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 5 | 1u << 6;
constexpr std::uint8_t LockOutSwitchers = 1u << 0 | 1u << 1 | 1u << 4 | 1u << 5 | 1u << 6;
inline bool InSwitcherSet(std::uint8_t set, int type) {
    return type >= 0 && type < 8 && (set >> type & 1) != 0;
}

// "<None>", "COM1" ... "COM8" for the port numbers 0 to 8.
const QStringList& ComPortNames();

// ---- control codes of the external-control port

// The mnemonics of the control characters 0 to 31, each between "<" and ">": "<NUL>" ... "<US>".
const QStringList& ControlCodeTokens();
// "^" and the character 64 + value: "^@" for 0 ... "^_" for 31.
QString ControlCodeCaretName(int value);

using TExtCmdArray = QByteArray;
// The bytes of a command text with its control-code tokens turned into their single bytes, then
// a carriage return and a line feed as asked. False for an empty text.
bool TextToExtCmd(const QString& text, TExtCmdArray& bytes, bool addReturn, bool addLineFeed);

// ---- bit strings and device codes

using TLogLine = std::function<void(const QString&)>;
// Both come in two forms: the main window's, for received data, removes every comma from the
// text first (dropCommas); the action thread's, for the bus masks, takes the text as it is.
// The byte of up to eight "0"/"1" characters, the first the most significant. Another character
// is reported through log (when given) and skipped without a shift, but counts among the eight.
std::uint8_t EightCharsToByte(const QString& text, const TLogLine& log = {}, bool dropCommas = false);
// Two hex digits of the first eight characters and two of the next eight ("00" when the text
// has eight characters or fewer).
QString BitsToHex(const QString& text, const TLogLine& log = {}, bool dropCommas = false);
// Two hex digits that make the four bytes of eight hex characters add up to a multiple of 256.
QString AuditChecksum(const QString& eightHex);

// "12" + six hex digits of 2 to the power dout (1 to 8; "000000" otherwise) + the checksum.
QString DOutDeviceCode(int dout);
// "14" + bus - 1 + "9" (types 2 and 5) or "F" + the mask's hex + the checksum.
QString SwitcherUpdateDeviceCode(int type, int bus, const QString& mask);
// The code of relay input 1 to 32: group digit, two hex digits of its bit, "000".
QString RelayCode(int relay);
// Switcher number + "C" + the relay's code + the checksum.
QString RelayInputDeviceCode(int switcherNo, int relay);
// Switcher number + "F" + row (0 to 3) + "F" + the states' hex (commas removed) + the checksum.
QString OutputStatusDeviceCode(int switcherNo, int row, const QString& states);

// ---- commands of the switcher tasks

// One audit record a switcher task writes: its kind (16 "PcToSw", 10 for a fade), status
// (0 done, 2 failed), device code and description.
struct TSwitcherAudit {
    int Kind = 16;
    int Status = 0;
    QString DeviceCode;
    QString Description;
    bool operator==(const TSwitcherAudit&) const = default;
};

// What a switcher task does: the task line before, the audit records, the command to send
// (none when empty) and the task line after.
struct TSwitcherTaskPlan {
    QString StartLine;
    std::vector<TSwitcherAudit> Audits;
    QString Command;
    QString FinishLine;
};

TSwitcherTaskPlan DOutCommand(const TpvDOutUpdate& task);
// What any of the three does without a switcher COM thread: a failed audit record "No device
// communication." and the task line "No COM thread is assigned.".
TSwitcherTaskPlan NoComThreadPlan();
// The four bus masks of the update are returned too (16 characters each).
TSwitcherTaskPlan SwitcherUpdateCommand(const TpvSwitcherUpdate& task,
                                        std::array<QString, 4>* masks = nullptr);
TSwitcherTaskPlan SwitcherFadeCommand(const TpvSwitcherFade& task);

// ---- what the switcher sends

// One packet from the switcher (it starts with "S"; its line end removed), read for its type.
struct TSwitcherPacket {
    enum Kind {
        Malformed,   // a field fails its check: logged, nothing changes
        UnknownType, // the type reads no packets
        StatusLine,  // output row Row (1 to 4) shows States
        Closures,    // relay inputs Relays (1 to 32) closed; States is the whole list
        SingleRelay, // relay Relays[0] On or off
        Ignored,     // a packet of a known form that asks for nothing
    };
    Kind kind = Malformed;
    int Row = 0;
    QStringList States;
    std::vector<int> Relays;
    bool On = false;
};
TSwitcherPacket ParseSwitcherPacket(int type, const QString& text);

} // namespace automation
