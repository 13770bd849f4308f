/*
 * Runs one player through a play: it prepares the reader for the cart's coding, starts the output,
 * reports to the clients and cleans up at the end. PlayAudioNew branches into the apt-X, PCM or
 * MPEG set-up, which all meet in startOutput. From there the output's events, the end-of-message
 * timer and the calls of Pump carry the play on. A start that fails before the play reply went out
 * ends in failStart with a refusal; after the reply it ends in WaveOutStop with the closing lines.
 * The flags starting_, replySent_, outputStarted_ and eomEnabled_ tell these paths how far the
 * play has come, so their order matters.
 */
#include "durnell/players/player.h"

#include "durnell/players/playerTexts.h"
#include "durnell/players/players.h"

#include "durnell/players/audio/pcmRoutines.h"
#include "durnell/players/audio/waveIO.h"

#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <vector>

namespace durnell::players {

namespace {

// The "DevChanged" text of each player's stop handler, in player order.
const char* const kDevChangedText[kPlayerCount] = {
    "[ WaveOutStop ] - Stream1_Ini_DevChanged to ",   "[ WaveOut2Stop ] -Stream2_Ini_DevChanged to ",
    "[ WaveOut3Stop ] - Stream3_Ini_DevChanged to ",  "[ WaveOut11Stop ] - Stream1_Ini_DevChanged to ",
    "[ WaveOut12Stop ] - Stream1_Ini_DevChanged to ", "[ WaveOut13Stop ] - Stream1_Ini_DevChanged to ",
    "[ WaveOut21Stop ] - Stream1_Ini_DevChanged to ", "[ WaveOut22Stop ] - Stream1_Ini_DevChanged to ",
    "[ WaveOut23Stop ] - Stream1_Ini_DevChanged to ",
};

QString num(std::int64_t v) {
    return QString::number(v);
}

} // namespace

// Looks for the first sound in the first frames of a raw 16-bit file and gives its time in
// milliseconds. The file is read in pieces of 256 bytes, and the answer is as coarse as that. It
// is -1 when nothing but silence is found, the rate is not positive, or the file can't be opened,
// positioned or read; setupPcm then plays without a trim.
std::int64_t fSilenceTrimStartMs(const QString& path, std::uint32_t offset, int channels, int rate,
                                 std::uint64_t frames) {
    QFile file(path);
    if (rate <= 0 || !file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return -1;
    audio::WAVEFORMATEX f;
    audio::pcmBuildWaveHeader(f, 16, channels, rate);
    constexpr qint64 kChunk = 256;
    const qint64 dataBytes = qint64(frames) * f.nBlockAlign;
    std::uint8_t chunk[kChunk];
    qint64 count = 0;
    // Starts at a full chunk because the loop adds the size of the previous read before reading:
    // count is 256 during the first chunk and 512 during the second, so it marks the end of the
    // chunk being searched.
    qint64 read = kChunk;
    qint64 done = 0;
    while (done < dataBytes) {
        count += read;
        read = file.read(reinterpret_cast<char*>(chunk), std::min(kChunk, dataBytes - done));
        if (read <= 0)
            return -1;
        done += read;
        // An odd last byte is left out, as the swap and the search work on whole 16-bit samples.
        const std::int32_t whole = std::int32_t(read - read % 2);
        audio::pcmSwapBytes16(chunk, whole);
        std::int32_t position = -1;
        audio::pcmFindSilenceEnd(&f, chunk, whole, 1, position);
        // Only the fact of a hit counts, not the place within the chunk. For a stereo file at
        // 44100 with sound in the third chunk, count is 768, and 768 / 176400 * 1000 gives 4 ms
        // after truncation.
        if (position >= 0)
            return std::int64_t(double(count) / (double(rate) * 4) * 1000);
    }
    return -1;
}

// Builds the chain once, in the order reader, DSP, ring buffer, volume, output, meter. Later
// starts change only the ends that differ by coding: the input of the DSP for PCM and MPEG, and
// that of the ring buffer for apt-X.
TPlayer::TPlayer(TPlayers& owner, int index)
    : owner_(owner), host_(owner.Host()), index_(index), number_(fNumberOfIndex(index)),
      stream_(fStreamOfIndex(index)), place_(fPlaceOfIndex(index)) {
    dsp_.SetInput(&pcmReader_);
    ring_.SetInput(&dsp_);
    vol_.SetInput(&ring_);
    out_.SetInput(&vol_);
    meter_.SetInput(&out_);
    // Ring buffers of the first stream wait when full; all of them pass each request straight on.
    ring_.SetWaitIfFull(stream_ == 0);
    ring_.OnBufferLoad = [this](audio::TMMDSPComponent*, audio::TMMWaveHdr& h, bool& more) {
        RingBufferLoad(h, more);
    };
    out_.SetStreamIndex(stream_);
    out_.SetPriority(audio::tpTimeCritical);
    out_.SetBufferSize(2048);
    out_.SetNumBuffers(120);
    out_.OnOpen = [this](audio::TMMDSPComponent*) { waveOutOpen(); };
    out_.OnStop = [this](audio::TMMDSPComponent*) {
        // A stop during a start belongs to no play (the start handles its own failures).
        if (!starting_)
            WaveOutStop();
    };
    out_.OnClose = [this](audio::TMMDSPComponent*) { waveOutClose(); };
    // Only the first buffer's completion matters here: its hand-over time lets firstFrameHanded
    // correct the timer that startOutput set.
    out_.OnOutputEvent = [this](audio::TMMWaveOut*, const audio::TMMOutputEvent& e) {
        if (e.kind == audio::TMMOutputEvent::BufferDone && e.buffer == 1)
            firstFrameHanded(e.handedNs);
    };
    out_.OnError = [this](audio::TMMDSPComponent*) { outputError(); };
    // The meters of the first stream are enabled by each start; the others always are.
    display_.MetersEnabled = stream_ != 0;
    meter_.SetEnabled(display_.MetersEnabled);
    eomTimer_.setSingleShot(true);
    eomTimer_.setTimerType(Qt::PreciseTimer);
    // The timer is its own context object, so the handler runs in the timer's thread and the
    // connection ends with the timer.
    QObject::connect(&eomTimer_, &QTimer::timeout, &eomTimer_, [this] { eomTimerTimer(); });
}

TPlayer::~TPlayer() {
    // The engine is ending: the output stops without closing lines.
    starting_ = true;
    // The handlers are taken off before the close, so that closing can't call back into a player
    // that is being destroyed.
    out_.OnStop = nullptr;
    out_.OnClose = nullptr;
    out_.OnOpen = nullptr;
    out_.OnError = nullptr;
    // A destructor that lets an exception out ends the process, so a failing close is swallowed.
    try {
        out_.Close();
    } catch (...) {
    }
    // The DSP lets go of its reader here, while both still exist; the members are destroyed only
    // after this body.
    dsp_.SetInput(nullptr);
}

void TPlayer::logMsg(const QString& text) {
    host_.LogMsg(text);
}

void TPlayer::logDebugMsg(const QString& text) {
    host_.LogDebugMsg(text);
}

void TPlayer::displayChanged() {
    host_.DisplayChanged(index_);
}

// MetersEnabled keeps its value: it is a setting of the player, not part of the cart shown.
void TPlayer::clearDisplay() {
    display_.CartCaption.clear();
    display_.TypeCaption.clear();
    display_.Stereo = false;
    displayChanged();
}

// The shown flag and the meter component change together; setting one alone would make the display
// disagree with what is measured.
void TPlayer::SetMetersEnabled(bool on) {
    display_.MetersEnabled = on;
    meter_.SetEnabled(on);
    displayChanged();
}

void TPlayer::SelectDevice(const TOutputDevice& device) {
    out_.SelectDevice(device.Id, device.OpenName, device.ProductName);
}

// Replaces the MPEG reader with a fresh one. When it can't be made, mpegReader_ stays null and the
// reason is logged, so callers must test the pointer afterwards.
void TPlayer::RenewMpegReader() {
    if (mpegReader_) {
        // The DSP holds a plain pointer to the reader, which would dangle after the reset below.
        if (dsp_.GetInput() == mpegReader_.get())
            dsp_.SetInput(nullptr);
        try {
            mpegReader_->FreeMpeg();
        } catch (...) {
        }
        mpegReader_.reset();
    }
    try {
        mpegReader_ = std::make_unique<audio::TMMMPEGFile>();
    } catch (const std::exception& e) {
        // Without the decoder library an MPEG start fails (and says so).
        logMsg(QStringLiteral("[ PlayStream") + num(number_) + QStringLiteral(" ] - ") +
               QString::fromUtf8(e.what()));
        return;
    }
    // For these players the reader's error is marked as handled and only leaves a flag; Pump
    // writes the log line later.
    if (number_ <= 3) {
        mpegReader_->OnError = [this](audio::TMMDSPComponent*, bool& handled) {
            mpegError();
            handled = true;
        };
    }
}

void TPlayer::mpegError() {
    // Pairs with the exchange in Pump. Several errors between two pumps give one log line.
    mpegErrorFlag_.store(true, std::memory_order_release);
}

// ---- the start

void TPlayer::PlayAudioNew(const TPlayRequest& r) {
    // Stays set until the start is over. Meanwhile the OnStop handler, outputError and WatchOutput
    // keep their hands off, so a stop caused by the start itself doesn't send closing lines.
    starting_ = true;
    replySent_ = false;
    outputStarted_ = false;
    eomEnabled_ = false;
    disarmEom();
    description_ = r.Description;
    try {
        state_.LengthText = QStringLiteral("000:00");
        state_.AuxText = QStringLiteral("00:00:00");
        logDebugMsg(QStringLiteral("[ PlayAudioNew ] - Entered Play Audio New. "));
        out_.SetBufferSize(2048);
        out_.SetNumBuffers(120);
        state_.BytesRead.store(0);
        // Nothing of the player's last play counts for the watchdog of this one.
        state_.WatchdogCount.store(0);
        watchPlayed_ = 0;
        aptxDamageLogged_ = false;
        state_.Header = r.Header;
        const TPlayerSettings settings = host_.Settings();
        vol_.SetVolume(fCartVolume(settings.MasterDACGain, r.GainByte));
        state_.LengthBlocks = r.LengthBlocks;
        // A play still in the output is cut here without closing lines, since starting_ holds the
        // stop handler back.
        if (out_.IsPlaying() || out_.IsOpen()) {
            logDebugMsg(QStringLiteral("[ PlayAudioNew ] - Wave out already playing. Trying to close..."));
            out_.Close();
        }
        state_.Encoding = std::uint8_t(r.Encoding);
        // Only the coding is filled in here. The cart name and the Active flag of age_ must be in
        // place before the call: waveOutOpen sends the name during the start, and checkEom and
        // WaveOutStop do nothing for an inactive player.
        age_.Encoding = state_.Encoding;
        if (r.Encoding == encAptX)
            aptxStart(r);
        else
            fileReaderStart(r);
    } catch (const std::exception& e) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - Error while trying to Play Audio"));
        logMsg(QStringLiteral("[ PlayAudioNew ] - ") + QString::fromUtf8(e.what()));
        // waveOutOpen sets replySent_ while the output starts, so an exception can come on either
        // side of the reply. A refusal is right only for a cart that no client was told about.
        if (replySent_) {
            starting_ = false;
            WaveOutStop(); // told to the clients as started: it ends with its closing lines
        } else {
            failStart(r.File);
        }
    }
    starting_ = false;
}

// Sets up an apt-X play, where the ring buffer has no input and RingBufferLoad fills it from
// aptx_. Each check that fails sends its refusal through failStart and returns, before the output
// is touched.
void TPlayer::aptxStart(const TPlayRequest& r) {
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - Switching into APT-X... "));
    const TAptxCodec* codec = host_.AptxCodec();
    if (!codec || !codec->Usable()) {
        // The command handler refuses apt-X carts without the codec; a start that still comes
        // here fails like any other.
        logMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) The apt-X decoder is not available: ") + r.File);
        failStart(r.File);
        return;
    }
    display_.TypeCaption = QStringLiteral("apt-X");
    display_.CartCaption = fCartNameFromPath(r.File);
    // Any channel count other than 2 is taken as mono, which is then refused below.
    state_.Channels = r.Channels == 2 ? 2 : 1;
    display_.Stereo = state_.Channels == 2;
    displayChanged();
    if (state_.Channels != 2) {
        // The codec decodes stereo apt-X only (the command handler refuses mono carts).
        logMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Mono apt-X cannot be decoded: ") + r.File);
        failStart(r.File);
        return;
    }
    state_.SampleRate = r.SampleRate;
    const int rate = state_.SampleRate;
    // The coding takes a quarter of the 16-bit audio: one byte a stereo frame.
    const std::uint64_t bytesPerSecond = std::uint64_t(rate) * std::uint64_t(state_.Channels) / 2;
    // At 44100 Hz stereo the stream has 44100 bytes a second, which is 352 kbps after truncation.
    state_.Kbps = int(bytesPerSecond * 8 / 1000);
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Calling aptcreate... "));
    if (!aptx_.Prepare(*codec)) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Error starting wave out"));
        logMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) The decoder gave no state for ") + r.File);
        failStart(r.File);
        return;
    }
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Finished aptcreate. "));
    // Header lengths count blocks of 256 bytes. The widening comes before the product, so a large
    // block count can't overflow 32 bits.
    const std::uint64_t headerBytes = std::uint64_t(r.LengthBlocks) * 256;
    std::string error;
    if (!aptx_.Open(r.File.toStdString(), r.AudioOffset, headerBytes, error)) {
        logDebugMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Could Not open the File: ") + r.File);
        logMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) ") + r.File + QStringLiteral(": ") +
               QString::fromStdString(error));
        failStart(r.File);
        return;
    }
    state_.FileHandle = aptx_.FileHandle();
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Reading buffers..."));
    // Frames of a play: the header's length (or the file's, when shorter) less what the decoder
    // holds back at the start.
    const std::int64_t fileBytes = aptx_.FileBytes();
    // A negative file size means that it isn't known; the header's length then stands alone.
    const std::uint64_t playBytes =
        fileBytes >= 0 ? std::min<std::uint64_t>(headerBytes, std::uint64_t(fileBytes)) : headerBytes;
    // One coded byte is one stereo frame, so bytes turn into frames without a division. The count
    // is cut to a multiple of 4 (1003 becomes 1000), and a count no larger than the latency gives
    // 0, because the unsigned subtraction would wrap.
    const auto framesOf = [](std::uint64_t bytes) {
        bytes -= bytes % 4;
        return bytes > kAptxLatencyFrames ? bytes - kAptxLatencyFrames : 0;
    };
    playRate_ = rate;
    playFrames_ = framesOf(playBytes);
    if (playFrames_ == 0) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) The cart has no audio to play: ") + r.File);
        failStart(r.File);
        return;
    }
    // The aux mark is a point of the cart's own time line, which the decoding keeps.
    eomFrame_ = r.AuxBlocks > 0 ? std::uint64_t(r.AuxBlocks) * 256 : framesOf(headerBytes);
    // The shown length comes from the header and includes the frames the decoder holds back: 10000
    // blocks are 2560000 bytes, at 44100 bytes a second 58049 ms.
    const std::int64_t lengthMs = std::int64_t(headerBytes * 1000 / bytesPerSecond);
    // Zero stands for a cart without an aux mark; startOutput then shows the full length in its
    // place.
    const std::int64_t auxMs = r.AuxBlocks > 0 ? std::int64_t(eomFrame_ * 1000 / std::uint64_t(rate)) : 0;
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Building Wave Header..."));
    audio::pcmBuildWaveHeader(state_.WaveFormat, 16, state_.Channels, rate);
    // The ring buffer is fed by its buffer-load event alone.
    ring_.SetInput(nullptr);
    // Without an input the ring buffer has no reader to take a format from, so it gets the one
    // built just above. That must be filled in before the output starts.
    ring_.SetPWaveFormat(&state_.WaveFormat);
    out_.SetCallBackMode(audio::cmThread);
    startOutput(r, QStringLiteral("APT-X"), lengthMs, auxMs);
}

