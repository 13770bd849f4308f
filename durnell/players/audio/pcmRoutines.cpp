/*
 * Fills in PCM format headers, writes silence, scales volume and scans buffers for silence, level
 * crossings, peaks and averages. Volume and loudness are worked out on signed values around zero,
 * so the same arithmetic serves both sample widths, and 8-bit samples regain their offset of 128
 * when written back. The scans take their frame layout from one lookup by format and skip a
 * trailing partial frame. Block volume routines report clipping through their return value, while
 * the single-sample routines raise a global atomic flag, the one piece of state that outlives a
 * call.
 */
#include "durnell/players/audio/pcmRoutines.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace audio {

// Sticky: the code here sets it and leaves clearing to whoever reads it. The relaxed stores are
// enough because they publish no other data along with the flag.
std::atomic<bool> pcmClipFlag{false};

namespace {

bool is8Bit(const WAVEFORMATEX* f) {
    return f->wBitsPerSample == 8;
}
bool isStereo(const WAVEFORMATEX* f) {
    return f->nChannels == 2;
}

// Scales one centred sample and clips it to [lo, hi]; tells whether it clipped.
inline std::int32_t scaleClip(std::int32_t s, std::int32_t factor, std::int32_t lo, std::int32_t hi,
                              bool& clipped) {
    // The product is taken in 64 bits because a sample of -32768 with a factor above 65536 no
    // longer fits in 32. The shift rounds toward minus infinity, not toward zero: at factor 8192 a
    // sample of 3 becomes 1, but -3 becomes -2.
    std::int64_t v = (static_cast<std::int64_t>(s) * factor) >> 14;
    if (v < lo) {
        // The flag is raised but not reset here, so a caller can pass one variable through a whole
        // block and learn whether any sample clipped. It must start out false.
        clipped = true;
        return lo;
    }
    if (v > hi) {
        clipped = true;
        return hi;
    }
    return static_cast<std::int32_t>(v);
}

// Removes the offset before scaling and restores it afterwards, since scaling the raw byte would
// move the zero line. At factor 8192 the byte 200 becomes 72, then 36, and is stored as 164.
inline std::uint8_t scale8(std::uint8_t s, std::int32_t factor, bool& clipped) {
    return static_cast<std::uint8_t>(
        scaleClip(static_cast<std::int32_t>(s) - 128, factor, -128, 127, clipped) + 128);
}

inline void scale16(std::uint8_t* p, std::int32_t factor, bool& clipped) {
    pcmPut16(p, scaleClip(pcmGet16(p), factor, -32768, 32767, clipped));
}

// Frame layout of the searches: bytes per frame and per sample, samples tested per frame.
struct Walk {
    int frameBytes;
    int sampleBytes;
    int samplesPerFrame;
};
// Any width other than 8 gets the 16-bit layout and any channel count other than 2 the one-channel
// layout, so the format has to be checked before this is called.
Walk walkOf(const WAVEFORMATEX* f) {
    if (is8Bit(f))
        return isStereo(f) ? Walk{2, 1, 2} : Walk{1, 1, 1};
    return isStereo(f) ? Walk{4, 2, 2} : Walk{2, 2, 1};
}

// The centred value of one sample.
inline std::int32_t centred(const WAVEFORMATEX* f, const std::uint8_t* p) {
    return is8Bit(f) ? static_cast<std::int32_t>(*p) - 128 : pcmGet16(p);
}

// One channel above the level makes the whole frame loud. The comparison is strict, so a sample
// exactly at the level still counts as silence, and level 0 accepts only exact zero samples as
// silent. For 8 bits the level is measured from 128.
bool frameLoud(const WAVEFORMATEX* f, const Walk& w, const std::uint8_t* frame, std::int32_t level) {
    for (int c = 0; c < w.samplesPerFrame; ++c)
        if (std::abs(centred(f, frame + c * w.sampleBytes)) > level)
            return true;
    return false;
}

} // namespace

