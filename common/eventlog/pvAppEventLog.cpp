/*
 * Filters and formats log lines and passes them to one background writer shared by the whole
 * program. Logging calls take the writer lock shared, so they can run side by side, while start
 * and stop take it exclusively only to set or clear the pointer. Start and stop are serialised by
 * a second lock, which is taken before the writer lock. Lines that arrive while no writer is set
 * are dropped.
 */
#include "common/eventlog/pvAppEventLog.h"

#include "common/eventlog/pvLogThread.h"
#include "platform/files.h"
#include "platform/syncevent.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace eventlog {

namespace {

std::atomic<std::int8_t> detailLevel{0};
std::atomic<bool> debugMode{false};

// The application writer: published only once its queue exists, and taken away before it is
// stopped, so that a caller of pLogEvent never reaches a writer that is going.
std::shared_mutex writerMutex;
TpvLogThread* appWriter = nullptr; // guarded by writerMutex

// Serialises start and stop; owns the ready event, which lives as long as its writer.
std::mutex lifecycleMutex;
std::unique_ptr<platform::SyncEvent> readyEvent;

const char* const kAppSource = "Corvane 2";
const char* const kAppVersion = "2.2";

} // namespace

QString logLevelName(int level) {
    switch (level) {
    case llNormal:
        return QStringLiteral("Normal");
    case llMedium:
        return QStringLiteral("Medium");
    case llHigh:
        return QStringLiteral("High");
    case llDebug:
        return QStringLiteral("Debug");
    case llDevelopment:
        return QStringLiteral("Development");
    default:
        return QString();
    }
}

std::int8_t LogDetailLevel() {
    return detailLevel.load();
}
void SetLogDetailLevel(std::int8_t level) {
    detailLevel.store(level);
}
bool DebugMode() {
    return debugMode.load();
}
void SetDebugMode(bool on) {
    debugMode.store(on);
}

QString logEventText(const QString& source, const QString& text) {
    // A tag "abc" gets seven spaces, so that short tags line up in the log.
    QString tag = source.left(255);
    if (tag.size() < 10)
        tag = tag.leftJustified(10, ' ');
    return '[' + tag + "] " + text;
}

void pLogEvent(const QString& source, const QString& text, int level) {
    // The level is compared as a signed byte.
    if (static_cast<std::int8_t>(level) > detailLevel.load())
        return;
    // Held until the line is queued, so that a stop cannot free the writer in the middle of a
    // push.
    std::shared_lock lock(writerMutex);
    if (appWriter)
        appWriter->PushLine(logEventText(source, text));
}

void pLogEventAlways(const QString& source, const QString& text) {
    pLogEvent(source, text, llNormal);
}

// Applies no level test, unlike pLogEvent.
void pPushAppLogLine(const QString& line) {
    std::shared_lock lock(writerMutex);
    if (appWriter)
        appWriter->PushLine(line);
}

// The lock ends with the call, so the pointer is good only until the writer is stopped.
TpvLogThread* appEventLog() {
    std::shared_lock lock(writerMutex);
    return appWriter;
}

void pStartAppEventLogDays(int appLogMaxDays) {
    std::lock_guard life(lifecycleMutex);
    // A second start leaves the running writer and its number of days as they are.
    if (appEventLog())
        return;
    auto writer = std::make_unique<TpvLogThread>();
    writer->MaxLogSizeK = 3000;
    writer->SingleLogFileName = platform::programFolder() + "Corvane_EventLog.Txt";
    writer->DailyLog = true;
    writer->SetDailyLogMaxDays(appLogMaxDays);
    writer->LogFileSuffix = QStringLiteral("_Corvane_EventLog");
    writer->LogFileExt = QStringLiteral("Txt");
    writer->AutoLogMaintenance = true;
    writer->SetAutoLogMaintenanceInterval(720);
    // Read once here, so the command-line switches must be applied before the start to have an
    // effect on it.
    writer->ThreadMessages = DebugMode();
    writer->StartVersion = QString::fromLatin1(kAppVersion);

    readyEvent = std::make_unique<platform::SyncEvent>(true, false);
    // The event must be set before Resume, as the new thread signals through it.
    writer->ReadyEvent = readyEvent.get();
    readyEvent->reset();
    writer->Resume();
    while (!readyEvent->wait(100)) {
    }
    std::unique_lock lock(writerMutex);
    appWriter = writer.release();
}

void pStopAppEventLog() {
    std::lock_guard life(lifecycleMutex);
    if (!appEventLog())
        return;
    // Queued while the writer is still published; after the pointer is cleared the line would be
    // dropped.
    pLogEvent(QString::fromLatin1(kAppSource), QStringLiteral("Application closing."), llNormal);
    TpvLogThread* writer = nullptr;
    {
        // Waits for pushes in progress. The lock is released before the wait for the thread, so
        // other logging calls return at once.
        std::unique_lock lock(writerMutex);
        writer = appWriter;
        appWriter = nullptr;
    }
    writer->Terminate();
    // The thread must have ended before its object is freed, and the event it points to goes last.
    writer->WaitFor();
    delete writer;
    readyEvent.reset();
}

void applyLogSwitches(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg.compare(QLatin1String("/DEBUG"), Qt::CaseInsensitive) == 0) {
            // Only raises the level, so "/DEBUG" after "/DEVDEBUG" leaves it at 4.
            if (detailLevel.load() < llDebug)
                detailLevel.store(llDebug);
            debugMode.store(true);
        } else if (arg.compare(QLatin1String("/DEVDEBUG"), Qt::CaseInsensitive) == 0) {
            detailLevel.store(llDevelopment);
            debugMode.store(true);
        }
    }
}

bool applyEventLogDetailSetting(int level) {
    // From level 0 a setting of 3 is taken and turns debug mode on; with the level already at 4 no
    // setting is taken, so a command-line switch is not lowered.
    if (level <= detailLevel.load() || level > llDevelopment)
        return false;
    detailLevel.store(std::int8_t(level));
    if (level >= llDebug)
        debugMode.store(true);
    return true;
}

} // namespace eventlog
