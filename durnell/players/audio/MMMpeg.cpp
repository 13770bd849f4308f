/*
 * Reads MPEG audio as 16-bit PCM through a TMpegDecoder, in two layers with probes beside them.
 * TMMMpeg owns the decoder, turns its error codes into exceptions and keeps a copy of the file's
 * details and wave format, renewed by Changed. TMMMPEGFile puts this into a player's chain: Opened
 * opens the file and notes the position, Started seeks to it, BufferLoad then delivers audio, and
 * Stopped and Closed end this again. Its two atomic flags tell the pulling thread whether the file
 * is open and started. The probe functions use short-lived decoders of their own.
 */
#include "durnell/players/audio/MMMpeg.h"

#include "durnell/players/audio/audioReport.h"
#include "durnell/players/audio/pcmRoutines.h"
#include "durnell/players/audio/waveIO.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

constexpr std::uint32_t FOURCC_WAVE = fourCC('W', 'A', 'V', 'E');

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A usable path for a probe: not empty, no address name, an existing file.
bool probePath(const std::string& path) {
    return !path.empty() && !wioIsAddressName(path) && wioFileExists(path);
}

// For a ".wav" path that reads as RIFF/WAVE: its format tag (else 0 and false).
bool waveTag(const std::string& path, std::uint16_t& tag) {
    if (lower(fileExtension(path)) != ".wav")
        return false;
    PWAVEIOCB p;
    if (wioReadFileInfo(p, path, FOURCC_WAVE, WIOF_FILE) != WIOERR_NOERROR)
        return false;
    tag = p->wfx()->wFormatTag;
    return true;
}

bool isMpegTag(std::uint16_t tag) {
    return tag == WAVE_FORMAT_MPEG || tag == WAVE_FORMAT_MPEGLAYER3;
}

std::unique_ptr<TMpegDecoder> probeDecoder(TMpegDecryptCallback callback, std::uintptr_t user,
                                           TMMDecryptMode mode) {
    int status = 0;
    auto d = TMpegDecoder::Create(status);
    if (!d)
        return nullptr;
    // Callers set the file afterwards, so decryption is in place before the decoder first looks at
    // the data; without a callback the mode is left alone.
    if (callback) {
        d->SetDecryptCallback(callback, user);
        d->SetDecryptMode(mode);
    }
    d->SetFastCheck(1);
    return d;
}

std::unique_ptr<TMMCustomFile> createMpegFile() {
    return std::make_unique<TMMMPEGFile>();
}

} // namespace

bool MpegLibraryAvailable() {
    switch (mpegLibraryState()) {
    case 0:
        return true;
    case 1:
        AudioReport("Unable to load MMMPEG32.DLL", "MpegLibraryAvailable");
        return false;
    default:
        AudioReport("Invalid Mpeg Decoder DLL version", "MpegLibraryAvailable");
        return false;
    }
}

// ---- TMMMpeg

TMMMpeg::TMMMpeg() {
    if (!MpegLibraryAvailable())
        throw EMMMpegError("Unable to load MMMPEG32.DLL");
    int status = 0;
    decoder_ = TMpegDecoder::Create(status, [this] { Changed(); });
    if (!decoder_)
        throw EMMMpegError(TMpegDecoder::GetErrorText(status));
}

TMMMpeg::~TMMMpeg() {
    CloseFile();
}

void TMMMpeg::raise(int code, const std::string& suffix) const {
    throw EMMMpegError(TMpegDecoder::GetErrorText(code) + suffix);
}

void TMMMpeg::Changed() {
    // info_ is a snapshot: the time and format calculations below read it rather than the decoder,
    // so it has to be renewed before SetWaveParams uses its sample rate.
    info_ = decoder_->GetEmpty() ? TMpegFileInfo{} : decoder_->Info();
    SetWaveParams();
    if (OnChange)
        OnChange(nullptr);
}

void TMMMpeg::SetWaveParams() {
    hasFormat_ = !decoder_->GetEmpty() && info_.SampleRate > 0;
    if (hasFormat_)
        pcmBuildWaveHeader(format_, 16, decoder_->OutputChannels(), info_.SampleRate);
}

const WAVEFORMATEX* TMMMpeg::GetPWaveFormat() const {
    return hasFormat_ ? &format_ : nullptr;
}

void TMMMpeg::SetFileName(const std::string& path) {
    CloseFile();
    if (const int r = decoder_->SetFileName(path); r != MPEGERR_NOERROR)
        raise(r);
}

