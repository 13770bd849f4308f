/*
 * Decouples the two sides of an audio chain with a pool of equal-sized items used in a circle. In
 * read mode a queue thread fills the ring from upstream while BufferLoad takes from it; in write
 * mode BufferReady stores and the thread flushes downstream; in duplex mode both sides use the
 * ring directly. A side that finds the ring about half used sets run_ and wakes the thread, which
 * does one step and ends it by clearing run_ and setting done_. Stopping, resetting and closing
 * set stopping_ first, wait for a running step, and only then clear the ring.
 */
#include "durnell/players/audio/MMRingBuffer.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace audio {

namespace {

const char* const propertyWhileOpen = "Change to property while device was open";

void sleep1ms() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

// ---- the queue thread

class TMMQueueThread : public TMMDSPThread {
public:
    explicit TMMQueueThread(TMMRingBuffer* ring) : TMMDSPThread(ring), ring_(ring) {}
    // Waits here because Execute still uses the ring and this object; both must outlive the
    // thread's run.
    ~TMMQueueThread() override { WaitFor(); }

protected:
    void Execute() override { ring_->threadLoop(); }

private:
    TMMRingBuffer* ring_;
};

// ---- signals

void TMMRingBuffer::Signal::set() {
    set_.store(true, std::memory_order_release);
}

// A manual signal stays set until reset. Any other is consumed by the exchange, so one set
// releases one taker.
bool TMMRingBuffer::Signal::take() {
    if (manual_)
        return isSet();
    bool expected = true;
    return set_.compare_exchange_strong(expected, false, std::memory_order_acq_rel);
}

// Tests the signal before the deadline, so a signal already set succeeds even with ms 0. On the
// main thread it keeps serving synchronized calls, since the thread being waited for may itself be
// waiting for one.
bool TMMRingBuffer::Signal::waitPolling(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!take()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (IsMainThread())
            CheckSynchronize(1);
        else
            sleep1ms();
    }
    return true;
}

// The changed count is what ends the wait in threadLoop, so the flag it should notice must be set
// before this call.
void TMMRingBuffer::wake() {
    signals_.fetch_add(1, std::memory_order_acq_rel);
    signals_.notify_all();
}

// run_ goes first: whoever sees done_ then finds the ring ready for another step.
void TMMRingBuffer::stepEnded() {
    run_.reset();
    done_.set();
}

// ---- life

TMMRingBuffer::TMMRingBuffer() = default;

TMMRingBuffer::~TMMRingBuffer() {
    Close();
}

// Values of 1 or less and the current value are ignored, even while open. A real change needs a
// closed ring, because Open sizes the pool from it.
void TMMRingBuffer::SetNumBuffers(int value) {
    if (value <= 1 || value == numBuffers_)
        return;
    if (IsOpen())
        throw EMMBufferError(propertyWhileOpen);
    numBuffers_ = value;
}

void TMMRingBuffer::SetQueueMode(TMMQueueMode mode) {
    if (mode == mode_)
        return;
    if (IsOpen())
        throw EMMBufferError(propertyWhileOpen);
    mode_ = mode;
}

void TMMRingBuffer::SetBufferSize(std::uint32_t bytes) {
    bytes = std::max<std::uint32_t>(bytes, 32);
    if (bytes == RequestedBufferSize())
        return;
    if (IsOpen())
        throw EMMBufferError(propertyWhileOpen);
    TMMDSPComponent::SetBufferSize(bytes);
}

// Counts whole free items; a partly filled item counts as used. With 8 buffers of 4096 bytes and 3
// queued, the result is 5 * 4096 = 20480.
std::uint32_t TMMRingBuffer::GetBytesFree() const {
    return GetBufferSize() * static_cast<std::uint32_t>(std::max(0, numBuffers_ - GetQueueCount()));
}

std::uint32_t TMMRingBuffer::ItemBytes(int index) const {
    return index >= 0 && index < static_cast<int>(pool_.size()) ? pool_[index].bytes : 0;
}

// The queue thread writes the text before it raises the failed flag, so the text is read only once
// that flag is seen.
std::string TMMRingBuffer::ThreadErrorText() const {
    return ThreadFailed() ? threadError_ : std::string();
}

