#pragma once
// The checks of the preferences' save that stand apart from the rows' editors, and "Select COM
// Port". Each refusal tells the operator why; the caller switches to the page named by the
// result.

#include <QString>

class QWidget;

namespace settings {
class TGeneralDataSet;
}

namespace admin {

struct TStationsPage;

enum class TPrefsPage { None = -1, General = 0, AudioProperties = 1, UserInterface = 2, Stations = 3 };

// The switcher's COM port against the external control port (only while that one is enabled).
TPrefsPage fCheckControlPort(int switcherPort, bool externalControlEnabled, int comPort);
// The default station against the list.
TPrefsPage fCheckDefaultStation(const settings::TGeneralDataSet& stations, const TStationsPage& page);
// The audio paths and the engine ports.
struct TAudioRows {
    bool generateInventory = false;
    QString audioPath;
    QString backupPath;
    int listenPort = 5391;
    int xfrPort = 6001;
};
// The row a refusal concerns, for the caller to focus.
enum class TAudioRow { None, AudioPath, BackupPath, ListenPort };
TPrefsPage fCheckAudioRows(const TAudioRows& rows, TAudioRow* refused = nullptr);

// "Select COM Port": COM1 to COM8, each with the device it opens ([SerialPorts] COMn of the
// settings file, else /dev/ttyS(n-1)), those found on this machine marked "(present)". The
// chosen number, or current when cancelled.
int pSelectComPort(int current, const QString& iniFileName, QWidget* owner = nullptr);

} // namespace admin