void TPlayer::fileReaderStart(const TPlayRequest& r) {
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - Switching into MP2/PCM... "));
    if (ring_.GetInput() != &dsp_)
        ring_.SetInput(&dsp_); // an apt-X play left the ring buffer without its input
    const QString type = r.Encoding == encPCM ? QStringLiteral("PCM") : QStringLiteral("MP2");
    display_.TypeCaption = type;
    display_.CartCaption = fCartNameFromPath(r.File);
    state_.Channels = r.Channels == 2 ? 2 : 1;
    display_.Stereo = state_.Channels == 2;
    displayChanged();
    // Every coding that is neither apt-X nor PCM goes to the MPEG reader.
    if (r.Encoding == encPCM)
        setupPcm(r, type);
    else
        setupMpeg(r, type);
}

// Sets up a raw 16-bit play between a start and an end frame. The play frames are bounded by both
// header and file, while the shown length follows the header. False means that failStart has
// already sent the refusal, so the caller must not send another.
bool TPlayer::setupPcm(const TPlayRequest& r, const QString& type) {
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - (") + type + QStringLiteral(")  Getting Sample Rate... "));
    state_.SampleRate = r.SampleRate;
    logDebugMsg(QStringLiteral("[ PlayAudioNew ] - (") + type +
                QStringLiteral(")  Building raw file info... "));
    out_.SetCallBackMode(audio::cmThread);
    pcmReader_.SetEnabled(true);
    // Needed at each PCM start: an earlier MPEG play leaves the DSP with the MPEG reader or, after
    // its stop, with no input at all.
    dsp_.SetInput(&pcmReader_);
    const int channels = state_.Channels;
    const int rate = state_.SampleRate;
    audio::PWAVEIOCB block;
    if (audio::wioBuildFileInfoFromRAW(block, r.File.toStdString(), r.AudioOffset, 16, channels, rate) !=
            audio::WIOERR_NOERROR ||
        !block) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - (") + type +
               QStringLiteral(") Unable to read the audio of ") + r.File);
        failStart(r.File);
        return false;
    }
    // Read before the move on the next line, which leaves block empty.
    const std::uint64_t fileFrames = block->dwDataSamples;
    pcmReader_.Wave().SetPWaveIOCB(std::move(block));
    const std::uint32_t align = std::uint32_t(2 * channels);
    // A frame is 4 bytes in stereo and 2 in mono, so 10000 blocks hold 640000 stereo or 1280000
    // mono frames.
    const std::uint64_t headerFrames = std::uint64_t(r.LengthBlocks) * 256 / align;
    // A file longer than its header plays the header's length; a shorter one ends at its end.
    const std::uint64_t end = std::min(headerFrames, fileFrames);
    std::uint64_t trim = 0;
    if (host_.Settings().SilenceTrim && end > 0) {
        const std::int64_t startMs = fSilenceTrimStartMs(r.File, r.AudioOffset, channels, rate, end);
        if (startMs >= 0) {
            // Back from milliseconds to frames, rounded down: 4 ms at 44100 Hz is frame 176.
            trim = std::uint64_t(startMs) * std::uint64_t(rate) / 1000;
            logMsg(QStringLiteral("[ PlayAudioNew ] - PCM File Start Trim : New Start Found at  [ ") +
                   num(startMs) + QStringLiteral(" ms ]!"));
        }
    }
    // Refuses an empty cart and one whose trim would swallow the whole play. Past this point trim
    // is below end, and end is at most headerFrames, so none of the unsigned differences below can
    // wrap.
    if (r.LengthBlocks == 0 || end <= trim) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - (") + type +
               QStringLiteral(") The cart has no audio to play: ") + r.File);
        failStart(r.File);
        return false;
    }
    audio::TMMWave& wave = pcmReader_.Wave();
    // The unit comes first, since the positions that follow are given in frames.
    wave.SetTimeFormat(audio::tfSample);
    wave.SetEndPos(std::int64_t(end));
    wave.SetStartPos(std::int64_t(trim));
    wave.SetPosition(0);
    audio::pcmBuildWaveHeader(state_.WaveFormat, 16, channels, rate);

    playRate_ = rate;
    playFrames_ = end - trim;
    const std::uint64_t auxFrames = std::uint64_t(r.AuxBlocks) * 256 / align;
    // The silence trim shortens the play and its end of message alike.
    eomFrame_ = r.AuxBlocks > 0 ? (auxFrames > trim ? auxFrames - trim : 0) : headerFrames - trim;
    // Taken from the header less the trim, even when the file is shorter. The output then runs out
    // before the mark, and an end of message still unsent goes out with the closing lines.
    const std::int64_t lengthMs = std::int64_t((headerFrames - trim) * 1000 / std::uint64_t(rate));
    const std::int64_t auxMs = r.AuxBlocks > 0 ? std::int64_t(eomFrame_ * 1000 / std::uint64_t(rate)) : 0;
    // Gives the DSP the frame size and the length of the play. It has to come before the output
    // starts asking for data.
    dsp_.SetPlay(encPCM, align, playFrames_);
    startOutput(r, type, lengthMs, auxMs);
    return true;
}