void TMMRingBuffer::Open() {
    if (IsOpen())
        return;
    itemSize_ = std::max<std::uint32_t>(GetBufferSize(), 32);
    // The largest whole number of items within the transfer size, but at least one. Were the size
    // 10000 and an item 3000, the chunk would be 9000; with items of 12000 it would be 12000.
    readChunk_ = std::max((QUEUE_READ_SIZE / itemSize_) * itemSize_, itemSize_);
    writeChunk_ = std::max((QUEUE_WRITE_SIZE / itemSize_) * itemSize_, itemSize_);
    pool_.clear();
    pool_.resize(static_cast<std::size_t>(numBuffers_));
    for (Item& it : pool_) {
        it.data = std::make_unique<std::uint8_t[]>(itemSize_);
        std::memset(it.data.get(), 0, itemSize_);
    }
    if (mode_ != qmNone) {
        transferSize_ = std::max({QUEUE_READ_SIZE, QUEUE_WRITE_SIZE, itemSize_});
        transfer_ = std::make_unique<std::uint8_t[]>(transferSize_);
        std::memset(transfer_.get(), 0, transferSize_);
    }
    Clear();
    loop_[0].store(0);
    // Set before the thread starts, because the fill and flush loops run only while the ring is
    // open. A failed start takes it back below.
    open_.store(true, std::memory_order_release);
    stopping_.store(false, std::memory_order_release);
    if (threaded()) {
        try {
            startThread();
        } catch (...) {
            open_.store(false, std::memory_order_release);
            pool_.clear();
            transfer_.reset();
            throw;
        }
    }
}

void TMMRingBuffer::startThread() {
    threadFailed_.store(false, std::memory_order_release);
    threadError_.clear();
    started_.reset();
    run_.reset();
    done_.reset();
    end_.reset();
    try {
        thread_ = std::make_unique<TMMQueueThread>(this);
        thread_->Resume();
    } catch (...) {
        thread_.reset();
        throw EMMBufferError("RingBuffer:\n\rCould not create thread");
    }
    // No sign of life within 5 seconds: the thread is told to end, and destroying it waits until
    // it has.
    if (!started_.waitPolling(5000)) {
        end_.set();
        wake();
        thread_.reset();
        throw EMMBufferError("RingBuffer:\n\rCould not create thread");
    }
}

void TMMRingBuffer::threadLoop() {
    started_.set();
    for (;;) {
        // The count is read before the flags are tested. A wake that comes between the test and
        // the wait changes it, so the wait returns at once and no request is lost.
        const std::uint32_t seen = signals_.load(std::memory_order_acquire);
        // Tested before run_, so a request to end wins over a step not yet begun.
        if (end_.take())
            break;
        if (run_.isSet()) {
            const auto t0 = std::chrono::steady_clock::now();
            try {
                if (mode_ == qmRead)
                    FillQueue();
                else
                    FlushQueue();
            } catch (const std::exception& e) {
                threadError_ = e.what();
            } catch (...) {
                threadError_ = "unknown error";
            }
            stepNanos_.fetch_add(static_cast<std::uint64_t>((std::chrono::steady_clock::now() - t0).count()),
                                 std::memory_order_relaxed);
            // The exception skipped the step's own stepEnded, so it is called here; otherwise a
            // waiter would hang on done_.
            if (!threadError_.empty()) {
                // Pulse the done signal for whoever waits, close the ring and end.
                stepEnded();
                open_.store(false, std::memory_order_release);
                threadFailed_.store(true, std::memory_order_release);
                break;
            }
            continue;
        }
        signals_.wait(seen, std::memory_order_acquire);
    }
    // Close polls this signal after asking the thread to end.
    started_.set();
}

// Returns at once when no step is running, unless force is set. The wait also ends when the thread
// has stopped, and the main thread keeps serving synchronized calls the step may depend on.
void TMMRingBuffer::waitForStep(bool force) {
    if (!thread_ || (!force && !run_.isSet()))
        return;
    while (!done_.isSet() && thread_->Running()) {
        if (IsMainThread())
            CheckSynchronize(1);
        else
            sleep1ms();
    }
    done_.reset();
}

