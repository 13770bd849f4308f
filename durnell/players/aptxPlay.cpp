#include "durnell/players/aptxPlay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace durnell::players {

namespace {

// Compressed bytes decoded in one call of the codec, and the 24-bit output that they can give:
// four frames of 6 bytes for every four bytes, and room for one more group that the
// synchronising decoder may still hold from the call before.
constexpr std::size_t kPieceBytes = 2048;
constexpr std::size_t kScratchBytes = (kPieceBytes / 4 + 1) * 24;
constexpr std::uint32_t kFrameBytes = 4; // 16-bit stereo
constexpr std::uint32_t kCarryFrames = 16;
// Reads of one buffer load at most while the decoder gives nothing.
constexpr int kMaxReads = 8;

} // namespace

TAptxPlay::TAptxPlay()
    : read_(std::make_unique<std::uint8_t[]>(kReadBufferBytes)),
      scratch_(std::make_unique<std::uint8_t[]>(kScratchBytes)) {
    static_assert(sizeof(carry_) >= kCarryFrames * kFrameBytes);
}

TAptxPlay::~TAptxPlay() {
    Close();
    if (context_ && codec_.destroy)
        codec_.destroy(context_);
}

bool TAptxPlay::Prepare(const TAptxCodec& codec) {
    if (!codec.Usable())
        return false;
    if (context_ && codec_.destroy != codec.destroy) {
        // Another library's entry points: its own context.
        if (codec_.destroy)
            codec_.destroy(context_);
        context_ = nullptr;
    }
    codec_ = codec;
    if (context_ && codec_.reset) {
        codec_.reset(context_);
    } else {
        if (context_)
            codec_.destroy(context_);
        context_ = codec_.create(0); // apt-X, not apt-X HD; a new context is reset
    }
    carryFrames_ = 0;
    return context_ != nullptr;
}

bool TAptxPlay::Open(const std::string& path, std::uint32_t offset, std::uint64_t limitBytes,
                     std::string& error) {
    Close();
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    struct stat st {};
    fileBytes_ = -1;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
        fileBytes_ = std::max<std::int64_t>(0, std::int64_t(st.st_size) - std::int64_t(offset));
    // The header is read past, not sought over, so that any file that can be read can play.
    if (readFully(offset) < offset) {
        error = readError_.load() ? std::strerror(readError_.load()) : "the file ends inside its header";
        Close();
        return false;
    }
    limit_ = limitBytes;
    carryFrames_ = 0;
    bytesRead_.store(0, std::memory_order_release);
    lastRead_.store(0, std::memory_order_release);
    framesOut_.store(0, std::memory_order_release);
    dropped_.store(0, std::memory_order_release);
    readError_.store(0, std::memory_order_release);
    decoding_.store(true, std::memory_order_release);
    return true;
}

void TAptxPlay::Close() {
    decoding_.store(false, std::memory_order_release);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::size_t TAptxPlay::readFully(std::size_t want) {
    std::size_t got = 0;
    while (got < want) {
        const std::size_t n = std::min(want - got, kReadBufferBytes);
        const ssize_t r = ::read(fd_, read_.get() + (got % kReadBufferBytes), n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            readError_.store(errno, std::memory_order_release);
            break;
        }
        if (r == 0)
            break;
        got += std::size_t(r);
    }
    return got;
}

std::uint32_t TAptxPlay::takeCarry(std::uint8_t* out, std::uint32_t room) {
    const std::uint32_t n = std::min(carryFrames_, room);
    std::memcpy(out, carry_, std::size_t(n) * kFrameBytes);
    std::memmove(carry_, carry_ + std::size_t(n) * kFrameBytes, std::size_t(carryFrames_ - n) * kFrameBytes);
    carryFrames_ -= n;
    return n;
}

std::uint32_t TAptxPlay::putFrames(const std::uint8_t* s24, std::size_t frames, std::uint8_t* out,
                                   std::uint32_t room) {
    // 24-bit little-endian samples keep their upper 16 bits.
    std::uint32_t put = 0;
    for (std::size_t f = 0; f < frames; ++f, s24 += 6) {
        std::uint8_t* d;
        if (put < room)
            d = out + std::size_t(put++) * kFrameBytes;
        else if (carryFrames_ < kCarryFrames)
            d = carry_ + std::size_t(carryFrames_++) * kFrameBytes;
        else
            break;
        d[0] = s24[1];
        d[1] = s24[2];
        d[2] = s24[4];
        d[3] = s24[5];
    }
    return put;
}

std::uint32_t TAptxPlay::decode(std::size_t bytes, std::uint8_t* out, std::uint32_t room) {
    std::uint32_t put = 0;
    std::size_t pos = 0;
    while (pos < bytes) {
        const std::size_t piece = std::min(kPieceBytes, bytes - pos);
        std::size_t written = 0, dropped = 0;
        int synced = 0;
        const std::size_t used = codec_.decodeSync(context_, read_.get() + pos, piece, scratch_.get(),
                                                   kScratchBytes, &written, &synced, &dropped);
        if (dropped > 0 || !synced)
            dropped_.fetch_add(dropped > 0 ? dropped : piece, std::memory_order_acq_rel);
        put += putFrames(scratch_.get(), std::min(written, kScratchBytes) / 6,
                         out + std::size_t(put) * kFrameBytes, room - put);
        if (used == 0)
            break;
        pos += used;
    }
    return put;
}

void TAptxPlay::Load(audio::TMMWaveHdr& h, bool& more) {
    h.dwBytesRecorded = 0;
    more = false;
    if (!context_ || fd_ < 0 || !h.lpData || !decoding_.load(std::memory_order_acquire))
        return;
    const std::uint32_t room = h.dwBufferLength / kFrameBytes;
    std::uint8_t* out = h.lpData;
    std::uint32_t frames = takeCarry(out, room);
    bool atEnd = false, shortRead = false;
    std::size_t got = 0;
    // While the decoder skips damaged bytes a read may give no audio: a few more reads follow
    // rather than an empty buffer (which the output would play as a gap of silence).
    for (int pass = 0; pass < kMaxReads && frames == 0 && !atEnd; ++pass) {
        // One compressed byte a stereo frame; whole groups of four, up to the header's length.
        const std::uint64_t done = bytesRead_.load(std::memory_order_relaxed);
        const std::uint64_t left = limit_ > done ? limit_ - done : 0;
        std::size_t want =
            std::size_t(std::min<std::uint64_t>({std::uint64_t(room - frames), left, kReadBufferBytes}));
        want -= want % 4;
        got = want > 0 ? readFully(want) : 0;
        lastRead_.store(std::uint32_t(got), std::memory_order_release);
        if (got > 0) {
            frames += decode(got, out + std::size_t(frames) * kFrameBytes, room - frames);
            bytesRead_.store(done + got, std::memory_order_release);
        }
        shortRead = got < want;
        atEnd = shortRead || left - got < 4;
    }
    std::uint32_t recorded = frames * kFrameBytes;
    if (atEnd && carryFrames_ == 0) {
        decoding_.store(false, std::memory_order_release);
        if (shortRead && got > 0) {
            // The file ended before its header's length: what was read plays, then silence to
            // the end of this buffer; nothing of an earlier buffer plays again.
            std::memset(out + recorded, 0, std::size_t(room) * kFrameBytes - recorded);
            recorded = room * kFrameBytes;
        }
    } else {
        more = true;
    }
    h.dwBytesRecorded = recorded;
    framesOut_.fetch_add(frames, std::memory_order_acq_rel);
}

} // namespace durnell::players