// ---- formats

void pcmBuildWaveHeader(WAVEFORMATEX& format, int bitsPerSample, int channels, int sampleRate) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(channels);
    format.nSamplesPerSec = static_cast<std::uint32_t>(sampleRate);
    format.wBitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    format.nBlockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    // Uses the block size stored just above, so the order matters. 16 bits, 2 channels and 44100
    // Hz give 4 bytes per frame and 176400 bytes per second.
    format.nAvgBytesPerSec = static_cast<std::uint32_t>(format.nBlockAlign) * format.nSamplesPerSec;
    format.cbSize = 0;
}

void pcmBuildWaveFormatExtensible(WAVEFORMATEXTENSIBLE& format, int bitsPerSample, int channels,
                                  int sampleRate, std::uint32_t channelMask) {
    pcmBuildWaveHeader(format.Format, bitsPerSample, channels, sampleRate);
    // The tag and the extra size must be set after the basic header is built, because that call
    // writes the plain PCM tag and a size of 0. The 22 bytes are the fields that follow the basic
    // structure: 2 for valid bits, 4 for the channel mask and 16 for the subformat GUID.
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.cbSize = 22;
    format.wValidBitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    format.dwChannelMask = channelMask;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
}

bool pcmIsValidFormat(const WAVEFORMATEX* f) {
    if (!pcmIsPCM(f))
        return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16)
        return false;
    if (f->nChannels != 1 && f->nChannels != 2 && f->nChannels != 4)
        return false;
    return f->nSamplesPerSec >= 4000 && f->nSamplesPerSec <= 100000;
}

void pcmFillSilence(const WAVEFORMATEX* f, std::uint8_t* buffer, std::int32_t bytes) {
    if (!pcmIsPCM(f) || !buffer || bytes <= 0)
        return;
    // A byte fill works for both widths, as a 16-bit zero is two zero bytes.
    std::memset(buffer, is8Bit(f) ? 128 : 0, static_cast<std::size_t>(bytes));
}

// ---- volume

bool PCMVOLUME8M(std::uint8_t* buffer, std::int32_t bytes, std::int32_t factor) {
    bool clipped = false;
    for (std::int32_t i = 0; i < bytes; ++i)
        buffer[i] = scale8(buffer[i], factor, clipped);
    return clipped;
}

bool PCMVOLUME8S(std::uint8_t* buffer, std::int32_t bytes, std::int32_t leftFactor,
                 std::int32_t rightFactor) {
    bool clipped = false;
    // The division drops an incomplete last frame, whose bytes stay unchanged. The 16-bit loops
    // below do the same.
    for (std::int32_t f = 0, n = bytes / 2; f < n; ++f) {
        buffer[2 * f] = scale8(buffer[2 * f], leftFactor, clipped);
        buffer[2 * f + 1] = scale8(buffer[2 * f + 1], rightFactor, clipped);
    }
    return clipped;
}

bool PCMVOLUME16M(std::uint8_t* buffer, std::int32_t bytes, std::int32_t factor) {
    bool clipped = false;
    for (std::int32_t i = 0, n = bytes / 2; i < n; ++i)
        scale16(buffer + 2 * i, factor, clipped);
    return clipped;
}

bool PCMVOLUME16S(std::uint8_t* buffer, std::int32_t bytes, std::int32_t leftFactor,
                  std::int32_t rightFactor) {
    bool clipped = false;
    for (std::int32_t f = 0, n = bytes / 4; f < n; ++f) {
        scale16(buffer + 4 * f, leftFactor, clipped);
        scale16(buffer + 4 * f + 2, rightFactor, clipped);
    }
    return clipped;
}

