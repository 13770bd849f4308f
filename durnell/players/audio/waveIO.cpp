/*
 * Reads, creates and streams RIFF wave files, headerless sample files and wave images in memory,
 * and converts between bytes, frames and milliseconds for a format. Work centres on a control
 * block: wioReadFileInfo, a RAW builder or wioCreateFileInfo fills it, wioWaveOpen or
 * wioWriteFileInfo attaches a file handle, the read and write calls move it along, and
 * wioWaveClose completes the headers and drops the handle. The block's frame window, position and
 * bytes left are shared by the stream calls, so each of them must keep these in step. A written
 * file has its final chunks only after wioWaveClose succeeds, and wioWaveSaveFile therefore
 * renames its temporary file last.
 */
#include "durnell/players/audio/waveIO.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

namespace {

using i128 = __int128;

// Saturates at the 64-bit limits instead of wrapping, so an oversized product stays large and
// keeps its sign.
std::int64_t clamp64(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Integer division in C++ drops the fraction towards zero; this one goes down. For -7 / 2 the
// quotient is -3 with a remainder and differing signs, so the result is -4. The rounding helpers
// below depend on that for negative values.
i128 floorDiv(i128 a, i128 b) {
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// a * b / c with the remainder rounded half up; 0 for c <= 0.
std::int64_t mulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c <= 0)
        return 0;
    // Doubling both sides adds half a divisor without a fraction, and 128 bits hold the product.
    // For 6 bytes at 44100 Hz and 176400 bytes per second the quotient is 1.5 and gives 2, while 5
    // bytes give 1.25 and so 1. A negative half goes up: -1.5 becomes -1.
    return clamp64(floorDiv(i128(a) * b * 2 + c, i128(c) * 2));
}

// a * b / c in extended floating point, truncated; 0 for c <= 0.
std::int64_t mulDivTrunc(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c <= 0)
        return 0;
    const long double v =
        std::trunc(static_cast<long double>(a) * static_cast<long double>(b) / static_cast<long double>(c));
    // The limits lie just inside the 64-bit range (about 9.223e18), because casting a floating
    // value outside that range is undefined.
    if (v >= 9.2e18L)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18L)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// An alignment of 0 or 1 returns the value unchanged, which also keeps a zero block size from
// becoming a divisor.
std::int64_t roundUpTo(std::int64_t v, std::int64_t align) {
    if (align <= 1)
        return v;
    // Rounds up by negating, flooring and negating back: 5 with alignment 4 gives floor(-5 / 4) =
    // -2, hence 8. The value is widened before it is negated, since the smallest 64-bit number has
    // no positive counterpart.
    return clamp64(-floorDiv(-i128(v), align) * align);
}

// Rounds towards minus infinity, so 7 with alignment 4 gives 4 and -1 gives -4. Callers that
// cannot use a negative result clamp before or after.
std::int64_t roundDownTo(std::int64_t v, std::int64_t align) {
    if (align <= 1)
        return v;
    return clamp64(floorDiv(v, align) * align);
}

// Narrows for the control block's 32-bit fields: a negative count becomes 0 and one that is too
// large becomes 4294967295, rather than wrapping to a plausible wrong number.
std::uint32_t to32(std::int64_t v) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::uint32_t>::max()));
}

// RIFF numbers are little-endian; assembling them byte by byte works on a host of either byte
// order and at unaligned addresses.
std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Chunk ids are exactly four characters, so the shorter names carry a trailing space that is part
// of the comparison.
constexpr std::uint32_t FOURCC_WAVE = fourCC('W', 'A', 'V', 'E');
constexpr std::uint32_t FOURCC_FMT = fourCC('f', 'm', 't', ' ');
constexpr std::uint32_t FOURCC_DATA = fourCC('d', 'a', 't', 'a');
constexpr std::uint32_t FOURCC_FACT = fourCC('f', 'a', 'c', 't');
constexpr std::uint32_t FOURCC_DISP = fourCC('D', 'I', 'S', 'P');
constexpr std::uint32_t FOURCC_INFO = fourCC('I', 'N', 'F', 'O');
constexpr std::uint32_t FOURCC_CUE = fourCC('c', 'u', 'e', ' ');
constexpr std::uint32_t FOURCC_PLST = fourCC('p', 'l', 's', 't');

// The largest format record: 18 bytes and a 16-bit count of extra bytes.
constexpr std::uint32_t maxFormatBytes = 18 + 65535;

// Decodes a "fmt " chunk's bytes into a format record of at least 18 bytes.
std::vector<std::uint8_t> decodeFormat(const std::vector<std::uint8_t>& raw) {
    // At least 18 bytes are allotted even for a 16-byte PCM chunk, because later code views this
    // buffer as a WAVEFORMATEX and reads cbSize.
    std::vector<std::uint8_t> out(std::max<std::size_t>(raw.size(), 18), 0);
    WAVEFORMATEX f;
    std::uint8_t b[18] = {};
    // A chunk shorter than 18 bytes leaves the missing fields at zero; wioReadFileInfo then
    // refuses the format if a required one is among them.
    std::copy_n(raw.begin(), std::min<std::size_t>(raw.size(), 18), b);
    f.wFormatTag = get16(b);
    f.nChannels = get16(b + 2);
    f.nSamplesPerSec = get32(b + 4);
    f.nAvgBytesPerSec = get32(b + 8);
    f.nBlockAlign = get16(b + 12);
    f.wBitsPerSample = get16(b + 14);
    f.cbSize = raw.size() >= 18 ? get16(b + 16) : 0;
    // The extra bytes that the chunk really holds.
    const std::size_t extra = raw.size() > 18 ? raw.size() - 18 : 0;
    // The declared count may exceed what was stored: a 20-byte chunk that claims 22 extra bytes is
    // cut to 2. Without this, wioCopyWaveFormat and encodeFormat would read past the end of the
    // record.
    if (f.cbSize > extra)
        f.cbSize = static_cast<std::uint16_t>(extra);
    // The extra count has no meaning for PCM, where the chunk may well end before that field.
    if (f.wFormatTag == WAVE_FORMAT_PCM)
        f.cbSize = 0;
    std::memcpy(out.data(), &f, sizeof f);
    // Bytes past the declared extra count are kept in the vector too, so its size can be larger
    // than wioSizeOfWaveFormat reports.
    if (extra > 0)
        std::copy(raw.begin() + 18, raw.end(), out.begin() + 18);
    return out;
}

// The 16 (PCM) or wioSizeOfWaveFormat bytes of a format as a "fmt " chunk holds them.
std::vector<std::uint8_t> encodeFormat(const WAVEFORMATEX* f) {
    const std::uint32_t n = f->wFormatTag == WAVE_FORMAT_PCM ? 16 : wioSizeOfWaveFormat(f);
    // The working buffer has room for cbSize at offset 16 even when only 16 bytes will be kept;
    // the resize at the end cuts it back for PCM.
    std::vector<std::uint8_t> out(std::max<std::uint32_t>(n, 18), 0);
    put16(out.data(), f->wFormatTag);
    put16(out.data() + 2, f->nChannels);
    put32(out.data() + 4, f->nSamplesPerSec);
    put32(out.data() + 8, f->nAvgBytesPerSec);
    put16(out.data() + 12, f->nBlockAlign);
    put16(out.data() + 14, f->wBitsPerSample);
    put16(out.data() + 16, f->wFormatTag == WAVE_FORMAT_PCM ? 0 : f->cbSize);
    // Reads directly behind the record, so a non-PCM format passed in must really be followed by
    // cbSize bytes.
    if (f->wFormatTag != WAVE_FORMAT_PCM && f->cbSize > 0)
        std::memcpy(out.data() + 18, reinterpret_cast<const std::uint8_t*>(f) + 18, f->cbSize);
    out.resize(n);
    return out;
}

