/*
 * Decodes MPEG audio to 16-bit PCM through libmpg123, which pulls its bytes from a window of a
 * file or memory image via two callbacks. Loading runs analyse, which opens the source briefly to
 * fill the stream information; OpenFile refuses to work until that has found a stream.
 * ReadDataBytes advances a sample counter from which GetPosition derives the frame, and
 * SetPosition resets that counter. The window, trailing bytes and channel mode outlive Clear and
 * so carry over to the next load.
 */
#include "durnell/players/audio/mpegDecoder.h"

#include "durnell/players/audio/kubAudio.h"
#include "durnell/players/audio/waveIO.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#if MPG123_API_VERSION < 45
#error "libmpg123 of API version 45 or later is needed"
#endif

namespace audio {

namespace {

// ---- the library

std::mutex& libraryLock() {
    static std::mutex m;
    return m;
}
bool libraryReady = false;

// ---- reading routines of the decoder library

mpg123_ssize_t readSource(void* handle, void* buffer, size_t bytes) {
    auto* s = static_cast<TMpegDecoder::Source*>(handle);
    // Positions count from the window's start, so a seek past its end leaves a negative rest here
    // and reads as end of stream.
    const std::int64_t left = s->end - s->start - s->pos;
    if (left <= 0 || bytes == 0)
        return 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(bytes)));
    const std::int64_t at = s->start + s->pos;
    mpg123_ssize_t got;
    if (s->memory) {
        std::memcpy(buffer, s->memory + at, n);
        got = static_cast<mpg123_ssize_t>(n);
    } else {
        do
            got = ::pread(s->fd, buffer, n, at);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            // The flag lets ReadDataBytes tell a failed read from a normal end, since the library
            // can report both as MPG123_DONE.
            s->failed = true;
            return -1;
        }
    }
    // The callback gets the absolute file offset, not the window position: with a window starting
    // at 2048, the stream's first byte has offset 2048.
    if (s->decrypt && got > 0)
        s->decrypt(s->user, static_cast<std::uint8_t*>(buffer), static_cast<std::int32_t>(got), at);
    s->pos += got;
    return got;
}

off_t seekSource(void* handle, off_t offset, int whence) {
    auto* s = static_cast<TMpegDecoder::Source*>(handle);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = s->end - s->start;
    else if (whence != SEEK_SET)
        return -1;
    // The library sees the window as the whole file: with a window from 2048 to 10000, SEEK_END
    // with offset 0 gives 7952.
    const std::int64_t p = base + offset;
    if (p < 0)
        return -1;
    s->pos = p;
    return static_cast<off_t>(p);
}

// Cuts a field at its first zero byte, then strips spaces and control characters from both sides,
// so a field of blanks becomes empty. The unsigned char parameter keeps bytes from 0x80 up, which
// would compare as negative where char is signed.
std::string trimmed(const std::uint8_t* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    std::string s(reinterpret_cast<const char*>(p), len);
    const auto notSpace = [](unsigned char c) { return c > ' '; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

} // namespace

int mpegLibraryState() {
    std::lock_guard g(libraryLock());
    if (libraryReady)
        return 0;
    if (mpg123_init() != MPG123_OK)
        return 1;
    if (!mpg123_feature(MPG123_FEATURE_DECODE_LAYER1) || !mpg123_feature(MPG123_FEATURE_DECODE_LAYER2) ||
        !mpg123_feature(MPG123_FEATURE_DECODE_LAYER3))
        return 2;
    libraryReady = true;
    return 0;
}

bool parseID3v1(const std::uint8_t* t, TTAGInfo& tag) {
    tag = TTAGInfo{};
    if (!t || std::memcmp(t, "TAG", 3) != 0)
        return false;
    tag.Title = trimmed(t + 3, 30);
    tag.Artist = trimmed(t + 33, 30);
    tag.Album = trimmed(t + 63, 30);
    tag.Year = trimmed(t + 93, 4);
    tag.Comment = trimmed(t + 97, 28);
    tag.Track = static_cast<std::uint16_t>(t[125] | (t[126] << 8));
    tag.GenreIndex = t[127];
    tag.Genre = id3GenreName(tag.GenreIndex);
    tag.Reserved = 0;
    return true;
}

// ---- TMpegDecoder

std::unique_ptr<TMpegDecoder> TMpegDecoder::Create(int& status, std::function<void()> notify) {
    status = MPEGERR_NOERROR;
    if (const int state = mpegLibraryState(); state != 0) {
        status = MPEGERR_LIBRARY + MPG123_ERR;
        return nullptr;
    }
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        status = MPEGERR_LIBRARY + err;
        return nullptr;
    }
    // From here the decoder owns the handle, so the early return below frees it through the
    // destructor.
    std::unique_ptr<TMpegDecoder> d(new TMpegDecoder());
    d->mh_ = mh;
    d->notify_ = std::move(notify);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Without gapless trimming the library keeps the encoder's padding samples, so frame n starts
    // at sample n * SamplesPerFrame, the relation SetPosition and GetPosition count on.
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // All formats are cleared, then only 16-bit is allowed at each rate. ReadDataBytes relies on
    // this when it counts two bytes per sample and channel.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (const int r = mpg123_replace_reader_handle(mh, readSource, seekSource, nullptr); r != MPG123_OK) {
        status = MPEGERR_LIBRARY + r;
        return nullptr;
    }
    return d;
}