// Sets up an MPEG play. Rate and format come from the stream itself, while the length comes from
// the header's blocks at the stream's bit rate. As in setupPcm, false means that the refusal has
// gone out.
bool TPlayer::setupMpeg(const TPlayRequest& r, const QString& type) {
    state_.SampleRate = r.SampleRate;
    out_.SetCallBackMode(audio::cmWindow);
    try {
        // The first stream's players take a new MPEG reader for every MPEG start; the others
        // keep theirs and its settings from play to play.
        if (!mpegReader_ || stream_ == 0)
            RenewMpegReader();
        // RenewMpegReader logs its failure but doesn't throw; this turns a missing reader into the
        // same path as any other failure of the set-up.
        if (!mpegReader_)
            throw audio::EMMMpegError("Unable to load MMMPEG32.DLL");
        // The DSP is taken off the reader while the reader is emptied and given another file, and
        // joined again only when that has succeeded.
        if (dsp_.GetInput() == mpegReader_.get())
            dsp_.SetInput(nullptr);
        mpegReader_->FreeMpeg();
        mpegReader_->SetEnabled(true);
        mpegReader_->SetFileOffset(std::int32_t(r.AudioOffset), 0);
        mpegReader_->SetFileName(r.File.toStdString());
        dsp_.SetInput(mpegReader_.get());
    } catch (const std::exception& e) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - Exception caught while freeing mpeg! "));
        logMsg(QStringLiteral("[ PlayAudioNew ] - ") + QString::fromUtf8(e.what()));
        failStart(r.File);
        return false;
    }
    // An empty reader counts as 0 kbps and so falls to the range check below. That check also
    // guarantees a divisor above zero for the time formulas.
    const int kbps = mpegReader_->GetEmpty() ? 0 : mpegReader_->GetBitrate();
    if (kbps < 64 || kbps > 384) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - Unsupported Bit Rate detected [ ") + num(kbps) +
               QStringLiteral(" kbps ]!"));
        failStart(r.File);
        return false;
    }
    const audio::WAVEFORMATEX* f = mpegReader_->GetPWaveFormat();
    const int rate = mpegReader_->GetSampleRate();
    if (!f || rate <= 0 || r.LengthBlocks == 0) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - (") + type +
               QStringLiteral(") The cart has no audio to play: ") + r.File);
        failStart(r.File);
        return false;
    }
    state_.WaveFormat = *f;
    mpegKbps_ = kbps;
    // The play time of the header's blocks at the stream's bit rate, in frames of the real rate.
    const auto framesOf = [&](std::uint32_t blocks) {
        // A block of 256 bytes is 2048 bits. At 256 kbps and 44100 Hz, 10000 blocks are 20480000
        // bits, or 80 seconds, or 3528000 frames.
        return std::uint64_t(blocks) * 2048 * std::uint64_t(rate) / (std::uint64_t(kbps) * 1000);
    };
    playRate_ = rate;
    playFrames_ = framesOf(r.LengthBlocks);
    eomFrame_ = r.AuxBlocks > 0 ? framesOf(r.AuxBlocks) : playFrames_;
    // Kilobits a second are bits a millisecond, so the same 10000 blocks at 256 kbps give 80000 ms
    // directly.
    const std::int64_t lengthMs = std::int64_t(r.LengthBlocks) * 2048 / kbps;
    const std::int64_t auxMs = r.AuxBlocks > 0 ? std::int64_t(r.AuxBlocks) * 2048 / kbps : 0;
    if (playFrames_ == 0) {
        logMsg(QStringLiteral("[ PlayAudioNew ] - (") + type +
               QStringLiteral(") The cart has no audio to play: ") + r.File);
        failStart(r.File);
        return false;
    }
    dsp_.SetPlay(encMPEG, f->nBlockAlign, playFrames_);
    startOutput(r, type, lengthMs, auxMs);
    return true;
}

