#pragma once
// The component model of a player's audio chain.
//
// A chain is a list of components joined by paired links: when B's input is A, A's output is B.
// The wave format travels downstream along the links (each component keeps its own copy). The
// output device at the end pulls every buffer it needs with BufferLoad on its input; each
// component asks its own input first and then treats the filled bytes in place, so one call
// carries a buffer from the head of the chain to the device. After a buffer has played the
// device pushes it on with BufferReady to the components behind it (the level meters).
//
// A component of your own (a file reader, a stage) derives from TMMDSPComponent and overrides:
//   - BufferLoad(header, more): fill or treat header.lpData[0 .. dwBufferLength) and set
//     dwBytesRecorded. The puller hands `more` in as false; a source sets it to true while it
//     has more audio after this buffer and leaves it false at the end (the device then plays
//     what it holds and stops). Stages in between pass it on. A buffer with 0 bytes and more
//     true is a miss: the device plays silence for it and asks again. A head component (a
//     reader) sets its own wave format with SetPWaveFormat; the links pass it on.
//   - Opened / Closed / Started / Stopped / ...: the device's notifications; call the base.
//   - PublishesInput / PublishesOutput: whether the component offers that link (a reader offers
//     only its output); linking checks them.
//
// Threads. Links, formats, buffer sizes and notifications change on the main thread, and only
// while the chain's device is stopped. BufferLoad and BufferReady run on the thread that drives
// the device (a wave output's own output thread); they must not allocate, lock or log. Values
// that the main thread changes during a play (gains, enabled flags) are atomics. The event
// handlers (OnBufferLoad, ...) are set before the chain plays and run on the pulling thread.
//
// Errors: properties that refuse a value raise an EMMError (with the fixed texts below); those
// calls happen on the main thread. A component that fails while it fills a buffer reports
// through its own error event; anything raised that still reaches the wave output ends the play
// with the output's error event. Nothing raised ever leaves a component thread.
//
// The other units of this folder: waveTypes.h (format and buffer header records),
// pcmRoutines.h (sample routines), MMSoundComponent.h (device bases and how a device tells its
// chain), MMDSPInterface.h (pass-through stage, the PCM byte swap of a player), MMRingBuffer.h,
// MMVolume.h, MMFadeList.h, MMWaveOut.h (the wave output), nullSoundCard.h (the null output
// and its captures).

#include "durnell/players/audio/waveTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace audio {

// Base of the errors raised by audio components (on the calling thread, never across one).
class EMMError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An operation that this kind of component does not implement.
class EAbstractError : public EMMError {
public:
    EAbstractError() : EMMError("Abstract Error") {}
};

enum TMMPort { poInput, poOutput };

class TMMDSPComponent;
using TNotifyEvent = std::function<void(TMMDSPComponent* sender)>;
using TMMBufferEvent = std::function<void(TMMDSPComponent* sender, TMMWaveHdr& header)>;
using TMMBufferLoadEvent =
    std::function<void(TMMDSPComponent* sender, TMMWaveHdr& header, bool& moreBuffers)>;

// Bytes moved per step by a ring buffer's queue thread.
constexpr std::uint32_t QUEUE_READ_SIZE = 65536;
constexpr std::uint32_t QUEUE_WRITE_SIZE = 65536;

class TMMDSPComponent {
public:
    TMMDSPComponent();
    virtual ~TMMDSPComponent();
    TMMDSPComponent(const TMMDSPComponent&) = delete;
    TMMDSPComponent& operator=(const TMMDSPComponent&) = delete;

    // ---- links (the published properties Input and Output)
    virtual void SetInput(TMMDSPComponent* value);
    virtual TMMDSPComponent* GetInput() const { return input_.load(std::memory_order_acquire); }
    virtual void SetOutput(TMMDSPComponent* value);
    virtual TMMDSPComponent* GetOutput() const { return output_.load(std::memory_order_acquire); }
    // Whether a link is allowed; a component can never be linked into a chain that holds it.
    virtual bool CanConnectInput(TMMDSPComponent* candidate);
    virtual bool CanConnectOutput(TMMDSPComponent* candidate);
    // A link of component (its port of that name) is being replaced: drop ours to it.
    virtual void DeconnectNotification(TMMDSPComponent* component, TMMPort port, const std::string& portName);
    virtual void SetInputPort(const std::string& name) { inputPort_ = name.substr(0, 20); }
    virtual void SetOutputPort(const std::string& name) { outputPort_ = name.substr(0, 20); }
    const std::string& InputPort() const { return inputPort_; }
    const std::string& OutputPort() const { return outputPort_; }
    // Whether the kind publishes the property; the flags below let a component without it link.
    virtual bool PublishesInput() const { return false; }
    virtual bool PublishesOutput() const { return false; }
    bool InputAllowed = false;
    bool OutputAllowed = false;
    // Stops the walk to the head of a chain here.
    bool ChainStart = false;
    // Set whenever a link changes.
    bool InputChanged = false;
    bool OutputChanged = false;

