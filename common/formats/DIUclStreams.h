#pragma once
// Block-compressed streams of the log splices: a text cut into blocks of a fixed size, each
// block compressed on its own with UCL's NRV2E method and written as a signed 32-bit
// little-endian length followed by the compressed bytes. No header, count or end marker: the
// stream ends where its bytes end. UclCompressBlocks writes the framing; TUclDeCompressionStream
// reads it back as a read-only device that can also seek (from the start, the current position
// and the end; a seek backwards out of the block in hand starts over from the source's start).
//
// The reader reports its failures as the device's error string, "Class " + class name + ": "
// followed by "UCL Error %d", "Invalid UCL stream data" or "Invalid UCL stream operation"; a
// failed read returns -1 and so does every further read until the next seek.

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace formats {

// Work-buffer size for a block of n bytes: no compressed block exceeds it.
constexpr qint64 uclBufferSize(qint64 n) {
    return n + n / 8 + 256;
}

// The result of the library's initialisation check (0 when usable); checked once per process.
int uclInitResult();

// Progress of a compression: input bytes consumed and compressed bytes produced over the whole
// stream so far (length fields not counted), and the caller's value.
using TUclProgress = std::function<void(qint64 consumed, qint64 produced, std::intptr_t user)>;

// Reads the source from its position to its end and appends the framed stream at the
// destination's position. Level is UCL's compression level (1 to 10). True on success, also for
// an empty source (nothing written); false when the level or block size is out of range, the
// compressor fails or the destination takes fewer bytes than written (the blocks written before
// stay).
bool UclCompressBlocks(QIODevice* source, QIODevice* destination, int level, int blockSize,
                       const TUclProgress& progress = {}, std::intptr_t user = 0);

// A failure of a UCL stream; its text already carries the class prefix.
class EUclError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of the UCL streams: the source, the work buffer and the totals.
class TUclCustomStream : public QIODevice {
public:
    enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
    // Compressed bytes taken from the source so far (length fields included) and decompressed
    // bytes produced so far.
    using TProgressEvent =
        std::function<void(TUclCustomStream* sender, qint64 compressedConsumed, qint64 decompressedProduced)>;

    ~TUclCustomStream() override;
    virtual QString ClassName() const = 0;
    qint64 BlockSize() const { return blockSize_; }
    qint64 BufferSize() const { return bufferSize_; }
    qint64 CompressedConsumed() const { return compressedConsumed_; }
    qint64 DecompressedProduced() const { return decompressedProduced_; }
    TProgressEvent OnProgress;

protected:
    TUclCustomStream(qint64 blockSize, QIODevice* source);
    // "Class <name>: <text>".
    EUclError error(const QString& text) const;

    QIODevice* source_;
    qint64 sourceStart_;
    qint64 blockSize_;
    qint64 bufferSize_;
    std::vector<unsigned char> buffer_;
    qint64 readPos_ = 0;  // index of the next byte to hand out
    qint64 buffered_ = 0; // bytes of the current block not handed out yet
    qint64 blockLen_ = 0; // decompressed length of the current block
    qint64 compressedConsumed_ = 0;
    qint64 decompressedProduced_ = 0;
};

class TUclDeCompressionStream : public TUclCustomStream {
public:
    // The block size must be at least the writer's. The device opens at once; when the library
    // is unusable it stays closed with the error string set.
    TUclDeCompressionStream(qint64 blockSize, QIODevice* source);
    QString ClassName() const override { return QStringLiteral("TUclDeCompressionStream"); }

    // The new position in the decompressed data; -1 (with the error string set) on failure.
    qint64 Seek(qint64 offset, TSeekOrigin origin);

    // QIODevice
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    // The decompressed length (every block is read once to learn it; the position stays); -1
    // when the data is bad.
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    qint64 blockStart() const { return decompressedProduced_ - blockLen_; }
    // Decompresses the next block into the buffer; false when no further length can be read.
    bool nextBlock();
    void restart();
    qint64 doSeek(qint64 offset, TSeekOrigin origin);
    qint64 fail(const EUclError& e);

    qint64 totalSize_ = -1; // known once the end was reached
    // A read failed: the buffer no longer holds a block, and reads fail until the next seek,
    // which starts over from the source's start.
    bool failed_ = false;
};

} // namespace formats
