#pragma once
// The MPEG audio reader: TMMMpeg wraps one decoder instance; TMMMPEGFile is the chain source
// around it, which heads a player's chain for an MPEG cart and delivers 16-bit PCM. The probe
// functions tell whether a file is MPEG audio and read its stream information.
//
// A Kub cart is decoded from its audio offset on (behind the 2048-byte header of versions 1.3
// and 1.4, the 256-byte header of version 1.2); the decoder resynchronises forward from there.
//
// Threads: loading, probing, positions and the chain notifications run on the main thread and
// may raise EMMMpegError there. BufferLoad runs on the pulling thread (the wave output's) and
// never throws: a decoder error goes to OnError and ends the play with that buffer.

#include "durnell/players/audio/MMCustomFile.h"
#include "durnell/players/audio/mpegDecoder.h"

#include <array>
#include <atomic>
#include <memory>

namespace audio {

class EMMMpegError : public EMMError {
public:
    using EMMError::EMMError;
};

// Binds the decoder library (the first use of a probe or of a TMMMpeg does it, and the
// engine at start-up); a failure is reported ("Unable to load MMMPEG32.DLL", "Invalid Mpeg
// Decoder DLL version") and tried again at the next use.
bool MpegLibraryAvailable();

class TMMMpeg {
public:
    // Raises EMMMpegError "Unable to load MMMPEG32.DLL" when the library is unavailable.
    TMMMpeg();
    ~TMMMpeg();
    TMMMpeg(const TMMMpeg&) = delete;
    TMMMpeg& operator=(const TMMMpeg&) = delete;

    void SetFileName(const std::string& path);
    void LoadFromFile(const std::string& path) { SetFileName(path); }
    std::string GetFileName() const { return decoder_->GetFileName(); }
    // Loads a memory image (kept by the caller while it is used).
    void SetMemory(const std::uint8_t* data, std::size_t size);

    void OpenFile();
    void CloseFile();
    void ResetFile();
    bool IsOpen() const { return open_; }
    // Raises EMMMpegError on a decoder error.
    std::int32_t ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes);
    // The same without raising: error gets the decoder's code (0 when none).
    std::int32_t ReadDataBytesNoThrow(std::uint8_t* buffer, std::int32_t bytes, int& error);
    void AbortReading();
    bool GetDone() const { return decoder_->GetDone(); }
    bool GetEmpty() const { return decoder_->GetEmpty(); }
    void FreeMpeg();
    void Assign(const TMMMpeg* other);

    // ---- stream information (v1, layer 0, smStereo and zeros without a stream)
    const TMpegFileInfo& FileInfo() const { return info_; }
    TMpegVersion GetVersion() const { return info_.Version; }
    std::int32_t GetLayer() const { return info_.Layer; }
    TSampleMode GetMode() const { return info_.Mode; }
    std::int32_t GetBitRate() const { return info_.BitRate; }
    bool GetVBR() const { return info_.VBR; }
    std::int32_t GetSampleRate() const { return info_.SampleRate; }
    std::int32_t GetFrames() const { return info_.Frames; }
    std::int32_t GetTime() const { return info_.Time; }
    // Whole ms; 0 without a stream.
    std::int32_t GetTimePerFrame() const;
    double TimePerFrame() const { return info_.TimePerFrame; }
    // Decoded bytes of one frame, down to a multiple of 4.
    std::int32_t GetBytesPerFrame() const;
    // The decoded format (16-bit PCM), none without a stream.
    const WAVEFORMATEX* GetPWaveFormat() const;

    void SetChannelMode(TChannelMode mode);
    TChannelMode GetChannelMode() const { return decoder_->GetChannelMode(); }
    void SetTrailingHeader(std::int32_t bytes);
    std::int32_t GetTrailingHeader() const { return trailingHeader_; }
    void SetFileOffset(std::int32_t start, std::int32_t length);
    void SetExactpos(bool value);
    bool GetExactpos() const { return exactPosition_; }

