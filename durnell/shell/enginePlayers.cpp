/*
 * Finds wave device names by number and keeps the device numbers of players that play nothing.
 */
#include "durnell/shell/enginePlayers.h"

#include "common/settings/settingsFiles.h"

#include <QStringList>

namespace durnell {

QString fWaveDeviceProductName(int device) {
    QStringList names;
    settings::pGetWaveDeviceNames(names, false);
    // The list holds the default output's name first, then the devices from number 0.
    const int i = device + 1;
    // Device -1 gives index 0; with three names, device 2 gives 3 and an empty result.
    if (i < 0 || i >= names.size())
        return QString();
    return names[i];
}

// Stream 2, place 3 is index 2 * 3 + 3 - 1 = 8, the last entry.
void TNoPlayers::SetOutputDevice(int stream, int place, int device) {
    devices_[std::size_t(index(stream, place))] = device;
}

int TNoPlayers::OutputDevice(int stream, int place) const {
    return devices_[std::size_t(index(stream, place))];
}

QString TNoPlayers::OutputProductName(int stream, int place) const {
    return fWaveDeviceProductName(OutputDevice(stream, place));
}

} // namespace durnell