// The common end of the three set-ups. It needs playRate_ above zero and eomFrame_,
// state_.WaveFormat and the chain already in place.
void TPlayer::startOutput(const TPlayRequest& r, const QString& type, std::int64_t lengthMs,
                          std::int64_t auxMs) {
    const QString prefix = QStringLiteral("[ PlayAudioNew ] - (") + type + QStringLiteral(") ");
    // The length and aux texts must be ready before the output starts, because waveOutOpen puts
    // them into the play reply while Start is still running.
    state_.LengthText = fMinSecText(lengthMs);
    logDebugMsg(prefix + QStringLiteral("Calculating play time..."));
    const QString actualTime = fHourMinSecText(lengthMs);
    // Rounded down, for the texts and the log; the timer below gets its own value, rounded up.
    const std::int64_t eomMs = std::int64_t(eomFrame_ * 1000 / std::uint64_t(playRate_));
    eomIntervalMs_ = eomMs;
    logDebugMsg(prefix + QStringLiteral("Calculating Aux Time..."));
    state_.AuxText = auxMs > 0 ? fMinSecText(eomMs) : state_.LengthText;
    const QString auxTime = fHourMinSecText(auxMs);
    logDebugMsg(prefix + QStringLiteral("Enabling stream info timer..."));
    owner_.pUpdateStatusTimer();
    logDebugMsg(prefix + QStringLiteral("Enabling EOM timer..."));
    eomEnabled_ = true;
    state_.Decoding.store(true);
    // Frames in one 2048-byte output buffer: 512 for 16-bit stereo, 1024 for mono. The lower
    // bounds keep out a division by zero and a period of no frames. checkEom and WatchdogTick
    // measure with it.
    periodFrames_ =
        std::max<std::uint32_t>(1, 2048 / std::max<std::uint32_t>(state_.WaveFormat.nBlockAlign, 1));
    logDebugMsg(prefix + QStringLiteral("Trying to start WaveOut..."));
    bool started = false;
    QString error;
    // The output can fail by returning false or by throwing; both end in the same branch below,
    // with the text kept in error.
    try {
        started = out_.Start();
        if (!started)
            error = QString::fromStdString(out_.GetErrorText());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!started) {
        if (state_.Encoding == encAptX)
            logMsg(QStringLiteral("[ PlayAudioNew ] - (APT-X) Error starting wave out"));
        logMsg(prefix + QStringLiteral("Error starting audio Exception [ ") + error + QStringLiteral(" ]"));
        if (replySent_) {
            // The clients were told that it plays: it ends as a play, with its closing lines.
            starting_ = false;
            WaveOutStop();
        } else {
            failStart(r.File);
        }
        return;
    }
    // From here on the played-frame count is taken as this play's. Until then checkEom and
    // firstFrameHanded return at once.
    outputStarted_ = true;
    // Rounded up, so that the timer doesn't fire before the mark: frame 1000 at 44100 Hz is 22.7
    // ms and arms 23.
    armEom(std::int64_t((eomFrame_ * 1000 + std::uint64_t(playRate_) - 1) / std::uint64_t(playRate_)));
    logMsg(QStringLiteral("[ PlayAudioNew ] - EOMTimer Status:(TRUE) EOMTimer Interval:") +
           num(eomMs / 1000) + QStringLiteral(" seconds"));
    logMsg(fCartInfoText(QStringLiteral("PlayAudio"), fCartNameFromPath(r.File), fKubDayText(r.StartDay),
                         fKubDayText(r.EndDay), actualTime, auxTime));
    owner_.PumpNeeded();
    // The memory the process no longer uses goes back to the system at each start; that takes
    // a few milliseconds, so it comes once the output plays, not before.
    if (malloc_trim(0))
        logDebugMsg(QStringLiteral("[ PlayAudioNew ]- Reset Working Memory."));
}

