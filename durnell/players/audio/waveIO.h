#pragma once
// Wave file I/O: the lowest layer under the PCM readers.
//
// A control block (TWAVEIOCB) describes one stream of sample data and carries the read
// position. The stream comes from a RIFF/WAVE file on disk, from a RIFF image in memory, or
// from a raw file whose format and first-sample offset the caller gives (the Kub PCM carts).
// The layer also converts between bytes, sample frames and milliseconds, and names format tags.
//
// Routines answer 0 for success or one of the codes below, or -1 where they answer a count.
// They throw nothing of their own (std::bad_alloc passes). A memory image is given as a pointer
// and a size through its own routines; a path is never read as an address, and a path holding
// "POINTER://" or "RESOURCE://" is refused.
//
// A control block belongs to one thread at a time (the reader that plays it).

#include "durnell/players/audio/chunkIO.h"
#include "durnell/players/audio/riffChunks.h"
#include "durnell/players/audio/waveTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// ---- result codes (2, 3 and 4 come from the RIFF chunk helpers)
constexpr int WIOERR_NOERROR = 0;
constexpr int WIOERR_BADWAVE = 101;   // not a usable wave file, or an I/O buffer could not be set
constexpr int WIOERR_BADPARAM = 104;  // an argument is missing or out of range
constexpr int WIOERR_FILEERROR = 106; // the file could not be opened, positioned, read or written
constexpr int WIOERR_NOMEMORY = 107;

// ---- kinds of source (dwFlags)
constexpr std::uint32_t WIOF_FILE = 0x01;     // RIFF file on disk
constexpr std::uint32_t WIOF_RESOURCE = 0x02; // RIFF image in a program resource (none here)
constexpr std::uint32_t WIOF_MEMORY = 0x04;   // RIFF image in memory
constexpr std::uint32_t WIOF_RAW = 0x10;      // raw file

constexpr std::uint16_t WAVE_FORMAT_MPEG = 0x0050;
constexpr std::uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;

struct TWAVEIOCB {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::unique_ptr<TChunkIO> hFile; // the open source; null while the stream is closed
    MMCKINFO ckRIFF;
    MMCKINFO ckData;                      // its MMIO_DIRTY flag marks a stream that was written to
    const std::uint8_t* memory = nullptr; // a memory image (the caller's), for WIOF_MEMORY
    std::size_t memorySize = 0;
    bool created = false; // the file was created by this stream
    std::uint32_t dwFileSize = 0;
    std::uint32_t dwDataBytes = 0;
    std::uint32_t dwDataOffset = 0;
    std::uint32_t dwDataSamples = 0;
    std::uint32_t dwFirstSample = 0;
    std::uint32_t dwLastSample = 0;
    std::uint32_t dwBytesLeft = 0;
    std::uint32_t dwPosition = 0;
    std::string lpFileName;
    PDispList lpDisp;
    PInfoChunk lpInfo;
    // The sample format followed by its cbSize extra bytes (at least 18 bytes).
    std::vector<std::uint8_t> format;

    WAVEFORMATEX* wfx() { return reinterpret_cast<WAVEFORMATEX*>(format.data()); }
    const WAVEFORMATEX* wfx() const { return reinterpret_cast<const WAVEFORMATEX*>(format.data()); }
};
using PWAVEIOCB = std::unique_ptr<TWAVEIOCB>;

// ---- conversions (0 for no format or a zero rate). Rounded: the remainder half up.
// bytes * rate / byte rate, rounded.
std::int64_t wioBytesToSamples(const WAVEFORMATEX* f, std::int64_t bytes);
// frames * byte rate / rate, rounded, then up to a multiple of nBlockAlign.
std::int64_t wioSamplesToBytes(const WAVEFORMATEX* f, std::int64_t frames);
std::int64_t wioBytesPerSample(const WAVEFORMATEX* f);
std::int64_t wioBytesToTime(const WAVEFORMATEX* f, std::int64_t bytes);
std::int64_t wioSamplesToTime(const WAVEFORMATEX* f, std::int64_t frames);
std::int64_t wioTimeToSamples(const WAVEFORMATEX* f, std::int64_t ms);
std::int64_t wioTimeToBytes(const WAVEFORMATEX* f, std::int64_t ms);
// The same formulas in extended floating point, truncated (the byte forms round up to
// nBlockAlign).
std::int64_t wioBytesToSamples64(const WAVEFORMATEX* f, std::int64_t bytes);
std::int64_t wioBytesToTime64(const WAVEFORMATEX* f, std::int64_t bytes);
std::int64_t wioSamplesToBytes64(const WAVEFORMATEX* f, std::int64_t frames);
std::int64_t wioSamplesToTime64(const WAVEFORMATEX* f, std::int64_t frames);
std::int64_t wioTimeToSamples64(const WAVEFORMATEX* f, std::int64_t ms);
std::int64_t wioTimeToBytes64(const WAVEFORMATEX* f, std::int64_t ms);
// The 32-bit formulas on a control block's format.
std::int64_t wioBytesToSamplesEx(const TWAVEIOCB* p, std::int64_t bytes);
std::int64_t wioBytesToTimeEx(const TWAVEIOCB* p, std::int64_t bytes);
std::int64_t wioSamplesToBytesEx(const TWAVEIOCB* p, std::int64_t frames);
std::int64_t wioSamplesToTimeEx(const TWAVEIOCB* p, std::int64_t frames);
std::int64_t wioTimeToSamplesEx(const TWAVEIOCB* p, std::int64_t ms);
std::int64_t wioTimeToBytesEx(const TWAVEIOCB* p, std::int64_t ms);

