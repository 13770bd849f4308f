/*
 * Converts PCM blocks between sample widths, channel counts and rates, mixes several blocks into
 * one, and reverses, cross-fades or re-pitches blocks. PCMCONVERT changes width, channels and rate
 * in one pass: each input frame is brought to the output layout, then stored as often as the rates
 * demand. The Align routines change one property each. The mixers share mixInto, which sums the
 * pool's sources in the caller's scratch before it scales and clips. Nothing is remembered here
 * between calls; a pitch change continues across blocks through the counters and fraction that the
 * caller passes by reference.
 */
#include "durnell/players/audio/pcmConvert.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

// The four layouts the converter handles.
struct Layout {
    int bits = 0;
    int channels = 0;
    int rate = 0;
    int frame = 0; // bytes
};

// Fills the layout only for PCM with 8 or 16 bits, one or two channels and a rate above 0; null is
// refused as well. The frame size is thus 1, 2 or 4 bytes, and the rate can be used as a divisor.
bool classify(const WAVEFORMATEX* f, Layout& l) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if ((f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || (f->nChannels != 1 && f->nChannels != 2) ||
        f->nSamplesPerSec == 0)
        return false;
    l.bits = f->wBitsPerSample;
    l.channels = f->nChannels;
    l.rate = static_cast<int>(f->nSamplesPerSec);
    l.frame = l.bits / 8 * l.channels;
    return true;
}

// 8-bit samples are stored unsigned around 128, so 128 reads as 0 and 0 as -128. put8s is the
// inverse and expects -128 to 127.
inline int get8s(const std::uint8_t* p) {
    return static_cast<int>(*p) - 128;
}
inline void put8s(std::uint8_t* p, int v) {
    *p = static_cast<std::uint8_t>(v + 128);
}

// 16 to 8 bits: the high part toward zero, plus the offset.
inline std::uint8_t narrow(int s16) {
    // Division rounds toward zero where a shift would round down: -1 gives 128, which is silence,
    // and -256 gives 127. The ends -32768 and 32767 give 0 and 255.
    return static_cast<std::uint8_t>(s16 / 256 + 128);
}
inline int widen(std::uint8_t s8) {
    // 255 becomes 32512, not 32767; narrow brings each widened value back exactly.
    return (static_cast<int>(s8) - 128) * 256;
}

// Fetches one input frame converted to the output layout: out[0] (and out[1] for stereo) in
// the output width, as stored values (8-bit unsigned, 16-bit signed).
inline void fetchFrame(const Layout& in, const std::uint8_t* p, const Layout& out, int v[2]) {
    // Channels are settled first, at the input's width, and the width is changed afterwards, so an
    // average of 16-bit input is taken at full precision.
    int a, b = 0;
    if (in.bits == 8) {
        a = p[0];
        if (in.channels == 2)
            b = p[1];
    } else {
        a = pcmGet16(p);
        if (in.channels == 2)
            b = pcmGet16(p + 2);
    }
    // Mono input goes to both sides; storeFrame ignores the second value when the output is mono.
    int left = a, right = a;
    if (in.channels == 2) {
        if (out.channels == 1) {
            // The average on offset values, carry kept: exact.
            if (in.bits == 8)
                left = (a + b) >> 1;
            else
                left = (((a + 32768) + (b + 32768)) >> 1) - 32768;
        } else {
            right = b;
        }
    }
    if (in.bits == 8 && out.bits == 16) {
        left = widen(static_cast<std::uint8_t>(left));
        right = widen(static_cast<std::uint8_t>(right));
    } else if (in.bits == 16 && out.bits == 8) {
        // From here the values are in stored form, so 8-bit results are 0 to 255 with silence at
        // 128.
        left = narrow(left);
        right = narrow(right);
    }
    v[0] = left;
    v[1] = right;
}

