/*
 * Turns a line of text into a 32-bit checksum, so that the comparison can test lines for equality
 * by one number; a 256-entry table built at compile time handles a whole byte per step.
 */
#include "corvane/admin/compare/HashUnit.h"

#include "platform/textcodec.h"

#include <array>

namespace compare {

namespace {

// Each entry is its index put through eight single-bit steps: 128 is shifted down to 1 in seven
// steps, and the eighth yields 0xEDB88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcTable = makeCrcTable();

} // namespace

std::uint32_t crc32Bytes(const char* bytes, std::size_t length) {
    if (length == 0)
        return 0;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i)
        crc = crcTable[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t CalcLineHash(const QString& text, bool ignoreCase, bool ignoreBlanks) {
    QString line = text;
    if (ignoreBlanks) {
        line.remove(QLatin1Char(' '));
        line.remove(QLatin1Char('\t'));
    }
    if (ignoreCase)
        line = line.toLower();
    const QByteArray bytes = platform::toStationText(line);
    return crc32Bytes(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace compare
