#pragma once
// The wave file reader: the chain component that plays a wave (a RIFF/WAVE file, or a raw
// control block such as a Kub PCM cart) at the head of a player's chain.
//
// The component owns its wave. Its chain opens, starts, stops and closes it (on the main
// thread); BufferLoad runs on the pulling thread (a ring buffer's queue thread), reads the wave
// and never throws. OnOpen and OnClose run on the main thread.
//
// Recording. A component with an input records what reaches it into its wave's file: placed
// between a source and the device it appends every buffer it pulls (BufferLoad), placed behind
// the device every buffer that has played (BufferReady). The file is created when the chain
// opens (or, with OverwriteExisting off, an existing file with data is appended to) and
// finished when it closes. The appends run on the device's thread, each after the disk check;
// a failed check or write stops them at once, and the owner's DispatchEvents (main thread)
// then finishes the file and closes the component.

#include "durnell/players/audio/MMCustomFile.h"
#include "durnell/players/audio/MMWave.h"

#include <atomic>
#include <memory>

namespace audio {

class TMMCustomWaveFile : public TMMCustomFile {
public:
    TMMCustomWaveFile();
    ~TMMCustomWaveFile() override;

    TMMWave& Wave() { return *wave_; }
    const TMMWave& Wave() const { return *wave_; }
    // Copies the other wave into this one.
    void SetWave(const TMMWave* other) { wave_->Assign(other); }

    // ---- class operations
    static TMMAudioFileType ClassFileType() { return ftWave; }
    static bool ClassIsValidFile(const std::string& path);
    static bool ClassGetFileInfo(const std::string& path, TMMAudioFileInfo& info);
    static std::string ClassFilter() { return "Wave Files(*.wav)|*.wav"; }
    static std::string ClassExtensions() { return "*.wav"; }
    const TMMCustomFileClass& FileClass() const override;

    // ---- reading
    std::int32_t GetOptimalReadSize() const override;
    bool GetEmpty() const override { return wave_->GetEmpty(); }
    std::int32_t GetPlayTime() const override;
    std::string GetFileName() const override { return wave_->GetFileName(); }
    void SetFileName(const std::string& path) override { wave_->SetFileName(path); }
    std::int32_t GetPosition() const override;
    void SetPosition(std::int32_t value) override;
    std::int32_t GetPositionMs() const override;
    void SetPositionMs(std::int32_t ms) override;

    // ---- chain
    void SetPWaveFormat(const WAVEFORMATEX* format) override;
    void Opened() override;
    void Closed() override;
    void Started() override;
    void Stopped() override;
    void Reseting() override;
    void BufferLoad(TMMWaveHdr& header, bool& moreBuffers) override;
    void BufferReady(TMMWaveHdr& header) override;
    bool PublishesInput() const override { return true; }

    void DoChanged() override;

    // ---- the wave's operations
    void SaveToFile(const std::string& path) { wave_->SaveToFile(path); }
    bool PlaySound(TMMPlayMode mode) { return wave_->PlaySound(mode); }
    void StopSound() { wave_->StopSound(); }

    // ---- recording
    bool IsRecording() const { return recording_.load(std::memory_order_acquire); }
    // Main thread, called regularly by the owner (as a wave output's): finishes the file and
    // closes the component when a failed disk check or write stopped the recording. True when
    // it did.
    bool DispatchEvents();

    bool OverwriteExisting = true;
    TNotifyEvent OnOpen, OnClose, OnLooping;

protected:
    virtual void DoOpen();
    virtual void DoClose();

private:
    // Device's thread: appends a buffer of a recording, or stops the recording.
    void record(const TMMWaveHdr& header);
    void finishRecording();

    std::unique_ptr<TMMWave> wave_;
    int observer_ = 0;
    std::atomic<bool> recording_{false}, recordFailed_{false};
    std::string recordFolder_;
    std::int64_t savedPosition_ = 0;
    std::atomic<std::uint8_t> silence_{0};
    std::atomic<bool> fileOpened_{false}, fileStarted_{false};
};

// The published wave file component.
class TMMWaveFile : public TMMCustomWaveFile {
public:
    static const TMMCustomFileClass& Class();
    const TMMCustomFileClass& FileClass() const override { return Class(); }
};

// A wave file component whose wave lives in memory (its RIFF image), stored with the component.
class TMMCustomMemoryWave : public TMMCustomWaveFile {
public:
    TMMCustomMemoryWave();
    ~TMMCustomMemoryWave() override;
};

// The published memory wave component.
class TMMMemoryWave : public TMMCustomMemoryWave {};

} // namespace audio
