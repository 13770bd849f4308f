#pragma once
// The two stages of a player's chain that belong to the players rather than to the audio pack:
// the processing stage between the reader and the ring buffer, and the level meter behind the
// wave output.
//
// Threads: the setters run on the main thread while the chain's output is stopped; BufferLoad
// and BufferReady run on the output's thread and only touch atomics and the buffer.

#include "durnell/players/audio/MMDSPInterface.h"

#include <atomic>
#include <cstdint>

namespace durnell::players {

// The processing stage of a play: it turns Kub PCM (most significant byte first) into the
// output's byte order, ends the play at the frame count the cart's header gives (a file longer
// than its header plays only the header's length), and counts the frames it delivered.
class TPlayerProcessing : public audio::TMMDSPInterface {
public:
    // A new play: its encoding, its frame size in bytes and the frames it may deliver (0: up to
    // the reader's end).
    void SetPlay(std::uint8_t encoding, std::uint32_t blockAlign, std::uint64_t limitFrames);
    std::uint8_t Encoding() const { return encoding_.load(std::memory_order_acquire); }
    std::uint64_t DeliveredFrames() const { return delivered_.load(std::memory_order_acquire); }

    void BufferLoad(audio::TMMWaveHdr& header, bool& moreBuffers) override;

private:
    std::atomic<std::uint8_t> encoding_{0};
    std::atomic<std::uint32_t> blockAlign_{2};
    std::atomic<std::uint64_t> limit_{0};
    std::atomic<std::uint64_t> delivered_{0};
    std::atomic<bool> ended_{false};
};

// The level meter of a player: the peaks of what the output played, per channel, taken by the
// window at its own pace.
class TPlayerMeter : public audio::TMMDSPComponent {
public:
    bool PublishesInput() const override { return true; }
    void SetEnabled(bool on) { enabled_.store(on, std::memory_order_release); }
    bool Enabled() const { return enabled_.load(std::memory_order_acquire); }
    // The largest magnitudes since the last call (0 .. 32768), and back to 0.
    void TakePeaks(int& left, int& right);

    void BufferReady(audio::TMMWaveHdr& header) override;

private:
    std::atomic<bool> enabled_{true};
    std::atomic<int> left_{0}, right_{0};
};

} // namespace durnell::players