TMpegDecoder::~TMpegDecoder() {
    Clear();
    if (mh_)
        mpg123_delete(mh_);
}

int TMpegDecoder::libraryError() const {
    const int e = mh_ ? mpg123_errcode(mh_) : MPG123_ERR;
    return MPEGERR_LIBRARY + (e == MPG123_OK ? MPG123_ERR : e);
}

int TMpegDecoder::openSource() {
    // Must come before the reset, which would otherwise lose a descriptor that is still open.
    closeSource();
    src_ = Source{};
    std::uint8_t head[35] = {};
    std::size_t headBytes = 0;
    if (memory_) {
        src_.memory = memory_;
        src_.fileSize = static_cast<std::int64_t>(memorySize_);
        headBytes = std::min<std::size_t>(memorySize_, sizeof head);
        std::memcpy(head, memory_, headBytes);
    } else {
        int fd;
        do
            fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return MPEGERR_OPEN;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return MPEGERR_OPEN;
        }
        src_.fd = fd;
        src_.fileSize = st.st_size;
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        headBytes = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // The stream begins behind a Kub header (its audio offset), unless the caller said where.
    std::int64_t start = userStart_ > 0 ? userStart_ : kubAudioDataOffset(head, headBytes);
    // The start is limited first because std::clamp needs its lower bound not to exceed the upper.
    // A 10000-byte file with a 2048-byte Kub header and 128 trailing bytes gets the window 2048 to
    // 9872. A length set by the caller overrides the trailing bytes.
    start = std::min(start, src_.fileSize);
    std::int64_t end = userLength_ > 0 ? start + userLength_ : src_.fileSize - trailing_;
    end = std::clamp(end, start, src_.fileSize);
    src_.start = start;
    src_.end = end;
    src_.pos = 0;
    haveSource_ = true;
    return MPEGERR_NOERROR;
}

void TMpegDecoder::closeSource() {
    if (src_.fd >= 0)
        ::close(src_.fd);
    src_.fd = -1;
    src_.memory = nullptr;
    haveSource_ = false;
}

int TMpegDecoder::SetDecryptCallback(TMpegDecryptCallback callback, std::uintptr_t user) {
    decryptCallback_ = callback;
    decryptUser_ = user;
    // Also set on the current source, so an open stream uses the new callback from its next source
    // read. openSource resets both fields, which is why analyse and OpenFile copy them again.
    src_.decrypt = callback;
    src_.user = user;
    return MPEGERR_NOERROR;
}

int TMpegDecoder::SetDecryptMode(TMMDecryptMode mode) {
    decryptMode_ = mode;
    return MPEGERR_NOERROR;
}

int TMpegDecoder::EncryptFile(const std::string&) {
    return MPEGERR_NOTSUPPORTED;
}