// These four fields serve as divisors or block sizes in the conversions, and a zero in one would
// turn lengths and positions into zeros. A null format is refused as well.
bool usableFormat(const WAVEFORMATEX* f) {
    return f && f->nChannels > 0 && f->nSamplesPerSec > 0 && f->nBlockAlign > 0 && f->nAvgBytesPerSec > 0;
}

// A raw stream has no chunks: opening it skips the RIFF checks, seeking uses the data offset
// alone, and writing is refused.
bool isRaw(const TWAVEIOCB* p) {
    return (p->dwFlags & WIOF_RAW) != 0;
}

// The result ends in a slash, which wioFileCreateTemp needs: wioExtractPath would otherwise cut
// off the last folder as if it were a file name. An unset or empty TMPDIR falls back to /tmp.
std::string tempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string s = (t && *t) ? t : "/tmp";
    if (s.back() != '/')
        s += '/';
    return s;
}

} // namespace

// ---- conversions

std::int64_t wioBytesToSamples(const WAVEFORMATEX* f, std::int64_t bytes) {
    // The divisor is the byte rate, so the answer is an average for compressed formats. A zero
    // byte rate gives 0 through mulDivRound.
    return f ? mulDivRound(bytes, f->nSamplesPerSec, f->nAvgBytesPerSec) : 0;
}
std::int64_t wioSamplesToBytes(const WAVEFORMATEX* f, std::int64_t frames) {
    if (!f || f->nSamplesPerSec == 0)
        return 0;
    // The byte count is raised to a whole block because a device or decoder cannot use part of
    // one. For compressed data this can cover more frames than were asked for.
    return roundUpTo(mulDivRound(frames, f->nAvgBytesPerSec, f->nSamplesPerSec), f->nBlockAlign);
}
// For PCM this is the frame size, 176400 / 44100 = 4. For a compressed format it is usually a
// block: 5644 bytes per second at 11025 Hz is 0.51, rounded to 1 and raised to a block of 256. A
// ratio below one half rounds to 0 and stays 0.
std::int64_t wioBytesPerSample(const WAVEFORMATEX* f) {
    return wioSamplesToBytes(f, 1);
}
std::int64_t wioBytesToTime(const WAVEFORMATEX* f, std::int64_t bytes) {
    return f ? mulDivRound(bytes, 1000, f->nAvgBytesPerSec) : 0;
}
std::int64_t wioSamplesToTime(const WAVEFORMATEX* f, std::int64_t frames) {
    return f ? mulDivRound(frames, 1000, f->nSamplesPerSec) : 0;
}
std::int64_t wioTimeToSamples(const WAVEFORMATEX* f, std::int64_t ms) {
    return f && f->nSamplesPerSec ? mulDivRound(ms, f->nSamplesPerSec, 1000) : 0;
}
std::int64_t wioTimeToBytes(const WAVEFORMATEX* f, std::int64_t ms) {
    if (!f || f->nSamplesPerSec == 0)
        return 0;
    // For example 3 ms at 176400 bytes per second is 529.2, rounded to 529 and raised to 532 with
    // 4-byte blocks.
    return roundUpTo(mulDivRound(ms, f->nAvgBytesPerSec, 1000), f->nBlockAlign);
}

// The functions ending in 64 drop the fraction where their counterparts above round it: 6 bytes of
// 4-byte frames count as 1 frame here and as 2 there. Mixing the two families in one calculation
// can therefore differ by one.
std::int64_t wioBytesToSamples64(const WAVEFORMATEX* f, std::int64_t bytes) {
    return f ? mulDivTrunc(bytes, f->nSamplesPerSec, f->nAvgBytesPerSec) : 0;
}
std::int64_t wioBytesToTime64(const WAVEFORMATEX* f, std::int64_t bytes) {
    return f ? mulDivTrunc(bytes, 1000, f->nAvgBytesPerSec) : 0;
}
std::int64_t wioSamplesToBytes64(const WAVEFORMATEX* f, std::int64_t frames) {
    if (!f || f->nSamplesPerSec == 0)
        return 0;
    // Only the division is truncated; the result is still raised to a whole block, as in
    // wioSamplesToBytes.
    return roundUpTo(mulDivTrunc(frames, f->nAvgBytesPerSec, f->nSamplesPerSec), f->nBlockAlign);
}
std::int64_t wioSamplesToTime64(const WAVEFORMATEX* f, std::int64_t frames) {
    return f ? mulDivTrunc(frames, 1000, f->nSamplesPerSec) : 0;
}
std::int64_t wioTimeToSamples64(const WAVEFORMATEX* f, std::int64_t ms) {
    return f && f->nSamplesPerSec ? mulDivTrunc(ms, f->nSamplesPerSec, 1000) : 0;
}
std::int64_t wioTimeToBytes64(const WAVEFORMATEX* f, std::int64_t ms) {
    if (!f || f->nSamplesPerSec == 0)
        return 0;
    return roundUpTo(mulDivTrunc(ms, f->nAvgBytesPerSec, 1000), f->nBlockAlign);
}

// The Ex forms take the format from a control block and answer 0 for a null block, so a caller can
// ask before a file is loaded.
std::int64_t wioBytesToSamplesEx(const TWAVEIOCB* p, std::int64_t bytes) {
    return p ? wioBytesToSamples(p->wfx(), bytes) : 0;
}
std::int64_t wioBytesToTimeEx(const TWAVEIOCB* p, std::int64_t bytes) {
    return p ? wioBytesToTime(p->wfx(), bytes) : 0;
}
std::int64_t wioSamplesToBytesEx(const TWAVEIOCB* p, std::int64_t frames) {
    return p ? wioSamplesToBytes(p->wfx(), frames) : 0;
}
std::int64_t wioSamplesToTimeEx(const TWAVEIOCB* p, std::int64_t frames) {
    return p ? wioSamplesToTime(p->wfx(), frames) : 0;
}
std::int64_t wioTimeToSamplesEx(const TWAVEIOCB* p, std::int64_t ms) {
    return p ? wioTimeToSamples(p->wfx(), ms) : 0;
}
std::int64_t wioTimeToBytesEx(const TWAVEIOCB* p, std::int64_t ms) {
    return p ? wioTimeToBytes(p->wfx(), ms) : 0;
}

// ---- format helpers

std::uint32_t wioSizeOfWaveFormat(const WAVEFORMATEX* f) {
    if (!f)
        return 0;
    // PCM counts as the bare 18-byte record whatever cbSize says, since callers may leave that
    // field unset. Other tags add their extra bytes: a cbSize of 32 gives 50.
    if (f->wFormatTag == WAVE_FORMAT_PCM)
        return 18;
    return 18u + f->cbSize;
}