void TMMMpeg::SetMemory(const std::uint8_t* data, std::size_t size) {
    CloseFile();
    if (const int r = decoder_->SetMemory(data, size); r != MPEGERR_NOERROR)
        raise(r);
}

void TMMMpeg::OpenFile() {
    if (decoder_->GetEmpty() || open_)
        return;
    if (const int r = decoder_->OpenFile(); r != MPEGERR_NOERROR)
        raise(r);
    open_ = true;
}

void TMMMpeg::CloseFile() {
    if (!open_)
        return;
    open_ = false;
    decoder_->CloseFile();
}

void TMMMpeg::ResetFile() {
    if (open_)
        decoder_->ResetFile();
}

std::int32_t TMMMpeg::ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes) {
    int error = 0;
    const std::int32_t n = ReadDataBytesNoThrow(buffer, bytes, error);
    if (error)
        raise(error);
    return n;
}

std::int32_t TMMMpeg::ReadDataBytesNoThrow(std::uint8_t* buffer, std::int32_t bytes, int& error) {
    error = 0;
    if (!open_)
        return 0;
    const std::int32_t n = decoder_->ReadDataBytes(buffer, bytes);
    // The decoder answers errors as negative numbers: -5 comes out as error 5 with 0 bytes. A
    // closed file also gives 0 bytes, but with error 0.
    if (n < 0) {
        error = -n;
        return 0;
    }
    return n;
}

void TMMMpeg::AbortReading() {
    if (open_)
        decoder_->AbortReadData();
}

void TMMMpeg::FreeMpeg() {
    open_ = false;
    decoder_->CloseFile();
    decoder_->Clear();
    Changed();
}

void TMMMpeg::Assign(const TMMMpeg* other) {
    if (!other) {
        Changed();
        return;
    }
    // FreeMpeg closes the file first, since SetChannelMode throws while it is open; the position
    // comes last because it belongs to the file just set.
    FreeMpeg();
    SetTrailingHeader(other->GetTrailingHeader());
    SetChannelMode(other->GetChannelMode());
    if (!other->GetFileName().empty())
        SetFileName(other->GetFileName());
    SetPosition(other->GetPosition());
}

std::int32_t TMMMpeg::GetTimePerFrame() const {
    return decoder_->GetEmpty() ? 0 : static_cast<std::int32_t>(std::lround(info_.TimePerFrame));
}

std::int32_t TMMMpeg::GetBytesPerFrame() const {
    if (!hasFormat_)
        return 0;
    // At 44100 Hz, 16-bit stereo (176400 bytes per second) and 26.11 ms per frame this is 4605.8,
    // rounded to 4606 and cut to 4604, a multiple of the 4-byte stereo sample.
    const long long v = std::llround(format_.nAvgBytesPerSec * info_.TimePerFrame / 1000.0);
    return static_cast<std::int32_t>(v - v % 4);
}

void TMMMpeg::SetChannelMode(TChannelMode mode) {
    if (open_)
        throw EMMMpegError("Change to property while device was open");
    if (const int r = decoder_->SetChannelMode(mode); r != MPEGERR_NOERROR)
        raise(r);
    // The decoded format follows the channel mode: tell the owner.
    Changed();
}

void TMMMpeg::SetTrailingHeader(std::int32_t bytes) {
    if (bytes == trailingHeader_)
        return;
    trailingHeader_ = bytes;
    decoder_->SetTrailingHeader(bytes);
}

void TMMMpeg::SetFileOffset(std::int32_t start, std::int32_t length) {
    decoder_->SetFileOffset(start, length);
}

void TMMMpeg::SetExactpos(bool value) {
    exactPosition_ = value;
    decoder_->SetExactPosition(value);
}

void TMMMpeg::SetPosition(std::int32_t frame) {
    frame = std::max(frame, 0);
    if (!open_) {
        if (const int r = decoder_->SetPosition(frame); r != MPEGERR_NOERROR)
            raise(r, ": " + std::to_string(frame));
        return;
    }
    // On an open file the seek goes two frames back and decodes up to the target, because MPEG
    // frames can depend on the ones before them. For frame 100 it starts at 98; frames below 2
    // start at 0.
    if (const int r = decoder_->SetPosition(std::max(frame - 2, 0)); r != MPEGERR_NOERROR)
        raise(r, ": " + std::to_string(frame));
    const std::int32_t step =
        std::min<std::int32_t>(GetBytesPerFrame(), static_cast<std::int32_t>(scratch_.size()));
    // The audio decoded here is thrown away. Ten reads bound the loop, and a read error or the end
    // of the data just ends it, so the position reached can lie short of the frame.
    for (int decoded = 0; step > 0 && decoded < 10 && decoder_->GetPosition() < frame && !decoder_->GetDone();
         ++decoded)
        if (decoder_->ReadDataBytes(scratch_.data(), step) <= 0)
            break;
}

