/*
 * Plays one audio file through a reader picked from the registry, pulling its data through two
 * converters and then applying play length, fades, volume and panning to each buffer. Loading sets
 * the reader and the lengths. Opened, Started, BufferLoad, Stopped and Closed then have to come in
 * that order, driven by an output or by OpenFile and its companions. While started, the position
 * is the start position plus the bytes delivered, not the reader's own, and every seek, start,
 * reset or loop goes through restart, which zeroes that count and rebuilds the fade list.
 */
#include "durnell/players/audio/MMAudioFile.h"

#include "durnell/players/audio/pcmRoutines.h"
#include "durnell/players/audio/waveIO.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace audio {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Saturates instead of wrapping, because fade points hold 32-bit byte positions. At 176400 bytes a
// second the limit of 2147483647 is reached after about 12173 seconds.
std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void fillSilence(const WAVEFORMATEX* f, std::uint8_t* p, std::uint32_t n) {
    // 8-bit PCM is unsigned with its midpoint at 128, so zero bytes would be a full negative
    // swing. Other formats, and a null one, get zeros.
    const bool eight = f && f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 8;
    std::memset(p, eight ? 128 : 0, n);
}

} // namespace

TMMCustomAudioFile::TMMCustomAudioFile() {
    // The flag is up just for this one link, so the component's own converter is attached and the
    // flag is down again afterwards.
    InputAllowed = true;
    SetInput(&pcmConverter_);
    InputAllowed = false;
    pcmConverter_.SetInput(&adpcmConverter_);
}

TMMCustomAudioFile::~TMMCustomAudioFile() {
    // The flag makes a load attempted from a handler during teardown return at once. Closing comes
    // before FreeFile because CloseFile walks the chain, which still includes the reader.
    beingDestroyed_ = true;
    if (fileOpened_.load(std::memory_order_acquire))
        CloseFile();
    FreeFile();
    Unlink();
}

// ---- the file

void TMMCustomAudioFile::LoadFromFileForce(const std::string& path, TMMAudioFileType type) {
    // Loading the current name again is a no-op and does not reread the file. An empty name with
    // no reader also ends here.
    if (beingDestroyed_ || path == GetFileName())
        return;
    // The old file goes before the new one is checked, so a failed load leaves the component empty
    // and not on the previous file.
    FreeFile();
    if (path.empty())
        return;
    // A name is never an address: such names are no audio file.
    if (wioIsAddressName(path)) {
        adpcmConverter_.SetInput(nullptr);
        throw EMMAudioError("This is not a valid Audiofile");
    }
    // A missing file is skipped quietly, without an exception. A name containing ".cda" in any
    // case goes on to the readers even if no such file exists.
    if (!wioFileExists(path) && upper(path).find(".CDA") == std::string::npos)
        return;
    const std::vector<const TMMCustomFileClass*> classes = RegisteredAudioFileClasses();
    const TMMCustomFileClass* cls = nullptr;
    // A requested type takes the first registered class of that type without asking IsValidFile.
    // If no class has the type, the loop below probes the file in registry order.
    if (type != ftNone)
        for (const TMMCustomFileClass* c : classes)
            if (c->GetFileType() == type) {
                cls = c;
                break;
            }
    if (!cls)
        for (const TMMCustomFileClass* c : classes)
            if (c->IsValidFile(path)) {
                cls = c;
                break;
            }
    std::unique_ptr<TMMCustomFile> r = cls && cls->Create ? cls->Create() : nullptr;
    if (!r) {
        adpcmConverter_.SetInput(nullptr);
        throw EMMAudioError("This is not a valid Audiofile");
    }
    try {
        r->SetEnabled(GetEnabled());
        r->OnChanged = [this](TMMDSPComponent*) { DoChange(); };
        FileLoading();
        r->SetFileName(path);
        // fadeOutPos_ carries the full play time into InitNewFile, which copies it to both
        // lengths. A file of 180000 ms ends up with all three at 180000.
        fadeOutPos_ = r->GetPlayTime();
        adpcmConverter_.SetInput(r.get());
        adpcmConverter_.SetEnabled(TMMADPCMConverter::CanConvert(r->GetPWaveFormat()));
        // The converter already holds the raw pointer, and moving the unique_ptr leaves the object
        // where it is. The reader is stored before FileLoaded so that handlers can query the new
        // file.
        reader_ = std::move(r);
        InitNewFile();
        FileLoaded();
    } catch (...) {
        // The converter lets go of the reader before it is destroyed, whether the exception came
        // before or after the move into reader_.
        adpcmConverter_.SetInput(nullptr);
        reader_.reset();
        throw;
    }
}