inline void storeFrame(const Layout& out, std::uint8_t* p, const int v[2]) {
    if (out.bits == 8) {
        p[0] = static_cast<std::uint8_t>(v[0]);
        if (out.channels == 2)
            p[1] = static_cast<std::uint8_t>(v[1]);
    } else {
        pcmPut16(p, v[0]);
        if (out.channels == 2)
            pcmPut16(p + 2, v[1]);
    }
}

} // namespace

// ---- conversion between layouts

std::int32_t PCMCONVERTSIZEOUTPUTDATA(const WAVEFORMATEX* outFormat, const WAVEFORMATEX* inFormat,
                                      std::int32_t inBytes) {
    Layout in, out;
    // -1 marks a format that cannot be converted, as distinct from 0 for empty input.
    if (!classify(inFormat, in) || !classify(outFormat, out))
        return -1;
    if (inBytes <= 0)
        return 0;
    // Bytes of an incomplete last frame are not counted. The product is formed in 64 bits, since
    // frames times rate soon passes 32.
    const std::int64_t frames = inBytes / in.frame;
    const std::int64_t outFrames = frames * out.rate / in.rate;
    // INT32_MAX - 3 is a multiple of 4, so even the capped size is a whole number of frames in
    // each layout.
    return static_cast<std::int32_t>(std::min<std::int64_t>(outFrames * out.frame, INT32_MAX - 3));
}

std::int32_t PCMCONVERT(const WAVEFORMATEX* outFormat, std::uint8_t* output, const WAVEFORMATEX* inFormat,
                        const std::uint8_t* input, std::int32_t inBytes) {
    Layout in, out;
    if (!classify(inFormat, in) || !classify(outFormat, out))
        return -1;
    // Hands back the size it was given, so a negative size returns as that negative number and not
    // as 0.
    if (inBytes <= 0)
        return inBytes;
    const std::int64_t frames = inBytes / in.frame;
    // The size routine's answer bounds what is stored.
    const std::int64_t limit = PCMCONVERTSIZEOUTPUTDATA(outFormat, inFormat, inBytes) / out.frame;
    std::int64_t stored = 0;
    int v[2];
    const std::uint8_t* p = input;
    std::uint8_t* q = output;
    if (in.rate > out.rate) {
        // Going down, the accumulator loses the output rate for each input frame, and a frame is
        // kept when it falls below 0. From 44100 to 22050 Hz it starts at 22050: frame 0 leaves 0
        // and is skipped, frame 1 leaves -22050 and is stored, and adding 44100 restores 22050. So
        // each second frame is kept, without averaging.
        std::int64_t acc = in.rate / 2;
        for (std::int64_t i = 0; i < frames && stored < limit; ++i, p += in.frame) {
            acc -= out.rate;
            if (acc < 0) {
                fetchFrame(in, p, out, v);
                storeFrame(out, q, v);
                q += out.frame;
                ++stored;
                acc += in.rate;
            }
        }
    } else {
        // Going up or at equal rates, each frame is stored once and then again while the
        // accumulator stays at 0 or above. From 22050 to 44100 Hz it starts at 22050: one repeat
        // leaves 0, the next step leaves -22050, and 44100 is added back. Each frame is thus
        // stored twice. At equal rates the first step already falls below 0, so there is no
        // repeat.
        std::int64_t acc = out.rate / 2;
        for (std::int64_t i = 0; i < frames && stored < limit; ++i, p += in.frame) {
            fetchFrame(in, p, out, v);
            storeFrame(out, q, v);
            q += out.frame;
            ++stored;
            while (stored < limit) {
                acc -= in.rate;
                if (acc < 0) {
                    acc += out.rate;
                    break;
                }
                storeFrame(out, q, v);
                q += out.frame;
                ++stored;
            }
        }
    }
    // The bytes really stored, always whole output frames.
    return static_cast<std::int32_t>(stored * out.frame);
}

