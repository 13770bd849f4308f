#pragma once
// The ring buffer of a chain: a ring of equal buffers between a player's processing stage and
// its volume stage, with four ways of working:
//   qmNone   pass-through: a pull fires the buffer-load event and goes on to the input (the
//            engine's players work this way; apt-X plays feed the chain from that event);
//   qmRead   read-ahead: a queue thread of its own keeps the ring filled from the input, and the
//            output takes buffers from the ring;
//   qmWrite  write-behind: played buffers are stored and the queue thread drains them to the
//            output;
//   qmDuplex a delay line between a recording and a playing device.
//
// Threads. In the threaded modes exactly one thread stores and one takes at a time (the queue
// thread and the device's thread), so the ring is a single-producer single-consumer ring with
// atomic counters: neither side ever takes a lock, and the device's thread can take from it in
// its callback. Open, Close, Clear and the property setters run on the main thread while the
// device is stopped. In qmNone the ring touches nothing but its events on the pull road.

#include "durnell/players/audio/MMDSPComponent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class EMMBufferError : public EMMError {
public:
    using EMMError::EMMError;
};

enum TMMQueueMode { qmNone, qmRead, qmWrite, qmDuplex };

// Item flags: the input had no more data after this item; a loop marker.
constexpr std::uint32_t ringFlagLast = 1;
constexpr std::uint32_t ringFlagLoop = 2;

class TMMQueueThread;

class TMMRingBuffer : public TMMDSPComponent {
public:
    TMMRingBuffer();
    ~TMMRingBuffer() override;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    // ---- properties; NumBuffers, QueueMode and BufferSize refuse a change while open with
    // EMMBufferError "Change to property while device was open".
    void SetNumBuffers(int value);
    int GetNumBuffers() const { return numBuffers_; }
    void SetQueueMode(TMMQueueMode mode);
    TMMQueueMode GetQueueMode() const { return mode_; }
    void SetBufferSize(std::uint32_t bytes) override; // at least 32
    void SetEnabled(bool v) { enabled_.store(v, std::memory_order_relaxed); }
    bool GetEnabled() const { return enabled_.load(std::memory_order_relaxed); }
    void SetWaitIfFull(bool v) { waitIfFull_.store(v, std::memory_order_relaxed); }
    bool GetWaitIfFull() const { return waitIfFull_.load(std::memory_order_relaxed); }
    void SetLoopIfEmpty(bool v) { loopIfEmpty_.store(v, std::memory_order_relaxed); }
    bool GetLoopIfEmpty() const { return loopIfEmpty_.load(std::memory_order_relaxed); }
    // Milliseconds a take waits for the first fill.
    void SetTimeOut(std::uint32_t ms) { timeOut_.store(ms, std::memory_order_relaxed); }
    std::uint32_t GetTimeOut() const { return timeOut_.load(std::memory_order_relaxed); }

    // Events (sender only). They run on the thread that causes them.
    TNotifyEvent OnOverlow, OnEmpty, OnFillQueue, OnFillQueueEnd, OnFlushQueue, OnFlushQueueEnd;

    // ---- the ring
    void Open();
    void Close();
    void Clear();
    void Flush();
    void PutBuffer(const std::uint8_t* data, std::uint32_t length, std::uint32_t flags, std::uintptr_t user);
    void GetBuffer(std::uint8_t* data, std::uint32_t& length, std::uint32_t& flags, std::uintptr_t& user);
    std::uint32_t PutBlock(const std::uint8_t* data, std::uint32_t length, std::uint32_t flags);
    std::uint32_t GetBlock(std::uint8_t* data, std::uint32_t length);
    bool Empty() const { return queued_.load(std::memory_order_acquire) == 0; }
    bool Full() const { return queued_.load(std::memory_order_acquire) >= numBuffers_; }
    int GetQueueCount() const { return queued_.load(std::memory_order_acquire); }
    std::uint32_t GetBytesQueued() const { return bytesQueued_.load(std::memory_order_acquire); }
    std::uint32_t GetBytesFree() const;
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    bool Primed() const { return primed_.load(std::memory_order_acquire); }
    int ReadIndex() const { return readIndex_; }
    int WriteIndex() const { return writeIndex_; }
    // Bytes held by the item at index (tests and diagnostics).
    std::uint32_t ItemBytes(int index) const;

