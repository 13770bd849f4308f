/*
 * Keeps private copies of queued tasks and removes those that have come due, judging them all by
 * one clock reading.
 */
#include "common/scan/cvTaskQueue.h"

#include "platform/clock.h"

#include <algorithm>

namespace scan {

bool TcvQueueItem::fIsReady(platform::TDateTime) const {
    return false;
}

std::unique_ptr<TcvQueueItem> TcvQueueItem::clone() const {
    return std::make_unique<TcvQueueItem>(*this);
}

void TcvTaskQueue::pAddScanItem(const TAudioScanItem& item) {
    if (item.ItemState == 0)
        Items.push_back(item.clone());
}

bool TcvTaskQueue::fCheckReady() {
    const platform::TDateTime now = platform::Now();
    const auto before = Items.size();
    // With the default delay, an item queued at 10:00:00 goes at the first check from 10:00:30 on.
    std::erase_if(Items, [now](const std::unique_ptr<TcvQueueItem>& i) {
        return i->ItemState == 0 && i->fIsReady(now);
    });
    HandledCount = int(before - Items.size());
    return HandledCount > 0;
}

} // namespace scan
