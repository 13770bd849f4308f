/*
 * Add and Take change the deque and its counters under one lock, so a file that has left the queue
 * is already counted as taken.
 */
#include "common/scan/GenericFileQueue.h"

namespace scan {

void TGenericFileQueue::Add(const TGenericFileInfo& info) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(info);
        ++added_;
    }
    // Signalled with the lock released, so a woken worker need not wait for it.
    event_.set();
}

bool TGenericFileQueue::Take(TGenericFileInfo& info) {
    std::lock_guard lock(mutex_);
    if (items_.empty())
        return false;
    info = std::move(items_.front());
    items_.pop_front();
    ++taken_;
    return true;
}

int TGenericFileQueue::Count() const {
    std::lock_guard lock(mutex_);
    return int(items_.size());
}

QStringList TGenericFileQueue::PendingPaths() const {
    std::lock_guard lock(mutex_);
    QStringList paths;
    for (const TGenericFileInfo& i : items_)
        paths << i.Path;
    return paths;
}

} // namespace scan
