#include "durnell/players/audio/MMWave.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <sys/stat.h>

namespace audio {

namespace {

constexpr std::uint32_t FOURCC_WAVE = fourCC('W', 'A', 'V', 'E');

std::int64_t fileSizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

} // namespace

TMMWave::TMMWave() = default;

TMMWave::~TMMWave() {
    if (block_)
        wioWaveClose(block_.get());
}

// ---- observers

int TMMWave::AddObserver(std::function<void()> observer) {
    observers_.emplace_back(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void TMMWave::RemoveObserver(int id) {
    observers_.erase(
        std::remove_if(observers_.begin(), observers_.end(), [&](const auto& o) { return o.first == id; }),
        observers_.end());
}

void TMMWave::Changed() {
    if (updating_) {
        changedWhileUpdating_ = true;
        return;
    }
    const auto copy = observers_;
    for (const auto& o : copy)
        if (o.second)
            o.second();
}

// ---- content

void TMMWave::takeBlock(PWAVEIOCB block) {
    block_ = std::move(block);
    if (!block_)
        return;
    start_ = block_->dwFirstSample;
    end_ = block_->dwLastSample;
    bytesLeft_ = block_->dwBytesLeft;
    position_ = block_->dwPosition;
    if (block_->dwFlags & WIOF_RAW)
        fileName_ = block_->lpFileName;
}

void TMMWave::SetPWaveIOCB(PWAVEIOCB block) {
    if (block && block.get() == block_.get())
        return;
    ClearWave();
    takeBlock(std::move(block));
    RebuildRegions();
    Changed();
}

void TMMWave::SetPWaveFormat(const WAVEFORMATEX* format) {
    PWAVEIOCB p;
    wioCreateFileInfo(p, format);
    SetPWaveIOCB(std::move(p));
}

const WAVEFORMATEX* TMMWave::GetPWaveFormat() const {
    return block_ ? block_->wfx() : nullptr;
}

void TMMWave::SetFileName(const std::string& path) {
    if (!path.empty() && path == fileName_ && block_ && fileSizeOf(path) == std::int64_t{block_->dwFileSize})
        return;
    if (path.empty()) {
        FreeWave();
        return;
    }
    const bool exists = wioFileExists(path);
    PWAVEIOCB p;
    if (exists && wioReadFileInfo(p, path, FOURCC_WAVE, WIOF_FILE) == WIOERR_NOERROR) {
        ClearWave();
        takeBlock(std::move(p));
        fileName_ = path;
        RebuildRegions();
    } else {
        if (exists || FileMustExist)
            throw EMMWaveError(exists ? "Invalid wave file..." : "Error reading wave file");
        ClearWave();
        fileName_ = path;
    }
    Changed();
}

void TMMWave::Assign(const TMMWave* other) {
    if (other == this)
        return;
    if (!other) {
        FreeWave();
        cutList_ = nullptr;
        return;
    }
    updating_ = true;
    try {
        FileMustExist = other->FileMustExist;
        const TWAVEIOCB* src = other->block_.get();
        if (src) {
            PWAVEIOCB p;
            if (src->dwFlags & WIOF_RAW)
                wioBuildFileInfoFromRAWEx(p, src->lpFileName, src->dwDataOffset, src->wfx());
            else if (src->dwFlags & WIOF_MEMORY)
                wioBuildFileInfoFromMem(p, src->memory, src->memorySize);
            if (p)
                SetPWaveIOCB(std::move(p));
            else if (!other->fileName_.empty() && (src->dwFlags & WIOF_FILE))
                SetFileName(other->fileName_);
            else
                SetPWaveFormat(src->wfx());
        } else {
            ClearWave();
            fileName_ = other->fileName_;
            Changed();
        }
        timeFormat_ = other->timeFormat_;
        start_ = other->start_;
        end_ = other->end_;
        position_ = other->position_;
        ioBufferSize_ = other->ioBufferSize_;
        cutList_ = other->cutList_;
        RebuildRegions();
    } catch (...) {
        updating_ = false;
        changedWhileUpdating_ = false;
        throw;
    }
    updating_ = false;
    if (changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        Changed();
    }
}

void TMMWave::ClearWave() {
    CloseFile();
    fileName_.clear();
    block_.reset();
    regions_.Items.clear();
    start_ = end_ = position_ = 0;
    bytesLeft_ = lengthBytes_ = regionBytesLeft_ = 0;
    currentRegion_ = -1;
}

void TMMWave::FreeWave() {
    const bool any = block_ || !fileName_.empty();
    ClearWave();
    if (any)
        Changed();
}

// ---- range and position

void TMMWave::SetStartPos(std::int64_t value) {
    if (!block_)
        return;
    start_ = std::clamp<std::int64_t>(TimeFormatToSamples(value), 0, end_);
    RebuildRegions();
}

std::int64_t TMMWave::GetStartPos() const {
    return block_ ? SamplesToTimeFormat(start_) : -1;
}

void TMMWave::SetEndPos(std::int64_t value) {
    if (!block_)
        return;
    end_ = std::clamp<std::int64_t>(TimeFormatToSamples(value), start_,
                                    std::max<std::int64_t>(start_, block_->dwDataSamples));
    RebuildRegions();
}

std::int64_t TMMWave::GetEndPos() const {
    return block_ ? SamplesToTimeFormat(end_) : -1;
}

std::int64_t TMMWave::GetLengthSamples() const {
    if (!block_)
        return 0;
    if (regions_.Items.empty())
        return end_ - start_;
    std::int64_t sum = 0;
    for (const TMMCutRegion& r : regions_.Items)
        sum += r.Frames;
    return sum;
}

std::int64_t TMMWave::GetLengthBytes() const {
    return SamplesToBytes(GetLengthSamples());
}

std::int64_t TMMWave::GetLength() const {
    return SamplesToTimeFormat(GetLengthSamples());
}

void TMMWave::SetPosition(std::int64_t value) {
    if (!block_)
        return;
    std::int64_t frame = TimeFormatToSamples(value);
    position_ = frame;
    if (!open_)
        return;
    frame = std::clamp<std::int64_t>(frame, 0, GetLengthSamples());
    position_ = frame;
    lengthBytes_ = GetLengthBytes();
    bytesLeft_ = std::max<std::int64_t>(lengthBytes_ - SamplesToBytes(frame), 0);
    currentRegion_ = -1;
    InitPlayFadeList();

    std::int64_t sum = 0;
    int found = -1;
    for (std::size_t i = 0; i < regions_.Items.size(); ++i) {
        sum += regions_.Items[i].Frames;
        if (sum >= frame) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found < 0)
        throw EMMWaveError("Error seeking file position");
    const TMMCutRegion& r = regions_.Items[static_cast<std::size_t>(found)];
    const std::int64_t target = r.StartFrame + r.Frames - (sum - frame);
    if (wioWaveSetPosition(block_.get(), target) != WIOERR_NOERROR &&
        wioWaveSetPosition(block_.get(), target) != WIOERR_NOERROR)
        throw EMMWaveError("Error seeking file position");
    regionBytesLeft_ = SamplesToBytes(sum - frame);
    currentRegion_ = found;
}

std::int64_t TMMWave::GetPosition() const {
    return block_ ? SamplesToTimeFormat(position_) : -1;
}

// ---- conversions

std::int64_t TMMWave::SamplesToTimeFormat(std::int64_t frames) const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (!f)
        return 0;
    switch (timeFormat_) {
    case tfMillisecond:
        return wioSamplesToTime(f, frames);
    case tfByte:
        return wioSamplesToBytes(f, frames);
    case tfSample:
        break;
    }
    return frames;
}

std::int64_t TMMWave::TimeFormatToSamples(std::int64_t value) const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (!f)
        return 0;
    switch (timeFormat_) {
    case tfMillisecond:
        return wioTimeToSamples(f, value);
    case tfByte:
        return wioBytesToSamples(f, value);
    case tfSample:
        break;
    }
    return value;
}

std::int64_t TMMWave::SamplesToBytes(std::int64_t frames) const {
    return wioSamplesToBytes(GetPWaveFormat(), frames);
}

std::int64_t TMMWave::BytesToSamples(std::int64_t bytes) const {
    return wioBytesToSamples(GetPWaveFormat(), bytes);
}

// ---- stream

void TMMWave::OpenFile() {
    if (!block_)
        return;
    if (wioWaveOpen(block_.get()) != WIOERR_NOERROR)
        throw EMMWaveError("Unable to open wave file");
    if (wioSetIOBufferSize(block_.get(), ioBufferSize_) != WIOERR_NOERROR) {
        wioWaveClose(block_.get());
        throw EMMWaveError("Unable to setup file IO buffer");
    }
    RebuildRegions();
    InitPlayFadeList();
    open_ = true;
    SetPosition(GetPosition());
}

void TMMWave::CloseFile() {
    if (block_)
        wioWaveClose(block_.get());
    open_ = false;
    position_ = 0;
    bytesLeft_ = 0;
    regionBytesLeft_ = 0;
}

std::int32_t TMMWave::ReadInternal(std::uint8_t* buffer, std::int32_t bytes) {
    return wioWaveReadData(block_.get(), buffer, bytes);
}

std::int32_t TMMWave::ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes) {
    if (!block_ || bytesLeft_ <= 0 || !buffer || bytes <= 0)
        return -1;
    const std::int32_t capacity = bytes;
    std::int64_t want = std::min<std::int64_t>(bytes, bytesLeft_);
    std::int32_t total = 0;
    while (want > 0) {
        if (regionBytesLeft_ <= 0) {
            const int next = currentRegion_ + 1;
            if (next >= static_cast<int>(regions_.Items.size())) {
                bytesLeft_ = 0;
                break;
            }
            currentRegion_ = next;
            const TMMCutRegion& r = regions_.Items[static_cast<std::size_t>(next)];
            regionBytesLeft_ = r.Bytes;
            if (wioWaveSetPosition(block_.get(), r.StartFrame) != WIOERR_NOERROR)
                break;
            continue;
        }
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(want, regionBytesLeft_));
        const std::int32_t got = ReadInternal(buffer + total, n);
        if (got <= 0)
            break;
        total += got;
        want -= got;
        regionBytesLeft_ -= got;
    }
    if (total == 0) {
        // The data ended before the playable range did: a little silence, then the end.
        const std::int32_t n = std::min<std::int32_t>(4, capacity);
        pcmFillSilence(GetPWaveFormat(), buffer, n);
        if (!pcmIsPCM(GetPWaveFormat()))
            std::fill(buffer, buffer + n, std::uint8_t{0});
        bytesLeft_ = 0;
        regionBytesLeft_ = 0;
        position_ = GetLengthSamples();
        return n;
    }
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (PlayFadeList && PlayFadeList->Count() > 1 && !ignoreFades_ && pcmIsPCM(f))
        pcmVolumeFade(f, buffer, total, *PlayFadeList);
    bytesLeft_ = std::max<std::int64_t>(bytesLeft_ - total, 0);
    position_ = BytesToSamples(lengthBytes_ - bytesLeft_);
    return total;
}

