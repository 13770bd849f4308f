/*
 * Conducts one scan from its own thread. Execute starts the log writer, the queue thread, the
 * workers and the search threads in that order, because the later ones hold pointers to the
 * earlier ones. It then serves a message loop: helper threads report their end by posting to it,
 * so the thread lists and the saves are handled on the scanner thread alone. Results and progress
 * go to Owner as posted messages. pShutdown stops the workers first and the log writer last, so
 * that nothing a running thread uses disappears under it.
 */
#include "common/scan/Kub_Thread.h"

#include "common/eventlog/pvLogThread.h"
#include "common/scan/KubScanWorkers.h"
#include "common/scan/Kub_QueueThread.h"
#include "platform/clock.h"

#include <QLocale>

namespace scan {

namespace {

// Thread messages of the scanner's own helpers.
constexpr unsigned WM_SEARCHTHREADEND = platform::WM_USER + 1204;
constexpr unsigned WM_SCANCOMPLETE = platform::WM_USER + 1205;

// The pointer serves only to find the matching entry in searchThreads_ and is not followed itself.
struct SearchEndRec : platform::MessageRecord {
    explicit SearchEndRec(TSearchThread* t) : thread(t) {}
    TSearchThread* thread;
};

QString elapsedText(platform::TDateTime span) {
    return platform::FormatDateTime("hh:nn:ss.zzz", span);
}

// Inserts commas from the right, so the positions still to come do not shift: 1234567 becomes
// "1234,567" and then "1,234,567". The sign is set aside first, and widening to 64 bits lets even
// the smallest int be negated.
QString groupedCount(int n) {
    QString digits = QString::number(n < 0 ? -qint64(n) : qint64(n));
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, ',');
    return n < 0 ? "-" + digits : digits;
}

} // namespace

TKub_Thread::TKub_Thread(const QStringList& folders, bool logFlag, bool subfolders, const QString& masks,
                         const QString& stdInventoryFile, const QString& scanResultsFile)
    : folders_(folders), logFlag_(logFlag), subfolders_(subfolders),
      masks_(masks.isEmpty() ? "*.Kub" : masks),
      stdInventoryFile_(stdInventoryFile.isEmpty() ? "RBINVZZ.DAT" : stdInventoryFile),
      scanResultsFile_(scanResultsFile.isEmpty() ? "KubScanResults.EIF" : scanResultsFile) {}

// The quit message makes the loop leave at once and run pShutdown. The wait has to happen here,
// while the members used by Execute still exist.
TKub_Thread::~TKub_Thread() {
    if (Started() && !Finished())
        PostThreadMessage(platform::msg::WM_KUBTHREADQUIT);
    StopAndWait();
}

// Quit and save requests from outside enter here and are handled one at a time by the loop in
// Execute.
void TKub_Thread::PostThreadMessage(unsigned msg, std::unique_ptr<platform::MessageRecord> record) {
    messages_.post(msg, 0, 0, std::move(record));
}

void TKub_Thread::log(const QString& text) {
    if (logFlag_ && logThread_)
        logThread_->PushLine(prefix_ + text);
}

// Owner gets every text, whatever the log flag says. Only kmInfo texts are also logged here; for
// other kinds the caller writes its own log line where one is wanted.
void TKub_Thread::post(std::uint8_t kind, const QString& text) {
    if (kind == kmInfo)
        log(text);
    platform::postMessage(Owner, platform::msg::WM_KUBTHREADMSG,
                          std::make_unique<TThreadTextMsg>(kind, prefix_ + text));
}

void TKub_Thread::pScanComplete() {
    // Runs on the queue thread: it only posts.
    scanning_ = false;
    endTime_ = platform::Now();
    // Gives -1 for an empty scan, so the text then reads "-1 records" and the test below picks
    // kmScanCompleteEmpty.
    const int stored = queueThread_->StoredCountOrNone();
    const QString text = "pScanComplete event. Elapsed Time: " + elapsedText(endTime_ - startTime_) + " (" +
                         groupedCount(stored) + " records)";
    if (logThread_)
        logThread_->PushLine(prefix_ + text);
    platform::postMessage(
        Owner, platform::msg::WM_KUBTHREADMSG,
        std::make_unique<TThreadTextMsg>(stored > 0 ? kmScanComplete : kmScanCompleteEmpty, prefix_ + text));
    // Hands the deferred saves to the scanner thread. The queue thread marks the scan complete
    // before it calls this method, so those saves find the inventory ready.
    messages_.post(WM_SCANCOMPLETE);
}

void TKub_Thread::removeSearchThread(TSearchThread* t) {
    for (std::size_t i = 0; i < searchThreads_.size(); ++i) {
        if (searchThreads_[i].get() != t)
            continue;
        // The message was posted from inside the search thread, which may still be returning from
        // Execute; it must have ended before erase destroys it.
        searchThreads_[i]->WaitFor();
        searchThreads_.erase(searchThreads_.begin() + std::ptrdiff_t(i));
        // Numbers 0 and 1 stand for the log writer and the queue thread, as in pShutdown, so the
        // search thread at index 0 is number 2. Indexes close up after each removal.
        if (logFlag_)
            post(kmInfo, "Thread " + QString::number(i + 2) + " removed.");
        return;
    }
}

