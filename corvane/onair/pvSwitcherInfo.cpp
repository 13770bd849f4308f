/*
 * Holds what is known of one switcher and prints it as text lines. The report combines the stored
 * fields with capabilities looked up from SwitcherType at each call, so it follows a change of
 * type without further steps. Reset returns the object to an unknown switcher with no relays.
 */
#include "corvane/onair/pvSwitcherInfo.h"

#include <algorithm>

namespace onair {

void TpvSwitcherInfo::Reset() {
    ClosureStatus.fill(TSwClosureStatus{});
    ComPort = 0;
    SwitcherName.clear();
    SwitcherID = 0;
    LastUpdate = 0;
    RelayList.clear();
    SwitcherType = swtUnknown;
}

void TpvSwitcherInfo::GetSwitcherReport(QStringList& lines, bool append) const {
    // With append the report goes after the lines already there, so several switchers can share
    // one list.
    if (!append)
        lines.clear();
    TSwitcherCaps caps;
    GetSwitcherCaps(SwitcherType, caps);
    lines << "Switcher Name: " + SwitcherName;
    lines << "Switcher COM Port: " + QString::number(ComPort);
    lines << "Switcher ID: " + QString::number(SwitcherID);
    lines << "Switcher Type: " + SwitcherTypeName(SwitcherType);
    lines << "Last Update: " + platform::FormatDateTime(QStringLiteral("mm/dd/yyyy hh:nn:ss"), LastUpdate);
    lines << QStringLiteral("*----- Switcher Capabilities -----*");
    lines << "Analog Audio Inputs: " + QString::number(caps.AnalogInputs);
    lines << "Analog Audio Outputs: " + QString::number(caps.AnalogOutputs);
    lines << "TTL Inputs: " + QString::number(caps.TTLInputs);
    lines << "TTL Outputs: " + QString::number(caps.TTLOutputs);
    lines << "Digital Audio Inputs: " + QString::number(caps.DigitalInputs);
    lines << "Digital Audio Outputs: " + QString::number(caps.DigitalOutputs);
    lines << "Supports Audio Fade: " + automation::YesNoText(caps.AudioFade);
    lines << QStringLiteral("*----- Relay List -----*");
    // Relays are numbered from 1 with two digits, so index 0 prints as "Input Relay 01".
    for (int i = 0; i < RelayList.size(); ++i)
        lines << QString::asprintf("Input Relay %2.2d: ", i + 1) + RelayList[i].Text;
    lines << QStringLiteral("*----- Relay LockOuts -----*");
    // The type's input count may differ from the table's size, so the smaller one ends the loop; a
    // type without TTL inputs lists no lockouts.
    const int relays = std::min(caps.TTLInputs, RelayCount);
    for (int r = 1; r <= relays; ++r)
        lines << QString::asprintf("Relay %2.2d LockOut: ", r) +
                     platform::FormatDateTime(QStringLiteral("s"), ClosureStatus[r - 1].LockOut) +
                     QStringLiteral(" seconds");
}

} // namespace onair