std::vector<std::uint8_t> wioCopyWaveFormat(const WAVEFORMATEX* f) {
    if (!f)
        return {};
    const std::uint32_t n = wioSizeOfWaveFormat(f);
    std::vector<std::uint8_t> out(n);
    // Copies the extra bytes along with the record, so the source must be backed by that many
    // bytes and not be just a bare structure.
    std::memcpy(out.data(), f, n);
    // The PCM copy holds no extra bytes, so a leftover count from the source is cleared to keep
    // the record consistent with its size.
    if (f->wFormatTag == WAVE_FORMAT_PCM)
        reinterpret_cast<WAVEFORMATEX*>(out.data())->cbSize = 0;
    return out;
}

void wioGetFormatName(const WAVEFORMATEX* f, std::string& text) {
    struct Row {
        std::uint16_t tag;
        const char* name;
    };
    // Searched from the top by tag, so the order matters only if a tag is entered twice. Two tags
    // may share a name, as 0x0030 and 0x0209 do.
    static const Row rows[] = {
        {0x0000, "Unknown"},
        {0x0001, "PCM"},
        {0x020C, "PCM 32"},
        {0x0002, "Microsoft ADPCM"},
        {0x0003, "Mediavision's ADPCM"},
        {0x0005, "IBM CVSD"},
        {0x0006, "CCITT A-Law"},
        {0x0007, "CCITT mu-Law"},
        {0x0010, "OKI ADPCM"},
        {0x0011, "IMA ADPCM"},
        {0x0012, "Mediaspace's ADPCM"},
        {0x0013, "Sierra's ADPCM"},
        {0x0014, "CCITT G.723 ADPCM"},
        {0x0015, "Digisound DIGISTD"},
        {0x0016, "Digisound DIGIFIX"},
        {0x0017, "Dialogic OKI ADPCM"},
        {0x0020, "Yamaha ADPCM"},
        {0x0021, "Sonarc"},
        {0x0022, "DSP Group's Truespeech"},
        {0x0023, "Echo SC1"},
        {0x0024, "Audiofile AF36"},
        {0x0025, "Audio Processing Technology"},
        {0x0026, "Audiofile AF10"},
        {0x0030, "Dolby AC2"},
        {0x0209, "Dolby AC2"},
        {0x0031, "GSM 6.10"},
        {0x0033, "Antex ADPCME"},
        {0x0039, "CS IMA ADPCM"},
        {0x0040, "CCITT G.721 ADPCM"},
        {0x0050, "MPEG 1"},
        {0x0055, "MPEG Layer-3"},
        {0x0200, "Creative's ADPCM"},
        {0x1001, "Olivetti's ADPCM"},
        {0x0204, "CDI-C"},
        {0x0205, "CDI-B"},
        {0x0206, "Antex-DVI-OKI ADPCME"},
        {0xFFFF, "*DEVELOPMENT ONLY TAG*"},
    };
    // Set before the search, so a null format and a tag missing from the table both yield this
    // text.
    text = "Unknown";
    if (!f)
        return;
    for (const Row& r : rows)
        if (r.tag == f->wFormatTag) {
            text = r.name;
            return;
        }
}

void wioGetFormat(const WAVEFORMATEX* f, std::string& text) {
    if (!f) {
        text = "Unknown";
        return;
    }
    // The separators of the station's Windows profile, which does not exist here: its defaults.
    const char* decimal = ".";
    const char* list = ",";
    const unsigned rate = f->nSamplesPerSec;
    const unsigned channels = f->nChannels;
    // Derived from the byte rate rather than wBitsPerSample, so compressed formats show their
    // average: 176400 * 8 / 44100 / 2 is 16. The product is taken in 64 bits because a high byte
    // rate times 8 can exceed 32, and a zero rate or channel count gives 0 instead of a division
    // by zero.
    const unsigned bits = (rate && channels)
                              ? static_cast<unsigned>(std::uint64_t{f->nAvgBytesPerSec} * 8 / rate / channels)
                              : 0;
    char buf[160];
    // The precision pads the fraction to three digits, so 8000 Hz reads 8.000 and CD audio reads
    // "44.100 kHz, 16 Bit, Stereo". From three channels on the count is printed instead of a word.
    if (channels <= 2)
        std::snprintf(buf, sizeof buf, "%u%s%.03u kHz%s %u Bit%s %s", rate / 1000, decimal, rate % 1000, list,
                      bits, list, channels == 2 ? "Stereo" : "Mono");
    else
        std::snprintf(buf, sizeof buf, "%u%s%.03u kHz%s %u Bit%s %u Channels", rate / 1000, decimal,
                      rate % 1000, list, bits, list, channels);
    text = buf;
}

// ---- file helpers

