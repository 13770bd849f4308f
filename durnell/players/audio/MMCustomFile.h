#pragma once
// The audio file readers' common base and the registry of reader classes.
//
// A reader is a chain component at the head of a player's chain: it offers only its output and
// delivers decoded PCM when the chain pulls buffers. What a reader class can tell without an
// object (its file type, filter, extensions, whether a path is a file it reads, the file's
// information) is a class descriptor (TMMCustomFileClass), which the registry keeps in order of
// priority.
//
// Threads: files are loaded, probed and registered on the main thread; BufferLoad runs on the
// pulling thread and never throws (errors go to OnError).

#include "durnell/players/audio/MMDSPComponent.h"
#include "durnell/players/audio/audioFileTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// Errors of the general audio file component.
class EMMAudioError : public EMMError {
public:
    using EMMError::EMMError;
};

// An error while a buffer was filled: set handled to end the play quietly.
using TMMErrorEvent = std::function<void(TMMDSPComponent* sender, bool& handled)>;
// Progress of a scan: bytes (or frames) done and the total; answer true to abort.
using TMMScanProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

class TMMCustomFile;

// What a reader class answers without an object.
struct TMMCustomFileClass {
    const char* ClassName = "TMMCustomFile";
    TMMAudioFileType (*GetFileType)() = nullptr;
    bool (*IsValidFile)(const std::string& path) = nullptr;
    bool (*GetFileInfo)(const std::string& path, TMMAudioFileInfo& info) = nullptr;
    std::string (*GetFilter)() = nullptr;
    std::string (*GetExtensions)() = nullptr;
    std::unique_ptr<TMMCustomFile> (*Create)() = nullptr;
};

class TMMCustomFile : public TMMDSPComponent {
public:
    TMMCustomFile() = default;
    ~TMMCustomFile() override = default;

    bool PublishesOutput() const override { return true; }

    // The descriptor of this object's class.
    virtual const TMMCustomFileClass& FileClass() const;

    // ---- class operations, asked of the object
    virtual TMMAudioFileType GetFileType() const { return FileClass().GetFileType(); }
    virtual bool IsValidFile(const std::string& path) const { return FileClass().IsValidFile(path); }
    virtual bool GetFileInfo(const std::string& path, TMMAudioFileInfo& info) const {
        return FileClass().GetFileInfo(path, info);
    }
    virtual std::string GetFilter() const { return FileClass().GetFilter(); }
    virtual std::string GetExtensions() const { return FileClass().GetExtensions(); }
    virtual std::string GetValidExtensions() const { return GetExtensions(); }

    // ---- reading (the abstract ones raise EAbstractError)
    virtual std::int32_t GetOptimalReadSize() const { throw EAbstractError(); }
    virtual void SetTrailingHeader(std::int32_t) {}
    virtual std::int32_t GetTrailingHeader() const { return 0; }
    virtual bool GetEmpty() const { throw EAbstractError(); }
    virtual std::int32_t GetPlayTime() const { throw EAbstractError(); }
    virtual std::string GetFileName() const { throw EAbstractError(); }
    virtual void SetFileName(const std::string&) { throw EAbstractError(); }
    virtual bool GetEnabled() const { return enabled_.load(std::memory_order_acquire); }
    virtual void SetEnabled(bool value) { enabled_.store(value, std::memory_order_release); }
    virtual std::int32_t GetPosition() const { throw EAbstractError(); }
    virtual void SetPosition(std::int32_t) { throw EAbstractError(); }
    virtual std::int32_t GetPositionMs() const { throw EAbstractError(); }
    virtual void SetPositionMs(std::int32_t) { throw EAbstractError(); }
    // The setters of read-only properties: they do nothing.
    virtual void SetLongint(std::int32_t) {}
    virtual void SetBoolean(bool) {}
    virtual std::int32_t GetSampleRate() const;
    virtual std::int32_t GetChannels() const;
    virtual std::int32_t GetBitrate() const { return 0; }
    virtual bool GetVBR() const { return false; }
    virtual void AbortReading() {}
    virtual void ScanFile() { throw EAbstractError(); }
    virtual void ScanFileEx(int, const TMMScanProgress&) { throw EAbstractError(); }
    virtual std::int32_t FindExactPosition(std::int32_t ms, int /*mode*/) { return ms; }
    virtual bool ReadID3Tag(TTAGInfo&) { return false; }
    virtual bool WriteID3Tag(const TTAGInfo&) { return false; }
    virtual void LoadFromFile(const std::string& path) { SetFileName(path); }

    bool GetCanScan() const { return canScan_; }
    bool GetEncrypted() const { return encrypted_; }

    // OnChange, then OnChanged.
    virtual void DoChanged();
    TNotifyEvent OnChange;
    TNotifyEvent OnChanged;

    // The base class's own answers (no type, nothing valid, no filter).
    static const TMMCustomFileClass& BaseClass();

protected:
    std::atomic<bool> enabled_{true};
    bool canScan_ = false;
    bool encrypted_ = false;
};

// ---- the registry (filled at start-up on the main thread)

// Adds a class once, before the first entry whose priority is 0 or more and greater than its own.
void DoRegisterCustomAudioFile(const TMMCustomFileClass& cls, std::int32_t priority);
// The registered classes in order.
std::vector<const TMMCustomFileClass*> RegisteredAudioFileClasses();
// Empties the registry (the end of the unit; tests).
void ClearRegisteredAudioFiles();

// The non-empty filters joined with "|"; with allEntry and more than one filter an
// "All Audio Files (...)|...|" entry first.
std::string GetRegisteredAudioFilters(bool allEntry);
// The pattern parts of a file-dialog filter (its second, fourth, ... parts), joined with ";",
// each pattern once.
std::string ExtractExtensions(const std::string& filter);
// The path's extension is among the patterns of the registered filters (any case).
bool IsFileSupported(const std::string& path);
// The path names an existing file that a registered class reads (asked in registry order).
bool IsValidAudioFile(const std::string& path);
// The first registered class whose GetFileInfo succeeds fills info.
bool GetAudioFileInfo(const std::string& path, TMMAudioFileInfo& info);
bool GetAudioFileInfoEx(const std::string& path, TMMAudioFileInfo& info, bool flag);

// Helpers for reader classes: the extension of a path with its dot (".wav"), empty without one;
// whether it is one of the patterns of an extension list ("*.wav;*.mp3"), without regard to case.
std::string fileExtension(const std::string& path);
bool extensionInList(const std::string& extension, const std::string& patterns);

} // namespace audio
