#include "corvane/onair/pvSwitcherInfo.h"

#include <algorithm>

namespace onair {

namespace {

struct TypeRow {
    const char* name;
    TSwitcherCaps caps;
};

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

QString yesNo(bool b) {
    return b ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

QString SwitcherTypeName(int type) {
    if (type < 0 || type >= SwitcherTypeCount)
        type = swtUnknown;
    return QString::fromLatin1(kTypes[type].name);
}

void GetSwitcherCaps(int type, TSwitcherCaps& caps) {
    if (type < 0 || type >= SwitcherTypeCount || type == swtUnknown)
        return;
    caps = kTypes[type].caps;
}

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
    lines << "Supports Audio Fade: " + yesNo(caps.AudioFade);
    lines << QStringLiteral("*----- Relay List -----*");
    for (int i = 0; i < RelayList.size(); ++i)
        lines << QString::asprintf("Input Relay %2.2d: ", i + 1) + RelayList[i].Text;
    lines << QStringLiteral("*----- Relay LockOuts -----*");
    const int relays = std::min(caps.TTLInputs, RelayCount);
    for (int r = 1; r <= relays; ++r)
        lines << QString::asprintf("Relay %2.2d LockOut: ", r) +
                     platform::FormatDateTime(QStringLiteral("s"), ClosureStatus[r - 1].LockOut) +
                     QStringLiteral(" seconds");
}

} // namespace onair