bool wioIsAddressName(const std::string& path) {
    // The prefixes are matched in either case and anywhere in the text. The functions that open
    // files refuse such names, so they do not end up as ordinary paths on disk.
    std::string up(path);
    std::transform(up.begin(), up.end(), up.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return up.find("POINTER://") != std::string::npos || up.find("RESOURCE://") != std::string::npos;
}

// Runs the full chunk scan and discards the result, so true means a usable format and a data chunk
// were found, not just a RIFF header.
bool wioIsWaveFile(const std::string& path, std::uint32_t flags) {
    PWAVEIOCB p;
    return wioReadFileInfo(p, path, FOURCC_WAVE, flags) == WIOERR_NOERROR;
}

// Only regular files count; a folder or a device node answers false. Symbolic links are followed
// by stat.
bool wioFileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool wioFileDelete(const std::string& path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

// Keeps everything up to and including the last slash or colon and returns the remaining length:
// "/tmp/a.wav" becomes "/tmp/" and 5. A bare file name becomes empty, which then means the current
// folder.
std::size_t wioExtractPath(std::string& path) {
    const std::size_t cut = path.find_last_of("/:");
    path.erase(cut == std::string::npos ? 0 : cut + 1);
    return path.size();
}

bool wioGetFullPathName(std::string&) {
    return true;
}

// The incoming path only selects the folder; on success it is replaced by the name of a new empty
// file that the caller must delete or rename. On failure it is left holding just the folder part.
bool wioFileCreateTemp(std::string& path) {
    if (path.empty())
        path = tempFolder();
    wioExtractPath(path);
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t r = (std::uint64_t{rd()} << 32) ^ rd();
        char name[40];
        std::snprintf(name, sizeof name, "w%016llx.tmp", static_cast<unsigned long long>(r));
        const std::string candidate = path + name;
        // O_EXCL makes the existence check and the creation one step, so two processes cannot end
        // up with the same file. A name already taken gives EEXIST and leads to another draw, up
        // to 100 times.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return true;
        }
        // Other errors, such as a missing folder or no permission, would recur with another name,
        // so there is no retry.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int wioFileOpen(std::unique_ptr<TChunkIO>& handle, MMCKINFO& chunk, std::uint32_t flags,
                std::uint32_t formType, const std::string& name, const std::uint8_t* memory,
                std::size_t memorySize, bool forWriting) {
    // The old handle goes first, so a failed open leaves the caller with an empty handle and not
    // the previous file.
    handle.reset();
    if (flags & WIOF_RESOURCE)
        return WIOERR_FILEERROR;
    if (flags & WIOF_MEMORY) {
        if (!memory || memorySize == 0)
            return WIOERR_FILEERROR;
        handle = TChunkIO::OpenMemory(memory, memorySize);
    } else {
        if (name.empty() || wioIsAddressName(name))
            return WIOERR_FILEERROR;
        handle = TChunkIO::OpenFile(name, forWriting ? TChunkIO::Mode::ReadWrite : TChunkIO::Mode::Read);
        if (!handle)
            return WIOERR_FILEERROR;
    }
    MMCKINFO ck;
    // The outermost chunk must be RIFF with the requested form type. The chunk output is set only
    // after this check passes, and the handle is released when it does not.
    if (handle->Descend(ck, nullptr, 0) != CHUNKIO_OK || ck.ckid != FOURCC_RIFF || ck.fccType != formType) {
        handle.reset();
        return WIOERR_FILEERROR;
    }
    chunk = ck;
    return WIOERR_NOERROR;
}

// Drops the result of Close, so code that must know whether data reached the file closes the
// handle itself, as wioWaveClose does. An empty handle is accepted.
void wioFileClose(std::unique_ptr<TChunkIO>& handle) {
    if (handle)
        handle->Close();
    handle.reset();
}

// ---- control blocks

int wioReadFileInfo(PWAVEIOCB& pwio, const std::string& name, std::uint32_t formType, std::uint32_t flags,
                    const std::uint8_t* memory, std::size_t memorySize) {
    // The block is assembled in a local and handed over at the very end, so any failure on the way
    // leaves the caller's pointer empty.
    pwio.reset();
    std::unique_ptr<TChunkIO> h;
    MMCKINFO riff;
    if (const int r = wioFileOpen(h, riff, flags, formType, name, memory, memorySize); r != WIOERR_NOERROR)
        return r;

    const std::int64_t fileSize = h->Size();
    // Offsets and sizes in the control block are 32 bits wide, so a larger file is refused rather
    // than described with wrapped numbers.
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        return WIOERR_FILEERROR;
    // A truncated file may claim more than it holds: with its data at offset 8 and a stated size
    // of 1000036 in a file of 500044 bytes, the size is cut to 500036.
    if (std::int64_t{riff.dwDataOffset} + riff.cksize > fileSize)
        riff.cksize = static_cast<std::uint32_t>(fileSize - riff.dwDataOffset);
    const std::int64_t riffEnd = std::int64_t{riff.dwDataOffset} + riff.cksize;
    // Skips the four-byte form type; the first subchunk header starts right behind it.
    if (h->Seek(std::int64_t{riff.dwDataOffset} + 4, SEEK_SET) < 0)
        return WIOERR_FILEERROR;

    auto p = std::make_unique<TWAVEIOCB>();
    RiffInitINFO(p->lpInfo);
    RiffInitDISP(p->lpDisp);

    // The sample data is taken to end where the next chunk begins, or at the end of the file when
    // nothing follows it. The size in the data header alone does not decide this.
    std::int64_t endOfData = fileSize;
    bool haveFmt = false, haveData = false, haveFact = false, previousWasData = false;
    MMCKINFO data;
    std::uint32_t dataHeaderSize = 0;
    std::vector<std::uint8_t> rawFormat;

    for (;;) {
        MMCKINFO ck;
        if (h->Descend(ck, &riff, 0) != CHUNKIO_OK)
            break;
        const std::int64_t ckEnd = std::int64_t{ck.dwDataOffset} + ck.cksize;
        // A chunk that runs past the RIFF ends the scan once format and data are known. Before
        // that it is cut only to the file size, so a file with a wrong RIFF size can still be
        // read.
        if (ckEnd > riffEnd) {
            if (haveFmt && haveData)
                break;
            if (ckEnd > fileSize)
                ck.cksize = static_cast<std::uint32_t>(fileSize - ck.dwDataOffset);
        }
        if (previousWasData) {
            // The next chunk's contents start 8 bytes after its id and size, so this is where its
            // header begins: contents at 1052 put the end of the data at 1044.
            endOfData = std::int64_t{ck.dwDataOffset} - 8;
            previousWasData = false;
        }
        bool endScan = false;
        if (ck.ckid == FOURCC_LIST && ck.fccType == FOURCC_INFO) {
            if (const int r = RiffReadINFO(h.get(), ck, p->lpInfo.get()); r != RIFFERR_NOERROR)
                return r;
        } else if (ck.ckid == FOURCC_DISP) {
            if (const int r = RiffReadDISP(h.get(), ck, p->lpDisp.get()); r != RIFFERR_NOERROR)
                return r;
        } else if (ck.ckid == FOURCC_FMT) {
            // A second format, a second fact or a second non-empty data chunk stops the scan, so
            // the first of each is the one that counts.
            if (haveFmt) {
                endScan = true;
            } else {
                // Limits the allocation when a damaged header states a huge size. Bytes beyond the
                // largest possible record are left unread and passed over by Ascend.
                const std::uint32_t n = std::min(ck.cksize, maxFormatBytes);
                rawFormat.assign(n, 0);
                if (n > 0 &&
                    h->Read(rawFormat.data(), static_cast<std::int32_t>(n)) != static_cast<std::int32_t>(n))
                    return WIOERR_FILEERROR;
                haveFmt = true;
            }
        } else if (ck.ckid == FOURCC_DATA) {
            if (haveData) {
                endScan = ck.cksize > 0;
            } else {
                // A data chunk whose header says 0 bytes (a recording that was never finished)
                // runs to the end of the RIFF chunk.
                dataHeaderSize = ck.cksize;
                if (ck.cksize == 0)
                    ck.cksize =
                        static_cast<std::uint32_t>(std::max<std::int64_t>(riffEnd - ck.dwDataOffset, 0));
                // Saved after the size was filled in, so the block's ckData covers the actual run
                // of data even when the header said 0.
                data = ck;
                haveData = true;
                previousWasData = true;
            }
        } else if (ck.ckid == FOURCC_FACT) {
            if (haveFact)
                endScan = true;
            else
                haveFact = true; // the count is replaced by the frames of the data below
        }
        if (endScan)
            break;
        if (h->Ascend(ck) != CHUNKIO_OK) {
            // Failing to step past a chunk is tolerated once the data was found, since a cut-off
            // file commonly ends inside its data.
            if (haveData)
                break;
            return WIOERR_FILEERROR;
        }
    }
    if (!haveFmt || !haveData)
        return WIOERR_BADWAVE;

    p->format = decodeFormat(rawFormat);
    WAVEFORMATEX* f = p->wfx();
    if (f->wFormatTag == WAVE_FORMAT_PCM) {
        // For PCM the block size and byte rate follow from the other fields, so the stored values
        // are replaced: 16 bits * 2 channels / 8 = 4, times 44100 = 176400. The arithmetic is done
        // in 64 bits so that the range test sees the true result before it is narrowed, and a
        // block size of 0 is caught by usableFormat.
        const std::uint64_t align = std::uint64_t{f->wBitsPerSample} * f->nChannels / 8;
        const std::uint64_t rate = align * f->nSamplesPerSec;
        if (align > 0xFFFF || rate > std::numeric_limits<std::uint32_t>::max())
            return WIOERR_BADWAVE;
        f->nBlockAlign = static_cast<std::uint16_t>(align);
        f->nAvgBytesPerSec = static_cast<std::uint32_t>(rate);
    }
    if (!usableFormat(f))
        return WIOERR_BADWAVE;

    // The pad byte behind odd data that its header sizes exactly is no sample.
    if ((dataHeaderSize & 1) && std::int64_t{data.dwDataOffset} + dataHeaderSize + 1 == endOfData)
        --endOfData;
    // Only whole blocks are kept. With data at 44 and a header size of 1001, a following chunk at
    // 1046 means one pad byte; that leaves 1001 bytes, or 1000 with 4-byte blocks.
    const std::int64_t bytes =
        roundDownTo(std::max<std::int64_t>(endOfData - data.dwDataOffset, 0), f->nBlockAlign);
    p->dwSize = static_cast<std::uint32_t>(sizeof(TWAVEIOCB) + p->format.size() - 18);
    p->dwFlags = flags;
    p->ckRIFF = riff;
    p->ckData = data;
    p->dwFileSize = static_cast<std::uint32_t>(fileSize);
    p->dwDataOffset = data.dwDataOffset;
    p->dwDataBytes = to32(bytes);
    p->dwDataSamples = to32(wioBytesToSamples(f, p->dwDataBytes));
    // The playable window is first to last with last exclusive, so initially it spans all the
    // frames. Bytes left stays 0 until wioWaveOpen sets the position.
    p->dwFirstSample = 0;
    p->dwLastSample = p->dwDataSamples;
    p->dwBytesLeft = 0;
    p->dwPosition = 0;
    if (flags & WIOF_MEMORY) {
        // Only the pointer is kept. The caller's memory must outlive the later wioWaveOpen, which
        // opens it again from here.
        p->memory = memory;
        p->memorySize = memorySize;
    } else {
        p->lpFileName = name;
    }
    // Only the description is kept; wioWaveOpen makes a new handle when samples are wanted.
    h->Close();
    pwio = std::move(p);
    return WIOERR_NOERROR;
}

// Makes a block without a file, with a private copy of the format and initialised text records. It
// is the starting point for writing: wioWriteFileInfo then gives it a file.
int wioCreateFileInfo(PWAVEIOCB& pwio, const WAVEFORMATEX* format) {
    pwio.reset();
    if (!format)
        return WIOERR_BADPARAM;
    auto p = std::make_unique<TWAVEIOCB>();
    p->format = wioCopyWaveFormat(format);
    p->dwSize = static_cast<std::uint32_t>(sizeof(TWAVEIOCB) + p->format.size() - 18);
    RiffInitINFO(p->lpInfo);
    RiffInitDISP(p->lpDisp);
    pwio = std::move(p);
    return WIOERR_NOERROR;
}

// Copies just the INFO and DISP records, not the format or the data. Both copies are attempted
// even if the first fails, and a record missing from the source leaves the destination's own in
// place.
int wioCopyFileInfo(TWAVEIOCB* destination, const TWAVEIOCB* source) {
    if (!destination || !source)
        return WIOERR_BADPARAM;
    bool ok = true;
    if (source->lpInfo)
        ok = RiffCopyInfo(destination->lpInfo, source->lpInfo.get()) && ok;
    if (source->lpDisp)
        ok = RiffCopyDISP(destination->lpDisp, source->lpDisp.get()) && ok;
    return ok ? WIOERR_NOERROR : WIOERR_BADWAVE;
}

int wioBuildFileInfoFromMem(PWAVEIOCB& pwio, const std::uint8_t* data, std::size_t size) {
    pwio.reset();
    if (!data || size == 0)
        return WIOERR_FILEERROR;
    // The empty name is not used, because the memory flag makes wioFileOpen take the image
    // instead.
    return wioReadFileInfo(pwio, std::string(), FOURCC_WAVE, WIOF_MEMORY, data, size);
}

// No resources can be opened here: the block is emptied and the caller gets the same error as for
// an unreadable file.
int wioBuildFileInfoFromResource(PWAVEIOCB& pwio, const std::string&) {
    pwio.reset();
    return WIOERR_FILEERROR;
}

int wioBuildFileInfoFromRAWEx(PWAVEIOCB& pwio, const std::string& path, std::uint32_t dataOffset,
                              const WAVEFORMATEX* format) {
    pwio.reset();
    // With no header in the file to check against, the given format must itself be complete enough
    // for the conversions.
    if (!usableFormat(format))
        return WIOERR_FILEERROR;
    PWAVEIOCB p;
    if (wioCreateFileInfo(p, format) != WIOERR_NOERROR)
        return WIOERR_FILEERROR;
    if (path.empty() || wioIsAddressName(path))
        return WIOERR_FILEERROR;
    std::unique_ptr<TChunkIO> h = TChunkIO::OpenFile(path, TChunkIO::Mode::Read);
    if (!h)
        return WIOERR_FILEERROR;
    const std::int64_t length = h->Size();
    if (length > std::numeric_limits<std::uint32_t>::max())
        return WIOERR_FILEERROR;
    p->dwFlags = WIOF_RAW;
    p->dwFileSize = static_cast<std::uint32_t>(length);
    // An offset at or behind the end of the file gives a block with no data instead of an error,
    // and the comparison keeps the subtraction from wrapping.
    p->dwDataBytes = length > dataOffset ? static_cast<std::uint32_t>(length - dataOffset) : 0;
    p->dwDataOffset = dataOffset;
    p->dwDataSamples = to32(wioBytesToSamples(p->wfx(), p->dwDataBytes));
    p->dwFirstSample = 0;
    p->dwLastSample = p->dwDataSamples;
    p->dwBytesLeft = 0;
    p->dwPosition = 0;
    p->lpFileName = path;
    h->Close();
    pwio = std::move(p);
    return WIOERR_NOERROR;
}

int wioBuildFileInfoFromRAW(PWAVEIOCB& pwio, const std::string& path, std::uint32_t dataOffset,
                            int bitsPerSample, int channels, int sampleRate) {
    WAVEFORMATEX f;
    pcmBuildWaveHeader(f, bitsPerSample, channels, sampleRate);
    // Passing the address of a local is enough, because wioCreateFileInfo copies the format into
    // the block. Values that lead to a zero field are refused there by usableFormat.
    return wioBuildFileInfoFromRAWEx(pwio, path, dataOffset, &f);
}

// Creates the file and leaves it open inside the data chunk, ready for wioWaveWriteData. The block
// must already hold a format, and wioWaveClose has to follow to close the chunks.
int wioWriteFileInfo(PWAVEIOCB& pwio, const std::string& path) {
    if (!pwio || path.empty())
        return WIOERR_BADPARAM;
    if (wioIsAddressName(path))
        return WIOERR_FILEERROR;
    std::unique_ptr<TChunkIO> h = TChunkIO::OpenFile(path, TChunkIO::Mode::Create);
    if (!h)
        return WIOERR_FILEERROR;
    // A half-written header is of no use, so each failure after creation closes and deletes the
    // file. The block is not touched until all the steps have succeeded.
    auto fail = [&] {
        h->Close();
        ::unlink(path.c_str());
        return WIOERR_FILEERROR;
    };
    MMCKINFO riff;
    riff.fccType = FOURCC_WAVE;
    if (h->CreateChunk(riff, MMIO_CREATERIFF) != CHUNKIO_OK)
        return fail();
    MMCKINFO fmt;
    fmt.ckid = FOURCC_FMT;
    const std::vector<std::uint8_t> bytes = encodeFormat(pwio->wfx());
    if (h->CreateChunk(fmt, 0) != CHUNKIO_OK ||
        h->Write(bytes.data(), static_cast<std::int32_t>(bytes.size())) !=
            static_cast<std::int32_t>(bytes.size()) ||
        h->Ascend(fmt) != CHUNKIO_OK)
        return fail();
    MMCKINFO data;
    data.ckid = FOURCC_DATA;
    if (h->CreateChunk(data, 0) != CHUNKIO_OK)
        return fail();
    // Marked at once, so that wioWaveClose completes the file even if no sample is ever written.
    data.dwFlags |= MMIO_DIRTY;
    pwio->hFile = std::move(h);
    pwio->ckRIFF = riff;
    pwio->ckData = data;
    // Replaces the earlier flags, so a block that described raw or in-memory data becomes a
    // writable file stream.
    pwio->dwFlags = WIOF_FILE;
    pwio->created = true;
    pwio->dwDataOffset = data.dwDataOffset;
    pwio->lpFileName = path;
    pwio->dwDataSamples = to32(wioBytesToSamples(pwio->wfx(), pwio->dwDataBytes));
    pwio->dwFirstSample = 0;
    pwio->dwLastSample = pwio->dwDataSamples;
    pwio->dwPosition = 0;
    pwio->dwBytesLeft = 0;
    return WIOERR_NOERROR;
}

// Closes the handle without finishing the chunks. A stream that was written to must go through
// wioWaveClose first, which is also where write errors are reported.
int wioFreeFileInfo(PWAVEIOCB& pwio) {
    if (!pwio)
        return WIOERR_BADPARAM;
    wioFileClose(pwio->hFile);
    pwio.reset();
    return WIOERR_NOERROR;
}

// ---- streams

int wioSetIOBufferSize(TWAVEIOCB* pwio, std::int32_t size) {
    if (!pwio)
        return WIOERR_BADPARAM;
    // Memory and raw streams accept the call without acting on it, so callers need not tell the
    // sources apart.
    if (pwio->dwFlags & (WIOF_MEMORY | WIOF_RESOURCE | WIOF_RAW))
        return WIOERR_NOERROR;
    if (!pwio->hFile || size < 0)
        return WIOERR_BADWAVE;
    if (size == 0)
        return WIOERR_NOERROR;
    return pwio->hFile->SetBufferSize(size) ? WIOERR_NOERROR : WIOERR_BADWAVE;
}

int wioWaveOpen(TWAVEIOCB* pwio) {
    if (!pwio)
        return WIOERR_FILEERROR;
    // A handle that is already attached is kept, and then only the position is set again.
    if (!pwio->hFile) {
        if (isRaw(pwio)) {
            if (pwio->lpFileName.empty() || wioIsAddressName(pwio->lpFileName))
                return WIOERR_FILEERROR;
            pwio->hFile = TChunkIO::OpenFile(pwio->lpFileName, TChunkIO::Mode::Read);
            if (!pwio->hFile)
                return WIOERR_FILEERROR;
        } else {
            MMCKINFO riff;
            // Uses the form type recorded when the file was described and falls back to WAVE for a
            // block that has none.
            const std::uint32_t form = pwio->ckRIFF.fccType ? pwio->ckRIFF.fccType : FOURCC_WAVE;
            if (wioFileOpen(pwio->hFile, riff, pwio->dwFlags, form, pwio->lpFileName, pwio->memory,
                            pwio->memorySize) != WIOERR_NOERROR)
                return WIOERR_FILEERROR;
        }
    }
    // Besides seeking, this computes the bytes left, without which wioWaveReadData would report
    // the end at once. If it fails the handle is closed, so no half-open stream remains.
    if (wioWaveSetPosition(pwio, pwio->dwPosition) != WIOERR_NOERROR) {
        wioFileClose(pwio->hFile);
        return WIOERR_FILEERROR;
    }
    return WIOERR_NOERROR;
}

// Completes a written file and releases the handle. Closing a block that is not open succeeds, so
// cleanup code may call it twice.
int wioWaveClose(TWAVEIOCB* pwio) {
    if (!pwio || !pwio->hFile)
        return WIOERR_NOERROR;
    int result = WIOERR_NOERROR;
    TChunkIO* h = pwio->hFile.get();
    if (!isRaw(pwio) && (pwio->ckData.dwFlags & MMIO_DIRTY)) {
        bool ok = h->Flush();
        // In an existing file that was modified, both chunk records are marked, so that stepping
        // out of them treats the data and RIFF sizes as changed.
        if (!pwio->created) {
            pwio->ckData.dwFlags |= MMIO_DIRTY;
            pwio->ckRIFF.dwFlags |= MMIO_DIRTY;
        }
        // The last write may have ended in the middle of the data after a seek back. Moving to its
        // end first makes the data chunk close there and the following chunks start behind it.
        ok = ok && h->Seek(std::int64_t{pwio->dwDataOffset} + pwio->dwDataBytes, SEEK_SET) >= 0;
        ok = ok && h->Ascend(pwio->ckData) == CHUNKIO_OK;
        // The byte count of compressed data does not give the exact length, so such files carry
        // the frame count in a fact chunk. PCM does not need one.
        if (ok && pwio->wfx()->wFormatTag != WAVE_FORMAT_PCM) {
            MMCKINFO fact;
            fact.ckid = FOURCC_FACT;
            std::uint8_t n[4];
            put32(n, pwio->dwDataSamples);
            ok =
                h->CreateChunk(fact, 0) == CHUNKIO_OK && h->Write(n, 4) == 4 && h->Ascend(fact) == CHUNKIO_OK;
        }
        if (ok && pwio->lpDisp)
            ok = RiffWriteDISP(h, pwio->lpDisp.get()) == RIFFERR_NOERROR;
        if (ok && pwio->lpInfo)
            ok = RiffWriteINFO(h, pwio->lpInfo.get()) == RIFFERR_NOERROR;
        // RIFF is left last because the fact, DISP and INFO chunks lie inside it. Once a step
        // fails the remaining ones are skipped.
        ok = ok && h->Ascend(pwio->ckRIFF) == CHUNKIO_OK;
        ok = ok && h->Flush();
        if (ok) {
            pwio->dwFileSize = to32(h->Size());
            pwio->dwLastSample = pwio->dwDataSamples;
        } else {
            result = WIOERR_FILEERROR;
        }
    }
    // Runs even after an earlier error, so the file is released in either case, and a failing
    // close is reported like a failed write.
    if (!h->Close())
        result = WIOERR_FILEERROR;
    pwio->hFile.reset();
    pwio->dwBytesLeft = 0;
    // With the position back at zero, the same block can be opened again and starts at its first
    // sample.
    pwio->dwPosition = 0;
    return result;
}

// Moves the start of the window, which must stay before its end. With a last sample of 5000 and
// 4-byte frames, a first sample of 1000 leaves 16000 bytes. The file itself is not moved;
// wioWaveSetPosition or wioWaveOpen does that.
int wioWaveSetFirstSample(TWAVEIOCB* pwio, std::uint32_t frame) {
    if (!pwio || frame >= pwio->dwLastSample)
        return WIOERR_BADPARAM;
    pwio->dwFirstSample = frame;
    pwio->dwBytesLeft = to32(wioSamplesToBytes(pwio->wfx(), std::int64_t{pwio->dwLastSample} - frame));
    return WIOERR_NOERROR;
}

// The end is exclusive, so the total frame count is allowed and means all the data. Bytes left is
// counted from the first sample, not from the current position, so a seek is needed afterwards
// here too.
int wioWaveSetLastSample(TWAVEIOCB* pwio, std::uint32_t frame) {
    if (!pwio || frame <= pwio->dwFirstSample || frame > pwio->dwDataSamples)
        return WIOERR_BADPARAM;
    pwio->dwLastSample = frame;
    pwio->dwBytesLeft = to32(wioSamplesToBytes(pwio->wfx(), std::int64_t{frame} - pwio->dwFirstSample));
    return WIOERR_NOERROR;
}

int wioWaveSetPosition(TWAVEIOCB* pwio, std::int64_t frame) {
    if (!pwio || frame < 0)
        return WIOERR_FILEERROR;
    const WAVEFORMATEX* f = pwio->wfx();
    // Frames are relative to the window's start and stop at its last frame: a window from 1000 to
    // 5000 allows 0 to 3999. An empty window gives 0.
    const std::int64_t last =
        std::max<std::int64_t>(std::int64_t{pwio->dwLastSample} - pwio->dwFirstSample - 1, 0);
    frame = std::min(frame, last);
    std::int64_t offset = wioSamplesToBytes(f, std::int64_t{pwio->dwFirstSample} + frame);
    if (pwio->hFile) {
        offset = roundDownTo(std::min<std::int64_t>(offset, pwio->dwDataBytes), f->nBlockAlign);
        TChunkIO* h = pwio->hFile.get();
        if (isRaw(pwio)) {
            if (h->Seek(std::int64_t{pwio->dwDataOffset} + offset, SEEK_SET) < 0)
                return WIOERR_FILEERROR;
        } else {
            // Steps back over the 8-byte header and enters the chunk again, which confirms that a
            // data chunk is still at the recorded offset before the position moves inside it.
            const std::int64_t head = std::int64_t{pwio->dwDataOffset} - 8;
            MMCKINFO ck;
            if (head < 0 || h->Seek(head, SEEK_SET) != head || h->Descend(ck, nullptr, 0) != CHUNKIO_OK ||
                ck.ckid != FOURCC_DATA || h->Seek(std::int64_t{pwio->dwDataOffset} + offset, SEEK_SET) < 0)
                return WIOERR_FILEERROR;
        }
        // Counts to the window's end, not to the end of the file. With 4-byte frames, a window
        // from 1000 to 5000 and frame 500, the offset is 6000 and 20000 - 6000 = 14000 bytes
        // remain.
        pwio->dwBytesLeft = to32(wioSamplesToBytes(f, pwio->dwLastSample) - offset);
    } else {
        // With no open handle the position is only recorded, and wioWaveOpen applies it later.
        offset = roundDownTo(offset, f->nBlockAlign);
    }
    // Computed back from the offset because that was moved to a block boundary. For compressed
    // data the resulting position can differ from the frame requested.
    pwio->dwPosition = to32(wioBytesToSamples(f, offset) - pwio->dwFirstSample);
    return WIOERR_NOERROR;
}

std::int32_t wioWaveReadData(TWAVEIOCB* pwio, std::uint8_t* buffer, std::int32_t bytes) {
    // The end of the window is reported as -1, the same as a stream that is not open, so a read
    // loop stops on a negative count.
    if (!pwio || !pwio->hFile || pwio->dwBytesLeft == 0)
        return -1;
    const std::int32_t want = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(bytes, pwio->dwBytesLeft), 0, std::numeric_limits<std::int32_t>::max()));
    std::int32_t got = want > 0 ? pwio->hFile->Read(buffer, want) : 0;
    if (got < 0)
        got = 0;
    // Less than requested means the file ended early or failed. Clearing the count makes the next
    // call return -1 instead of trying again.
    if (got < want)
        pwio->dwBytesLeft = 0;
    if (got > 0) {
        pwio->dwBytesLeft = pwio->dwBytesLeft > static_cast<std::uint32_t>(got) ? pwio->dwBytesLeft - got : 0;
        // Derived from what is left instead of adding up each read, so rounding errors do not
        // accumulate over many small reads.
        pwio->dwPosition = to32(std::int64_t{pwio->dwLastSample} - pwio->dwFirstSample -
                                wioBytesToSamples(pwio->wfx(), pwio->dwBytesLeft));
    }
    return got;
}

