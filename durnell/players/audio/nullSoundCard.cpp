/*
 * Plays audio against a clock instead of hardware and, when asked, mixes what was played into one
 * capture per stream. NullWaveDevice counts frames from a start time to answer position, room and
 * underruns; while capturing, its write copies the accepted frames into a queue, which the
 * stream's Card drains on a worker thread into 32-bit sums. The first attach fixes a session's
 * format, speed and folder; the last detach joins the worker, clips the sums and stores the result
 * for LastCapture. Each device owns its Source and the card keeps a bare pointer, so detach must
 * precede its destruction.
 */
#include "durnell/players/audio/nullSoundCard.h"

#include "durnell/players/audio/spscQueue.h"
#include "durnell/players/audio/waveDevice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace audio {

namespace {

using Clock = std::chrono::steady_clock;

// strtod stops at the first character it cannot use, so "2x" counts as 2; end == s means there was
// no number. The finite test refuses "inf", and "nan" already fails v > 0.
double speedFromEnvironment() {
    if (const char* s = std::getenv("DURNELL_NULL_SPEED")) {
        char* end = nullptr;
        double v = std::strtod(s, &end);
        if (end != s && v > 0 && std::isfinite(v))
            return v;
    }
    return 1.0;
}

// The environment is read once, at the first use of the slot; later changes to the variable have
// no effect, while SetSpeed still replaces the value.
std::atomic<double>& speedSlot() {
    static std::atomic<double> speed{speedFromEnvironment()};
    return speed;
}

// Read only when a session begins, so a change while outputs are open waits for the next session.
std::atomic<bool> keepCaptures{false};

// Only the exact text "1" turns holding on; "true" or "01" leaves it off. Like the speed, it is
// read once.
std::atomic<bool>& holdSlot() {
    static std::atomic<bool> hold{[] {
        const char* s = std::getenv("DURNELL_NULL_HOLD");
        return s && std::string(s) == "1";
    }()};
    return hold;
}

// An empty result means that no file is to be written: the variable is unset or empty, or the path
// is not an existing folder. The folder is not created here.
std::string captureFolder() {
    const char* dir = std::getenv("DURNELL_CAPTURE_DIR");
    if (!dir || !*dir)
        return {};
    struct stat st {};
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return dir;
}

// One piece of what an output played, on its way to the card's mixer.
struct CaptureChunk {
    // Bytes, not frames: a piece holds 1024 frames of 16-bit stereo or 4096 of 8-bit mono.
    static constexpr std::uint32_t capacity = 4096;
    std::int64_t offset = 0;       // the capture frame at which the play's frame 0 lies
    std::uint64_t sourceFrame = 0; // the play's frame number of the first frame
    std::uint32_t frames = 0;
    std::uint8_t data[capacity];
};

class NullWaveDevice;

// What the card knows of one open output.
struct Source {
    explicit Source(std::size_t slots) : queue(slots) {}
    // Filled by the device in handOver and emptied by Card::drain, which runs under the card's
    // lock, so there is one consumer at a time even though both the worker and detach drain.
    TSpscQueue<CaptureChunk> queue;
    // Must be set before attach, which copies it for the session and lets the worker read it.
    WAVEFORMATEX format;
    std::atomic<std::uint32_t> dropped{0};
};

class Card {
public:
    explicit Card(int stream) : stream_(stream) {}
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // first.
    ~Card() { endWorker(); }

    // Main thread: an output of this stream opens. Answers whether the session captures.
    bool attach(Source* s) {
        std::lock_guard g(lock_);
        // Only the first output of a session sets the time line and the format; later ones join
        // what is already running.
        if (sources_.empty()) {
            folder_ = captureFolder();
            capturing_ = !folder_.empty() || keepCaptures.load();
            epoch_ = Clock::now();
            speed_ = speedSlot().load();
            format_ = s->format;
            // The capture keeps the rate and channels of the first output but is 16-bit in any
            // case. From 8-bit stereo at 44100 Hz come a block of 4 bytes and 176400 bytes a
            // second.
            format_.wBitsPerSample = 16;
            format_.nBlockAlign = static_cast<std::uint16_t>(2 * format_.nChannels);
            format_.nAvgBytesPerSec = format_.nBlockAlign * format_.nSamplesPerSec;
            format_.wFormatTag = WAVE_FORMAT_PCM;
            format_.cbSize = 0;
            mix_.clear();
            frames_ = 0;
            if (capturing_) {
                // endWorker leaves the flag set, so without this reset the worker of a second
                // session would leave its loop at once. The thread's first pass waits for the lock
                // held here and so finds the new source in the list.
                stop_.store(false);
                worker_ = std::thread([this] { work(); });
            }
        }
        sources_.push_back(s);
        return capturing_;
    }

