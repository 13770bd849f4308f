#pragma once
// The engine's event log: its own daily writer ("yyyymmdd_Durnell_EventLog.dmp" in the program's
// folder) and the two entry points every part of the engine writes through. A line is the
// writer's date and time stamp, a blank and the text as given, normally "[ Routine ] - text".
// pLogMsg and pLogDebugMsg may be called from any thread.

#include <QString>

#include <atomic>
#include <memory>

namespace eventlog {
class TpvLogThread;
}
namespace platform {
class SyncEvent;
}

namespace durnell {

class TEngineLog {
public:
    TEngineLog();
    ~TEngineLog(); // ends and joins the writer when it still runs
    TEngineLog(const TEngineLog&) = delete;
    TEngineLog& operator=(const TEngineLog&) = delete;

    // Creates and starts the writer and waits (polling every 100 ms, at most the time given) for
    // its ready event; true when the writer is ready.
    bool Start(int waitLimitMs = 10000);
    // Sets the number of days of log files kept (the writer's own rule for values out of range).
    void SetDailyLogMaxDays(int days);
    // A maintenance pass of the writer (size and old files).
    void MaintainLogSize();
    // Asks the writer to end; it writes out its queue. Stop() also waits for it.
    void Terminate();
    void Stop();
    // The writer exists and has not been asked to end.
    bool Running() const;

    // Queues the text unless logging is off or the writer is not ready.
    void LogMsg(const QString& text);
    // Queues the text only while debug logging is on.
    void LogDebugMsg(const QString& text);

    bool DebugLogging() const { return debugLogging_.load(); }
    void SetDebugLogging(bool on) { debugLogging_.store(on); }
    bool LogOff() const { return logOff_.load(); }
    // Once set, stays set.
    void SetLogOff() { logOff_.store(true); }

    eventlog::TpvLogThread* Writer() const { return writer_.get(); }

private:
    std::unique_ptr<platform::SyncEvent> ready_;
    std::unique_ptr<eventlog::TpvLogThread> writer_;
    std::atomic<bool> debugLogging_{false};
    std::atomic<bool> logOff_{false};
    std::atomic<bool> accepting_{false};
};

// The engine's process-wide log; set by the program (and by tests) for the life of the engine.
TEngineLog* engineLog();
void setEngineLog(TEngineLog* log);

void pLogMsg(const QString& text);
void pLogDebugMsg(const QString& text);

} // namespace durnell