// Opens the stream once to fill info_, then closes it. A source that opens but holds no MPEG
// stream still returns 0, with loaded_ left false.
int TMpegDecoder::analyse() {
    loaded_ = false;
    info_ = TMpegFileInfo{};
    if (const int r = openSource(); r != MPEGERR_NOERROR)
        return r;
    src_.decrypt = decryptCallback_;
    src_.user = decryptUser_;
    info_.StreamOffset = src_.start;
    info_.StreamBytes = src_.end - src_.start;
    if (mpg123_open_handle(mh_, &src_) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mh_, &rate, &channels, &encoding) == MPG123_OK) {
            mpg123_frameinfo fi{};
            if (mpg123_info(mh_, &fi) == MPG123_OK && fi.layer >= 1 && fi.layer <= 3 && fi.rate > 0) {
                info_.Version = fi.version == MPG123_1_0 ? v1 : fi.version == MPG123_2_0 ? v2 : v25;
                info_.Layer = fi.layer;
                info_.SampleRate = static_cast<std::int32_t>(fi.rate);
                info_.BitRate = fi.bitrate;
                info_.VBR = fi.vbr != MPG123_CBR;
                // TSampleMode lists its values in the order of the library's mode enum, so the
                // number carries over; the two must stay in step.
                info_.Mode = static_cast<TSampleMode>(std::clamp(fi.mode, 0, 3));
                info_.SamplesPerFrame = mpg123_spf(mh_);
                // The library answers in seconds. With 1152 samples a frame at 44100 Hz this gives
                // about 26.122 ms, so 1000 frames make a Time of 26122.
                info_.TimePerFrame = mpg123_tpf(mh_) * 1000.0;
                const off_t frames = mpg123_framelength(mh_);
                info_.Frames = frames > 0 ? static_cast<std::int32_t>(std::min<off_t>(frames, INT32_MAX)) : 0;
                info_.Time = static_cast<std::int32_t>(std::llround(info_.Frames * info_.TimePerFrame));
                loaded_ = info_.SamplesPerFrame > 0 && info_.TimePerFrame > 0;
            }
        }
        mpg123_close(mh_);
    }
    TTAGInfo tag;
    info_.HasTag = ReadID3Tag(tag);
    if (info_.HasTag)
        info_.Tag = tag;
    if (!loaded_) {
        // Drops partly filled fields and the tag but keeps the window, so an empty decoder does
        // not describe a stream.
        const std::int64_t offset = info_.StreamOffset, bytes = info_.StreamBytes;
        info_ = TMpegFileInfo{};
        info_.StreamOffset = offset;
        info_.StreamBytes = bytes;
    }
    closeSource();
    return MPEGERR_NOERROR;
}

int TMpegDecoder::SetFileName(const std::string& path) {
    Clear();
    path_ = path;
    if (path.empty())
        return MPEGERR_NOERROR;
    if (wioIsAddressName(path))
        return MPEGERR_OPEN;
    const int r = analyse();
    if (notify_)
        notify_();
    return r;
}

int TMpegDecoder::SetMemory(const std::uint8_t* data, std::size_t size) {
    Clear();
    if (!data || size == 0)
        return MPEGERR_OPEN;
    memory_ = data;
    memorySize_ = size;
    const int r = analyse();
    if (notify_)
        notify_();
    return r;
}

int TMpegDecoder::GetFileInfo(TMpegFileInfo& info) const {
    info = info_;
    return loaded_ ? MPEGERR_NOERROR : MPEGERR_NOSTREAM;
}

int TMpegDecoder::OutputChannels() const {
    // Has to agree with the mono flags SetChannelMode gives the library, since ReadDataBytes sizes
    // its PCM frames by it.
    if (channelMode_ != cmBoth || info_.Mode == smSingleChannel)
        return 1;
    return 2;
}

int TMpegDecoder::OpenFile() {
    if (!loaded_)
        return MPEGERR_NOSTREAM;
    if (open_)
        return MPEGERR_NOERROR;
    if (const int r = openSource(); r != MPEGERR_NOERROR)
        return r;
    src_.decrypt = decryptCallback_;
    src_.user = decryptUser_;
    if (mpg123_open_handle(mh_, &src_) != MPG123_OK) {
        const int e = libraryError();
        closeSource();
        return e;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK) {
        const int e = libraryError();
        mpg123_close(mh_);
        closeSource();
        return e;
    }
    // The scan walks the whole stream once, so opening takes longer but later seeks need not rely
    // on estimates.
    if (exact_)
        mpg123_scan(mh_);
    open_ = true;
    done_ = false;
    pendingError_ = 0;
    // Drops an abort left from before the opening, which would otherwise end the first read at
    // once.
    abort_.store(false, std::memory_order_release);
    outSamples_ = 0;
    // A position set while closed is applied now. open_ must already be true, or SetPosition would
    // only store the frame again.
    if (pendingFrame_ > 0) {
        const std::int32_t frame = pendingFrame_;
        pendingFrame_ = 0;
        return SetPosition(frame);
    }
    return MPEGERR_NOERROR;
}

