#pragma once
// A lock-free queue of fixed records between exactly one producer thread and one consumer
// thread: a power-of-two ring with atomic indices, all room allocated when it is made. Pushing
// and popping never allocate, lock or wait, so the output thread can report through it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio {

template <typename T> class TSpscQueue {
public:
    // Room for at least `capacity` records (rounded up to a power of two).
    explicit TSpscQueue(std::size_t capacity) {
        std::size_t n = 2;
        while (n < capacity)
            n <<= 1;
        size_ = n;
        mask_ = n - 1;
        slots_ = std::make_unique<T[]>(n);
    }
    TSpscQueue(const TSpscQueue&) = delete;
    TSpscQueue& operator=(const TSpscQueue&) = delete;

    std::size_t capacity() const { return size_; }

    // Producer: false (and nothing stored) when the queue is full.
    bool push(const T& value) {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= size_)
            return false;
        slots_[w & mask_] = value;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }
    // Producer: room for one more record.
    bool hasRoom() const {
        return write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire) < size_;
    }
    // Producer: the slot the next push fills, to fill in place; commit() publishes it.
    T* reserve() {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= size_)
            return nullptr;
        return &slots_[w & mask_];
    }
    void commit() { write_.store(write_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer: false when the queue is empty.
    bool pop(T& value) {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire))
            return false;
        value = slots_[r & mask_];
        read_.store(r + 1, std::memory_order_release);
        return true;
    }
    // Consumer: the oldest record in place (null when empty); release() frees it.
    T* front() {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire))
            return nullptr;
        return &slots_[r & mask_];
    }
    void release() { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Either side: records waiting (a snapshot).
    std::size_t size() const {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }
    bool empty() const { return size() == 0; }
    // Only while neither side runs.
    void clear() {
        read_.store(0, std::memory_order_relaxed);
        write_.store(0, std::memory_order_relaxed);
    }

private:
    std::unique_ptr<T[]> slots_;
    std::size_t size_ = 0;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

} // namespace audio
