#pragma once
// The day logs of a demo station: a note at the top, one load directive, the carts in blocks of
// four with a note before each further block, and a closing note. The times are those a station's
// log would carry: every note and directive a minute later than the one before (or later still,
// as far as the carts before it reach), each cart at the time of the element above its run with
// the sequence numbers 01, 02, ..., so that the play-log repairs find nothing to change.

#include "common/formats/pvRiboGenLog.h"
#include "tools/demoCarts.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <vector>

namespace demo {

constexpr int CartsPerBlock = 4;

// Minutes from the first element of a log of these carts (in log order) to its last.
int demoLogSpanMinutes(const std::vector<const DemoCart*>& order);

// The minute of the day at which today's log starts: the first whole minute at least lead
// seconds after start, so that the main program, started within that time, finds the top of the
// log as Next-To-Play. When the log would then run past 23:59 it starts at midnight instead: all
// its elements then lie before the start, and the main program also begins at the top.
int demoLogFirstMinute(const QTime& start, int leadSeconds, int spanMinutes);

// The log of the carts in order, its first element at firstMinute (minutes since midnight).
// Element 0 is the information line with the station ID and the program's version.
formats::TRiboLogArray buildDemoDayLog(const QString& stationId, const QString& programVersion,
                                       const QDate& date, const std::vector<const DemoCart*>& order,
                                       int firstMinute);

// The log folder + the date as "mmddyy" + the station code + ".LOG", as the main program names a
// station's day log.
QString demoLogFileName(const QString& logFolder, const QDate& date, const QString& stationCode);

// Writes the log with TpvRiboGenLog under a temporary name and renames it into place.
bool fWriteDemoLog(const QString& fileName, const formats::TRiboLogArray& log, QString& error);

} // namespace demo
