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
//
// Writing. A wave can be created as a new file and written block by block (a recording), saved
// to another file, converted to another PCM layout, or made from a raw file. The copying
// routines write their file under a temporary name in the target's folder and rename it into
// place, so the target is either the old file or the whole new one; before every block the
// target's disk must have room for the block, the I/O buffer and 10240 bytes more. They report
// after every one-second block through OnProgress, which may abort; the library has no event
// loop, so OnProgress is also where a caller lets its windows run.
//
// A memory wave holds its whole RIFF image in memory (a memory wave component gives its wave
// one); it is loaded from and saved to streams and cannot be written to.
//
// PlaySound plays the whole wave through a private chain of its own (a wave file component and
// a wave output), one sound at a time in the program; it is called on the main thread.

#include "durnell/players/audio/MMDSPComponent.h"
#include "durnell/players/audio/MMFadeList.h"
#include "durnell/players/audio/waveIO.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class EMMWaveError : public EMMError {
public:
    using EMMError::EMMError;
};

enum TMMTimeFormats { tfMillisecond, tfByte, tfSample };
enum TMMMode { mMono, mStereo, mMultiChannel };
// How PlaySound plays: until the end before it returns, in the background, or repeated in the
// background until StopSound.
enum TMMPlayMode { pmSync, pmAsync, pmLoop };

// The disk check of every writing loop: the disk of that folder has room for bytes, the I/O
// buffer and 10240 bytes more. No allocation (a recorder calls it on the device's thread).
bool waveDiskHasRoom(const char* folder, std::int64_t bytes, std::int32_t ioBufferSize);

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
    // Takes over a control block built by the caller (the wave owns it from now on); refused
    // for a memory wave.
    void SetPWaveIOCB(PWAVEIOCB block);
    TWAVEIOCB* GetPWaveIOCB() const { return block_.get(); }
    // A new control block with that format and no file.
    virtual void SetPWaveFormat(const WAVEFORMATEX* format);
    virtual const WAVEFORMATEX* GetPWaveFormat() const;
    // Opens the RIFF/WAVE file of that name (see the class comment of the errors). A memory
    // wave loads the file (made absolute and canonical) into its image instead.
    virtual void SetFileName(const std::string& path);
    void LoadFromFile(const std::string& path) { SetFileName(path); }
    const std::string& GetFileName() const { return fileName_; }
    // Copies the other wave (none: frees this one).
    void Assign(const TMMWave* other);
    // Stops the wave's sound, closes the stream, frees the control block and empties the
    // memory image.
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

    // ---- writing (main thread, except WriteDataBytes of a recording: the device's thread)
    // Writes at the stream's place; the playable range grows to the data written. -1 without a
    // control block or when nothing was written; a memory wave raises.
    std::int32_t WriteDataBytes(const std::uint8_t* buffer, std::int32_t bytes);
    std::int32_t WriteDataSamples(const std::uint8_t* buffer, std::int32_t frames);
    // A new empty wave file of that format, open for writing (an existing file of the name is
    // deleted first).
    void CreateFile(const std::string& path, const WAVEFORMATEX* format);
    void CreateFileC(const char* path, const WAVEFORMATEX* format);
    // Opens the wave's file for writing behind its data (a recording that appends).
    void OpenFileForAppend();
    // The playable range as a new wave file with the wave's INFO and DISP data.
    void SaveToFile(const std::string& path);
    // The playable range converted to another PCM layout (8 or 16 bits, 1 or 2 channels).
    void ConvertFile(const std::string& path, const WAVEFORMATEX* format);
    // A raw PCM file as a wave file of the same name with the extension ".WAV", then loaded.
    void ImportFromRaw(const std::string& path, int bitsPerSample, int channels, int sampleRate);

    // ---- INFO fields and DISP chunks (written when a written file is finished, carried by a save)
    // The current text of a field by its four-character id; empty without a control block.
    std::string GetInfoChunk(const std::string& id) const;
    void SetInfoChunk(const std::string& id, const std::string& text);
    // The text DISP chunk, and the bitmap DISP chunk when a bitmap (a device-independent
    // bitmap's bytes: header, colour table and pixels) is given.
    void SetDispChunk(const std::string& text, const std::vector<std::uint8_t>* bitmap);

    // ---- memory waves
    // Gives the wave an empty memory image (it becomes a memory wave), or frees it.
    void CreateMemoryImage();
    void FreeMemoryImage();
    bool IsMemoryWave() const { return memory_ != nullptr; }
    // A memory wave only (otherwise nothing happens): the whole stream as the new image, or
    // the image as it is into the stream.
    virtual void LoadFromStream(std::istream& stream);
    virtual void SaveToStream(std::ostream& stream);
    // The stored form of a memory wave: read back, and written when the wave is not empty.
    virtual void ReadData(std::istream& stream);
    virtual void WriteData(std::ostream& stream);
    // The first sample inside the memory image (null without a control block); a file wave
    // raises.
    const std::uint8_t* GetPWaveData() const;

    // ---- the whole wave as a sound (main thread)
    // Plays the whole file or image; false when nothing plays (an empty or unreadable wave, an
    // output that cannot open). A new sound stops the one playing.
    bool PlaySound(TMMPlayMode mode);
    // Stops this wave's sound and releases its output.
    void StopSound();
    // The output the sounds play on (from the next sound): -1 with an ALSA name ("default"),
    // 0 the null output.
    void SetSoundDevice(int id, const std::string& openName = "default");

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
    // OnProgress; true when it asked to abort.
    bool Progress(std::int64_t done, std::int64_t total);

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

    std::unique_ptr<std::vector<std::uint8_t>> memory_;
    bool copying_ = false;
    int soundDevice_ = -1;
    std::string soundDeviceName_ = "default";

    void takeBlock(PWAVEIOCB block);
    void refuseMemoryWave() const;
    void loadImage(std::vector<std::uint8_t> image);
    void reloadFile(const std::string& path);
    enum class CopyKind { Save, Convert, Import };
    void copyToFile(CopyKind kind, const std::string& path, const WAVEFORMATEX* format, TChunkIO* raw,
                    std::int64_t rawBytes);
};

} // namespace audio
