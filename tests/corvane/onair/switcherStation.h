#pragma once
// The database of a station with a switcher, laid out as the automation setup leaves it: one
// switcher (Broadcast Tools SS8.2 on COM1) named "Studio A" with its port map and lock-outs, and
// the action "Top of Hour" that its first relay input starts.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "corvane/automation/deviceMap.h"
#include "programTestUtil.h"

namespace onairtest {

// The switcher's DeviceID; 0 when the database could not be made.
inline int prepareDatabase(const Station& station) {
    const QByteArray oldHome = qgetenv("CORVANE_HOME");
    qputenv("CORVANE_HOME", station.path().toLocal8Bit());
    int deviceID = 0;
    {
        eventlog::TpvLogThread writer;
        writer.BeginWithoutThread();
        database::TDMNexus nexus;
        nexus.LogThread = &writer;
        nexus.DBIniFileName = station.file("Corvane.ini");
        QString message;
        if (nexus.fActivateDatabase(QString(), true, QString(), false, message)) {
            database::TDbTable& actions = nexus.nxTblActions;
            actions.Insert();
            actions.SetFieldValue("ActionName", "Top of Hour");
            actions.SetFieldValue("Data", database::taskListToData({}));
            actions.Post();
            const int actionID = actions.AsInteger("ActionID");

            automation::TDeviceMap map;
            map.Rows = {{"Relay Inputs",
                         0,
                         0,
                         {{"Relay 01", actionID, 1, {{"Top of Hour", 0, 0, {}}}}, {"Relay 02", 0, 0, {}}}}};
            QByteArray lockOut(32, '\0');
            lockOut[0] = 30;
            database::TDbTable& devices = nexus.nxTblExtDevices;
            devices.Insert();
            devices.SetFieldValue("DeviceName", "Studio A");
            devices.SetFieldValue("DeviceType", 0);
            devices.SetFieldValue("DevicePort", 1);
            devices.SetFieldValue("Data", automation::WriteDeviceMap(map));
            devices.SetFieldValue("LockOut", lockOut);
            devices.Post();
            deviceID = devices.AsInteger("DeviceID");
        }
    }
    qputenv("CORVANE_HOME", oldHome);
    return deviceID;
}

} // namespace onairtest
