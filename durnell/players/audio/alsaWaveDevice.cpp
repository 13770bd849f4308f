// The ALSA PCM behind a wave output. Opened non-blocking, so that the output thread waits with a
// time-out and keeps its clock fresh; the clock is the frames written less snd_pcm_delay.

#include "durnell/players/audio/waveDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace audio {

namespace {

// ALSA writes its own complaints to stderr; the output reports them through its error event.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// The ALSA error handler is global to the process, so setting it once serves every device;
// call_once keeps that true when two devices open at the same moment.
void silenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(silentAlsaErrors); });
}

// Keeps its own count of frames accepted (written_) and derives the clock from it, so each path
// that loses the ring's contents must also bring lastPlayed_ up to date. A play runs open, start,
// then waitRoom and write in turn, then drained until it answers true. Errors met on the way pass
// through recover, which decides whether the play can go on.
class AlsaWaveDevice final : public TWaveDevice {
public:
    AlsaWaveDevice(std::string name, std::string product)
        : name_(std::move(name)), product_(std::move(product)) {}
    ~AlsaWaveDevice() override { close(); }

    // Any earlier handle is closed first, so the object can be reopened. After a failure no handle
    // is left behind, and code and message are both set.
    bool open(const WAVEFORMATEX& f, std::uint32_t periodFrames, std::uint32_t bufferFrames,
              TMMWaveOutError& code, std::string& message) override {
        silenceAlsaOnce();
        close();
        int err = snd_pcm_open(&pcm_, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) {
            pcm_ = nullptr;
            // These three errors mean that the name or its hardware does not exist. Others, such
            // as -EBUSY for a device in use, are reported as woeOpenFailed.
            const bool missing = err == -ENOENT || err == -ENODEV || err == -ENXIO;
            code = missing ? woeNotFound : woeOpenFailed;
            message = std::string("Wave output device \"") + name_ + "\" " +
                      (missing ? "not found" : "cannot be opened") + " (" + snd_strerror(err) + ")";
            return false;
        }
        rate_ = f.nSamplesPerSec;
        if (!configure(f, periodFrames, bufferFrames, message)) {
            code = woeOpenFailed;
            close();
            return false;
        }
        return true;
    }

    // Can be called repeatedly and on a device that was never opened, since each handle is tested
    // and then cleared. Dropping first discards the queued frames instead of waiting for them to
    // play.
    void close() override {
        if (pcm_) {
            snd_pcm_drop(pcm_);
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
        }
        if (hwAlloc_) {
            snd_pcm_hw_params_free(hwAlloc_);
            hwAlloc_ = hw_ = nullptr;
        }
    }

    std::string productName() const override { return product_.empty() ? name_ : product_; }

    // Only prepares the PCM; sound begins when write fills the ring to the start threshold, or
    // when drained starts a shorter play.
    bool start(std::string& message) override {
        written_ = 0;
        lastPlayed_ = 0;
        underruns_ = 0;
        paused_ = false;
        int err = snd_pcm_prepare(pcm_);
        if (err < 0) {
            message =
                std::string("Wave output device \"") + name_ + "\" cannot start (" + snd_strerror(err) + ")";
            return false;
        }
        return true;
    }

