#pragma once
// The stations whose logs the main program plays: identity, name, ID, number, log folder and
// inventory file, kept in StationsDataSet and in the section "Stations" of the main settings
// file, with the conversion from the version-1 station sections and the two-character station
// code of the file names. Main thread only.

#include "common/settings/generalDataSet.h"

#include <QString>

namespace settings {

// Columns of a station record.
enum : int {
    stnGUID = 0,
    stnName = 1,
    stnID = 2,
    stnNo = 3,
    stnLogPath = 4,
    stnUseInv = 5, // boolean
    stnInvFile = 6,
};

// The process-wide list of stations: null until the main window creates it.
TGeneralDataSet* StationsDataSet();
TGeneralDataSet& createStationsDataSet();
void freeStationsDataSet();

// Reads the stations of the section (an empty file name: the main settings file), sorted by name.
void pLoadStationsInfo(const QString& file = QString(), const QString& section = QStringLiteral("Stations"));
// Writes StationsDataSet into the section (erased first).
void pSaveStationsInfo(const QString& file = QString(), const QString& section = QStringLiteral("Stations"));
// The main settings file still holds [General] StnCount and a section "1".
bool fOldStationsExist();
// Converts the version-1 station sections into "Stations" (removing the old ones when asked)
// and records the default station's GUID; false with the reason in message when there was
// nothing to convert or the default station was not found.
bool pConvertStationsInfo01(QString& message, bool removeOld);
// The station's two-character code: the number trimmed; "ZZ" when empty, "S" + it when one
// character, else its first two characters.
QString fStationNoToCode(const QString& stationNo);
// A new station GUID in the usual text form with braces.
QString newStationGUID();

} // namespace settings
