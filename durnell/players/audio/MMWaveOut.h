#pragma once
// The wave output: the sound device at the end of a player's chain.
//
// Devices are numbered as the settings number them: -1 is ALSA "default", 0 the clock-paced
// null output (nullSoundCard.h), and 1 on the ALSA devices of the settings' wave device list.
// The output does not read settings: the caller resolves a number to its ALSA name and gives
// both (SelectDevice). A number without a name, or a name ALSA does not know, is a device that
// is not found: opening it fails with the error event and a message.
//
// Life of a play (main thread): Start opens the device when it is closed (OnOpen), tells the
// chain, and starts the output's own thread (OnStart). That thread pulls every buffer through
// the chain with BufferLoad, hands it to the device, and after it has played pushes it on to
// the components behind the output (BufferReady). When the chain says it has no more, the
// output plays what it holds and its thread ends; Stop (OnStop) and Close (OnClose) end a play
// and release the device.
//
// The clock. Everything that times a play follows the frames actually played (written less
// what the device still holds), not the reader: GetPosition, GetPlayedFrames.
//
// Reports from the output thread. The output thread never allocates, locks, logs or calls
// anything but the chain. What it has to tell (a buffer played, an underrun, the end of the
// audio, a device failure) waits in a preallocated lock-free queue and in atomic flags; the
// owner's thread (the one that opened the output, the engine's main thread) calls
// DispatchEvents regularly, which fires OnOutputEvent, OnUnderrun and OnError there and
// completes the stop that the end of the audio, a failure or another thread asked for (OnStop).
// Stop called on any other thread than the owner's only asks for that stop. An underrun is
// counted and reported, never fatal.

#include "durnell/players/audio/MMSoundComponent.h"
#include "durnell/players/audio/spscQueue.h"
#include "durnell/players/audio/waveDevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace audio {

enum TMMWaveOutState { wosClosed, wosOpen, wosPlaying, wosPaused };
enum TMMThreadPriority { tpNormal, tpTimeCritical };

// One report of the output thread.
struct TMMOutputEvent {
    enum Kind : std::uint8_t { BufferDone, Underrun, Miss };
    Kind kind = BufferDone;
    std::uint32_t buffer = 0;       // BufferDone: the buffer's number in the play, from 1
    std::uint64_t framesPlayed = 0; // the clock when it was reported
    std::int64_t dueNs = 0;         // BufferDone: when the device had room for the buffer (steady clock)
    std::int64_t handedNs = 0;      // BufferDone: when it was handed to the device
    std::uint32_t count = 0;        // Underrun, Miss: the count so far in the play
};

class TMMWaveOut : public TMMCustomOutputComponent {
public:
    TMMWaveOut();
    ~TMMWaveOut() override;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    // ---- the device (takes effect at the next open)
    // id -1 opens ALSA "default" (or the name given); 0 the null output; from 1 the ALSA name
    // given (empty: not found). The product name defaults to the device's own.
    void SelectDevice(int id, const std::string& openName, const std::string& productName = {});
    void SetDeviceID(int id) override;
    int GetDeviceID() const override { return deviceId_; }
    std::string GetDeviceName() const { return openName_; }
    void SetProductName(const std::string& name) override { productName_ = name; }
    std::string GetProductName() const override;
    void SetNumBuffers(int value) override;
    int GetNumBuffers() const override { return numBuffers_; }
    // Kept for the settings that name it; every play is pulled on the output's own thread.
    void SetCallBackMode(TMMCBMode mode) override { callBackMode_ = mode; }
    TMMCBMode GetCallBackMode() const override { return callBackMode_; }
    void SetPriority(TMMThreadPriority p) { priority_ = p; }
    TMMThreadPriority GetPriority() const { return priority_; }
    // The stream whose null card a null output plays to (0, 1, 2).
    void SetStreamIndex(int index) { streamIndex_ = index; }
    int GetStreamIndex() const { return streamIndex_; }

    // ---- operations (the owner's thread; Stop from any thread)
    bool Open() override;
    void Close() override;
    bool Start() override;
    void Stop() override;
    void Pause() override;
    void Restart() override;
    void Reset() override;