    // Main thread: the output closed; its last pieces are mixed first. The last one ends the
    // session and finishes the capture.
    void detach(Source* s) {
        bool last = false;
        {
            std::lock_guard g(lock_);
            auto it = std::find(sources_.begin(), sources_.end(), s);
            // A source that is not in the list is ignored, so it cannot end somebody else's
            // session.
            if (it == sources_.end())
                return;
            // The worker visits only listed sources, so what is still queued has to be mixed
            // before the entry goes; the caller frees the source right after this call.
            if (capturing_)
                drain(*s);
            sources_.erase(it);
            last = sources_.empty();
        }
        // Joined outside the lock: the worker takes the same lock on each pass, and waiting for it
        // while holding the lock would deadlock.
        if (last) {
            endWorker();
            // With the worker gone and attach and detach both on the main thread, finish can use
            // the mix without the lock.
            if (capturing_)
                finish();
        }
    }

    // The card's clock in its frames (any thread; the epoch is fixed within a session).
    std::int64_t framesNow() const {
        // Uses the speed fixed at the session's start, not the current setting. Half a second at
        // 44100 Hz and speed 2 gives frame 44100.
        const double seconds = std::chrono::duration<double>(Clock::now() - epoch_).count();
        return static_cast<std::int64_t>(seconds * format_.nSamplesPerSec * speed_);
    }
    std::uint32_t rate() const { return format_.nSamplesPerSec; }
    bool inSession() {
        std::lock_guard g(lock_);
        return !sources_.empty();
    }

private:
    // Can be called repeatedly: after the join the thread is no longer joinable, and a card that
    // never captured has none to join.
    void endWorker() {
        stop_.store(true);
        if (worker_.joinable())
            worker_.join();
    }

