#pragma once
// The play road of the commands "P" (play a cart from the audio folders) and "A" (play a cart
// from a given folder): the cart's file is found in the main or the alternate audio folder
// (multi-cut carts resolved to a cut), its dates and its coding are checked, the first free
// player of the stream is started, or the command is refused with a play reply that carries the
// error code ("E02" no free player, "E05" no such cart, "E98" not a valid or playable Kub file,
// "E99" outside its dates). A started cart is answered by its player when its output opens.
//
// Runs on the engine's main thread inside the dispatcher, one command at a time.

#include "durnell/shell/engineCommand.h"
#include "durnell/shell/fileToPlay.h"

#include <QString>

#include <functional>

namespace durnell {

class TdmSerial;
class TEnginePlays;
class TY2;

class TPlayRoad {
public:
    TPlayRoad(TY2& window, TdmSerial& serial, TEnginePlays& players);

    // Runs one play command.
    void Run(const TPlayCommand& command);

    // The clock of the date checks: today as a day number (tests may set it).
    std::function<int()> Today;

    // The lookup status of one folder.
    enum TLookup { lkFound, lkNotFound, lkNotValid, lkDateConflict, lkNotTried };

private:
    struct Variant {
        bool colon = true;       // "Sending: SP" or "Sending SP"
        bool busy = false;       // "Busy Sending"
        bool tightError = false; // "-ERROR" without a blank after the prefix's hyphen
    };
    void playCommand(const TPlayCommand& c);
    void folderCommand(const TPlayCommand& c);
    // From the file found on: the checks, the player and its start.
    void commonPart(const TPlayCommand& c, const QString& folder, const QString& file);
    void refuse(const QString& cart, const QString& code, int stream, Variant variant);
    void refuse(const QString& cart, const QString& code, int stream) {
        refuse(cart, code, stream, Variant());
    }
    // The lookup of one cart file, with the date check of the road when dates are enforced.
    TLookup lookup(const QString& fileName, bool dateCheck, QString& file);
    TFileToPlay fileToPlay();
    bool checkDates(const QString& fileName);
    static QString lookupText(TLookup status);
    static QString refusalCode(TLookup status);

    TY2& window_;
    TdmSerial& serial_;
    TEnginePlays& players_;
};

// A folder named by a client: "\" read as "/", made canonical, with one trailing "/".
QString fCanonicalFolder(const QString& folder);

} // namespace durnell