std::int32_t wioWaveReadSamples(TWAVEIOCB* pwio, std::uint8_t* buffer, std::int32_t frames) {
    if (!pwio)
        return -1;
    const std::int64_t bytes = wioSamplesToBytes(pwio->wfx(), frames);
    // The frame count can exceed what one 32-bit read can carry, so the request is capped and the
    // caller must use the returned count.
    const std::int32_t got =
        wioWaveReadData(pwio, buffer, static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX)));
    // An empty read and a failed one both become -1 here, so a caller does not see 0 as a frame
    // count.
    if (got <= 0)
        return -1;
    return static_cast<std::int32_t>(wioBytesToSamples(pwio->wfx(), got));
}

// Copies straight from the handle's own buffer instead of calling Read. At the end of the window
// it returns 0, where wioWaveReadData returns -1. Raw streams are refused.
std::int32_t wioWaveReadDataDirect(TWAVEIOCB* pwio, std::uint8_t* buffer, std::int32_t bytes) {
    if (!pwio || !pwio->hFile || isRaw(pwio))
        return -1;
    std::int64_t want =
        std::clamp<std::int64_t>(std::min<std::int64_t>(bytes, pwio->dwBytesLeft), 0, INT32_MAX);
    std::int32_t total = 0;
    while (want > 0) {
        std::int32_t available = 0;
        const std::uint8_t* view = pwio->hFile->ReadView(available);
        if (!view)
            return -1;
        if (available == 0)
            break;
        // A view may hold less than is wanted, so the loop copies what is there, advances past it
        // and asks for the next one. A view of 0 bytes means the end of the data.
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(want, available));
        std::memcpy(buffer + total, view, static_cast<std::size_t>(n));
        pwio->hFile->Advance(n);
        total += n;
        want -= n;
    }
    pwio->dwBytesLeft -= static_cast<std::uint32_t>(total);
    pwio->dwPosition = to32(std::int64_t{pwio->dwPosition} + wioBytesToSamples(pwio->wfx(), total));
    return total;
}

