#pragma once
// The sound of the demo carts: a steady sine tone per cart as 16-bit PCM, and that PCM coded as
// MPEG-1 Layer II with the twolame encoder, with the facts about the coded stream that a Kub
// header needs (the frame header bytes, the bit rate, the frame count).

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace demo {

// Frames (samples per channel) of a tone of the given whole seconds.
inline std::int64_t toneFrames(int seconds, int sampleRate) {
    return std::int64_t(seconds) * sampleRate;
}

// A sine tone of the given frequency, the same in every channel, at about -10 dBFS, with 10 ms
// ramps at both ends so that it starts and stops without a click. Samples are interleaved,
// 16-bit signed, most significant byte first when bigEndian (as Kub PCM keeps them), else least
// significant byte first.
QByteArray tonePcm16(int frequency, int sampleRate, int channels, std::int64_t frames, bool bigEndian);

// A canonical 44-byte WAV header in front of little-endian 16-bit PCM.
QByteArray wavFile(const QByteArray& pcmLittleEndian, int sampleRate, int channels);

// What a Layer II stream holds, read from its frame headers.
struct Mp2StreamInfo {
    std::uint8_t headerByte2 = 0; // second byte of the first frame header (version, layer, CRC)
    std::uint8_t headerByte3 = 0; // third byte (bit-rate index, rate index, padding)
    int kbps = 0;
    int sampleRate = 0;
    int channels = 0;
    std::int64_t frames = 0; // MPEG frames; each decodes to 1152 samples per channel
};

// Walks the frames of an MPEG-1 Layer II stream from its first byte; false (with the reason)
// when it does not start with a frame or a frame is not whole.
bool parseMp2Stream(const QByteArray& stream, Mp2StreamInfo& info, QString& error);

// The twolame program, or empty when it is not installed.
QString twolameProgram();

// Codes little-endian PCM as MPEG-1 Layer II at the bit rate with twolame (stereo input in
// stereo mode, mono input in mono mode); false with the reason when the encoder is missing or
// fails.
bool fEncodeMp2(const QByteArray& pcmLittleEndian, int sampleRate, int channels, int kbps, QByteArray& mp2,
                QString& error);

} // namespace demo
