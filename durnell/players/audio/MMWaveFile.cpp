/*
 * Connects a wave to a chain, either as its source or as a recorder of what passes through. Opened
 * chooses the role: without an input BufferLoad reads the wave into the caller's buffers, with one
 * record appends the passing buffers to the wave's file. Atomic flags carry the state between the
 * thread that opens and closes and the thread that moves buffers. Started has no effect on the
 * wave until Opened has opened it, and Closed stops first, then finishes a recording, then closes
 * the wave. A failed append only raises recordFailed_, and DispatchEvents does the closing.
 */
#include "durnell/players/audio/MMWaveFile.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

constexpr std::uint32_t FOURCC_WAVE = fourCC('W', 'A', 'V', 'E');

std::unique_ptr<TMMCustomFile> createWaveFile() {
    return std::make_unique<TMMWaveFile>();
}

} // namespace

const TMMCustomFileClass& TMMWaveFile::Class() {
    static const TMMCustomFileClass cls{"TMMWaveFile",
                                        &TMMCustomWaveFile::ClassFileType,
                                        &TMMCustomWaveFile::ClassIsValidFile,
                                        &TMMCustomWaveFile::ClassGetFileInfo,
                                        &TMMCustomWaveFile::ClassFilter,
                                        &TMMCustomWaveFile::ClassExtensions,
                                        &createWaveFile};
    return cls;
}

TMMCustomWaveFile::TMMCustomWaveFile() : wave_(std::make_unique<TMMWave>()) {
    // The callback holds a bare this, so the destructor has to remove the observer before the
    // component goes away.
    observer_ = wave_->AddObserver([this] { DoChanged(); });
}

TMMCustomWaveFile::~TMMCustomWaveFile() {
    // Closing has to happen in this destructor: once it ends, wave_ is gone and a virtual call
    // from the base class no longer reaches this override.
    Closed();
    wave_->RemoveObserver(observer_);
    Unlink();
}

// A subclass that does not override this, such as the memory waves, reports the TMMWaveFile
// record, whose factory builds a TMMWaveFile.
const TMMCustomFileClass& TMMCustomWaveFile::FileClass() const {
    return TMMWaveFile::Class();
}

// ---- class operations

bool TMMCustomWaveFile::ClassIsValidFile(const std::string& path) {
    // A foreign extension is refused without looking into the file; a path without an extension
    // goes on to the content check.
    const std::string ext = fileExtension(path);
    if (!ext.empty() && !extensionInList(ext, ClassExtensions()))
        return false;
    return wioIsWaveFile(path, WIOF_FILE);
}

bool TMMCustomWaveFile::ClassGetFileInfo(const std::string& path, TMMAudioFileInfo& info) {
    if (!wioFileExists(path))
        return false;
    PWAVEIOCB p;
    if (wioReadFileInfo(p, path, FOURCC_WAVE, WIOF_FILE) != WIOERR_NOERROR)
        return false;
    // Reset only after the read has succeeded, so a false result leaves the caller's info as it
    // was.
    info = TMMAudioFileInfo{};
    info.FileType = ftWave;
    info.PlayTime = static_cast<std::int32_t>(wioSamplesToTime(p->wfx(), p->dwDataSamples));
    info.Title = path;
    return true;
}

// ---- reading

std::int32_t TMMCustomWaveFile::GetOptimalReadSize() const {
    // One block is the unit: 16-bit stereo gives 4 bytes. Without a format the result is 0.
    const WAVEFORMATEX* f = GetPWaveFormat();
    return f ? f->nBlockAlign : 0;
}

std::int32_t TMMCustomWaveFile::GetPlayTime() const {
    const WAVEFORMATEX* f = wave_->GetPWaveFormat();
    if (!f || !wave_->GetPWaveIOCB())
        return 0;
    return static_cast<std::int32_t>(wioSamplesToTime(f, wave_->GetPWaveIOCB()->dwDataSamples));
}

// The value is in the wave's own time format, not necessarily milliseconds; GetPositionMs converts
// it by way of samples.
std::int32_t TMMCustomWaveFile::GetPosition() const {
    return static_cast<std::int32_t>(wave_->GetPosition());
}

void TMMCustomWaveFile::SetPosition(std::int32_t value) {
    wave_->SetPosition(value);
}

std::int32_t TMMCustomWaveFile::GetPositionMs() const {
    const WAVEFORMATEX* f = wave_->GetPWaveFormat();
    if (!f)
        return 0;
    return static_cast<std::int32_t>(wioSamplesToTime(f, wave_->TimeFormatToSamples(wave_->GetPosition())));
}

