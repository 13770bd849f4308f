#pragma once
// The queued event-log writer: any thread drops a stamped line into the queue; the writer thread
// alone opens the files and appends the lines, to one file per day (old days deleted) or to one
// single file trimmed when it grows past its limit.

#include "platform/syncevent.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace eventlog {

// The queue of pending lines; every push is stamped with the local date and time of the push.
class TLogQueue {
public:
    TLogQueue();
    // Appends "yyyy-mm-dd hh:nn:ss.zzz " + text and signals the event. Any thread.
    void PushToQueue(const QString& text);
    // Removes and returns the oldest line; false and an empty text when there is none.
    bool PopFromQueue(QString& text);
    int GetLogQueueCount() const;
    // Waits up to 100 ms for a push.
    void WaitForItem();

    // The stamp of a line pushed at the given time: "yyyy-mm-dd hh:nn:ss.zzz ".
    static QString Stamp(double now);

private:
    platform::SyncEvent event_{false, false};
    mutable std::mutex mutex_;
    QStringList lines_;
};

class TpvLogThread {
public:
    TpvLogThread();
    ~TpvLogThread(); // terminates and waits when still running
    TpvLogThread(const TpvLogThread&) = delete;
    TpvLogThread& operator=(const TpvLogThread&) = delete;

    // Settings, assigned before Resume().
    bool DailyLog = false;
    QString LogFolder;
    QString LogFileSuffix;
    QString LogFileExt;
    QString SingleLogFileName;
    int MaxLogSizeK = 0;
    bool AutoLogMaintenance = false;
    // The owner may change this while the writer runs (the debug-mode command).
    std::atomic<bool> ThreadMessages{false};
    // Set once when the loop begins (or when the thread ends without its loop having run); owned
    // by the creator, and must outlive the thread.
    platform::SyncEvent* ReadyEvent = nullptr;
    // The version text of the start line ("Started. Version: 2.2"); empty: "Started." (the engine).
    QString StartVersion;

    int DailyLogMaxDays() const { return dailyLogMaxDays_; }
    void SetDailyLogMaxDays(int days);
    int AutoLogMaintenanceInterval() const { return autoLogMaintenanceInterval_; }
    void SetAutoLogMaintenanceInterval(int minutes);

    // Starts the thread.
    void Resume();
    // Asks the loop to end; WaitFor() joins it (the final drain is bounded).
    void Terminate();
    void WaitFor();
    bool Terminated() const { return terminated_.load(); }

    // The queue; null before the thread has started it and after it ended. The queue object lives
    // as long as the writer, so a push that races the end is dropped, never a fault.
    TLogQueue* Queue() const { return queue_.load(); }
    // Pushes onto the queue when it exists.
    void PushLine(const QString& text);
    int GetQueueItemCount() const;

    QString GetDailyLogFileName(double date) const;
    qint64 fGetLogFileSize() const;
    double GetThreadUptime() const;
    void pMaintainLogSize();
    QString Prefix() const { return prefix_; }

    // Whether the n-th failed open in a row is reported: 1; 10, 20 ... 100; 200 ... 900; then
    // every 1000.
    static bool OpenFailureReported(int count);

    // The pieces of the thread's work. The thread runs them itself; a writer that is never
    // resumed can run them on the caller instead (tests, tools): BeginWithoutThread() does the
    // thread's start (the queue exists from then on), the passes below then run on the caller,
    // and EndWithoutThread() does the termination (up-time line, drain).
    void BeginWithoutThread();
    void EndWithoutThread();
    // One write pass: at most 10 lines appended to the current file. False when the file could
    // not be opened or a line could not be written.
    bool HandleLogItem();
    void pDoLogMaint();
    void pDoUptimeUpdate();
    // Creates or empties a text file.
    bool pvCreateTFile(const QString& fileName);
    // Called on the writer's thread once a trim of the single file has begun, before the file is
    // renamed to its backup (tests push lines from it).
    std::function<void()> OnTrimStarted;

private:
    void Execute();
    void start();
    void finish();
    void push(const QString& text);
    void trimSingleFile(const QString& name, qint64 size, qint64 limit);
    // (implementation state is the writer's own)
    struct State;
    std::unique_ptr<State> state_;
    int dailyLogMaxDays_ = 0;
    int autoLogMaintenanceInterval_ = 0;
    std::atomic<bool> terminated_{false};
    std::atomic<TLogQueue*> queue_{nullptr};
    QString prefix_;
    std::thread thread_;
};

} // namespace eventlog
