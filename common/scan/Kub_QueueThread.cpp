/*
 * Collects the workers' records in one growing array and decides when the scan is over. Execute
 * creates the file queue and the array, sets Ready, and then waits in two stages: for all
 * producers to be gone and the queue to be empty, then for the taken count to meet the stored
 * count. After that it trims and sorts the array, marks the scan complete, runs the callback and
 * sleeps until it is resumed. lock_ guards the array, while the counters are atomic so that the
 * waits can poll them without it.
 */
#include "common/scan/Kub_QueueThread.h"

#include "common/eventlog/pvLogThread.h"
#include "common/scan/kubScanResults.h"

#include <algorithm>

namespace scan {

using formats::TKubFileRec;

TKub_QueueThread::TKub_QueueThread(bool logFlag, eventlog::TpvLogThread* log,
                                   std::function<void()> onComplete)
    : logFlag_(logFlag), log_(log), onComplete_(std::move(onComplete)) {}

// resume_ is set first because Execute may be in its unlimited idle wait, which would keep
// StopAndWait from returning.
TKub_QueueThread::~TKub_QueueThread() {
    ResumeForStop();
    StopAndWait();
}

void TKub_QueueThread::log(const QString& text) {
    if (logFlag_ && log_)
        log_->PushLine(prefix_ + text);
}

namespace {
// A negative counter means nobody has registered yet, so the count replaces it: -1 and 3 give 3,
// not 2. If another thread changes the counter in between, the failed exchange reloads v and the
// sum is formed again.
void registerOne(std::atomic<int>& counter, int count) {
    int v = counter.load();
    while (!counter.compare_exchange_weak(v, v < 0 ? count : v + count)) {
    }
}
} // namespace

void TKub_QueueThread::RegisterProducers(int count) {
    registerOne(producers_, count);
}
void TKub_QueueThread::RegisterProducer() {
    registerOne(producers_, 1);
}
// Must pair with one registration; the step to 0 lets Execute leave its first wait once the queue
// is empty.
void TKub_QueueThread::UnregisterProducer() {
    --producers_;
}
void TKub_QueueThread::RegisterConsumer() {
    registerOne(consumers_, 1);
}
void TKub_QueueThread::UnregisterConsumer() {
    --consumers_;
}

int TKub_QueueThread::StoredCountOrNone() const {
    const int n = stored_.load();
    return n > 0 ? n : -1;
}

void TKub_QueueThread::AddGoodRecord(const TKubFileRec& rec) {
    int index;
    {
        std::lock_guard lock(lock_);
        index = stored_.load();
        // One slot is kept spare: with 500 slots, index 498 is written directly, while index 499
        // first grows the array to 1000.
        if (index >= int(ext_.size()) - 1) {
            const int step = GrowthStep > 0 ? GrowthStep : 500;
            // Room grows geometrically underneath, so that the records are not moved at every step.
            if (ext_.capacity() < ext_.size() + std::size_t(step))
                ext_.reserve(std::max(ext_.size() + std::size_t(step), ext_.capacity() * 2));
            ext_.resize(ext_.size() + std::size_t(step));
            log("Growing Kub array by " + QString::number(step) + " to become " +
                QString::number(ext_.size()) + " records.");
        }
        ext_[std::size_t(index)] = rec;
        // Raised only after the record is in place, since this count tells readers how many slots
        // are filled.
        stored_ = index + 1;
    }
    if (logFlag_)
        log("Added CartNo " + rec.CartName + " in record " + QString::number(index));
}

// A bad file adds no record, so its take is undone: 10 files taken with 2 bad leave 8 taken
// against 8 stored.
void TKub_QueueThread::AddBadRecord() {
    queue_->ReduceTaken();
    log("Bad Kub record reported by worker thread, processed count reduced by 1.");
}

void TKub_QueueThread::Execute() {
    prefix_ = "[TKub_QueueThread: " + currentThreadIdText() + "] ";
    log("Starting.");
    queue_ = std::make_unique<TGenericFileQueue>();
    log("Generic File Queue created.");
    if (GrowthStep <= 0)
        GrowthStep = 500;
    {
        std::lock_guard lock(lock_);
        ext_.resize(std::size_t(GrowthStep));
    }
    log("Extended inventory array created. Size: " + QString::number(GrowthStep));
    log("Standard inventory array created. Size: 1");
    // Set only now because other threads use the raw queue pointer without a lock; before this it
    // may still be null.
    Ready.set();

    // The initial -1 is not 0, so the loop also holds until producers are registered. Producers
    // are read before the queue: each adds its files before it unregisters, so an empty queue seen
    // after zero producers stays empty.
    while (!Terminated() && (producers_.load() != 0 || queue_->Count() > 0))
        SleepUnlessTerminated(100);
    {
        std::lock_guard lock(lock_);
        log("InvArrayCount before ProcessComplete re-size: " + QString::number(ext_.size()) +
            " NextRecNo: " + QString::number(stored_.load()));
    }
    log("Entering ProcessComplete wait loop.");
    // An empty queue does not mean the work is done, as workers may still be reading headers of
    // files they took.
    while (!Terminated() && queue_->TakenCount() != stored_.load())
        SleepUnlessTerminated(50);
    log("Exited ProcessComplete wait loop.");
    if (!Terminated()) {
        {
            std::lock_guard lock(lock_);
            // Drops the unused slots before the sort, which would otherwise mix blank records in;
            // from here on the array size equals stored_.
            ext_.resize(std::size_t(stored_.load()));
            formats::TKubHeaderClass::pSortByCart(ext_);
            log("InvArrayCount after ProcessComplete re-size: " + QString::number(ext_.size()));
        }
        // Follows the sort, so a save that sees the flag finds the records trimmed and in order.
        complete_ = true;
        SleepUnlessTerminated(500);
        // Runs on this thread with lock_ released, so the callback may use methods that take the
        // lock.
        if (onComplete_)
            onComplete_();
        // Idle until the scanner stops the thread; the records stay for save requests.
        resume_.wait(-1);
    }
    const QStringList left = queue_->PendingPaths();
    log(QString::number(left.size()) + " file items in queue.");
    for (const QString& p : left)
        log("Queue Item " + p);
    log("Execution complete.");
}

// The array has unfilled slots while the scan runs, so the copy stops at stored_. Until completion
// the records are in order of arrival.
std::vector<TKubFileRec> TKub_QueueThread::ExtendedInventory() const {
    std::lock_guard lock(lock_);
    std::vector<TKubFileRec> copy(
        ext_.begin(), ext_.begin() + std::min<std::size_t>(ext_.size(), std::size_t(stored_.load())));
    return copy;
}

bool TKub_QueueThread::fSaveStdInventory(const QString& fileName, formats::TNodeSet nodeFilter,
                                         QString& message) {
    message.clear();
    std::lock_guard lock(lock_);
    if (!complete_.load()) {
        log("Extended inventory cannot be copied - it does not exist.");
        message = "The inventory array does not exist.";
        return false;
    }
    if (stored_.load() == 0) {
        log("Extended inventory cannot be copied - no records to copy.");
        message = "There are no records in the inventory.";
        return false;
    }
    formats::TRiboInvArray std;
    if (!fToStdInventory(header_, ext_, std, nodeFilter))
        return false;
    log("Extended inventory copied to standard inventory.");
    formats::TpvRiboInventory inventory;
    if (!inventory.fSaveTarnInventory(std, fileName, message)) {
        log("Standard inventory could not be saved: " + message);
        return false;
    }
    log("Standard inventory saved to " + fileName);
    return true;
}

bool TKub_QueueThread::fSaveScanResults(const QString& fileName, formats::TNodeSet nodeFilter,
                                        QString& message) {
    message.clear();
    std::lock_guard lock(lock_);
    if (!complete_.load()) {
        message = "The inventory array does not exist.";
        return false;
    }
    if (stored_.load() == 0) {
        message = "There are no records in the inventory.";
        return false;
    }
    // The qualifier is needed: the plain name would find this member function instead of the free
    // one.
    return scan::fSaveScanResults(header_, ext_, fileName, nodeFilter, message);
}

} // namespace scan