int TMpegDecoder::CloseFile() {
    if (open_) {
        mpg123_close(mh_);
        closeSource();
        open_ = false;
    }
    done_ = false;
    outSamples_ = 0;
    pendingFrame_ = 0;
    return MPEGERR_NOERROR;
}

int TMpegDecoder::ResetFile() {
    if (!open_)
        return MPEGERR_NOTOPEN;
    return SetPosition(0);
}

void TMpegDecoder::Clear() {
    CloseFile();
    closeSource();
    loaded_ = false;
    path_.clear();
    memory_ = nullptr;
    memorySize_ = 0;
    info_ = TMpegFileInfo{};
}

std::int32_t TMpegDecoder::ReadDataBytes(std::uint8_t* buffer, std::int32_t bytes) {
    if (!open_ || !buffer || bytes <= 0)
        return 0;
    if (pendingError_) {
        const int e = pendingError_;
        pendingError_ = 0;
        return -e;
    }
    const std::size_t frame = static_cast<std::size_t>(2 * OutputChannels());
    // Only whole PCM frames are asked for: stereo output has 4 bytes a frame, so a 1023-byte
    // buffer asks for 1020.
    const std::size_t want = static_cast<std::size_t>(bytes) / frame * frame;
    std::size_t total = 0;
    while (total < want && !done_) {
        // Taking the flag also clears it, so one abort ends one read. The bytes decoded so far are
        // returned and done_ stays false, which tells an abort from the end of the stream.
        if (abort_.exchange(false, std::memory_order_acq_rel))
            break;
        size_t got = 0;
        const int r = mpg123_read(mh_, buffer + total, want - total, &got);
        total += got;
        if (r == MPG123_DONE && src_.failed) {
            // The library ends the stream when its reading fails: that is an error.
            src_.failed = false;
            const int e = MPEGERR_LIBRARY + MPG123_ERR_READER;
            // Decoded bytes go out first: if 1024 bytes came before the failure, this call returns
            // 1024 and the next one returns the negative error, once.
            if (total > 0) {
                pendingError_ = e;
                break;
            }
            return -e;
        } else if (r == MPG123_DONE) {
            done_ = true;
        } else if (r == MPG123_NEW_FORMAT || r == MPG123_OK) {
            // A new format may be announced without bytes, so only MPG123_OK without bytes counts
            // as the end.
            if (got == 0 && r == MPG123_OK)
                done_ = true; // nothing more can come
        } else if (r == MPG123_NEED_MORE) {
            done_ = true;
        } else {
            if (total > 0)
                break; // the error shows at the next read
            return -libraryError();
        }
    }
    outSamples_ += static_cast<std::int64_t>(total / frame);
    return static_cast<std::int32_t>(total);
}

int TMpegDecoder::SetPosition(std::int32_t frame) {
    frame = std::max(frame, 0);
    if (!open_) {
        pendingFrame_ = frame;
        return MPEGERR_NOERROR;
    }
    if (mpg123_seek_frame(mh_, frame, SEEK_SET) < 0)
        return libraryError();
    // Widened before multiplying so that long streams do not overflow 32 bits; frame 100 at 1152
    // samples a frame sets 115200.
    outSamples_ = std::int64_t{frame} * info_.SamplesPerFrame;
    done_ = false;
    return MPEGERR_NOERROR;
}

std::int32_t TMpegDecoder::GetPosition() const {
    if (!open_)
        return pendingFrame_;
    if (info_.SamplesPerFrame <= 0)
        return 0;
    // Rounds down to the frame being read: 115300 samples at 1152 a frame is frame 100.
    return static_cast<std::int32_t>(outSamples_ / info_.SamplesPerFrame);
}

std::int32_t TMpegDecoder::FindExactFrame(std::int32_t frame, TMMPosFindMode) const {
    if (!loaded_ || frame < 0 || frame >= info_.Frames)
        return -1;
    return frame;
}