// Ends a start that the clients haven't heard of: closes what was opened, resets the player and
// answers with an E05 refusal instead of EB and EE. Its callers still have starting_ set, so
// closing the output here doesn't run the stop handler's closing lines.
void TPlayer::failStart(const QString& path) {
    disarmEom();
    eomEnabled_ = false;
    if (out_.IsOpen()) {
        try {
            out_.Close();
        } catch (...) {
        }
    }
    aptx_.Close(); // once the output is closed: nothing reads the file any more
    state_.FileHandle = -1;
    clearDisplay();
    state_.Decoding.store(false);
    age_.Active = false;
    owner_.pUpdateStatusTimer();
    const QString cart = fCartNameFromPath(path);
    const QString payload = QStringLiteral("SP") + cart + QStringLiteral("E05 ") + num(stream_);
    if (host_.SendLine(fRefusalLine(cart, QStringLiteral("E05"), stream_)))
        logMsg(QStringLiteral("[ PlayAudioNew ]- Sending: ") + payload);
    else
        logMsg(QStringLiteral("[ PlayAudioNew ]- ERROR Sending: ") + payload);
    state_.Free = true;
    state_.EomSent = false;
    playFrames_ = 0;
    outputStarted_ = false;
}

// ---- the output's events

void TPlayer::waveOutOpen() {
    // Runs when the output opens, which is when the clients learn that the cart plays. The player
    // counts as busy from here until failStart or WaveOutStop frees it.
    state_.Free = false;
    const QString name = fWaveOutName(number_) + QStringLiteral("Open");
    logDebugMsg(QStringLiteral("[ ") + name + QStringLiteral(" ] - trying to send play message to Corvane."));
    const QString description = fCleanDescription(description_);
    const QString line =
        fPlayReplyLine(age_.CartName, state_.LengthText, stream_, state_.AuxText, description);
    const bool ok = host_.SendLine(line);
    // Set even when the line could not be sent: from this point a failure ends as a play, through
    // WaveOutStop, and not as a refusal.
    replySent_ = true;
    const QString parts =
        age_.CartName + QStringLiteral("000") + state_.LengthText + QLatin1Char(' ') + num(stream_);
    const QString full = parts + QLatin1Char('[') + state_.AuxText + QStringLiteral("] [] [") + description +
                         QStringLiteral("] []");
    // The player's number decides where the reply is logged and how fully: player 23 writes the
    // short form to the main log, while a successful send elsewhere goes to the debug log with all
    // its parts.
    if (number_ <= 3) {
        if (ok)
            logDebugMsg(QStringLiteral("[ ") + name + QStringLiteral("  ] SP") + full);
    } else if (number_ == 23) {
        logMsg(QStringLiteral("[ ") + name +
               (ok ? QStringLiteral("  ] - SP") : QStringLiteral("  ] - ERROR SP")) + parts);
    } else if (ok) {
        logDebugMsg(QStringLiteral("[ ") + name + QStringLiteral("  ] - SP") + full);
    } else {
        logMsg(QStringLiteral("[ ") + name + QStringLiteral("  ] - ERROR SP") + full);
    }
}

