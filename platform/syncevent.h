#pragma once
// A manual- or auto-reset event, as threads use to say they are ready or to wake a waiting loop.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class SyncEvent {
public:
    explicit SyncEvent(bool manualReset = true, bool initiallySet = false)
        : manualReset_(manualReset), set_(initiallySet) {}
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        if (manualReset_)
            cv_.notify_all();
        else
            cv_.notify_one();
    }
    void reset() {
        std::lock_guard lock(mutex_);
        set_ = false;
    }
    // True when the event was set within the time (an auto-reset event is reset by the wait).
    // A time of 0 only tests; a negative time waits without end.
    bool wait(int milliseconds) {
        std::unique_lock lock(mutex_);
        if (milliseconds < 0)
            cv_.wait(lock, [this] { return set_; });
        else if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return set_; }))
            return false;
        if (!manualReset_)
            set_ = false;
        return true;
    }
    bool isSet() const {
        std::lock_guard lock(mutex_);
        return set_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool manualReset_;
    bool set_;
};

} // namespace platform