    // Frames; while open the decoder goes 2 frames before the target and decodes up to it.
    void SetPosition(std::int32_t frame);
    std::int32_t GetPosition() const { return decoder_->GetPosition(); }
    void SetPositionMs(std::int32_t ms);
    std::int32_t GetPositionMs() const;
    std::int32_t FindExactFrame(std::int32_t frame, TMMPosFindMode mode) const;
    std::int32_t FindExactPosition(std::int32_t ms, TMMPosFindMode mode) const;

    void ScanFile();
    void ScanFileEx(int options, const TMpegScanProgress& progress);
    bool ReadID3Tag(TTAGInfo& tag) const;
    void SetDecryptCallback(TMpegDecryptCallback callback, std::uintptr_t user);
    void SetDecryptMode(TMMDecryptMode mode);
    void EncryptFile(const std::string& path);

    TNotifyEvent OnChange; // sender null (the object is no component)

private:
    void Changed();
    void SetWaveParams();
    [[noreturn]] void raise(int code, const std::string& suffix = {}) const;

    std::unique_ptr<TMpegDecoder> decoder_;
    TMpegFileInfo info_;
    WAVEFORMATEX format_{};
    bool hasFormat_ = false;
    bool open_ = false;
    std::int32_t trailingHeader_ = 0;
    bool exactPosition_ = false;
    std::array<std::uint8_t, 9216> scratch_{};
};

class TMMMPEGFile : public TMMCustomFile {
public:
    TMMMPEGFile();
    ~TMMMPEGFile() override;

    TMMMpeg& Mpeg() { return *mpeg_; }
    const TMMMpeg& Mpeg() const { return *mpeg_; }

    // ---- class operations
    static TMMAudioFileType ClassFileType() { return ftMpeg; }
    static bool ClassIsValidFile(const std::string& path);
    static bool ClassGetFileInfo(const std::string& path, TMMAudioFileInfo& info);
    static std::string ClassFilter();
    static std::string ClassExtensions() { return "*.mus;*.mp2;*.mp3;*.atx;*.kub"; }
    static const TMMCustomFileClass& Class();
    const TMMCustomFileClass& FileClass() const override { return Class(); }
    // True without an extension, or with one of the class's extensions.
    static bool IsValidFileExtension(const std::string& path);
    static bool IsValidFileEx(const std::string& path, TMpegDecryptCallback callback, std::uintptr_t user,
                              TMMDecryptMode mode);
    static bool GetFileInfoEx(const std::string& path, TMMAudioFileInfo& info, TMpegDecryptCallback callback,
                              std::uintptr_t user, TMMDecryptMode mode);

