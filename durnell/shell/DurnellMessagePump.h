#pragma once
// The engine's command dispatcher: the handler of the command message that the command server
// posts to the engine's window for every client command and every notice of client activity. It
// runs the halt and information commands, hands the play commands on, and writes the notices to
// the event log. It runs on the engine's main thread, one message at a time.

#include "platform/messages.h"

#include <QString>

#include <functional>

namespace durnell {

class TdmSerial;
class TEnginePlayers;
struct TPlayCommand;
struct TWM_SERIALDATAPKT;

class TDurnellMessagePump {
public:
    TDurnellMessagePump(TdmSerial& serial, TEnginePlayers& players) : serial_(serial), players_(players) {}

    // The window's message hook: true (handled) for the command message whatever its letter,
    // false for every other message, which the window handles itself.
    bool DurnellMessagePumpMessage(const platform::PostedMessage& message);
    // One command or notice.
    void Dispatch(const TWM_SERIALDATAPKT& packet);

    // True only while a halt command stops the players of a stream.
    bool HaltInProgress() const { return haltInProgress_; }

    // The play road of "P" and "A". Until one is set, a play command is logged and not played.
    using PlayRoad = std::function<void(const TPlayCommand&)>;
    void SetPlayRoad(PlayRoad road) { playRoad_ = std::move(road); }

private:
    void pPlayCommand(const QString& text);
    void pHaltCommand(const QString& text);
    void pInfoCommand(const QString& text);
    // A field that is no number ends the command without a reply.
    void pConversionFailed(const QString& text, const QString& error);

    TdmSerial& serial_;
    TEnginePlayers& players_;
    bool haltInProgress_ = false;
    PlayRoad playRoad_;
};

} // namespace durnell
