#pragma once
// A demo station in one folder, ready for both programs (the folder is the program folder of
// Corvane and of Durnell):
//   Corvane.ini, Durnell.ini     settings of the two programs
//   RBINVCV.DAT                  the cart inventory
//   Audio/<cart>.Kub             the carts: a distinct tone each, PCM and MP2, 48 and 44.1 kHz,
//                                mono and stereo
//   Logs/<mmddyy>S1.LOG          today's and tomorrow's day logs
//   demo-station.json            what was generated: carts, tones, lengths, the logs' cart order
// Today's log is timed from the start so that the main program's first Next-To-Play is the top
// of the log; tomorrow's log holds the same carts in the reverse order.

#include "tools/demoCarts.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace demo {

struct DemoStationOptions {
    QString folder;     // empty: a new folder under the system's temporary folder
    bool force = false; // write into a folder that is not empty
    int carts = 12;     // 1 to 999
    int minSeconds = 3; // cart lengths, whole seconds, 1 to 3600
    int maxSeconds = 8;
    int listenPort = 5391;   // engine's text command port
    int xfrPort = 6001;      // engine's file-transfer port
    bool nullOutput = false; // every stream on the null output
    QDateTime start;         // invalid: now
    int leadSeconds = 60;    // the first element of today's log comes at least this long after start
    std::uint32_t seed = 1;
    double kubVersion = 1.4; // 1.3 or 1.4
};

struct DemoStation {
    QString folder; // absolute, with no trailing "/"
    QString audioFolder, logFolder;
    QString corvaneIni, durnellIni, inventoryFile, todayLog, tomorrowLog, manifestFile;
    QString stationName, stationID, stationCode;
    QDateTime start;
    QDate today;
    int firstMinute = 0;                   // minute of the day of today's first element
    std::vector<DemoCart> carts;           // in cart order
    QStringList todayOrder, tomorrowOrder; // carts in log order
};

// The station name, ID and number that the demo station carries.
inline constexpr char DemoStationName[] = "Demo Station";
inline constexpr char DemoStationID[] = "KDMO-FM";
inline constexpr char DemoStationNumber[] = "1";

// Checks the options; false with the reason.
bool fCheckDemoOptions(const DemoStationOptions& options, QString& error);

// Generates the station; false with the reason (files already written stay).
bool fGenerateDemoStation(const DemoStationOptions& options, DemoStation& station, QString& error);

} // namespace demo