void TMMRingBuffer::Close() {
    // A failed queue thread clears open_ itself, so the pool and the thread object are tested too;
    // they still have to be released.
    if (!IsOpen() && pool_.empty() && !thread_)
        return;
    // Must precede the flush: it makes a running fill stop early and a PutBuffer waiting for room
    // give up.
    stopping_.store(true, std::memory_order_release);
    // Runs while open_ is still set, since FlushQueue delivers nothing from a closed ring.
    if (IsOpen())
        Flush();
    open_.store(false, std::memory_order_release);
    if (thread_) {
        if (!ThreadFailed())
            waitForStep(false);
        end_.set();
        wake();
        started_.waitPolling(5000);
        thread_->WaitFor();
        thread_.reset();
    }
    pool_.clear();
    transfer_.reset();
    transferSize_ = 0;
    Clear();
}

// Forgets the queued items without touching their bytes. The fields are reset one by one, so no
// step may be running.
void TMMRingBuffer::Clear() {
    queued_.store(0, std::memory_order_release);
    bytesQueued_.store(0, std::memory_order_release);
    writeIndex_ = readIndex_ = lastReadIndex_ = 0;
    primed_.store(false, std::memory_order_release);
    inputEnded_.store(false, std::memory_order_release);
}

// In write mode the remaining items are delivered downstream on the calling thread; in the other
// modes they are discarded.
void TMMRingBuffer::Flush() {
    waitForStep(false);
    if (mode_ == qmWrite)
        FlushQueue();
    Clear();
}

// ---- storing and taking

void TMMRingBuffer::PutBuffer(const std::uint8_t* data, std::uint32_t length, std::uint32_t flags,
                              std::uintptr_t user) {
    if (!IsOpen() || !GetEnabled())
        return;
    // Without WaitIfFull a full ring drops the new data and reports it through OnOverlow.
    if (Full() && !GetWaitIfFull()) {
        if (OnOverlow)
            OnOverlow(this);
        return;
    }
    if (!data || length == 0)
        return;
    // One call fills at most one item and the excess is cut off; PutBlock splits longer data.
    length = std::min(length, itemSize_);
    // Starts a flush once this item brings the ring to half: with 8 buffers, when 3 are already
    // queued. This comes before the wait for room, which needs the flush to free items.
    if (mode_ == qmWrite && GetQueueCount() + 1 >= numBuffers_ / 2 && !run_.isSet()) {
        done_.reset();
        run_.set();
        wake();
    }
    while (Full()) {
        // Waiting for room (WaitIfFull); a ring that stops or closes drops the data.
        if (!IsOpen() || stopping_.load(std::memory_order_acquire))
            return;
        sleep1ms();
    }
    Item& it = pool_[writeIndex_];
    std::memcpy(it.data.get(), data, length);
    it.bytes = length;
    it.user = user;
    it.flags = flags;
    writeIndex_ = (writeIndex_ + 1) % numBuffers_;
    bytesQueued_.fetch_add(length, std::memory_order_acq_rel);
    // Counted last, so the taking side sees the item only after its contents are complete.
    queued_.fetch_add(1, std::memory_order_acq_rel);
}