namespace {

// What every write leaves in the control block.
void afterWrite(TWAVEIOCB* pwio, bool keepBytesLeft) {
    const WAVEFORMATEX* f = pwio->wfx();
    pwio->ckData.dwFlags |= MMIO_DIRTY;
    // Measured from the file position rather than the bytes just written, so overwriting earlier
    // samples is not counted as growth.
    const std::int64_t written = std::max<std::int64_t>(pwio->hFile->Tell() - pwio->dwDataOffset, 0);
    pwio->dwPosition = to32(wioBytesToSamples(f, written));
    // The totals only grow. After 8000 bytes, rewriting the first 2000 with 4-byte frames sets the
    // position to 500 but keeps 8000 bytes and 2000 frames.
    pwio->dwDataBytes = std::max(pwio->dwDataBytes, to32(written));
    pwio->dwDataSamples = std::max(pwio->dwDataSamples, pwio->dwPosition);
    pwio->dwLastSample = std::max(pwio->dwLastSample, pwio->dwPosition);
    if (!keepBytesLeft)
        pwio->dwBytesLeft = to32(wioSamplesToBytes(f, std::int64_t{pwio->dwLastSample} - pwio->dwPosition));
}

std::int32_t writeData(TWAVEIOCB* pwio, const std::uint8_t* buffer, std::int32_t bytes, bool direct) {
    // An empty write counts as a failure too, so callers with nothing to write must skip the call.
    if (!pwio || !pwio->hFile || isRaw(pwio) || bytes <= 0 || !buffer)
        return -1;
    // A partial write is returned as its smaller count and still recorded in the block, so callers
    // compare the result with what they passed.
    const std::int32_t n = pwio->hFile->Write(buffer, bytes);
    if (n < 0)
        return -1;
    afterWrite(pwio, direct);
    return n;
}

} // namespace

