#pragma once
// What the players use of the engine around them: the reply sender, the event log, the halt in
// progress, the settings they read, the rotation of multi-cut carts, the output devices, the
// apt-X codec and the window that shows them. The engine's shell implements it; the players know
// nothing of its servers or widgets. Every call is made on the engine's main thread.

#include <QString>

#include <string>

namespace durnell::players {

struct TAptxCodec;

// The settings the players read at a start and at a stop.
struct TPlayerSettings {
    int MasterDACGain = 0;       // dB
    bool SilenceTrim = false;    // skip the silence at the start of a PCM cart
    bool StoreNextToPlay = true; // multi-cut carts rotate through their cuts
};

// An output device as a wave output opens it: its number (-1 the system's default output, 0 the
// null output, from 1 the devices of the settings' list), the name opened, the product name.
struct TOutputDevice {
    int Id = -1;
    std::string OpenName = "default";
    std::string ProductName;
};

class TPlayersHost {
public:
    virtual ~TPlayersHost() = default;

    // Sends one complete line to every client; false when a client did not take it.
    virtual bool SendLine(const QString& line) = 0;
    virtual void LogMsg(const QString& text) = 0;
    virtual void LogDebugMsg(const QString& text) = 0;
    // True while a halt command stops the players of a stream.
    virtual bool HaltInProgress() const = 0;
    virtual TPlayerSettings Settings() const = 0;
    // Advances the rotation of the multi-cut cart whose cut this is (folder + cut name).
    virtual void IncrementMultiCutCartPointer(const QString& cutPath) = 0;
    // The device that the stream's setting names now.
    virtual TOutputDevice ConfiguredDevice(int stream) const = 0;
    // A player's display (cart, type, mode, meters) changed.
    virtual void DisplayChanged(int /*index*/) {}
    // The apt-X codec library's entry points; null when it was not loaded.
    virtual const TAptxCodec* AptxCodec() const { return nullptr; }
};

} // namespace durnell::players
