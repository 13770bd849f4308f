#pragma once
// The CD audio reader's place in the registry. Reading CD tracks (".cda" track files) is not
// built: the reader answers that no file is valid, and a file forced on it stays empty and
// delivers nothing.

#include "durnell/players/audio/MMCustomFile.h"

namespace audio {

class TMMCDAFile : public TMMCustomFile {
public:
    ~TMMCDAFile() override;

    static TMMAudioFileType ClassFileType() { return ftCDA; }
    static bool ClassIsValidFile(const std::string&) { return false; }
    static bool ClassGetFileInfo(const std::string&, TMMAudioFileInfo&) { return false; }
    static std::string ClassFilter() { return "CD Audio Files (*.cda)|*.cda"; }
    static std::string ClassExtensions() { return "*.cda"; }
    static const TMMCustomFileClass& Class();
    const TMMCustomFileClass& FileClass() const override { return Class(); }

    std::int32_t GetOptimalReadSize() const override { return 0; }
    bool GetEmpty() const override { return true; }
    std::int32_t GetPlayTime() const override { return 0; }
    std::string GetFileName() const override { return fileName_; }
    void SetFileName(const std::string& path) override { fileName_ = path; }
    std::int32_t GetPosition() const override { return 0; }
    void SetPosition(std::int32_t) override {}
    std::int32_t GetPositionMs() const override { return 0; }
    void SetPositionMs(std::int32_t) override {}
    void ScanFile() override {}
    void ScanFileEx(int, const TMMScanProgress&) override {}
    void BufferLoad(TMMWaveHdr& header, bool& moreBuffers) override;

private:
    std::string fileName_;
};

} // namespace audio