    // The sleep lies outside the lock's scope, so attach, detach and inSession can get in between
    // passes. Pieces that arrive after the last pass are left to detach.
    void work() {
        while (!stop_.load()) {
            {
                std::lock_guard g(lock_);
                for (Source* s : sources_)
                    drain(*s);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Brings a sample to the signed 16-bit range. Unsigned 8-bit values are centred on 128: 0
    // gives -32768, 128 gives 0 and 255 gives 32512. 16-bit samples are put together low byte
    // first, then read as signed, so FF FF gives -1.
    static std::int32_t sampleAt(const WAVEFORMATEX& f, const std::uint8_t* frame, int channel) {
        if (f.wBitsPerSample == 8)
            return (static_cast<std::int32_t>(frame[channel]) - 128) * 256;
        return static_cast<std::int16_t>(
            static_cast<std::uint16_t>(frame[2 * channel] | (frame[2 * channel + 1] << 8)));
    }

    // Mixes everything the source has handed over (under the lock).
    void drain(Source& s) {
        const WAVEFORMATEX& sf = s.format;
        const int sc = sf.nChannels, cc = format_.nChannels;
        const std::uint64_t sr = sf.nSamplesPerSec, cr = format_.nSamplesPerSec;
        while (CaptureChunk* c = s.queue.front()) {
            const std::int64_t offset = c->offset;
            // Both ends are computed from absolute frame numbers, so one piece ends exactly where
            // the next begins and rounding leaves no gap or overlap. At 22050 Hz into a 44100 Hz
            // capture with offset 0, source frames 1024 to 2047 fill capture frames 2048 to 4095.
            const std::int64_t first = offset + static_cast<std::int64_t>(c->sourceFrame * cr / sr);
            const std::int64_t end =
                offset + static_cast<std::int64_t>((c->sourceFrame + c->frames) * cr / sr);
            // At a lower capture rate a very short piece may cover no capture frame: one frame at
            // 44100 Hz into 22050 Hz gives first = end = 0.
            if (first >= 0 && end > first) {
                const std::size_t need = static_cast<std::size_t>(end) * cc;
                // Grows by at least half, so that a long session does not resize for each piece.
                // New places are zero, which is why stretches nobody played come out silent.
                if (mix_.size() < need)
                    mix_.resize(std::max(need, mix_.size() * 3 / 2), 0);
                for (std::int64_t k = first; k < end; ++k) {
                    // The source frame that plays at capture frame k (the same frame when the
                    // rates match).
                    std::int64_t i =
                        static_cast<std::int64_t>(static_cast<std::uint64_t>(k - offset) * sr / cr) -
                        static_cast<std::int64_t>(c->sourceFrame);
                    // Rounding twice can land one frame before the piece. From 48000 to 32000 Hz,
                    // a piece starting at source frame 2 has first = 1, which maps back to source
                    // frame 1, so i is -1 and becomes 0.
                    i = std::clamp<std::int64_t>(i, 0, c->frames - 1);
                    const std::uint8_t* frame = c->data + i * sf.nBlockAlign;
                    for (int j = 0; j < cc; ++j) {
                        std::int32_t v;
                        // A mono capture takes the mean of the source's first two channels.
                        // Otherwise channels are matched by number and wrap around, so a mono
                        // source feeds both sides of a stereo capture.
                        if (cc == 1 && sc >= 2)
                            v = (sampleAt(sf, frame, 0) + sampleAt(sf, frame, 1)) / 2;
                        else
                            v = sampleAt(sf, frame, j % sc);
                        // Sums stay unclipped until finish: 30000 + 30000 - 30000 still ends as
                        // 30000, whatever order the outputs are drained in.
                        mix_[static_cast<std::size_t>(k) * cc + j] += v;
                    }
                }
                // The capture's true length, as mix_ is usually larger because of its growth.
                frames_ = std::max<std::uint64_t>(frames_, static_cast<std::uint64_t>(end));
            }
            // Comes last, since c points into the queue; a piece that was skipped above is
            // released too.
            s.queue.release();
        }
    }

    // Turns the sums into the finished capture. Runs without the lock, after the worker has been
    // joined.
    void finish() {
        TNullSoundCard::TCapture cap;
        cap.Format = format_;
        cap.Frames = frames_;
        cap.Samples.resize(static_cast<std::size_t>(frames_) * format_.nChannels);
        // Only here are the sums cut to 16 bits, so 60000 becomes 32767.
        for (std::size_t i = 0; i < cap.Samples.size() && i < mix_.size(); ++i)
            cap.Samples[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(mix_[i], -32768, 32767));
        mix_.clear();
        mix_.shrink_to_fit();
        if (!folder_.empty()) {
            // The first free number, so that a later run never overwrites an earlier capture.
            std::string path;
            for (int number = 1;; ++number) {
                char name[64];
                std::snprintf(name, sizeof name, "/stream%d-%04d.wav", stream_ + 1, number);
                path = folder_ + name;
                // Any failure of access counts as a free name, so a folder that has vanished ends
                // the search, and the write below then reports the error.
                if (access(path.c_str(), F_OK) != 0)
                    break;
            }
            std::string message;
            // A failed write loses only the file: the samples are still stored, with the reason in
            // Error.
            if (writeWavFile(path, cap.Format, cap.Samples.data(), cap.Frames, message))
                cap.FileName = path;
            else
                cap.Error = message;
        }
        // Replaces the stream's previous capture. It happens for each captured session, also when
        // only the folder asked for it.
        storeCapture(stream_, std::move(cap));
    }

public:
    // Defined further down, because it needs the registry of captures.
    static void storeCapture(int stream, TNullSoundCard::TCapture&& cap);

private:
    int stream_;
    std::mutex lock_;
    // Not owned; each pointer is valid from attach to detach.
    std::vector<Source*> sources_;
    bool capturing_ = false;
    std::string folder_;
    Clock::time_point epoch_{};
    double speed_ = 1;
    WAVEFORMATEX format_;
    // Interleaved sums in the channels of format_, indexed by capture frame times channel count.
    std::vector<std::int32_t> mix_;
    std::uint64_t frames_ = 0;
    std::thread worker_;
    std::atomic<bool> stop_{false};
};

// Guards the maps of cards and captures. It is never held together with a card's own lock, so the
// two cannot deadlock.
std::mutex& registryLock() {
    static std::mutex m;
    return m;
}
std::map<int, std::unique_ptr<Card>>& cards() {
    static std::map<int, std::unique_ptr<Card>> m;
    return m;
}
std::map<int, TNullSoundCard::TCapture>& captures() {
    static std::map<int, TNullSoundCard::TCapture> m;
    return m;
}

// Creates the card on first use. Cards are never removed from the map, so the reference stays good
// after the lock is released.
Card& cardOf(int stream) {
    std::lock_guard g(registryLock());
    auto& slot = cards()[stream];
    if (!slot)
        slot = std::make_unique<Card>(stream);
    return *slot;
}

void Card::storeCapture(int stream, TNullSoundCard::TCapture&& cap) {
    std::lock_guard g(registryLock());
    captures()[stream] = std::move(cap);
}

// ---- the null device of one wave output

class NullWaveDevice final : public TWaveDevice {
public:
    explicit NullWaveDevice(int stream) : stream_(stream) {}
    // Takes an output that is still open off its card, which would otherwise keep a pointer to a
    // freed source.
    ~NullWaveDevice() override { close(); }

    bool open(const WAVEFORMATEX& f, std::uint32_t periodFrames, std::uint32_t bufferFrames,
              TMMWaveOutError& code, std::string& message) override {
        // A second open ends the earlier one first, so an open that then fails leaves the device
        // closed.
        close();
        // Both values are divisors further on.
        if (f.nBlockAlign == 0 || f.nSamplesPerSec == 0) {
            code = woeBadFormat;
            message = "Null output: the format has no frames";
            return false;
        }
        format_ = f;
        bufferFrames_ = std::max(bufferFrames, periodFrames);
        // Speed and hold are copied here, so later changes of the settings reach only outputs
        // opened after them.
        framesPerSecond_ = f.nSamplesPerSec * speedSlot().load();
        holdWhenLate_ = holdSlot().load();
        // Room for two seconds of audio (at least 256 pieces) on the way to the mixer.
        const std::size_t chunkFrames = CaptureChunk::capacity / f.nBlockAlign;
        // 16-bit stereo at 44100 Hz needs 88200 / 1024 = 86 pieces and gets the minimum of 256; at
        // 192000 Hz it gets 375.
        const std::size_t slots =
            std::max<std::size_t>(256, 2 * f.nSamplesPerSec / std::max<std::size_t>(chunkFrames, 1));
        source_ = std::make_unique<Source>(slots);
        source_->format = f;
        card_ = &cardOf(stream_);
        capturing_ = card_->attach(source_.get());
        return true;
    }

    void close() override {
        if (card_) {
            // Detach mixes what is queued and takes the source out of the worker's reach; only
            // then may it be freed.
            card_->detach(source_.get());
            card_ = nullptr;
        }
        source_.reset();
    }

    std::string productName() const override { return "Null output"; }

    // Resets the counters only. The clock begins with the first write, which finds running_ false.
    bool start(std::string&) override {
        written_ = 0;
        played_ = 0;
        underruns_ = 0;
        running_ = false;
        paused_ = false;
        return true;
    }

    std::int64_t waitRoom(std::uint32_t need, int timeoutMs) override {
        std::int64_t room = roomNow();
        // A paused output makes no room however long one waits, so it answers at once.
        if (room >= need || paused_)
            return room;
        // Sleep until the clock has played enough for the room asked for, or the time-out.
        const double seconds = static_cast<double>(need - room) / framesPerSecond_;
        // With 24 frames free, 1024 wanted and 44100 frames a second, the sleep is 1000 / 44100 s,
        // about 23 ms, unless the time-out is shorter. The caller may therefore get less room than
        // it asked for.
        const auto wake =
            Clock::now() +
            std::min(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
                     std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(timeoutMs)));
        std::this_thread::sleep_until(wake);
        return roomNow();
    }

    std::int64_t write(const std::uint8_t* data, std::uint32_t frames) override {
        const Clock::time_point now = Clock::now();
        if (!running_) {
            // The clock starts with the first frames, as a device starts when it has some.
            running_ = true;
            epoch_ = now;
            // Ties frame 0 of this play to the card's time line, so outputs started at different
            // times keep their distance in the capture.
            if (capturing_)
                playOffset_ = card_->framesNow();
        } else {
            const std::uint64_t clock = clockFrames(now);
            if (clock > written_) {
                // If the clock stands at 1100 and only 1000 frames were written, moving the start
                // 100 frames later makes the clock read 1000 again.
                if (holdWhenLate_) {
                    // The clock waits for the late output: nothing is missed.
                    epoch_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        static_cast<double>(clock - written_) / framesPerSecond_));
                } else {
                    // The device ran dry: what it missed plays as silence, and the time line goes on.
                    ++underruns_;
                    // Skipping the frame numbers leaves the same stretch of the capture unwritten,
                    // hence silent.
                    written_ = clock;
                }
            }
        }
        const std::uint32_t room = static_cast<std::uint32_t>(std::max<std::int64_t>(0, roomNow()));
        // A write may be cut short; the caller learns from the result how many frames were taken.
        frames = std::min(frames, room);
        // Must come before written_ moves on, since handOver uses it as the number of the first
        // frame.
        if (capturing_)
            handOver(data, frames);
        written_ += frames;
        return frames;
    }

