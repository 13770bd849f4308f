#pragma once
// Line hashes of the comparison: every line of a log becomes one 32-bit value, and lines with
// equal values count as equal lines.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace compare {

// The standard CRC-32 (IEEE 802.3 polynomial, reflected, initial value all ones, final
// complement) of a run of bytes; 0 for no bytes.
std::uint32_t crc32Bytes(const char* bytes, std::size_t length);

// The CRC-32 of the line's station bytes (Windows-1252) after two optional changes, in this
// order: with ignoreBlanks every space and tab is removed; with ignoreCase the text is put in
// lower case. An empty text hashes to 0.
std::uint32_t CalcLineHash(const QString& text, bool ignoreCase, bool ignoreBlanks);

} // namespace compare