std::string TMMCustomAudioFile::GetFileName() const {
    return reader_ ? reader_->GetFileName() : std::string();
}

std::string TMMCustomAudioFile::GetFilters() const {
    return GetRegisteredAudioFilters(true);
}

TMMAudioFileType TMMCustomAudioFile::GetFileType() const {
    return reader_ ? reader_->GetFileType() : ftNone;
}

bool TMMCustomAudioFile::GetEmpty() const {
    return !reader_ || reader_->GetEmpty();
}

std::int32_t TMMCustomAudioFile::GetOptimalReadSize() const {
    return reader_ ? reader_->GetOptimalReadSize() : 0;
}

// Relies on fadeOutPos_ already holding the full length in milliseconds, so an override or a new
// caller must keep that order.
void TMMCustomAudioFile::InitNewFile() {
    startPos_ = 0;
    fileLength_ = playLength_ = fadeOutPos_;
}

void TMMCustomAudioFile::FreeFile() {
    if (reader_) {
        try {
            reader_->SetFileName(std::string());
        } catch (...) {
            // The reader goes anyway.
        }
        // Unlinked first, so the converter never points at a destroyed reader.
        adpcmConverter_.SetInput(nullptr);
        reader_.reset();
    }
    bytesDelivered_ = 0;
    // Lengths and fades belong to the file and are cleared with it, while volume, panning and the
    // enabled state carry over to the next one.
    fadeIn_ = fadeOut_ = fadeOutPos_ = fileLength_ = playLength_ = 0;
    autoFadeOut_ = true;
}

// ---- the wrapped reader's answers

std::int32_t TMMCustomAudioFile::GetSampleRate() const {
    return reader_ ? reader_->GetSampleRate() : 0;
}
std::int32_t TMMCustomAudioFile::GetChannels() const {
    return reader_ ? reader_->GetChannels() : 0;
}
std::int32_t TMMCustomAudioFile::GetBitRate() const {
    return reader_ ? reader_->GetBitrate() : 0;
}
bool TMMCustomAudioFile::GetVBR() const {
    return reader_ && reader_->GetVBR();
}
void TMMCustomAudioFile::SetTrailingHeader(std::int32_t bytes) {
    if (reader_)
        reader_->SetTrailingHeader(bytes);
}
std::int32_t TMMCustomAudioFile::GetTrailingHeader() const {
    return reader_ ? reader_->GetTrailingHeader() : 0;
}
bool TMMCustomAudioFile::ReadID3Tag(TTAGInfo& tag) {
    return reader_ && reader_->ReadID3Tag(tag);
}
bool TMMCustomAudioFile::WriteID3Tag(const TTAGInfo& tag) {
    return reader_ && reader_->WriteID3Tag(tag);
}
std::int32_t TMMCustomAudioFile::FindExactPosition(std::int32_t ms, int mode) {
    return reader_ ? reader_->FindExactPosition(ms, mode) : -1;
}
bool TMMCustomAudioFile::GetCanScanFile() const {
    return reader_ && reader_->GetCanScan();
}
bool TMMCustomAudioFile::GetEncryptedFile() const {
    return reader_ && reader_->GetEncrypted();
}

void TMMCustomAudioFile::ScanFile() {
    // GetEmpty is also true without a reader, which is what guards the dereference after it.
    if (GetEmpty() || !reader_->GetCanScan())
        return;
    reader_->ScanFile();
    // The scanned time replaces all three values, so a shorter play length set earlier is lost and
    // must be set again.
    fileLength_ = playLength_ = fadeOutPos_ = reader_->GetPlayTime();
}

void TMMCustomAudioFile::ScanFileEx(int options, const TMMScanProgress& progress) {
    if (reader_)
        reader_->ScanFileEx(options, progress);
}

// ---- play state

void TMMCustomAudioFile::SetEnabled(bool value) {
    // Stored even without a reader, since LoadFromFileForce hands this value to the next one.
    enabled_.store(value, std::memory_order_release);
    if (reader_)
        reader_->SetEnabled(value);
}

std::int64_t TMMCustomAudioFile::bytesOf(std::int32_t ms) const {
    return wioTimeToBytes(GetPWaveFormat(), ms);
}

