#pragma once
// The main program's event log: pLogEvent and its level, the start and stop of the writer.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace eventlog {

class TpvLogThread;

enum LogLevel : std::int8_t { llNormal = 0, llMedium = 1, llHigh = 2, llDebug = 3, llDevelopment = 4 };
// "Normal", "Medium", "High", "Debug", "Development".
QString logLevelName(int level);

// The process-wide detail level (0 at start) and debug mode.
std::int8_t LogDetailLevel();
void SetLogDetailLevel(std::int8_t level);
bool DebugMode();
void SetDebugMode(bool on);

// Queues "[" + tag padded to 10 + "] " + text when the level is not above LogDetailLevel and
// the writer runs. Any thread.
void pLogEvent(const QString& source, const QString& text, int level);
void pLogEventAlways(const QString& source, const QString& text);
// The text pLogEvent queues: "[" + the tag (cut to 255) padded with spaces to 10 + "] " + text.
QString logEventText(const QString& source, const QString& text);
// Pushes a line as it stands (a worker's "[Class: id] " prefixed line) onto the application
// writer's queue when the writer runs; nothing otherwise. Any thread.
void pPushAppLogLine(const QString& line);

// The command-line switches, each argument in turn, in any letter case: "/DEBUG" raises the level
// to 3 when it is lower, "/DEVDEBUG" sets it to 4; both set DebugMode.
void applyLogSwitches(const QStringList& args);
// [General] EventLogDetail: taken when above the current level and at most 4 (DebugMode is set
// when it is 3 or more). True when the level changed.
bool applyEventLogDetailSetting(int level);

// Starts the main program's daily event log in the program's folder, keeping the given number of
// days; returns once the writer's queue exists. pStartAppEventLog() of the settings unit reads the
// number from "Corvane.ini" and calls this.
void pStartAppEventLogDays(int appLogMaxDays);
// Queues "Application closing.", stops and frees the writer; later pLogEvent calls do nothing.
void pStopAppEventLog();
// The running application writer, or null.
TpvLogThread* appEventLog();

} // namespace eventlog
