/*
 * Plays a chain through a wave device: an output thread pulls buffers from the chain and writes
 * them, while the thread that called Open controls the play. Open fixes the format, buffer size
 * and device and allocates the slots; Start clears the counters and launches outputLoop, which
 * uses the slots as a ring. The output thread calls none of this class's event handlers. It queues
 * reports and stores an error, and DispatchEvents delivers them on the owner's thread and
 * completes a stop, so the owner has to keep calling it. The thread is joined before the device is
 * stopped or the slots are freed.
 */
#include "durnell/players/audio/MMWaveOut.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audio {

namespace {

// A steady clock is not moved by changes to the system time, so the due and handed times can be
// subtracted from each other.
std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TMMWaveOut::TMMWaveOut() = default;

TMMWaveOut::~TMMWaveOut() {
    shutdown();
}

// ---- configuration

void TMMWaveOut::SelectDevice(int id, const std::string& openName, const std::string& productName) {
    // Id 0 means the null device whatever name is given, and -1 without a name means "default".
    // Another id without a name, such as SetDeviceID(3), leaves openName_ empty, and makeDevice
    // then builds the missing device.
    deviceId_ = id;
    if (id == 0)
        openName_ = "null";
    else if (id == -1 && openName.empty())
        openName_ = "default";
    else
        openName_ = openName;
    productName_ = productName;
}

void TMMWaveOut::SetDeviceID(int id) {
    if (id == deviceId_)
        return;
    SelectDevice(id, std::string());
}

std::string TMMWaveOut::GetProductName() const {
    if (!productName_.empty())
        return productName_;
    if (device_)
        return device_->productName();
    if (deviceId_ == 0 || openName_ == "null")
        return "Null output";
    return openName_.empty() ? "not found" : openName_;
}

void TMMWaveOut::SetNumBuffers(int value) {
    // Smaller values are ignored and the old count stays: with one buffer nothing would be queued
    // while the next is being filled. An open output keeps its slots, so a new count applies from
    // the next Open.
    if (value >= 2)
        numBuffers_ = value;
}

std::unique_ptr<TWaveDevice> TMMWaveOut::makeDevice() const {
    if (deviceId_ == 0 || openName_ == "null")
        return makeNullWaveDevice(streamIndex_);
    if (openName_.empty())
        return makeMissingWaveDevice("Wave output device " + std::to_string(deviceId_) + " not found");
    return makeAlsaWaveDevice(openName_, productName_);
}

std::int64_t TMMWaveOut::GetPosition() const {
    // The rate is 0 until a first Open has succeeded, hence the test before dividing. For example,
    // 22050 frames played at 44100 per second give 500 ms.
    const std::uint32_t rate = sampleRate_.load(std::memory_order_acquire);
    return rate ? static_cast<std::int64_t>(GetPlayedFrames() * 1000 / rate) : 0;
}

bool TMMWaveOut::ownerThread() const {
    // The default id means that no Open has set an owner yet, and then every thread passes.
    return owner_ == std::thread::id{} || owner_ == std::this_thread::get_id();
}

void TMMWaveOut::fail(TMMWaveOutError code, const std::string& message) {
    // Stored before the handler is called, so that OnError can read the code and the text.
    lastError_ = code;
    errorText_ = message;
    if (OnError)
        OnError(this);
}

// ---- operations

bool TMMWaveOut::Open() {
    if (IsOpen())
        return true;
    // The calling thread becomes the owner. From other threads Stop and Close only leave a
    // request, and Pause, Restart, Reset and DispatchEvents do nothing.
    owner_ = std::this_thread::get_id();
    lastError_ = woeNone;
    errorText_.clear();
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (!pcmIsPCM(f) || (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nChannels == 0 ||
        f->nBlockAlign == 0 || f->nSamplesPerSec == 0) {
        fail(woeBadFormat, "Wave output: the chain gives no PCM format to play");
        return false;
    }
    if (!InitializeChain()) {
        fail(woeNotReady, "Wave output: a component of the chain is not ready");
        return false;
    }
    blockAlign_ = f->nBlockAlign;
    const std::uint32_t requested = RequestedBufferSize();
    // Rounded down to whole frames, but never below one frame. With 4-byte frames a request of
    // 1001 bytes becomes 1000, which is 250 frames, and a request of 3 becomes 4.
    bufferBytes_ = std::max(requested - requested % blockAlign_, blockAlign_);
    periodFrames_ = bufferBytes_ / blockAlign_;
    // Held in a local until it has opened, so a failed Open leaves device_ and state_ unchanged.
    auto device = makeDevice();
    TMMWaveOutError code = woeNone;
    std::string message;
    if (!device->open(*f, periodFrames_, periodFrames_ * static_cast<std::uint32_t>(numBuffers_), code,
                      message)) {
        fail(code == woeNone ? woeOpenFailed : code, message);
        return false;
    }
    device_ = std::move(device);
    nullDevice_ = deviceId_ == 0 || openName_ == "null";
    sampleRate_.store(f->nSamplesPerSec, std::memory_order_release);
    slots_.clear();
    slots_.resize(static_cast<std::size_t>(numBuffers_));
    for (Slot& s : slots_) {
        s.data = std::make_unique<std::uint8_t[]>(bufferBytes_);
        std::memset(s.data.get(), 0, bufferBytes_);
    }
    played_.store(0);
    written_.store(0);
    state_.store(wosOpen, std::memory_order_release);
    NotifyChain(TMMNotification::Opened);
    if (OnOpen)
        OnOpen(this);
    return true;
}

bool TMMWaveOut::Start() {
    if (GetState() == wosPlaying)
        return true;
    // A paused play goes on where it was; the counters below are cleared only for a new play.
    if (GetState() == wosPaused) {
        Restart();
        return true;
    }
    if (!IsOpen() && !Open())
        return false;
    std::string message;
    if (!device_->start(message)) {
        fail(woeDeviceFailed, message);
        return false;
    }
    // No output thread exists at this point, so plain fields and atomics alike can be reset. All
    // of it has to be done before startThread.
    played_.store(0);
    written_.store(0);
    buffersPlayed_.store(0);
    underruns_.store(0);
    misses_.store(0);
    dropped_.store(0);
    underrunsReported_ = 0;
    stopRequested_.store(false);
    pauseRequested_.store(false);
    threadEnded_.store(false);
    threadError_.store(woeNone);
    reports_.clear();
    // A stopped play can leave slots in flight. They are dropped without a BufferReady, and
    // oldest_ returns to 0 because outputLoop fills slot 0 first.
    for (Slot& s : slots_)
        s.inFlight = false;
    oldest_ = 0;
    playStartNs_ = steadyNs();
    // The chain must be started before the thread pulls from it; a wave file that is not started
    // yet would fill the first buffers with silence.
    NotifyChain(TMMNotification::Started);
    state_.store(wosPlaying, std::memory_order_release);
    startThread();
    if (OnStart)
        OnStart(this);
    return true;
}

void TMMWaveOut::Stop() {
    // This may be the output thread itself, which cannot join itself. The flag ends the loop, and
    // the owner's DispatchEvents does the rest.
    if (!ownerThread()) {
        stopRequested_.store(true, std::memory_order_release);
        return;
    }
    if (!IsPlaying())
        return;
    stopRequested_.store(true, std::memory_order_release);
    // The loop uses device_ without a lock, so it must have ended before the device is stopped.
    // After that nothing posts any more, and deliverReports hands out the last events before
    // OnStop.
    joinThread();
    device_->stop();
    deliverReports();
    state_.store(wosOpen, std::memory_order_release);
    NotifyChain(TMMNotification::Stopped);
    if (OnStop)
        OnStop(this);
}

void TMMWaveOut::Close() {
    if (!ownerThread()) {
        stopRequested_.store(true, std::memory_order_release);
        return;
    }
    if (!IsOpen())
        return;
    if (IsPlaying()) {
        Stop();
        if (!IsOpen())
            return; // the stop handler closed the output
    }
    device_->close();
    device_.reset();
    state_.store(wosClosed, std::memory_order_release);
    NotifyChain(TMMNotification::Closed);
    slots_.clear();
    if (OnClose)
        OnClose(this);
}

void TMMWaveOut::Pause() {
    if (!ownerThread() || GetState() != wosPlaying)
        return;
    // The device itself pauses a little later, when outputLoop next compares this flag with its
    // own state.
    pauseRequested_.store(true, std::memory_order_release);
    state_.store(wosPaused, std::memory_order_release);
    NotifyChain(TMMNotification::Paused);
    if (OnPause)
        OnPause(this);
}

void TMMWaveOut::Restart() {
    if (!ownerThread() || GetState() != wosPaused)
        return;
    pauseRequested_.store(false, std::memory_order_release);
    state_.store(wosPlaying, std::memory_order_release);
    NotifyChain(TMMNotification::Restarted);
    if (OnRestart)
        OnRestart(this);
}

void TMMWaveOut::Reset() {
    if (!ownerThread() || !IsOpen())
        return;
    const bool playing = IsPlaying();
    // The thread is ended first so that no buffer is pulled while the components handle Reseting.
    // The chain gets no Stopped or Started, since the play continues afterwards.
    if (playing) {
        stopRequested_.store(true, std::memory_order_release);
        joinThread();
        device_->stop();
        deliverReports();
    }
    NotifyChain(TMMNotification::Reseting);
    if (playing) {
        std::string message;
        if (!device_->start(message)) {
            // Reported the way the output thread reports its own failures, so the next
            // DispatchEvents raises OnError and stops the play.
            threadError_.store(woeDeviceFailed);
            threadErrorText_ = "Wave output: the device cannot start again after a reset";
            threadEnded_.store(true);
            return;
        }
        played_.store(0);
        written_.store(0);
        stopRequested_.store(false);
        threadEnded_.store(false);
        for (Slot& s : slots_)
            s.inFlight = false;
        oldest_ = 0;
        playStartNs_ = steadyNs();
        startThread();
    }
}

void TMMWaveOut::shutdown() {
    // Unlike Stop and Close this does not ask for the owner's thread, delivers no waiting reports
    // and calls no event handlers; only the chain is notified.
    stopRequested_.store(true, std::memory_order_release);
    joinThread();
    if (device_) {
        device_->stop();
        device_->close();
        device_.reset();
    }
    if (IsOpen()) {
        state_.store(wosClosed, std::memory_order_release);
        NotifyChain(TMMNotification::Stopped);
        NotifyChain(TMMNotification::Closed);
    }
}

// ---- reports

void TMMWaveOut::post(const TMMOutputEvent& e) {
    // When the queue does not take the event it is lost and counted in dropped_. The output thread
    // does not wait for the owner, as that could starve the device.
    if (!reports_.push(e))
        dropped_.fetch_add(1, std::memory_order_relaxed);
}

int TMMWaveOut::deliverReports() {
    int n = 0;
    TMMOutputEvent e;
    while (reports_.pop(e)) {
        ++n;
        if (e.kind == TMMOutputEvent::Underrun) {
            // The count is the device's running total, not the number added since the last report.
            underrunsReported_ = e.count;
            if (OnUnderrun)
                OnUnderrun(this, e.count);
        } else if (OnOutputEvent) {
            OnOutputEvent(this, e);
        }
    }
    return n;
}

bool TMMWaveOut::EventsPending() const {
    return !reports_.empty() || threadError_.load(std::memory_order_acquire) != woeNone ||
           (IsPlaying() &&
            (threadEnded_.load(std::memory_order_acquire) || stopRequested_.load(std::memory_order_acquire)));
}

int TMMWaveOut::DispatchEvents() {
    // A handler called from here may call DispatchEvents again; the nested call returns 0 at once.
    if (dispatching_ || !ownerThread())
        return 0;
    dispatching_ = true;
    int n = deliverReports();
    // The exchange takes the error exactly once. Its acquire pairs with the release store in the
    // output thread, which writes the text and number first.
    const int err = threadError_.exchange(woeNone, std::memory_order_acq_rel);
    if (err != woeNone) {
        ++n;
        std::string text = threadErrorText_ ? threadErrorText_ : "Wave output failed";
        // Device failures come as negative error numbers, so the sign is turned for strerror. A
        // chain failure sets 0 and gets no suffix.
        if (threadErrorNumber_ < 0)
            text += " (" + std::string(std::strerror(static_cast<int>(-threadErrorNumber_))) + ")";
        fail(static_cast<TMMWaveOutError>(err), text);
    }
    // Asked after fail, because the OnError handler may already have stopped the output. A play
    // that reached its natural end is also stopped here.
    if (IsPlaying() &&
        (threadEnded_.load(std::memory_order_acquire) || stopRequested_.load(std::memory_order_acquire))) {
        ++n;
        Stop();
    }
    dispatching_ = false;
    return n;
}

// ---- the output thread

void TMMWaveOut::startThread() {
    thread_ = std::thread([this] { outputLoop(); });
}

void TMMWaveOut::joinThread() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

// Gives slots back from oldest_ onwards and halts at the first unfinished one, which is enough
// because the slots are filled in ring order and their end frames rise. With end frames 1000, 2000
// and 3000 and 2500 frames played, the first two go back. all ignores the end frames, and
// forceOldest does so for a single slot.
void TMMWaveOut::retire(std::uint64_t played, bool all, bool forceOldest) {
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        Slot& s = slots_[oldest_];
        if (!s.inFlight || (!all && !forceOldest && s.endFrame > played))
            break;
        forceOldest = false;
        s.inFlight = false;
        try {
            TMMDSPComponent::BufferReady(s.header);
        } catch (...) {
            // The components behind the output (meters) must not stop the play.
        }
        buffersPlayed_.fetch_add(1, std::memory_order_acq_rel);
        TMMOutputEvent e;
        e.kind = TMMOutputEvent::BufferDone;
        e.buffer = s.number;
        e.framesPlayed = played;
        e.dueNs = s.dueNs;
        e.handedNs = s.handedNs;
        post(e);
        oldest_ = (oldest_ + 1) % slots_.size();
    }
}

// Fills one slot from the chain and writes it to the device. False means a failure, already stored
// for DispatchEvents, and ends the thread. True with more false can also mean that the chain gave
// nothing, and the slot is then not in flight.
bool TMMWaveOut::pullAndWrite(Slot& s, std::int64_t room, std::int64_t roomNs, bool& more,
                              std::uint32_t& number) {
    TMMWaveHdr& h = s.header;
    h = TMMWaveHdr{};
    h.lpData = s.data.get();
    h.dwBufferLength = bufferBytes_;
    bool m = false;
    try {
        BufferLoad(h, m);
    } catch (...) {
        threadErrorText_ = "Wave output: a component of the chain failed while filling a buffer";
        threadErrorNumber_ = 0;
        threadError_.store(woeChainFailed, std::memory_order_release);
        return false;
    }
    more = m;
    // Limited to the buffer and cut to whole frames: 1003 bytes of 4-byte frames count as 250.
    std::uint32_t frames = std::min(h.dwBytesRecorded, bufferBytes_) / blockAlign_;
    if (frames == 0) {
        if (!more)
            return true;
        // A miss: the chain had nothing this time. It plays as silence and the chain is asked
        // again for the next buffer.
        pcmFillSilence(GetPWaveFormat(), h.lpData, static_cast<std::int32_t>(bufferBytes_));
        frames = periodFrames_;
        h.dwBytesRecorded = bufferBytes_;
        TMMOutputEvent e;
        e.kind = TMMOutputEvent::Miss;
        e.count = misses_.fetch_add(1, std::memory_order_acq_rel) + 1;
        e.framesPlayed = played_.load(std::memory_order_relaxed);
        post(e);
    }
    const std::int64_t handed = steadyNs();
    // The device had room for these frames since (room - frames) frames ago, and not before
    // the play started.
    const double fps = device_->framesPerSecond();
    // With room for 3000 frames, 1000 to write and 50000 frames per second, the 2000 extra frames
    // took 40 ms to come free, so the buffer was due 40 ms before roomNs.
    std::int64_t due = roomNs - static_cast<std::int64_t>(static_cast<double>(room - frames) * 1e9 / fps);
    due = std::max(due, playStartNs_);
    std::uint32_t done = 0;
    // The device may take only part of the buffer. The rest follows from done onwards, and the
    // short waits let a stop request break in.
    while (done < frames && !stopRequested_.load(std::memory_order_acquire)) {
        const std::int64_t r =
            device_->write(h.lpData + static_cast<std::size_t>(done) * blockAlign_, frames - done);
        if (r < 0) {
            threadErrorText_ = "Wave output: the device failed while playing";
            threadErrorNumber_ = r;
            threadError_.store(woeDeviceFailed, std::memory_order_release);
            return false;
        }
        done += static_cast<std::uint32_t>(r);
        if (done < frames) {
            const std::int64_t w = device_->waitRoom(frames - done, 10);
            if (w < 0) {
                threadErrorText_ = "Wave output: the device failed while playing";
                threadErrorNumber_ = w;
                threadError_.store(woeDeviceFailed, std::memory_order_release);
                return false;
            }
        }
    }
    // Only frames the device really took are counted, also when a stop cuts the write short.
    // endFrame is therefore on the same scale as the device's played count, which retire compares
    // it with.
    const std::uint64_t end = written_.load(std::memory_order_relaxed) + done;
    written_.store(end, std::memory_order_release);
    s.endFrame = end;
    s.dueNs = due;
    s.handedNs = handed;
    s.number = ++number;
    s.inFlight = true;
    return true;
}

void TMMWaveOut::outputLoop() {
    if (priority_ == tpTimeCritical && !nullDevice_) {
        // Time-critical where the system allows it; otherwise the thread stays at its priority.
        sched_param p{};
        p.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    }
    bool more = true, ending = false, paused = false;
    std::size_t next = 0;
    std::uint32_t number = 0;
    while (!stopRequested_.load(std::memory_order_acquire)) {
        // The local paused starts false, so a request that was raised before this thread began is
        // also passed to the device.
        if (pauseRequested_.load(std::memory_order_acquire) != paused) {
            paused = !paused;
            device_->pause(paused);
        }
        const std::uint64_t played = device_->played();
        played_.store(played, std::memory_order_release);
        retire(played, false);
        const std::uint32_t u = device_->underruns();
        if (u != underruns_.load(std::memory_order_relaxed)) {
            underruns_.store(u, std::memory_order_release);
            TMMOutputEvent e;
            e.kind = TMMOutputEvent::Underrun;
            e.count = u;
            e.framesPlayed = played;
            post(e);
        }
        // Retiring and underrun reports above go on during a pause; only pulling from the chain is
        // held back.
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The chain has given its last buffer and is not asked again. Once the device has drained,
        // all remaining slots go back, whatever their end frames say.
        if (ending) {
            if (device_->drained()) {
                played_.store(device_->played(), std::memory_order_release);
                retire(played_.load(), true);
                break;
            }
            // Sleep until the rest has played, 5 ms at a time, so that a stop is quick.
            const double rest =
                static_cast<double>(written_.load() - device_->played()) / device_->framesPerSecond();
            // With 441 frames left at 44100 per second the rest is 10 ms and the thread sleeps 5;
            // with 2 ms left it sleeps 2.
            std::this_thread::sleep_for(
                std::min(std::chrono::duration<double>(rest), std::chrono::duration<double>(0.005)));
            continue;
        }
        const std::int64_t room = device_->waitRoom(periodFrames_, 10);
        const std::int64_t roomNs = steadyNs();
        if (room < 0) {
            threadErrorText_ = "Wave output: the device failed while playing";
            threadErrorNumber_ = room;
            threadError_.store(woeDeviceFailed, std::memory_order_release);
            break;
        }
        // Too little room for a whole period: going round again lets the loop notice a stop or
        // pause and retire finished slots.
        if (room < periodFrames_)
            continue;
        if (slots_[next].inFlight)
            retire(played, false, true); // the device holds more than the output has buffers
        if (!pullAndWrite(slots_[next], room, roomNs, more, number))
            break;
        next = (next + 1) % slots_.size();
        if (!more)
            ending = true;
    }
    // Set however the loop ended. state_ is not touched here, so the output counts as playing
    // until the owner's Stop runs.
    threadEnded_.store(true, std::memory_order_release);
}

} // namespace audio