std::int32_t TMMWave::ReadDataSamples(std::uint8_t* buffer, std::int32_t frames) {
    const std::int64_t bytes = SamplesToBytes(frames);
    const std::int32_t got =
        ReadDataBytes(buffer, static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX)));
    return got < 0 ? got : static_cast<std::int32_t>(BytesToSamples(got));
}

// ---- regions

void TMMWave::RebuildRegions() {
    regions_.Items.clear();
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (!f)
        return;
    auto add = [&](std::int64_t startFrame, std::int64_t frames) {
        TMMCutRegion r;
        r.StartFrame = startFrame;
        r.Frames = frames;
        r.StartByte = SamplesToBytes(startFrame);
        r.Bytes = SamplesToBytes(frames);
        regions_.Items.push_back(r);
    };
    if (!cutList_ || cutList_->Items.empty()) {
        add(start_, end_ - start_);
        return;
    }
    std::int64_t cur = start_;
    for (const TMMCutRegion& c : cutList_->Items)
        if (cur >= c.StartFrame && cur < c.StartFrame + c.Frames)
            cur = c.StartFrame + c.Frames;
    for (const TMMCutRegion& c : cutList_->Items) {
        const std::int64_t pieceEnd = std::min(c.StartFrame, end_);
        if (pieceEnd - cur > 0)
            add(cur, pieceEnd - cur);
        cur = std::max(cur, c.StartFrame + c.Frames);
    }
    if (end_ - cur > 0)
        add(cur, end_ - cur);
    if (regions_.Items.empty())
        add(start_, 0);
}

