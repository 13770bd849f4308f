#pragma once
// The records that every audio component shares: the wave format (the 18-byte WAVEFORMATEX
// layout), its extensible form, and the buffer header that travels along a chain.
//
// These are in-memory records. Code that reads or writes them from or to a file does so field
// by field with explicit offsets, never by casting the struct over the bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace audio {

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)
// The wave format as the Windows multimedia API lays it out: 18 bytes, followed in memory by
// cbSize bytes of format-specific data (none for plain PCM).
struct WAVEFORMATEX {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::uint8_t D4[8] = {};
};

// The extensible format: a WAVEFORMATEX with cbSize 22, then these 22 bytes.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    std::uint16_t wValidBitsPerSample = 0;
    std::uint32_t dwChannelMask = 0;
    TGUID SubFormat;
};
#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

// {00000001-0000-0010-8000-00AA00389B71}: the PCM sub-format of an extensible format.
inline constexpr TGUID KSDATAFORMAT_SUBTYPE_PCM{
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Bytes of a format record including its cbSize extra bytes; 0 for none.
inline std::size_t waveFormatSize(const WAVEFORMATEX* f) {
    return f ? sizeof(WAVEFORMATEX) + f->cbSize : 0;
}

inline bool sameWaveFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b) {
    if (!a || !b)
        return a == b;
    return waveFormatSize(a) == waveFormatSize(b) && std::memcmp(a, b, waveFormatSize(a)) == 0;
}

// The loop record carried behind a buffer header: the ring buffer keeps it between its input
// and its items, and a reader that loops sets the marker.
struct TMMLoopRec {
    std::int32_t loopFlag = 0;     // non-zero: the header asks for looping
    std::int32_t loopCount = 0;    // loops still to play
    std::int32_t loopPosition = 0; // where a loop goes back to
    std::int32_t loopMarker = 0;   // -1: this buffer holds a loop point

    // At the end of the audio: counts one loop off a counted loop and tells whether to go round
    // again (an uncounted loop always does).
    bool TakeLoop() {
        if (loopCount > 0)
            --loopPosition;
        return loopCount == 0 || loopPosition >= 0;
    }
};

// One audio buffer on its way along a chain. The data belongs to whoever handed the header out
// (in a player, the wave output); components fill or treat it in place.
struct TMMWaveHdr {
    std::uint8_t* lpData = nullptr;    // the buffer
    std::uint32_t dwBufferLength = 0;  // its size in bytes
    std::uint32_t dwBytesRecorded = 0; // bytes filled
    std::uintptr_t dwUser = 0;         // a word for the owner
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
    TMMWaveHdr* lpNext = nullptr;
    std::uintptr_t reserved = 0;
    TMMLoopRec LoopRec;
};

} // namespace audio
