#pragma once
// The two kinds of helper threads of an audio-folder scan: TSearchThread lists the files of one
// folder that match the masks and queues them; TKubWorkerThread takes queued files, reads their
// headers and hands the records (or the failures) to the queue thread.

#include "common/formats/pvRibo_Kub_Hdr_Class.h"
#include "common/scan/scanThread.h"

#include <QString>

#include <atomic>
#include <functional>

namespace eventlog {
class TpvLogThread;
}

namespace scan {

class TKub_QueueThread;
struct TGenericFileInfo;

class TSearchThread : public TScanThread {
public:
    // The queue thread has already counted this thread as a producer; it unregisters when done.
    TSearchThread(const QString& folder, const QString& masks, bool subfolders, bool logFlag,
                  TKub_QueueThread* queue, eventlog::TpvLogThread* log);
    ~TSearchThread() override;

    // Called on the search thread when it has walked its folder (or was stopped).
    std::function<void(TSearchThread*)> OnEnd;
    const QString& Folder() const { return folder_; }

protected:
    void Execute() override;

private:
    void log(const QString& text);
    bool processDirectory(const QString& folder, const QString& masks);

    QString folder_;
    QString masks_;
    bool subfolders_;
    bool logFlag_;
    TKub_QueueThread* queue_;
    eventlog::TpvLogThread* logThread_;
    QString prefix_;
};

class TKubWorkerThread : public TScanThread {
public:
    TKubWorkerThread(bool logFlag, TKub_QueueThread* queue, eventlog::TpvLogThread* log);
    ~TKubWorkerThread() override;

    // Set before Resume(): a pause after each valid file, so that a scan runs gently beside play.
    bool Throttle = false;
    int ThrottleMs = 50;
    int ProcessedCount() const { return processed_.load(); }

protected:
    void Execute() override;

private:
    void log(const QString& text);
    void process(const TGenericFileInfo& info);

    bool logFlag_;
    TKub_QueueThread* queue_;
    eventlog::TpvLogThread* logThread_;
    formats::TKubHeaderClass header_;
    formats::TKubFileRec current_;
    std::atomic<int> processed_{0};
    QString prefix_;
};

} // namespace scan
