#pragma once
// The sound devices behind a wave output: an ALSA PCM, the clock-paced null output, or a device
// that was not found. A wave output owns one; open and close run on the main thread, everything
// between start and stop on the output's own thread (none of those calls allocates or locks).

#include "durnell/players/audio/waveTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace audio {

enum TMMWaveOutError : int {
    woeNone = 0,
    woeNotFound = 1,     // no such device
    woeOpenFailed = 2,   // the device refused to open or to take the format
    woeBadFormat = 3,    // the chain's format is not one the output plays
    woeNotReady = 4,     // a component of the chain answered false to Initialize
    woeDeviceFailed = 5, // the device failed while playing
    woeChainFailed = 6,  // a component raised while a buffer was filled
};

class TWaveDevice {
public:
    virtual ~TWaveDevice() = default;

    // Main thread. Opens for the format with room for bufferFrames frames, written in pieces of
    // periodFrames; on failure the code and a message.
    virtual bool open(const WAVEFORMATEX& format, std::uint32_t periodFrames, std::uint32_t bufferFrames,
                      TMMWaveOutError& code, std::string& message) = 0;
    virtual void close() = 0;
    // What the device is called for the operator.
    virtual std::string productName() const = 0;

    // Output thread, from start to stop.
    // Ready for a play from frame 0; false with a message on failure.
    virtual bool start(std::string& message) = 0;
    // Frames of room now, waiting up to the time for room for `need` frames; negative on a
    // device failure.
    virtual std::int64_t waitRoom(std::uint32_t need, int timeoutMs) = 0;
    // Writes whole frames; the frames taken (0 when it has no room), negative on a failure.
    virtual std::int64_t write(const std::uint8_t* data, std::uint32_t frames) = 0;
    // Frames actually played since start: written less what the device still holds.
    virtual std::uint64_t played() = 0;
    // Everything written has played (a device that holds too little to start is started).
    virtual bool drained() = 0;
    // Drops what is still queued.
    virtual void stop() = 0;
    virtual void pause(bool on) = 0;
    // Underruns since start (the device ran dry while playing and went on).
    virtual std::uint32_t underruns() const = 0;
    // The device's clock rate in frames per second of real time (the sample rate, or more for a
    // sped-up null output).
    virtual double framesPerSecond() const = 0;
};

// A device for an ALSA PCM name.
std::unique_ptr<TWaveDevice> makeAlsaWaveDevice(const std::string& pcmName, const std::string& productName);
// The clock-paced null output of a stream (see nullSoundCard.h).
std::unique_ptr<TWaveDevice> makeNullWaveDevice(int streamIndex);
// A device that does not exist: every open fails with "not found" and the message.
std::unique_ptr<TWaveDevice> makeMissingWaveDevice(const std::string& message);

} // namespace audio