std::int32_t wioWaveWriteData(TWAVEIOCB* pwio, const std::uint8_t* buffer, std::int32_t bytes) {
    return writeData(pwio, buffer, bytes, false);
}

// Differs from wioWaveWriteData only in leaving the block's bytes left as they were.
std::int32_t wioWaveWriteDataDirect(TWAVEIOCB* pwio, const std::uint8_t* buffer, std::int32_t bytes) {
    return writeData(pwio, buffer, bytes, true);
}

std::int32_t wioWaveWriteSamples(TWAVEIOCB* pwio, const std::uint8_t* buffer, std::int32_t frames) {
    if (!pwio)
        return -1;
    const std::int64_t bytes = wioSamplesToBytes(pwio->wfx(), frames);
    const std::int32_t n =
        wioWaveWriteData(pwio, buffer, static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX)));
    return n < 0 ? -1 : static_cast<std::int32_t>(wioBytesToSamples(pwio->wfx(), n));
}

int wioWaveLoadFile(const std::string& path, std::vector<std::uint8_t>& format,
                    std::vector<std::uint8_t>& data) {
    // Both outputs are emptied first and the format is filled in last, so after a failure neither
    // holds anything from an earlier file.
    format.clear();
    data.clear();
    PWAVEIOCB p;
    if (const int r = wioReadFileInfo(p, path, FOURCC_WAVE, WIOF_FILE); r != WIOERR_NOERROR)
        return r;
    if (wioWaveOpen(p.get()) != WIOERR_NOERROR)
        return WIOERR_FILEERROR;
    try {
        // The size comes from the file and can approach 4 GB, so running out of memory is reported
        // as a result code and not raised to the caller.
        data.resize(p->dwBytesLeft);
    } catch (const std::bad_alloc&) {
        wioWaveClose(p.get());
        return WIOERR_NOMEMORY;
    }
    const std::int32_t got = wioWaveReadData(
        p.get(), data.data(), static_cast<std::int32_t>(std::min<std::size_t>(data.size(), INT32_MAX)));
    wioWaveClose(p.get());
    // A wave file without samples also ends up here, because the read returns -1 when no bytes are
    // left.
    if (got <= 0) {
        data.clear();
        return WIOERR_FILEERROR;
    }
    // Trims the buffer to what was really read, which is less after an early end or when the data
    // exceeds the 2147483647 bytes of a single read.
    data.resize(static_cast<std::size_t>(got));
    format = wioCopyWaveFormat(p->wfx());
    return WIOERR_NOERROR;
}