std::int32_t pcmBitsPerSampleAlign(int outBits, std::uint8_t* output, int inBits, std::int32_t bytes,
                                   const std::uint8_t* input) {
    // Other widths and empty input give 0 and leave the output alone.
    if (bytes <= 0 || (outBits != 8 && outBits != 16) || (inBits != 8 && inBits != 16))
        return 0;
    if (outBits == inBits) {
        std::memmove(output, input, static_cast<std::size_t>(bytes));
        return bytes;
    }
    // Halves the size: two input bytes make one output byte, and an odd last byte is ignored.
    if (inBits == 16) {
        const std::int32_t n = bytes / 2;
        for (std::int32_t i = 0; i < n; ++i)
            output[i] = narrow(pcmGet16(input + 2 * i));
        return n;
    }
    // Doubles the size, so the output needs twice the input's bytes. The buffers must not overlap
    // here: the first sample written would already cover input byte 1.
    for (std::int32_t i = 0; i < bytes; ++i)
        pcmPut16(output + 2 * i, widen(input[i]));
    return bytes * 2;
}

std::int32_t pcmChannelAlign(int outChannels, std::uint8_t* output, int inChannels, std::int32_t bytes,
                             int bits, const std::uint8_t* input) {
    if (bytes <= 0 || (bits != 8 && bits != 16) || (outChannels != 1 && outChannels != 2) ||
        (inChannels != 1 && inChannels != 2))
        return 0;
    const int size = bits / 8;
    // memmove allows the same or an overlapping buffer when there is nothing to convert.
    if (outChannels == inChannels) {
        std::memmove(output, input, static_cast<std::size_t>(bytes));
        return bytes;
    }
    // Copies each sample to both channels by its bytes, so the output needs twice the room of the
    // input.
    if (inChannels == 1) {
        const std::int32_t n = bytes / size;
        for (std::int32_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                std::memcpy(output + (2 * i + c) * size, input + i * size, static_cast<std::size_t>(size));
        return n * 2 * size;
    }
    // Stereo becomes mono by adding the channels, not by averaging as PCMCONVERT does, so one
    // silent side leaves the other at full level.
    const std::int32_t n = bytes / (2 * size);
    for (std::int32_t i = 0; i < n; ++i) {
        if (bits == 8) {
            // Added as signed values and then limited: stored 228 and 178 are 100 + 50 = 150,
            // which is cut to 127 and stored as 255.
            const int sum = get8s(input + 2 * i) + get8s(input + 2 * i + 1);
            put8s(output + i, std::clamp(sum, -128, 127));
        } else {
            // The limit here is 32765 either way, so 20000 + 20000 is stored as 32765.
            const int sum = pcmGet16(input + 4 * i) + pcmGet16(input + 4 * i + 2);
            pcmPut16(output + 2 * i, std::clamp(sum, -32765, 32765));
        }
    }
    return n * size;
}

// Makes one output frame from count interleaved input frames, channel by channel. The mean is
// taken on the unsigned stored values and rounded down: 200 and 101 give 150. A count of 0 or less
// writes nothing.
void pcmAvgSample8(std::uint8_t* output, const std::uint8_t* input, int count, int channels) {
    if (count <= 0)
        return;
    for (int c = 0; c < channels; ++c) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += input[i * channels + c];
        output[c] = static_cast<std::uint8_t>(sum / count);
    }
}

// As for 8 bits, but on signed samples, so the mean rounds toward zero: -3 and 0 give -1. The sum
// is kept in 64 bits for large counts.
void pcmAvgSample16(std::uint8_t* output, const std::uint8_t* input, int count, int channels) {
    if (count <= 0)
        return;
    for (int c = 0; c < channels; ++c) {
        std::int64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += pcmGet16(input + 2 * (i * channels + c));
        pcmPut16(output + 2 * c, static_cast<int>(sum / count));
    }
}

