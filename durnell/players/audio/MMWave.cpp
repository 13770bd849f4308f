/*
 * Holds a wave from a file, a raw file or memory and offers its playable range as one continuous
 * stream, along with writing, converting, importing and playing it. A control block describes the
 * source, and RebuildRegions turns the start, the end and the cut list into the regions that
 * ReadDataBytes reads one after another. Reading needs OpenFile first, which seeks through
 * SetPosition; from then on the position, the bytes left and the current region move together. New
 * content comes in through ClearWave and takeBlock, followed by RebuildRegions and Changed. Saving
 * and converting read through the same stream, so they move the wave's own position.
 */
#include "durnell/players/audio/MMWave.h"

#include "durnell/players/audio/MMWaveFile.h"
#include "durnell/players/audio/MMWaveOut.h"
#include "durnell/players/audio/pcmConvert.h"
#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace audio {

namespace {

constexpr std::uint32_t FOURCC_WAVE = fourCC('W', 'A', 'V', 'E');

// Gives -1 when stat fails, which keeps a missing file apart from an empty one.
std::int64_t fileSizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Both paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b) {
    // Device and inode are compared, not the names, so two spellings of a path or a link to the
    // file count as the same. A file that does not exist yet is never the same as another.
    struct stat sa {
    }, sb{};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string& path) {
    std::string folder = path;
    wioExtractPath(folder);
    return folder.empty() ? std::string(".") : folder;
}

// The path made absolute and free of "." and ".." parts (links resolved where they exist).
std::string expandedPath(const std::string& path) {
    // The path comes back unchanged if it can't be made absolute. weakly_canonical accepts a path
    // whose last parts don't exist yet; if it fails, the dots are removed by text alone and links
    // stay unresolved.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(full, ec);
    return (ec ? full.lexically_normal() : canonical).string();
}

// An id that is not exactly four characters long becomes code 0, and the lookup then runs with
// that.
std::uint32_t idCode(const std::string& id) {
    return id.size() == 4 ? fourCC(id[0], id[1], id[2], id[3]) : 0;
}

EMMWaveError infoNotFound(const std::string& id) {
    // The fixed words take 20 characters and the terminating zero one more, so 32 spare bytes are
    // enough for an id of any length.
    std::vector<char> text(id.size() + 32);
    std::snprintf(text.data(), text.size(), "InfoChunk %s not found", id.c_str());
    return EMMWaveError(text.data());
}

// ---- the sound player: one sound at a time, driven from the main thread

// A wave file component that asks for endless looping when the sound loops.
class TSoundReader : public TMMCustomWaveFile {
public:
    bool Loop = false;
    // The loop record is written before the base class handles the header, and again on every
    // load, so a change of Loop counts from the next buffer.
    void BufferLoad(TMMWaveHdr& header, bool& more) override {
        header.LoopRec.loopFlag = Loop ? 1 : 0;
        header.LoopRec.loopCount = 0;
        TMMCustomWaveFile::BufferLoad(header, more);
    }
};

// One sound with its source and its output. The destructor closes the output and cuts its link to
// the reader before either member goes away. Out is declared after Reader and is therefore
// destroyed first, so the output never outlives its input.
struct TSound {
    const TMMWave* Owner = nullptr;
    TSoundReader Reader;
    TMMWaveOut Out;
    ~TSound() {
        Out.Close();
        Out.SetInput(nullptr);
    }
};

// Never destroyed: waves that end after the program's statics still ask for it.
std::unique_ptr<TSound>& currentSound() {
    // There is one slot for the whole program, not one per wave, so starting a sound ends that of
    // another wave too. It is empty while no asynchronous sound is held.
    static auto* sound = new std::unique_ptr<TSound>();
    return *sound;
}

} // namespace

// Room is needed for the bytes, one IO buffer and a reserve of 10240: 176400 bytes with an IO
// buffer of 8192 ask for 194832. Negative sizes count as 0, and the 128-bit arithmetic keeps the
// product and the sum from overflowing. A folder that can't be queried counts as having no room.
bool waveDiskHasRoom(const char* folder, std::int64_t bytes, std::int32_t ioBufferSize) {
    struct statvfs st {};
    if (!folder || ::statvfs(folder, &st) != 0)
        return false;
    const unsigned __int128 room = static_cast<unsigned __int128>(st.f_bavail) * st.f_frsize;
    const unsigned __int128 need = static_cast<unsigned __int128>(std::max<std::int64_t>(bytes, 0)) +
                                   static_cast<unsigned __int128>(std::max<std::int32_t>(ioBufferSize, 0)) +
                                   10240;
    return room >= need;
}

TMMWave::TMMWave() = default;

