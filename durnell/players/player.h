#pragma once
// One of the engine's nine players: its number, its chain (reader, processing, ring buffer,
// volume, wave output, level meter) and its state, and the handlers of one play: the start
// (PlayAudioNew), the output's open event (the "SP" reply), the end-of-message timer (the "EB"
// line), the stop handler with the closing lines ("SH", "EB", "EE"), the ring buffer's
// buffer-load event (apt-X decoding, the end of an MPEG play at its header's length, the sign of
// life for the watchdog), the output's errors, and the time left that the status line reports.
//
// Every method runs on the engine's main thread. The chain is pulled on the wave output's own
// thread; the output's reports reach the main thread through Pump(), so a play's stop is always
// handled here, once: a halt, an output error or the watchdog that meets the natural end of the
// same play finds it stopped (its play record no longer active) and sends nothing more, and a
// stop asked for by one play never reaches the next (each start clears what its output and
// watchdog count held).
//
// The timing of a play follows the cart's real sample rate and, once the output runs, the frames
// it has actually played: the end of message is due at the frame of the aux mark (or the end),
// counted from the first frame the output plays.

#include "durnell/players/aptxPlay.h"
#include "durnell/players/playerStages.h"
#include "durnell/players/playerTypes.h"
#include "durnell/players/playersHost.h"

#include "durnell/players/audio/MMMpeg.h"
#include "durnell/players/audio/MMRingBuffer.h"
#include "durnell/players/audio/MMVolume.h"
#include "durnell/players/audio/MMWaveFile.h"
#include "durnell/players/audio/MMWaveOut.h"

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

namespace durnell::players {

class TPlayers;

// What the window shows of a player.
struct TPlayerDisplay {
    QString CartCaption; // the cart LED
    QString TypeCaption; // "PCM", "MP2" or empty
    bool Stereo = false; // the mode LED
    bool MetersEnabled = true;
};

class TPlayer {
public:
    TPlayer(TPlayers& owner, int index);
    ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    int Index() const { return index_; }
    int Number() const { return number_; }
    int Stream() const { return stream_; }
    int Place() const { return place_; }

    PlayerState& State() { return state_; }
    const PlayerState& State() const { return state_; }
    StreamAge& Age() { return age_; }
    const StreamAge& Age() const { return age_; }
    // The folder of the current play (with its trailing "/").
    const QString& Folder() const { return folder_; }
    void SetFolder(const QString& folder) { folder_ = folder; }

    // The start of one play (the play record is set and the player reserved). A start that fails
    // replies "E05" at once and leaves the player free.
    void PlayAudioNew(const TPlayRequest& request);
    // The stop handler: runs once per play (the output's stop, a stop or a halt).
    void WaveOutStop();
    // A stop of this player: the stop handler, then the play record cleared and logged.
    void StopStream();

    // The main thread's share of a play: the end-of-message check and the output's reports.
    // True while the player still needs it.
    void Pump();
    bool NeedsPump() const;
    // The output watch: an active player whose output reports closed is asked to stop.
    void WatchOutput();
    // One watchdog tick: true when the player is active, its chain has asked for no data and
    // its output has played nothing since more than `limit` ticks (it is then to be stopped).
    bool WatchdogTick(int limit);

    // The time left of the current play in milliseconds (0 when idle).
    std::int64_t TimeLeftMs() const;
    // The frames of the current play, its end-of-message frame and its sample rate.
    std::uint64_t PlayFrames() const { return playFrames_; }
    std::uint64_t EomFrame() const { return eomFrame_; }
    int PlayRate() const { return playRate_; }

    const TPlayerDisplay& Display() const { return display_; }
    void TakePeaks(int& left, int& right) { meter_.TakePeaks(left, right); }
    void SetMetersEnabled(bool on);

