#pragma once
// Fixtures of the audio file reader tests, made by the tests themselves: a temporary folder,
// RIFF/WAVE images built field by field, Kub headers of each version, a test tone, and MP2
// files encoded with twolame.

#include "durnell/players/audio/waveTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace readertest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(id[i]));
}
inline void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

// One chunk: id, 32-bit size (the real one unless given), data, and a pad byte when odd.
inline Bytes chunk(const char* id, const Bytes& data, std::int64_t claimedSize = -1) {
    Bytes b;
    putId(b, id);
    put32(b, claimedSize >= 0 ? static_cast<std::uint32_t>(claimedSize)
                              : static_cast<std::uint32_t>(data.size()));
    append(b, data);
    if (data.size() & 1)
        b.push_back(0);
    return b;
}

// A "fmt " body: 16 bytes for PCM, 18 + extra otherwise.
inline Bytes fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                     std::uint32_t avg = 0, std::uint16_t align = 0, const Bytes& extra = {}) {
    if (align == 0)
        align = static_cast<std::uint16_t>(channels * bits / 8);
    if (avg == 0)
        avg = align * rate;
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, avg);
    put16(b, align);
    put16(b, bits);
    if (tag != 1) {
        put16(b, static_cast<std::uint16_t>(extra.size()));
        append(b, extra);
    }
    return b;
}

// "RIFF" size "WAVE" and the chunks (the real size unless given).
inline Bytes riff(const Bytes& chunks, std::int64_t claimedSize = -1) {
    Bytes b;
    putId(b, "RIFF");
    put32(b, claimedSize >= 0 ? static_cast<std::uint32_t>(claimedSize)
                              : static_cast<std::uint32_t>(chunks.size() + 4));
    putId(b, "WAVE");
    append(b, chunks);
    return b;
}

// 16-bit samples of a tone: frame f, channel c.
inline std::int16_t toneSample(std::int64_t f, int c, int rate = 48000) {
    return static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * (440 + 110 * c) * double(f) / rate));
}
inline Bytes tone16(std::int64_t frames, int channels, int rate = 48000) {
    Bytes b;
    b.reserve(static_cast<std::size_t>(frames * channels * 2));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            put16(b, static_cast<std::uint16_t>(toneSample(f, c, rate)));
    return b;
}
// A counting pattern: byte i is i mod 251 (no runs, so a misplaced byte shows).
inline Bytes pattern(std::size_t n, int seed = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i + seed) % 251);
    return b;
}

inline Bytes wavePCM(const Bytes& data, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    Bytes chunks = chunk("fmt ", fmtBody(1, channels, rate, bits));
    append(chunks, chunk("data", data));
    return riff(chunks);
}

// ---- Kub headers (the layout of the station's audio files)
enum class Kub { V12, V13, V14 };
struct KubParams {
    Kub version = Kub::V13;
    bool stereo = true;
    bool mpeg = false;             // else PCM
    std::uint8_t rateFlags = 0;    // 0 = 48 kHz, 0x08 = 44.1 kHz, 0x10 = 32 kHz
    std::uint8_t bitrateIndex = 8; // MPEG: byte 245 bits 4-7 (8 = 128 kbit/s for Layer II)
    std::uint32_t blocks = 0;
    // Bytes written into the header extension (offset within bytes 256-2047), e.g. to plant a
    // false MPEG sync.
    Bytes extension;
};
// The header bytes: 2048 for versions 1.3 and 1.4, 256 for version 1.2.
inline Bytes kubHeader(const KubParams& p) {
    const bool full = p.version != Kub::V12;
    Bytes h(full ? 2048 : 256, 0);
    const char* text = p.version == Kub::V12   ? "Digital Audio Data File Version 1.2"
                       : p.version == Kub::V13 ? "Kub File Version 1.3"
                                               : "Kub File Version 1.4";
    std::memcpy(h.data(), text, std::strlen(text));
    std::memcpy(h.data() + 37, "TEST CART", 9);
    for (int i = 0; i < 4; ++i)
        h[105 + i] = static_cast<std::uint8_t>(p.blocks >> (8 * i));
    h[109] = p.rateFlags;
    h[110] = static_cast<std::uint8_t>((p.stereo ? 0x80 : 0) | 0x40 | (p.mpeg ? 0x08 : 0));
    if (p.mpeg) {
        h[245] = static_cast<std::uint8_t>(p.bitrateIndex << 4);
        h[246] = 0x04; // Layer II
    }
    const std::uint32_t single = 0xFE7F808F;
    const std::size_t marker = p.version == Kub::V14 ? 256 + 1788 : 252;
    for (int i = 0; i < 4; ++i)
        h[marker + i] = static_cast<std::uint8_t>(single >> (8 * i));
    if (full && !p.extension.empty())
        std::memcpy(h.data() + 256, p.extension.data(), std::min<std::size_t>(p.extension.size(), 1700));
    return h;
}

