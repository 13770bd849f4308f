#pragma once
// The engine's nine players and what they do together: the play road's start of a player, the
// stops and halts, the status line of the three streams every 500 ms while any player is
// active, the output watch, the watchdog, and the pump that brings the outputs' reports to the
// main thread.
//
// Everything runs on the engine's main thread; the players report to the engine through its
// TPlayersHost.

#include "durnell/players/player.h"
#include "durnell/players/playerTypes.h"
#include "durnell/players/playersHost.h"

#include <QTimer>

#include <array>
#include <memory>

namespace durnell::players {

class TPlayers {
public:
    explicit TPlayers(TPlayersHost& host);
    ~TPlayers();
    TPlayers(const TPlayers&) = delete;
    TPlayers& operator=(const TPlayers&) = delete;

    TPlayersHost& Host() { return host_; }
    TPlayer& Player(int index) { return *players_[std::size_t(index)]; }
    const TPlayer& Player(int index) const { return *players_[std::size_t(index)]; }
    TPlayer& Player(int stream, int place) { return Player(fPlayerIndex(stream, place)); }

    // The place (1, 2, 3) of the first free player of the stream, or 0 when all are busy.
    int FirstFreePlace(int stream) const;
    // The play road's share of a start: the player's play record (active, start time, place,
    // cart) and folder; the player is reserved from now on.
    void BeginPlay(int stream, int place, const QString& cart, const QString& folder, double now);
    // PlayStream1 ... PlayStream23: starts the reserved player on the cart.
    void PlayStream(int stream, int place, const TPlayRequest& request);

    // HaltStream1 ... HaltStream3: the earliest started of the stream's active players is
    // stopped (one player a halt; among equal start times the first in place order).
    void HaltStream(int stream);
    // StopStream, StopStream1, StopStream2: stops one player of stream 0, 1, 2.
    void StopStream(int stream, int place);

    // The place of the stream's most recently started active player, or 0.
    int fNewestActivePlayer(int stream) const;
    // Stream1CartInfo ... Stream3CartInfo.
    CartStatus StreamCartInfo(int stream) const;
    // The status tick: the three streams' answers in the "ST" line.
    void Timer1Timer();
    void pSendStatusMsg(const QString (&texts)[6]);
    // The status timer runs exactly while any player is active.
    void pUpdateStatusTimer();
    bool StatusTimerActive() const { return timer1_.isActive(); }
    bool AnyActive() const;

    // The output watch (every 100 ms).
    void EOFTimerTimer();
    // The watchdog: every 1000 ms while enabled, an active player whose chain has asked for no
    // data and whose output has played nothing for more than `interval` ticks is stopped.
    void SetWatchdog(bool enabled, int interval);
    bool WatchdogEnabled() const { return watchdog_.isActive(); }
    int WatchdogInterval() const { return watchdogInterval_; }
    void WatchdogTimer();
    // A player's output runs: the pump brings its reports to this thread until it closes.
    void PumpNeeded();
    // Stops every output without closing lines (the engine is ending).
    void Shutdown();

private:
    void pump();

    TPlayersHost& host_;
    std::array<std::unique_ptr<TPlayer>, kPlayerCount> players_;
    QTimer timer1_;
    QTimer pump_;
    QTimer eofTimer_;
    QTimer watchdog_;
    int watchdogInterval_ = 10;
};

} // namespace durnell::players
