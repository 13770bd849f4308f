#pragma once
// The station's audio switcher as the session knows it: its identity and port, its type with
// the type's capabilities, the relay map and the state of each relay input. The switcher's
// COM thread and the relay handling fill it; the session owns it and reports it.

#include "corvane/automation/pvSwitchers.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace onair {

// The types, their names and capabilities are the automation library's.
using automation::GetSwitcherCaps;
using automation::SwitcherTypeCount;
using automation::SwitcherTypeName;
using automation::swtUnknown;
using automation::TSwitcherCaps;

// One relay (TTL) input: its state, the time of its last accepted closure and its lock-out span.
struct TSwClosureStatus {
    std::uint8_t State = 0;
    platform::TDateTime LastClosure = 0;
    platform::TDateTime LockOut = 0;
};

// One line of the relay map: the text shown for the input and the identity of its action
// (0 or less: none).
struct TRelayListItem {
    QString Text;
    int ActionID = 0;
};

class TpvSwitcherInfo {
public:
    static constexpr int RelayCount = 32;

    std::array<TSwClosureStatus, RelayCount> ClosureStatus{};
    int ComPort = 0;
    QString SwitcherName;
    int SwitcherID = 0;
    platform::TDateTime LastUpdate = 0;
    QList<TRelayListItem> RelayList;
    std::uint8_t SwitcherType = swtUnknown;

    // "No switcher": the initial values again.
    void Reset();
    // The report lines (the list cleared first unless append is set).
    void GetSwitcherReport(QStringList& lines, bool append) const;
};

} // namespace onair