void TPlayer::waveOutClose() {
    logDebugMsg(QStringLiteral("[ ") + fWaveOutName(number_) + QStringLiteral("Close ]- Waveout Closed."));
}

// ---- end of message

void TPlayer::armEom(std::int64_t ms) {
    // QTimer takes an int, so the time is limited to that range; a time already past becomes 0 and
    // fires on the next turn of the event loop. Starting a running timer restarts it, so there is
    // one deadline at a time.
    eomTimer_.start(int(std::clamp<std::int64_t>(ms, 0, INT32_MAX)));
}

void TPlayer::disarmEom() {
    eomTimer_.stop();
}

void TPlayer::firstFrameHanded(std::int64_t handedNs) {
    // The end of message is due its interval after the first frame went to the device; the
    // timer started with the output, a moment before.
    if (!eomEnabled_ || state_.EomSent || !outputStarted_)
        return;
    // handedNs must come from the same steady clock, or the difference below means nothing.
    const std::int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    const std::int64_t dueNs = handedNs + std::int64_t(eomFrame_ * 1000000000 / std::uint64_t(playRate_));
    // Rounded to the nearest millisecond. For a mark 10 seconds in and an event handled 3 ms after
    // the hand-over, 9997 ms remain. With nothing left, checkEom is asked at once.
    const std::int64_t leftMs = (dueNs - nowNs + 500000) / 1000000;
    if (leftMs > 0)
        armEom(leftMs);
    else
        checkEom(true);
}

void TPlayer::eomTimerTimer() {
    checkEom(true);
}

