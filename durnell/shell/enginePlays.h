#pragma once
// The engine's players as the shell sees them: the nine players of durnell/players behind the
// shell's TEnginePlayers, and the services the players use of the shell (the reply sender, the
// event log, the halt flag, the settings in force, the multi-cut store, the stream devices and
// the window's player displays). Made before the engine's window, attached to it once it exists.
// Everything runs on the engine's main thread.

#include "durnell/players/aptxPlay.h"
#include "durnell/players/players.h"
#include "durnell/shell/enginePlayers.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <map>
#include <memory>

namespace durnell {

class TdmSerial;
class TY2;

class TEnginePlays : public TEnginePlayers, public players::TPlayersHost {
public:
    explicit TEnginePlays(TdmSerial& serial);
    ~TEnginePlays() override;
    TEnginePlays(const TEnginePlays&) = delete;
    TEnginePlays& operator=(const TEnginePlays&) = delete;

    // The engine's window: its settings, halt flag, store and player displays (null: none).
    void Attach(TY2* window);
    players::TPlayers& Players() { return *players_; }

    // The play road's start: the play record (cart, folder) and the start on the file.
    void StartPlay(int stream, int place, const QString& cart, const QString& folder, const QString& file);
    // What a player is told of a cart file: its header as the engine's header reader decodes it.
    static players::TPlayRequest fPlayRequest(const QString& file);

    // TEnginePlayers.
    void HaltStream(int stream) override;
    void StopStream(int stream, int place) override;
    void PlayStream(int stream, int place, const QString& fileName) override;
    bool IsFree(int stream, int place) const override;
    bool IsActive(int stream, int place) const override;
    void SetOutputDevice(int stream, int place, int device) override;
    int OutputDevice(int stream, int place) const override;
    QString OutputProductName(int stream, int place) const override;
    bool IsOutputOpen(int stream, int place) const override;
    void SetWatchdog(bool enabled, int interval) override;
    void SetPlayer1AudioKind(std::uint8_t kind) override;

    bool WatchdogEnabled() const { return players_->WatchdogEnabled(); }
    int WatchdogInterval() const { return players_->WatchdogInterval(); }

    // TPlayersHost.
    bool SendLine(const QString& line) override;
    void LogMsg(const QString& text) override;
    void LogDebugMsg(const QString& text) override;
    bool HaltInProgress() const override;
    players::TPlayerSettings Settings() const override;
    void IncrementMultiCutCartPointer(const QString& cutPath) override;
    players::TOutputDevice ConfiguredDevice(int stream) const override;
    void DisplayChanged(int index) override;
    const players::TAptxCodec* AptxCodec() const override;

private:
    // The device of a number, its names looked up once (the system's device list is slow to ask).
    players::TOutputDevice device(int id) const;
    void refreshMeters();

    TdmSerial& serial_;
    QPointer<TY2> window_;
    std::unique_ptr<players::TPlayers> players_;
    std::array<int, players::kPlayerCount> devices_{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    QTimer meters_;
    mutable players::TAptxCodec aptxCodec_;
    mutable std::map<int, players::TOutputDevice> deviceNames_;
};

} // namespace durnell
