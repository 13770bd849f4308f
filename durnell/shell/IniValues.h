#pragma once
// The engine's settings record and its settings file "Durnell.ini" ([Params] and [TCPIP]) in the
// program's folder.

#include <QList>
#include <QString>

namespace durnell {

// One copy is held by the engine; every load fills a new one that replaces it whole.
struct IniValues {
    bool MultiInstance = false;    // read and kept only
    QString TarnAudioDir;          // main audio folder (default: the program's folder)
    QString TarnAudioDir2;         // alternate audio folder
    bool EnforceCartDates = false; // carts outside their dates are refused
    bool StoreNextToPlay = true;   // multi-cut carts rotate through their cuts
    int OutPutDevice = -1;         // wave output of stream 0 (-1: the default output)
    int OutPutDevice2 = -1;        // stream 1
    int OutPutDevice3 = -1;        // stream 2
    QString IPAddress = QStringLiteral("127.000.000.001"); // the servers' listen address
    int ListenPort = 5391;                                 // text command server
    int XfrPort = 6001;                                    // file-transfer server
    int MaxConnections = 6;                                // client slots of each server
    int ByteOffset = 1;                                    // read and kept only
    bool UseWatchDogTimer = true;
    int WatchDogInterval = 10;
    bool SilenceTrim = false;
    int MasterDACGain = 0;
    int AppLogMaxDays = 14;
    int Node = -1; // read and kept only
    // Peers allowed to connect (addresses or names, separated by "," ";" or blanks); empty: the
    // listen address only.
    QString AllowedHosts;
    // The file-transfer server's files: the folder every transfer is confined to, and the
    // inventory and folder-contents files inside it. Empty: those requests find no file.
    QString XfrFileDir;
    QString InvSrcFile;
    QString DirContentsFile;
};

// A value that could not be read as its key's type; the key took its default.
struct TIniValueError {
    QString section;
    QString key;
    QString value;
    QString defaultText;
};

// The settings file's name in the program's folder.
inline constexpr const char* kConfigFileName = "Durnell.ini";

// The full path of a settings file of the program's folder (found without regard to case).
QString fConfigFilePath(const QString& fileName);

// Reads the settings file of that name in the program's folder. A missing file or key gives the
// default. Booleans read true for "TRUE" and false for "FALSE" (any case), else as a number
// (non-zero is true). An integer or boolean that is neither takes the default and is reported in
// errors (when given). Paths are read with "\" as "/".
IniValues fLoadIniValues(const QString& fileName, QList<TIniValueError>* errors = nullptr);

// The error as an event-log line of the routine.
QString fIniValueErrorText(const TIniValueError& error, const QString& routine);

// An audio folder setting with its trailing "/" (empty stays empty).
QString fAudioFolder(const QString& setting);

} // namespace durnell