    std::uint64_t played() override {
        // The clock may run past the data, so the position is capped at what was written. While
        // paused or stopped, the last value is repeated.
        if (running_ && !paused_)
            played_ = std::min<std::uint64_t>(written_, clockFrames(Clock::now()));
        return played_;
    }

    bool drained() override {
        if (played() >= written_)
            return true;
        // Sleep until the clock reaches the end of what was written (at most 10 ms at a time).
        const double seconds = static_cast<double>(written_ - played_) / framesPerSecond_;
        // The short limit keeps the caller responsive; false only means not yet.
        std::this_thread::sleep_for(
            std::min(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
                     std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(10))));
        return played() >= written_;
    }

    void stop() override { running_ = false; }

    void pause(bool on) override {
        if (on == paused_)
            return;
        if (on) {
            // Fixes the position before paused_ is set, because played() no longer looks at the
            // clock after that.
            played();
            pausedAt_ = Clock::now();
        } else if (running_) {
            // Moves the start by the length of the pause. Otherwise 200 ms at 44100 frames a
            // second would count as 8820 frames played.
            epoch_ += Clock::now() - pausedAt_;
        }
        paused_ = on;
    }

    std::uint32_t underruns() const override { return underruns_; }
    double framesPerSecond() const override { return framesPerSecond_; }

private:
    // Computed from the start time on each call instead of added up, so rounding does not
    // accumulate. A time before the start gives 0, as a negative double must not be cast to an
    // unsigned type.
    std::uint64_t clockFrames(Clock::time_point now) const {
        const double seconds = std::chrono::duration<double>(now - epoch_).count();
        return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds * framesPerSecond_);
    }
    // The buffer less what is written but not yet played: 4096 - (5000 - 3000) = 2096. Before the
    // first write nothing has played.
    std::int64_t roomNow() {
        const std::uint64_t p = running_ ? played() : 0;
        return static_cast<std::int64_t>(bufferFrames_) - static_cast<std::int64_t>(written_ - p);
    }

    // Hands the frames to the card's mixer; waits a little for room when the mixer is behind,
    // and drops (counted) rather than stall the output.
    void handOver(const std::uint8_t* data, std::uint32_t frames) {
        const std::uint32_t perChunk = CaptureChunk::capacity / format_.nBlockAlign;
        std::uint32_t done = 0;
        while (done < frames) {
            CaptureChunk* c = source_->queue.reserve();
            // Up to 2000 sleeps of at least 1 ms, so about two seconds or more before giving up.
            for (int wait = 0; !c && wait < 2000; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                c = source_->queue.reserve();
            }
            // Drops the rest of this call. The caller still advances written_, so later pieces
            // keep their right place and the gap stays silent.
            if (!c) {
                source_->dropped.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            const std::uint32_t n = std::min(perChunk, frames - done);
            c->offset = playOffset_;
            c->sourceFrame = written_ + done;
            c->frames = n;
            std::memcpy(c->data, data + static_cast<std::size_t>(done) * format_.nBlockAlign,
                        static_cast<std::size_t>(n) * format_.nBlockAlign);
            source_->queue.commit();
            done += n;
        }
    }

    int stream_;
    WAVEFORMATEX format_;
    std::uint32_t bufferFrames_ = 0;
    double framesPerSecond_ = 1;
    std::unique_ptr<Source> source_;
    Card* card_ = nullptr;
    bool capturing_ = false;
    std::int64_t playOffset_ = 0;
    bool running_ = false;
    bool paused_ = false;
    Clock::time_point epoch_{};
    Clock::time_point pausedAt_{};
    // Frame number of the next write, including frames skipped by underruns.
    std::uint64_t written_ = 0;
    std::uint64_t played_ = 0;
    std::uint32_t underruns_ = 0;
    bool holdWhenLate_ = false;
};

} // namespace

