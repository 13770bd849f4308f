/*
 * Turns the path of a requested cart into the file that is to be played, or into an error code.
 * GetFileToPlay checks the file, reads its kind marker and returns an ordinary cart as it is. For
 * a multi-cut master it builds the list of cuts that exist, or takes the rotation already stored
 * under the cart's path, and lets GetValidMultiCut pick from it. Work on a stored rotation is done
 * on a copy, which is offered back to the store with the record it came from, so that a change
 * made meanwhile is noticed. The result is checked once more for existence before it is returned.
 */
#include "durnell/shell/fileToPlay.h"

#include "durnell/shell/engineLog.h"
#include "durnell/shell/multiCutStore.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <optional>

namespace durnell {

namespace {
const QString kPrefix = QStringLiteral("[ GetFileToPlay ] - ");
const QString kValidPrefix = QStringLiteral("[ GetValidMultiCut ] - ");

void logTwice(const QString& line) {
    pLogMsg(line);
    pLogDebugMsg(line);
}
} // namespace

// An empty path stays empty, so a cut that was not found cannot turn into some existing path.
QString TFileToPlay::fResolve(const QString& path) {
    if (path.isEmpty())
        return path;
    return platform::resolvePathNoCase(path);
}

bool TFileToPlay::CheckForAudioFile(const QString& path) {
    if (path.isEmpty())
        return false;
    // A folder of that name does not count as an audio file.
    return QFileInfo(fResolve(path)).isFile();
}

int TFileToPlay::today() const {
    if (Today)
        return Today();
    // The whole part of the clock's value is the day; the fraction, which is the time of day, is
    // dropped.
    return int(std::floor(platform::Now()));
}

// A modification time in milliseconds, or -1 for a missing file. It is compared for equality with
// a rotation's date stamp, so any other time, older or newer, has the cut list rebuilt.
qint64 TFileToPlay::fileAge(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

bool TFileToPlay::CheckCartDate(const TKubMainHeader& header) const {
    // The header's day count starts 366 days after that of today(), so 366 is added to compare
    // them. A header day of 44926 becomes 45292, which is 1 January 2024.
    const int start = fHeaderWord(header, kubfield::StartDay) + 366;
    const int end = fHeaderWord(header, kubfield::EndDay) + 366;
    const int now = today();
    return !(end < now || start > now);
}

std::uint32_t TFileToPlay::fKindMarker(const TKubHeaderBlock& block) {
    TKubMainHeader main{};
    std::copy(block.begin(), block.begin() + kKubMainHeaderSize, main.begin());
    const std::uint32_t marker = fHeaderLong(main, kubmaster::Marker);
    // A known marker in the main header wins for every version; the extension is looked at only
    // when there is none.
    if (marker == kubmaster::MasterMarker || marker == kubmaster::SingleMarker)
        return marker;
    if (fCheckKubHeader(main) == kvKub14) {
        // The four bytes lie lowest first from offset 2044 of the block: 8F 80 7F FE gives
        // 0xFE7F808F, the single marker. Each byte is widened to unsigned before its shift, as a
        // shift by 24 could otherwise reach the sign bit of an int.
        const int o = kubmaster::MarkerExt14;
        return std::uint32_t(block[o]) | (std::uint32_t(block[o + 1]) << 8) |
               (std::uint32_t(block[o + 2]) << 16) | (std::uint32_t(block[o + 3]) << 24);
    }
    // An unknown marker is handed back as found, and GetFileToPlay refuses it.
    return marker;
}

QStringList TFileToPlay::fBuildCutList(const TKubMainHeader& header, const QString& path,
                                       MultiCutCart& cart) {
    cart.Clear();
    QStringList files;
    // Drops the four characters of ".kub"; the caller must have checked that ending.
    const QString base = path.left(path.size() - 4);
    for (int i = 0; i < kubmaster::CutCount; ++i) {
        // The cast keeps the sign: a byte of 255 reads as -1 and is skipped instead of becoming
        // cut 255.
        const int n = std::int8_t(header[std::size_t(kubmaster::Cuts + i)]);
        if (n < 0)
            continue; // no cut number; its file name could not be a cut's
        const QString file =
            base + QLatin1Char('-') + fCutNumberText(std::uint16_t(n)) + QStringLiteral(".kub");
        // Missing files leave no gap. With cuts 1, 2 and 3 listed and the file of cut 2 gone,
        // position 1 holds cut 3. The returned list and the cart get their entries in step, so a
        // position means the same cut in both.
        if (!CheckForAudioFile(file))
            continue;
        files.append(fResolve(file));
        cart.AddCut(std::uint16_t(n));
    }
    return files;
}

QString TFileToPlay::GetValidMultiCut(MultiCutCart& cart) {
    // The cart gives its cuts as paths without the ending, which is added before each look at the
    // disk.
    QString f = cart.GetCurrentCut();
    if (f.isEmpty()) {
        pLogDebugMsg(kValidPrefix + QStringLiteral("Null cart value no valid cuts"));
    } else {
        f += QStringLiteral(".kub");
        // Bounds the search. With a last index of 2 the loop steps on three times, then gives up
        // instead of going round for ever.
        int k = cart.GetLastIndex();
        bool ok = false;
        // Decides for the current cut. With EnforceCartDates off any date passes.
        if (CheckForAudioFile(f))
            ok = CheckCartDate(fReadKubHeader(fResolve(f))) || !EnforceCartDates;
        do {
            if (CheckForAudioFile(f) && ok && fIsValidKubFile(fResolve(f)) != kvInvalid)
                return fResolve(f);
            --k;
            // Moves the pointer in the caller's record, so when a cut is returned the record
            // already stands on it and can be stored as it is.
            f = cart.GetNextCut() + QStringLiteral(".kub");
            if (CheckForAudioFile(f)) {
                if (CheckCartDate(fReadKubHeader(fResolve(f))) || !EnforceCartDates)
                    return fResolve(f);
                ok = false;
                logTwice(kValidPrefix + QStringLiteral("MultiCutCart_Cut_Date_Not_Valid ") + f);
            }
        } while (k >= 0);
    }
    logTwice(kValidPrefix + QStringLiteral("MultiCutCart_No_Valid_Cuts ") + cart.GetCartName() +
             QStringLiteral(".kub"));
    return QString();
}

// The error is not cleared here, so callers pass it in as ftpNone; step 8 relies on that to tell a
// missing cut from an error already set.
QString TFileToPlay::GetFileToPlay(const QString& requested, int& error) {
    // 1, 2, 3.
    if (!CheckForAudioFile(requested)) {
        pLogMsg(kPrefix + QStringLiteral("No_Such_Cart ") + requested);
        error = ftpNoSuchCart;
        return QString();
    }
    const QString path = fResolve(requested);
    // This check also guarantees the four-character ending that is cut off below and in
    // fBuildCutList.
    if (!path.endsWith(QStringLiteral(".kub"), Qt::CaseInsensitive) || fIsValidKubFile(path) == kvInvalid) {
        pLogMsg(kPrefix + QStringLiteral("Invalid Kub File: ") + requested);
        error = ftpInvalid;
        return QString();
    }
    if (!QFileInfo(path).isReadable()) {
        pLogMsg(kPrefix + QStringLiteral("Error_Opening_File ") + requested);
        error = ftpInvalid;
        return QString();
    }
    const TKubHeaderBlock block = fReadKubExtBlock(path);
    TKubMainHeader header{};
    std::copy(block.begin(), block.begin() + kKubMainHeaderSize, header.begin());
    // 4.
    const std::uint32_t marker = fKindMarker(block);
    if (marker == kubmaster::SingleMarker)
        return path;
    if (marker != kubmaster::MasterMarker) {
        pLogMsg(kPrefix + QStringLiteral("Invalid file sync found for:") + requested);
        error = ftpInvalid;
        return QString();
    }
    // 5.
    const QString name = path.left(path.size() - 4);
    const TKubMainHeader days = fReadKubHeader(path);
    // The master's own file time. Saving the master changes it, which makes a stored rotation out
    // of date.
    const qint64 stamp = fileAge(path);
    const int current = std::int8_t(header[kubmaster::CurrentCut]);
    QString file;
    // Rotations are found by full path without the ending. With StoreNextToPlay off a stored one
    // is left untouched and the header's current cut is used.
    int index = store_.fFindMultiCutCart(name);
    if (index >= 0 && StoreNextToPlay) {
        // 6. A stored rotation. The record is copied out, so that the cuts' files are read and
        // the lines written without the store's lock; the copy goes back unless a rotation
        // advance (a play of the cart ending on an output thread) came in meanwhile, in which
        // case the choice is made once more from the advanced record.
        bool found = false;
        try {
            for (int attempt = 0; attempt < 2; ++attempt) {
                // The index was found in an earlier call to the store, so the place may by now be
                // empty or hold another cart. The name is therefore compared, and looked up again
                // if it differs.
                std::optional<MultiCutCart> entry = store_.RecordAt(index);
                if (!entry || entry->GetCartName() != name) {
                    index = store_.fFindMultiCutCart(name);
                    entry = index >= 0 ? store_.RecordAt(index) : std::nullopt;
                }
                found = entry && entry->GetCartName() == name;
                if (!found)
                    break;
                const MultiCutCart before = *entry;
                if (entry->GetDateStamp() == stamp) {
                    file = GetValidMultiCut(*entry);
                } else {
                    // The list is rebuilt before the pointer is set, since the pointer is a
                    // position in that list.
                    fBuildCutList(header, path, *entry);
                    entry->SetPointer(current);
                    entry->SetDateStamp(stamp);
                    file = GetValidMultiCut(*entry);
                    pLogMsg(kPrefix + QStringLiteral("MultiCutCart_Date_Refreshed for: ") + name +
                            QStringLiteral(".kub"));
                }
                if (store_.fReplaceMultiCutCart(before, *entry, attempt == 1))
                    break;
                // If the second try is refused as well, found stays false and the request ends as
                // invalid.
                found = false; // changed or gone meanwhile: looked at again
            }
        } catch (const std::exception&) {
            found = false;
        }
        if (!found) {
            pLogMsg(kPrefix + QStringLiteral("Trying to use a NULL MultiCutCart"));
            error = ftpInvalid;
            // A refused try may have left a cut's path here, and step 8 would return it despite
            // the error.
            file.clear();
        }
    } else {
        // 7. A new rotation.
        try {
            MultiCutCart cart(name, fHeaderWord(days, kubfield::StartDay),
                              fHeaderWord(days, kubfield::EndDay), stamp);
            const QStringList list = fBuildCutList(header, path, cart);
            if (current < 0) {
                error = ftpInvalid; // a header index that names no entry of the list
                return QString();
            }
            // An index past the files that exist, such as 3 with three files, gives no file and
            // ends in step 8 as no such cart.
            file = current < list.size() ? list[current] : QString();
            if (StoreNextToPlay && !cart.GetCurrentCut().isEmpty()) {
                cart.SetPointer(current);
                file = GetValidMultiCut(cart);
                // Stored with the pointer on the cut that plays, so that its end moves the
                // rotation on from there.
                if (!store_.addMultiCutCart(cart))
                    pLogMsg(kPrefix + QStringLiteral("Too many multicuts stored, array overfilled"));
                // Reached with a full store too: the cut chosen still plays, only its rotation is
                // not kept.
                store_.logMultiCutCartArray();
            }
        } catch (const std::exception&) {
            error = ftpInvalid;
            return QString();
        }
    }
    // 8.
    if (!CheckForAudioFile(file)) {
        if (error == ftpNone) {
            pLogMsg(kPrefix + QStringLiteral("No_Such_Cart ") + file);
            error = ftpNoSuchCart;
        }
        return QString();
    }
    return fResolve(file);
}

} // namespace durnell