int TMpegDecoder::SetChannelMode(TChannelMode mode) {
    // A change during decoding would alter OutputChannels, and with it the frame size
    // ReadDataBytes uses to count outSamples_.
    if (open_)
        return MPEGERR_BUSY;
    channelMode_ = mode;
    // MPG123_FORCE_MONO covers all three mono flags; clearing it first keeps an earlier choice
    // from remaining beside the new one. cmBoth then adds none.
    mpg123_param(mh_, MPG123_REMOVE_FLAGS, MPG123_FORCE_MONO, 0);
    const long flag = mode == cmLeft      ? MPG123_MONO_LEFT
                      : mode == cmRight   ? MPG123_MONO_RIGHT
                      : mode == cmDownMix ? MPG123_MONO_MIX
                                          : 0;
    if (flag)
        mpg123_param(mh_, MPG123_ADD_FLAGS, flag, 0);
    return MPEGERR_NOERROR;
}

int TMpegDecoder::SetTrailingHeader(std::int32_t bytes) {
    trailing_ = std::max(bytes, 0);
    return MPEGERR_NOERROR;
}

int TMpegDecoder::SetFileOffset(std::int32_t start, std::int32_t length) {
    userStart_ = std::max(start, 0);
    userLength_ = std::max(length, 0);
    return MPEGERR_NOERROR;
}

int TMpegDecoder::SetExactPosition(bool value) {
    exact_ = value;
    return MPEGERR_NOERROR;
}

int TMpegDecoder::SetFastCheck(int value) {
    fastCheck_ = value;
    return MPEGERR_NOERROR;
}

int TMpegDecoder::ScanFile(int, const TMpegScanProgress& progress) {
    if (!loaded_)
        return MPEGERR_NOSTREAM;
    const std::int64_t total = info_.StreamBytes;
    // A true answer here cancels before any work and still returns 0. The scan runs as one library
    // call, so progress is heard only before and after it, and the second answer is ignored.
    if (progress && progress(0, total))
        return MPEGERR_NOERROR;
    const bool wasOpen = open_;
    // This is a whole frame number, so a stream that was open resumes at the start of its current
    // frame.
    const std::int32_t at = GetPosition();
    if (!wasOpen)
        if (const int r = OpenFile(); r != MPEGERR_NOERROR)
            return r;
    int result = MPEGERR_NOERROR;
    if (mpg123_scan(mh_) != MPG123_OK) {
        result = libraryError();
    } else {
        const off_t frames = mpg123_framelength(mh_);
        info_.Frames = frames > 0 ? static_cast<std::int32_t>(std::min<off_t>(frames, INT32_MAX)) : 0;
        info_.Time = static_cast<std::int32_t>(std::llround(info_.Frames * info_.TimePerFrame));
    }
    if (wasOpen)
        SetPosition(at);
    else
        CloseFile();
    if (progress)
        progress(total, total);
    if (notify_)
        notify_();
    return result;
}

// Takes the last 128 bytes of the whole file or image, outside the window and undecrypted. A file
// gets its own descriptor, so this works whether or not the stream is open and leaves src_ alone.
bool TMpegDecoder::ReadID3Tag(TTAGInfo& tag) const {
    std::uint8_t t[128];
    if (memory_) {
        if (memorySize_ < 128)
            return false;
        std::memcpy(t, memory_ + memorySize_ - 128, 128);
        return parseID3v1(t, tag);
    }
    if (path_.empty())
        return false;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) == 0 && st.st_size >= 128)
        ok = ::pread(fd, t, 128, st.st_size - 128) == 128 && parseID3v1(t, tag);
    ::close(fd);
    return ok;
}

std::string TMpegDecoder::GetErrorText(int code) {
    if (code < 0)
        code = -code;
    switch (code) {
    case MPEGERR_NOERROR:
        return "No error";
    case MPEGERR_OPEN:
        return "Unable to open the file";
    case MPEGERR_NOSTREAM:
        return "No MPEG audio stream";
    case MPEGERR_NOTOPEN:
        return "The stream is not open";
    case MPEGERR_BUSY:
        return "Not possible while the stream is open";
    case MPEGERR_NOTSUPPORTED:
        return "Not supported";
    default:
        break;
    }
    // The library's codes can be negative, so the range begins below 1000: 999 gives -1, which is
    // MPG123_ERR.
    if (code >= MPEGERR_LIBRARY - 100) {
        const char* t = mpg123_plain_strerror(code - MPEGERR_LIBRARY);
        return t ? t : "";
    }
    return "";
}

} // namespace audio
