#pragma once
// Where the audio of a Kub file begins, as far as the readers need the Kub header: versions 1.3
// and 1.4 carry the full 2048-byte header, version 1.2 the 256-byte main header only, PCM and
// MPEG carts alike. A file without a Kub version text has no header.

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio {

enum class TKubVersion { None, V12, V13, V14 };

constexpr std::uint32_t KubMainHeaderSize = 256;
constexpr std::uint32_t KubHeaderSize = 2048;

// The version text in the first bytes: "Kub File Version 1.3" or "Kub File Version 1.4" in
// the first 20 bytes, "Digital Audio Data File Version 1.2" in the first 35.
TKubVersion kubHeaderVersion(const std::uint8_t* header, std::size_t bytes);
// 2048 for versions 1.3 and 1.4, 256 for 1.2, 0 without a Kub header.
std::uint32_t kubAudioDataOffset(const std::uint8_t* header, std::size_t bytes);
// The same for the first bytes of a file; 0 when it cannot be read.
std::uint32_t kubAudioDataOffsetOfFile(const std::string& path);

} // namespace audio
