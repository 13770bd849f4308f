/*
 * Reads and writes RIFF-style chunks over a regular file or a borrowed block of memory. One
 * position, pos_, serves reads, writes and chunk calls alike. A file goes through a single buffer
 * that mirrors bufLen_ bytes from bufStart_, with the part not yet in the file between dirtyBegin_
 * and dirtyEnd_, so Flush must run before the buffer moves to another range. Descend or
 * CreateChunk enters a chunk and Ascend leaves it; inner chunks must be left before outer ones,
 * because Ascend takes a created chunk's size from the current position.
 */
#include "durnell/players/audio/chunkIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

namespace {

// Built byte by byte, lowest first, so the result does not depend on the host's byte order or on
// the pointer's alignment.
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// MMCKINFO keeps offsets and sizes in 32 bits, so the chunk calls refuse anything beyond this
// although pos_ itself is 64-bit.
constexpr std::int64_t maxOffset32 = std::numeric_limits<std::uint32_t>::max();

} // namespace

// Answers null on failure with errno set. Mode::Create empties an existing file; the other modes
// need the file to exist.
std::unique_ptr<TChunkIO> TChunkIO::OpenFile(const std::string& path, Mode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case Mode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Only regular files pass, because the code relies on a known size and on reads at any offset.
    // errno is set after the close, which could change it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::unique_ptr<TChunkIO> io(new TChunkIO());
    io->fd_ = fd;
    io->writable_ = mode != Mode::Read;
    io->size_ = st.st_size;
    io->buffer_.resize(DefaultBufferSize);
    return io;
}

// The data is neither copied nor freed, so it must outlive the stream. Null data gives an empty
// stream whatever the size; the static byte keeps memory_ non-null, which is how the other methods
// recognise a memory stream.
std::unique_ptr<TChunkIO> TChunkIO::OpenMemory(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<TChunkIO> io(new TChunkIO());
    static const std::uint8_t empty = 0;
    io->memory_ = data ? data : &empty;
    io->size_ = data ? static_cast<std::int64_t>(size) : 0;
    return io;
}

// The result is lost here; a writer that must know whether its last bytes reached the file calls
// Close itself.
TChunkIO::~TChunkIO() {
    Close();
}

bool TChunkIO::Close() {
    bool ok = true;
    if (fd_ >= 0) {
        // The descriptor is closed even when the flush fails, and either failure makes the answer
        // false. A second call finds nothing open and answers true.
        ok = Flush();
        if (::close(fd_) != 0)
            ok = false;
        fd_ = -1;
    }
    memory_ = nullptr;
    writable_ = false;
    return ok;
}

// Moves only the position; the buffer stays and is checked against pos_ by the next transfer.
// Positions beyond the end are allowed, while a negative or overflowing target answers -1 and
// leaves pos_ alone.
std::int64_t TChunkIO::Seek(std::int64_t offset, int origin) {
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = pos_;
    else if (origin == SEEK_END)
        base = size_;
    else if (origin != SEEK_SET)
        return -1;
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        return -1;
    pos_ = base + offset;
    return pos_;
}

