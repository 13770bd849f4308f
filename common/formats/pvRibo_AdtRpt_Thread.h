#pragma once
// TpvAuditRptThread: keeps the audit records of the station until they are complete and writes
// them to the daily audit file. A played cart's record is queued when it starts, completed by
// later notices (its play length, its end), and written once ready; records that never complete
// are dropped as orphans. The pending records are kept in "_Pending_AR.dat" in the program's
// folder after every pass that changed them, so that neither a restart nor a crash loses them.
//
// Life: set the settings, Resume() (the creator waits for ReadyEvent), Terminate() and
// WaitFor(). AddPendingRecord and UpdatePlayLength may be called from any thread.

#include "common/formats/pvRiboAudit.h"
#include "platform/messages.h"
#include "platform/syncevent.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace eventlog {
class TpvLogThread;
}

namespace formats {

// Posted with WM_AUDITMSG to the owner window when a played cart finished "ok" and carries a
// record ID.
struct TWM_AuditMsgRec : platform::MessageRecord {
    std::uint32_t ThreadID = 0;
    std::uint8_t Code = 0;
    std::uint32_t RecordID = 0;
    std::uint32_t QueuedTimeLo = 0; // the queued date-time's 64 bits, low half
    std::uint32_t QueuedTimeHi = 0; // and high half
    QString Text;                   // prefix + cart + " : Play completed."
    platform::TDateTime QueuedTime() const;
};

// One pending record.
struct TAdtObject {
    TAdtObject(); // kind 23, status 34, both ticks now, play result 9, active 1, the rest 0
    QString Cart; // the record's cart text
    TRiboAuditRec Rec;
    std::uint8_t Ready = 0;
    std::uint8_t Written = 0;
    bool Posted = false;         // the play-completed message went out (never twice for one record)
    bool FromEarlierRun = false; // loaded from the pending file at start-up (not stored)
};

// "hh:mm:ss" of the queued time, then for plays and remote and end-of-message kinds the cart, the
// description and the length ("mm:ss.hh", empty when 0), then the kind and the status names.
QString auditRecordDescription(const TRiboAuditRec& rec);

class TpvAuditRptThread {
public:
    static constexpr int MaxFailuresBeforeAlternate = 25;
    static constexpr int PassIntervalMs = 200;

    TpvAuditRptThread();
    ~TpvAuditRptThread(); // terminates and waits when still running
    TpvAuditRptThread(const TpvAuditRptThread&) = delete;
    TpvAuditRptThread& operator=(const TpvAuditRptThread&) = delete;

    // Settings given before the thread starts.
    QString AltFolder;
    bool LogFlag = false;                        // the detailed lines
    int OrphanInterval = 0;                      // seconds between orphan checks; 0: 30
    eventlog::TpvLogThread* LogThread = nullptr; // null: the application's event log
    QPointer<QObject> OwnerWindow;
    bool DailyNames = false;
    platform::SyncEvent* ReadyEvent = nullptr;

    // Settings the main window also reads and changes while the thread runs.
    QString AuditFileName() const;
    void SetAuditFileName(const QString& name);
    QString AuditFolder() const;
    void SetAuditFolder(const QString& folder);
    QString StationText() const;
    void SetStationText(const QString& station);

    void Resume();
    void Terminate();
    void WaitFor();
    bool Terminated() const { return terminated_.load(); }

    // Queues a copy of the record and its flags.
    bool AddPendingRecord(const TPendingAuditRec& record);
    bool AddPendingRecord(const QByteArray& record138);
    // Completes the first pending play of the cart on the channel (digit "0"-"3") that is not yet
    // ready: codes below 7 and 8 end it at the tick count value, 7 gives its length in ms.
    void UpdatePlayLength(const QString& cart, QChar channel, int code, int skip, std::uint32_t value);

    int PendingCount() const;
    std::vector<TAdtObject> PendingRecords() const;
    int FailedWrites() const;
    bool AlternateFolderInUse() const;
    QString Prefix() const { return prefix_; }
    // The pending file: the program's folder + "_Pending_AR.dat".
    static QString PendingFileName();

    // The parts of the thread's body, for a caller that runs them itself (tests): Open() is the
    // start (settings lines, pending file, ready event), Pass() one turn of the loop, Close() the
    // end (last writes, pending file).
    void Open();
    void Pass();
    void Close();

private:
    void Execute();
    void log(const QString& text) const;
    void logDetail(const QString& text) const;
    void writeCompleteRecords();
    // The audit file's name for records of that day: the daily name, or the one name set.
    QString auditFileNameFor(platform::TDateTime day) const;
    // A stored audit folder as a path of this system; an empty one is the program's folder.
    static QString auditFolderPath(const QString& stored);
    void removeWrittenRecords();
    void removeOrphans();
    void loadPendingFile();
    // A crash between a record's append to the audit file and the next save of the pending file
    // leaves the record in the pending file as not yet written: such records are recognised in
    // the audit file and neither written nor completed again.
    void dropRecordsAlreadyWritten();
    bool savePendingFile(bool report);
    void persistIfChanged();
    void postPlayCompleted(const TAdtObject& obj);

    mutable std::mutex mutex_; // the pending list and the shared settings
    std::vector<TAdtObject> list_;
    bool changed_ = false;        // the pending file no longer matches the list
    bool persistFailing_ = false; // the last write of the pending file failed
    QString auditFileName_;
    QString auditFolder_;
    QString stationText_;

    std::atomic<int> failedWrites_{0};
    std::atomic<bool> alternateInUse_{false};
    std::uint32_t lastOrphanCheck_ = 0;
    QString prefix_;
    std::uint32_t threadId_ = 0;

    std::atomic<bool> terminated_{false};
    platform::SyncEvent wake_{false, false};
    std::thread thread_;
};

} // namespace formats