    TMMWaveOutState GetState() const { return state_.load(std::memory_order_acquire); }
    bool IsOpen() const { return GetState() != wosClosed; }
    bool IsPlaying() const { return GetState() == wosPlaying || GetState() == wosPaused; }

    // ---- the clock and counters (any thread)
    std::int64_t GetPosition() const override; // milliseconds played
    std::uint64_t GetPlayedFrames() const { return played_.load(std::memory_order_acquire); }
    std::uint64_t GetWrittenFrames() const { return written_.load(std::memory_order_acquire); }
    std::uint32_t GetBufferCounter() const override { return buffersPlayed_.load(std::memory_order_acquire); }
    std::uint32_t Underruns() const { return underruns_.load(std::memory_order_acquire); }
    std::uint32_t Misses() const { return misses_.load(std::memory_order_acquire); }
    std::uint32_t DroppedReports() const { return dropped_.load(std::memory_order_acquire); }
    // The last failure: its code and message (woeNone and empty when none).
    TMMWaveOutError GetLastError() const { return lastError_; }
    std::string GetErrorText() const { return errorText_; }

    // ---- reports (the owner's thread)
    // Fires the waiting reports and completes a stop asked for; answers the reports handled.
    int DispatchEvents();
    // True when DispatchEvents has something to do.
    bool EventsPending() const;

    TNotifyEvent OnOpen, OnStart, OnPause, OnRestart, OnStop, OnClose, OnError;
    std::function<void(TMMWaveOut* sender, const TMMOutputEvent& event)> OnOutputEvent;
    std::function<void(TMMWaveOut* sender, std::uint32_t underruns)> OnUnderrun;

private:
    struct Slot {
        std::unique_ptr<std::uint8_t[]> data;
        TMMWaveHdr header;
        std::uint64_t endFrame = 0;
        std::int64_t dueNs = 0, handedNs = 0;
        std::uint32_t number = 0;
        bool inFlight = false;
    };

    bool ownerThread() const;
    void fail(TMMWaveOutError code, const std::string& message);
    void startThread();
    void joinThread();
    void outputLoop();
    bool pullAndWrite(Slot& slot, std::int64_t room, std::int64_t roomNs, bool& more, std::uint32_t& number);
    void retire(std::uint64_t played, bool all, bool forceOldest = false);
    void post(const TMMOutputEvent& e);
    int deliverReports();
    void shutdown();
    std::unique_ptr<TWaveDevice> makeDevice() const;

    // configuration
    int deviceId_ = -1;
    std::string openName_ = "default";
    std::string productName_;
    int numBuffers_ = 4;
    TMMCBMode callBackMode_ = cmThread;
    TMMThreadPriority priority_ = tpTimeCritical;
    int streamIndex_ = 0;

    // the open device
    std::unique_ptr<TWaveDevice> device_;
    std::vector<Slot> slots_;
    std::uint32_t bufferBytes_ = 0;
    std::uint32_t periodFrames_ = 0;
    std::uint32_t blockAlign_ = 0;
    std::thread::id owner_{};

    // shared with the output thread
    std::thread thread_;
    std::atomic<TMMWaveOutState> state_{wosClosed};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> pauseRequested_{false};
    std::atomic<bool> threadEnded_{false};
    std::atomic<int> threadError_{woeNone};
    std::atomic<std::uint64_t> played_{0}, written_{0};
    std::atomic<std::uint32_t> buffersPlayed_{0}, underruns_{0}, misses_{0}, dropped_{0};
    TSpscQueue<TMMOutputEvent> reports_{1024};
    // Set by the thread before threadError_: a fixed text and the device's error number.
    const char* threadErrorText_ = nullptr;
    std::int64_t threadErrorNumber_ = 0;
    std::atomic<std::uint32_t> sampleRate_{0};
    std::int64_t playStartNs_ = 0;
    std::size_t oldest_ = 0;
    bool nullDevice_ = false;

    TMMWaveOutError lastError_ = woeNone;
    std::string errorText_;
    std::uint32_t underrunsReported_ = 0;
    bool dispatching_ = false;
};

} // namespace audio
