/*
 * Two stages of the playing chain. The first loads a buffer from its source, cuts it at the play's
 * frame limit and passes the bytes kept through the sample conversion; the second measures 16-bit
 * peaks and hands the buffer on. SetPlay must come before a play's first load, since it resets the
 * count and the end flag.
 */
#include "durnell/players/playerStages.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <cstdlib>

namespace durnell::players {

// A limit of 0 means no limit. The block align is raised to at least 1 because BufferLoad divides
// by it.
void TPlayerProcessing::SetPlay(std::uint8_t encoding, std::uint32_t blockAlign, std::uint64_t limitFrames) {
    encoding_.store(encoding, std::memory_order_release);
    blockAlign_.store(std::max<std::uint32_t>(blockAlign, 1), std::memory_order_release);
    limit_.store(limitFrames, std::memory_order_release);
    delivered_.store(0, std::memory_order_release);
    ended_.store(false, std::memory_order_release);
}

void TPlayerProcessing::BufferLoad(audio::TMMWaveHdr& h, bool& more) {
    if (ended_.load(std::memory_order_acquire)) {
        h.dwBytesRecorded = 0;
        more = false;
        return;
    }
    audio::TMMDSPInterface::BufferLoad(h, more);
    const std::uint32_t align = blockAlign_.load(std::memory_order_relaxed);
    std::uint32_t bytes = std::min(h.dwBytesRecorded, h.dwBufferLength);
    std::uint64_t frames = bytes / align;
    const std::uint64_t done = delivered_.load(std::memory_order_relaxed);
    const std::uint64_t limit = limit_.load(std::memory_order_relaxed);
    // With a limit of 1000, 900 frames done and 128 loaded, 100 are kept: 400 bytes at 4 a frame.
    // The end flag stops later loads, so the subtraction cannot wrap.
    if (limit > 0 && done + frames >= limit) {
        frames = limit - done;
        bytes = static_cast<std::uint32_t>(frames * align);
        more = false;
        ended_.store(true, std::memory_order_release);
    } else if (!more) {
        bytes = static_cast<std::uint32_t>(frames * align); // no part of a frame at the end
    }
    h.dwBytesRecorded = bytes;
    audio::DSPBufferFilled(encoding_.load(std::memory_order_relaxed), h);
    delivered_.store(done + frames, std::memory_order_release);
}

// Reading also zeroes, so each call gives the peaks since the last one.
void TPlayerMeter::TakePeaks(int& left, int& right) {
    left = left_.exchange(0, std::memory_order_acq_rel);
    right = right_.exchange(0, std::memory_order_acq_rel);
}

void TPlayerMeter::BufferReady(audio::TMMWaveHdr& h) {
    const audio::WAVEFORMATEX* f = GetPWaveFormat();
    if (enabled_.load(std::memory_order_acquire) && f && f->wBitsPerSample == 16) {
        std::int32_t l = 0, r = 0;
        audio::PCMFINDPEAK(f, h.lpData,
                           static_cast<std::int32_t>(std::min(h.dwBytesRecorded, h.dwBufferLength)), l, r);
        const int al = std::abs(l), ar = std::abs(r);
        if (al > left_.load(std::memory_order_relaxed))
            left_.store(al, std::memory_order_relaxed);
        if (ar > right_.load(std::memory_order_relaxed))
            right_.store(ar, std::memory_order_relaxed);
    }
    // Passed on even when nothing was measured.
    audio::TMMDSPComponent::BufferReady(h);
}

} // namespace durnell::players