    // One step of the queue thread: fill from the input (qmRead) or drain to the output.
    void FillQueue();
    void FlushQueue();
    // Runs a method on the main thread from the queue thread; when the main thread is waiting
    // inside a take, the take runs it.
    void SynchronizeVCL(const std::function<void()>& method);

    // The queue thread ended with an error (its text), and the time its steps took.
    bool ThreadFailed() const { return threadFailed_.load(std::memory_order_acquire); }
    std::string ThreadErrorText() const;
    std::uint64_t StepNanoseconds() const { return stepNanos_.load(std::memory_order_relaxed); }

    // ---- chain operations
    void BufferLoad(TMMWaveHdr& header, bool& moreBuffers) override;
    void BufferReady(TMMWaveHdr& header) override;
    void Opened() override;
    void Closed() override;
    void Started() override;
    void Stopped() override;
    void Reseting() override;

private:
    friend class TMMQueueThread;

    // A signal the queue thread can sleep on and other threads can set without a lock.
    class Signal {
    public:
        explicit Signal(bool manualReset) : manual_(manualReset) {}
        void set();
        void reset() { set_.store(false, std::memory_order_release); }
        bool isSet() const { return set_.load(std::memory_order_acquire); }
        // Tests and, for an auto-reset signal, consumes.
        bool take();
        // Polls every millisecond up to the time; true when set (consumed when auto-reset).
        bool waitPolling(int ms);

    private:
        bool manual_;
        std::atomic<bool> set_{false};
    };

    struct Item {
        std::unique_ptr<std::uint8_t[]> data;
        std::uint32_t bytes = 0;
        std::uintptr_t user = 0;
        std::uint32_t flags = 0;
    };

    bool threaded() const { return mode_ == qmRead || mode_ == qmWrite; }
    void startThread();
    void threadLoop();
    void waitForStep(bool force);
    void wake();
    void stepEnded();
    void takeOne(std::uint8_t* data, std::uint32_t& length, std::uint32_t& flags, std::uintptr_t& user);
    void loopStateFrom(const TMMLoopRec& r);
    TMMLoopRec loopState() const;

    // properties
    int numBuffers_ = 20;
    TMMQueueMode mode_ = qmNone;
    std::atomic<bool> enabled_{true}, waitIfFull_{false}, loopIfEmpty_{false};
    std::atomic<std::uint32_t> timeOut_{10000};

    // the ring
    std::vector<Item> pool_;
    std::uint32_t itemSize_ = 0;
    std::unique_ptr<std::uint8_t[]> transfer_;
    std::uint32_t transferSize_ = 0;
    TMMWaveHdr transferHeader_;
    std::atomic<int> queued_{0};
    std::atomic<std::uint32_t> bytesQueued_{0};
    int writeIndex_ = 0;    // the storing side's
    int readIndex_ = 0;     // the taking side's
    int lastReadIndex_ = 0; // the taking side's
    std::atomic<bool> open_{false}, primed_{false}, stopping_{false};
    // The input had nothing more: the take that empties the ring (or finds it empty) says so.
    std::atomic<bool> inputEnded_{false};
    std::atomic<std::int32_t> loop_[4] = {};
    std::uint32_t readChunk_ = 0, writeChunk_ = 0;

    // the queue thread
    std::unique_ptr<TMMQueueThread> thread_;
    std::atomic<bool> threadFailed_{false};
    std::string threadError_;
    std::atomic<std::uint32_t> signals_{0}; // bumped on every run or end signal
    Signal started_{false}, run_{true}, done_{false}, end_{false};
    std::atomic<bool> mainThreadWaiting_{false};
    std::atomic<const std::function<void()>*> pendingCall_{nullptr};
    std::atomic<std::uint32_t> pendingRan_{0};
    std::atomic<std::uint64_t> stepNanos_{0};
};

} // namespace audio
