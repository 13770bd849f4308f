#pragma once
// The apt-X road of a player. apt-X carts are not played through a file reader: the player opens
// the cart itself, and the ring buffer's buffer-load event (on the output's thread) reads the
// compressed bytes of each buffer and decodes them with the codec library straight into the
// output's buffer.
//
// The codec (libopenaptx, loaded by the engine's shell at start-up) decodes stereo apt-X only:
// four compressed bytes give four frames of 24-bit stereo, a quarter of the 16-bit output. Its
// decoder delays the audio by 90 frames: a play's first 90 decoded frames are not given out, so
// the first buffer carries 90 frames less than the others. The decoding runs through the
// library's synchronising decoder, which skips damaged bytes and picks the stream up again at
// the next ones that decode; the plain decoder would stop at the first damaged byte and leave
// the rest of the cart silent.
//
// Threads. Prepare, Open and Close run on the engine's main thread while the player's output is
// stopped; Load runs on the output's thread and allocates, locks and logs nothing: the decoder
// context, the read buffer and the 24-bit scratch buffer are made once, outside the output's
// callback, and the context is reset for every play. What Load met (a read failure, damaged
// bytes) waits in atomics for the main thread.

#include "durnell/players/audio/waveTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct aptx_context; // the codec library's decoder state

namespace durnell::players {

// The codec library's entry points that the players call. The shell fills it from the library
// it loaded; `reset` may be missing, in which case a context is made anew for each play.
struct TAptxCodec {
    aptx_context* (*create)(int hd) = nullptr;
    void (*destroy)(aptx_context* context) = nullptr;
    void (*reset)(aptx_context* context) = nullptr;
    std::size_t (*decodeSync)(aptx_context* context, const unsigned char* input, std::size_t inputSize,
                              unsigned char* output, std::size_t outputSize, std::size_t* written,
                              int* synced, std::size_t* dropped) = nullptr;

    bool Usable() const { return create && destroy && decodeSync; }
};

// Frames the decoder holds back at the start of a stream.
constexpr std::uint32_t kAptxLatencyFrames = 90;

class TAptxPlay {
public:
    TAptxPlay();
    ~TAptxPlay();
    TAptxPlay(const TAptxPlay&) = delete;
    TAptxPlay& operator=(const TAptxPlay&) = delete;

    // ---- main thread, output stopped
    // Takes the codec and makes the decoder ready for a new stream (its context made once,
    // then reset). False when the codec is not usable or gives no context.
    bool Prepare(const TAptxCodec& codec);
    // Opens the cart for reading at the audio's offset; the play ends after limitBytes
    // compressed bytes (the header's length). False (with errno's text) when it cannot be
    // opened or positioned. A descriptor of 0 is a valid one.
    bool Open(const std::string& path, std::uint32_t offset, std::uint64_t limitBytes, std::string& error);
    // The compressed bytes the file holds from the offset; -1 when unknown (a pipe).
    std::int64_t FileBytes() const { return fileBytes_; }
    void Close();
    int FileHandle() const { return fd_; }

    // ---- output thread
    // Fills the buffer with the next decoded audio (16-bit stereo); more is false at the end.
    void Load(audio::TMMWaveHdr& header, bool& more);

    // ---- any thread
    bool Decoding() const { return decoding_.load(std::memory_order_acquire); }
    std::uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_acquire); }
    std::uint32_t LastRead() const { return lastRead_.load(std::memory_order_acquire); }
    std::uint64_t FramesDecoded() const { return framesOut_.load(std::memory_order_acquire); }
    // Bytes the decoder skipped as damaged in this play.
    std::uint64_t DroppedBytes() const { return dropped_.load(std::memory_order_acquire); }
    // The read error of this play (errno), 0 when none; taken once.
    int TakeReadError() { return readError_.exchange(0, std::memory_order_acq_rel); }

    static constexpr std::size_t kReadBufferBytes = 65536;

private:
    // Decodes `bytes` compressed bytes of the read buffer into out (frames of 16-bit stereo,
    // room for `room` frames); frames beyond the room wait in the carry. Answers the frames put.
    std::uint32_t decode(std::size_t bytes, std::uint8_t* out, std::uint32_t room);
    std::uint32_t takeCarry(std::uint8_t* out, std::uint32_t room);
    std::uint32_t putFrames(const std::uint8_t* s24, std::size_t frames, std::uint8_t* out,
                            std::uint32_t room);
    // Reads up to `want` bytes (less only at the end of the file or on a failure).
    std::size_t readFully(std::size_t want);

    TAptxCodec codec_;
    aptx_context* context_ = nullptr;
    int fd_ = -1;
    std::uint64_t limit_ = 0;
    std::int64_t fileBytes_ = -1;
    std::unique_ptr<std::uint8_t[]> read_;    // compressed bytes of one buffer
    std::unique_ptr<std::uint8_t[]> scratch_; // the decoder's 24-bit frames of one piece
    std::uint8_t carry_[64] = {};             // 16-bit frames that did not fit the last buffer
    std::uint32_t carryFrames_ = 0;

    std::atomic<bool> decoding_{false};
    std::atomic<std::uint64_t> bytesRead_{0};
    std::atomic<std::uint32_t> lastRead_{0};
    std::atomic<std::uint64_t> framesOut_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<int> readError_{0};
};

} // namespace durnell::players
