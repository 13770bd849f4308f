#pragma once
// The records of the engine's nine players (three streams of three): each player's state, its
// play record, the status answer of one stream, and what the play road hands a player to start.
//
// Streams are 0, 1, 2; a player's place within its stream is 1, 2, 3; its index in the engine's
// arrays is 0 .. 8 (player order 1, 2, 3, 11, 12, 13, 21, 22, 23); its number is 1-3, 11-13 or
// 21-23.
//
// Threads. Everything here belongs to the engine's main thread, except the few fields of
// PlayerState that an output thread also touches: those are atomics.

#include "durnell/players/audio/waveTypes.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

namespace durnell::players {

constexpr int kStreamCount = 3;
constexpr int kPlacesPerStream = 3;
constexpr int kPlayerCount = kStreamCount * kPlacesPerStream;
constexpr int kHeaderSize = 256;

using THeaderBytes = std::array<std::uint8_t, kHeaderSize>;

inline int fPlayerIndex(int stream, int place) {
    return stream * kPlacesPerStream + place - 1;
}
inline int fStreamOfIndex(int index) {
    return index / kPlacesPerStream;
}
inline int fPlaceOfIndex(int index) {
    return index % kPlacesPerStream + 1;
}
// 1, 2, 3, 11, 12, 13, 21, 22, 23.
inline int fNumberOfIndex(int index) {
    return fStreamOfIndex(index) * 10 + fPlaceOfIndex(index);
}

// The encodings of a cart.
enum TEncoding : std::uint8_t { encPCM = 0, encMPEG = 1, encAptX = 2 };

// The play record of one player: written by the play road before a start and by the start.
struct StreamAge {
    bool Active = false;    // a play was commanded on this player and not yet stopped
    double StartTime = 0;   // when the play road started the player (TDateTime)
    int PlayerInStream = 0; // 1, 2 or 3
    QString CartName;       // the cart as played: the cart number, or the cut ("1234-03")
    std::uint8_t Encoding = 0;
};

// The status of one stream for one status tick.
struct CartStatus {
    QString CartText = QStringLiteral("-------"); // the reported player's cart, or seven dashes
    QString TimeLeft = QStringLiteral("000:00");  // "mmm:ss" (at most "999:59")
};

// The state of one player. The atomics are the fields that an output thread may touch during a
// play; the rest is written by the start before the output starts and read on the main thread.
struct PlayerState {
    bool Free = true;     // may be given a new play (cleared when picked, set when it ends)
    bool EomSent = false; // the end-of-message line of this play was sent
    std::atomic<bool> Decoding{false};
    std::uint8_t Encoding = 0; // 0 PCM, 1 MPEG, 2 apt-X
    int FileHandle = -1;       // the apt-X file being read (0 is a valid descriptor), -1 none
    audio::WAVEFORMATEX WaveFormat;
    THeaderBytes Header{};
    QString LengthText = QStringLiteral("000:00");
    QString AuxText = QStringLiteral("00:00:00");
    int SampleRate = 32000;
    int Kbps = 256;
    int Channels = 1;
    std::uint32_t LengthBlocks = 0;
    std::atomic<std::uint32_t> BytesRead{0};
    std::atomic<int> WatchdogCount{0};
};

// What the play road tells a player about the cart it is to play: the file, where it came from,
// the play's cart text, and the header as the engine's header reader decoded it.
struct TPlayRequest {
    QString File;     // the file to play
    QString Folder;   // the folder it was found in, with its trailing "/"
    QString CartName; // the cart text of the play (the cut for a multi-cut cart)
    THeaderBytes Header{};
    int Encoding = encPCM;
    int SampleRate = 32000;         // from the header's rate code
    int Channels = 1;               // 2 when the header's stereo bit is set
    std::uint32_t LengthBlocks = 0; // audio length in 256-byte blocks
    std::uint32_t AuxBlocks = 0;    // end-of-message mark in 256-byte blocks (0: none)
    std::uint8_t GainByte = 0;
    std::uint32_t AudioOffset = 2048; // where the audio begins in the file
    std::uint16_t StartDay = 0;       // header day words (day number less 366)
    std::uint16_t EndDay = 0;
    QString Description; // the header's description text as stored
};

} // namespace durnell::players
