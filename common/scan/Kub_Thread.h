#pragma once
// TKub_Thread: the audio-folder scanner. It runs a log writer of its own, one queue thread that
// holds the results, one search thread per folder and several workers that read the headers, and
// reports to its owner with WM_KUBTHREADMSG. After the scan it idles in its message loop and
// serves save requests (WM_KUBTHREADSAVEMSG) until WM_KUBTHREADQUIT. A save asked for before
// the scan has completed is carried out once it completes.

#include "common/scan/scanThread.h"
#include "platform/threadqueue.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace eventlog {
class TpvLogThread;
}

namespace scan {

class TKub_QueueThread;
class TSearchThread;
class TKubWorkerThread;

class TBaseKub_Thread : public TScanThread {};

class TKub_Thread : public TBaseKub_Thread {
public:
    TKub_Thread(const QStringList& folders, bool logFlag, bool subfolders, const QString& masks = "*.Kub",
                const QString& stdInventoryFile = "RBINVZZ.DAT",
                const QString& scanResultsFile = "KubScanResults.EIF");
    ~TKub_Thread() override;

    // Set before Resume().
    QString ScanLogFileName = QStringLiteral("pvKubThreadLog.Log");
    int WorkerCount = 4;
    TThreadPriority WorkerPriority = TThreadPriority::Normal;
    bool Throttle = false;
    int ThrottleMs = 50;
    QObject* Owner = nullptr;

    // Thread messages: WM_KUBTHREADSAVEMSG with its record, WM_KUBTHREADQUIT. Any thread.
    void PostThreadMessage(unsigned msg, std::unique_ptr<platform::MessageRecord> record = nullptr);
    bool Scanning() const { return scanning_.load(); }

protected:
    void Execute() override;

private:
    struct PendingSave {
        QString fileName;
        std::uint8_t kind;
        std::uint64_t nodeFilter;
    };
    void post(std::uint8_t kind, const QString& text);
    void log(const QString& text);
    void pScanComplete();
    void pSave(const PendingSave& save);
    void pShutdown();
    void removeSearchThread(TSearchThread* t);

    QStringList folders_;
    bool logFlag_;
    bool subfolders_;
    QString masks_;
    QString stdInventoryFile_;
    QString scanResultsFile_;

    QString prefix_;
    platform::ThreadMessageQueue messages_;
    std::unique_ptr<eventlog::TpvLogThread> logThread_;
    std::unique_ptr<TKub_QueueThread> queueThread_;
    std::vector<std::unique_ptr<TSearchThread>> searchThreads_;
    std::vector<std::unique_ptr<TKubWorkerThread>> workers_;
    std::vector<PendingSave> pending_;
    std::atomic<bool> scanning_{false};
    platform::TDateTime startTime_ = 0;
    platform::TDateTime endTime_ = 0;
};

} // namespace scan
