/*
 * Reads the head of an audio file into a zero-filled array of fixed size and decodes single fields
 * from it. The named readers all end in readFirstBytes; the other functions work on the array or
 * on plain numbers, so a caller can read once and decode several fields. A file that cannot be
 * opened shows up only as zero bytes, which fCheckKubHeader turns into kvInvalid.
 */
#include "durnell/shell/Tarnfuncs.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace durnell {

namespace {

template <std::size_t N> std::array<std::uint8_t, N> readFirstBytes(const QString& fileName) {
    std::array<std::uint8_t, N> block{};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return block;
    qint64 got = 0;
    // read may give fewer bytes than asked, so the loop goes on until the block is full; 0 (end of
    // file) or -1 (error) ends it and leaves the rest zero.
    while (got < qint64(N)) {
        const qint64 n = file.read(reinterpret_cast<char*>(block.data()) + got, qint64(N) - got);
        if (n <= 0)
            break;
        got += n;
    }
    return block;
}

bool isBlankOrControl(std::uint8_t c) {
    return c <= 0x20 || c == 0x7F;
}

} // namespace

TKubMainHeader fReadKubHeader(const QString& fileName) {
    return readFirstBytes<kKubMainHeaderSize>(fileName);
}
TKubMainHeader fLoadKubHeader(const QString& fileName) {
    return fReadKubHeader(fileName);
}
TKubMainHeader fReadKubBlock(const QString& fileName) {
    return fReadKubHeader(fileName);
}
TKubHeaderBlock fReadKubExtBlock(const QString& fileName) {
    return readFirstBytes<kKubHeaderBlockSize>(fileName);
}

int fCheckKubHeader(const TKubMainHeader& header) {
    int end = 0;
    while (end < kKubMainHeaderSize && header[end] != 0)
        ++end;
    int begin = 0;
    while (begin < end && isBlankOrControl(header[begin]))
        ++begin;
    // Stopping at begin makes a text of blanks alone empty, so it matches no version.
    while (end > begin && isBlankOrControl(header[end - 1]))
        --end;
    const QByteArray text(reinterpret_cast<const char*>(header.data()) + begin, end - begin);
    if (text.startsWith("Digital Audio Data File Version 1.2"))
        return kvDigitalAudio12;
    if (text.startsWith("Kub File Version 1.4"))
        return kvKub14;
    if (text.startsWith("Kub File Version 1.3"))
        return kvKub13;
    return kvInvalid;
}

int fIsValidKubFile(const QString& fileName) {
    return fCheckKubHeader(fReadKubBlock(fileName));
}

int fGetFrameHeaderType(const TKubMainHeader& header) {
    const std::uint8_t b = header[kubfield::Format];
    const bool coding = (b & 0x06) == 0x06;
    const bool codingClear = (b & 0x06) == 0;
    const bool width = (b & 0x60) == 0x60;
    // 0x66 has both bit pairs set and gives kcAptx, 0x68 gives kcMpeg, and 0x60 alone falls
    // through to kcPcm.
    if (coding && width)
        return kcAptx;
    if ((b & 0x18) == 0x08 && codingClear && width)
        return kcMpeg;
    return kcPcm;
}

std::int64_t fScale2048(std::int32_t a, std::int32_t b) {
    if (a == 0 || b == 0)
        return 0;
    // A 256-byte block holds 2048 bits and a kilobit per second is one bit per millisecond: 1000
    // blocks at 256 give 8000.
    return std::int64_t(a) * 2048 / std::int64_t(b);
}

int fSampleRateFromCode(int code) {
    switch (code) {
    case 0:
        return 48000;
    case 1:
        return 44100;
    case 2:
        return 32000;
    default:
        return 16000;
    }
}

std::uint16_t fHeaderWord(const TKubMainHeader& header, int offset) {
    return std::uint16_t(header[offset] | (header[offset + 1] << 8));
}

std::uint32_t fHeaderLong(const TKubMainHeader& header, int offset) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more would reach the sign
    // bit of an int. The offset may be 252 at most.
    return std::uint32_t(header[offset]) | (std::uint32_t(header[offset + 1]) << 8) |
           (std::uint32_t(header[offset + 2]) << 16) | (std::uint32_t(header[offset + 3]) << 24);
}

} // namespace durnell
