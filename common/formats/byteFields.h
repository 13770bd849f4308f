#pragma once
// Fields of the packed station records, read and written byte by byte at explicit offsets, so
// that no record layout ever depends on how the compiler lays out a struct: little-endian
// numbers, raw byte arrays, and the two text forms of fixed fields (zero-terminated and
// zero-padded, or led by a length byte), in the station's single-byte text.

#include "platform/textcodec.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace formats {

// ---- numbers

// An unsigned little-endian number of width bytes (1 to 8).
inline std::uint64_t getUIntLE(const void* p, int width) {
    const auto* u = static_cast<const unsigned char*>(p);
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | u[i];
    return v;
}

inline void putUIntLE(void* p, int width, std::uint64_t v) {
    auto* u = static_cast<unsigned char*>(p);
    for (int i = 0; i < width; ++i) {
        u[i] = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    }
}

// An integer of its own width; signed ones in two's complement.
template <typename T> inline T getLE(const char* p) {
    static_assert(std::is_integral_v<T>);
    return T(std::make_unsigned_t<T>(getUIntLE(p, int(sizeof(T)))));
}

template <typename T> inline void putLE(char* p, T v) {
    static_assert(std::is_integral_v<T>);
    putUIntLE(p, int(sizeof(T)), std::uint64_t(std::make_unsigned_t<T>(v)));
}

inline std::int32_t getI32LE(const char* p) {
    return getLE<std::int32_t>(p);
}
inline void putI32LE(char* p, std::int32_t v) {
    putLE(p, v);
}

// An IEEE double in its eight bytes.
inline double getF64LE(const char* p) {
    return std::bit_cast<double>(getLE<std::uint64_t>(p));
}
inline void putF64LE(char* p, double d) {
    putLE(p, std::bit_cast<std::uint64_t>(d));
}

// A field of width bytes (at most 4) of a header part, as the Kub header fields are kept.
inline std::uint32_t getLE(const std::uint8_t* p, int width) {
    return std::uint32_t(getUIntLE(p, width));
}
inline void putLE(std::uint8_t* p, int width, std::uint32_t value) {
    putUIntLE(p, width, value);
}

// ---- raw bytes

// A field of N single bytes (char or std::uint8_t) as it stands.
template <typename Byte, std::size_t N> inline void getBytes(const char* p, std::array<Byte, N>& field) {
    static_assert(sizeof(Byte) == 1);
    std::memcpy(field.data(), p, N);
}

template <typename Byte, std::size_t N> inline void putBytes(char* p, const std::array<Byte, N>& field) {
    static_assert(sizeof(Byte) == 1);
    std::memcpy(p, field.data(), N);
}

// ---- zero-terminated texts

// Length of a zero-terminated text in a fixed field (the whole field when it holds no zero).
inline int zeroTerminatedLength(const char* p, int width) {
    const void* z = std::memchr(p, 0, std::size_t(width));
    return z ? int(static_cast<const char*>(z) - p) : width;
}
template <std::size_t N> inline int zeroTerminatedLength(const std::array<char, N>& field) {
    return zeroTerminatedLength(field.data(), int(N));
}

// The text of a fixed field up to its first zero byte.
inline QString zeroTerminatedText(const char* p, int width) {
    return platform::fromStationText(p, zeroTerminatedLength(p, width));
}
// The same for a field's bytes from the given one on.
template <std::size_t N> inline QString zeroTerminatedText(const std::array<char, N>& field, int from = 0) {
    return zeroTerminatedText(field.data() + from, int(N) - from);
}

// Writes the text into a fixed field, cut to its width and padded with zero bytes.
inline void putZeroPaddedText(char* p, int width, const QString& text) {
    const QByteArray b = platform::toStationText(text).left(width);
    std::memset(p, 0, std::size_t(width));
    std::memcpy(p, b.constData(), std::size_t(b.size()));
}
template <std::size_t N>
inline void putZeroPaddedText(std::array<char, N>& field, const QString& text, int from = 0) {
    putZeroPaddedText(field.data() + from, int(N) - from, text);
}

// The same for the Kub header parts.
inline QString getText(const std::uint8_t* p, int width) {
    return zeroTerminatedText(reinterpret_cast<const char*>(p), width);
}
inline void putText(std::uint8_t* p, int width, const QString& text) {
    putZeroPaddedText(reinterpret_cast<char*>(p), width, text);
}

// ---- texts led by a length byte

// A length byte (read as at most max), then the text.
inline QString lengthPrefixedText(const char* p, int max) {
    return platform::fromStationText(p + 1, std::min(int(std::uint8_t(p[0])), max));
}
// Writes the length byte and the text cut to max characters; the bytes after it are untouched.
inline void putLengthPrefixedText(char* p, int max, const QString& text) {
    const QByteArray b = platform::toStationText(text).left(max);
    p[0] = char(b.size());
    std::memcpy(p + 1, b.constData(), std::size_t(b.size()));
}

inline char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace formats
