#pragma once
// The MPEG audio decoder behind the MPEG reader: one decoder instance over libmpg123. It reads
// a file (or a memory image given as pointer and size) through a window that begins behind a
// Kub header when the file has one, decodes MPEG audio layers I to III to 16-bit PCM on
// request, positions by frame, reports the end of the stream and the stream's information.
//
// Results: 0 success, else an error code (GetErrorText gives its text); ReadDataBytes answers
// the bytes decoded, 0 at the end, or a negative error code. Nothing here throws except
// std::bad_alloc on construction.
//
// One decoder belongs to one thread at a time; ReadDataBytes allocates nothing.

#include "durnell/players/audio/audioFileTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct mpg123_handle_struct;

namespace audio {

enum TMpegVersion : std::uint8_t { v25, vReserved, v2, v1 };
enum TSampleMode : std::uint8_t { smStereo, smJointStereo, smDualChannel, smSingleChannel };
enum TChannelMode : std::uint8_t { cmLeft, cmRight, cmBoth, cmDownMix };
enum TMMPosFindMode : std::uint8_t { fmFrame, fmTime };
enum TMMDecryptMode : std::uint8_t { dmAll, dmFrames };

// Decrypts bytes read from the source in place (offset: their place in the file).
using TMpegDecryptCallback = void (*)(std::uintptr_t user, std::uint8_t* data, std::int32_t bytes,
                                      std::int64_t offset);
// Progress of a scan (bytes done, total); true aborts.
using TMpegScanProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// The stream information.
struct TMpegFileInfo {
    TMpegVersion Version = v1;
    std::int32_t Layer = 0;
    std::int32_t SampleRate = 0; // Hz
    std::int32_t BitRate = 0;    // kbit/s (of the first frame)
    bool VBR = false;
    TSampleMode Mode = smStereo;
    std::int32_t Frames = 0;
    std::int32_t Time = 0;   // ms
    double TimePerFrame = 0; // ms
    std::int32_t SamplesPerFrame = 0;
    std::int64_t StreamOffset = 0; // where the decoder's window begins in the file
    std::int64_t StreamBytes = 0;  // bytes in the window
    bool HasTag = false;           // an ID3 version 1 tag at the end of the file
    TTAGInfo Tag;
};

constexpr int MPEGERR_NOERROR = 0;
constexpr int MPEGERR_OPEN = 1;     // the file cannot be opened
constexpr int MPEGERR_NOSTREAM = 2; // no MPEG audio stream is loaded
constexpr int MPEGERR_NOTOPEN = 3;  // the stream is not open for decoding
constexpr int MPEGERR_BUSY = 4;     // not while the stream is open
constexpr int MPEGERR_NOTSUPPORTED = 5;
constexpr int MPEGERR_LIBRARY = 1000; // + the decoder library's own code

// The decoder library's state, checked once it works (each failed check is tried again at
// the next use): 0 usable, 1 the library cannot be started, 2 it cannot decode every layer.
int mpegLibraryState();

class TMpegDecoder {
public:
    // A new decoder; status is 0 or an error code (then the result is null). notify runs after
    // every change of the stream information.
    static std::unique_ptr<TMpegDecoder> Create(int& status, std::function<void()> notify = {});
    ~TMpegDecoder();
    TMpegDecoder(const TMpegDecoder&) = delete;
    TMpegDecoder& operator=(const TMpegDecoder&) = delete;

    // Loads a file: 0 when it can be read (GetEmpty tells whether it holds an MPEG stream).
    // Names holding "POINTER://" or "RESOURCE://" are refused.
    int SetFileName(const std::string& path);
    // Loads a memory image (kept by the caller while the decoder uses it).
    int SetMemory(const std::uint8_t* data, std::size_t size);
    const std::string& GetFileName() const { return path_; }
    bool GetEmpty() const { return !loaded_; }
    int GetFileInfo(TMpegFileInfo& info) const;
    const TMpegFileInfo& Info() const { return info_; }
    // Channels of the decoded PCM (one for a single-channel stream or a mono channel mode).
    int OutputChannels() const;

    int OpenFile();
    int CloseFile();
    int ResetFile();
    bool IsOpen() const { return open_; }
    void Clear();

    std::int32_t ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes);
    bool GetDone() const { return done_; }
    void AbortReadData() { abort_.store(true, std::memory_order_release); }

    int SetPosition(std::int32_t frame);
    std::int32_t GetPosition() const;
    // The frame when the stream has it, else -1.
    std::int32_t FindExactFrame(std::int32_t frame, TMMPosFindMode mode) const;

    int SetChannelMode(TChannelMode mode);
    TChannelMode GetChannelMode() const { return channelMode_; }
    // Bytes at the end of the file that are not audio.
    int SetTrailingHeader(std::int32_t bytes);
    // Where the stream begins in the file and how long it is (0: behind a Kub header when the
    // file has one / to the end of the file); applies from the next load or open.
    int SetFileOffset(std::int32_t start, std::int32_t length);
    // Exact positioning: the whole stream is scanned when it opens.
    int SetExactPosition(bool value);
    int SetFastCheck(int value);
    int ScanFile(int options, const TMpegScanProgress& progress);
    // The file's ID3 version 1 tag.
    bool ReadID3Tag(TTAGInfo& tag) const;

    int SetDecryptCallback(TMpegDecryptCallback callback, std::uintptr_t user);
    int SetDecryptMode(TMMDecryptMode mode);
    int EncryptFile(const std::string& path);

    static std::string GetErrorText(int code);

    // The source the decoder library reads (public for its reading routines).
    struct Source {
        int fd = -1;
        const std::uint8_t* memory = nullptr;
        std::int64_t fileSize = 0;
        std::int64_t start = 0, end = 0; // the window
        std::int64_t pos = 0;            // in the window
        TMpegDecryptCallback decrypt = nullptr;
        std::uintptr_t user = 0;
        bool failed = false; // a read of the file failed
    };

private:
    TMpegDecoder() = default;
    int openSource();
    void closeSource();
    int analyse();
    int libraryError() const;

    mpg123_handle_struct* mh_ = nullptr;
    std::function<void()> notify_;
    Source src_;
    std::string path_;
    const std::uint8_t* memory_ = nullptr;
    std::size_t memorySize_ = 0;
    bool haveSource_ = false;
    bool loaded_ = false;
    bool open_ = false;
    bool done_ = false;
    std::atomic<bool> abort_{false};
    TMpegFileInfo info_;
    std::int64_t outSamples_ = 0;
    std::int32_t pendingFrame_ = 0;
    int pendingError_ = 0;
    TChannelMode channelMode_ = cmBoth;
    std::int32_t trailing_ = 0;
    std::int32_t userStart_ = 0, userLength_ = 0;
    bool exact_ = false;
    int fastCheck_ = 0;
    TMMDecryptMode decryptMode_ = dmAll;
    TMpegDecryptCallback decryptCallback_ = nullptr;
    std::uintptr_t decryptUser_ = 0;
};

// Decodes an ID3 version 1 tag (the last 128 bytes of a file); false without "TAG".
bool parseID3v1(const std::uint8_t* tag128, TTAGInfo& tag);

} // namespace audio
