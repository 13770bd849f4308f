#pragma once
// TKub_QueueThread: holds the results of one audio-folder scan. Workers add the file records they
// read (the extended inventory); once every search thread has finished and every file taken from
// the queue is accounted for, it sorts the records by cart and calls the completion callback.
// Then it idles until the scanner stops it, keeping the records for save requests.

#include "common/formats/pvRibo_Kub_Hdr_Class.h"
#include "common/scan/GenericFileQueue.h"
#include "common/scan/scanThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace eventlog {
class TpvLogThread;
}

namespace scan {

class TKub_QueueThread : public TScanThread {
public:
    TKub_QueueThread(bool logFlag, eventlog::TpvLogThread* log, std::function<void()> onComplete);
    ~TKub_QueueThread() override;

    int GrowthStep = 0; // 0: 500 records
    // Set once the arrays and the file queue exist.
    platform::SyncEvent Ready{true, false};

    // The file queue; valid once Ready is set.
    TGenericFileQueue* FileQueue() const { return queue_.get(); }

    // Producers (search threads) and consumers (workers); -1 until the first registration. The
    // scanner registers all producers at once, before any of them starts.
    void RegisterProducers(int count);
    void RegisterProducer();
    void UnregisterProducer();
    void RegisterConsumer();
    void UnregisterConsumer();
    int ProducerCount() const { return producers_.load(); }
    int ConsumerCount() const { return consumers_.load(); }

    void AddGoodRecord(const formats::TKubFileRec& rec);
    void AddBadRecord();

    bool ScanComplete() const { return complete_.load(); }
    // Records stored; -1 when none.
    int StoredCountOrNone() const;
    int StoredCount() const { return stored_.load(); }
    int TakenCount() const { return queue_ ? queue_->TakenCount() : 0; }
    int AddedCount() const { return queue_ ? queue_->AddedCount() : 0; }
    int QueueCount() const { return queue_ ? queue_->Count() : 0; }

    // Saves, called on the scanner thread once the scan has completed.
    bool fSaveStdInventory(const QString& fileName, formats::TNodeSet nodeFilter, QString& message);
    bool fSaveScanResults(const QString& fileName, formats::TNodeSet nodeFilter, QString& message);
    // A copy of the extended inventory (the sorted file records).
    std::vector<formats::TKubFileRec> ExtendedInventory() const;

    // Ends the idle wait after the scan, for the stop.
    void ResumeForStop() { resume_.set(); }

protected:
    void Execute() override;

private:
    void log(const QString& text);

    bool logFlag_;
    eventlog::TpvLogThread* log_;
    std::function<void()> onComplete_;
    QString prefix_;
    std::unique_ptr<TGenericFileQueue> queue_;
    formats::TKubHeaderClass header_;
    mutable std::mutex lock_;
    std::vector<formats::TKubFileRec> ext_;
    std::atomic<int> stored_{0};
    std::atomic<int> producers_{-1};
    std::atomic<int> consumers_{-1};
    std::atomic<bool> complete_{false};
    platform::SyncEvent resume_{true, false};
};

} // namespace scan