void TMMMpeg::SetPositionMs(std::int32_t ms) {
    const double tpf = info_.TimePerFrame;
    // With 26.12 ms per frame, 1000 ms is 38.28 frames and goes to frame 38, which GetPositionMs
    // gives as 993 ms.
    SetPosition(tpf > 0 ? static_cast<std::int32_t>(std::lround(ms / tpf)) : 0);
}

std::int32_t TMMMpeg::GetPositionMs() const {
    return static_cast<std::int32_t>(std::lround(GetPosition() * info_.TimePerFrame));
}

std::int32_t TMMMpeg::FindExactFrame(std::int32_t frame, TMMPosFindMode mode) const {
    if (decoder_->GetEmpty())
        return frame;
    return decoder_->FindExactFrame(frame, mode);
}

// An empty decoder, an unknown frame time and a negative answer all give back ms unchanged;
// otherwise the result is the rounded start time of the frame found.
std::int32_t TMMMpeg::FindExactPosition(std::int32_t ms, TMMPosFindMode mode) const {
    const double tpf = info_.TimePerFrame;
    if (decoder_->GetEmpty() || tpf <= 0)
        return ms;
    const std::int32_t frame = FindExactFrame(static_cast<std::int32_t>(std::lround(ms / tpf)), mode);
    if (frame < 0)
        return ms;
    return static_cast<std::int32_t>(std::lround(frame * tpf));
}

void TMMMpeg::ScanFile() {
    ScanFileEx(0, {});
}

void TMMMpeg::ScanFileEx(int options, const TMpegScanProgress& progress) {
    if (decoder_->GetEmpty())
        return;
    if (const int r = decoder_->ScanFile(options, progress); r != MPEGERR_NOERROR)
        raise(r);
}

bool TMMMpeg::ReadID3Tag(TTAGInfo& tag) const {
    if (decoder_->GetEmpty())
        return false;
    return decoder_->ReadID3Tag(tag);
}

void TMMMpeg::SetDecryptCallback(TMpegDecryptCallback callback, std::uintptr_t user) {
    decoder_->SetDecryptCallback(callback, user);
}

void TMMMpeg::SetDecryptMode(TMMDecryptMode mode) {
    decoder_->SetDecryptMode(mode);
}

void TMMMpeg::EncryptFile(const std::string& path) {
    if (decoder_->GetEmpty())
        return;
    if (const int r = decoder_->EncryptFile(path); r != MPEGERR_NOERROR)
        raise(r);
}

// ---- TMMMPEGFile

const TMMCustomFileClass& TMMMPEGFile::Class() {
    // Built on first use and kept until the program ends, so the reference stays valid. The
    // entries are matched by order to the fields of TMMCustomFileClass.
    static const TMMCustomFileClass cls{"TMMMPEGFile",
                                        &TMMMPEGFile::ClassFileType,
                                        &TMMMPEGFile::ClassIsValidFile,
                                        &TMMMPEGFile::ClassGetFileInfo,
                                        &TMMMPEGFile::ClassFilter,
                                        &TMMMPEGFile::ClassExtensions,
                                        &createMpegFile};
    return cls;
}

std::string TMMMPEGFile::ClassFilter() {
    const std::string ext = ClassExtensions();
    return "MPEG Files (" + ext + ")|" + ext + "|" + "MUSICAM Files (*.mus)|*.mus|" +
           "Antex Files (*.atx)|*.atx";
}

bool TMMMPEGFile::IsValidFileExtension(const std::string& path) {
    const std::string ext = fileExtension(path);
    // A name without an extension passes, leaving the decision to the check of the content that
    // follows in the callers.
    return ext.empty() || extensionInList(ext, ClassExtensions());
}

bool TMMMPEGFile::IsValidFileEx(const std::string& path, TMpegDecryptCallback callback, std::uintptr_t user,
                                TMMDecryptMode mode) {
    return IsValidFileExtension(path) && IsMpegFileEx(path, callback, user, mode);
}

bool TMMMPEGFile::ClassIsValidFile(const std::string& path) {
    return IsValidFileEx(path, nullptr, 0, dmAll);
}

