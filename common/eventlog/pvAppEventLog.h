#pragma once
// The main program's event log: pLogEvent and its level, the start and stop of the writer.

#include <QString>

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

// Starts the main program's daily event log in the program's folder, keeping the given number of
// days; returns once the writer's queue exists. pStartAppEventLog() of the settings unit reads the
// number from "Corvane.ini" and calls this.
void pStartAppEventLogDays(int appLogMaxDays);
// Queues "Application closing.", stops and frees the writer; later pLogEvent calls do nothing.
void pStopAppEventLog();
// The running application writer, or null.
TpvLogThread* appEventLog();

} // namespace eventlog
