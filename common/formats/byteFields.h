#pragma once
// Little-endian fields of the packed station records, read and written byte by byte at explicit
// offsets, so that no record layout ever depends on how the compiler lays out a struct.

#include <array>
#include <cstdint>
#include <cstring>

namespace formats {

inline std::int32_t getI32LE(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::int32_t(std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
                        std::uint32_t(u[3]) << 24);
}

inline void putI32LE(char* p, std::int32_t v) {
    auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        p[i] = char((u >> (8 * i)) & 0xFF);
}

inline double getF64LE(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | u[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void putF64LE(char* p, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = char((bits >> (8 * i)) & 0xFF);
}

template <std::size_t N> inline void getBytes(const char* p, std::array<char, N>& field) {
    std::memcpy(field.data(), p, N);
}

template <std::size_t N> inline void putBytes(char* p, const std::array<char, N>& field) {
    std::memcpy(p, field.data(), N);
}

// Length of a zero-terminated text in a fixed field (the whole field when it holds no zero).
template <std::size_t N> inline int zeroTerminatedLength(const std::array<char, N>& field) {
    const void* z = std::memchr(field.data(), 0, N);
    return z ? int(static_cast<const char*>(z) - field.data()) : int(N);
}

inline char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace formats