// Zero, negative and non-finite factors are ignored and the old speed stays.
void TNullSoundCard::SetSpeed(double factor) {
    if (factor > 0 && std::isfinite(factor))
        speedSlot().store(factor);
}

void TNullSoundCard::SetHoldWhenLate(bool hold) {
    holdSlot().store(hold);
}

bool TNullSoundCard::HoldWhenLate() {
    return holdSlot().load();
}

double TNullSoundCard::Speed() {
    return speedSlot().load();
}

void TNullSoundCard::SetKeepCaptures(bool keep) {
    keepCaptures.store(keep);
}

// Copies under the lock, so the caller's capture is unaffected by later sessions; it is left
// untouched when there is none.
bool TNullSoundCard::LastCapture(int streamIndex, TCapture& capture) {
    std::lock_guard g(registryLock());
    auto it = captures().find(streamIndex);
    if (it == captures().end())
        return false;
    capture = it->second;
    return true;
}

void TNullSoundCard::ForgetCaptures() {
    std::lock_guard g(registryLock());
    captures().clear();
}

bool TNullSoundCard::SessionOpen(int streamIndex) {
    return cardOf(streamIndex).inSession();
}

std::unique_ptr<TWaveDevice> makeNullWaveDevice(int streamIndex) {
    return std::make_unique<NullWaveDevice>(streamIndex);
}

