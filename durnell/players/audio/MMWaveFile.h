#pragma once
// The wave file reader: the chain component that plays a wave (a RIFF/WAVE file, or a raw
// control block such as a Kub PCM cart) at the head of a player's chain.
//
// The component owns its wave. Its chain opens, starts, stops and closes it (on the main
// thread); BufferLoad runs on the pulling thread (a ring buffer's queue thread), reads the wave
// and never throws. OnOpen and OnClose run on the main thread.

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

    void DoChanged() override;

    bool OverwriteExisting = true;
    TNotifyEvent OnOpen, OnClose, OnLooping;

protected:
    virtual void DoOpen();
    virtual void DoClose();

private:
    std::unique_ptr<TMMWave> wave_;
    int observer_ = 0;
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

} // namespace audio