bool TMMMPEGFile::GetFileInfoEx(const std::string& path, TMMAudioFileInfo& info,
                                TMpegDecryptCallback callback, std::uintptr_t user, TMMDecryptMode mode) {
    TMpegFileInfo m;
    // info is written only after both checks succeed, so a failed call leaves the caller's record
    // as it was.
    if (!IsValidFileExtension(path) || !GetMpegFileInfoExx(path, m, callback, user, mode))
        return false;
    info = TMMAudioFileInfo{};
    info.FileType = ftMpeg;
    info.PlayTime = m.Time;
    info.Layer = m.Layer;
    info.BitRate = m.BitRate;
    info.VBR = m.VBR;
    info.TimePerFrame = m.TimePerFrame;
    if (m.HasTag) {
        // The cuts are the field widths of an ID3v1 tag; the comment gets 28 rather than 30 bytes
        // because version 1.1 keeps the track number in the last two.
        info.Title = m.Tag.Title.substr(0, 30);
        info.Artist = m.Tag.Artist.substr(0, 30);
        info.Album = m.Tag.Album.substr(0, 30);
        info.Year = m.Tag.Year.substr(0, 4);
        info.Comment = m.Tag.Comment.substr(0, 28);
        info.Track = m.Tag.Track;
        info.GenreIndex = m.Tag.GenreIndex;
        info.Genre = id3GenreName(m.Tag.GenreIndex);
    }
    return true;
}

bool TMMMPEGFile::ClassGetFileInfo(const std::string& path, TMMAudioFileInfo& info) {
    return GetFileInfoEx(path, info, nullptr, 0, dmAll);
}

TMMMPEGFile::TMMMPEGFile() : mpeg_(std::make_unique<TMMMpeg>()) {
    canScan_ = true;
    mpeg_->OnChange = [this](TMMDSPComponent*) { MpegChanged(); };
}

TMMMPEGFile::~TMMMPEGFile() {
    if (fileOpen_.load(std::memory_order_acquire))
        CloseFile();
    // mpeg_ outlives this body and its handler holds this; clearing the handler keeps a late
    // change from calling into an object that is being destroyed.
    mpeg_->OnChange = nullptr;
    Unlink();
}

void TMMMPEGFile::MpegChanged() {
    SetPWaveFormat(mpeg_->GetPWaveFormat());
    DoChanged();
}

void TMMMPEGFile::OpenFile() {
    mpeg_->OpenFile();
    // mpeg_ stays closed without an error when nothing is loaded, so the flag takes its real
    // state.
    fileOpen_.store(mpeg_->IsOpen(), std::memory_order_release);
}

void TMMMPEGFile::CloseFile() {
    mpeg_->CloseFile();
    fileOpen_.store(false, std::memory_order_release);
}

std::int32_t TMMMPEGFile::ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes) {
    return fileOpen_.load(std::memory_order_acquire) ? mpeg_->ReadDataBytes(buffer, bytes) : 0;
}

void TMMMPEGFile::AbortReading() {
    if (fileOpen_.load(std::memory_order_acquire))
        mpeg_->AbortReading();
}

void TMMMPEGFile::Assign(const TMMMPEGFile* other) {
    FreeMpeg();
    if (other)
        mpeg_->Assign(other->mpeg_.get());
}

void TMMMPEGFile::DoError(bool& handled) {
    if (OnError)
        OnError(this, handled);
}

void TMMMPEGFile::Opened() {
    TMMCustomFile::Opened();
    if (fileOpen_.load(std::memory_order_acquire) || mpeg_->GetEmpty())
        return;
    OpenFile();
    // The position set before the play is kept, so that a start after a stop goes back to it.
    savedPosition_ = mpeg_->GetPosition();
}

void TMMMPEGFile::Started() {
    TMMCustomFile::Started();
    if (fileStarted_.load(std::memory_order_acquire) || !fileOpen_.load(std::memory_order_acquire))
        return;
    // The seek must be finished before the flag is set: the release store, paired with the acquire
    // load in BufferLoad, lets the pulling thread read only from a positioned decoder.
    mpeg_->SetPosition(savedPosition_);
    fileStarted_.store(true, std::memory_order_release);
}

void TMMMPEGFile::Stopped() {
    // Cleared before the base class is told, so buffers loaded from here on are silent instead of
    // moving the decoder.
    fileStarted_.store(false, std::memory_order_release);
    TMMCustomFile::Stopped();
}

void TMMMPEGFile::Closed() {
    if (fileOpen_.load(std::memory_order_acquire)) {
        Stopped();
        CloseFile();
    }
    TMMCustomFile::Closed();
}