TMMWave::~TMMWave() {
    // The sound goes first, because the sound of a memory wave plays from the image that this
    // object owns.
    StopSound();
    if (block_)
        wioWaveClose(block_.get());
}

// ---- observers

int TMMWave::AddObserver(std::function<void()> observer) {
    // Ids count upwards and are not given out again after a removal, so an old id can't remove a
    // newer observer.
    observers_.emplace_back(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void TMMWave::RemoveObserver(int id) {
    observers_.erase(
        std::remove_if(observers_.begin(), observers_.end(), [&](const auto& o) { return o.first == id; }),
        observers_.end());
}

// While Assign runs, the change is only noted, and Assign reports it once at the end. Otherwise
// the observers are called from a copy of the list, so one of them may add or remove observers
// during its call. One removed during the round is still called in that round.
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
    // An empty block leaves the range fields as they are, so callers run ClearWave first. Only a
    // raw block brings its file name along; SetFileName and CreateFile set the name themselves
    // afterwards.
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

void TMMWave::refuseMemoryWave() const {
    // A non-null image marks a memory wave, even when the image holds no bytes.
    if (memory_)
        throw EMMWaveError("Can't write to MemoryWave");
}

void TMMWave::SetPWaveIOCB(PWAVEIOCB block) {
    refuseMemoryWave();
    // A block that is already held must not go through ClearWave, which would close it before it
    // could be taken again.
    if (block && block.get() == block_.get())
        return;
    ClearWave();
    takeBlock(std::move(block));
    RebuildRegions();
    Changed();
}

void TMMWave::SetPWaveFormat(const WAVEFORMATEX* format) {
    // A format can't be changed in place: a new control block is made for it, and the present
    // content is dropped.
    PWAVEIOCB p;
    wioCreateFileInfo(p, format);
    SetPWaveIOCB(std::move(p));
}

const WAVEFORMATEX* TMMWave::GetPWaveFormat() const {
    // The format comes from the control block, so the pointer must not be kept across a change of
    // content.
    return block_ ? block_->wfx() : nullptr;
}

void TMMWave::SetFileName(const std::string& path) {
    if (memory_) {
        if (path.empty()) {
            FreeWave();
            return;
        }
        // A memory wave reads the whole file into its image. The file name is not recorded in this
        // branch.
        const std::string full = expandedPath(path);
        std::ifstream in(full, std::ios::binary);
        if (!in)
            throw EMMWaveError("Error reading wave file");
        try {
            LoadFromStream(in);
        } catch (const EMMWaveError&) {
            // loadImage reports one and the same error for every failure, so the file is looked at
            // again to tell a file that is no wave from one that could not be read.
            throw EMMWaveError(wioFileExists(full) && !wioIsWaveFile(full, WIOF_FILE)
                                   ? "Invalid wave file..."
                                   : "Error reading wave file");
        }
        return;
    }
    // The same name with an unchanged file size is taken as already loaded: the range stays and no
    // observer is called. reloadFile clears the wave first to get past this test.
    if (!path.empty() && path == fileName_ && block_ && fileSizeOf(path) == std::int64_t{block_->dwFileSize})
        return;
    if (path.empty()) {
        FreeWave();
        return;
    }
    const bool exists = wioFileExists(path);
    // The new file is read into a block of its own, so an invalid file throws while the present
    // wave is still untouched.
    PWAVEIOCB p;
    if (exists && wioReadFileInfo(p, path, FOURCC_WAVE, WIOF_FILE) == WIOERR_NOERROR) {
        ClearWave();
        takeBlock(std::move(p));
        fileName_ = path;
        RebuildRegions();
    } else {
        // With FileMustExist off, a missing file is no error: the wave ends up without content but
        // keeps the name.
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
    // The steps below may each call Changed; the flag gathers those calls into one at the end.
    updating_ = true;
    try {
        FileMustExist = other->FileMustExist;
        const TWAVEIOCB* src = other->block_.get();
        if (memory_) {
            // A memory wave takes a copy of the other's image, or loads its file.
            if (other->memory_ && src)
                loadImage(*other->memory_);
            else if (src && (src->dwFlags & WIOF_FILE) && !other->fileName_.empty())
                SetFileName(other->fileName_);
            else
                FreeWave();
        } else if (src) {
            // The block is rebuilt from the same raw file or memory. For a file wave p stays
            // empty, and the file is loaded by its name instead; if there is no name to go by,
            // only the format is taken over.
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
        // These follow the content because loading it resets the range and the position. The cut
        // list is shared, not copied, so it must outlive this wave as well.
        timeFormat_ = other->timeFormat_;
        start_ = other->start_;
        end_ = other->end_;
        position_ = other->position_;
        ioBufferSize_ = other->ioBufferSize_;
        cutList_ = other->cutList_;
        RebuildRegions();
    } catch (...) {
        // The pending change is dropped together with the flag, so that later calls of Changed
        // reach the observers again.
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

// Empties the wave without telling the observers, which is left to the caller. The sound and the
// file are closed while the control block still exists. The cut list, the time format and the IO
// buffer size stay as set.
void TMMWave::ClearWave() {
    StopSound();
    CloseFile();
    fileName_.clear();
    block_.reset();
    regions_.Items.clear();
    start_ = end_ = position_ = 0;
    bytesLeft_ = lengthBytes_ = regionBytesLeft_ = 0;
    currentRegion_ = -1;
    // Swapping with an empty vector gives the memory back, which clear alone need not do. The
    // vector object itself stays, so the wave remains a memory wave.
    if (memory_)
        std::vector<std::uint8_t>().swap(*memory_);
}

void TMMWave::FreeWave() {
    // Noted before clearing, so that freeing a wave that was already empty calls no observer.
    const bool any = block_ || !fileName_.empty();
    ClearWave();
    if (any)
        Changed();
}

// ---- range and position

void TMMWave::SetStartPos(std::int64_t value) {
    if (!block_)
        return;
    // The start can't pass the present end. To move a range of 0 .. 1000 to 2000 .. 3000, set the
    // end first; setting the start first leaves it at 1000.
    start_ = std::clamp<std::int64_t>(TimeFormatToSamples(value), 0, end_);
    RebuildRegions();
}

std::int64_t TMMWave::GetStartPos() const {
    return block_ ? SamplesToTimeFormat(start_) : -1;
}

void TMMWave::SetEndPos(std::int64_t value) {
    if (!block_)
        return;
    // The end lies between the start and the end of the data. The inner maximum keeps the upper
    // bound from falling below the lower one, which std::clamp does not allow.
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
    // The regions leave out the cuts: a range of 0 .. 1000 with 300 frames cut at 200 has regions
    // of 200 and 500 frames, a length of 700.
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

// The position counts frames of the playable stream, from the start of the range and without the
// cuts. On a closed wave the value is just stored, neither checked nor clamped; OpenFile calls
// this method again to clamp it and to seek.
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
    // Finds the first region whose running end reaches the frame. With regions of 200 frames at 0
    // and 500 frames at 500, frame 300 stops at the second with sum 700, so the target is 500 +
    // 500 - 400 = 600, with 400 frames left. Frame 200 stays in the first region with nothing
    // left, and the next read steps on.
    for (std::size_t i = 0; i < regions_.Items.size(); ++i) {
        sum += regions_.Items[i].Frames;
        if (sum >= frame) {
            found = static_cast<int>(i);
            break;
        }
    }
    // The frame is clamped to the length, so this happens only when the region list is empty.
    if (found < 0)
        throw EMMWaveError("Error seeking file position");
    const TMMCutRegion& r = regions_.Items[static_cast<std::size_t>(found)];
    const std::int64_t target = r.StartFrame + r.Frames - (sum - frame);
    // A failed seek is tried once more before it counts as an error.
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
    // Positions are kept in sample frames, so the frame unit needs no conversion.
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
        // The file was opened just above, so it is closed again before the error leaves.
        wioWaveClose(block_.get());
        throw EMMWaveError("Unable to setup file IO buffer");
    }
    RebuildRegions();
    InitPlayFadeList();
    // The flag must be set before SetPosition, which seeks only in an open wave. The regions must
    // be current by then too, as the seek looks the frame up in them.
    open_ = true;
    SetPosition(GetPosition());
}

void TMMWave::CloseFile() {
    if (block_)
        wioWaveClose(block_.get());
    // The position goes back to 0, so a wave opened again starts at the beginning unless
    // SetPosition is called in between. With no bytes left, a read on the closed wave answers -1.
    open_ = false;
    position_ = 0;
    bytesLeft_ = 0;
    regionBytesLeft_ = 0;
}

std::int32_t TMMWave::ReadInternal(std::uint8_t* buffer, std::int32_t bytes) {
    return wioWaveReadData(block_.get(), buffer, bytes);
}

// Fills the buffer across as many regions as it takes and returns the bytes read, which may be
// fewer than asked for. At the end of the stream, or with nothing to read into, the answer is -1.
std::int32_t TMMWave::ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes) {
    if (!block_ || bytesLeft_ <= 0 || !buffer || bytes <= 0)
        return -1;
    const std::int32_t capacity = bytes;
    std::int64_t want = std::min<std::int64_t>(bytes, bytesLeft_);
    std::int32_t total = 0;
    while (want > 0) {
        // Steps into the next region and seeks to its start. The continue tests again, so empty
        // regions are passed over. A current region of -1 leads to the first one.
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
        // A short read is no end: the loop asks for the rest, and only a result of 0 or less stops
        // it.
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
        // The caller gets one last non-empty block of at most 4 bytes. Since no bytes are left
        // afterwards, the next call answers -1.
        pcmFillSilence(GetPWaveFormat(), buffer, n);
        if (!pcmIsPCM(GetPWaveFormat()))
            std::fill(buffer, buffer + n, std::uint8_t{0});
        bytesLeft_ = 0;
        regionBytesLeft_ = 0;
        position_ = GetLengthSamples();
        return n;
    }
    const WAVEFORMATEX* f = GetPWaveFormat();
    // The fade is applied in place to the bytes just read, and only to PCM data. A list with fewer
    // than two points has no effect.
    if (PlayFadeList && PlayFadeList->Count() > 1 && !ignoreFades_ && pcmIsPCM(f))
        pcmVolumeFade(f, buffer, total, *PlayFadeList);
    // The loop may already have set this to 0 when the regions ran out, so the difference is held
    // at 0.
    bytesLeft_ = std::max<std::int64_t>(bytesLeft_ - total, 0);
    // The position is worked out from the bytes consumed, not added up from read to read, so
    // rounding can't build up. With 4 bytes per frame, 2800 bytes in all and 1200 left, it is 400.
    position_ = BytesToSamples(lengthBytes_ - bytesLeft_);
    return total;
}

std::int32_t TMMWave::ReadDataSamples(std::uint8_t* buffer, std::int32_t frames) {
    const std::int64_t bytes = SamplesToBytes(frames);
    // The byte count is capped at what the 32-bit parameter holds, so a huge request turns into a
    // shorter read. A result of -1 is passed on without conversion.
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
    // A start inside a cut moves to the end of that cut, and on through a following one that
    // begins there.
    for (const TMMCutRegion& c : cutList_->Items)
        if (cur >= c.StartFrame && cur < c.StartFrame + c.Frames)
            cur = c.StartFrame + c.Frames;
    for (const TMMCutRegion& c : cutList_->Items) {
        // A cut that begins behind the end of the range is clipped to it, so no piece reaches past
        // the end.
        const std::int64_t pieceEnd = std::min(c.StartFrame, end_);
        if (pieceEnd - cur > 0)
            add(cur, pieceEnd - cur);
        // The maximum keeps a cut that ends earlier, before the start or inside a longer one, from
        // moving the place backwards.
        cur = std::max(cur, c.StartFrame + c.Frames);
    }
    if (end_ - cur > 0)
        add(cur, end_ - cur);
    // When the cuts cover the whole range, one empty region remains. SetPosition needs at least
    // one region to find its frame in.
    if (regions_.Items.empty())
        add(start_, 0);
}

void TMMWave::SetCutList(const TMMCutList* list) {
    // Only the pointer is kept. The list must live as long as the wave uses it, and after a change
    // to the list this has to be called again for the regions to follow.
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
    // The range and the position are stored in frames, so another unit changes how they are
    // reported and read, not where they lie.
    timeFormat_ = value;
    RebuildRegions();
}

void TMMWave::SetIOBufferSize(std::int32_t value) {
    // A smaller value is raised to 8192. An open file takes the size at once, a closed one when it
    // is next opened.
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
    // Without a format, 11025 is reported in place of 0.
    return f ? static_cast<std::int32_t>(f->nSamplesPerSec) : 11025;
}

std::int64_t TMMWave::GetFileSize() const {
    return block_ ? std::int64_t{block_->dwFileSize} : 0;
}

std::int64_t TMMWave::GetDataSize() const {
    // This measures all the data, whatever range or cuts are set; GetLength gives the playable
    // part.
    return block_ ? SamplesToTimeFormat(block_->dwDataSamples) : 0;
}

// ---- writing

std::int32_t TMMWave::WriteDataBytes(const std::uint8_t* buffer, std::int32_t bytes) {
    refuseMemoryWave();
    if (!block_)
        return -1;
    const std::int32_t n = wioWaveWriteData(block_.get(), buffer, bytes);
    // Writing nothing counts as a failure as well, so a caller never sees 0.
    if (n <= 0)
        return -1;
    // The end follows the data, so what was written belongs to the playable range straight away.
    end_ = block_->dwLastSample;
    RebuildRegions();
    return n;
}

std::int32_t TMMWave::WriteDataSamples(const std::uint8_t* buffer, std::int32_t frames) {
    const std::int64_t bytes = SamplesToBytes(frames);
    const std::int32_t n =
        WriteDataBytes(buffer, static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX)));
    return n < 0 ? n : static_cast<std::int32_t>(BytesToSamples(n));
}

void TMMWave::CreateFile(const std::string& path, const WAVEFORMATEX* format) {
    refuseMemoryWave();
    if (path.empty() || !format)
        throw EMMWaveError("Unable to create wave file");
    // An existing file goes before the new one is made, but the wave keeps its present content
    // until the new control block is complete.
    if (wioFileExists(path))
        wioFileDelete(path);
    PWAVEIOCB p;
    if (wioCreateFileInfo(p, format) != WIOERR_NOERROR || wioWriteFileInfo(p, path) != WIOERR_NOERROR)
        throw EMMWaveError("Unable to create wave file");
    ClearWave();
    takeBlock(std::move(p));
    fileName_ = path;
    if (wioSetIOBufferSize(block_.get(), ioBufferSize_) != WIOERR_NOERROR) {
        // By now the wave has taken over the new file, so the regions are rebuilt and the
        // observers told before the error is thrown.
        wioWaveClose(block_.get());
        RebuildRegions();
        Changed();
        throw EMMWaveError("Unable to setup file IO buffer");
    }
    // The file stays open for WriteDataBytes until CloseFile is called or the content is replaced.
    open_ = true;
    RebuildRegions();
    Changed();
}

void TMMWave::CreateFileC(const char* path, const WAVEFORMATEX* format) {
    // A null path becomes an empty one, which CreateFile refuses with its own error.
    CreateFile(path ? std::string(path) : std::string(), format);
}

void TMMWave::OpenFileForAppend() {
    refuseMemoryWave();
    if (!block_ || fileName_.empty() || !(block_->dwFlags & WIOF_FILE))
        throw EMMWaveError("Unable to open wave file");
    // The reading handle has to go before the same file is opened again for appending.
    CloseFile();
    MMCKINFO riff;
    if (wioFileOpen(block_->hFile, riff, WIOF_FILE, FOURCC_WAVE, fileName_, nullptr, 0, true) !=
        WIOERR_NOERROR)
        throw EMMWaveError("Unable to open wave file");
    if (wioSetIOBufferSize(block_.get(), ioBufferSize_) != WIOERR_NOERROR) {
        wioFileClose(block_->hFile);
        throw EMMWaveError("Unable to setup file IO buffer");
    }
    // Writing goes on behind the data; finishing the file fixes up the chunk sizes.
    if (block_->hFile->Seek(std::int64_t{block_->dwDataOffset} + block_->dwDataBytes, SEEK_SET) < 0) {
        wioFileClose(block_->hFile);
        throw EMMWaveError("Unable to open wave file");
    }
    block_->created = false;
    open_ = true;
}

bool TMMWave::Progress(std::int64_t done, std::int64_t total) {
    // Without a handler the work is never aborted.
    bool abort = false;
    if (OnProgress)
        OnProgress(this, done, total, abort);
    return abort;
}

// The copying loop of saving, converting and importing: the wave's playable range (or the raw
// file) in blocks of one second into a new file under a temporary name, renamed over the
// target at the end. The temporary file never outlives a failure.
void TMMWave::copyToFile(CopyKind kind, const std::string& path, const WAVEFORMATEX* format, TChunkIO* raw,
                         std::int64_t rawBytes) {
    const char* abortedText = kind == CopyKind::Save      ? "Saving was aborted"
                              : kind == CopyKind::Convert ? "Conversion aborted"
                                                          : "Import aborted";
    const char* failedText = kind == CopyKind::Save      ? "Unable to save wave file"
                             : kind == CopyKind::Convert ? "Unable to convert wave file"
                                                         : "Unable to import wave file";
    // Two copies from inside OnProgress would share one read position.
    if (copying_)
        throw EMMWaveError("Invalid param passed!");
    copying_ = true;
    // Clears the flag on every way out, including the exceptions thrown below.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{copying_};

    // Only a conversion has two different formats. Saving uses the wave's own on both sides, and
    // importing uses the given one on both.
    const WAVEFORMATEX* inFormat = kind == CopyKind::Import ? format : GetPWaveFormat();
    const WAVEFORMATEX* outFormat = kind == CopyKind::Save ? inFormat : format;
    // A block alignment of 0 is raised to 1, as it serves as a divisor below.
    const std::int32_t align = std::max<std::int32_t>(inFormat->nBlockAlign, 1);
    // One second of data, rounded down to whole alignment units but at least one: 11155 bytes per
    // second with an alignment of 512 give 21 * 512 = 10752.
    const std::int32_t block = static_cast<std::int32_t>(std::max<std::int64_t>(
        std::min<std::int64_t>(inFormat->nAvgBytesPerSec, INT32_MAX) / align * align, align));
    std::vector<std::uint8_t> in(static_cast<std::size_t>(block));
    std::vector<std::uint8_t> out;
    if (kind == CopyKind::Convert)
        out.resize(
            static_cast<std::size_t>(std::max(PCMCONVERTSIZEOUTPUTDATA(outFormat, inFormat, block), 0)));

    enum { Running, Aborted, Failed } state = Running;
    const bool fromWave = kind != CopyKind::Import;
    // Settled before the rename, while the path still leads to the old file.
    const bool ownFile = fromWave && !memory_ && sameFile(path, fileName_);
    std::int64_t total = rawBytes;
    if (fromWave) {
        try {
            // The copy covers the whole playable range, so a position set by the caller is given
            // up. On a closed wave this only stores 0, and OpenFile then seeks there.
            SetPosition(0);
            OpenFile();
        } catch (const EMMWaveError&) {
            CloseFile();
            throw EMMWaveError(failedText);
        }
        // OpenFile has set this to the length of the range without its cuts.
        total = bytesLeft_;
    }

    PWAVEIOCB target;
    std::string temp = path;
    if (wioCreateFileInfo(target, outFormat) != WIOERR_NOERROR ||
        (fromWave && wioCopyFileInfo(target.get(), block_.get()) != WIOERR_NOERROR))
        state = Failed;
    if (state == Running && !wioFileCreateTemp(temp)) {
        temp.clear();
        state = Failed;
    }
    if (state == Running && (wioWriteFileInfo(target, temp) != WIOERR_NOERROR ||
                             wioSetIOBufferSize(target.get(), ioBufferSize_) != WIOERR_NOERROR))
        state = Failed;
    const std::string folder = folderOf(temp);

    try {
        std::int64_t done = 0;
        while (state == Running && done < total) {
            const std::int32_t want = static_cast<std::int32_t>(std::min<std::int64_t>(block, total - done));
            const std::int32_t n = fromWave ? ReadDataBytes(in.data(), want) : raw->Read(in.data(), want);
            // A wave that ends early is saved with what it had, while a raw file that ends early
            // makes the import fail.
            if (n <= 0) {
                if (!fromWave)
                    state = Failed; // the raw file ended early or could not be read
                break;
            }
            const std::uint8_t* data = in.data();
            std::int32_t bytes = n;
            if (kind == CopyKind::Convert) {
                bytes = PCMCONVERT(outFormat, out.data(), inFormat, in.data(), n);
                data = out.data();
            }
            // A negative result means that the conversion failed. One of 0 bytes is accepted, and
            // the loop goes on without writing.
            if (bytes < 0 || (bytes > 0 && (!waveDiskHasRoom(folder.c_str(), bytes, ioBufferSize_) ||
                                            wioWaveWriteData(target.get(), data, bytes) != bytes))) {
                state = Failed;
                break;
            }
            // Progress counts the bytes read, not those written, so it fits the total even when a
            // conversion changes the size.
            done += n;
            if (Progress(done, total))
                state = Aborted;
        }
    } catch (...) {
        // An exception from the progress handler arrives here too; both files are closed before it
        // goes on to the caller.
        if (fromWave)
            CloseFile();
        if (target)
            wioWaveClose(target.get());
        if (!temp.empty())
            ::unlink(temp.c_str());
        throw;
    }
    if (fromWave)
        CloseFile();
    // Closing finishes the file, so a failure here makes the copy fail. An earlier abort keeps its
    // own message.
    if (target && wioWaveClose(target.get()) != WIOERR_NOERROR && state == Running)
        state = Failed;
    // The rename replaces an existing target in one step, so the path leads to either the old or
    // the new file, not to a half-written one.
    if (state == Running && std::rename(temp.c_str(), path.c_str()) != 0)
        state = Failed;
    if (state != Running) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        throw EMMWaveError(state == Aborted ? abortedText : failedText);
    }
    // The wave's own file was replaced: its control block described the old one.
    if (ownFile)
        reloadFile(path);
}

void TMMWave::reloadFile(const std::string& path) {
    // Clearing the name and the block first makes SetFileName read the file again even if the name
    // and the size are the same.
    ClearWave();
    SetFileName(path);
}

void TMMWave::SaveToFile(const std::string& path) {
    if (!block_ || path.empty())
        throw EMMWaveError("Invalid param passed!");
    copyToFile(CopyKind::Save, path, nullptr, nullptr, 0);
}

void TMMWave::ConvertFile(const std::string& path, const WAVEFORMATEX* format) {
    if (!block_ || path.empty() || !format)
        throw EMMWaveError("Invalid param passed!");
    // Both layouts must be ones the converter handles (it refuses 4 channels, for one).
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (!pcmIsValidFormat(f) || !pcmIsValidFormat(format) || PCMCONVERTSIZEOUTPUTDATA(format, f, 1) < 0)
        throw EMMWaveError("This wave file is not valid for conversion");
    copyToFile(CopyKind::Convert, path, format, nullptr, 0);
}

void TMMWave::ImportFromRaw(const std::string& path, int bitsPerSample, int channels, int sampleRate) {
    // A rate below 1 would copy blocks of 0 bytes for ever; one above what a one-second block
    // can hold is no rate either.
    if ((bitsPerSample != 8 && bitsPerSample != 16) || (channels != 1 && channels != 2) || path.empty() ||
        sampleRate < 1 || std::int64_t{sampleRate} * channels * (bitsPerSample / 8) > INT32_MAX)
        throw EMMWaveError("Invalid param passed!");
    WAVEFORMATEX format;
    pcmBuildWaveHeader(format, bitsPerSample, channels, sampleRate);
    // Names that wioIsAddressName recognises are refused here and end in the same error as a file
    // that can't be opened.
    std::unique_ptr<TChunkIO> raw =
        wioIsAddressName(path) ? nullptr : TChunkIO::OpenFile(path, TChunkIO::Mode::Read);
    if (!raw)
        throw EMMWaveError("Unable to import wave file");
    // The wave file: the raw file's name with the extension ".WAV".
    std::filesystem::path target(expandedPath(path));
    target.replace_extension(".WAV");
    copyToFile(CopyKind::Import, target.string(), &format, raw.get(), raw->Size());
    raw->Close();
    // After the import the wave holds the new file in place of its earlier content.
    reloadFile(target.string());
}

// ---- INFO and DISP

std::string TMMWave::GetInfoChunk(const std::string& id) const {
    if (!block_ || !block_->lpInfo)
        return {};
    TInfoChunk* info = block_->lpInfo.get();
    const TInfoData* node = RiffFindPIINFO(info, idCode(id));
    // A wave without INFO data answers with an empty text, but an id that the existing list lacks
    // is an error.
    if (!node)
        throw infoNotFound(id);
    return RiffInfoText(info, *node);
}

void TMMWave::SetInfoChunk(const std::string& id, const std::string& text) {
    if (!block_)
        return;
    // The INFO list is made on first use. The id must be one that the list contains, since this
    // method changes entries but adds none.
    if (!block_->lpInfo)
        RiffInitINFO(block_->lpInfo);
    TInfoChunk* info = block_->lpInfo.get();
    TInfoData* node = RiffFindPIINFO(info, idCode(id));
    if (!node)
        throw infoNotFound(id);
    RiffModifyINFO(info, node, RIFF_STATE_CHANGED, text, 0);
}

void TMMWave::SetDispChunk(const std::string& text, const std::vector<std::uint8_t>* bitmap) {
    if (!block_)
        return;
    if (!block_->lpDisp)
        RiffInitDISP(block_->lpDisp);
    TDispList* list = block_->lpDisp.get();
    auto find = [list](std::uint32_t type) -> TDisp* {
        for (TDisp& d : list->nodes)
            if (d.type == type)
                return &d;
        return nullptr;
    };
    // An empty or absent bitmap leaves an existing one as it is, unlike an empty text below.
    if (bitmap && !bitmap->empty()) {
        if (TDisp* d = find(CF_DIB))
            RiffModifyDISP(d, RIFF_STATE_CHANGED, *bitmap);
        else
            RiffInsertDISP(list, RiffCreateDISP(RIFF_STATE_CHANGED, CF_DIB, {}, *bitmap));
    }
    // A text is kept with its terminating zero, as it is read from a file.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // "Abc" is stored as 4 bytes. An empty text stays at 0 bytes: it empties an existing entry but
    // does not create one.
    if (!bytes.empty())
        bytes.push_back(0);
    if (TDisp* d = find(CF_TEXT))
        RiffModifyDISP(d, RIFF_STATE_CHANGED, bytes);
    else if (!bytes.empty())
        RiffInsertDISP(list, RiffCreateDISP(RIFF_STATE_CHANGED, CF_TEXT, {}, bytes));
}

// ---- memory waves

void TMMWave::CreateMemoryImage() {
    if (memory_)
        return;
    // The old content is freed while the wave still counts as a file wave; the empty image then
    // marks it as a memory wave.
    FreeWave();
    memory_ = std::make_unique<std::vector<std::uint8_t>>();
}

void TMMWave::FreeMemoryImage() {
    if (!memory_)
        return;
    // The control block refers to the image, so it has to go before the image does.
    FreeWave();
    memory_.reset();
}

void TMMWave::loadImage(std::vector<std::uint8_t> image) {
    PWAVEIOCB p;
    // The image is checked before ClearWave runs, so a bad one throws and leaves the present
    // content in place.
    if (wioBuildFileInfoFromMem(p, image.data(), image.size()) != WIOERR_NOERROR)
        throw EMMWaveError("Error reading wave file");
    ClearWave();
    *memory_ = std::move(image);
    // The control block must point to the buffer that the wave now owns. From here on the vector
    // must not be resized while the block is in use.
    p->memory = memory_->data();
    p->memorySize = memory_->size();
    takeBlock(std::move(p));
    position_ = 0;
    RebuildRegions();
    Changed();
}

void TMMWave::LoadFromStream(std::istream& stream) {
    // On a wave that is not a memory wave the call does nothing, and the stream stays unread.
    if (!memory_)
        return;
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
    loadImage(std::move(image));
}

void TMMWave::SaveToStream(std::ostream& stream) {
    if (!memory_)
        return;
    // The image goes out as it was loaded; the range and the cuts have no effect on it.
    stream.write(reinterpret_cast<const char*>(memory_->data()),
                 static_cast<std::streamsize>(memory_->size()));
}

void TMMWave::ReadData(std::istream& stream) {
    LoadFromStream(stream);
}

void TMMWave::WriteData(std::ostream& stream) {
    if (memory_ && !GetEmpty())
        SaveToStream(stream);
}

const std::uint8_t* TMMWave::GetPWaveData() const {
    if (!memory_)
        throw EMMWaveError("This is not a MemoryWave");
    if (!block_ || memory_->empty())
        return nullptr;
    // Points to the first byte of the data, not to the start of the playable range, and holds only
    // until the content is replaced.
    return memory_->data() + block_->dwDataOffset;
}

// ---- the whole wave as a sound

void TMMWave::SetSoundDevice(int id, const std::string& openName) {
    // A sound that is already playing keeps its device; the choice counts from the next PlaySound.
    soundDevice_ = id;
    soundDeviceName_ = openName;
}

void TMMWave::StopSound() {
    std::unique_ptr<TSound>& sound = currentSound();
    // The slot may hold another wave's sound, which has to go on playing.
    if (sound && sound->Owner == this)
        sound.reset();
}

// Plays the data from its own source. The range, the cuts and the position set on this wave are
// not handed to the sound. The answer is false if there is nothing to play or the output does not
// start.
bool TMMWave::PlaySound(TMMPlayMode mode) {
    currentSound().reset(); // a new sound stops the one playing
    if (!block_ || GetEmpty())
        return false;
    // A control block of its own over the same file or image: the sound's position never
    // meets the wave's.
    PWAVEIOCB p;
    // Stays an error if none of the branches below applies, as for a wave that has only a format.
    int r = WIOERR_FILEERROR;
    if (memory_)
        r = wioBuildFileInfoFromMem(p, memory_->data(), memory_->size());
    else if (block_->dwFlags & WIOF_RAW)
        r = wioBuildFileInfoFromRAWEx(p, block_->lpFileName, block_->dwDataOffset, block_->wfx());
    else if (block_->dwFlags & WIOF_MEMORY)
        r = wioBuildFileInfoFromMem(p, block_->memory, block_->memorySize);
    else if (!fileName_.empty())
        r = wioReadFileInfo(p, fileName_, FOURCC_WAVE, WIOF_FILE);
    if (r != WIOERR_NOERROR || !p || p->dwDataSamples == 0)
        return false;
    auto sound = std::make_unique<TSound>();
    sound->Owner = this;
    sound->Reader.Loop = mode == pmLoop;
    try {
        sound->Reader.Wave().SetPWaveIOCB(std::move(p));
        sound->Out.SelectDevice(soundDevice_, soundDeviceName_);
        sound->Out.SetInput(&sound->Reader);
        // On a failed start or an exception the local sound is destroyed, and its destructor
        // closes the output.
        if (!sound->Out.Start())
            return false;
    } catch (const EMMError&) {
        return false;
    }
    if (mode != pmSync) {
        // The slot takes over the sound, which then lives until StopSound is called on this wave
        // or PlaySound on any wave.
        currentSound() = std::move(sound);
        return true;
    }
    // A synchronous sound never enters the slot, so StopSound does not reach it. The calling
    // thread is held until playing ends, and so it delivers the output's events itself, about
    // every 2 milliseconds.
    while (sound->Out.IsPlaying()) {
        sound->Out.DispatchEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Events that arrived between the last round and the end of playing are delivered before the
    // output is destroyed.
    sound->Out.DispatchEvents();
    return true;
}

} // namespace audio
