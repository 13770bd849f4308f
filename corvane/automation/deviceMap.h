#pragma once
// The port map of an external device (the Data column of its ExtDevices row) and the relay
// lock-outs (its LockOut column). The map is a tree of at most three levels kept as UTF-8 JSON,
// {"DeviceMap":1,"rows":[...]}, each row {"label":...,"id":int,"state":0|1,"rows":[...]}:
// groups ("Relay Inputs" among them), a group's port rows (a relay input's id is the action it
// starts, 0 or less for none; its state is the input's), and under a relay input the row of its
// action. The automation setup window writes it, the main window and the task editors read it.

#include "platform/datetime.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace automation {

struct TDeviceMapRow {
    QString Label;
    int ID = 0;
    int State = 0;
    std::vector<TDeviceMapRow> Rows;
    bool operator==(const TDeviceMapRow&) const = default;
};

struct TDeviceMap {
    std::vector<TDeviceMapRow> Rows;
    bool operator==(const TDeviceMap&) const = default;
};

constexpr int DeviceMapVersion = 1;
constexpr int DeviceMapLevels = 3;
extern const char* const RelayInputsGroup; // "Relay Inputs"

// Reads the map of a device. Empty data is an empty map. Malformed data, another version or a
// tree deeper than three levels: false, an empty map and "Device map of device N could not be
// read." in error.
bool ReadDeviceMap(const QByteArray& data, int deviceID, TDeviceMap& map, QString& error);
// The stored form (compact UTF-8 JSON).
QByteArray WriteDeviceMap(const TDeviceMap& map);

// One line of the relay map: the text shown for the input and the action it starts.
struct TRelayMapLine {
    QString Text;
    int ActionID = 0;
    bool operator==(const TRelayMapLine&) const = default;
};
// The lines of the "Relay Inputs" group, one per relay input in order: "label [action : id]"
// for an input with its action's row, else "label [Unassigned]". False when the map has rows but
// no such group.
bool RelayMapLines(const TDeviceMap& map, QList<TRelayMapLine>& lines);

constexpr int LockOutRelays = 32;
// The lock-out span of each relay input: byte i of the column in seconds (at most 59). A short
// column gives what it holds, the rest 0.
std::array<platform::TDateTime, LockOutRelays> LockOutSpans(const QByteArray& lockOut);
// The column for the spans in whole seconds (each kept to 0 to 59).
QByteArray LockOutData(const std::array<int, LockOutRelays>& seconds);

} // namespace automation
