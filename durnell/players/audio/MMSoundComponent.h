#pragma once
// Bases of the sound devices of a chain and the way a device tells its chain about its state.
//
// When a device opens, starts, pauses, restarts, resets or loops, it finds the head of its
// chain (following the inputs until a component has none, or is a chain start; when another
// sound device is met upstream, the device itself is the head), then tells every component from
// the head along the outputs (giving each the device's buffer size when it opens), goes on past
// itself to the components behind it, tells the next sound device it meets and stops there, and
// last applies the notification to itself. For a close or a stop it tells the next sound device
// downstream first, then the components from the head (stopping at any other sound device),
// then itself.

#include "durnell/players/audio/MMDSPComponent.h"

#include <cstdint>
#include <string>

namespace audio {

enum class TMMNotification { Opened, Closed, Started, Paused, Restarted, Stopped, Reseting, Looped };

enum TMMCBMode { cmWindow, cmCallback, cmThread };

class TMMCustomSoundComponent : public TMMDSPComponent {
public:
    virtual void SetNumBuffers(int value);
    virtual int GetNumBuffers() const;
    virtual void SetDeviceID(int id);
    virtual int GetDeviceID() const;
    virtual void SetProductName(const std::string& name);
    virtual std::string GetProductName() const;
    virtual void SetCallBackMode(TMMCBMode mode);
    virtual TMMCBMode GetCallBackMode() const;

    // An upstream sound device was found when the device last opened.
    bool UpstreamDeviceFound() const { return upstreamDevice_; }

protected:
    // Tells the chain (and then this device) about a change of the device's state.
    void NotifyChain(TMMNotification notification);
    // Asks every component of the chain, in the order of the notifications; false when one
    // of them answers false.
    bool InitializeChain();

private:
    bool upstreamDevice_ = false;
    TMMDSPComponent* findHead(bool& upstreamDevice);
};

inline bool isSoundDevice(const TMMDSPComponent* c) {
    return dynamic_cast<const TMMCustomSoundComponent*>(c);
}

// Base of the output devices; the wave output implements the operations.
class TMMCustomOutputComponent : public TMMCustomSoundComponent {
public:
    // Played position in milliseconds.
    virtual std::int64_t GetPosition() const;
    virtual std::uint32_t GetBufferCounter() const;
    virtual bool Open();
    virtual void Close();
    virtual void Reset();
    virtual bool Start();
    virtual void Pause();
    virtual void Restart();
    virtual void Stop();
};

// Base of the input devices (the engine has none).
class TMMCustomInputComponent : public TMMCustomSoundComponent {};

} // namespace audio
