/*
 * Wires a chain that works by pulling: the output asks the volume stage for a buffer, the request
 * passes back to the source, and the samples return through the same stages. The source computes
 * its samples from the frame number, so no file access or decoding enters the measurement. The
 * chain only connects and configures its parts; the caller starts the output and dispatches its
 * events.
 */
#pragma once
// A player's chain for the benchmarks: a generated big-endian PCM source, the processing stage
// that swaps it, the pass-through ring buffer, the volume stage and a null output.

#include "durnell/players/audio/MMDSPInterface.h"
#include "durnell/players/audio/MMRingBuffer.h"
#include "durnell/players/audio/MMVolume.h"
#include "durnell/players/audio/MMWaveOut.h"
#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <cstdint>

namespace audiobench {

using namespace audio;

class ToneSource : public TMMDSPComponent {
public:
    ToneSource(std::int64_t frames) : frames_(frames) {
        WAVEFORMATEX f;
        pcmBuildWaveHeader(f, 16, 2, 44100);
        SetPWaveFormat(&f);
    }
    bool PublishesOutput() const override { return true; }
    void Started() override {
        TMMDSPComponent::Started();
        next_ = 0;
    }
    void BufferLoad(TMMWaveHdr& h, bool& more) override {
        // Only whole 4-byte frames are written: 2048 bytes hold 512. Past the end n is 0, giving
        // an empty buffer with more false.
        const std::int64_t n = std::min<std::int64_t>(h.dwBufferLength / 4, frames_ - next_);
        for (std::int64_t i = 0; i < n; ++i) {
            // A sawtooth from -25000 to 24999, which fits 16 bits.
            const std::int16_t s = static_cast<std::int16_t>(((next_ + i) * 97) % 50000 - 25000);
            std::uint8_t* p = h.lpData + i * 4;
            p[0] = p[2] = static_cast<std::uint8_t>(s >> 8); // big-endian, as Kub PCM
            p[1] = p[3] = static_cast<std::uint8_t>(s & 0xFF);
        }
        next_ += n;
        h.dwBytesRecorded = static_cast<std::uint32_t>(n * 4);
        more = next_ < frames_;
    }

private:
    std::int64_t frames_;
    std::int64_t next_ = 0;
};

struct Chain {
    Chain(int stream, std::int64_t frames) : source(frames) {
        dsp.OnBufferFilled = [](TMMDSPComponent*, TMMWaveHdr& h) { DSPBufferFilled(kubEncodingPCM, h); };
        vol.SetVolume(12000);
        out.SelectDevice(0, "");
        out.SetStreamIndex(stream);
        out.SetBufferSize(2048);
        out.SetNumBuffers(120);
        dsp.SetInput(&source);
        ring.SetInput(&dsp);
        vol.SetInput(&ring);
        out.SetInput(&vol);
    }
    // Members are destroyed in reverse order, so the output goes before the stages it pulls from.
    ToneSource source;
    TMMDSPInterface dsp;
    TMMRingBuffer ring;
    TMMVolume vol;
    TMMWaveOut out;
};

} // namespace audiobench