// Begins a new count from ms. Callers hold lock_, and InitFadeList takes it again, which the
// recursive mutex permits. The fade list comes last because it reads startPos_ and the byte count
// through GetPosition.
void TMMCustomAudioFile::restart(std::int32_t ms) {
    done_ = false;
    endFrameGiven_ = false;
    bytesDelivered_ = 0;
    startPos_ = ms;
    // With a play length of 10000 ms, a start at 4000 ms and 176400 bytes a second, this gives
    // 1764000 - 705600 = 1058400 bytes.
    bytesToDeliver_ = std::max<std::int64_t>(bytesOf(playLength_) - bytesOf(ms), 0);
    pcmConverter_.Reset();
    adpcmConverter_.Reset();
    InitFadeList();
}

void TMMCustomAudioFile::SetPosition(std::int32_t ms) {
    // Limited to the play length and not the file length. Before the start only the reader moves,
    // and Started later takes its position from there.
    ms = std::clamp(ms, 0, std::max(playLength_, 0));
    if (reader_ && !reader_->GetEmpty())
        reader_->SetPositionMs(ms);
    if (fileStarted_.load(std::memory_order_acquire)) {
        std::lock_guard g(lock_);
        restart(ms);
    }
}

std::int32_t TMMCustomAudioFile::GetPosition() const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    // Counts what was handed out, as the reader may have read ahead. A start at 4000 ms with
    // 176400 bytes delivered at 176400 bytes a second gives 5000 ms.
    if (fileStarted_.load(std::memory_order_acquire) && f)
        return clampToInt32(startPos_ + wioBytesToTime(f, bytesDelivered_));
    return reader_ && !reader_->GetEmpty() ? reader_->GetPositionMs() : 0;
}

void TMMCustomAudioFile::computeFades() {
    // In automatic mode -1 makes SetFadeParams derive the position again from the new lengths,
    // while a fixed position is only clamped anew.
    SetFadeParams(fadeIn_, fadeOut_, autoFadeOut_ ? -1 : fadeOutPos_);
}

void TMMCustomAudioFile::SetPlaylength(std::int32_t ms) {
    // Fixed while playing, because the byte limit for BufferLoad is worked out in restart.
    if (fileStarted_.load(std::memory_order_acquire))
        return;
    playLength_ = std::min(ms, fileLength_);
    computeFades();
}

void TMMCustomAudioFile::SetFadeInDuration(std::int32_t ms) {
    if (ms == fadeIn_)
        return;
    fadeIn_ = ms;
    computeFades();
}

void TMMCustomAudioFile::SetFadeOutDuration(std::int32_t ms) {
    if (ms == fadeOut_)
        return;
    fadeOut_ = ms;
    computeFades();
}

void TMMCustomAudioFile::SetFadeOutPosition(std::int32_t ms) {
    if ((ms < 0 && autoFadeOut_) || (ms >= 0 && !autoFadeOut_ && ms == fadeOutPos_))
        return;
    SetFadeParams(fadeIn_, fadeOut_, ms);
}

void TMMCustomAudioFile::SetFadeParams(std::int32_t fadeIn, std::int32_t fadeOut,
                                       std::int32_t fadeOutPosition) {
    fadeIn_ = fadeIn;
    fadeOut_ = fadeOut;
    autoFadeOut_ = fadeOutPosition < 0;
    // With a play length of 10000, fade-in 2000 and fade-out 3000, the automatic position is 7000.
    // A fade-out of 9000 would give 1000 and is raised to 2000, the end of the fade-in. A fixed
    // position of 12000 becomes 9999.
    if (autoFadeOut_)
        fadeOutPos_ = std::max(playLength_ - fadeOut_, fadeIn_);
    else
        fadeOutPos_ = std::max(std::min(fadeOutPosition, playLength_ - 1), fadeIn_);
    InitFadeList();
}

// Panning only lowers the opposite side and never boosts. Volume 16384 with panning 16384 gives
// left 8192 and right 16384.
void TMMCustomAudioFile::gainsOf(std::int32_t volume, std::int32_t& left, std::int32_t& right) const {
    left = right = volume;
    if (panning_ > 0)
        left = static_cast<std::int32_t>(std::int64_t{left} * (32768 - panning_) / 32768);
    else if (panning_ < 0)
        right = static_cast<std::int32_t>(std::int64_t{right} * (32768 + panning_) / 32768);
}

