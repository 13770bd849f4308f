#pragma once
// The volume stage of a chain: scales every sample that passes by a left and a right gain
// derived from a volume (0 .. 32768, 16384 unity) and a panning (-16384 left .. 16384 right).
//
// The main thread sets the volume and panning while the output thread pulls; the derived gains
// are one atomic pair, so a buffer is always scaled by a consistent pair.

#include "durnell/players/audio/MMDSPComponent.h"

#include <atomic>
#include <cstdint>

namespace audio {

class EMMVolumeError : public EMMError {
public:
    using EMMError::EMMError;
};

class TMMVolume : public TMMDSPComponent {
public:
    TMMVolume() = default;
    ~TMMVolume() override;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    // 0 sets the volume (clamped to 0 .. 32768), 1 the panning (clamped to -16384 .. 16384);
    // the gains follow. An unchanged value does nothing.
    void SetVolumeValues(int which, std::int32_t value);
    void SetVolume(std::int32_t value) { SetVolumeValues(0, value); }
    void SetPanning(std::int32_t value) { SetVolumeValues(1, value); }
    std::int32_t GetVolume() const { return volume_.load(std::memory_order_relaxed); }
    std::int32_t GetPanning() const { return panning_.load(std::memory_order_relaxed); }
    std::int32_t LeftGain() const {
        return static_cast<std::int32_t>(gains_.load(std::memory_order_relaxed) >> 32);
    }
    std::int32_t RightGain() const {
        return static_cast<std::int32_t>(gains_.load(std::memory_order_relaxed));
    }

    void SetEnabled(bool value) { enabled_.store(value, std::memory_order_relaxed); }
    bool GetEnabled() const { return enabled_.load(std::memory_order_relaxed); }
    // At least one sample was limited since creation.
    bool Clipped() const { return clipped_.load(std::memory_order_relaxed); }
    bool IsWorking() const { return open_.load(std::memory_order_acquire); }

    // Accepts none or a format that pcmIsValidFormat accepts; raises EMMVolumeError "Invalid
    // WaveFormat" for any other (the links pass formats through this as well).
    void SetPWaveFormat(const WAVEFORMATEX* format) override;

    // Scales the bytes in place; true when a sample was limited.
    bool Process(std::uint8_t* data, std::uint32_t bytes);

    void BufferLoad(TMMWaveHdr& header, bool& moreBuffers) override;
    void BufferReady(TMMWaveHdr& header) override;
    void Opened() override;
    void Closed() override;

private:
    std::atomic<bool> enabled_{true};
    std::atomic<bool> open_{false};
    std::atomic<bool> clipped_{false};
    std::atomic<std::int32_t> volume_{16384};
    std::atomic<std::int32_t> panning_{0};
    // Left gain in the high half, right gain in the low half.
    std::atomic<std::uint64_t> gains_{(std::uint64_t{16384} << 32) | 16384};
};

// Left and right gains of a volume and a panning (16384 = unity), rounded to the nearest.
void volumeGains(std::int32_t volume, std::int32_t panning, std::int32_t& left, std::int32_t& right);

} // namespace audio