// Sends the end of message once a play. Pump calls it without a tick and gets through only when
// the played count has reached the mark; a timer tick may also pass a little short of it.
void TPlayer::checkEom(bool timerTick) {
    if (!eomEnabled_ || state_.EomSent || !age_.Active || !outputStarted_)
        return;
    const std::uint64_t played = out_.GetPlayedFrames();
    if (played < eomFrame_) {
        // The output counts what it played each time its thread comes round (once a buffer, or
        // every few milliseconds while the device drains), so near the mark the timer's time is
        // the better clock. Further off, the output fell behind: wait for it.
        const std::uint64_t slack = eomFrame_ - played;
        // One output buffer plus 25 ms. For 16-bit stereo at 44100 Hz that is 512 + 1102 = 1614
        // frames, about 37 ms.
        const std::uint64_t tolerance = periodFrames_ + std::uint64_t(playRate_) * 25 / 1000;
        if (!timerTick)
            return;
        if (slack > tolerance) {
            // Waits for as long as the missing frames take to play: 4410 frames at 44100 Hz are
            // 100 ms. The minimum of 1 keeps a rounded-down zero from firing again at once.
            armEom(std::max<std::int64_t>(1, std::int64_t(slack * 1000 / std::uint64_t(playRate_))));
            return;
        }
    }
    const QString name = fEomTimerName(number_) + QStringLiteral("Timer");
    const QString what = age_.CartName + QLatin1Char(' ') + num(stream_);
    if (host_.SendLine(fEbLine(age_.CartName, stream_)))
        logMsg(QStringLiteral("[ ") + name + QStringLiteral(" ] - Sending EB: ") + what);
    else
        logMsg(QStringLiteral("[ ") + name + QStringLiteral(" ] - ERROR Sending EB: ") + what);
    // Set whether or not the line got through, so it isn't tried again; SendEBEEClosingMessage
    // gets this flag and then leaves out its own EB.
    state_.EomSent = true;
    eomEnabled_ = false;
    disarmEom();
    if (host_.Settings().StoreNextToPlay)
        host_.IncrementMultiCutCartPointer(folder_ + age_.CartName);
}

// ---- the end of a play

void TPlayer::SendEBEEClosingMessage(bool eomSent, const StreamAge& age, int stream) {
    // Sends the closing lines in a fixed order: SH when a halt is in progress, EB if the play
    // hadn't reached its mark, and EE in every case.
    const QString prefix = QStringLiteral("[ SendEBEEClosingMessage ] - ");
    const QString seconds = num(eomIntervalMs_ / 1000) + QStringLiteral(" seconds");
    const QString n = num(stream);
    const QString& cart = age.CartName;
    logMsg(prefix +
           (eomEnabled_ ? QStringLiteral("Checking EOMTimer... Status:(TRUE) EOMTimer Interval:")
                        : QStringLiteral("Checking EOMTimer... Status:(FALSE) EOMTimer Interval:")) +
           seconds);
    // Asked once and kept, so the SH line and the decision about the cart pointer below rest on
    // the same answer.
    const bool halt = host_.HaltInProgress();
    if (halt) {
        const QString sh = QStringLiteral("SH") + cart + n + QStringLiteral("000");
        if (host_.SendLine(fShLine(cart, stream)))
            logMsg(prefix + QStringLiteral("Halt Requested: ") + sh);
        else
            logMsg(prefix + QStringLiteral("Error on Halt Requested: ") + sh);
    }
    if (!eomSent) {
        if (host_.SendLine(fEbLine(cart, stream)))
            logMsg(prefix + QStringLiteral("Sending EB: ") + cart + QLatin1Char(' ') + n);
        else
            logMsg(prefix + QStringLiteral("Error Sending EB: ") + cart + QLatin1Char(' ') + n);
        eomEnabled_ = false;
        disarmEom();
        logMsg(prefix + QStringLiteral("EOMTimer is Disabled. Status:(FALSE) EOMTimer Interval:") + seconds);
        // A halted play doesn't move on to the next cut.
        if (!halt)
            host_.IncrementMultiCutCartPointer(folder_ + cart);
    }
    if (host_.SendLine(fEeLine(cart, stream)))
        logMsg(prefix + QStringLiteral("Sending EE: ") + cart + QLatin1Char(' ') + n);
    else
        logMsg(prefix + QStringLiteral("ERROR while Sending EE: ") + cart + QLatin1Char(' ') + n);
}

// The one way a play that was announced comes to its end, whether the output ran out, failed or
// was stopped by request. Calling it again is harmless to the clients: an inactive player returns
// at once, so the closing lines go out once a play.
void TPlayer::WaveOutStop() {
    if (!age_.Active)
        return;
    clearDisplay();
    // Cleared before the output is closed, since closing can run the stop handler, which comes
    // back into this method.
    age_.Active = false;
    owner_.pUpdateStatusTimer();
    const StreamAge copy = age_;
    // Needs EomSent as the play left it, so it comes before the reset further down.
    SendEBEEClosingMessage(state_.EomSent, copy, stream_);
    eomEnabled_ = false;
    disarmEom();
    const QString name = fWaveOutName(number_) + QStringLiteral("Stop");
    try {
        out_.Close();
    } catch (...) {
        logMsg(QStringLiteral("[ ") + name + QStringLiteral(" ] - Exception caught closing wave out! "));
    }
    // A changed device setting takes effect at the stop.
    const TOutputDevice configured = host_.ConfiguredDevice(stream_);
    // Compared only after the close, so the output never changes its device in the middle of a
    // play.
    if (configured.Id != out_.GetDeviceID()) {
        SelectDevice(configured);
        logMsg(QLatin1String(kDevChangedText[index_]) + QString::fromStdString(out_.GetProductName()));
    }
    if (state_.Encoding == encAptX) {
        // Reports what the last buffers left behind while the apt-X stream is still open.
        reportAptx();
        aptx_.Close();
        state_.FileHandle = -1;
    }
    state_.Decoding.store(false);
    state_.BytesRead.store(0);
    // The reader lets go of the file but is kept: players outside the first stream use it again
    // for their next MPEG play.
    if (state_.Encoding == encMPEG && mpegReader_) {
        try {
            if (dsp_.GetInput() == mpegReader_.get())
                dsp_.SetInput(nullptr);
            mpegReader_->FreeMpeg();
        } catch (...) {
        }
    }
    // The player is marked free only after the output and the readers have let go of the cart.
    state_.Free = true;
    state_.EomSent = false;
    outputStarted_ = false;
    playFrames_ = 0;
    logMsg(QStringLiteral("[ ") + name + QStringLiteral(" ]- Waveout Stopped."));
}