    // Answers the free frames, 0 when there is nothing to offer yet, or a negative ALSA error when
    // the device cannot be recovered. After a wait the answer may still be below need, so the
    // caller must compare it.
    std::int64_t waitRoom(std::uint32_t need, int timeoutMs) override {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) {
            if (!recover(static_cast<int>(avail)))
                return avail;
            avail = snd_pcm_avail_update(pcm_);
        }
        if (avail >= 0 && static_cast<std::uint64_t>(avail) >= need)
            return avail;
        int w = snd_pcm_wait(pcm_, timeoutMs);
        if (w < 0 && !recover(w))
            return w;
        avail = snd_pcm_avail_update(pcm_);
        // A recovered error counts as no room for now, which lets the caller simply ask again.
        if (avail < 0)
            return recover(static_cast<int>(avail)) ? 0 : avail;
        return avail;
    }

    // Answers the frames accepted, which can be fewer than offered. With 0 (ring full, or device
    // just recovered) nothing was taken and the same data must be offered again.
    std::int64_t write(const std::uint8_t* data, std::uint32_t frames) override {
        snd_pcm_sframes_t r = snd_pcm_writei(pcm_, data, frames);
        if (r == -EAGAIN)
            return 0;
        if (r < 0) {
            if (!recover(static_cast<int>(r)))
                return r;
            return 0;
        }
        written_ += static_cast<std::uint64_t>(r);
        return r;
    }

    std::uint64_t played() override {
        // The state is asked first because the delay describes the clock only while the ring is in
        // use. After recover the PCM is back in the prepared state, and lastPlayed_ already holds
        // the frames written before the underrun.
        const snd_pcm_state_t s = snd_pcm_state(pcm_);
        if (s == SND_PCM_STATE_PREPARED)
            return lastPlayed_; // not started: nothing more has played
        if (s == SND_PCM_STATE_XRUN || s == SND_PCM_STATE_SETUP)
            return lastPlayed_ = written_; // ran dry: everything has
        snd_pcm_sframes_t delay = 0;
        const int err = snd_pcm_delay(pcm_, &delay);
        if (err == -EPIPE)
            return lastPlayed_ = written_;
        if (err < 0)
            return lastPlayed_;
        // ALSA can report a negative delay around an underrun; taken as it is, it would put the
        // clock ahead of the frames written.
        delay = std::max<snd_pcm_sframes_t>(delay, 0);
        // With 9600 frames written and a delay of 2400, 7200 have played. The maximum below keeps
        // the clock from stepping back within a play when the reported delay wavers.
        const std::uint64_t p = written_ > static_cast<std::uint64_t>(delay) ? written_ - delay : 0;
        lastPlayed_ = std::max(lastPlayed_, p);
        return lastPlayed_;
    }

    // To be asked once the last frames are written, because it starts a ring that is only partly
    // filled. With a threshold of 4096, a play of 1000 frames would otherwise stay silent and
    // never finish.
    bool drained() override {
        const snd_pcm_state_t s = snd_pcm_state(pcm_);
        if (s == SND_PCM_STATE_PREPARED && written_ > 0)
            snd_pcm_start(pcm_); // less than the start threshold was written
        return played() >= written_;
    }

    // Dropping leaves the PCM unprepared, so start must run before the next write.
    void stop() override {
        if (pcm_)
            snd_pcm_drop(pcm_);
        lastPlayed_ = 0;
    }

    // Needs an open device, as hw_ is consulted. Where the hardware cannot pause, only the flag
    // changes; it also makes recover leave an underrun uncounted while paused.
    void pause(bool on) override {
        paused_ = on;
        if (snd_pcm_hw_params_can_pause(hw_))
            snd_pcm_pause(pcm_, on ? 1 : 0);
    }

    std::uint32_t underruns() const override { return underruns_; }
    // The requested rate is also the real one, because configure refuses a device that would run
    // at another.
    double framesPerSecond() const override { return rate_; }

