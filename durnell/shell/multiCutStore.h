#pragma once
// The engine's store of multi-cut carts: one block of MultiCutCart records (10000 at first,
// 5000 more whenever it is full), the index of the last record in use, and one lock that guards
// both, whichever thread uses them. Its clean-up pass removes the records whose audio file is
// gone; the engine window runs it on its own thread when its clean-up timer's thread asks.

#include "durnell/shell/MultiCutCart.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace durnell {

class TMultiCutStore {
public:
    static constexpr int kInitialCapacity = 10000;
    static constexpr int kGrowBy = 5000;

    // Whether a file exists; the store asks it for "record name + .kub". Any thread.
    using FileCheck = std::function<bool(const QString& fileName)>;

    TMultiCutStore();
    TMultiCutStore(const TMultiCutStore&) = delete;
    TMultiCutStore& operator=(const TMultiCutStore&) = delete;

    // Makes a new store of that many default records, releasing the old one; none in use.
    void pCreateMultiCutStore(int capacity);
    bool Exists() const;
    int Capacity() const;
    int LastIndex() const; // -1 when empty (or absent)
    int Count() const { return LastIndex() + 1; }

    // Appends a record after the last in use, growing the block by 5000 when it is full (with
    // two debug lines). False when there is no store.
    bool addMultiCutCart(const MultiCutCart& record);
    // Removes the record at the index, moving the later ones down. False for a bad index.
    bool deleteMultiCutCartAt(int index);
    // The index of the record bearing the name, or -1.
    int fFindMultiCutCart(const QString& name) const;
    // A copy of the record at the index.
    std::optional<MultiCutCart> RecordAt(int index) const;
    // Puts a record that a caller changed outside the lock back in place of the one bearing its
    // name. Unless forced, only when that record still holds the pointer, list and stamp of the
    // copy taken before (no rotation advance came in meanwhile). False when it did not.
    bool fReplaceMultiCutCart(const MultiCutCart& before, const MultiCutCart& after, bool force);
    // The name's text before its last "-" names a record: advance its current cut (wrapping).
    // Anything else changes nothing.
    void IncrementMultiCutCartPointer(const QString& name);
    // Debug lines: the header line, then LogText of every record in use.
    void logMultiCutCartArray() const;

    // The clean-up pass: removes every record whose "name.kub" does not exist and writes the
    // count (debug lines). Returns the number removed.
    int CleanupThreadCleanup(const FileCheck& exists);

private:
    void logLocked() const;
    bool deleteLocked(int index);

    mutable std::mutex lock_;
    std::vector<MultiCutCart> records_;
    bool exists_ = false;
    int capacity_ = kInitialCapacity;
    int lastIndex_ = -1;
};

// A timer on a thread of its own that calls its function at each interval while enabled.
// Changing the interval or enabling it starts the wait anew. Stop() (also the destructor) ends
// and joins the thread; a pass under way is finished first.
class TTimerThread {
public:
    explicit TTimerThread(std::function<void()> tick);
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    void SetInterval(int milliseconds);
    int Interval() const;
    void SetEnabled(bool enabled);
    bool Enabled() const;
    void Stop();

private:
    void run();

    std::function<void()> tick_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int interval_ = 600000;
    bool enabled_ = false;
    bool stop_ = false;
    std::uint64_t generation_ = 0;
    std::thread thread_;
};

} // namespace durnell