// The two results work together: dwBytesRecorded is what the buffer holds, and more tells whether
// another buffer is to follow. Both begin at the values for the end of the play, so the first
// early return need set nothing.
void TMMMPEGFile::BufferLoad(TMMWaveHdr& header, bool& more) {
    header.dwBytesRecorded = 0;
    more = false;
    if (mpeg_->GetEmpty() || !header.lpData || header.dwBufferLength == 0)
        return;
    if (!fileStarted_.load(std::memory_order_acquire) || !GetEnabled()) {
        // Opened but not started, or disabled: a full buffer of silence keeps the chain running
        // without using up any of the file.
        std::memset(header.lpData, 0, header.dwBufferLength);
        header.dwBytesRecorded = header.dwBufferLength;
        more = true;
        return;
    }
    int error = 0;
    const std::int32_t length =
        static_cast<std::int32_t>(std::min<std::uint32_t>(header.dwBufferLength, INT32_MAX));
    const std::int32_t n = mpeg_->ReadDataBytesNoThrow(header.lpData, length, error);
    if (error != 0) {
        // The play ends with this buffer, handled or not: nothing is raised on this thread.
        lastReadError_.store(error, std::memory_order_release);
        bool handled = false;
        try {
            DoError(handled);
        } catch (...) {
        }
        // The last buffer holds at most 4 silent bytes, one 16-bit stereo sample, and so is not
        // empty; more stays false, which ends the play.
        const std::uint32_t silent = std::min<std::uint32_t>(4, header.dwBufferLength);
        std::memset(header.lpData, 0, silent);
        header.dwBytesRecorded = silent;
        return;
    }
    header.dwBytesRecorded = static_cast<std::uint32_t>(n);
    if (n > 0 && !mpeg_->GetDone())
        more = true;
    if (!mpeg_->GetDone())
        return;
    // Looping is handled at the end of the file: this buffer keeps the tail that was read, and the
    // next one continues after the reset. When TakeLoop refuses, more is still false and the play
    // ends.
    TMMLoopRec& loop = header.LoopRec;
    if (!loop.loopFlag)
        return;
    if (!loop.TakeLoop())
        return;
    mpeg_->ResetFile();
    more = true;
    loop.loopMarker = -1;
}

// ---- probes

bool IsMpegFileEx(const std::string& path, TMpegDecryptCallback callback, std::uintptr_t user,
                  TMMDecryptMode mode) {
    if (!MpegLibraryAvailable() || !probePath(path))
        return false;
    std::uint16_t tag = 0;
    // A WAVE file is judged by its format tag alone; the decoder is asked about anything else,
    // including a .wav that does not read as RIFF/WAVE.
    if (waveTag(path, tag))
        return isMpegTag(tag);
    auto d = probeDecoder(callback, user, mode);
    return d && d->SetFileName(path) == MPEGERR_NOERROR && !d->GetEmpty();
}

bool IsMpegFile(const std::string& path) {
    return IsMpegFileEx(path, nullptr, 0, dmAll);
}

bool GetMpegFileInfoExx(const std::string& path, TMpegFileInfo& info, TMpegDecryptCallback callback,
                        std::uintptr_t user, TMMDecryptMode mode) {
    if (!MpegLibraryAvailable() || !probePath(path))
        return false;
    std::uint16_t tag = 0;
    // Unlike in IsMpegFileEx, an MPEG tag is not enough here: the decoder must still accept the
    // file, since the details come from it.
    if (waveTag(path, tag) && !isMpegTag(tag))
        return false;
    auto d = probeDecoder(callback, user, mode);
    if (!d || d->SetFileName(path) != MPEGERR_NOERROR || d->GetEmpty())
        return false;
    if (d->OpenFile() != MPEGERR_NOERROR)
        return false;
    d->CloseFile();
    return d->GetFileInfo(info) == MPEGERR_NOERROR;
}

bool GetMpegFileInfoEx(const std::string& path, TMpegFileInfo& info, TMpegDecryptCallback callback,
                       std::uintptr_t user) {
    return GetMpegFileInfoExx(path, info, callback, user, dmAll);
}

bool GetMpegFileInfo(const std::string& path, TMpegFileInfo& info) {
    return GetMpegFileInfoExx(path, info, nullptr, 0, dmAll);
}

bool IsMpegMemory(const std::uint8_t* data, std::size_t size, TMpegFileInfo* info) {
    if (!MpegLibraryAvailable() || !data || size == 0)
        return false;
    auto d = probeDecoder(nullptr, 0, dmAll);
    if (!d || d->SetMemory(data, size) != MPEGERR_NOERROR || d->GetEmpty())
        return false;
    // The details are optional: with info null this is a pure yes or no test.
    if (info)
        d->GetFileInfo(*info);
    return true;
}

} // namespace audio
