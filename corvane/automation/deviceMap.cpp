/*
 * Converts a device's port map between JSON bytes and a tree of rows, and derives the relay input
 * lines and lock-out spans from stored data. Reading is all or nothing: readRows() checks each row
 * on its way down, and ReadDeviceMap() empties the map when a check fails. The functions share no
 * state and work only on their arguments.
 */
#include "corvane/automation/deviceMap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace automation {

const char* const RelayInputsGroup = "Relay Inputs";

namespace {

// A missing "rows" value counts as no rows. On failure the rows read so far stay in the vector, so
// the caller must discard them.
bool readRows(const QJsonValue& value, int level, std::vector<TDeviceMapRow>& rows) {
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // The root rows are level 1. An empty array at level 4 still passes; one with a row in it
    // fails.
    if (!array.isEmpty() && level > DeviceMapLevels)
        return false;
    for (const QJsonValue& v : array) {
        if (!v.isObject())
            return false;
        const QJsonObject o = v.toObject();
        TDeviceMapRow row;
        const QJsonValue label = o.value("label");
        const QJsonValue id = o.value("id");
        const QJsonValue state = o.value("state");
        if (!label.isString())
            return false;
        row.Label = label.toString();
        if (!id.isUndefined()) {
            // toInt() gives 0 for a number that is no int, so 2.5 is compared with 0 and refused
            // instead of being rounded.
            if (!id.isDouble() || id.toDouble() != double(id.toInt()))
                return false;
            row.ID = id.toInt();
        }
        if (!state.isUndefined()) {
            if (!state.isDouble() || (state.toDouble() != 0 && state.toDouble() != 1))
                return false;
            row.State = state.toInt();
        }
        if (!readRows(o.value("rows"), level + 1, row.Rows))
            return false;
        rows.push_back(std::move(row));
    }
    return true;
}

QJsonArray writeRows(const std::vector<TDeviceMapRow>& rows) {
    QJsonArray array;
    for (const TDeviceMapRow& r : rows) {
        QJsonObject o{{"label", r.Label}, {"id", r.ID}, {"state", r.State}};
        // Leaf rows are stored without "rows", which readRows() reads back as an empty list.
        if (!r.Rows.empty())
            o.insert("rows", writeRows(r.Rows));
        array.append(o);
    }
    return array;
}

} // namespace

bool ReadDeviceMap(const QByteArray& data, int deviceID, TDeviceMap& map, QString& error) {
    map = TDeviceMap{};
    error.clear();
    if (data.isEmpty())
        return true;
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
    bool ok = parse.error == QJsonParseError::NoError && doc.isObject();
    if (ok) {
        const QJsonObject root = doc.object();
        const QJsonValue version = root.value("DeviceMap");
        ok = version.isDouble() && version.toDouble() == DeviceMapVersion &&
             readRows(root.value("rows"), 1, map.Rows);
    }
    if (!ok) {
        map = TDeviceMap{};
        error = QStringLiteral("Device map of device %1 could not be read.").arg(deviceID);
    }
    return ok;
}

QByteArray WriteDeviceMap(const TDeviceMap& map) {
    const QJsonObject root{{"DeviceMap", DeviceMapVersion}, {"rows", writeRows(map.Rows)}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool RelayMapLines(const TDeviceMap& map, QList<TRelayMapLine>& lines) {
    lines.clear();
    // A device without a map succeeds with no lines, unlike a filled map that lacks the group.
    if (map.Rows.empty())
        return true;
    const auto group = std::find_if(map.Rows.begin(), map.Rows.end(), [](const TDeviceMapRow& r) {
        return r.Label == QLatin1String(RelayInputsGroup);
    });
    if (group == map.Rows.end())
        return false;
    for (const TDeviceMapRow& relay : group->Rows) {
        TRelayMapLine line;
        line.ActionID = relay.ID;
        // Only the first child row gives the action's name; the number is the relay's own. Relay
        // "Door" with ID 17 and child "News" gives "Door [News : 17]".
        if (!relay.Rows.empty())
            line.Text =
                relay.Label + " [" + relay.Rows.front().Label + " : " + QString::number(relay.ID) + "]";
        else
            line.Text = relay.Label + " [Unassigned]";
        lines << line;
    }
    return true;
}

std::array<platform::TDateTime, LockOutRelays> LockOutSpans(const QByteArray& lockOut) {
    std::array<platform::TDateTime, LockOutRelays> spans{};
    const int n = std::min<int>(LockOutRelays, int(lockOut.size()));
    for (int i = 0; i < n; ++i)
        spans[i] = std::min(int(std::uint8_t(lockOut[i])), 59) / double(platform::SecsPerDay);
    return spans;
}

QByteArray LockOutData(const std::array<int, LockOutRelays>& seconds) {
    QByteArray data(LockOutRelays, '\0');
    // The result has 32 bytes whatever the input: -5 is stored as 0 and 75 as 59.
    for (int i = 0; i < LockOutRelays; ++i)
        data[i] = char(std::clamp(seconds[i], 0, 59));
    return data;
}

} // namespace automation
