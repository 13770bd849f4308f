#pragma once
// PCM layout conversion (sample width, channel count, sample rate), mixing of several sources
// into one buffer, and block effects (cross-fade, pitch change, reverse).
//
// They follow the sample conventions of pcmRoutines.h (8-bit unsigned with 128 as zero, 16-bit
// signed little-endian, frames interleaved left then right, 16384 as unity factor). They work
// on the caller's buffers, allocate nothing (except pcmAllocMixPool) and keep their state in
// local variables, so a component may call them for every buffer. Input and output buffers
// must not overlap unless a routine says otherwise.

#include "durnell/players/audio/waveTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

// ---- conversion between PCM layouts

// The output bytes that PCMCONVERT yields for inBytes: input frames * output rate / input
// rate (whole frames), in output frame size; -1 for a format other than PCM with 8 or 16 bits
// and 1 or 2 channels.
std::int32_t PCMCONVERTSIZEOUTPUTDATA(const WAVEFORMATEX* outFormat, const WAVEFORMATEX* inFormat,
                                      std::int32_t inBytes);
// Converts inBytes of input into the output layout and returns the output bytes (never more
// than PCMCONVERTSIZEOUTPUTDATA gives); -1 for a format it does not handle; a byte count of 0
// or less is returned as it is.
std::int32_t PCMCONVERT(const WAVEFORMATEX* outFormat, std::uint8_t* output, const WAVEFORMATEX* inFormat,
                        const std::uint8_t* input, std::int32_t inBytes);

// A copy when the widths are equal; 16 to 8 bits: the sample / 256 (toward zero) + 128; 8 to 16
// bits: (s - 128) * 256. The output bytes; 0 for widths other than 8 and 16.
std::int32_t pcmBitsPerSampleAlign(int outBits, std::uint8_t* output, int inBits, std::int32_t bytes,
                                   const std::uint8_t* input);
// A copy when equal; mono to stereo duplicates each sample; stereo to mono adds the two signed
// values and clips (-128 .. 127 before the offset for 8 bits, -32765 .. 32765 for 16 bits).
std::int32_t pcmChannelAlign(int outChannels, std::uint8_t* output, int inChannels, std::int32_t bytes,
                             int bits, const std::uint8_t* input);
// A copy when equal; a higher rate by the whole factor n: every input frame followed by n - 1
// frames stepping linearly toward the next one (the last input frame repeated n times); a lower
// rate by the whole factor m: every m frames become their average, and the last output frame is
// a copy of the first frame of its group.
std::int32_t pcmSamplesPerSecAlign(int outRate, std::uint8_t* output, int inRate, std::int32_t bytes,
                                   int channels, int bits, const std::uint8_t* input);
// Per channel the integer average of count frames at input, into one output frame.
void pcmAvgSample8(std::uint8_t* output, const std::uint8_t* input, int count, int channels);
void pcmAvgSample16(std::uint8_t* output, const std::uint8_t* input, int count, int channels);
// n frames from the input frame toward the next input frame (step = difference / n per
// channel): the input frame itself, then n - 1 interpolated ones.
void pcmRepSample8(std::uint8_t* output, const std::uint8_t* input, int n, int channels);
void pcmRepSample16(std::uint8_t* output, const std::uint8_t* input, int n, int channels);

// ---- mixing

struct TMMMixPool {
    std::int32_t LeftVolume = 0; // factors, 16384 = unity
    std::int32_t RightVolume = 0;
    std::int32_t Reserved = 0;
    std::vector<const std::uint8_t*> Sources; // one buffer per source
};
// A zero-filled pool for n sources.
std::unique_ptr<TMMMixPool> pcmAllocMixPool(int sources);
// Mixes the pool's first `sources` buffers (bytes each, taken as stereo frames) into the output:
// per channel sums in scratch (bytes / sample size entries), scaled by the pool's factors and
// clipped. True when anything clipped; with no sources the output is silence. Non-PCM: false.
bool pcmMixIt(const WAVEFORMATEX* format, std::uint8_t* output, std::int32_t* scratch, const TMMMixPool& pool,
              int sources, std::int32_t bytes);
bool PCMMIXIT8(std::uint8_t* output, std::int32_t* scratch, const TMMMixPool& pool, int sources,
               std::int32_t bytes);
bool PCMMIXIT16(std::uint8_t* output, std::int32_t* scratch, const TMMMixPool& pool, int sources,
                std::int32_t bytes);
// The same mix with the left and the right channel written to separate buffers (bytes / 2
// each).
bool pcmMixItSplit(const WAVEFORMATEX* format, std::uint8_t* left, std::uint8_t* right, std::int32_t* scratch,
                   const TMMMixPool& pool, int sources, std::int32_t bytes);

// ---- block effects

// Reverses the order of the frames in place.
void pcmReverse(const WAVEFORMATEX* format, std::uint8_t* buffer, std::int32_t bytes);
// Linear cross-fade over n = bytes / frame size frames: frame d = ((n - d) * first + d * second)
// / n per channel, clipped (setting the clip flag).
void pcmCrossFade(const WAVEFORMATEX* format, const std::uint8_t* first, const std::uint8_t* second,
                  std::int32_t bytes, std::uint8_t* output);
// Resampling by a 16.16 step: each output frame copies the current source frame; the fraction
// grows by the step and, once above 65534, the source advances by its whole part and keeps the
// low 16 bits. Stops when the output is full or the source would run out; stores both counts
// and the fraction back; returns the output bytes.
std::int32_t pcmPitchChange(const WAVEFORMATEX* format, const std::uint8_t* source, std::uint8_t* output,
                            std::int32_t& sourceBytesLeft, std::int32_t& outputBytesLeft,
                            std::uint32_t& fraction, std::uint32_t step);
std::int32_t PCMPITCHCHANGE8M(const std::uint8_t* source, std::uint8_t* output, std::int32_t& sourceBytesLeft,
                              std::int32_t& outputBytesLeft, std::uint32_t& fraction, std::uint32_t step);
std::int32_t PCMPITCHCHANGE8S(const std::uint8_t* source, std::uint8_t* output, std::int32_t& sourceBytesLeft,
                              std::int32_t& outputBytesLeft, std::uint32_t& fraction, std::uint32_t step);
std::int32_t PCMPITCHCHANGE16M(const std::uint8_t* source, std::uint8_t* output,
                               std::int32_t& sourceBytesLeft, std::int32_t& outputBytesLeft,
                               std::uint32_t& fraction, std::uint32_t step);
std::int32_t PCMPITCHCHANGE16S(const std::uint8_t* source, std::uint8_t* output,
                               std::int32_t& sourceBytesLeft, std::int32_t& outputBytesLeft,
                               std::uint32_t& fraction, std::uint32_t step);

} // namespace audio
