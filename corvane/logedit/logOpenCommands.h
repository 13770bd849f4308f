#pragma once
// The operator's commands that open and create today's log: "&Open Log File" (pDoOpenLogFile),
// "&New Log (Create)" (MINewLogClick) and the creation of an empty log (pDoNewLogCreate). They
// run only while the Today tab is shown. The station-and-date picker, Save As, the time fix-up
// progress window and the text viewer are reached through the hooks of TMainLogs.

#include "platform/datetime.h"

#include <QString>

namespace logedit {

class TMainLogs;
struct TLogPick;

// The main window's caption for a station and an operating mode: "Corvane 2 - " + station +
// " - " + the mode's long name ("Corvane 2 - " + the mode's name without a station).
QString mainWindowCaption(const QString& stationName, int opMode);
// "Emergency Mode", "Live Mode", "Automation Mode", "Satellite Mode"; "None" otherwise.
QString opModeLongName(int opMode);

class TLogOpenCommands {
public:
    explicit TLogOpenCommands(TMainLogs& logs) : logs_(logs) {}

    void pDoOpenLogFile();
    void MINewLogClick();
    // "Manual Log File Open": any log file chosen in the open-file dialog becomes today's log
    // (manualLogOpen.cpp).
    void pManualLogOpen();
    // Creates an empty today's log for the station and date: its information record and one
    // empty row.
    void pDoNewLogCreate(const QString& fileName, const QString& inventoryFile, bool stationUsesInventory,
                         platform::TDateTime logDate, const QString& stationGUID, const QString& stationName,
                         const QString& stationID);

private:
    // The picker with its caption; false unless the operator chose OK. The file name and the
    // station's code and log folder come from the choice.
    bool pickLog(const QString& caption, TLogPick& pick, QString& fileName, QString& code, QString& folder);
    // Offers to save a modified today's log; false when the command must end (Cancel, or a save
    // that did not happen).
    bool saveModifiedToday(const QString& routine);
    // The session, caption and audit thread take the station of the new today's log.
    void takeStation(const QString& name, const QString& guid, const QString& code, const QString& id,
                     const QString& logFolder);
    // Loads the station's inventory, or drops the inventory when the station uses none.
    void loadStationInventory(bool stationUsesInventory, const QString& inventoryFile);

    TMainLogs& logs_;
};

} // namespace logedit
