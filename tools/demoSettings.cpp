#include "tools/demoSettings.h"

#include "common/settings/pvIniFile.h"

namespace demo {

using settings::TpvMemIniFile;

namespace {

// The device name that the main program's preferences show for a device number.
QString deviceName(int device) {
    return device == 0 ? QStringLiteral("null") : QStringLiteral("default");
}

bool save(TpvMemIniFile& ini, const QString& routine, QString& error) {
    if (!ini.UpdateFile()) {
        error = "Unable to write the settings file " + ini.FileName() + ". [" + routine + "]";
        return false;
    }
    return true;
}

} // namespace

bool fWriteCorvaneIni(const QString& fileName, const DemoStationSettings& s, QString& error) {
    TpvMemIniFile ini(fileName);
    const QString general = QStringLiteral("General");
    // Start-up: today's log loaded and played at once, in Automation mode, from the default station.
    ini.WriteBool(general, QStringLiteral("LoadLogAtStartup"), true);
    ini.WriteBool(general, QStringLiteral("PlayLogOnStart"), true);
    ini.WriteInteger(general, QStringLiteral("DefaultMode"), 2);
    ini.WriteBool(general, QStringLiteral("AutoSegueAutoEnable"), true);
    ini.WriteString(general, QStringLiteral("DefaultStationGUID"), s.stationGUID);
    ini.WriteString(general, QStringLiteral("DefaultStation"), s.stationName);

    // Auto-segue on; directives do not stop the log.
    ini.WriteBool(QStringLiteral("AudioPrefs"), QStringLiteral("AutoSegue"), true);
    ini.WriteBool(QStringLiteral("AudioPrefs"), QStringLiteral("PlayThruDirectives"), true);

    // The embedded database, serving nobody else.
    ini.WriteBool(QStringLiteral("Database"), QStringLiteral("UseRemoteServer"), false);
    ini.WriteBool(QStringLiteral("Database"), QStringLiteral("AllowRemoteConnections"), false);

    // The engine on this machine.
    ini.WriteString(QStringLiteral("TCPIP"), QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
    ini.WriteInteger(QStringLiteral("TCPIP"), QStringLiteral("ListenPort"), s.listenPort);
    ini.WriteInteger(QStringLiteral("TCPIP"), QStringLiteral("XfrPort"), s.xfrPort);

    // The audio folder; the inventory is the station's file, not one built by scanning.
    const QString params = QStringLiteral("Params");
    ini.WriteString(params, QStringLiteral("TarnAudioDir"), s.audioFolder);
    ini.WriteBool(params, QStringLiteral("GenLocalInv"), false);
    // The outputs as the preferences keep them (name and number), so that saving the preferences
    // mirrors the same devices into the engine's settings.
    const int device = demoOutputDevice(s);
    for (const char* suffix : {"", "2", "3"}) {
        ini.WriteString(params, QStringLiteral("OutPutDevName") + suffix, deviceName(device));
        ini.WriteInteger(params, QStringLiteral("OutPutDevice") + suffix, device);
    }

    // One station: its log folder and its inventory.
    const QString stations = QStringLiteral("Stations");
    ini.EraseSection(stations);
    ini.WriteInteger(stations, QStringLiteral("Count"), 1);
    ini.WriteString(stations, QStringLiteral("StnGUID_00"), s.stationGUID);
    ini.WriteString(stations, QStringLiteral("StnName_00"), s.stationName);
    ini.WriteString(stations, QStringLiteral("StnID_00"), s.stationID);
    ini.WriteString(stations, QStringLiteral("StnNo_00"), s.stationNumber);
    ini.WriteString(stations, QStringLiteral("LogPath_00"), s.logFolder);
    ini.WriteBool(stations, QStringLiteral("UseInv_00"), true);
    ini.WriteString(stations, QStringLiteral("InvFile_00"), s.inventoryFile);
    return save(ini, QStringLiteral("fWriteCorvaneIni"), error);
}

bool fWriteDurnellIni(const QString& fileName, const DemoStationSettings& s, QString& error) {
    TpvMemIniFile ini(fileName);
    const QString params = QStringLiteral("Params");
    ini.WriteString(params, QStringLiteral("TarnAudioDir"), s.audioFolder);
    const int device = demoOutputDevice(s);
    ini.WriteInteger(params, QStringLiteral("OutPutDevice"), device);
    ini.WriteInteger(params, QStringLiteral("OutPutDevice2"), device);
    ini.WriteInteger(params, QStringLiteral("OutPutDevice3"), device);
    const QString tcpip = QStringLiteral("TCPIP");
    ini.WriteString(tcpip, QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
    ini.WriteInteger(tcpip, QStringLiteral("ListenPort"), s.listenPort);
    ini.WriteInteger(tcpip, QStringLiteral("XfrPort"), s.xfrPort);
    return save(ini, QStringLiteral("fWriteDurnellIni"), error);
}

} // namespace demo
