/*
 * Compresses a device into separate UCL blocks and reads such data back as a seekable device.
 * UclCompressBlocks() writes each block as a 4-byte little-endian length followed by the NRV2E
 * data, with no end marker. The decompressing stream keeps one decompressed block in its buffer:
 * reads and nearby seeks are served from it, nextBlock() moves forward, and going back to an
 * earlier block means restarting from where the source stood at construction. Bad data is thrown
 * as EUclError and turned by fail() into -1 and a failed state that lasts until the next seek.
 */
#include "common/formats/DIUclStreams.h"

#include <ucl/ucl.h>

#include <algorithm>
#include <cstring>

namespace formats {

namespace {

void putI32LE(unsigned char* p, std::int32_t v) {
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

// Read from the top byte down, so bytes 34 12 00 00 give 0x1234. A set top bit gives a negative
// number, which nextBlock() rejects.
std::int32_t getI32LE(const unsigned char* p) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | p[i];
    return std::int32_t(u);
}

// Reads until count bytes came or the device has no more; -1 on a read error.
qint64 readFully(QIODevice* device, char* data, qint64 count) {
    qint64 got = 0;
    while (got < count) {
        const qint64 n = device->read(data + got, count - got);
        if (n < 0)
            return got > 0 ? got : -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// UCL's progress callback inside one block, turned into totals over the stream.
struct ProgressState {
    const TUclProgress* progress;
    std::intptr_t user;
    qint64 consumedBefore;
    qint64 producedBefore;
};

// UCL counts from the start of the block: with 2000 bytes consumed before and 500 in this block,
// the callback gets 2500.
void onUclProgress(ucl_uint textSize, ucl_uint codeSize, int /*state*/, ucl_voidp user) {
    const auto* s = static_cast<const ProgressState*>(user);
    (*s->progress)(s->consumedBefore + qint64(textSize), s->producedBefore + qint64(codeSize), s->user);
}

} // namespace

int uclInitResult() {
    static const int result = ucl_init();
    return result;
}

bool UclCompressBlocks(QIODevice* source, QIODevice* destination, int level, int blockSize,
                       const TUclProgress& progress, std::intptr_t user) {
    if (!source || !destination || level < 1 || level > 10 || blockSize <= 0 || uclInitResult() != UCL_E_OK)
        return false;
    std::vector<unsigned char> input(static_cast<std::size_t>(blockSize));
    std::vector<unsigned char> output(std::size_t(uclBufferSize(blockSize)));
    qint64 consumed = 0;
    qint64 produced = 0;
    qint64 got = readFully(source, reinterpret_cast<char*>(input.data()), blockSize);
    if (got < 0)
        return false;
    // 2500 bytes with a block size of 1000 become blocks of 1000, 1000 and 500. An empty source
    // writes nothing and still succeeds; a failure later on leaves the blocks already written in
    // the destination.
    while (got > 0) {
        ucl_uint outLen = ucl_uint(output.size());
        ProgressState state{&progress, user, consumed, produced};
        ucl_progress_callback_t callback{&onUclProgress, &state};
        const int r = ucl_nrv2e_99_compress(input.data(), ucl_uint(got), output.data(), &outLen,
                                            progress ? &callback : nullptr, level, nullptr, nullptr);
        if (r != UCL_E_OK)
            return false;
        unsigned char length[4];
        putI32LE(length, std::int32_t(outLen));
        if (destination->write(reinterpret_cast<const char*>(length), 4) != 4)
            return false;
        if (destination->write(reinterpret_cast<const char*>(output.data()), qint64(outLen)) !=
            qint64(outLen))
            return false;
        consumed += got;
        // The 4 length bytes are left out of this total, while compressedConsumed_ in the reader
        // counts them.
        produced += qint64(outLen);
        if (progress)
            progress(consumed, produced, user);
        got = readFully(source, reinterpret_cast<char*>(input.data()), blockSize);
        if (got < 0)
            return false;
    }
    return true;
}

// ---- TUclCustomStream

TUclCustomStream::TUclCustomStream(qint64 blockSize, QIODevice* source)
    : source_(source), sourceStart_(source ? source->pos() : 0), blockSize_(std::max<qint64>(blockSize, 1)),
      bufferSize_(uclBufferSize(blockSize_)), buffer_(std::size_t(bufferSize_)) {}

TUclCustomStream::~TUclCustomStream() = default;

EUclError TUclCustomStream::error(const QString& text) const {
    return EUclError(("Class " + ClassName() + ": " + text).toStdString());
}

// ---- TUclDeCompressionStream

TUclDeCompressionStream::TUclDeCompressionStream(qint64 blockSize, QIODevice* source)
    : TUclCustomStream(blockSize, source) {
    // When the library fails to start, the device stays closed, and Seek() and size() test for
    // that.
    if (const int r = uclInitResult(); r != UCL_E_OK) {
        setErrorString(QString::fromStdString(error(QString::asprintf("UCL Error %d", r)).what()));
        return;
    }
    // Opened for writing too, so that a write reaches the stream and is refused with its own text.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

bool TUclDeCompressionStream::nextBlock() {
    unsigned char length[4];
    // Fewer than 4 bytes left is taken as the end of the stream; the checks after it throw.
    if (!source_ || readFully(source_, reinterpret_cast<char*>(length), 4) != 4)
        return false;
    const qint64 len = getI32LE(length);
    // This bound keeps the pointer below inside the buffer: with a buffer of 1400 and a length of
    // 600, the data is read in at offset 800.
    if (len <= 0 || len > bufferSize_)
        throw error(QStringLiteral("Invalid UCL stream data"));
    unsigned char* in = buffer_.data() + (bufferSize_ - len);
    if (readFully(source_, reinterpret_cast<char*>(in), len) != len)
        throw error(QStringLiteral("Invalid UCL stream data"));
    // The compressed block sits at the end of the buffer and is decompressed into its start.
    ucl_uint outLen = ucl_uint(bufferSize_);
    // The old block is about to be overwritten, so it is given up first; if decompression fails,
    // no stale bytes can be served.
    blockLen_ = 0;
    buffered_ = 0;
    const int r = ucl_nrv2e_decompress_safe_8(in, ucl_uint(len), buffer_.data(), &outLen, nullptr);
    if (r != UCL_E_OK)
        throw error(QString::asprintf("UCL Error %d", r));
    compressedConsumed_ += len + 4;
    decompressedProduced_ += qint64(outLen);
    blockLen_ = qint64(outLen);
    buffered_ = blockLen_;
    readPos_ = 0;
    if (OnProgress)
        OnProgress(this, compressedConsumed_, decompressedProduced_);
    return true;
}

void TUclDeCompressionStream::restart() {
    compressedConsumed_ = 0;
    decompressedProduced_ = 0;
    blockLen_ = 0;
    buffered_ = 0;
    readPos_ = 0;
    if (source_)
        source_->seek(sourceStart_);
    failed_ = false;
}

qint64 TUclDeCompressionStream::fail(const EUclError& e) {
    setErrorString(QString::fromStdString(e.what()));
    failed_ = true;
    blockLen_ = 0;
    buffered_ = 0;
    return -1;
}

qint64 TUclDeCompressionStream::readData(char* data, qint64 maxSize) {
    if (failed_)
        return -1;
    if (maxSize <= 0)
        return 0;
    qint64 delivered = 0;
    try {
        for (;;) {
            // With 300 bytes buffered and blocks of 500, a read of 1000 takes 300, then 500, then
            // 200, and leaves 300 for the next call.
            const qint64 n = std::min(buffered_, maxSize - delivered);
            if (n > 0) {
                std::memcpy(data + delivered, buffer_.data() + readPos_, std::size_t(n));
                readPos_ += n;
                buffered_ -= n;
                delivered += n;
            }
            if (delivered == maxSize)
                return delivered;
            if (!nextBlock()) {
                totalSize_ = decompressedProduced_;
                return delivered;
            }
        }
    } catch (const EUclError& e) {
        return fail(e);
    }
}

qint64 TUclDeCompressionStream::writeData(const char*, qint64) {
    setErrorString(QString::fromStdString(error(QStringLiteral("Invalid UCL stream operation")).what()));
    return -1;
}

qint64 TUclDeCompressionStream::doSeek(qint64 offset, TSeekOrigin origin) {
    // The device's position is the last one handed out, also after a failed read.
    const qint64 current = QIODevice::pos();
    // After a failure the source may stand in the middle of a block, so counting starts over.
    if (failed_)
        restart();
    qint64 target = 0;
    switch (origin) {
    case soFromBeginning:
        target = offset;
        break;
    case soFromCurrent:
        target = offset + current;
        break;
    case soFromEnd:
        // nextBlock() leaves the buffer alone when it finds the end, so the last block stays
        // available and a target near the end needs no restart.
        while (nextBlock()) {
        }
        totalSize_ = decompressedProduced_;
        target = offset + decompressedProduced_;
        break;
    default:
        throw error(QStringLiteral("Invalid UCL stream operation"));
    }
    // With the block for 1000 to 2000 in the buffer, 1500 gives readPos_ 500 and 500 left. A
    // target of 2000 leaves 0, and the next read fetches a block.
    if (target >= blockStart() && target <= decompressedProduced_) {
        readPos_ = target - blockStart();
        buffered_ = decompressedProduced_ - target;
        return target;
    }
    // An earlier block is gone from the buffer, so 300 means starting over and decompressing the
    // first block again. Negative targets become 0.
    if (target < blockStart()) {
        restart();
        target = std::max<qint64>(target, 0);
    }
    while (decompressedProduced_ < target) {
        if (!nextBlock())
            throw error(QStringLiteral("Invalid UCL stream operation"));
    }
    readPos_ = target - blockStart();
    buffered_ = decompressedProduced_ - target;
    return target;
}

qint64 TUclDeCompressionStream::Seek(qint64 offset, TSeekOrigin origin) {
    if (!isOpen())
        return -1;
    try {
        const qint64 target = doSeek(offset, origin);
        // Keeps the base class's position in step, as pos() is where a relative seek and size()
        // start from.
        QIODevice::seek(target);
        return target;
    } catch (const EUclError& e) {
        return fail(e);
    }
}

bool TUclDeCompressionStream::seek(qint64 pos) {
    return Seek(pos, soFromBeginning) >= 0;
}

qint64 TUclDeCompressionStream::size() const {
    // Once a read or seek has reached the end, the size is known and costs no further pass; a
    // closed device without a known size gives 0.
    if (totalSize_ >= 0 || !isOpen())
        return std::max<qint64>(totalSize_, 0);
    // Learning the size reads every block; the position is restored afterwards, which starts
    // over from the source when it lay in an earlier block.
    auto* self = const_cast<TUclDeCompressionStream*>(this);
    const qint64 here = QIODevice::pos();
    if (self->Seek(0, soFromEnd) < 0)
        return -1;
    self->Seek(here, soFromBeginning);
    return totalSize_;
}

} // namespace formats