// ---- WAV files

namespace {

// Low byte first, as WAV requires, whatever the byte order of the machine: 0x1234 is stored as 34
// 12.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

} // namespace

bool writeWavFile(const std::string& path, const WAVEFORMATEX& f, const std::int16_t* samples,
                  std::uint64_t frames, std::string& message) {
    const std::uint64_t dataBytes = frames * f.nChannels * 2;
    // The header's size field is 32 bits wide and must hold the data plus 36.
    if (dataBytes > 0xFFFFFFFFull - 36) {
        message = "capture too long for a WAV file";
        return false;
    }
    std::vector<std::uint8_t> head;
    putTag(head, "RIFF");
    // The bytes after this field, without the samples: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header.
    put32(head, static_cast<std::uint32_t>(36 + dataBytes));
    putTag(head, "WAVE");
    putTag(head, "fmt ");
    put32(head, 16);
    put16(head, WAVE_FORMAT_PCM);
    put16(head, f.nChannels);
    put32(head, f.nSamplesPerSec);
    put32(head, f.nSamplesPerSec * f.nChannels * 2);
    put16(head, f.nChannels * 2);
    put16(head, 16);
    putTag(head, "data");
    put32(head, static_cast<std::uint32_t>(dataBytes));

    const std::string temp = path + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        message = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    std::vector<std::uint8_t> block;
    const std::uint64_t count = frames * f.nChannels;
    // Converts and writes 65536 samples at a time, so a long capture needs only a 128 KiB block
    // beside the samples themselves.
    for (std::uint64_t i = 0; ok && i < count; i += 65536) {
        block.clear();
        for (std::uint64_t j = i; j < std::min(count, i + 65536); ++j)
            put16(block, static_cast<std::uint16_t>(samples[j]));
        ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    }
    // The call stands before && ok in these three lines, so the file is flushed, synced and closed
    // even after an earlier failure. Syncing before the rename keeps the final name from appearing
    // before its data is on disk.
    ok = std::fflush(out) == 0 && ok;
    ok = fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        message = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace audio