// A stop by request. On an idle player WaveOutStop does nothing, but the start time is still
// cleared and the line still logged.
void TPlayer::StopStream() {
    WaveOutStop();
    age_.Active = false;
    age_.StartTime = 0;
    logMsg(QStringLiteral("[ ") + fStopStreamName(stream_) + QStringLiteral(" ] - Cart: ") + age_.CartName);
}

// ---- the main thread's share

void TPlayer::Pump() {
    // Reads and clears the flag in one step, so an error arriving at the same moment is kept for
    // the next pump.
    if (mpegErrorFlag_.exchange(false, std::memory_order_acq_rel))
        logMsg(QStringLiteral("[ MpegFile") + num(number_) + QStringLiteral("Error ] - Error Detected."));
    reportAptx();
    // Without a timer tick the end of message goes out here only on the played-frame count.
    checkEom(false);
    out_.DispatchEvents();
}

// Runs when the ring buffer asks for data. Apt-X data is supplied here; for MPEG it only checks
// whether the cart's length has been played; PCM needs nothing more, as its length was given to
// the DSP.
void TPlayer::RingBufferLoad(audio::TMMWaveHdr& h, bool& more) {
    state_.WatchdogCount.store(0, std::memory_order_relaxed); // the chain is alive
    if (state_.Encoding == encAptX) {
        aptx_.Load(h, more);
        state_.BytesRead.store(std::uint32_t(aptx_.BytesRead()), std::memory_order_relaxed);
    } else if (state_.Encoding == encMPEG &&
               fMpegPlayEnded(state_.LengthBlocks, mpegKbps_, out_.GetPosition())) {
        // The output has played the header's length: what it still holds is beyond the cart.
        more = false;
        out_.Stop();
    }
}

// Turns the trouble that loading left in aptx_ into log lines. Pump calls it during the play and
// WaveOutStop once more at the end.
void TPlayer::reportAptx() {
    if (state_.Encoding != encAptX)
        return;
    const QString name = QStringLiteral("[ ") + fWaveOutName(number_) + QStringLiteral("BufferLoad ] - ");
    if (const int e = aptx_.TakeReadError())
        logMsg(name + QStringLiteral("Error reading the Apt-x file: ") +
               QString::fromLocal8Bit(std::strerror(e)));
    if (!aptxDamageLogged_ && aptx_.DroppedBytes() > 0) {
        // Once a play: a damaged cart would otherwise write a line for every buffer.
        aptxDamageLogged_ = true;
        logMsg(name + QStringLiteral("Error Decoding Apt-x and loading buffer"));
    }
}

void TPlayer::outputError() {
    logMsg(QStringLiteral("[ ") + fWaveOutName(number_) + QStringLiteral("Error ] - WaveOutError."));
    logMsg(QStringLiteral("[ ") + fWaveOutName(number_) + QStringLiteral("Error ] - ") +
           QString::fromStdString(out_.GetErrorText()));
    // A failing output stops; its stop runs the stop handler with the closing lines. (A start
    // that fails handles that itself.)
    if (!starting_ && out_.IsPlaying())
        out_.Stop();
}

// Counts ticks without progress and answers true when they exceed the limit: with a limit of 5,
// the sixth tick in a row. A request in RingBufferLoad, a played buffer or an idle player sets the
// count back to 0.
bool TPlayer::WatchdogTick(int limit) {
    if (!age_.Active) {
        state_.WatchdogCount.store(0);
        return false;
    }
    // An output that plays what it holds is alive although its chain asks for nothing (the end
    // of every play: the chain has ended, the output plays its last buffers).
    if (outputStarted_) {
        const std::uint64_t played = out_.GetPlayedFrames();
        // The mark moves only after a full buffer's worth of frames, so slow progress adds up over
        // several ticks instead of being lost.
        if (played >= watchPlayed_ + periodFrames_) {
            watchPlayed_ = played;
            state_.WatchdogCount.store(0);
            return false;
        }
    }
    return state_.WatchdogCount.fetch_add(1) + 1 > limit;
}

// Tells whether the output position has reached the header's length. For 1000 blocks at 256 kbps
// that is 8000 ms: false at 7999, true at 8000. An unknown bit rate never ends a play.
bool fMpegPlayEnded(std::uint32_t lengthBlocks, int kbps, std::int64_t positionMs) {
    if (kbps <= 0)
        return false;
    return std::int64_t(lengthBlocks) * 2048 / kbps <= positionMs;
}

bool TPlayer::NeedsPump() const {
    return out_.IsOpen();
}

void TPlayer::WatchOutput() {
    // A start in progress is left alone, because its output may rightly still be closed.
    if (age_.Active && !starting_ && out_.GetState() == audio::wosClosed)
        out_.Stop(); // acts only on a playing output; the stop handler returns the player to idle
}

// Counts down to the end of the play, not to the end of message. Before the output has started it
// gives the full length, and for an idle player 0.
std::int64_t TPlayer::TimeLeftMs() const {
    if (!age_.Active || playRate_ <= 0 || playFrames_ == 0)
        return 0;
    // Held to playFrames_, because the output may count past the end and the unsigned difference
    // below would wrap. With 441000 of 3528000 frames played at 44100 Hz, 70000 ms are left.
    const std::uint64_t played = outputStarted_ ? std::min(out_.GetPlayedFrames(), playFrames_) : 0;
    return std::int64_t((playFrames_ - played) * 1000 / std::uint64_t(playRate_));
}

} // namespace durnell::players