void TMMRingBuffer::GetBuffer(std::uint8_t* data, std::uint32_t& length, std::uint32_t& flags,
                              std::uintptr_t& user) {
    if (!IsOpen() || !data || length == 0) {
        length = 0;
        return;
    }
    if (mode_ == qmRead && GetEnabled()) {
        // Refills when less than half is queued, below 4 of 8 buffers. done_ is reset first,
        // because an earlier step may have left it set and would end the wait below too soon.
        if (GetQueueCount() < numBuffers_ / 2 && !run_.isSet()) {
            done_.reset();
            run_.set();
            wake();
            // Only the first take after opening, stopping or resetting waits for the fill, up to
            // GetTimeOut() ms. Later takes return at once with whatever is queued.
            if (!Primed()) {
                const bool onMain = IsMainThread();
                if (onMain)
                    mainThreadWaiting_.store(true, std::memory_order_release);
                auto runPending = [this] {
                    // The exchange claims the call, so it runs once and SynchronizeVCL can no
                    // longer take it back.
                    if (const std::function<void()>* call = pendingCall_.exchange(nullptr)) {
                        try {
                            (*call)();
                        } catch (...) {
                        }
                        // Grows even when the call threw, so the thread waiting in SynchronizeVCL
                        // is released.
                        pendingRan_.fetch_add(1, std::memory_order_acq_rel);
                    }
                };
                const auto deadline =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(GetTimeOut());
                bool filled = false;
                for (;;) {
                    if (onMain)
                        runPending();
                    if (done_.take()) {
                        filled = true;
                        break;
                    }
                    if (std::chrono::steady_clock::now() >= deadline)
                        break;
                    sleep1ms();
                }
                if (onMain) {
                    mainThreadWaiting_.store(false, std::memory_order_release);
                    // Picks up a call posted just before the flag was cleared.
                    runPending();
                }
                if (!filled || Empty()) {
                    length = 0;
                    return;
                }
                primed_.store(true, std::memory_order_release);
            }
        }
    } else if (mode_ == qmDuplex && !Primed()) {
        // Until more than half the ring is queued, duplex mode delivers the zeros put into
        // transfer_ by Open. With 8 buffers, the call that finds 5 queued still returns zeros and
        // the next one takes real data.
        length = std::min(length, transferSize_);
        std::memcpy(data, transfer_.get(), length);
        flags = 0;
        user = 0;
        if (GetQueueCount() > numBuffers_ / 2)
            primed_.store(true, std::memory_order_release);
        return;
    }
    takeOne(data, length, flags, user);
}

void TMMRingBuffer::takeOne(std::uint8_t* data, std::uint32_t& length, std::uint32_t& flags,
                            std::uintptr_t& user) {
    if (Empty()) {
        if (OnEmpty)
            OnEmpty(this);
        // An empty ring is the end of the data only when the input has run out; otherwise the fill
        // is merely late and the play goes on.
        const std::uint32_t end = inputEnded_.load(std::memory_order_acquire) ? ringFlagLast : 0;
        const WAVEFORMATEX* f = GetPWaveFormat();
        if (GetLoopIfEmpty() || !pcmIsPCM(f)) {
            // Repeat the item taken last. The storing side writes there only after it has
            // filled every other item, so it is not touched while the ring is empty.
            const Item& it = pool_[lastReadIndex_];
            length = std::min(length, it.bytes);
            std::memcpy(data, it.data.get(), length);
            flags = it.flags | end;
            user = it.user;
        } else {
            pcmFillSilence(f, data, static_cast<std::int32_t>(length));
            flags = end;
            user = 0;
        }
        return;
    }
    Item& it = pool_[readIndex_];
    const std::uint32_t n = std::min(it.bytes, length);
    std::memcpy(data, it.data.get(), n);
    length = n;
    user = it.user;
    // From an item of 1000 bytes a request for 600 takes 600 and moves 400 to the front; the next
    // take gets those and, with them, the end flag.
    if (n < it.bytes) {
        // A partial take keeps the rest in the item; the item's end flag waits for its last byte.
        std::memmove(it.data.get(), it.data.get() + n, it.bytes - n);
        it.bytes -= n;
        flags = it.flags & ~ringFlagLast;
        bytesQueued_.fetch_sub(n, std::memory_order_acq_rel);
        return;
    }
    flags = it.flags;
    lastReadIndex_ = readIndex_;
    readIndex_ = (readIndex_ + 1) % numBuffers_;
    bytesQueued_.fetch_sub(n, std::memory_order_acq_rel);
    // fetch_sub returns the count before the take, so 1 means the ring is now empty. When a read
    // brought nothing there was no new item to carry the end flag, so the last one taken gets it
    // here.
    if (queued_.fetch_sub(1, std::memory_order_acq_rel) == 1 && inputEnded_.load(std::memory_order_acquire))
        flags |= ringFlagLast;
}

