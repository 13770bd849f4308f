#pragma once
// The main window's task queue: a change reported by a folder watcher becomes an audio-scan item;
// the heartbeat asks fCheckReady() and starts one scan once items have waited their delay, so that
// a burst of changes leads to one scan. Used on the main thread only.

#include "platform/datetime.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace scan {

class TcvQueueItem {
public:
    virtual ~TcvQueueItem() = default;
    std::uint8_t ItemState = 1; // 1 a bare item, 0 a queued task
    platform::TDateTime QueuedAt = 0;
    // True when the item's time has come; a bare item never comes due.
    virtual bool fIsReady(platform::TDateTime now) const;
    virtual std::unique_ptr<TcvQueueItem> clone() const;
};

class TAudioScanItem : public TcvQueueItem {
public:
    TAudioScanItem() { ItemState = 0; }
    platform::TDateTime Delay = 30.0 / 86400; // 30 seconds
    bool fIsReady(platform::TDateTime now) const override { return now >= QueuedAt + Delay; }
    std::unique_ptr<TcvQueueItem> clone() const override { return std::make_unique<TAudioScanItem>(*this); }
};

class TcvTaskQueue {
public:
    int HandledCount = 0; // items removed by the last readiness check
    std::vector<std::unique_ptr<TcvQueueItem>> Items;

    // Appends a copy of a queued task (state 0); the caller keeps its own item.
    void pAddScanItem(const TAudioScanItem& item);
    // Removes every ready task; true when any was removed.
    bool fCheckReady();
    int fQueueCount() const { return int(Items.size()); }
};

} // namespace scan