int wioWaveSaveFile(const std::string& path, const WAVEFORMATEX* format, const std::uint8_t* data,
                    std::uint32_t bytes) {
    // Null data is accepted when the byte count is 0; the result is then a valid file with an
    // empty data chunk.
    if (path.empty() || !format || (bytes > 0 && !data))
        return WIOERR_BADPARAM;
    // Starting from the target's path puts the temporary file in the same folder. The rename below
    // needs that, since it cannot cross file systems.
    std::string temp = path;
    if (!wioFileCreateTemp(temp))
        return WIOERR_FILEERROR;
    PWAVEIOCB p;
    int result = wioCreateFileInfo(p, format);
    if (result == WIOERR_NOERROR)
        result = wioWriteFileInfo(p, temp);
    std::uint32_t done = 0;
    while (result == WIOERR_NOERROR && done < bytes) {
        // Pieces of 1048576 bytes keep each count within a signed 32-bit value: 2500000 bytes go
        // out as two full pieces and one of 402848.
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::uint32_t>(bytes - done, 1 << 20));
        if (wioWaveWriteData(p.get(), data + done, n) != n)
            result = WIOERR_FILEERROR;
        else
            done += static_cast<std::uint32_t>(n);
    }
    // The file is closed after a failed write as well, to release the handle, but an earlier error
    // code is kept.
    if (p && wioWaveClose(p.get()) != WIOERR_NOERROR && result == WIOERR_NOERROR)
        result = WIOERR_FILEERROR;
    // Comes after the close because only then are the chunks complete. The rename replaces an
    // existing target in one step, so another reader finds the old file or the finished new one.
    if (result == WIOERR_NOERROR && std::rename(temp.c_str(), path.c_str()) != 0)
        result = WIOERR_FILEERROR;
    // Removes the temporary file after any failure; the target has not been touched at that point.
    if (result != WIOERR_NOERROR)
        ::unlink(temp.c_str());
    return result;
}

int wioWaveCopyUselessChunks(TWAVEIOCB* source, TWAVEIOCB* destination) {
    // Both streams must already be open, since the chunks go directly from one handle to the
    // other.
    if (!source || !destination || !source->hFile || !destination->hFile)
        return WIOERR_BADPARAM;
    TChunkIO* h = source->hFile.get();
    const std::int64_t start = std::int64_t{source->ckRIFF.dwDataOffset} + 4;
    const std::int64_t riffEnd = std::int64_t{source->ckRIFF.dwDataOffset} + source->ckRIFF.cksize;
    if (h->Seek(start, SEEK_SET) < 0)
        return WIOERR_FILEERROR;
    int result = WIOERR_NOERROR;
    for (;;) {
        MMCKINFO ck;
        if (h->Descend(ck, &source->ckRIFF, 0) != CHUNKIO_OK)
            break;
        if (ck.ckid != FOURCC_CUE && ck.ckid != FOURCC_PLST)
            break;
        // A chunk reaching past the RIFF is reported as an error instead of being copied in part.
        if (std::int64_t{ck.dwDataOffset} + ck.cksize > riffEnd) {
            result = WIOERR_FILEERROR;
            break;
        }
        if (!RiffCopyChunk(h, destination->hFile.get(), ck) || h->Ascend(ck) != CHUNKIO_OK) {
            result = WIOERR_FILEERROR;
            break;
        }
    }
    // Leaves the source at its first chunk, not in its samples, and the block's position is not
    // updated. Call wioWaveSetPosition before reading samples from it again.
    if (h->Seek(start, SEEK_SET) < 0)
        return WIOERR_FILEERROR;
    return result;
}

} // namespace audio
