/*
 * Holds the multi-cut records in a block whose slots 0 to lastIndex_ are in use, and provides a
 * timer thread that calls a function at intervals. The store's public methods take lock_
 * themselves, while the ones ending in "Locked" expect it to be held, because the mutex is not
 * recursive. Callers get copies of records, change them outside the lock and hand them back
 * through fReplaceMultiCutCart, which detects a change made in between. The timer knows nothing of
 * the store; its settings and its thread meet under a mutex of its own.
 */
#include "durnell/shell/multiCutStore.h"

#include "durnell/shell/engineLog.h"

#include <algorithm>
#include <exception>
#include <new>

namespace durnell {

TMultiCutStore::TMultiCutStore() = default;

// The new block is allocated before the lock is taken, and the old one is freed after it is
// released, since guard is destroyed before fresh. Other threads wait only for the swap. A
// capacity of zero or less gives one slot.
void TMultiCutStore::pCreateMultiCutStore(int capacity) {
    std::vector<MultiCutCart> fresh(static_cast<std::size_t>(std::max(capacity, 1)));
    std::lock_guard guard(lock_);
    records_.swap(fresh);
    capacity_ = int(records_.size());
    lastIndex_ = -1;
    exists_ = true;
}

bool TMultiCutStore::Exists() const {
    std::lock_guard guard(lock_);
    return exists_;
}

int TMultiCutStore::Capacity() const {
    std::lock_guard guard(lock_);
    return capacity_;
}

int TMultiCutStore::LastIndex() const {
    std::lock_guard guard(lock_);
    return lastIndex_;
}

bool TMultiCutStore::addMultiCutCart(const MultiCutCart& record) {
    std::lock_guard guard(lock_);
    if (!exists_)
        return false;
    // With 10000 slots and lastIndex_ 9999 the next index would be 10000, so the block grows to
    // 15000 before the record is written.
    if (lastIndex_ + 1 >= capacity_) {
        pLogDebugMsg(QStringLiteral("[ addMultiCutCart ] - Expanding MultiCut Array..."));
        const int old = capacity_;
        try {
            records_.resize(std::size_t(capacity_) + kGrowBy);
        } catch (const std::bad_alloc&) {
            pLogMsg(QStringLiteral("[ addMultiCutCart ] - Unable to expand the MultiCut Array."));
            return false;
        }
        capacity_ = int(records_.size());
        pLogDebugMsg(QStringLiteral("[ addMultiCutCart ] - Array Expanded from: (") + QString::number(old) +
                     QStringLiteral(") to: (") + QString::number(capacity_) + QStringLiteral(")"));
        pLogDebugMsg(QStringLiteral("[ addMultiCutCart ] - Expansion Complete."));
    }
    ++lastIndex_;
    records_[std::size_t(lastIndex_)] = record;
    return true;
}

// The caller must hold lock_.
bool TMultiCutStore::deleteLocked(int index) {
    if (!exists_ || index < 0 || index > lastIndex_)
        return false;
    // With lastIndex_ 4 and index 1, records 2 to 4 move to 1 to 3, then slot 4 is reset to a
    // default record and lastIndex_ becomes 3. The capacity stays as it is.
    std::move(records_.begin() + index + 1, records_.begin() + lastIndex_ + 1, records_.begin() + index);
    records_[std::size_t(lastIndex_)] = MultiCutCart();
    --lastIndex_;
    return true;
}

bool TMultiCutStore::deleteMultiCutCartAt(int index) {
    std::lock_guard guard(lock_);
    return deleteLocked(index);
}

int TMultiCutStore::fFindMultiCutCart(const QString& name) const {
    std::lock_guard guard(lock_);
    if (!exists_)
        return -1;
    for (int i = 0; i <= lastIndex_; ++i)
        if (records_[std::size_t(i)].GetCartName() == name)
            return i;
    return -1;
}

std::optional<MultiCutCart> TMultiCutStore::RecordAt(int index) const {
    std::lock_guard guard(lock_);
    if (!exists_ || index < 0 || index > lastIndex_)
        return std::nullopt;
    return records_[std::size_t(index)];
}

// The result is also false when no record bears the name, even with force; nothing is appended in
// that case.
bool TMultiCutStore::fReplaceMultiCutCart(const MultiCutCart& before, const MultiCutCart& after, bool force) {
    const QString name = after.GetCartName();
    std::lock_guard guard(lock_);
    if (!exists_)
        return false;
    for (int i = 0; i <= lastIndex_; ++i) {
        MultiCutCart& entry = records_[std::size_t(i)];
        if (entry.GetCartName() != name)
            continue;
        const bool unchanged = entry.GetPointer() == before.GetPointer() &&
                               entry.GetLastIndex() == before.GetLastIndex() &&
                               entry.GetDateStamp() == before.GetDateStamp();
        if (!unchanged && !force)
            return false;
        entry = after;
        return true;
    }
    return false;
}

void TMultiCutStore::IncrementMultiCutCartPointer(const QString& name) {
    // Only the last hyphen splits the name: "AB-12-03" advances the record "AB-12". A name without
    // a hyphen is ignored.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return;
    const QString master = name.left(dash);
    std::lock_guard guard(lock_);
    if (!exists_)
        return;
    for (int i = 0; i <= lastIndex_; ++i)
        if (records_[std::size_t(i)].GetCartName() == master) {
            records_[std::size_t(i)].IncrementPointer();
            return;
        }
}

void TMultiCutStore::logLocked() const {
    pLogDebugMsg(QStringLiteral("[ logMultiCutCartArray ] - MultiCutCarts :"));
    for (int i = 0; i <= lastIndex_; ++i)
        pLogDebugMsg(records_[std::size_t(i)].LogText());
}

void TMultiCutStore::logMultiCutCartArray() const {
    std::lock_guard guard(lock_);
    logLocked();
}

// The lock is held for the whole pass, so the exists function must not call back into this store,
// and other users wait until the files have been checked.
int TMultiCutStore::CleanupThreadCleanup(const FileCheck& exists) {
    std::lock_guard guard(lock_);
    pLogDebugMsg(QStringLiteral("[ CleanupThread ] - Running..."));
    if (!exists_) {
        pLogDebugMsg(QStringLiteral("[ CleanupThread ] - finished..."));
        return 0;
    }
    int removed = 0;
    try {
        // After a removal the next record has moved into slot i, so i stays put; advancing it
        // would skip that record. An exception ends the pass, but the records removed so far stay
        // removed and are counted.
        for (int i = 0; i <= lastIndex_;) {
            const QString file = records_[std::size_t(i)].GetCartName() + QStringLiteral(".kub");
            if (!exists(file) && deleteLocked(i))
                ++removed;
            else
                ++i;
        }
    } catch (const std::exception&) {
        pLogDebugMsg(QStringLiteral("[ CleanupThread ] - Exeception caught."));
    }
    pLogDebugMsg(QStringLiteral("[ CleanupThreadCleanup ] ") + QString::number(removed) +
                 QStringLiteral(" items removed."));
    if (removed > 0)
        logLocked();
    pLogDebugMsg(QStringLiteral("[ CleanupThread ] - finished."));
    return removed;
}

// The thread starts here and uses the other members at once, which is why thread_ is declared last
// in the class.
TTimerThread::TTimerThread(std::function<void()> tick) : tick_(std::move(tick)), thread_([this] { run(); }) {}

TTimerThread::~TTimerThread() {
    Stop();
}

void TTimerThread::SetInterval(int milliseconds) {
    {
        std::lock_guard guard(mutex_);
        interval_ = std::max(milliseconds, 1);
        // The new generation ends a wait under way, so the new interval counts from now.
        ++generation_;
    }
    cv_.notify_all();
}

int TTimerThread::Interval() const {
    std::lock_guard guard(mutex_);
    return interval_;
}

void TTimerThread::SetEnabled(bool enabled) {
    {
        std::lock_guard guard(mutex_);
        enabled_ = enabled;
        ++generation_;
    }
    cv_.notify_all();
}

bool TTimerThread::Enabled() const {
    std::lock_guard guard(mutex_);
    return enabled_;
}

// Must not be called from the tick function, as the thread would then join itself. A second call
// finds nothing to join.
void TTimerThread::Stop() {
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TTimerThread::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!enabled_) {
            cv_.wait(lock, [this] { return stop_ || enabled_; });
            continue;
        }
        const std::uint64_t generation = generation_;
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_);
        // True means stopped or changed settings, false means the interval ran out and a tick is
        // due.
        const bool changed =
            cv_.wait_until(lock, due, [this, generation] { return stop_ || generation_ != generation; });
        if (changed)
            continue;
        // The mutex is free during the tick, so the function may change the timer's settings. The
        // next wait starts after it returns, so a slow tick delays the following one instead of
        // overlapping it.
        lock.unlock();
        tick_();
        lock.lock();
    }
}

} // namespace durnell