// Kind 1 writes the standard inventory and every other kind the scan results; an empty file name
// selects the default set in the constructor. Execute calls this only once the scan is complete,
// as both save methods refuse earlier requests.
void TKub_Thread::pSave(const PendingSave& save) {
    QString message;
    const platform::TDateTime start = platform::Now();
    if (save.kind == 1) {
        const QString name = save.fileName.isEmpty() ? stdInventoryFile_ : save.fileName;
        log("Saving Std Inventory File.");
        if (queueThread_->fSaveStdInventory(name, save.nodeFilter, message))
            post(kmStdInventorySaved, "Std inventory file has been saved to " + name +
                                          " [ET: " + elapsedText(platform::Now() - start) + "]");
        else {
            if (logThread_)
                logThread_->PushLine(prefix_ + "Standard inventory not saved: " + message + " [pSave]");
            post(kmStdInventoryNotSaved, "Could not save standard inventory file!.");
        }
        return;
    }
    const QString name = save.fileName.isEmpty() ? scanResultsFile_ : save.fileName;
    post(kmInfo, "Saving extended inventory file " + name);
    if (queueThread_->fSaveScanResults(name, save.nodeFilter, message))
        post(kmScanResultsSaved,
             "Extended inventory file has been saved. [ET: " + elapsedText(platform::Now() - start) + "]");
    else if (logThread_)
        logThread_->PushLine(prefix_ + "Save of extended inventory file failed! Reason: " + message);
}

void TKub_Thread::Execute() {
    prefix_ = "[TKub_Thread: " + currentThreadIdText() + "] ";

    // 1. The scanner's own log writer, one file trimmed past 3,000,000 bytes.
    logThread_ = std::make_unique<eventlog::TpvLogThread>();
    logThread_->SingleLogFileName = ScanLogFileName;
    logThread_->MaxLogSizeK = 3000;
    logThread_->ThreadMessages = logFlag_;
    // Lives on this stack frame while the writer holds its address, so the writer has to end
    // before Execute returns; pShutdown sees to that.
    platform::SyncEvent logReady(true, false);
    logThread_->ReadyEvent = &logReady;
    logThread_->Resume();
    // A writer that does not come up within 10 s is given up: the scan goes on without a log.
    for (int i = 0; i < 100 && !logReady.wait(100);)
        ++i;
    post(kmInfo, "Created Logging thread.");
    log("Logging thread created and ready.");

    // 2.
    post(kmInfo, "Thread started.");
    startTime_ = platform::Now();
    scanning_ = true;

    // 3. The queue thread.
    queueThread_ =
        std::make_unique<TKub_QueueThread>(logFlag_, logThread_.get(), [this] { pScanComplete(); });
    queueThread_->Priority = WorkerPriority;
    queueThread_->Resume();
    post(kmInfo, "Created Queue thread.");
    // Waits without a limit, because workers and search threads fetch the file queue from this
    // thread and the pointer is null until the queue is created.
    while (!queueThread_->Ready.wait(200)) {
    }
    log("Queue thread ready.");

    // 4. The workers.
    const int n = std::max(1, WorkerCount);
    // At least one worker is started even for a count of 0; with none, queued files would never be
    // taken and the scan could not complete.
    for (int i = 1; i <= n; ++i) {
        auto w = std::make_unique<TKubWorkerThread>(logFlag_, queueThread_.get(), logThread_.get());
        // These settings are made before Resume because the running thread reads them without a
        // lock.
        w->Priority = WorkerPriority;
        w->Throttle = Throttle;
        w->ThrottleMs = ThrottleMs;
        w->Resume();
        workers_.push_back(std::move(w));
        post(kmInfo,
             "WorkerThreads : Thread " + QString::number(i) + " of " + QString::number(n) + " created.");
    }
    log("Worker thread(s) created.");

    // 5. One search thread per folder; all are counted before the first can finish, so that the
    // scan cannot complete while a folder is still to be walked. No folder: the scan completes now.
    QStringList folders;
    // Blank entries are dropped before counting, since the number registered must equal the number
    // of threads that will unregister: three entries with one blank register 2.
    for (const QString& f : folders_)
        if (!f.trimmed().isEmpty())
            folders << f;
    // With no folders this moves the producer count from -1 to 0, which is what lets the queue
    // thread finish.
    queueThread_->RegisterProducers(int(folders.size()));
    for (const QString& f : folders) {
        auto t = std::make_unique<TSearchThread>(f, masks_, subfolders_, logFlag_, queueThread_.get(),
                                                 logThread_.get());
        t->Priority = TThreadPriority::Lowest;
        // Called on the search thread, which can neither wait for itself nor destroy its own
        // object, so it only posts its pointer.
        t->OnEnd = [this](TSearchThread* s) {
            messages_.post(WM_SEARCHTHREADEND, 0, 0, std::make_unique<SearchEndRec>(s));
        };
        searchThreads_.push_back(std::move(t));
    }
    // Even a thread that finishes at once cannot disturb this iteration, because its end message
    // is not handled until the loop below.
    for (auto& t : searchThreads_) {
        t->Resume();
        post(kmInfo, "CreateScanThreads : Thread for " + t->Folder() + " created.");
    }
    log("Scanning thread(s) created.");
    // The 2 counts the log writer and the queue thread.
    post(kmInfo, "Owned threads = " + QString::number(2 + searchThreads_.size() + workers_.size()));

    // 6. The message loop.
    bool quit = false;
    while (!quit && !Terminated()) {
        // The 100 ms limit lets the loop notice Terminate when no message arrives.
        std::optional<platform::ThreadMessage> m = messages_.take(100);
        if (!m)
            continue;
        switch (m->msg) {
        case platform::msg::WM_KUBTHREADQUIT:
            quit = true;
            break;
        case platform::msg::WM_KUBTHREADSAVEMSG: {
            // A missing record or one of another type gives null, and the message is then ignored.
            auto* rec = dynamic_cast<TWM_KubTHREADSAVEMSG*>(m->record.get());
            if (!rec)
                break;
            // A node filter of 0 stands for all nodes.
            PendingSave save{rec->FileName, rec->Kind,
                             rec->NodeFilter == 0 ? formats::AllNodes : rec->NodeFilter};
            log(save.kind == 1 ? "Std Inv Save Msg Received." : "Ext Inv Save Msg Received.");
            // A save deferred here cannot be stranded by the end of the scan: the complete flag is
            // set before WM_SCANCOMPLETE is posted, so a request that still finds it unset is in
            // pending_ when that message is handled.
            if (queueThread_->ScanComplete())
                pSave(save);
            else
                pending_.push_back(save);
            break;
        }
        case WM_SCANCOMPLETE:
            for (const PendingSave& s : pending_)
                pSave(s);
            pending_.clear();
            break;
        case WM_SEARCHTHREADEND:
            if (auto* rec = dynamic_cast<SearchEndRec*>(m->record.get()))
                removeSearchThread(rec->thread);
            break;
        default:
            break;
        }
    }
    pShutdown();
}

