#pragma once
// The converter stages between a wrapped reader and the general audio file component:
//   reader -> ADPCM converter -> PCM converter -> audio file
// The PCM converter turns PCM of one layout (8 or 16 bits, mono or stereo, any rate) into the
// layout its owner asks for (PCMCONVERT); without a target, or for input it cannot convert, it
// passes buffers through. The ADPCM converter is the place of a compressed-format decoder; none
// is built in, so it passes every format through.
//
// Formats and targets change on the main thread while the chain is stopped; BufferLoad runs on
// the pulling thread and allocates nothing (the input buffer is made when the stage opens).

#include "durnell/players/audio/MMDSPComponent.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

class TMMPCMConverter : public TMMDSPComponent {
public:
    TMMPCMConverter() = default;
    ~TMMPCMConverter() override;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    // Both formats are PCM with 8 or 16 bits and 1 or 2 channels.
    static bool CanConvert(const WAVEFORMATEX* input, const WAVEFORMATEX* output);
    // The layout to deliver; none passes the input through.
    void SetOutputFormat(const WAVEFORMATEX* format);
    const WAVEFORMATEX* GetOutputFormat() const;
    const WAVEFORMATEX* GetInputFormat() const;
    bool Converting() const { return converting_; }
    // Back to the start of a play (the converter keeps no state between buffers).
    void Reset() {}

    void ChangePWaveFormat(const WAVEFORMATEX* format) override;
    void Opened() override;
    void Closed() override;
    void BufferLoad(TMMWaveHdr& header, bool& moreBuffers) override;

private:
    void update();
    std::vector<std::uint8_t> input_, target_;
    std::vector<std::uint8_t> scratch_;
    bool converting_ = false;
};

class TMMADPCMConverter : public TMMDSPComponent {
public:
    ~TMMADPCMConverter() override;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }
    // No compressed format is decoded here.
    static bool CanConvert(const WAVEFORMATEX*) { return false; }
    void SetEnabled(bool value) { enabled_.store(value, std::memory_order_release); }
    bool GetEnabled() const { return enabled_.load(std::memory_order_acquire); }
    void Reset() {}

private:
    std::atomic<bool> enabled_{false};
};

} // namespace audio