bool pcmVolume(const WAVEFORMATEX* f, std::uint8_t* buffer, std::int32_t bytes, std::int32_t leftFactor,
               std::int32_t rightFactor) {
    if (!pcmIsPCM(f) || !buffer || bytes <= 0)
        return false;
    const bool stereo = isStereo(f);
    // Unity would reproduce each sample exactly, so the buffer is left alone and nothing can clip.
    // For mono the right factor is ignored, both here and in the scaling.
    if (leftFactor == 16384 && (!stereo || rightFactor == 16384))
        return false;
    if (is8Bit(f))
        return stereo ? PCMVOLUME8S(buffer, bytes, leftFactor, rightFactor)
                      : PCMVOLUME8M(buffer, bytes, leftFactor);
    return stereo ? PCMVOLUME16S(buffer, bytes, leftFactor, rightFactor)
                  : PCMVOLUME16M(buffer, bytes, leftFactor);
}

// Expects a value already centred on zero, not a raw 8-bit sample; adding 128 back is up to the
// caller.
std::int32_t pcmSampleClip8(std::int32_t value) {
    if (value < -128 || value > 127) {
        pcmClipFlag.store(true, std::memory_order_relaxed);
        return value < -128 ? -128 : 127;
    }
    return value;
}

std::int32_t pcmSampleClip16(std::int32_t value) {
    if (value < -32768 || value > 32767) {
        pcmClipFlag.store(true, std::memory_order_relaxed);
        return value < -32768 ? -32768 : 32767;
    }
    return value;
}

std::uint8_t pcmSampleVolume8(std::uint8_t sample, std::int32_t factor) {
    bool clipped = false;
    std::uint8_t v = scale8(sample, factor, clipped);
    if (clipped)
        pcmClipFlag.store(true, std::memory_order_relaxed);
    return v;
}

std::int16_t pcmSampleVolume16(std::int16_t sample, std::int32_t factor) {
    bool clipped = false;
    std::int32_t v = scaleClip(sample, factor, -32768, 32767, clipped);
    if (clipped)
        pcmClipFlag.store(true, std::memory_order_relaxed);
    return static_cast<std::int16_t>(v);
}

// ---- searches

void pcmFindSilenceEnd(const WAVEFORMATEX* f, const std::uint8_t* buffer, std::int32_t bytes,
                       std::int32_t level, std::int32_t& position) {
    position = -1;
    if (!pcmIsPCM(f) || !buffer || bytes <= 0)
        return;
    // A negative level would make even a zero sample count as loud, so it is treated as 0.
    if (level < 0)
        level = 0;
    const Walk w = walkOf(f);
    const std::int32_t end = bytes - bytes % w.frameBytes;
    for (std::int32_t off = 0; off < end; off += w.frameBytes)
        if (frameLoud(f, w, buffer + off, level)) {
            position = off;
            return;
        }
}

void pcmFindSilenceStart(const WAVEFORMATEX* f, const std::uint8_t* buffer, std::int32_t bytes,
                         std::int32_t level, std::int32_t& position) {
    position = -1;
    if (!pcmIsPCM(f) || !buffer || bytes <= 0)
        return;
    if (level < 0)
        level = 0;
    const Walk w = walkOf(f);
    const std::int32_t end = bytes - bytes % w.frameBytes;
    for (std::int32_t off = 0; off < end; off += w.frameBytes) {
        // A loud frame discards the candidate, so what remains is the start of the silent run that
        // reaches the end of the buffer. With 4-byte frames that are quiet, loud, quiet, quiet,
        // the position goes 0, -1, 8, 8. It ends as -1 when the last whole frame is loud.
        if (frameLoud(f, w, buffer + off, level))
            position = -1;
        else if (position == -1)
            position = off;
    }
}

