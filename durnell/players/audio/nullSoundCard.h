#pragma once
// The clock-paced null output: the sound card of a machine without one (tests, CI, a headless
// demo). Each wave output on device 0 plays to the null card of its stream. A null output
// "plays" at the pace of a clock (real time times a speed factor), so positions, ends of play
// and underruns behave as on a sound card.
//
// Captures. Like a sound card that mixes its players, the card of a stream mixes everything its
// outputs play into one capture, on one time line that begins when the first output of the
// stream opens and ends when the last one closes (a session). When the environment variable
// DURNELL_CAPTURE_DIR names a folder, each session's capture is written there as a 16-bit WAV
// file "stream<n>-<nnnn>.wav" (n = stream index + 1, nnnn the first free number from 0001), in
// the format of the session's first output; other outputs are converted to it. The output
// threads only hand their buffers over through lock-free queues; the mixing runs on a worker
// thread of the card, and the file is written when the session ends (at the last close).
// Without the variable (and without SetKeepCaptures) nothing is captured.

#include "durnell/players/audio/waveTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

class TNullSoundCard {
public:
    // The clock's speed-up factor for outputs opened from now on (1 = real time). Its default is
    // the value of DURNELL_NULL_SPEED when that is a number above 0, else 1.
    static void SetSpeed(double factor);
    static double Speed();

    // Whether an output that falls behind its clock waits for its data instead of playing the
    // gap as silence: its clock holds while it is late, so a capture holds exactly what the
    // players gave, however busy the machine (tests); lateness is then no underrun. The default
    // is DURNELL_NULL_HOLD=1 in the environment, else off (the gap plays as silence, as on a
    // sound card).
    static void SetHoldWhenLate(bool hold);
    static bool HoldWhenLate();

    // Keeps each stream's last capture in memory (tests), also without a capture folder.
    static void SetKeepCaptures(bool keep);

    struct TCapture {
        WAVEFORMATEX Format;
        std::vector<std::int16_t> Samples; // interleaved
        std::uint64_t Frames = 0;
        std::string FileName; // the WAV file written, if any
        std::string Error;    // why it could not be written
    };
    // The last finished capture of the stream; false when there is none.
    static bool LastCapture(int streamIndex, TCapture& capture);
    static void ForgetCaptures();
    // Whether the stream's card is in a session (an output of it is open).
    static bool SessionOpen(int streamIndex);
};

// Writes a 16-bit PCM WAV file through a temporary name renamed into place; false with a
// message on failure.
bool writeWavFile(const std::string& path, const WAVEFORMATEX& format, const std::int16_t* samples,
                  std::uint64_t frames, std::string& message);

} // namespace audio
