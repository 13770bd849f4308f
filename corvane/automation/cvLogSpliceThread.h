#pragma once
// TcvLogSpliceThread: brings a new version of the day log on air into the log that is playing.
// It finds a directive in the playing log at or after the current position, finds the directive
// of the same time in the new file and replaces the rest of the playing log from there with the
// rest of the file; before that it stores both versions, block-compressed, as a LogData row of
// type 0 ("Log Splice"). It also stores snapshots of the playing log with what was aired (type 1,
// "Saved Status", one row per log date), restores a snapshot at start-up (splicing the file on
// disk into it when the file is newer), and deletes old LogData rows. It works on a database
// session of its own and tells the main window about its progress with WM_CV_LSDATA.
//
// Requests come from the main thread. Each kind of request has its own slot holding its own copy
// of the log, so a splice asked for while a snapshot waits never changes the snapshot's log or
// date; a request is refused (false) while the thread is busy. The spliced log stays in the splice
// slot until the main window takes it (TakeSplicedLog) or clears it. The thread's work (splice,
// snapshot, maintenance) and LoadLogSnapShot, which runs on the caller's thread with a session of
// its own, hold one work lock, so none of them runs beside another.

#include "common/formats/pvRiboGenLog.h"
#include "corvane/automation/cvAppThread.h"
#include "platform/datetime.h"
#include "platform/messages.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace database {
class TDbEngine;
}
namespace eventlog {
class TpvLogThread;
}

namespace automation {

class TDMcvLogSplice;

// Posted with WM_CV_LSDATA; the receiver frees it.
struct TLogSpliceNotify : platform::MessageRecord {
    static constexpr int TextMax = 300;
    enum Code : std::uint8_t {
        lsSpliced = 0,
        lsTablesOpened = 1,
        lsComplete = 2,
        lsNoSplicePoint = 3,
        lsFailure = 4,
        lsTablesNotOpened = 5,
    };
    std::uint32_t ThreadID = 0;
    std::uint8_t Code = 0;
    QString Text;       // at most 300 characters
    QString SpliceTime; // "hh:mm" or empty
};

class TcvLogSpliceThread : public TcvAppThread {
public:
    static constexpr int DefaultMaxStorageDays = 62;
    static constexpr int DefaultMaintenanceInterval = 60;
    static constexpr int StartBaseLogID = 40;
    static constexpr int CompressionLevel = 10;
    static constexpr int CompressionBlockSize = 4096;

    TcvLogSpliceThread();
    ~TcvLogSpliceThread() override; // terminates and waits when still running
    TcvLogSpliceThread(const TcvLogSpliceThread&) = delete;
    TcvLogSpliceThread& operator=(const TcvLogSpliceThread&) = delete;

    // Settings, assigned before Resume().
    QPointer<QObject> NotifyWindow;
    eventlog::TpvLogThread* LogThread = nullptr;
    std::shared_ptr<const database::TDbEngine> ServerEngine;
    QString AliasName;
    QString AliasPath;
    int MaxStorageDays = 0;      // 0: 62
    int MaintenanceInterval = 0; // minutes; 0: 60
    std::uint8_t OpMode = 0;     // the session's operating mode when the thread was made
    // Extra lines; the main window's debug-mode command changes it while the thread runs.
    std::atomic<bool> SpliceVerbose{false};

    // TcvAppThread
    std::uint32_t ThreadID() const override { return threadId_.load(); }
    Kind ThreadKind() const override { return Kind::LogSplice; }
    bool DebugFlag() const override { return SpliceVerbose.load(); }
    void SetDebugFlag(bool on) override { SpliceVerbose = on; }
    void RemoveTerminationCallback() override {}
    void Terminate() override;
    void PostQuit() override {}
    void WaitFor() override;

    // Starts the thread; its identity is known when this returns.
    void Resume();
    bool Busy() const { return busy_.load(); }
    // The record ids of a newly loaded log start at BaseLogID x 100000.
    int BaseLogID() const;
    QString Prefix() const;

    // ---- requests (main thread)
    void RequestClear();
    bool RequestSnapshot(const formats::TRiboLogArray& log, platform::TDateTime logDate);
    bool RequestSplice(const formats::TRiboLogArray& log, const QString& sourceLogFile, int currentIndex,
                       platform::TDateTime logDate);
    // Moves the spliced log out of the thread (its copy is cut to one element); false while
    // busy or when there is none.
    bool TakeSplicedLog(formats::TRiboLogArray& log);

    // Fills the log from the stored snapshot of the log date and, when the file on disk (dated
    // fileDate) is newer than the snapshot, splices the file into it. Runs on the caller's thread
    // with a session of its own; true when a snapshot was loaded.
    bool LoadLogSnapShot(const QString& sourceLogFile, formats::TRiboLogArray& log,
                         platform::TDateTime fileDate, platform::TDateTime logDate);

    // The thread's passes for a caller that runs them itself (tests): Open() is the body's start
    // (true when the tables opened), Pass() one turn of the loop, Close() the end.
    bool Open();
    void Pass();
    void Close();

private:
    struct SpliceSlot {
        bool pending = false;
        formats::TRiboLogArray log{1};
        QString file;
        int index = 0;
        platform::TDateTime logDate = 0;
    };
    struct SnapshotSlot {
        bool pending = false;
        formats::TRiboLogArray log{1};
        platform::TDateTime logDate = 0;
    };

    void Execute();
    // The steps of a splice on the given module's table (the thread's own, or LoadLogSnapShot's);
    // the playing log changes only when the splice succeeds.
    void PerformSplice(TDMcvLogSplice* dm, formats::TRiboLogArray& log, const QString& file, bool notify,
                       int currentIndex, platform::TDateTime logDate);
    void SaveLogSnapshot();
    void DoDataMaintenance();
    void ClearSpliceLog();
    void SpliceLogLine(const QString& text) const;
    void PostSpliceNotify(std::uint8_t code, const QString& text, const QString& timeText) const;
    void verbose(const QString& text) const;
    // Stores both versions of a splice as a type 0 row.
    void saveSpliceRow(TDMcvLogSplice* dm, const formats::TRiboLogArray& before,
                       const formats::TRiboLogArray& after, platform::TDateTime logDate);
    QByteArray compressedText(const formats::TRiboLogArray& log, const QString& failure);
    // The wait of one turn: until a request, the termination or the next maintenance is due.
    void waitForWork();
    bool maintenanceDue() const;

    std::atomic<std::uint32_t> threadId_{0};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> busy_{false};
    bool tablesOpened_ = false;
    std::thread thread_;

    mutable std::mutex requestMutex_; // the slots and the clear flag
    std::condition_variable wake_;
    bool clearRequested_ = false;
    SpliceSlot splice_;
    SnapshotSlot snapshot_;

    mutable std::mutex workMutex_; // the thread's work and LoadLogSnapShot
    int baseLogID_ = StartBaseLogID;
    platform::TDateTime today_ = 0;
    platform::TDateTime lastMaintenance_ = 0;
    int maxStorageDays_ = DefaultMaxStorageDays;
    int maintenanceInterval_ = DefaultMaintenanceInterval;
    std::unique_ptr<TDMcvLogSplice> dm_;
    formats::TpvRiboGenLog genLog_;
    QString prefix_;
    // While a requested splice runs, its notifications wait here (thread only).
    bool deferNotes_ = false;
    mutable std::vector<std::unique_ptr<TLogSpliceNotify>> deferred_;
};

} // namespace automation
