#pragma once
// Day-log file names and what they carry: the log's date in the name's first six characters
// ("mmddyy"), the record IDs that a log's date gives, the name of a station's log for a date, the
// voice-track companion of a log, and the information record of a new log.

#include "common/formats/RiboLogRec.h"
#include "platform/datetime.h"

#include <QString>

namespace logedit {

// The first six characters of the file's name (its folder removed) read as "mmddyy", two-digit
// years taken from 1950 to 2049; false with the date 0 when they form no valid date.
bool fLogDateFromFileName(const QString& fileName, platform::TDateTime& date);

// The first record ID of a log loaded from the file: the day of the month of the name's date
// times 100000, or 3200000 when the name holds no date. Record i gets this base + i.
int fRecordIdBase(const QString& fileName);

// A station's day log: the log folder (a trailing separator added) + the date as "mmddyy" + the
// station code + ".LOG".
QString fLogFileName(const QString& logFolder, platform::TDateTime date, const QString& stationCode);

// The log file name with its extension replaced by "MOD" (".MOD" added when it has none).
QString fModFileName(const QString& logFileName);

// The information record of a new log: type 'I', four blank time characters, a body of 7 blanks,
// the station ID padded to 28 characters, "cv" and the program's version "major.minor.release",
// the rest blank; carriage return and line feed; every other field zero.
formats::TRiboLogRec fNewLogInfoRecord(const QString& stationID);
// The same with a given version text.
formats::TRiboLogRec fNewLogInfoRecord(const QString& stationID, const QString& version);

// "#,###": the count with "," between thousands; empty for 0.
QString formatCount(qint64 count);

} // namespace logedit