// Writes n frames that move from this input frame toward the next one, so with n above 0 two input
// frames must be readable. The step is a whole number: from 100 to 110 in 4 frames it is 2, giving
// 100, 102, 104, 106.
void pcmRepSample8(std::uint8_t* output, const std::uint8_t* input, int n, int channels) {
    for (int c = 0; c < channels; ++c) {
        const int cur = input[c];
        const int step = n > 0 ? (static_cast<int>(input[channels + c]) - cur) / n : 0;
        for (int j = 0; j < n; ++j)
            output[j * channels + c] = static_cast<std::uint8_t>(cur + j * step);
    }
}

// The same line between two frames for 16-bit samples. The first frame written equals the input
// frame; the next input frame itself is left for the following call.
void pcmRepSample16(std::uint8_t* output, const std::uint8_t* input, int n, int channels) {
    for (int c = 0; c < channels; ++c) {
        const int cur = pcmGet16(input + 2 * c);
        const int step = n > 0 ? (pcmGet16(input + 2 * (channels + c)) - cur) / n : 0;
        for (int j = 0; j < n; ++j)
            pcmPut16(output + 2 * (j * channels + c), cur + j * step);
    }
}

std::int32_t pcmSamplesPerSecAlign(int outRate, std::uint8_t* output, int inRate, std::int32_t bytes,
                                   int channels, int bits, const std::uint8_t* input) {
    if (bytes <= 0 || outRate <= 0 || inRate <= 0 || channels <= 0 || (bits != 8 && bits != 16))
        return 0;
    // Equal rates copy all bytes, including an incomplete last frame, which the other paths leave
    // out.
    if (outRate == inRate) {
        std::memmove(output, input, static_cast<std::size_t>(bytes));
        return bytes;
    }
    const int frame = bits / 8 * channels;
    const std::int32_t frames = bytes / frame;
    if (frames == 0)
        return 0;
    if (outRate > inRate) {
        // Works by a whole factor, with any remainder dropped: 11025 to 44100 Hz makes 4 frames of
        // each. The output needs n times the input's whole frames.
        const int n = outRate / inRate;
        std::uint8_t* q = output;
        for (std::int32_t i = 0; i < frames; ++i, q += n * frame) {
            const std::uint8_t* p = input + i * frame;
            // The last frame has no successor to move toward, and reading one would pass the end
            // of the input, so it is repeated instead.
            if (i + 1 < frames) {
                if (bits == 8)
                    pcmRepSample8(q, p, n, channels);
                else
                    pcmRepSample16(q, p, n, channels);
            } else {
                for (int j = 0; j < n; ++j)
                    std::memcpy(q + j * frame, p, static_cast<std::size_t>(frame));
            }
        }
        return frames * n * frame;
    }
    // From 44100 to 22050 Hz, m is 2. The minimum of 1 covers ratios below 2, and input frames
    // that do not fill a last group are dropped: 7 frames give 3.
    const int m = std::max(inRate / outRate, 1);
    const std::int32_t outFrames = frames / m;
    for (std::int32_t k = 0; k < outFrames; ++k) {
        const std::uint8_t* p = input + k * m * frame;
        std::uint8_t* q = output + k * frame;
        // Each group of m frames is averaged into one, except the last, for which its first frame
        // is copied.
        if (k + 1 < outFrames) {
            if (bits == 8)
                pcmAvgSample8(q, p, m, channels);
            else
                pcmAvgSample16(q, p, m, channels);
        } else {
            std::memcpy(q, p, static_cast<std::size_t>(frame));
        }
    }
    return outFrames * frame;
}

// ---- mixing

std::unique_ptr<TMMMixPool> pcmAllocMixPool(int sources) {
    // The slots start as null, which the mixers treat as a source with nothing to add; a negative
    // count gives an empty pool.
    auto pool = std::make_unique<TMMMixPool>();
    pool->Sources.assign(static_cast<std::size_t>(std::max(sources, 0)), nullptr);
    return pool;
}