// pwrite may take only part of the data, so it is repeated until all is written. A result of 0
// counts as failure, since repeating it might never end.
bool TChunkIO::writeAt(std::int64_t offset, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        ssize_t n = ::pwrite(fd_, p, bytes, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool TChunkIO::Flush() {
    if (fd_ < 0 || dirtyEnd_ <= dirtyBegin_)
        return true;
    const bool ok = writeAt(dirtyBegin_, buffer_.data() + (dirtyBegin_ - bufStart_),
                            static_cast<std::size_t>(dirtyEnd_ - dirtyBegin_));
    dirtyBegin_ = dirtyEnd_ = 0;
    return ok;
}

// Loads the buffer from pos_. Unwritten bytes go out first because they exist only in the buffer.
// bufLen_ is cleared before the read, so a failed read leaves an empty buffer and not stale bytes;
// at the end of the file it stays 0 with the answer true.
bool TChunkIO::refill() {
    if (!Flush())
        return false;
    bufStart_ = pos_;
    bufLen_ = 0;
    for (;;) {
        ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), pos_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bufLen_ = n;
        return true;
    }
}

// Answers the bytes read, fewer at the end of the data, or -1 if an error came before any byte was
// delivered. The buffer is tried first, so bytes written but not yet flushed are seen.
std::int32_t TChunkIO::Read(void* data, std::int32_t bytes) {
    if (bytes <= 0)
        return 0;
    auto* out = static_cast<std::uint8_t*>(data);
    if (memory_) {
        if (pos_ >= size_)
            return 0;
        const std::int64_t n = std::min<std::int64_t>(bytes, size_ - pos_);
        std::memcpy(out, memory_ + pos_, static_cast<std::size_t>(n));
        pos_ += n;
        return static_cast<std::int32_t>(n);
    }
    if (fd_ < 0)
        return -1;
    std::int32_t total = 0;
    while (bytes > 0) {
        if (pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) {
            const std::int64_t n = std::min<std::int64_t>(bytes, bufStart_ + bufLen_ - pos_);
            std::memcpy(out + total, buffer_.data() + (pos_ - bufStart_), static_cast<std::size_t>(n));
            pos_ += n;
            total += static_cast<std::int32_t>(n);
            bytes -= static_cast<std::int32_t>(n);
            continue;
        }
        if (pos_ >= size_)
            break;
        const std::int64_t cap = static_cast<std::int64_t>(buffer_.size());
        // Whole buffers only: with a 4096-byte buffer, a miss on a request for 10000 bytes that
        // the file can supply reads 8192 directly and the last 1808 through the buffer.
        const std::int64_t want = std::min<std::int64_t>(bytes, size_ - pos_) / cap * cap;
        if (want > 0) {
            // A large request goes straight into the caller's memory.
            if (!Flush())
                return total > 0 ? total : -1;
            ssize_t n;
            do
                n = ::pread(fd_, out + total, static_cast<std::size_t>(want), pos_);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return total > 0 ? total : -1;
            if (n == 0)
                break;
            pos_ += n;
            total += static_cast<std::int32_t>(n);
            bytes -= static_cast<std::int32_t>(n);
            continue;
        }
        if (!refill())
            return total > 0 ? total : -1;
        if (bufLen_ == 0)
            break;
    }
    return total;
}

// Answers the bytes accepted, or -1 if none were. Accepted bytes may still sit in the buffer, so a
// disk error can show only at a later Flush or Close.
std::int32_t TChunkIO::Write(const void* data, std::int32_t bytes) {
    if (!writable_ || fd_ < 0 || bytes < 0)
        return -1;
    const auto* in = static_cast<const std::uint8_t*>(data);
    const std::int64_t cap = static_cast<std::int64_t>(buffer_.size());
    std::int32_t total = 0;
    while (bytes > 0) {
        if (bytes >= cap) {
            // A large request goes straight to the file, in whole buffers; the buffer no longer
            // describes that part of the file.
            if (!Flush())
                return total > 0 ? total : -1;
            const std::int64_t n = bytes / cap * cap;
            if (!writeAt(pos_, in + total, static_cast<std::size_t>(n)))
                return total > 0 ? total : -1;
            pos_ += n;
            size_ = std::max(size_, pos_);
            bufStart_ = pos_;
            bufLen_ = 0;
            total += static_cast<std::int32_t>(n);
            bytes -= static_cast<std::int32_t>(n);
            continue;
        }
        // The buffer takes the bytes when they continue (or overwrite) its contents.
        if (!(pos_ >= bufStart_ && pos_ <= bufStart_ + bufLen_ && pos_ < bufStart_ + cap)) {
            if (!Flush())
                return total > 0 ? total : -1;
            bufStart_ = pos_;
            bufLen_ = 0;
        }
        // The test above guarantees that at is below cap, so n is at least 1 and the loop
        // advances.
        const std::int64_t at = pos_ - bufStart_;
        const std::int64_t n = std::min<std::int64_t>(bytes, cap - at);
        std::memcpy(buffer_.data() + at, in + total, static_cast<std::size_t>(n));
        // There is one dirty range, widened to span all writes. Writes at 10 to 20 and 50 to 60
        // give 10 to 60; the bytes between are valid buffer contents, so writing them again
        // changes nothing.
        if (dirtyEnd_ <= dirtyBegin_) {
            dirtyBegin_ = pos_;
            dirtyEnd_ = pos_ + n;
        } else {
            dirtyBegin_ = std::min(dirtyBegin_, pos_);
            dirtyEnd_ = std::max(dirtyEnd_, pos_ + n);
        }
        bufLen_ = std::max(bufLen_, at + n);
        pos_ += n;
        size_ = std::max(size_, pos_);
        total += static_cast<std::int32_t>(n);
        bytes -= static_cast<std::int32_t>(n);
    }
    return total;
}

// Changes the buffer without moving pos_. Pending bytes are flushed first, as assign wipes them. A
// memory stream or a closed one has no use for a buffer and simply answers true.
bool TChunkIO::SetBufferSize(std::int32_t bytes) {
    if (bytes <= 0)
        return false;
    if (memory_ || fd_ < 0)
        return true;
    if (!Flush())
        return false;
    buffer_.assign(static_cast<std::size_t>(bytes), 0);
    bufStart_ = bufLen_ = 0;
    return true;
}

// Gives direct access to the bytes at pos_ without advancing; the caller uses Seek to consume
// them. For a file the pointer holds only until the buffer is refilled, overwritten or resized.
// The end of the data gives a non-null pointer with available 0, while null means a read error or
// a closed stream.
const std::uint8_t* TChunkIO::ReadView(std::int32_t& available) {
    available = 0;
    if (memory_) {
        if (pos_ < size_)
            available = static_cast<std::int32_t>(
                std::min<std::int64_t>(size_ - pos_, std::numeric_limits<std::int32_t>::max()));
        return memory_ + std::min(pos_, size_);
    }
    if (fd_ < 0)
        return nullptr;
    if (!(pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_)) {
        if (pos_ >= size_)
            return buffer_.data();
        if (!refill())
            return nullptr;
    }
    available = static_cast<std::int32_t>(std::max<std::int64_t>(bufStart_ + bufLen_ - pos_, 0));
    return buffer_.data() + (pos_ - bufStart_);
}

// Looks for a chunk from pos_ onward, among siblings only: a RIFF or LIST that does not match is
// skipped whole. Without a find flag the next chunk is taken whatever it is. ck gives the wanted
// ids and is overwritten only on success; after a failure the position may have moved, so the
// caller must seek before searching again.
int TChunkIO::Descend(MMCKINFO& ck, const MMCKINFO* parent, std::uint32_t flags) {
    const std::uint32_t wantId = ck.ckid;
    const std::uint32_t wantType = ck.fccType;
    const std::int64_t parentEnd = parent ? static_cast<std::int64_t>(parent->dwDataOffset) + parent->cksize
                                          : std::numeric_limits<std::int64_t>::max();
    for (;;) {
        const std::int64_t start = pos_;
        // The whole 8-byte header must lie inside the parent. A parent with data at 8 and size 36
        // ends at 44, so a header at 36 still fits and one at 37 does not.
        if (start + 8 > parentEnd)
            return CHUNKIO_NOTFOUND;
        std::uint8_t head[8];
        if (Read(head, 8) != 8)
            return CHUNKIO_NOTFOUND;
        if (start + 8 > maxOffset32)
            return CHUNKIO_NOTFOUND;
        MMCKINFO found;
        found.ckid = get32(head);
        found.cksize = get32(head + 4);
        found.dwDataOffset = static_cast<std::uint32_t>(start + 8);
        const bool hasType = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
        if (hasType) {
            std::uint8_t type[4];
            if (Read(type, 4) != 4)
                return CHUNKIO_NOTFOUND;
            // The type was read as part of the chunk's data, so a match leaves pos_ behind it, at
            // the first subchunk, while dwDataOffset still points at the type.
            found.fccType = get32(type);
        }
        bool match = true;
        if (flags & MMIO_FINDCHUNK)
            match = found.ckid == wantId;
        else if (flags & MMIO_FINDRIFF)
            match = found.ckid == FOURCC_RIFF && found.fccType == wantType;
        else if (flags & MMIO_FINDLIST)
            match = found.ckid == FOURCC_LIST && found.fccType == wantType;
        if (match) {
            ck = found;
            return CHUNKIO_OK;
        }
        // Chunks start on even offsets: data at 20 with size 5 is followed by a pad byte, so the
        // next header is at 26. The 64-bit sum cannot wrap for a huge size.
        const std::int64_t next =
            static_cast<std::int64_t>(found.dwDataOffset) + found.cksize + (found.cksize & 1);
        if (next >= size_ || Seek(next, SEEK_SET) < 0)
            return CHUNKIO_NOTFOUND;
    }
}

// For a chunk from CreateChunk, pos_ must stand at the end of its data, because the size is
// measured from there. A chunk found by Descend is just skipped, from wherever pos_ is.
int TChunkIO::Ascend(MMCKINFO& ck) {
    if (ck.dwFlags & MMIO_DIRTY) {
        const std::int64_t end = pos_;
        const std::int64_t size = end - ck.dwDataOffset;
        if (size < 0 || size > maxOffset32 || ck.dwDataOffset < 4)
            return CHUNKIO_CANTWRITE;
        ck.cksize = static_cast<std::uint32_t>(size);
        std::uint8_t b[4];
        put32(b, ck.cksize);
        // The size field lies in the 4 bytes before the data. With data at 20 and the end at 25, 5
        // is written at 16, a pad byte at 25, and pos_ finishes at 26.
        if (Seek(ck.dwDataOffset - 4, SEEK_SET) < 0 || Write(b, 4) != 4)
            return CHUNKIO_CANTWRITE;
        if (ck.cksize & 1) {
            const std::uint8_t pad = 0;
            if (Seek(end, SEEK_SET) < 0 || Write(&pad, 1) != 1)
                return CHUNKIO_CANTWRITE;
        }
        ck.dwFlags &= ~MMIO_DIRTY;
    }
    const std::int64_t next = static_cast<std::int64_t>(ck.dwDataOffset) + ck.cksize + (ck.cksize & 1);
    return Seek(next, SEEK_SET) < 0 ? CHUNKIO_CANTSEEK : CHUNKIO_OK;
}

// Writes the header with whatever size ck holds; Ascend replaces it. For RIFF and LIST the type is
// written too and counts as the first 4 bytes of data, so dwDataOffset is start + 8 in both cases.
int TChunkIO::CreateChunk(MMCKINFO& ck, std::uint32_t flags) {
    if (flags & MMIO_CREATERIFF)
        ck.ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST)
        ck.ckid = FOURCC_LIST;
    const bool hasType = ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST;
    const std::int64_t start = pos_;
    if (start + 8 > maxOffset32)
        return CHUNKIO_CANTWRITE;
    std::uint8_t head[12];
    put32(head, ck.ckid);
    put32(head + 4, ck.cksize);
    put32(head + 8, ck.fccType);
    const std::int32_t n = hasType ? 12 : 8;
    if (Write(head, n) != n)
        return CHUNKIO_CANTWRITE;
    ck.dwDataOffset = static_cast<std::uint32_t>(start + 8);
    ck.dwFlags = MMIO_DIRTY;
    return CHUNKIO_OK;
}

} // namespace audio
