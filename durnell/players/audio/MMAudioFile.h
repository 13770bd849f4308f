#pragma once
// The general audio file component: it picks a registered reader for any file, wraps it, and
// adds a play length, fade-in and fade-out, volume and panning. Its chain:
//   wrapped reader -> ADPCM converter -> PCM converter -> this component -> its output
// It can play in a device's chain or stand alone (OpenFile, StartFile, ReadFileData, ...).
//
// Threads: loading, positions and fades are set on the main thread; BufferLoad runs on the
// pulling thread. A lock serialises the fade list with buffer filling. Loading raises
// EMMAudioError "This is not a valid Audiofile" when no reader accepts a file; nothing is
// raised from BufferLoad (errors go to OnError and end the play).

#include "durnell/players/audio/MMCustomFile.h"
#include "durnell/players/audio/MMFadeList.h"
#include "durnell/players/audio/MMPCMConverter.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace audio {

class TMMBaseAudioFile : public TMMDSPComponent {
public:
    virtual void SetFileName(const std::string& path) = 0;
    virtual std::string GetFileName() const = 0;
    virtual std::string GetFilters() const = 0;
};

class TMMCustomAudioFile : public TMMBaseAudioFile {
public:
    TMMCustomAudioFile();
    ~TMMCustomAudioFile() override;

    bool PublishesOutput() const override { return true; }

    // ---- the file
    void SetFileName(const std::string& path) override { LoadFromFileForce(path, ftNone); }
    void LoadFromFile(const std::string& path) { LoadFromFileForce(path, ftNone); }
    void LoadFromFileForce(const std::string& path, TMMAudioFileType type);
    std::string GetFileName() const override;
    std::string GetFilters() const override;
    virtual void SetFileType(TMMAudioFileType) {}
    virtual TMMAudioFileType GetFileType() const;
    virtual bool GetEmpty() const;
    virtual std::int32_t GetOptimalReadSize() const;
    virtual void InitNewFile();
    virtual void FreeFile();
    TMMCustomFile* Reader() const { return reader_.get(); }
    TMMPCMConverter& PCMConverter() { return pcmConverter_; }
    TMMADPCMConverter& ADPCMConverter() { return adpcmConverter_; }

    // ---- the wrapped reader's answers (0, false or ftNone when empty; -1 for FindExactPosition)
    std::int32_t GetSampleRate() const;
    std::int32_t GetChannels() const;
    std::int32_t GetBitRate() const;
    bool GetVBR() const;
    void SetTrailingHeader(std::int32_t bytes);
    std::int32_t GetTrailingHeader() const;
    bool ReadID3Tag(TTAGInfo& tag);
    bool WriteID3Tag(const TTAGInfo& tag);
    std::int32_t FindExactPosition(std::int32_t ms, int mode);
    bool GetCanScanFile() const;
    bool GetEncryptedFile() const;
    void ScanFile();
    void ScanFileEx(int options, const TMMScanProgress& progress);

    // ---- play state (ms)
    virtual void SetEnabled(bool value);
    bool GetEnabled() const { return enabled_.load(std::memory_order_acquire); }
    virtual void SetPosition(std::int32_t ms);
    virtual std::int32_t GetPosition() const;
    void SetPlaylength(std::int32_t ms);
    std::int32_t GetPlaylength() const { return playLength_; }
    std::int32_t GetFileLength() const { return fileLength_; }
    void SetFadeInDuration(std::int32_t ms);
    std::int32_t GetFadeInDuration() const { return fadeIn_; }
    void SetFadeOutDuration(std::int32_t ms);
    std::int32_t GetFadeOutDuration() const { return fadeOut_; }
    // A negative value switches to the automatic fade-out position.
    void SetFadeOutPosition(std::int32_t ms);
    std::int32_t GetFadeOutPosition() const { return fadeOutPos_; }
    bool GetAutoFadeOutPosition() const { return autoFadeOut_; }
    virtual void SetFadeParams(std::int32_t fadeIn, std::int32_t fadeOut, std::int32_t fadeOutPosition);
    virtual void InitFadeList();
    const TMMFadeList& FadeList() const { return fadeList_; }
    bool GetFadeOutBeforeEnd() const { return fadeOutBeforeEnd_; }
    void SetFadesEnabled(bool value) { fadesEnabled_ = value; }
    bool GetFadesEnabled() const { return fadesEnabled_; }
    void SetVolume(std::int32_t value);
    std::int32_t GetVolume() const { return volume_; }
    void SetPanning(std::int32_t value);
    std::int32_t GetPanning() const { return panning_; }
    virtual void FadeOut(std::int32_t ms);

    // ---- stand-alone use without an output device
    virtual void OpenFile(std::uint32_t bufferSize);
    virtual void StartFile();
    virtual void StopFile();
    virtual void ResetFile();
    virtual void CloseFile();
    virtual std::int32_t ReadFileData(std::uint8_t* buffer, std::int32_t bytes, bool& more);
    virtual void AbortFileReading();

    // ---- chain
    void Opened() override;
    void Closed() override;
    void Started() override;
    void Reseting() override;
    void Stopped() override;
    void BufferLoad(TMMWaveHdr& header, bool& moreBuffers) override;

    TNotifyEvent OnChange, OnFileLoading, OnFileLoaded;
    TMMErrorEvent OnError;

protected:
    virtual void FileLoading();
    virtual void FileLoaded();
    virtual void DoChange();
    virtual void DoError(bool& handled);

private:
    void restart(std::int32_t ms);
    void endFadeOut();
    void computeFades();
    std::vector<TMMDSPComponent*> chainFromHead();
    std::int64_t bytesOf(std::int32_t ms) const;
    void gainsOf(std::int32_t volume, std::int32_t& left, std::int32_t& right) const;

    std::recursive_mutex lock_;
    std::unique_ptr<TMMCustomFile> reader_;
    TMMADPCMConverter adpcmConverter_;
    TMMPCMConverter pcmConverter_;
    TMMFadeList fadeList_;
    std::atomic<bool> enabled_{true};
    bool beingDestroyed_ = false;
    bool done_ = false, endFrameGiven_ = false;
    std::int64_t bytesDelivered_ = 0, bytesToDeliver_ = 0;
    std::int32_t startPos_ = 0, fileLength_ = 0, playLength_ = 0;
    std::int32_t fadeIn_ = 0, fadeOut_ = 0, fadeOutPos_ = 0;
    bool autoFadeOut_ = true;
    std::int32_t savedFadeOutPos_ = 0, savedFadeOut_ = 0;
    bool fadingOut_ = false;
    bool fadeOutBeforeEnd_ = false;
    std::int32_t volume_ = 16384, panning_ = 0;
    bool fadesEnabled_ = true;
    std::atomic<bool> fileOpened_{false}, fileStarted_{false};
};

class TMMAudioFile : public TMMCustomAudioFile {
public:
    void SetMpegTrailingHeader(std::int32_t bytes) { SetTrailingHeader(bytes); }
    std::int32_t GetMpegTrailingHeader() const { return GetTrailingHeader(); }
};

} // namespace audio