namespace {

// Sums the sources into scratch (samples as signed values), then scales and clips each sum
// with its channel's factor and stores it through put. True when anything clipped.
template <int Bits, typename Put>
bool mixInto(std::int32_t* scratch, const TMMMixPool& pool, int sources, std::int32_t bytes, Put put) {
    // The sample width is a template parameter, so the inner loops have no run-time choice of
    // format. The caller's put decides where a sample goes, which lets the interleaved and split
    // mixers share this code.
    constexpr int size = Bits / 8;
    constexpr int lo = Bits == 8 ? -128 : -32768;
    constexpr int hi = Bits == 8 ? 127 : 32767;
    const std::int32_t samples = bytes / size;
    // A count beyond the pool is cut to its size. The scratch must hold one 32-bit value for each
    // sample of the block, not for each byte.
    sources = std::min<int>(sources, static_cast<int>(pool.Sources.size()));
    std::fill(scratch, scratch + samples, 0);
    for (int s = 0; s < sources; ++s) {
        const std::uint8_t* src = pool.Sources[static_cast<std::size_t>(s)];
        if (!src)
            continue;
        for (std::int32_t i = 0; i < samples; ++i)
            scratch[i] += Bits == 8 ? get8s(src + i) : pcmGet16(src + 2 * i);
    }
    bool clipped = false;
    for (std::int32_t i = 0; i < samples; ++i) {
        // Samples at even positions take the left factor and those at odd positions the right one.
        const std::int32_t factor = (i & 1) ? pool.RightVolume : pool.LeftVolume;
        std::int64_t v = scratch[i];
        // The factor has 14 fraction bits, so 16384 is 1 and needs no work. Scaling follows the
        // summing, so two sources of 20000 at factor 8192 give 40000 / 2 = 20000 without clipping.
        // 64 bits are needed because a sum of 65536 at factor 32768 is already 2^31.
        if (factor != 16384)
            v = (v * factor) >> 14;
        if (v < lo || v > hi) {
            // The flag tells the caller that the block was too loud; the samples are limited all
            // the same.
            clipped = true;
            v = std::clamp<std::int64_t>(v, lo, hi);
        }
        put(i, static_cast<int>(v));
    }
    return clipped;
}

} // namespace

bool PCMMIXIT8(std::uint8_t* output, std::int32_t* scratch, const TMMMixPool& pool, int sources,
               std::int32_t bytes) {
    if (bytes <= 0)
        return false;
    // No sources means silence, which is 128 for unsigned 8-bit samples. The scratch is not
    // touched.
    if (sources <= 0) {
        std::memset(output, 128, static_cast<std::size_t>(bytes));
        return false;
    }
    return mixInto<8>(scratch, pool, sources, bytes, [&](std::int32_t i, int v) { put8s(output + i, v); });
}

bool PCMMIXIT16(std::uint8_t* output, std::int32_t* scratch, const TMMMixPool& pool, int sources,
                std::int32_t bytes) {
    if (bytes <= 0)
        return false;
    // Silence is 0 for signed 16-bit samples.
    if (sources <= 0) {
        std::memset(output, 0, static_cast<std::size_t>(bytes));
        return false;
    }
    return mixInto<16>(scratch, pool, sources, bytes,
                       [&](std::int32_t i, int v) { pcmPut16(output + 2 * i, v); });
}

bool pcmMixIt(const WAVEFORMATEX* format, std::uint8_t* output, std::int32_t* scratch, const TMMMixPool& pool,
              int sources, std::int32_t bytes) {
    // False here means that nothing was written, while after a mix it means that nothing clipped.
    if (!pcmIsPCM(format))
        return false;
    return format->wBitsPerSample == 8 ? PCMMIXIT8(output, scratch, pool, sources, bytes)
                                       : PCMMIXIT16(output, scratch, pool, sources, bytes);
}

