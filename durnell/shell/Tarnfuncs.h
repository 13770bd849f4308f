#pragma once
// The engine's own reader of Kub audio file headers: it reads the 256-byte main header (or the
// whole 2048-byte header block), tells the header's version and the audio coding, turns the
// sample-rate code into hertz and scales a count of 256-byte blocks by a bit rate into
// milliseconds. Every call reads the file again, opened for reading only, and closes it before
// it returns; nothing is kept, so every operation may run on any thread.

#include <QString>

#include <array>
#include <cstdint>

namespace durnell {

constexpr int kKubMainHeaderSize = 256;
constexpr int kKubHeaderBlockSize = 2048;

using TKubMainHeader = std::array<std::uint8_t, kKubMainHeaderSize>;
using TKubHeaderBlock = std::array<std::uint8_t, kKubHeaderBlockSize>;

// Byte offsets of the main header's fields that the engine reads.
namespace kubfield {
constexpr int Version = 0;        // version text, zero-terminated
constexpr int Description = 37;   // description text, 26 bytes, zero-terminated when shorter
constexpr int LengthBlocks = 105; // 32-bit count of 256-byte blocks of audio
constexpr int SampleRate = 109;   // bits 3 and 4: the rate code
constexpr int Format = 110;       // coding, MPEG marks and sample width
constexpr int StartDay = 111;     // 16-bit day number less 366
constexpr int EndDay = 113;       // 16-bit day number less 366
constexpr int AuxMark = 132;      // 32-bit aux mark in 256-byte blocks (0: none)
} // namespace kubfield

// Version codes of fCheckKubHeader.
enum TKubVersion : int { kvDigitalAudio12 = 0, kvKub13 = 1, kvKub14 = 2, kvInvalid = 3 };
// Audio coding classes of fGetFrameHeaderType.
enum TKubCoding : int { kcPcm = 0, kcMpeg = 1, kcAptx = 2 };

// The first 256 bytes of the file; a file that is missing, unreadable or shorter leaves the rest
// (or all) of the block zero. Never fails.
TKubMainHeader fReadKubHeader(const QString& fileName);
TKubMainHeader fLoadKubHeader(const QString& fileName);
TKubMainHeader fReadKubBlock(const QString& fileName);
// The first 2048 bytes, with the same rules.
TKubHeaderBlock fReadKubExtBlock(const QString& fileName);

// The version code of the header's text: blanks and control characters at both ends removed,
// then "Digital Audio Data File Version 1.2" gives 0, "Kub File Version 1.4" 2,
// "Kub File Version 1.3" 1 (each tested at the start of the text, case matters), anything else 3.
int fCheckKubHeader(const TKubMainHeader& header);
// The version code of the file's header; 3 marks a file that is not a valid Kub file.
int fIsValidKubFile(const QString& fileName);

// The coding class from the format byte: 2 apt-X when bits 1-2 and bits 5-6 are all set; 1 MPEG
// when bit 3 is set, bit 4 clear, bits 1-2 clear and bits 5-6 set; else 0.
int fGetFrameHeaderType(const TKubMainHeader& header);

// a * 2048 / b, the quotient cut toward zero; 0 when a or b is 0. With a count of 256-byte blocks
// and a bit rate in kilobits per second the result is milliseconds. Computed in 64 bits, so every
// 32-bit block count scales without overflow.
std::int64_t fScale2048(std::int32_t a, std::int32_t b);

// 0: 48000, 1: 44100, 2: 32000, any other code: 16000.
int fSampleRateFromCode(int code);

// Little-endian fields of a header block.
std::uint16_t fHeaderWord(const TKubMainHeader& header, int offset);
std::uint32_t fHeaderLong(const TKubMainHeader& header, int offset);

} // namespace durnell
