#pragma once
// A pass-through stage of a chain with events, and the one piece of signal processing that the
// engine adds in a player's chain: the byte-order exchange of PCM plays.

#include "durnell/players/audio/MMDSPComponent.h"
#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <cstdint>

namespace audio {

// Passes buffers through unchanged; its events let the owner see or treat them. The engine
// sets OnBufferFilled to DSPBufferFilled for its players.
class TMMDSPInterface : public TMMDSPComponent {
public:
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    void Opened() override;
    void Started() override;
    void Paused() override;
    void Restarted() override;
    void Looped() override;
    void Stopped() override;
    void Closed() override;

    TNotifyEvent OnOpen, OnStart, OnPause, OnRestart, OnLooped, OnStop, OnClose;
};

// The encodings of a Kub cart, as a player's state holds them.
constexpr std::uint8_t kubEncodingPCM = 0;
constexpr std::uint8_t kubEncodingMPEG = 1;
constexpr std::uint8_t kubEncodingAptX = 2;

// The buffer-filled treatment of a player's processing stage: for a PCM play (encoding 0) the
// two bytes of every 16-bit sample are exchanged (Kub PCM comes from the reader most significant
// byte first and leaves the stage least significant byte first); MPEG and apt-X pass unchanged.
// Runs on the pulling thread: one pass over the filled bytes, nothing else.
inline void DSPBufferFilled(std::uint8_t encoding, TMMWaveHdr& header) {
    if (encoding == kubEncodingPCM)
        pcmSwapBytes16(header.lpData, std::min(header.dwBytesRecorded, header.dwBufferLength));
}

} // namespace audio