void TMMWave::SetCutList(const TMMCutList* list) {
    cutList_ = list;
    RebuildRegions();
}

void TMMWave::SetIgnoreFades(bool value) {
    if (open_)
        throw EMMWaveError("Change to property while file was open");
    ignoreFades_ = value;
}

// ---- properties

void TMMWave::SetTimeFormat(TMMTimeFormats value) {
    timeFormat_ = value;
    RebuildRegions();
}

void TMMWave::SetIOBufferSize(std::int32_t value) {
    ioBufferSize_ = std::max<std::int32_t>(value, 8192);
    if (open_ && block_)
        wioSetIOBufferSize(block_.get(), ioBufferSize_);
}

std::int32_t TMMWave::GetBitLength() const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    return f ? f->wBitsPerSample : 0;
}

TMMMode TMMWave::GetMode() const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (!f || f->nChannels <= 1)
        return mMono;
    return f->nChannels == 2 ? mStereo : mMultiChannel;
}

std::uint16_t TMMWave::GetFormatTag() const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    return f ? f->wFormatTag : 0;
}

std::string TMMWave::GetFormatString() const {
    std::string s;
    wioGetFormatName(GetPWaveFormat(), s);
    return s;
}

std::int32_t TMMWave::GetSampleRate() const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    return f ? static_cast<std::int32_t>(f->nSamplesPerSec) : 11025;
}

std::int64_t TMMWave::GetFileSize() const {
    return block_ ? std::int64_t{block_->dwFileSize} : 0;
}

std::int64_t TMMWave::GetDataSize() const {
    return block_ ? SamplesToTimeFormat(block_->dwDataSamples) : 0;
}

} // namespace audio