// The reverse of GetPositionMs: milliseconds to samples, then samples to the wave's time format.
// Without a format there is no rate to convert with, so the call is ignored.
void TMMCustomWaveFile::SetPositionMs(std::int32_t ms) {
    const WAVEFORMATEX* f = wave_->GetPWaveFormat();
    if (!f)
        return;
    wave_->SetPosition(wave_->SamplesToTimeFormat(wioTimeToSamples(f, ms)));
}

// ---- chain

void TMMCustomWaveFile::SetPWaveFormat(const WAVEFORMATEX* format) {
    TMMCustomFile::SetPWaveFormat(format);
    // 8-bit PCM is unsigned with its middle at 128, so zeros would not be silence there. The value
    // is atomic because BufferLoad reads it on the pulling thread.
    silence_.store(format && format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 8 ? 128 : 0,
                   std::memory_order_release);
}

void TMMCustomWaveFile::DoChanged() {
    if (OnChange)
        OnChange(this);
    // OnChanged follows OnChange even when the chain refuses the new format; the exception then
    // continues to whoever changed the wave.
    try {
        if (wave_->GetPWaveFormat() || wave_->FileMustExist)
            SetPWaveFormat(wave_->GetPWaveFormat());
    } catch (...) {
        if (OnChanged)
            OnChanged(this);
        throw;
    }
    if (OnChanged)
        OnChanged(this);
}

void TMMCustomWaveFile::Opened() {
    TMMCustomFile::Opened();
    if (fileOpened_.load(std::memory_order_acquire))
        return;
    if (TMMDSPComponent* input = GetInput()) {
        // Recording: the audio that comes in goes into the wave's file.
        SetPWaveFormat(input->GetPWaveFormat());
        const WAVEFORMATEX* f = GetPWaveFormat();
        const std::string name = wave_->GetFileName();
        // Without a format or a file name, or with a memory wave, nothing is opened. fileOpened_
        // then stays false and the later Started and Closed leave the wave alone.
        if (f && !name.empty() && !wave_->IsMemoryWave()) {
            if (!OverwriteExisting && wave_->GetPWaveIOCB() && wave_->GetPWaveIOCB()->dwDataBytes > 0 &&
                wioFileExists(name))
                wave_->OpenFileForAppend();
            else
                wave_->CreateFile(name, f);
            std::string folder = name;
            wioExtractPath(folder);
            recordFolder_ = folder.empty() ? std::string(".") : folder;
            // The folder and the cleared failure flag are written before the release store to
            // recording_. record loads recording_ first, with acquire, and so sees both.
            recordFailed_.store(false, std::memory_order_release);
            recording_.store(true, std::memory_order_release);
            fileOpened_.store(true, std::memory_order_release);
        }
    } else if (!wave_->GetEmpty()) {
        wave_->OpenFile();
        // Started seeks back to this position, so a second start after the same open plays from
        // the same place.
        savedPosition_ = wave_->GetPosition();
        fileOpened_.store(true, std::memory_order_release);
    }
    if (fileOpened_.load(std::memory_order_acquire) && OnOpen)
        GlobalSynchronize([this] { DoOpen(); });
}

void TMMCustomWaveFile::Started() {
    TMMCustomFile::Started();
    if (fileStarted_.load(std::memory_order_acquire) || !fileOpened_.load(std::memory_order_acquire))
        return;
    if (!GetInput())
        wave_->SetPosition(savedPosition_);
    wave_->InitPlayFadeList();
    // Raised last: BufferLoad reads the wave only once it sees this flag, when the seek and the
    // fade list are done.
    fileStarted_.store(true, std::memory_order_release);
}

void TMMCustomWaveFile::Stopped() {
    // Lowered before the base class stops, so a buffer pulled from here on gets silence and a
    // recorded one is dropped.
    fileStarted_.store(false, std::memory_order_release);
    TMMCustomFile::Stopped();
}

void TMMCustomWaveFile::Reseting() {
    TMMCustomFile::Reseting();
    if (fileOpened_.load(std::memory_order_acquire) && fileStarted_.load(std::memory_order_acquire))
        wave_->ResetFile();
}

void TMMCustomWaveFile::Closed() {
    if (fileOpened_.load(std::memory_order_acquire)) {
        // finishRecording may still write, so it must come before CloseFile. A second Closed finds
        // fileOpened_ false and reaches only the base class.
        Stopped();
        if (recording_.load(std::memory_order_acquire))
            finishRecording();
        wave_->CloseFile();
        fileOpened_.store(false, std::memory_order_release);
        if (OnClose)
            GlobalSynchronize([this] { DoClose(); });
    }
    TMMCustomFile::Closed();
}