// Runs on the scanner thread after the loop, so nothing else changes the thread lists meanwhile.
// The counts are reported first, while the objects they come from still exist.
void TKub_Thread::pShutdown() {
    post(kmInfo, "Shutdown started");
    post(kmInfo, "Processed Files: " + QString::number(queueThread_->TakenCount()) +
                     " Total Files Added to Queue: " + QString::number(queueThread_->AddedCount()) +
                     " Inventory Count: " + QString::number(queueThread_->StoredCountOrNone()));
    post(kmInfo, "LogQueue Count: " + QString::number(logThread_->GetQueueItemCount()));
    post(kmInfo, "WrkrThreads = " + QString::number(workers_.size()));
    // All workers are told to stop before any is waited for, so they wind down together instead of
    // one after another.
    for (auto& w : workers_)
        w->Terminate();
    for (auto& w : workers_)
        w->WaitFor();
    // Each worker unregisters from the queue thread as it ends, so the workers must be finished
    // before that thread is destroyed.
    workers_.clear();
    // Owned threads, last first: the search threads, the queue thread, the log writer.
    const std::size_t owned = 2 + searchThreads_.size();
    post(kmInfo, "Threads = " + QString::number(owned));
    // The test compares before it decrements, so the unsigned index ends cleanly at 0. With three
    // search threads owned is 5: 4, 3 and 2 are search threads, 1 is the queue thread and 0 the
    // log writer.
    for (std::size_t i = owned; i-- > 0;) {
        if (i >= 2) {
            auto& t = searchThreads_[i - 2];
            t->Terminate();
            t->WaitFor();
            t.reset();
            post(kmInfo, "Search Thread " + QString::number(i) + " stopped.");
        } else if (i == 1) {
            post(kmInfo, "File Queue Count: " + QString::number(queueThread_->QueueCount()));
            // After a completed scan the queue thread idles without a time limit, so it has to be
            // released before the wait below.
            queueThread_->ResumeForStop();
            queueThread_->Terminate();
            queueThread_->WaitFor();
            post(kmInfo, "Queue Thread " + QString::number(i) + " stopped.");
        } else {
            logThread_->Terminate();
            logThread_->WaitFor();
            // Clearing the pointer also turns log() into a no-op, so the remaining texts go to
            // Owner only.
            logThread_.reset();
            post(kmInfo, "Logging Thread " + QString::number(i) + " stopped.");
        }
    }
    searchThreads_.clear();
    // Kept until now although its thread ended in the loop; search threads used the object up to
    // their last step, and it is destroyed after all of them.
    queueThread_.reset();
    post(kmInfo, "Thread cleanup complete.");
}

} // namespace scan
