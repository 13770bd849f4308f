#pragma once
// The file to play for a play command: an ordinary cart is its own file once it exists and is a
// valid Kub file; a multi-cut master (a header that lists cut numbers, no audio of its own) is
// resolved to one of its cuts, the files beside it named cart + "-" + two-digit cut number. With
// StoreNextToPlay on the cuts are played in rotation, kept in the multi-cut store; with it off
// the cut the master's header names plays.
//
// File names are looked up without regard to case when the exact name is missing. Runs on the
// engine's main thread; the store's own lock guards every use of the store.

#include "durnell/shell/MultiCutCart.h"
#include "durnell/shell/Tarnfuncs.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace durnell {

class TMultiCutStore;

// Header fields of a multi-cut master.
namespace kubmaster {
constexpr int CurrentCut = 132; // signed byte: the index of its current cut
constexpr int Cuts = 133;       // 98 signed bytes: the cut numbers in rotation order
constexpr int CutCount = 98;
constexpr int Marker = 252;             // 32-bit kind marker of versions 1.2 and 1.3
constexpr int MarkerExt14 = 256 + 1788; // where version 1.4 headers keep it: offset 1788 of the extension
constexpr std::uint32_t MasterMarker = 0xDADADADA;
constexpr std::uint32_t SingleMarker = 0xFE7F808F;
} // namespace kubmaster

// Error codes of GetFileToPlay.
enum TFileToPlayError : int { ftpNone = 0, ftpNoSuchCart = 1, ftpInvalid = 2 };

class TFileToPlay {
public:
    explicit TFileToPlay(TMultiCutStore& store) : store_(store) {}

    // The settings in force (the engine's copy of StoreNextToPlay, EnforceCartDates).
    bool StoreNextToPlay = true;
    bool EnforceCartDates = false;
    // Today as a day number (days since 30 December 1899); the engine's clock by default.
    std::function<int()> Today;

    // The file to play for the cart file's path, or empty with the error set (1 no such cart,
    // 2 invalid); the error is left as it was on success.
    QString GetFileToPlay(const QString& path, int& error);

    // The path as it exists (found without regard to case), or the path itself.
    static QString fResolve(const QString& path);
    static bool CheckForAudioFile(const QString& path);
    // Today lies within the header's start and end days (both ends count).
    bool CheckCartDate(const TKubMainHeader& header) const;
    // The kind marker of a header block: offset 252, or for a version 1.4 header whose main
    // header carries none, the extension's.
    static std::uint32_t fKindMarker(const TKubHeaderBlock& block);

    // The first playable cut from the cart's current cut on (its pointer left on it), or empty.
    QString GetValidMultiCut(MultiCutCart& cart);
    // Empties the cart's cut list and fills it with the header's cuts whose files exist; their
    // paths in the same order.
    QStringList fBuildCutList(const TKubMainHeader& header, const QString& path, MultiCutCart& cart);

private:
    int today() const;
    static qint64 fileAge(const QString& path);

    TMultiCutStore& store_;
};

} // namespace durnell
