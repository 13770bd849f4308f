#pragma once
// The Stations page's rules over the program-wide station list: the new record, the checks
// before a post, the questions before a delete, the default station and the order after a post.
// The page's grid calls these; the messages go through the dialog service.

#include <QString>

namespace settings {
class TGeneralDataRecord;
class TGeneralDataSet;
} // namespace settings

namespace admin {

constexpr const char* kNewStationName = "< Enter New Station Name >";
constexpr const char* kZeroGUID = "{00000000-0000-0000-0000-000000000000}";

// A station number as typed: at most two letters or digits, letters upper-cased; the first
// character is required. Empty when the text holds no valid number.
QString stationNumberFromText(const QString& text);

struct TStationsPage {
    QString defaultName;
    QString defaultGUID;
    QString runningGUID; // the station this program runs
    bool modified = false;

    // Adds a new record (a new GUID and the placeholder name) and returns its index.
    int insertStation(settings::TGeneralDataSet& stations);
    // The checks before a post, in order; false after telling why, with the record's column
    // concerned in focusColumn.
    bool checkStation(const settings::TGeneralDataRecord& record, int& focusColumn) const;
    // After a post of the record at index: the default name follows a renamed default station;
    // the list is sorted by name; returns the record's new index.
    int stationPosted(settings::TGeneralDataSet& stations, int index);
    // The questions before a delete; true when the record at index was deleted.
    bool deleteStation(settings::TGeneralDataSet& stations, int index);
    // "Set Default Station" on the record at index.
    void setDefaultStation(const settings::TGeneralDataSet& stations, int index);
    // "Default Station: %s", with "NOT ASSIGNED" when none.
    QString defaultStationLabel() const;
};

} // namespace admin
