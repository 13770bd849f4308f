#pragma once
// A wave: one stream of samples (a wave file control block) with its playable range [start,
// end), its read position and the regions that are read when a cut list removes ranges.
//
// Every position, length and range value that crosses the interface is in the wave's time
// format (milliseconds, bytes or sample frames). The wave holds no lock; its owner orders the
// calls (positions are set before a play starts, and are only read while it plays).
//
// Errors raise EMMWaveError on the calling thread (the main thread); reading never raises: the
// end of the data and read failures show as results (-1, or a few bytes of silence).

#include "durnell/players/audio/MMDSPComponent.h"
#include "durnell/players/audio/MMFadeList.h"
#include "durnell/players/audio/waveIO.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audio {

class EMMWaveError : public EMMError {
public:
    using EMMError::EMMError;
};

enum TMMTimeFormats { tfMillisecond, tfByte, tfSample };
enum TMMMode { mMono, mStereo, mMultiChannel };

// A piece of the data: start and length in frames and in bytes.
struct TMMCutRegion {
    std::int64_t StartFrame = 0;
    std::int64_t StartByte = 0;
    std::int64_t Frames = 0;
    std::int64_t Bytes = 0;
};
// An ordered list of ranges (in frames): as a cut list the ranges to skip (StartFrame, Frames),
// as the region list the pieces that are read.
struct TMMCutList {
    std::vector<TMMCutRegion> Items;
};

class TMMWave {
public:
    TMMWave();
    virtual ~TMMWave();
    TMMWave(const TMMWave&) = delete;
    TMMWave& operator=(const TMMWave&) = delete;

    // ---- observers: called on every change of the wave
    int AddObserver(std::function<void()> observer);
    void RemoveObserver(int id);

    // ---- content
    // Takes over a control block built by the caller (the wave owns it from now on).
    void SetPWaveIOCB(PWAVEIOCB block);
    TWAVEIOCB* GetPWaveIOCB() const { return block_.get(); }
    // A new control block with that format and no file.
    virtual void SetPWaveFormat(const WAVEFORMATEX* format);
    virtual const WAVEFORMATEX* GetPWaveFormat() const;
    // Opens the RIFF/WAVE file of that name (see the class comment of the errors).
    virtual void SetFileName(const std::string& path);
    void LoadFromFile(const std::string& path) { SetFileName(path); }
    const std::string& GetFileName() const { return fileName_; }
    // Copies the other wave (none: frees this one).
    void Assign(const TMMWave* other);
    void ClearWave();
    void FreeWave();
    bool GetEmpty() const { return GetDataSize() == 0; }

    // ---- the playable range and the position (time format)
    void SetStartPos(std::int64_t value);
    std::int64_t GetStartPos() const;
    void SetEndPos(std::int64_t value);
    std::int64_t GetEndPos() const;
    virtual void SetPosition(std::int64_t value);
    std::int64_t GetPosition() const;
    std::int64_t GetLengthSamples() const;
    std::int64_t GetLengthBytes() const;
    std::int64_t GetLength() const;
    std::int64_t GetBytesLeft() const { return bytesLeft_; }

    // ---- conversions (0 without a format)
    virtual std::int64_t SamplesToTimeFormat(std::int64_t frames) const;
    virtual std::int64_t TimeFormatToSamples(std::int64_t value) const;
    virtual std::int64_t SamplesToBytes(std::int64_t frames) const;
    virtual std::int64_t BytesToSamples(std::int64_t bytes) const;
    virtual std::int64_t RealSamplesToSamples(std::int64_t frames) const { return frames; }
    virtual std::int64_t SamplesToRealSamples(std::int64_t frames) const { return frames; }

    // ---- the stream
    virtual void OpenFile();
    virtual void CloseFile();
    virtual void ResetFile() {}
    bool IsOpen() const { return open_; }
    // Reads up to bytes of the playable range; -1 when nothing is left. When nothing at all
    // could be read, up to 4 bytes of silence are given once and the wave is at its end.
    std::int32_t ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes);
    std::int32_t ReadDataSamples(std::uint8_t* buffer, std::int32_t frames);

    // ---- cut list and fades
    void SetCutList(const TMMCutList* list);
    const TMMCutList* GetCutList() const { return cutList_; }
    const TMMCutList& Regions() const { return regions_; }
    void SetIgnoreFades(bool value);
    bool GetIgnoreFades() const { return ignoreFades_; }
    // A fade list applied to PCM blocks as they are read (none by default; the owner keeps it).
    TMMFadeList* PlayFadeList = nullptr;
    virtual void InitPlayFadeList() {}

    // ---- properties
    TMMTimeFormats GetTimeFormat() const { return timeFormat_; }
    void SetTimeFormat(TMMTimeFormats value);
    bool FileMustExist = true;
    std::int32_t GetIOBufferSize() const { return ioBufferSize_; }
    void SetIOBufferSize(std::int32_t value);
    std::int32_t GetBitLength() const;
    TMMMode GetMode() const;
    std::uint16_t GetFormatTag() const;
    std::string GetFormatString() const;
    std::int32_t GetSampleRate() const;
    std::int64_t GetFileSize() const;
    std::int64_t GetDataSize() const;

    // Progress of long operations (done, total, abort).
    std::function<void(TMMWave* sender, std::int64_t done, std::int64_t total, bool& abort)> OnProgress;

protected:
    virtual std::int32_t ReadInternal(std::uint8_t* buffer, std::int32_t bytes);
    virtual void Changed();
    void RebuildRegions();

private:
    PWAVEIOCB block_;
    std::string fileName_;
    TMMTimeFormats timeFormat_ = tfSample;
    std::int32_t ioBufferSize_ = 32768;
    std::int64_t start_ = 0, end_ = 0; // frames
    std::int64_t position_ = 0;        // frames from start_
    std::int64_t bytesLeft_ = 0;
    std::int64_t lengthBytes_ = 0;
    const TMMCutList* cutList_ = nullptr;
    TMMCutList regions_;
    int currentRegion_ = -1;
    std::int64_t regionBytesLeft_ = 0;
    bool open_ = false;
    bool ignoreFades_ = false;
    bool updating_ = false;
    bool changedWhileUpdating_ = false;
    std::vector<std::pair<int, std::function<void()>>> observers_;
    int nextObserver_ = 1;

    void takeBlock(PWAVEIOCB block);
};

} // namespace audio