    // ---- reading
    void SetFileName(const std::string& path) override { mpeg_->SetFileName(path); }
    std::string GetFileName() const override { return mpeg_->GetFileName(); }
    void SetTrailingHeader(std::int32_t bytes) override { mpeg_->SetTrailingHeader(bytes); }
    std::int32_t GetTrailingHeader() const override { return mpeg_->GetTrailingHeader(); }
    void SetExactPos(bool value) { mpeg_->SetExactpos(value); }
    bool GetExactPos() const { return mpeg_->GetExactpos(); }
    void SetFileOffset(std::int32_t start, std::int32_t length) { mpeg_->SetFileOffset(start, length); }
    void ScanFile() override { mpeg_->ScanFile(); }
    void ScanFileEx(int options, const TMMScanProgress& progress) override {
        mpeg_->ScanFileEx(options, progress);
    }
    void EncryptFile(const std::string& path) { mpeg_->EncryptFile(path); }
    bool ReadID3Tag(TTAGInfo& tag) override { return mpeg_->ReadID3Tag(tag); }
    void SetChannelMode(TChannelMode mode) { mpeg_->SetChannelMode(mode); }
    TChannelMode GetChannelMode() const { return mpeg_->GetChannelMode(); }
    TMpegVersion GetVersion() const { return mpeg_->GetVersion(); }
    std::int32_t GetLayer() const { return mpeg_->GetLayer(); }
    TSampleMode GetMode() const { return mpeg_->GetMode(); }
    std::int32_t GetBitrate() const override { return mpeg_->GetBitRate(); }
    bool GetVBR() const override { return mpeg_->GetVBR(); }
    std::int32_t GetSampleRate() const override { return mpeg_->GetSampleRate(); }
    std::int32_t GetTimePerFrame() const { return mpeg_->GetTimePerFrame(); }
    std::int32_t GetBytesPerFrame() const { return mpeg_->GetBytesPerFrame(); }
    std::int32_t GetFrames() const { return mpeg_->GetFrames(); }
    bool GetEmpty() const override { return mpeg_->GetEmpty(); }
    std::int32_t GetPosition() const override { return mpeg_->GetPosition(); }
    void SetPosition(std::int32_t frame) override { mpeg_->SetPosition(frame); }
    std::int32_t GetPositionMs() const override { return mpeg_->GetPositionMs(); }
    void SetPositionMs(std::int32_t ms) override { mpeg_->SetPositionMs(ms); }
    std::int32_t FindExactPosition(std::int32_t ms, int mode) override {
        return mpeg_->FindExactPosition(ms, static_cast<TMMPosFindMode>(mode));
    }
    std::int32_t GetPlayTime() const override { return mpeg_->GetTime(); }
    std::int32_t GetOptimalReadSize() const override { return mpeg_->GetBytesPerFrame(); }
    void SetDecryptCallback(TMpegDecryptCallback callback, std::uintptr_t user) {
        mpeg_->SetDecryptCallback(callback, user);
    }
    void SetDecryptMode(TMMDecryptMode mode) { mpeg_->SetDecryptMode(mode); }
    void GetMpegFileInfo(TMpegFileInfo& info) const { info = mpeg_->FileInfo(); }
    void FreeMpeg() { mpeg_->FreeMpeg(); }
    void OpenFile();
    void CloseFile();
    std::int32_t ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes);
    void AbortReading() override;
    void Assign(const TMMMPEGFile* other);

    // ---- chain
    void Opened() override;
    void Closed() override;
    void Started() override;
    void Stopped() override;
    void BufferLoad(TMMWaveHdr& header, bool& moreBuffers) override;

    // A decoding error while a buffer was filled (on the pulling thread).
    TMMErrorEvent OnError;
    // The decoder's code of the last error while a buffer was filled (0: none); its text comes
    // from TMpegDecoder::GetErrorText.
    int LastReadError() const { return lastReadError_.load(std::memory_order_acquire); }

protected:
    virtual void DoError(bool& handled);
    void MpegChanged();

private:
    std::unique_ptr<TMMMpeg> mpeg_;
    std::int32_t savedPosition_ = 0;
    std::atomic<bool> fileOpen_{false}, fileStarted_{false};
    std::atomic<int> lastReadError_{0};
};

// ---- probes
bool IsMpegFileEx(const std::string& path, TMpegDecryptCallback callback, std::uintptr_t user,
                  TMMDecryptMode mode);
bool IsMpegFile(const std::string& path);
bool GetMpegFileInfoExx(const std::string& path, TMpegFileInfo& info, TMpegDecryptCallback callback,
                        std::uintptr_t user, TMMDecryptMode mode);
bool GetMpegFileInfoEx(const std::string& path, TMpegFileInfo& info, TMpegDecryptCallback callback,
                       std::uintptr_t user);
bool GetMpegFileInfo(const std::string& path, TMpegFileInfo& info);
// The probe of a memory image.
bool IsMpegMemory(const std::uint8_t* data, std::size_t size, TMpegFileInfo* info = nullptr);

} // namespace audio
