#pragma once
// The two settings files of a demo station: "Corvane.ini" (start-up with today's log loaded and
// playing in Automation mode with auto-segue, the embedded database, the engine's address and
// port, the audio folder and one station with its log folder and inventory) and "Durnell.ini"
// (the audio folder, the output device of each stream, the ports).

#include <QString>

namespace demo {

struct DemoStationSettings {
    QString audioFolder;   // with a trailing "/"
    QString logFolder;     // with a trailing "/"
    QString inventoryFile; // the station's inventory
    QString stationGUID;
    QString stationName;
    QString stationID;
    QString stationNumber;
    int listenPort = 5391;
    int xfrPort = 6001;
    bool nullOutput = false; // every stream on the null output (device 0) instead of "default" (-1)
};

// Device number of every stream: 0 the null output, -1 the system's default output.
inline int demoOutputDevice(const DemoStationSettings& s) {
    return s.nullOutput ? 0 : -1;
}

// Writes the keys into the file (other keys of an existing file stay; its "Stations" section is
// replaced), the whole file through a temporary name; false with the reason.
bool fWriteCorvaneIni(const QString& fileName, const DemoStationSettings& s, QString& error);
bool fWriteDurnellIni(const QString& fileName, const DemoStationSettings& s, QString& error);

} // namespace demo
