#pragma once
// Buffered chunk I/O: the small layer under the wave file routines. It reads and writes a disk
// file or reads a memory image through one buffer, and knows the RIFF chunk layout: descending
// into a chunk reads its header, ascending leaves it (writing its size when it was written to),
// creating a chunk writes a header whose size ascending fixes up.
//
// Positions and sizes are 64-bit inside the layer; a chunk header holds 32-bit values, and a
// chunk whose data offset does not fit them is not found. Nothing here throws except
// std::bad_alloc; results are codes (0 success) or counts (-1 failure).
//
// One object belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

constexpr std::uint32_t FOURCC_RIFF = fourCC('R', 'I', 'F', 'F');
constexpr std::uint32_t FOURCC_LIST = fourCC('L', 'I', 'S', 'T');

// One chunk as the layer describes it.
struct MMCKINFO {
    std::uint32_t ckid = 0;         // chunk id
    std::uint32_t cksize = 0;       // bytes of data (for RIFF and LIST including the type)
    std::uint32_t fccType = 0;      // form or list type of a RIFF or LIST chunk
    std::uint32_t dwDataOffset = 0; // file offset of the data (of the type for RIFF and LIST)
    std::uint32_t dwFlags = 0;      // MMIO_DIRTY: written to, its size is fixed up on ascending
};

constexpr std::uint32_t MMIO_DIRTY = 0x10000000;
// Descend: find a chunk of the given id / a RIFF chunk of the given form / a LIST of the given
// type; without a flag the next chunk at the current position is taken.
constexpr std::uint32_t MMIO_FINDCHUNK = 0x0010;
constexpr std::uint32_t MMIO_FINDRIFF = 0x0020;
constexpr std::uint32_t MMIO_FINDLIST = 0x0040;
// Create: a RIFF or LIST chunk (with its type) instead of a plain one.
constexpr std::uint32_t MMIO_CREATERIFF = 0x0020;
constexpr std::uint32_t MMIO_CREATELIST = 0x0040;

// Results of the chunk operations.
constexpr int CHUNKIO_OK = 0;
constexpr int CHUNKIO_NOTFOUND = 1;  // no (such) chunk at the position or inside the parent
constexpr int CHUNKIO_CANTSEEK = 2;  // a position could not be reached
constexpr int CHUNKIO_CANTWRITE = 3; // a header or size could not be written

class TChunkIO {
public:
    enum class Mode {
        Read,      // an existing file, read only
        ReadWrite, // an existing file, read and write
        Create     // a new file (an existing one is emptied), read and write
    };
    static constexpr std::int32_t DefaultBufferSize = 8192;

    // A disk file; null when it cannot be opened (errno tells why).
    static std::unique_ptr<TChunkIO> OpenFile(const std::string& path, Mode mode);
    // A memory image that stays the caller's and must outlive the object; read only.
    static std::unique_ptr<TChunkIO> OpenMemory(const std::uint8_t* data, std::size_t size);

    ~TChunkIO();
    TChunkIO(const TChunkIO&) = delete;
    TChunkIO& operator=(const TChunkIO&) = delete;

    // Writes what is buffered and closes; false when a write or the close failed.
    bool Close();
    bool IsMemory() const { return memory_ != nullptr; }
    bool Writable() const { return writable_; }

    // origin as for lseek (SEEK_SET, SEEK_CUR, SEEK_END). The new position, or -1 (negative
    // positions are refused). Positions past the end are allowed; reads there give nothing.
    std::int64_t Seek(std::int64_t offset, int origin);
    std::int64_t Tell() const { return pos_; }
    // Bytes in the source, including buffered writes.
    std::int64_t Size() const { return size_; }

    // Bytes read (0 at the end), or -1 when the source failed before anything came.
    std::int32_t Read(void* data, std::int32_t bytes);
    // Bytes written, or -1 (a read-only source, or a failed write).
    std::int32_t Write(const void* data, std::int32_t bytes);
    bool Flush();

    // Buffer size of a disk file (at least 1 byte); false for a bad size or a failed flush.
    // Memory images have no buffer and accept any size.
    bool SetBufferSize(std::int32_t bytes);
    std::int32_t BufferSize() const { return static_cast<std::int32_t>(buffer_.size()); }

    // Direct access for reading: the bytes that are ready at the current position (the buffer
    // is refilled when it is used up). available is 0 at the end; null when the source failed.
    // Advance moves the position over bytes that the caller took.
    const std::uint8_t* ReadView(std::int32_t& available);
    void Advance(std::int32_t bytes) { pos_ += bytes; }

    // Reads the chunk header at the current position (or, with a find flag, the first matching
    // one from there, inside parent when given) into ck; leaves the position at the chunk's
    // data (behind the type of a RIFF or LIST chunk). For the find flags ck holds the id or
    // type looked for.
    int Descend(MMCKINFO& ck, const MMCKINFO* parent, std::uint32_t flags);
    // Leaves a chunk: a dirty one gets its size (the bytes from its data offset to the current
    // position) written and a pad byte when odd; then the position goes behind the chunk.
    int Ascend(MMCKINFO& ck);
    // Writes a chunk header at the current position (id and size from ck, and the type for
    // RIFF and LIST); ck becomes dirty and the position is at its data.
    int CreateChunk(MMCKINFO& ck, std::uint32_t flags);

private:
    TChunkIO() = default;
    bool refill();
    bool writeAt(std::int64_t offset, const void* data, std::size_t bytes);

    int fd_ = -1;
    const std::uint8_t* memory_ = nullptr;
    bool writable_ = false;
    std::int64_t pos_ = 0;
    std::int64_t size_ = 0;
    // The buffer holds the bytes [bufStart_, bufStart_ + bufLen_) of the file; the part
    // [dirtyBegin_, dirtyEnd_) (file offsets) is not written yet.
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufStart_ = 0;
    std::int64_t bufLen_ = 0;
    std::int64_t dirtyBegin_ = 0;
    std::int64_t dirtyEnd_ = 0;
};

} // namespace audio