// Rebuilds the volume curve from the current settings. Without a reader, a format or enabled fades
// the old list stays as it is.
void TMMCustomAudioFile::InitFadeList() {
    std::lock_guard g(lock_);
    if (!reader_ || !GetPWaveFormat() || !fadesEnabled_)
        return;
    fadeList_.Clear();
    // Keeps the fade-out start at 1 or later and the fade-in length below it. Play and file length
    // 10000, fade-in 2000, fade-out 3000 from 7000 and start 0 give silence at 0, full volume from
    // 2001 to 7000, and silence at 10000 and 20000.
    const std::int32_t a = std::max(std::min(fadeOutPos_, playLength_ - 1), 1);
    const std::int32_t b = std::max(std::min(fadeIn_, a - 1), 0);
    fadeOutBeforeEnd_ = a < playLength_ - 1;
    auto point = [&](std::int64_t ms, bool loud) {
        TMMFadePoint p;
        p.Position = clampToInt32(bytesOf(clampToInt32(ms)));
        p.Volume = loud ? volume_ : 0;
        if (loud)
            gainsOf(volume_, p.LeftGain, p.RightGain);
        fadeList_.Add(p);
    };
    point(0, false);
    // A start inside the file gets its own silent point, so the fade-in runs from there: start
    // 4000 and fade-in 2000 reach full volume at 6001.
    if (startPos_ > 0)
        point(startPos_, false);
    point(std::int64_t{startPos_} + b + 1, true);
    point(a, true);
    point(std::int64_t{a} + fadeOut_, false);
    point(std::int64_t{fileLength_} + 10000, false);
    // A late start can put the end of the fade-in after the fade-out start, so the points are not
    // always added in order.
    fadeList_.Sort();
    fadeList_.CurrentIndex = 0;
    // The list may be rebuilt in mid-play, for example by SetVolume, so its running state is set
    // to the current position and not to the beginning.
    fadeList_.CurrentPosition = clampToInt32(bytesOf(GetPosition()));
    gainsOf(fadeList_.CalcFadeVolume(fadeList_.CurrentPosition), fadeList_.CurrentLeftGain,
            fadeList_.CurrentRightGain);
}

void TMMCustomAudioFile::SetVolume(std::int32_t value) {
    volume_ = std::clamp(value, 0, 32768);
    // Before the start the value is just stored, as restart builds the list then.
    if (fileStarted_.load(std::memory_order_acquire))
        InitFadeList();
}

void TMMCustomAudioFile::SetPanning(std::int32_t value) {
    panning_ = std::clamp(value, -32768, 32768);
    if (fileStarted_.load(std::memory_order_acquire))
        InitFadeList();
}

void TMMCustomAudioFile::FadeOut(std::int32_t ms) {
    if (!fileStarted_.load(std::memory_order_acquire))
        return;
    std::lock_guard g(lock_);
    // Only the first call saves the user's fade-out, so a second call during a running fade does
    // not overwrite it with temporary values.
    if (!fadingOut_) {
        savedFadeOutPos_ = fadeOutPos_;
        savedFadeOut_ = fadeOut_;
    }
    fadingOut_ = true;
    const std::int32_t current = GetPosition();
    fadeOutPos_ = current;
    // The fade must fit in what is left: at 5000 of 6000 ms, a request for 3000 becomes 1000.
    fadeOut_ = std::max(std::min(ms, playLength_ - current), 0);
    InitFadeList();
}

// Puts the saved fade-out back but leaves the fade list alone; the next restart rebuilds it.
void TMMCustomAudioFile::endFadeOut() {
    if (!fadingOut_)
        return;
    fadeOutPos_ = savedFadeOutPos_;
    fadeOut_ = savedFadeOut_;
    fadingOut_ = false;
}

// ---- stand-alone use

std::vector<TMMDSPComponent*> TMMCustomAudioFile::chainFromHead() {
    TMMDSPComponent* head = this;
    while (!head->ChainStart && head->GetInput())
        head = head->GetInput();
    std::vector<TMMDSPComponent*> chain;
    for (TMMDSPComponent* c = head; c; c = c->GetOutput()) {
        chain.push_back(c);
        if (c == this)
            break;
    }
    return chain;
}

void TMMCustomAudioFile::OpenFile(std::uint32_t bufferSize) {
    // With an output attached, that side drives the chain, so stand-alone opening does nothing.
    if (fileOpened_.load(std::memory_order_acquire) || GetOutput())
        return;
    for (TMMDSPComponent* c : chainFromHead()) {
        c->SetBufferSize(bufferSize);
        c->Opened();
    }
}