bool pcmMixItSplit(const WAVEFORMATEX* format, std::uint8_t* left, std::uint8_t* right, std::int32_t* scratch,
                   const TMMMixPool& pool, int sources, std::int32_t bytes) {
    if (!pcmIsPCM(format) || bytes <= 0)
        return false;
    const bool eight = format->wBitsPerSample == 8;
    if (sources <= 0) {
        // bytes is the size of the interleaved block, so each side receives half of it.
        std::memset(left, eight ? 128 : 0, static_cast<std::size_t>(bytes / 2));
        std::memset(right, eight ? 128 : 0, static_cast<std::size_t>(bytes / 2));
        return false;
    }
    // Even positions go to the left buffer and odd ones to the right, each at half the index:
    // position 5 becomes sample 2 of the right side, which is byte 4 in 16 bits.
    if (eight)
        return mixInto<8>(scratch, pool, sources, bytes,
                          [&](std::int32_t i, int v) { put8s((i & 1 ? right : left) + i / 2, v); });
    return mixInto<16>(scratch, pool, sources, bytes,
                       [&](std::int32_t i, int v) { pcmPut16((i & 1 ? right : left) + 2 * (i / 2), v); });
}

// ---- block effects

namespace {

int frameBytes(const WAVEFORMATEX* f) {
    // 0 tells the block effects to leave their buffers alone. Any channel count above 0 is
    // accepted, unlike in classify.
    if (!pcmIsPCM(f) || (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nChannels == 0)
        return 0;
    return f->wBitsPerSample / 8 * f->nChannels;
}

} // namespace

void pcmReverse(const WAVEFORMATEX* format, std::uint8_t* buffer, std::int32_t bytes) {
    const int frame = frameBytes(format);
    if (frame == 0 || bytes <= 0)
        return;
    const std::int32_t frames = bytes / frame;
    // Swaps whole frames from both ends inward, so the channels keep their order within a frame.
    // The middle frame of an odd count stays, as do the bytes of an incomplete last one.
    for (std::int32_t a = 0, b = frames - 1; a < b; ++a, --b)
        std::swap_ranges(buffer + a * frame, buffer + (a + 1) * frame, buffer + b * frame);
}

void pcmCrossFade(const WAVEFORMATEX* format, const std::uint8_t* first, const std::uint8_t* second,
                  std::int32_t bytes, std::uint8_t* output) {
    const int frame = frameBytes(format);
    if (frame == 0 || bytes <= 0)
        return;
    const bool eight = format->wBitsPerSample == 8;
    const int channels = format->nChannels;
    // Blocks shorter than one frame give n = 0, so the loop does not run and nothing is divided by
    // it.
    const std::int64_t n = bytes / frame;
    for (std::int64_t d = 0; d < n; ++d)
        for (int c = 0; c < channels; ++c) {
            if (eight) {
                const std::int64_t at = d * channels + c;
                // The weights add up to n. With n = 4, a fade from 100 to 0 gives 100, 75, 50, 25:
                // the first frame is purely the first block, and the last still holds 1/n of it.
                // Each sample is read before its place is written, so the output may be one of the
                // two inputs.
                const std::int64_t v = ((n - d) * get8s(first + at) + d * get8s(second + at)) / n;
                put8s(output + at, pcmSampleClip8(static_cast<std::int32_t>(v)));
            } else {
                const std::int64_t at = 2 * (d * channels + c);
                const std::int64_t v = ((n - d) * pcmGet16(first + at) + d * pcmGet16(second + at)) / n;
                pcmPut16(output + at, pcmSampleClip16(static_cast<std::int32_t>(v)));
            }
        }
}

namespace {

// Copies frames while stepping through the source by a 16.16 fixed-point amount: 65536 is one
// source frame for each output frame. With 32768 and a fraction of 0, each frame is copied twice;
// with 131072 each second one is skipped. Frames are repeated or dropped, not interpolated. Both
// byte counts and the fraction are updated, so the caller can go on with the next block.
std::int32_t pitchChange(int frame, const std::uint8_t* source, std::uint8_t* output,
                         std::int32_t& sourceLeft, std::int32_t& outputLeft, std::uint32_t& fraction,
                         std::uint32_t step) {
    if (sourceLeft <= 0 || outputLeft <= 0)
        return 0;
    std::int64_t src = sourceLeft, out = outputLeft;
    // Kept in 64 bits, as the fraction plus a large step can pass 32 bits.
    std::uint64_t frac = fraction;
    std::int32_t written = 0;
    const std::uint8_t* p = source;
    // Stops when either side has less than one frame left; those bytes stay in the counts given
    // back.
    while (out >= frame && src >= frame) {
        std::memcpy(output + written, p, static_cast<std::size_t>(frame));
        written += frame;
        out -= frame;
        frac += step;
        if (frac > 65534) {
            // The upper bits are the whole frames to move on. At exactly 65535 they are 0, so the
            // position stays and the fraction is kept.
            const std::int64_t advance = static_cast<std::int64_t>(frac >> 16) * frame;
            frac &= 0xFFFF;
            // Reaching the end uses up the source. It is tested before p moves, so p never points
            // past the block.
            if (advance >= src) {
                src = 0;
                break;
            }
            src -= advance;
            p += advance;
        }
    }
    sourceLeft = static_cast<std::int32_t>(src);
    outputLeft = static_cast<std::int32_t>(out);
    fraction = static_cast<std::uint32_t>(frac);
    return written;
}

} // namespace

// These four differ only in the frame size in bytes. Stereo frames move as a unit, so the channels
// cannot drift apart.
std::int32_t PCMPITCHCHANGE8M(const std::uint8_t* s, std::uint8_t* o, std::int32_t& sl, std::int32_t& ol,
                              std::uint32_t& f, std::uint32_t step) {
    return pitchChange(1, s, o, sl, ol, f, step);
}
std::int32_t PCMPITCHCHANGE8S(const std::uint8_t* s, std::uint8_t* o, std::int32_t& sl, std::int32_t& ol,
                              std::uint32_t& f, std::uint32_t step) {
    return pitchChange(2, s, o, sl, ol, f, step);
}
std::int32_t PCMPITCHCHANGE16M(const std::uint8_t* s, std::uint8_t* o, std::int32_t& sl, std::int32_t& ol,
                               std::uint32_t& f, std::uint32_t step) {
    return pitchChange(2, s, o, sl, ol, f, step);
}
std::int32_t PCMPITCHCHANGE16S(const std::uint8_t* s, std::uint8_t* o, std::int32_t& sl, std::int32_t& ol,
                               std::uint32_t& f, std::uint32_t step) {
    return pitchChange(4, s, o, sl, ol, f, step);
}

std::int32_t pcmPitchChange(const WAVEFORMATEX* format, const std::uint8_t* source, std::uint8_t* output,
                            std::int32_t& sourceBytesLeft, std::int32_t& outputBytesLeft,
                            std::uint32_t& fraction, std::uint32_t step) {
    // Returns before the counters are touched, so a caller that loops until the source is used up
    // must treat 0 as a reason to stop.
    if (!pcmIsPCM(format))
        return 0;
    const bool eight = format->wBitsPerSample == 8;
    const bool stereo = format->nChannels == 2;
    if (eight)
        return stereo ? PCMPITCHCHANGE8S(source, output, sourceBytesLeft, outputBytesLeft, fraction, step)
                      : PCMPITCHCHANGE8M(source, output, sourceBytesLeft, outputBytesLeft, fraction, step);
    return stereo ? PCMPITCHCHANGE16S(source, output, sourceBytesLeft, outputBytesLeft, fraction, step)
                  : PCMPITCHCHANGE16M(source, output, sourceBytesLeft, outputBytesLeft, fraction, step);
}

} // namespace audio