// Splits the data into items and puts the flags on the last piece only: 10000 bytes in items of
// 4000 become 4000, 4000 and 2000, with the flags on the third. It stops at a full ring and
// returns the bytes consumed.
std::uint32_t TMMRingBuffer::PutBlock(const std::uint8_t* data, std::uint32_t length, std::uint32_t flags) {
    std::uint32_t stored = 0;
    while (!Full() && stored < length) {
        const std::uint32_t piece = std::min(length - stored, itemSize_);
        const bool last = stored + piece >= length;
        PutBuffer(data + stored, piece, last ? flags : 0, 0);
        stored += piece;
    }
    return stored;
}

// Joins items until length is reached or the ring is empty; an item that does not fit keeps its
// rest for the next call.
std::uint32_t TMMRingBuffer::GetBlock(std::uint8_t* data, std::uint32_t length) {
    std::uint32_t taken = 0;
    while (!Empty() && taken < length) {
        std::uint32_t n = length - taken, flags = 0;
        std::uintptr_t user = 0;
        GetBuffer(data + taken, n, flags, user);
        if (n == 0)
            break;
        taken += n;
    }
    return taken;
}

// ---- queue thread steps

TMMLoopRec TMMRingBuffer::loopState() const {
    return TMMLoopRec{loop_[0].load(), loop_[1].load(), loop_[2].load(), loop_[3].load()};
}

void TMMRingBuffer::loopStateFrom(const TMMLoopRec& r) {
    loop_[0].store(r.loopFlag);
    loop_[1].store(r.loopCount);
    loop_[2].store(r.loopPosition);
    loop_[3].store(r.loopMarker);
}

// One read step: pulls blocks from upstream until the ring is full, the input ends or the ring
// stops. It ends with stepEnded, after the events, so a waiter never resumes while a handler is
// still running.
void TMMRingBuffer::FillQueue() {
    if (IsOpen() && GetBytesFree() > 0 && OnFillQueue)
        OnFillQueue(this);
    while (IsOpen() && GetBytesFree() >= 1 && !stopping_.load(std::memory_order_acquire)) {
        transferHeader_ = TMMWaveHdr{};
        transferHeader_.lpData = transfer_.get();
        // Limited to the free items, so PutBlock can store the whole block.
        transferHeader_.dwBufferLength = std::min({GetBytesFree(), readChunk_, transferSize_});
        transferHeader_.LoopRec = loopState();
        bool more = false;
        TMMDSPComponent::BufferLoad(transferHeader_, more);
        sleep1ms();
        const std::uint32_t got = std::min(transferHeader_.dwBytesRecorded, transferHeader_.dwBufferLength);
        if (got == 0) {
            inputEnded_.store(true, std::memory_order_release);
            break;
        }
        loopStateFrom(transferHeader_.LoopRec);
        const std::uint32_t flags =
            (transferHeader_.LoopRec.loopMarker != 0 ? ringFlagLoop : 0) | (more ? 0 : ringFlagLast);
        PutBlock(transfer_.get(), got, flags);
        // The marker now travels as a flag with the stored item; cleared here, it is not passed
        // upstream again with the next block.
        loop_[3].store(0);
        if (!more || stopping_.load(std::memory_order_acquire))
            break;
        sleep1ms();
    }
    if (OnFillQueueEnd)
        OnFillQueueEnd(this);
    stepEnded();
}

// One write step: joins items into larger blocks and passes them downstream until nothing is
// queued. It runs on the queue thread, or on the caller's thread through Flush.
void TMMRingBuffer::FlushQueue() {
    if (IsOpen() && GetBytesQueued() > 0 && OnFlushQueue)
        OnFlushQueue(this);
    while (IsOpen() && GetBytesQueued() > 0) {
        const std::uint32_t n = GetBlock(transfer_.get(), std::min(writeChunk_, transferSize_));
        if (n == 0)
            break;
        transferHeader_ = TMMWaveHdr{};
        transferHeader_.lpData = transfer_.get();
        transferHeader_.dwBytesRecorded = n;
        transferHeader_.dwBufferLength = writeChunk_;
        TMMDSPComponent::BufferReady(transferHeader_);
        sleep1ms();
    }
    if (OnFlushQueueEnd)
        OnFlushQueueEnd(this);
    stepEnded();
}