std::int32_t pcmFindZeroCross(const WAVEFORMATEX* f, const std::uint8_t* buffer, std::int32_t bytes,
                              std::int32_t level, std::int32_t slope, std::int32_t channel) {
    if (!pcmIsPCM(f) || !buffer || slope == tmNone || bytes <= 0)
        return -1;
    // The level is a percentage of full scale, and a falling crossing is looked for at the
    // mirrored level below zero.
    if (slope == tmDownFlank)
        level = -level;
    const bool eight = is8Bit(f);
    // For 8 bits the threshold carries the offset of 128 because raw bytes are compared with it.
    // Truncating before the offset is added keeps both directions symmetric: level 50 gives 63 +
    // 128 = 191 rising and -63 + 128 = 65 falling. For 16 bits it gives 16350 and -16350.
    const std::int32_t threshold =
        eight ? static_cast<std::int32_t>(std::trunc(level * 127.0 / 100.0)) + 128 : level * 327;
    const Walk w = walkOf(f);
    const std::int32_t frames = bytes / w.frameBytes;
    if (frames <= 2)
        return -1;
    auto sample = [&](const std::uint8_t* p) -> std::int32_t { return eight ? *p : pcmGet16(p); };
    // One side is strict and the other inclusive, so a signal that lands on the threshold is
    // reported on arrival and not again when it moves on. With a threshold of 191, the step 190 to
    // 191 counts as rising, but 191 to 192 does not.
    auto accepted = [&](std::int32_t a, std::int32_t b) {
        if (slope == tmUpFlank)
            return a < threshold && b >= threshold;
        if (slope == tmDownFlank)
            return a > threshold && b <= threshold;
        return false;
    };
    const bool stereo = w.samplesPerFrame == 2;
    // Channel 0 tests both sides, 1 the left and 2 the right; mono ignores the argument. When both
    // sides cross in the same step, the left one is returned. The result is the byte offset of the
    // sample after the crossing, so a right-channel hit points into the middle of a frame.
    const bool testLeft = !stereo || channel == 0 || channel == 1;
    const bool testRight = stereo && (channel == 0 || channel == 2);
    for (std::int32_t fr = 0; fr + 2 < frames; ++fr) {
        const std::uint8_t* here = buffer + fr * w.frameBytes;
        const std::uint8_t* next = here + w.frameBytes;
        if (testLeft && accepted(sample(here), sample(next)))
            return (fr + 1) * w.frameBytes;
        if (testRight && accepted(sample(here + w.sampleBytes), sample(next + w.sampleBytes)))
            return (fr + 1) * w.frameBytes + w.sampleBytes;
    }
    return -1;
}

void PCMFINDPEAK(const WAVEFORMATEX* f, const std::uint8_t* buffer, std::int32_t bytes,
                 std::int32_t& leftPeak, std::int32_t& rightPeak) {
    leftPeak = 0;
    rightPeak = 0;
    if (!pcmIsPCM(f) || !buffer || bytes <= 0)
        return;
    const Walk w = walkOf(f);
    const bool eight = is8Bit(f);
    // Starting below zero lets the first sample win even when it is silent, so silent 8-bit data
    // yields 128 rather than 0. The magnitude decides, but the stored sample value is returned:
    // bytes 100, 140, 20 have magnitudes 28, 12, 108 and give 20. Among equals the first one
    // stays.
    std::int32_t best[2] = {-1, -1};
    std::int32_t value[2] = {0, 0};
    const std::int32_t frames = bytes / w.frameBytes;
    for (std::int32_t fr = 0; fr < frames; ++fr)
        for (int c = 0; c < w.samplesPerFrame; ++c) {
            const std::uint8_t* p = buffer + fr * w.frameBytes + c * w.sampleBytes;
            std::int32_t mag = std::abs(centred(f, p));
            if (mag > best[c]) {
                best[c] = mag;
                value[c] = eight ? *p : pcmGet16(p);
            }
        }
    leftPeak = value[0];
    rightPeak = w.samplesPerFrame == 2 ? value[1] : value[0];
}