private:
    // Hardware parameters come first, since the software ones depend on the buffer and period
    // sizes that were granted. On failure only the message is set; open supplies the code and
    // releases what was allocated.
    bool configure(const WAVEFORMATEX& f, std::uint32_t periodFrames, std::uint32_t bufferFrames,
                   std::string& message) {
        auto fail = [&](const char* what, int err) {
            message =
                std::string("Wave output device \"") + name_ + "\": " + what + " (" + snd_strerror(err) + ")";
            return false;
        };
        snd_pcm_hw_params_malloc(&hwAlloc_);
        hw_ = hwAlloc_;
        int err = snd_pcm_hw_params_any(pcm_, hw_);
        if (err < 0)
            return fail("no configuration", err);
        // Lets ALSA's plugins convert the rate, so that a rate the hardware lacks can still be met
        // exactly.
        snd_pcm_hw_params_set_rate_resample(pcm_, hw_, 1);
        if ((err = snd_pcm_hw_params_set_access(pcm_, hw_, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
            return fail("interleaved access refused", err);
        // 8-bit wave samples are unsigned and 16-bit ones signed; any width other than 8 is handed
        // over as 16-bit.
        const snd_pcm_format_t fmt = f.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        if ((err = snd_pcm_hw_params_set_format(pcm_, hw_, fmt)) < 0)
            return fail("sample format refused", err);
        if ((err = snd_pcm_hw_params_set_channels(pcm_, hw_, f.nChannels)) < 0)
            return fail("channel count refused", err);
        unsigned rate = f.nSamplesPerSec;
        if ((err = snd_pcm_hw_params_set_rate_near(pcm_, hw_, &rate, nullptr)) < 0)
            return fail("sample rate refused", err);
        // The nearest rate is not good enough: 44100 Hz data on a device running at 48000 would
        // play too fast and too high.
        if (rate != f.nSamplesPerSec)
            return fail("sample rate not supported", -EINVAL);
        snd_pcm_uframes_t period = periodFrames;
        snd_pcm_hw_params_set_period_size_near(pcm_, hw_, &period, nullptr);
        // At least two periods, so that one can be refilled while the other plays: with a period
        // of 1024, a request for 1500 frames becomes 2048.
        snd_pcm_uframes_t buffer = std::max<snd_pcm_uframes_t>(bufferFrames, 2 * period);
        snd_pcm_hw_params_set_buffer_size_near(pcm_, hw_, &buffer);
        if ((err = snd_pcm_hw_params(pcm_, hw_)) < 0)
            return fail("configuration refused", err);
        // The sizes asked for were only wishes, so the granted ones are read back for the
        // thresholds below.
        snd_pcm_hw_params_get_buffer_size(hw_, &buffer);
        snd_pcm_hw_params_get_period_size(hw_, &period, nullptr);

        // The threshold is rounded down to whole periods: a buffer of 4410 with a period of 1024
        // starts at 4096. A threshold above what whole-period writes can reach would hold up the
        // start.
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        snd_pcm_sw_params_current(pcm_, sw);
        // Start once the buffer is full (a short play is started when it drains).
        snd_pcm_sw_params_set_start_threshold(pcm_, sw,
                                              buffer - buffer % std::max<snd_pcm_uframes_t>(period, 1));
        // The smaller of the two periods, so that snd_pcm_wait wakes as soon as one requested
        // period fits.
        snd_pcm_sw_params_set_avail_min(pcm_, sw, std::min<snd_pcm_uframes_t>(periodFrames, period));
        if ((err = snd_pcm_sw_params(pcm_, sw)) < 0)
            return fail("software parameters refused", err);
        return true;
    }

    // Answers true when the caller may try again. -EPIPE is an underrun and needs a new prepare
    // before more can be written; -EAGAIN and -EINTR left the device as it was.
    bool recover(int err) {
        if (err == -EPIPE) {
            if (!paused_)
                ++underruns_;
            lastPlayed_ = written_; // what was written before the device ran dry has played
            return snd_pcm_prepare(pcm_) >= 0;
        }
        if (err == -ESTRPIPE) {
            while (snd_pcm_resume(pcm_) == -EAGAIN) {
            }
            return snd_pcm_prepare(pcm_) >= 0;
        }
        return err == -EAGAIN || err == -EINTR;
    }

    std::string name_, product_;
    snd_pcm_t* pcm_ = nullptr;
    // Owns the parameter block; hw_ points to the same block, which must live as long as the
    // device is open because pause reads it.
    snd_pcm_hw_params_t* hwAlloc_ = nullptr;
    snd_pcm_hw_params_t* hw_ = nullptr;
    unsigned rate_ = 0;
    std::uint64_t written_ = 0;
    // The highest clock value given in this play, and the answer when the device cannot tell its
    // delay.
    std::uint64_t lastPlayed_ = 0;
    std::uint32_t underruns_ = 0;
    bool paused_ = false;

public:
    // Each object owns its PCM handle and parameter block; a copy would release them twice.
    AlsaWaveDevice(const AlsaWaveDevice&) = delete;
    AlsaWaveDevice& operator=(const AlsaWaveDevice&) = delete;
};

// Takes the place of a device that could not be resolved, so callers need no null test. Opening
// and starting fail with the stored message, and drained answers true so that nobody waits for it.
class MissingWaveDevice final : public TWaveDevice {
public:
    explicit MissingWaveDevice(std::string message) : message_(std::move(message)) {}
    bool open(const WAVEFORMATEX&, std::uint32_t, std::uint32_t, TMMWaveOutError& code,
              std::string& message) override {
        code = woeNotFound;
        message = message_;
        return false;
    }
    void close() override {}
    std::string productName() const override { return "not found"; }
    bool start(std::string& message) override {
        message = message_;
        return false;
    }
    std::int64_t waitRoom(std::uint32_t, int) override { return -ENODEV; }
    std::int64_t write(const std::uint8_t*, std::uint32_t) override { return -ENODEV; }
    std::uint64_t played() override { return 0; }
    bool drained() override { return true; }
    void stop() override {}
    void pause(bool) override {}
    std::uint32_t underruns() const override { return 0; }
    double framesPerSecond() const override { return 1; }

private:
    std::string message_;
};

} // namespace

// Nothing is opened here; a wrong name shows only when open is called.
std::unique_ptr<TWaveDevice> makeAlsaWaveDevice(const std::string& pcmName, const std::string& productName) {
    return std::make_unique<AlsaWaveDevice>(pcmName, productName);
}

std::unique_ptr<TWaveDevice> makeMissingWaveDevice(const std::string& message) {
    return std::make_unique<MissingWaveDevice>(message);
}

} // namespace audio
