#pragma once
// Kub carts made by the tests: PCM (16-bit samples, most significant byte first) and MPEG
// layer II (made with twolame), single carts and multi-cut masters, with the header fields the
// engine reads. Plain C++, so that the engine's black-box tests and benchmarks can share it.

#include <cstdint>
#include <string>
#include <vector>

namespace kubtest {

constexpr std::uint32_t kSingle = 0xFE7F808F;
constexpr std::uint32_t kMaster = 0xDADADADA;

struct Cart {
    std::string version = "Kub File Version 1.3";
    int rateCode = 1; // 0 48000, 1 44100, 2 32000, 3 16000
    bool stereo = false;
    bool mpeg = false;
    std::vector<std::int16_t> samples; // PCM: interleaved frames
    std::string mpegData;              // MPEG: the layer II stream
    std::uint32_t lengthBlocks = 0;    // 0: the audio's length
    std::uint32_t auxBlocks = 0;
    std::uint8_t gain = 25; // 0 dB
    std::string description;
    std::uint16_t startDay = 0;
    std::uint16_t endDay = 0xFFFF;
    std::uint32_t marker = kSingle;
    // A master: its current cut (header byte 132) and its cut numbers (from byte 133).
    std::int8_t currentCut = 0;
    std::vector<std::int8_t> cuts;
};

int rateOfCode(int code);
// Frames of about that many seconds at the rate whose audio fills whole 256-byte blocks.
std::int64_t framesFor(double seconds, int rate, int channels);
// A deterministic signal that is never 0 (so that a capture shows where it begins).
std::vector<std::int16_t> signal(std::int64_t frames, int channels, int seed, int amplitude = 12000);
// Blocks of 256 bytes at that many seconds into PCM audio of the rate and channels.
std::uint32_t blocksAt(double seconds, int rate, int channels);

// The file's bytes: the 2048-byte header (version 1.2: the 256-byte main header) and the audio.
std::string build(const Cart& cart);
bool writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
// Today's header day word (local date less 366 days from 30 December 1899).
std::uint16_t todayWord();
// Sets a file's modification time that many seconds away from now.
bool touch(const std::string& path, int secondsFromNow);

// A layer II stream of the samples (twolame); empty when twolame failed.
std::string encodeMp2(const std::vector<std::int16_t>& samples, int rate, int channels, int kbps);
// The decoding of an MPEG stream by mpg123 (16-bit interleaved, native rate and channels).
std::vector<std::int16_t> decodeMpeg(const std::string& stream, int& channels);

// A 16-bit PCM WAV file.
struct Wav {
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;
};
bool readWav(const std::string& path, Wav& wav);
// The WAV files of a folder, sorted by name.
std::vector<std::string> wavFiles(const std::string& folder);

// The sample a volume stage gives a sample at that volume (16384 unity).
std::int16_t scaled(std::int16_t sample, int volume);

} // namespace kubtest