    // ---- format of the audio that leaves this component (an owned copy; null for none)
    virtual void UpdateParams();
    virtual void SetPWaveFormat(const WAVEFORMATEX* format);
    virtual const WAVEFORMATEX* GetPWaveFormat() const {
        return format_.get() ? reinterpret_cast<const WAVEFORMATEX*>(format_.get()) : nullptr;
    }
    virtual void ChangePWaveFormat(const WAVEFORMATEX* format) { SetPWaveFormat(format); }

    // ---- buffer size: bytes per buffer; 2048 at creation. While opened the effective size
    // (the requested one rounded down to whole frames, at least one frame).
    virtual std::uint32_t GetBufferSize() const;
    virtual void SetBufferSize(std::uint32_t bytes);
    std::uint32_t RequestedBufferSize() const { return requestedSize_; }

    // ---- notifications from the chain's device
    virtual bool Initialize() { return true; }
    virtual void Opened();
    virtual void Closed();
    virtual void Started();
    virtual void Paused();
    virtual void Restarted();
    virtual void Stopped();
    virtual void Reseting() {}
    virtual void Looped() {}

    bool IsOpened() const { return opened_.load(std::memory_order_acquire); }
    bool IsStarted() const { return started_.load(std::memory_order_acquire); }
    bool IsPaused() const { return paused_.load(std::memory_order_acquire); }

    // ---- buffers
    // Pull: OnBufferLoad, then the input fills, then OnBufferFilled when at least one byte came.
    virtual void BufferLoad(TMMWaveHdr& header, bool& moreBuffers);
    // Push of a played buffer: OnBufferReady, then the output.
    virtual void BufferReady(TMMWaveHdr& header);
    // Fills the whole buffer with silence of this component's format and marks it filled;
    // nothing without a format.
    void FillSilence(TMMWaveHdr& header);

    TMMBufferEvent OnBufferReady;
    TMMBufferLoadEvent OnBufferLoad;
    TMMBufferEvent OnBufferFilled;

protected:
    // True from the start of the destructor: UpdateParams and format passing stop.
    bool destroying_ = false;
    // Clears both links and the format; every destructor of a derived kind that has links it
    // must tell its neighbours about calls it first.
    void Unlink();

private:
    std::atomic<TMMDSPComponent*> input_{nullptr};
    std::atomic<TMMDSPComponent*> output_{nullptr};
    std::string inputPort_, outputPort_;
    std::unique_ptr<std::uint8_t[]> format_;
    std::uint32_t requestedSize_ = 2048;
    std::atomic<std::uint32_t> effectiveSize_{2048};
    std::atomic<bool> opened_{false}, started_{false}, paused_{false};

    void setFormatCopy(const WAVEFORMATEX* format);
};

// Every component in existence, in creation order (for GlobalDeconnectNotification and tests).
std::vector<TMMDSPComponent*> DSPListSnapshot();
// Tells every component that component's port (named portName) is being replaced.
void GlobalDeconnectNotification(TMMDSPComponent* component, TMMPort port, const std::string& portName);
inline bool DSPOutConnectCheck(TMMDSPComponent* a, TMMDSPComponent* b) {
    return a->CanConnectOutput(b);
}
inline bool DSPInpConnectCheck(TMMDSPComponent* a, TMMDSPComponent* b) {
    return b->CanConnectInput(a);
}

// ---- component threads and the main thread

// The program's main thread: the thread that loaded this unit, unless set otherwise.
std::thread::id MainThreadID();
void SetMainThreadID(std::thread::id id);
inline bool IsMainThread() {
    return std::this_thread::get_id() == MainThreadID();
}

// Runs the calls that component threads queued with Synchronize, on the main thread; waits up
// to the time for one when none is pending. True when any ran. The engine's main loop calls it
// (a wake-up tells it when).
bool CheckSynchronize(int timeoutMs = 0);
// Called (on the component thread) whenever a call starts waiting for the main thread.
void SetSynchronizeWakeup(std::function<void()> wakeup);

// A thread owned by a component. Created suspended; Resume starts Execute. It is listed while
// it exists, so that GlobalSynchronize can find the caller's thread. A derived kind whose
// Execute uses its own members calls WaitFor in its destructor.
class TMMDSPThread {
public:
    explicit TMMDSPThread(TMMDSPComponent* owner);
    virtual ~TMMDSPThread();
    TMMDSPThread(const TMMDSPThread&) = delete;
    TMMDSPThread& operator=(const TMMDSPThread&) = delete;

    void Resume();
    void Terminate() { terminated_.store(true, std::memory_order_release); }
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    bool Running() const { return running_.load(std::memory_order_acquire); }
    // Joins the thread; on the main thread it keeps running synchronised calls meanwhile.
    void WaitFor();
    // Runs the method on the main thread and waits for it (directly when called there).
    void Synchronize(const std::function<void()>& method);
    std::thread::id ThreadID() const { return id_.load(); }
    TMMDSPComponent* Owner() const { return owner_; }

protected:
    virtual void Execute() = 0;

private:
    TMMDSPComponent* owner_;
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> running_{false};
};

// Runs the method on the main thread when called from a listed component thread (through that
// thread's Synchronize); directly in every other case.
void GlobalSynchronize(const std::function<void()>& method);

} // namespace audio
