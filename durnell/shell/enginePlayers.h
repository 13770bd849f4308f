#pragma once
// What the engine's shell calls of its nine players (three streams of three): the halts of the
// halt command, the stop items of the window's stream menus, the start of a play, the free and
// active flags, the wave outputs' devices, the watchdog and the audio-kind marker of player 1.
// Streams are 0, 1, 2; a player's place within its stream is 1, 2, 3; its number is 1-3, 11-13
// or 21-23. Everything here is called on the engine's main thread.

#include <QString>

#include <array>
#include <cstdint>

namespace durnell {

constexpr int kPlayersPerStream = 3;
constexpr int kPlayerCount = 9;

// 1, 2, 3 for stream 0; 11, 12, 13 for stream 1; 21, 22, 23 for stream 2.
inline int fPlayerNumber(int stream, int place) {
    return stream * 10 + place;
}

class TEnginePlayers {
public:
    virtual ~TEnginePlayers() = default;

    // A halt of the stream: stops the earliest started of its active players, which sends its
    // closing lines before this returns. A stream without an active player is not changed.
    virtual void HaltStream(int stream) = 0;
    // Stops one player (the window's stream menus).
    virtual void StopStream(int stream, int place) = 0;
    // Starts the player on the file; the caller has set up the play.
    virtual void PlayStream(int stream, int place, const QString& fileName) = 0;
    virtual bool IsFree(int stream, int place) const = 0;
    virtual bool IsActive(int stream, int place) const = 0;

    // The wave output of a player: its device number (-1: the default output), the product
    // name of that device, and whether the output is open.
    virtual void SetOutputDevice(int stream, int place, int device) = 0;
    virtual int OutputDevice(int stream, int place) const = 0;
    virtual QString OutputProductName(int stream, int place) const = 0;
    virtual bool IsOutputOpen(int stream, int place) const = 0;

    // The stream watchdog: running or not, and its interval value.
    virtual void SetWatchdog(bool enabled, int interval) = 0;
    // The byte of player 1's state that start-up sets to 2 before the codec library is loaded.
    virtual void SetPlayer1AudioKind(std::uint8_t kind) = 0;
};

// The product name of a wave device number as the system lists it: -1 the default output, 0
// and up the devices in number order; empty for a number the system does not have.
QString fWaveDeviceProductName(int device);

// The players until they are built: nothing plays, every player is free, halts and stops find
// nothing to stop. Devices and the watchdog's settings are kept, so that what the shell sets and
// logs can be seen.
class TNoPlayers : public TEnginePlayers {
public:
    void HaltStream(int) override {}
    void StopStream(int, int) override {}
    void PlayStream(int, int, const QString&) override {}
    bool IsFree(int, int) const override { return true; }
    bool IsActive(int, int) const override { return false; }
    void SetOutputDevice(int stream, int place, int device) override;
    int OutputDevice(int stream, int place) const override;
    QString OutputProductName(int stream, int place) const override;
    bool IsOutputOpen(int, int) const override { return false; }
    void SetWatchdog(bool enabled, int interval) override {
        watchdogEnabled_ = enabled;
        watchdogInterval_ = interval;
    }
    void SetPlayer1AudioKind(std::uint8_t kind) override { player1AudioKind_ = kind; }

    bool WatchdogEnabled() const { return watchdogEnabled_; }
    int WatchdogInterval() const { return watchdogInterval_; }
    std::uint8_t Player1AudioKind() const { return player1AudioKind_; }

private:
    static int index(int stream, int place) { return stream * kPlayersPerStream + place - 1; }
    std::array<int, kPlayerCount> devices_{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool watchdogEnabled_ = false;
    int watchdogInterval_ = 0;
    std::uint8_t player1AudioKind_ = 0;
};

} // namespace durnell