// ---- files

class TempFolder {
public:
    TempFolder() {
        char t[] = "/tmp/audioreaders-XXXXXX";
        const char* d = ::mkdtemp(t);
        if (d)
            path_ = d;
    }
    ~TempFolder() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool haveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// MP2 of a tone with twolame: frames of 1152 samples at the rate, the bit rate in kbit/s, mono
// or stereo. Returns the encoded bytes (empty when twolame failed).
inline Bytes encodeMp2(const TempFolder& dir, const std::string& name, std::int64_t frames, int channels,
                       int rate, int kbps) {
    const std::string wav = dir.file(name + ".wav"), mp2 = dir.file(name + ".mp2");
    writeFile(wav, wavePCM(tone16(frames, channels, rate), static_cast<std::uint16_t>(channels),
                           static_cast<std::uint32_t>(rate), 16));
    const std::string cmd = "twolame --quiet -b " + std::to_string(kbps) +
                            (channels == 1 ? " -m m" : " -m s") + " '" + wav + "' '" + mp2 +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return {};
    return readFile(mp2);
}

// A 128-byte ID3 version 1.1 tag.
inline Bytes id3v1(const std::string& title, const std::string& artist, const std::string& album,
                   const std::string& year, const std::string& comment, std::uint8_t track,
                   std::uint8_t genre) {
    Bytes t(128, 0);
    std::memcpy(t.data(), "TAG", 3);
    auto field = [&](std::size_t at, std::size_t n, const std::string& s) {
        std::memcpy(t.data() + at, s.data(), std::min(n, s.size()));
    };
    field(3, 30, title);
    field(33, 30, artist);
    field(63, 30, album);
    field(93, 4, year);
    field(97, 28, comment);
    t[125] = 0;
    t[126] = track;
    t[127] = genre;
    return t;
}

// Pulls a reader component, a buffer of `size` bytes at a time, until it ends or for at most
// `limit` pulls, carrying the loop record from pull to pull as a ring buffer does; `pulls` gets
// the number of pulls made.
template <typename Reader>
Bytes pullAll(Reader& c, std::uint32_t size = 2048, int limit = 10000, audio::TMMLoopRec loop = {},
              int* pulls = nullptr) {
    Bytes out;
    std::vector<std::uint8_t> buf(size);
    int i = 0;
    for (; i < limit; ++i) {
        audio::TMMWaveHdr h;
        h.lpData = buf.data();
        h.dwBufferLength = size;
        h.LoopRec = loop;
        bool more = false;
        c.BufferLoad(h, more);
        loop = h.LoopRec;
        loop.loopMarker = 0;
        out.insert(out.end(), buf.begin(), buf.begin() + h.dwBytesRecorded);
        if (!more)
            break;
    }
    if (pulls)
        *pulls = i + 1;
    return out;
}

} // namespace readertest
