#pragma once
// The message queue of one worker thread: any thread posts, the owning thread waits and takes.

#include "platform/messages.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

struct ThreadMessage {
    unsigned msg = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::unique_ptr<MessageRecord> record;
};

class ThreadMessageQueue {
public:
    void post(unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
              std::unique_ptr<MessageRecord> record = nullptr) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(ThreadMessage{msg, wParam, lParam, std::move(record)});
        }
        cv_.notify_one();
    }
    // The oldest message, waiting up to the time for one (0: only look; negative: no end).
    std::optional<ThreadMessage> take(int milliseconds) {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return !queue_.empty(); };
        if (milliseconds < 0)
            cv_.wait(lock, ready);
        else if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return std::nullopt;
        ThreadMessage m = std::move(queue_.front());
        queue_.pop_front();
        return m;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<ThreadMessage> queue_;
};

} // namespace platform