void TMMCustomWaveFile::DoOpen() {
    if (OnOpen)
        OnOpen(this);
}

void TMMCustomWaveFile::DoClose() {
    if (OnClose)
        OnClose(this);
}

// ---- recording

void TMMCustomWaveFile::record(const TMMWaveHdr& header) {
    if (!recording_.load(std::memory_order_acquire) || recordFailed_.load(std::memory_order_acquire) ||
        !fileStarted_.load(std::memory_order_acquire) || !GetEnabled() || header.dwBytesRecorded == 0 ||
        !header.lpData)
        return;
    const std::int32_t bytes =
        static_cast<std::int32_t>(std::min<std::uint32_t>(header.dwBytesRecorded, INT32_MAX));
    // The disk check comes first, so a full disk gets no write at all. After a failure further
    // buffers are dropped until the next recording opens.
    if (!waveDiskHasRoom(recordFolder_.c_str(), bytes, wave_->GetIOBufferSize()) ||
        wave_->WriteDataBytes(header.lpData, bytes) <= 0)
        recordFailed_.store(true, std::memory_order_release); // the main thread closes
}

void TMMCustomWaveFile::finishRecording() {
    // An empty recording still gets data, so that the file is never left without any.
    TWAVEIOCB* block = wave_->GetPWaveIOCB();
    if (block && block->hFile && block->dwDataBytes == 0) {
        const std::uint8_t zeros[4] = {0, 0, 0, 0};
        wave_->WriteDataBytes(zeros, 4);
    }
    recording_.store(false, std::memory_order_release);
}

bool TMMCustomWaveFile::DispatchEvents() {
    if (!recording_.load(std::memory_order_acquire) || !recordFailed_.load(std::memory_order_acquire))
        return false;
    Closed();
    return true;
}

// In a playing component recording_ is false, so record returns at once and the buffer just passes
// on.
void TMMCustomWaveFile::BufferReady(TMMWaveHdr& header) {
    record(header);
    TMMCustomFile::BufferReady(header);
}

void TMMCustomWaveFile::BufferLoad(TMMWaveHdr& header, bool& more) {
    if (GetInput()) {
        TMMCustomFile::BufferLoad(header, more); // the input fills the buffer
        record(header);
        return;
    }
    header.dwBytesRecorded = 0;
    if (!header.lpData || header.dwBufferLength == 0) {
        more = false;
        return;
    }
    const bool holdsData = !wave_->GetEmpty();
    // A wave that is not started or is disabled gives full buffers of silence with more set, which
    // keeps the chain running. An empty wave ends it instead.
    if (!fileStarted_.load(std::memory_order_acquire) || !GetEnabled()) {
        if (holdsData) {
            std::memset(header.lpData, silence_.load(std::memory_order_acquire), header.dwBufferLength);
            header.dwBytesRecorded = header.dwBufferLength;
            more = true;
        } else {
            more = false;
        }
        return;
    }
    if (!holdsData) {
        more = false;
        return;
    }
    const std::int32_t length =
        static_cast<std::int32_t>(std::min<std::uint32_t>(header.dwBufferLength, INT32_MAX));
    std::int32_t n = wave_->ReadDataBytes(header.lpData, length);
    if (n < 0)
        n = 0;
    header.dwBytesRecorded = static_cast<std::uint32_t>(n);
    if (n > 0 && wave_->GetBytesLeft() > 0) {
        more = true;
        return;
    }
    if (wave_->GetBytesLeft() > 0) {
        more = false; // nothing came although the range is not used up: a read failure
        return;
    }
    // The wave is exhausted: loop when the header asks for it, else this is the last buffer.
    more = false;
    TMMLoopRec& loop = header.LoopRec;
    if (!loop.loopFlag)
        return;
    if (!loop.TakeLoop())
        return;
    // more is still false here, so a failed rewind makes this the last buffer, and the bytes
    // already read are still delivered.
    try {
        wave_->SetPosition(0);
        wave_->ResetFile();
    } catch (...) {
        return; // a wave that cannot seek back ends here
    }
    // Called directly, not through GlobalSynchronize, so the handler runs on the pulling thread.
    if (OnLooping)
        OnLooping(this);
    more = true;
    loop.loopMarker = -1;
}

// ---- memory waves

TMMCustomMemoryWave::TMMCustomMemoryWave() {
    Wave().CreateMemoryImage();
}

TMMCustomMemoryWave::~TMMCustomMemoryWave() {
    // The wave must be closed before its image is freed. The base destructor calls Closed again
    // and then finds nothing open.
    Closed();
    Wave().FreeMemoryImage();
}

} // namespace audio
