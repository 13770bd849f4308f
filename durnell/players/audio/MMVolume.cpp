/*
 * Turns a volume and a panning into a left and a right gain and scales passing buffers in place
 * with them. The setters publish the gains, and Process fetches them once for each buffer, so a
 * change takes effect with the next buffer. BufferLoad and BufferReady scale only while the stage
 * is enabled and Opened has found a valid format; otherwise they leave the data as it is.
 */
#include "durnell/players/audio/MMVolume.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>

namespace audio {

namespace {

std::int32_t scaleRounded(std::int32_t v, std::int32_t factor) {
    // v * factor / 16384, rounded to the nearest (both are not negative here).
    std::int64_t p = static_cast<std::int64_t>(v) * factor;
    // Adding half the divisor does the rounding: 3 * 8192 = 24576, plus 8192 is 32768, which gives
    // 2 for the exact 1.5.
    return static_cast<std::int32_t>((p + 8192) / 16384);
}

} // namespace

// Panning lowers the opposite side and leaves the near one at full volume: volume 16384 with
// panning 8192 gives left 8192 and right 16384. Panning must lie in -16384 .. 16384, or the factor
// goes negative.
void volumeGains(std::int32_t volume, std::int32_t panning, std::int32_t& left, std::int32_t& right) {
    if (panning > 0) {
        left = scaleRounded(volume, 16384 - panning);
        right = volume;
    } else {
        left = volume;
        right = scaleRounded(volume, 16384 + panning);
    }
}

TMMVolume::~TMMVolume() {
    Closed();
}

void TMMVolume::SetVolumeValues(int which, std::int32_t value) {
    if (which == 0) {
        value = std::clamp<std::int32_t>(value, 0, 32768);
        if (value == volume_.load(std::memory_order_relaxed))
            return;
        volume_.store(value, std::memory_order_relaxed);
    } else {
        value = std::clamp<std::int32_t>(value, -16384, 16384);
        if (value == panning_.load(std::memory_order_relaxed))
            return;
        panning_.store(value, std::memory_order_relaxed);
    }
    // Both gains are worked out again from the stored values, whichever of the two changed.
    std::int32_t left = 0, right = 0;
    volumeGains(volume_.load(std::memory_order_relaxed), panning_.load(std::memory_order_relaxed), left,
                right);
    gains_.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(left)) << 32) |
                     static_cast<std::uint32_t>(right),
                 std::memory_order_relaxed);
}

void TMMVolume::SetPWaveFormat(const WAVEFORMATEX* format) {
    if (format && !pcmIsValidFormat(format))
        throw EMMVolumeError("Invalid WaveFormat");
    TMMDSPComponent::SetPWaveFormat(format);
}

bool TMMVolume::Process(std::uint8_t* data, std::uint32_t bytes) {
    const std::uint64_t g = gains_.load(std::memory_order_relaxed);
    const bool clipped = pcmVolume(GetPWaveFormat(), data, static_cast<std::int32_t>(bytes),
                                   static_cast<std::int32_t>(g >> 32), static_cast<std::int32_t>(g));
    if (clipped)
        clipped_.store(true, std::memory_order_relaxed);
    return clipped;
}

void TMMVolume::BufferLoad(TMMWaveHdr& header, bool& more) {
    // The load comes first; scaling before it would hit the buffer's old content.
    TMMDSPComponent::BufferLoad(header, more);
    if (GetEnabled() && IsWorking())
        Process(header.lpData, std::min(header.dwBytesRecorded, header.dwBufferLength));
}

void TMMVolume::BufferReady(TMMWaveHdr& header) {
    // Here the data is already present, so it is scaled before it goes on.
    if (GetEnabled() && IsWorking())
        Process(header.lpData, std::min(header.dwBytesRecorded, header.dwBufferLength));
    TMMDSPComponent::BufferReady(header);
}

void TMMVolume::Opened() {
    open_.store(pcmIsValidFormat(GetPWaveFormat()), std::memory_order_release);
    TMMDSPComponent::Opened();
}

void TMMVolume::Closed() {
    open_.store(false, std::memory_order_release);
    TMMDSPComponent::Closed();
}

} // namespace audio