// ---- format helpers
// 0 for no format, 18 for PCM, else 18 + cbSize.
std::uint32_t wioSizeOfWaveFormat(const WAVEFORMATEX* f);
// A copy of that many bytes (cbSize 0 for PCM); empty for no format.
std::vector<std::uint8_t> wioCopyWaveFormat(const WAVEFORMATEX* f);
void wioGetFormatName(const WAVEFORMATEX* f, std::string& text);
// "44.100 kHz, 16 Bit, Stereo" (decimal separator ".", list separator ",").
void wioGetFormat(const WAVEFORMATEX* f, std::string& text);

// ---- file helpers
// True when the path holds "POINTER://" or "RESOURCE://" (any case): such names are refused.
bool wioIsAddressName(const std::string& path);
bool wioIsWaveFile(const std::string& path, std::uint32_t flags);
bool wioFileExists(const std::string& path);
bool wioFileDelete(const std::string& path);
// Cuts the text behind its last "/" (or ":"); returns the remaining length.
std::size_t wioExtractPath(std::string& path);
bool wioGetFullPathName(std::string& path);
// Creates a new empty file with an unpredictable name ("w" and random characters) in the
// folder of path (the temporary folder when path is empty) and writes its name into path; it
// never replaces an existing file. False when no file could be made.
bool wioFileCreateTemp(std::string& path);
// Opens the source and descends into its first chunk, which must be "RIFF" of the form type.
// flags: WIOF_MEMORY reads the image given by memory/memorySize; WIOF_RESOURCE is refused
// (this program has no resources); otherwise the disk file name, read-only unless forWriting.
int wioFileOpen(std::unique_ptr<TChunkIO>& handle, MMCKINFO& chunk, std::uint32_t flags,
                std::uint32_t formType, const std::string& name, const std::uint8_t* memory = nullptr,
                std::size_t memorySize = 0, bool forWriting = false);
void wioFileClose(std::unique_ptr<TChunkIO>& handle);

// ---- control blocks
int wioReadFileInfo(PWAVEIOCB& pwio, const std::string& name, std::uint32_t formType, std::uint32_t flags,
                    const std::uint8_t* memory = nullptr, std::size_t memorySize = 0);
int wioCreateFileInfo(PWAVEIOCB& pwio, const WAVEFORMATEX* format);
int wioCopyFileInfo(TWAVEIOCB* destination, const TWAVEIOCB* source);
// A RIFF image in memory (the caller keeps it while the block lives); 106 for no data or size 0.
int wioBuildFileInfoFromMem(PWAVEIOCB& pwio, const std::uint8_t* data, std::size_t size);
// Program resources do not exist here: always 106.
int wioBuildFileInfoFromResource(PWAVEIOCB& pwio, const std::string& name);
int wioBuildFileInfoFromRAWEx(PWAVEIOCB& pwio, const std::string& path, std::uint32_t dataOffset,
                              const WAVEFORMATEX* format);
int wioBuildFileInfoFromRAW(PWAVEIOCB& pwio, const std::string& path, std::uint32_t dataOffset,
                            int bitsPerSample, int channels, int sampleRate);
int wioWriteFileInfo(PWAVEIOCB& pwio, const std::string& path);
int wioFreeFileInfo(PWAVEIOCB& pwio);

// ---- streams
int wioSetIOBufferSize(TWAVEIOCB* pwio, std::int32_t size);
int wioWaveOpen(TWAVEIOCB* pwio);
int wioWaveClose(TWAVEIOCB* pwio);
int wioWaveSetFirstSample(TWAVEIOCB* pwio, std::uint32_t frame);
int wioWaveSetLastSample(TWAVEIOCB* pwio, std::uint32_t frame);
int wioWaveSetPosition(TWAVEIOCB* pwio, std::int64_t frame);
std::int32_t wioWaveReadData(TWAVEIOCB* pwio, std::uint8_t* buffer, std::int32_t bytes);
std::int32_t wioWaveReadSamples(TWAVEIOCB* pwio, std::uint8_t* buffer, std::int32_t frames);
std::int32_t wioWaveReadDataDirect(TWAVEIOCB* pwio, std::uint8_t* buffer, std::int32_t bytes);
std::int32_t wioWaveWriteData(TWAVEIOCB* pwio, const std::uint8_t* buffer, std::int32_t bytes);
std::int32_t wioWaveWriteDataDirect(TWAVEIOCB* pwio, const std::uint8_t* buffer, std::int32_t bytes);
std::int32_t wioWaveWriteSamples(TWAVEIOCB* pwio, const std::uint8_t* buffer, std::int32_t frames);
// A whole RIFF/WAVE file into memory with a copy of its format; on failure both are empty.
int wioWaveLoadFile(const std::string& path, std::vector<std::uint8_t>& format,
                    std::vector<std::uint8_t>& data);
// A memory block as a new wave file, written under a temporary name in the target's folder and
// renamed into place; on failure the target is left as it was.
int wioWaveSaveFile(const std::string& path, const WAVEFORMATEX* format, const std::uint8_t* data,
                    std::uint32_t bytes);
int wioWaveCopyUselessChunks(TWAVEIOCB* source, TWAVEIOCB* destination);

} // namespace audio