void TMMCustomAudioFile::StartFile() {
    if (!fileOpened_.load(std::memory_order_acquire) || fileStarted_.load(std::memory_order_acquire))
        return;
    for (TMMDSPComponent* c : chainFromHead())
        c->Started();
}

void TMMCustomAudioFile::StopFile() {
    if (!fileStarted_.load(std::memory_order_acquire))
        return;
    for (TMMDSPComponent* c : chainFromHead())
        c->Stopped();
}

void TMMCustomAudioFile::ResetFile() {
    if (!fileOpened_.load(std::memory_order_acquire))
        return;
    for (TMMDSPComponent* c : chainFromHead())
        c->Reseting();
}

void TMMCustomAudioFile::CloseFile() {
    if (!fileOpened_.load(std::memory_order_acquire))
        return;
    // Stopping comes first so that each component sees Stopped before Closed; it does nothing if
    // play never started.
    StopFile();
    for (TMMDSPComponent* c : chainFromHead())
        c->Closed();
}

std::int32_t TMMCustomAudioFile::ReadFileData(std::uint8_t* buffer, std::int32_t bytes, bool& more) {
    more = false;
    if (!fileOpened_.load(std::memory_order_acquire) || !fileStarted_.load(std::memory_order_acquire) ||
        !buffer || bytes <= 0)
        return 0;
    // The header points at the caller's buffer, so data is written there directly. At the end of
    // play the result can be one block of silence.
    TMMWaveHdr h;
    h.lpData = buffer;
    h.dwBufferLength = static_cast<std::uint32_t>(bytes);
    BufferLoad(h, more);
    return static_cast<std::int32_t>(h.dwBytesRecorded);
}

void TMMCustomAudioFile::AbortFileReading() {
    // Takes no lock, so it can reach the reader while BufferLoad holds the lock in the middle of a
    // pull.
    if (fileOpened_.load(std::memory_order_acquire) && fileStarted_.load(std::memory_order_acquire) &&
        reader_)
        reader_->AbortReading();
}

// ---- chain

void TMMCustomAudioFile::Opened() {
    done_ = false;
    endFrameGiven_ = false;
    fileOpened_.store(true, std::memory_order_release);
    TMMBaseAudioFile::Opened();
}

void TMMCustomAudioFile::Closed() {
    done_ = true;
    endFrameGiven_ = true;
    fileOpened_.store(false, std::memory_order_release);
    TMMBaseAudioFile::Closed();
}

void TMMCustomAudioFile::Started() {
    if (!fileStarted_.load(std::memory_order_acquire) && reader_) {
        std::lock_guard g(lock_);
        // Read before the flag goes up, because GetPosition then switches from the reader to
        // counters left from the previous play.
        const std::int32_t at = GetPosition();
        fileStarted_.store(true, std::memory_order_release);
        restart(at);
    }
    TMMBaseAudioFile::Started();
}

void TMMCustomAudioFile::Reseting() {
    if (fileOpened_.load(std::memory_order_acquire) && reader_) {
        std::lock_guard g(lock_);
        endFadeOut();
        // Lowered for a moment so that GetPosition answers from the reader. The temporary fade-out
        // has already been undone, so restart builds the list from the user's own settings.
        fileStarted_.store(false, std::memory_order_release);
        const std::int32_t at = GetPosition();
        fileStarted_.store(true, std::memory_order_release);
        restart(at);
    }
    TMMBaseAudioFile::Reseting();
}

void TMMCustomAudioFile::Stopped() {
    if (fileStarted_.load(std::memory_order_acquire)) {
        std::lock_guard g(lock_);
        done_ = true;
        endFrameGiven_ = true;
        endFadeOut();
        fileStarted_.store(false, std::memory_order_release);
    }
    TMMBaseAudioFile::Stopped();
}

