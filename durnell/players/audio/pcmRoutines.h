#pragma once
// Plain routines on blocks of PCM samples described by a wave format.
//
// Sample conventions: 8-bit samples are unsigned with 128 as zero; 16-bit samples are signed
// little-endian; a frame holds one sample per channel, interleaved left then right. A format
// counts as 8-bit when wBitsPerSample is 8 and as 16-bit otherwise, as stereo when nChannels is
// 2 and as mono otherwise.
//
// Volume factor: 16384 is unity gain; a sample becomes (sample * factor) >> 14 (arithmetic
// shift), clipped to -128 .. 127 (8-bit, before the 128 offset goes back on) or -32768 .. 32767.
//
// Every routine here works in place, allocates nothing and takes no lock, so the output thread
// may call any of them for every buffer. Routines that take a format do nothing for no format or
// a non-PCM one and give their "nothing" answer (0, false or -1).

#include "durnell/players/audio/waveTypes.h"

#include <atomic>
#include <cstdint>

namespace audio {

// The unit-wide clip flag: set by pcmSampleClip8/16 and pcmSampleVolume8/16 whenever they clip;
// nothing here clears it. Any thread may read or clear it.
extern std::atomic<bool> pcmClipFlag;

// ---- formats

// An 18-byte PCM format: tag 1, nBlockAlign = channels * bits / 8, nAvgBytesPerSec =
// nBlockAlign * rate, cbSize 0.
void pcmBuildWaveHeader(WAVEFORMATEX& format, int bitsPerSample, int channels, int sampleRate);
// The same as an extensible format: tag 0xFFFE, cbSize 22, valid bits = bits, the channel mask
// and the PCM sub-format.
void pcmBuildWaveFormatExtensible(WAVEFORMATEXTENSIBLE& format, int bitsPerSample, int channels,
                                  int sampleRate, std::uint32_t channelMask);
// True only for tag 1 with 8 or 16 bits, 1, 2 or 4 channels and 4000 .. 100000 Hz.
bool pcmIsValidFormat(const WAVEFORMATEX* format);
// True for tag 1 (the "PCM" test of the routines below).
inline bool pcmIsPCM(const WAVEFORMATEX* format) {
    return format && format->wFormatTag == WAVE_FORMAT_PCM;
}
// Fills with 128 for 8-bit formats, with 0 otherwise.
void pcmFillSilence(const WAVEFORMATEX* format, std::uint8_t* buffer, std::int32_t bytes);

// ---- volume

// Scales a block in place by the left and right factors (mono blocks use the left factor for
// every sample); true when any sample clipped. Nothing, and false, when the factors that apply
// are exactly 16384.
bool pcmVolume(const WAVEFORMATEX* format, std::uint8_t* buffer, std::int32_t bytes, std::int32_t leftFactor,
               std::int32_t rightFactor);
bool PCMVOLUME8M(std::uint8_t* buffer, std::int32_t bytes, std::int32_t factor);
bool PCMVOLUME8S(std::uint8_t* buffer, std::int32_t bytes, std::int32_t leftFactor, std::int32_t rightFactor);
bool PCMVOLUME16M(std::uint8_t* buffer, std::int32_t bytes, std::int32_t factor);
bool PCMVOLUME16S(std::uint8_t* buffer, std::int32_t bytes, std::int32_t leftFactor,
                  std::int32_t rightFactor);

// The value clipped to -128 .. 127 or -32768 .. 32767; sets the clip flag when it clips.
std::int32_t pcmSampleClip8(std::int32_t value);
std::int32_t pcmSampleClip16(std::int32_t value);
// One sample scaled by the factor (the 8-bit sample and result unsigned); sets the clip flag.
std::uint8_t pcmSampleVolume8(std::uint8_t sample, std::int32_t factor);
std::int16_t pcmSampleVolume16(std::int16_t sample, std::int32_t factor);

// ---- searches

// The byte offset of the first frame holding a sample whose magnitude exceeds the level (a
// negative level counts as 0), or -1 when every sample is within it or bytes <= 0.
void pcmFindSilenceEnd(const WAVEFORMATEX* format, const std::uint8_t* buffer, std::int32_t bytes,
                       std::int32_t level, std::int32_t& position);
// The byte offset of the first frame of the silent run that reaches the end of the block, or -1
// when the last frame is not silent.
void pcmFindSilenceStart(const WAVEFORMATEX* format, const std::uint8_t* buffer, std::int32_t bytes,
                         std::int32_t level, std::int32_t& position);

enum TMMTriggerSlope : std::int32_t { tmNone = 0, tmUpFlank = 1, tmDownFlank = 2 };
// The trigger point of the level meters: the byte offset of the second sample of the first pair
// of consecutive samples (of one channel) that crosses the level (a percentage) in the slope's
// direction; -1 when none. Channel 0 tests left then right at each frame of stereo data, 1 the
// left, 2 the right.
std::int32_t pcmFindZeroCross(const WAVEFORMATEX* format, const std::uint8_t* buffer, std::int32_t bytes,
                              std::int32_t level, std::int32_t slope, std::int32_t channel);

// Per channel the sample of the largest magnitude (the first of equal ones) as stored; 0 for a
// channel without samples; a mono block gives the same value in both.
void PCMFINDPEAK(const WAVEFORMATEX* format, const std::uint8_t* buffer, std::int32_t bytes,
                 std::int32_t& leftPeak, std::int32_t& rightPeak);
// Per channel the smallest and the largest sample (as stored), each pair in the order in which
// the two occur; left pair in a, b and right pair in c, d (a mono block fills both alike).
void PCMFINDMINMAX(const WAVEFORMATEX* format, const std::uint8_t* buffer, std::int32_t bytes,
                   std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d);
// Per channel the mean (DC offset) and the population standard deviation, rounded: left mean,
// right mean, left deviation, right deviation (8-bit samples counted as s - 128); all 0 for an
// empty block.
void pcmCalcStatistics(const WAVEFORMATEX* format, const std::uint8_t* buffer, std::int32_t bytes,
                       std::int32_t& leftMean, std::int32_t& rightMean, std::int32_t& leftDeviation,
                       std::int32_t& rightDeviation);

// ---- byte order

// Exchanges the two bytes of every pair from the start (a last odd byte stays): big-endian
// 16-bit samples become little-endian and back.
void pcmSwapBytes16(std::uint8_t* buffer, std::uint32_t bytes);

// Little-endian 16-bit sample access.
inline std::int16_t pcmGet16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline void pcmPut16(std::uint8_t* p, std::int32_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

} // namespace audio