void PCMFINDMINMAX(const WAVEFORMATEX* f, const std::uint8_t* buffer, std::int32_t bytes, std::int32_t& a,
                   std::int32_t& b, std::int32_t& c, std::int32_t& d) {
    a = b = c = d = 0;
    if (!pcmIsPCM(f) || !buffer)
        return;
    const Walk w = walkOf(f);
    const bool eight = is8Bit(f);
    const std::int32_t top = eight ? 127 : 32767;
    std::int32_t minV[2] = {top, top}, maxV[2] = {-top, -top};
    // Frame indexes of the extremes, kept only to decide the order in which the two values are
    // returned.
    std::int32_t minAt[2] = {-1, -1}, maxAt[2] = {-1, -1};
    const std::int32_t frames = bytes > 0 ? bytes / w.frameBytes : 0;
    for (std::int32_t fr = 0; fr < frames; ++fr)
        for (int ch = 0; ch < w.samplesPerFrame; ++ch) {
            std::int32_t v = centred(f, buffer + fr * w.frameBytes + ch * w.sampleBytes);
            if (v < minV[ch]) {
                minV[ch] = v;
                minAt[ch] = fr;
            }
            if (v > maxV[ch]) {
                maxV[ch] = v;
                maxAt[ch] = fr;
            }
        }
    const std::int32_t offset = eight ? 128 : 0;
    auto pair = [&](int ch, std::int32_t& first, std::int32_t& second) {
        // The extreme that occurs first in time goes into the first result, with the minimum first
        // on a tie. The 8-bit samples 128, 200, 60 reach their maximum at frame 1 and their
        // minimum at frame 2, so the pair is 200, 60.
        if (maxAt[ch] < minAt[ch]) {
            first = maxV[ch] + offset;
            second = minV[ch] + offset;
        } else {
            first = minV[ch] + offset;
            second = maxV[ch] + offset;
        }
    };
    pair(0, a, b);
    pair(w.samplesPerFrame == 2 ? 1 : 0, c, d);
}

void pcmCalcStatistics(const WAVEFORMATEX* f, const std::uint8_t* buffer, std::int32_t bytes,
                       std::int32_t& leftMean, std::int32_t& rightMean, std::int32_t& leftDeviation,
                       std::int32_t& rightDeviation) {
    leftMean = rightMean = leftDeviation = rightDeviation = 0;
    if (!pcmIsPCM(f) || !buffer || bytes <= 0)
        return;
    const Walk w = walkOf(f);
    const std::int32_t frames = bytes / w.frameBytes;
    if (frames == 0)
        return;
    // Sums of centred values and of their squares are enough for mean and deviation in one pass.
    // Samples 10 and 20 give sums 30 and 500, so the mean is 15, the variance 250 - 225 = 25 and
    // the deviation 5. An 8-bit mean is therefore relative to 0, not 128.
    long double sum[2] = {0, 0}, squares[2] = {0, 0};
    for (std::int32_t fr = 0; fr < frames; ++fr)
        for (int c = 0; c < w.samplesPerFrame; ++c) {
            long double v = centred(f, buffer + fr * w.frameBytes + c * w.sampleBytes);
            sum[c] += v;
            squares[c] += v * v;
        }
    std::int32_t mean[2], dev[2];
    for (int c = 0; c < 2; ++c) {
        long double m = sum[c] / frames;
        long double var = squares[c] / frames - m * m;
        mean[c] = static_cast<std::int32_t>(std::lround(m));
        // Rounding can push the variance of a nearly constant signal slightly below zero; without
        // the clamp the square root would be NaN.
        dev[c] = static_cast<std::int32_t>(std::lround(std::sqrt(var > 0 ? var : 0)));
    }
    // Mono data fills only the first slot, which is then reported for both sides.
    const int r = w.samplesPerFrame == 2 ? 1 : 0;
    leftMean = mean[0];
    rightMean = mean[r];
    leftDeviation = dev[0];
    rightDeviation = dev[r];
}

void pcmSwapBytes16(std::uint8_t* buffer, std::uint32_t bytes) {
    if (!buffer)
        return;
    // Testing i + 1 rather than bytes - 1 avoids unsigned wrap-around when bytes is 0. An odd last
    // byte stays in place, and a second call restores the original order.
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
        std::uint8_t t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
}

} // namespace audio