void TMMCustomAudioFile::BufferLoad(TMMWaveHdr& h, bool& more) {
    if (!fileOpened_.load(std::memory_order_acquire) || !fileStarted_.load(std::memory_order_acquire)) {
        h.dwBytesRecorded = 0;
        more = false;
        return;
    }
    std::lock_guard g(lock_);
    const WAVEFORMATEX* f = GetPWaveFormat();
    const std::uint32_t capacity = h.dwBufferLength;
    std::int64_t length = capacity;
    // The byte limit applies only to a shortened play length; otherwise the reader's own end
    // decides. With 1058400 bytes to deliver and 1050000 done, a 16384-byte buffer gets at most
    // 8400.
    if (playLength_ < fileLength_)
        length = std::min<std::int64_t>(length, std::max<std::int64_t>(bytesToDeliver_ - bytesDelivered_, 0));
    // Cuts to whole blocks: 4099 bytes with 4-byte blocks become 4096. A buffer smaller than one
    // block gives 0 and ends the play.
    if (f && f->nBlockAlign > 1)
        length -= length % f->nBlockAlign;
    h.dwBytesRecorded = 0;
    const bool loopAsked = h.LoopRec.loopFlag != 0;
    if (length >= 1 && !done_) {
        // The loop request is hidden from the components upstream, since looping is decided below.
        // Flag and buffer length are restored even after a failure.
        h.LoopRec.loopFlag = 0;
        h.dwBufferLength = static_cast<std::uint32_t>(length);
        bool failed = false;
        try {
            TMMBaseAudioFile::BufferLoad(h, more);
        } catch (...) {
            failed = true;
        }
        h.dwBufferLength = capacity;
        h.LoopRec.loopFlag = loopAsked ? -1 : 0;
        if (failed) {
            // Handled or not, the play ends here; nothing passes on to the pulling thread.
            bool handled = false;
            try {
                DoError(handled);
            } catch (...) {
            }
            // One block of silence, or 4 bytes if the block size is unknown, never more than the
            // buffer holds. Later calls deliver nothing.
            const std::uint32_t frame =
                std::min<std::uint32_t>(f && f->nBlockAlign ? f->nBlockAlign : 4, capacity);
            fillSilence(f, h.lpData, frame);
            h.dwBytesRecorded = frame;
            more = false;
            done_ = true;
            endFrameGiven_ = true;
            return;
        }
        h.dwBytesRecorded = std::min(h.dwBytesRecorded, static_cast<std::uint32_t>(length));
        bytesDelivered_ += h.dwBytesRecorded;
        if (fadesEnabled_ && f && h.dwBytesRecorded > 0)
            pcmVolumeFade(f, h.lpData, static_cast<std::int32_t>(h.dwBytesRecorded), fadeList_);
    }
    const std::uint32_t filled = h.dwBytesRecorded;
    // An empty fill is tested first, because without a pull above more was not set here. A
    // fade-out from 5000 lasting 1000 ms ends the play at 6000, even if the file goes on.
    if (filled == 0 || !more || (fadeOutBeforeEnd_ && GetPosition() >= fadeOutPos_ + fadeOut_)) {
        more = false;
        done_ = true;
        // A fade-out started by FadeOut ends the play for good, even if a loop was asked for. If
        // seeking to the start fails, the play ends as well.
        if (!fadingOut_ && loopAsked) {
            TMMLoopRec& loop = h.LoopRec;
            if (loop.TakeLoop()) {
                bool sought = true;
                try {
                    if (reader_)
                        reader_->SetPositionMs(0);
                } catch (...) {
                    sought = false;
                }
                if (sought) {
                    restart(0);
                    more = true;
                    loop.loopMarker = -1;
                }
            }
        }
    }
    // The end is marked once by a single silent block, such as 4 bytes for 16-bit stereo, and
    // calls after it return 0 bytes. A loop just taken has cleared done_ and skips this.
    if (filled == 0 && done_ && !endFrameGiven_) {
        const std::uint32_t frame =
            std::min<std::uint32_t>(f && f->nBlockAlign ? f->nBlockAlign : 1, capacity);
        fillSilence(f, h.lpData, frame);
        h.dwBytesRecorded = frame;
        endFrameGiven_ = true;
    }
}

// ---- events

void TMMCustomAudioFile::FileLoading() {
    if (OnFileLoading)
        OnFileLoading(this);
}
// Runs inside the try block of LoadFromFileForce, so a handler that throws makes the load fail and
// drops the reader.
void TMMCustomAudioFile::FileLoaded() {
    if (OnFileLoaded)
        OnFileLoaded(this);
}
void TMMCustomAudioFile::DoChange() {
    if (OnChange)
        OnChange(this);
}
void TMMCustomAudioFile::DoError(bool& handled) {
    if (OnError)
        OnError(this, handled);
}

} // namespace audio
