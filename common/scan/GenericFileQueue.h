#pragma once
// TGenericFileQueue: where the search threads of a scan leave the files they find and the worker
// threads take them. It counts the files ever added and the files taken; a worker that finds a
// file is no audio file gives its take back, so that "taken" ends equal to the records stored.

#include "platform/datetime.h"
#include "platform/syncevent.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace scan {

// One file found: its full path and its directory entry.
struct TGenericFileInfo {
    QString Path;
    QString Name;
    std::int64_t Size = 0;
    platform::TDateTime Time = 0;
    std::uint32_t Attributes = 0; // the file's mode
};

class TGenericFileQueue {
public:
    void Add(const TGenericFileInfo& info);
    // Takes the oldest file; false when the queue is empty.
    bool Take(TGenericFileInfo& info);
    // A taken file turned out to be no audio file.
    void ReduceTaken() { --taken_; }
    // Waits up to the time for an addition (auto-reset).
    bool WaitForItem(int milliseconds) { return event_.wait(milliseconds); }
    int Count() const;
    int AddedCount() const { return added_.load(); }
    int TakenCount() const { return taken_.load(); }
    QStringList PendingPaths() const;

private:
    mutable std::mutex mutex_;
    platform::SyncEvent event_{false, false};
    std::deque<TGenericFileInfo> items_;
    std::atomic<int> added_{0};
    std::atomic<int> taken_{0};
};

} // namespace scan