// Runs method on the main thread. While that thread waits in GetBuffer for the first fill it
// serves only pendingCall_, so the call is posted there; GlobalSynchronize is used otherwise.
void TMMRingBuffer::SynchronizeVCL(const std::function<void()>& method) {
    if (!mainThreadWaiting_.load(std::memory_order_acquire)) {
        GlobalSynchronize(method);
        return;
    }
    // Read before posting, so a call that runs immediately is still noticed. Only a pointer is
    // posted, which is why this function must not return until the call has run or been taken
    // back.
    const std::uint32_t before = pendingRan_.load(std::memory_order_acquire);
    pendingCall_.store(&method, std::memory_order_release);
    for (;;) {
        if (pendingRan_.load(std::memory_order_acquire) != before)
            return;
        if (!mainThreadWaiting_.load(std::memory_order_acquire)) {
            // The main thread stopped waiting: take the call back, unless it has claimed it.
            const std::function<void()>* expected = &method;
            // A failed exchange means the main thread already has the call, so the loop goes on
            // until the count moves.
            if (pendingCall_.compare_exchange_strong(expected, nullptr)) {
                GlobalSynchronize(method);
                return;
            }
        }
        sleep1ms();
    }
}

// ---- chain operations

void TMMRingBuffer::BufferLoad(TMMWaveHdr& h, bool& more) {
    if (mode_ == qmRead || mode_ == qmDuplex) {
        if (!IsOpen())
            return;
        // A disabled ring in read mode still delivers what is queued before it passes calls
        // straight upstream.
        if (GetEnabled() || GetBytesQueued() > 0 || mode_ == qmDuplex) {
            // A changed loop flag replaces the held loop state, which the next fill hands
            // upstream.
            if (h.LoopRec.loopFlag != loop_[0].load())
                loopStateFrom(h.LoopRec);
            std::uint32_t length = h.dwBufferLength, flags = 0;
            std::uintptr_t user = 0;
            GetBuffer(h.lpData, length, flags, user);
            h.dwBytesRecorded = length;
            h.dwUser = user;
            h.LoopRec.loopMarker = (flags & ringFlagLoop) ? -1 : 0;
            more = mode_ == qmDuplex ? true : !(flags & ringFlagLast);
            return;
        }
    }
    TMMDSPComponent::BufferLoad(h, more);
}

void TMMRingBuffer::BufferReady(TMMWaveHdr& h) {
    if (mode_ == qmWrite || mode_ == qmDuplex) {
        // Nothing goes downstream from here: FlushQueue passes it on in write mode, and BufferLoad
        // takes it back out in duplex mode.
        PutBuffer(h.lpData, std::min(h.dwBytesRecorded, h.dwBufferLength), 0, h.dwUser);
        return;
    }
    TMMDSPComponent::BufferReady(h);
}

void TMMRingBuffer::Opened() {
    TMMDSPComponent::Opened();
    Open();
}

// Reverses the order of Opened, so the remaining data is flushed before the base class closes.
void TMMRingBuffer::Closed() {
    Close();
    TMMDSPComponent::Closed();
}

void TMMRingBuffer::Started() {
    stopping_.store(false, std::memory_order_release);
    TMMDSPComponent::Started();
}

// Clearing primed_ makes the next play wait for a fresh fill, and a zero loop flag lets its first
// BufferLoad bring in new loop state. stopping_ stays set until the ring is started, reset or
// opened again.
void TMMRingBuffer::Stopped() {
    primed_.store(false, std::memory_order_release);
    stopping_.store(true, std::memory_order_release);
    loop_[0].store(0);
    Flush();
    TMMDSPComponent::Stopped();
}

void TMMRingBuffer::Reseting() {
    primed_.store(false, std::memory_order_release);
    stopping_.store(true, std::memory_order_release);
    loop_[0].store(0);
    Flush();
    Clear();
    // Unlike Stopped, a reset lifts the stop again, so filling can resume without a new start.
    stopping_.store(false, std::memory_order_release);
    TMMDSPComponent::Reseting();
}

} // namespace audio