    // The wave output's device (applied at once while the output is closed).
    void SelectDevice(const TOutputDevice& device);
    int DeviceId() const { return out_.GetDeviceID(); }
    std::string ProductName() const { return out_.GetProductName(); }
    bool IsOutputOpen() const { return out_.IsOpen(); }
    // A new MPEG reader for this player (a stream 0 player makes one for each MPEG start).
    void RenewMpegReader();

    audio::TMMWaveOut& Output() { return out_; }
    audio::TMMVolume& Volume() { return vol_; }

private:
    void fileReaderStart(const TPlayRequest& r);
    void aptxStart(const TPlayRequest& r);
    bool setupPcm(const TPlayRequest& r, const QString& type);
    bool setupMpeg(const TPlayRequest& r, const QString& type);
    void startOutput(const TPlayRequest& r, const QString& type, std::int64_t lengthMs, std::int64_t auxMs);
    // Replies "E05" for the file, logs it and leaves the player idle and free.
    void failStart(const QString& path);
    void clearDisplay();
    void displayChanged();
    void waveOutOpen();
    void waveOutClose();
    void eomTimerTimer();
    void firstFrameHanded(std::int64_t handedNs);
    void checkEom(bool timerTick);
    void armEom(std::int64_t ms);
    void disarmEom();
    void SendEBEEClosingMessage(bool eomSent, const StreamAge& age, int stream);
    void logMsg(const QString& text);
    void logDebugMsg(const QString& text);
    void mpegError(); // on the pulling thread: flags the error for the main thread
    // Ring1BufferLoad ... Ring23BufferLoad, on the pulling thread.
    void RingBufferLoad(audio::TMMWaveHdr& header, bool& moreBuffers);
    void reportAptx(); // the apt-X decoding's reports, on the main thread
    void outputError();

    TPlayers& owner_;
    TPlayersHost& host_;
    const int index_, number_, stream_, place_;
    PlayerState state_;
    StreamAge age_;
    QString folder_;
    TPlayerDisplay display_;
    QString description_;

    audio::TMMWaveFile pcmReader_;
    std::unique_ptr<audio::TMMMPEGFile> mpegReader_;
    TPlayerProcessing dsp_;
    audio::TMMRingBuffer ring_;
    audio::TMMVolume vol_;
    audio::TMMWaveOut out_;
    TPlayerMeter meter_;
    TAptxPlay aptx_;

    QTimer eomTimer_;
    bool eomEnabled_ = false;        // the end-of-message timer runs for this play
    std::int64_t eomIntervalMs_ = 0; // its interval as the start computed it
    std::uint64_t eomFrame_ = 0;
    std::uint64_t playFrames_ = 0;
    std::uint32_t periodFrames_ = 512;
    int playRate_ = 0;
    bool outputStarted_ = false;
    bool replySent_ = false; // the "SP" of this play went out
    bool starting_ = false;
    std::atomic<bool> mpegErrorFlag_{false};
    // What the pulling thread reads of the play besides its state's coding (written by the start
    // while the output stops).
    int mpegKbps_ = 0;
    std::uint64_t watchPlayed_ = 0; // the output's frames at the watchdog's last sign of life
    bool aptxDamageLogged_ = false;
};

// Whether an MPEG play has reached the end its header gives: the header's length in 256-byte
// blocks at the stream's bit rate (kbit/s), against the output's position in milliseconds.
bool fMpegPlayEnded(std::uint32_t lengthBlocks, int kbps, std::int64_t positionMs);

// The silence trim's new start of a Kub PCM file (16-bit samples, most significant byte first,
// from offset on, its first `frames` frames) in milliseconds: the file is read 256 bytes at a time
// and the start is the end of the chunk in which a sample's magnitude first rises above 1,
// counted at 4 bytes a frame whatever the channel count (so sound in the fourth chunk of a
// 44100 Hz cart starts it at 1024 / 176400 s, 5 ms). -1 without sound (or when the file cannot be
// read).
std::int64_t fSilenceTrimStartMs(const QString& path, std::uint32_t offset, int channels, int rate,
                                 std::uint64_t frames);

} // namespace durnell::players
