/*
 * Carries a play command from the cart's name to a started player or a refusal. Run picks one of
 * two searches: playCommand tries the main audio folder and then the alternate one, while
 * folderCommand starts from the folder the client gave, or the main one if it gave none. Both end
 * in commonPart, which checks the file that will really be played, looks for a free player and
 * starts it. Failed checks are logged and answered through refuse. Log texts and replies use the
 * cart name stripped of control characters, while the lookups use it as received.
 */
#include "durnell/shell/playRoad.h"

#include "durnell/players/playerTexts.h"
#include "durnell/shell/TY2.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlays.h"
#include "durnell/shell/textHelpers.h"
#include "platform/clock.h"

#include <QDir>
#include <QFileInfo>

namespace durnell {

namespace {
const QString kPrefix = QStringLiteral("[ DurnellMessagePumpMessage ]- ");
const QString kTightPrefix = QStringLiteral("[ DurnellMessagePumpMessage ]-");
} // namespace

// A folder that does not exist has no canonical path, so it is made absolute from the current
// directory and cleaned as text only: "x\a\..\b" becomes the current directory plus "/x/b/".
// Callers append file names directly, which is why the closing "/" is required.
QString fCanonicalFolder(const QString& folder) {
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString canonical = QFileInfo(f).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir::current().absoluteFilePath(f));
    if (!canonical.endsWith(QLatin1Char('/')))
        canonical += QLatin1Char('/');
    return canonical;
}

TPlayRoad::TPlayRoad(TY2& window, TdmSerial& serial, TEnginePlays& players)
    : window_(window), serial_(serial), players_(players) {}

// Built anew for each use, so the settings and the clock are those in effect at that moment.
TFileToPlay TPlayRoad::fileToPlay() {
    TFileToPlay f(window_.multiCutStore());
    f.StoreNextToPlay = window_.StoreNextToPlayInEffect();
    f.EnforceCartDates = window_.iniValues().EnforceCartDates;
    f.Today = Today;
    return f;
}

bool TPlayRoad::checkDates(const QString& fileName) {
    TFileToPlay f = fileToPlay();
    return f.CheckCartDate(fReadKubHeader(TFileToPlay::fResolve(fileName)));
}

QString TPlayRoad::lookupText(TLookup status) {
    switch (status) {
    case lkNotFound:
        return QStringLiteral(".kub File Not Found");
    case lkNotValid:
        return QStringLiteral(".kub File not Valid or Corrupt");
    case lkDateConflict:
        return QStringLiteral(".kub Date Conflict");
    default:
        return QString();
    }
}

QString TPlayRoad::refusalCode(TLookup status) {
    switch (status) {
    case lkNotValid:
        return QStringLiteral("E98");
    case lkDateConflict:
        return QStringLiteral("E99");
    default:
        return QStringLiteral("E05");
    }
}

// On return, file is filled only with lkFound; a date conflict clears it again. The dates are
// those found through the requested name, not through the chosen cut in file, which commonPart
// checks later.
TPlayRoad::TLookup TPlayRoad::lookup(const QString& fileName, bool dateCheck, QString& file) {
    int error = ftpNone;
    TFileToPlay f = fileToPlay();
    file = f.GetFileToPlay(fileName, error);
    if (file.isEmpty())
        return error == ftpInvalid ? lkNotValid : lkNotFound;
    if (dateCheck && window_.iniValues().EnforceCartDates && !checkDates(fileName)) {
        file.clear();
        return lkDateConflict;
    }
    return lkFound;
}

// The reply goes out first, and its result decides the log line. Cart "1234" with code "E05" on
// stream 1 logs "Sending: SP1234E05 1", or "ERROR Sending: SP1234E05 1" when the send fails. The
// variant changes only the wording of the log, not the reply.
void TPlayRoad::refuse(const QString& cart, const QString& code, int stream, Variant v) {
    const QString payload = QStringLiteral("SP") + cart + code + QLatin1Char(' ') + QString::number(stream);
    const QString sending = (v.busy ? QStringLiteral("Busy Sending") : QStringLiteral("Sending")) +
                            (v.colon ? QStringLiteral(": ") : QStringLiteral(" "));
    if (serial_.pSendMsg(players::fRefusalLine(cart, code, stream)))
        pLogMsg(kPrefix + sending + payload);
    else
        pLogMsg((v.tightError ? kTightPrefix : kPrefix) + QStringLiteral("ERROR ") + sending + payload);
}

void TPlayRoad::Run(const TPlayCommand& c) {
    if (c.letter == QLatin1Char('A'))
        folderCommand(c);
    else
        playCommand(c);
}

void TPlayRoad::playCommand(const TPlayCommand& c) {
    const int n = c.stream;
    const QString& cart = c.cart;
    const QString main = window_.AudioPath();
    const QString alt = window_.AlternateAudioPath();
    // 2, 3. A cart text that could name a path is a cart that does not exist.
    QString f1, f2;
    // A cart text that is not allowed never reaches the file system.
    const TLookup s1 = c.cartAllowed ? lookup(main + cart + QStringLiteral(".kub"), true, f1) : lkNotFound;
    // Stays lkNotTried when the main folder has the cart or no alternate folder is set; the steps
    // below tell that apart from a failed search.
    TLookup s2 = lkNotTried;
    // 4.
    if (!alt.isEmpty() && (f1.isEmpty() || s1 != lkFound))
        s2 = c.cartAllowed ? lookup(alt + cart + QStringLiteral(".kub"), true, f2) : lkNotFound;
    // 5.
    const QString shown = fStripControlChars(cart);
    // The main folder's failure is logged even when the alternate folder then supplies the cart.
    if (s1 != lkFound)
        pLogMsg(kPrefix + QStringLiteral("CheckForAudioFile on Main Folder Failed for ") + main + shown +
                lookupText(s1));
    if (s2 != lkFound && s2 != lkNotTried)
        pLogMsg(kPrefix + QStringLiteral("CheckForAudioFile on Alt Folder Failed for ") + alt + shown +
                lookupText(s2));
    // 6.
    if (s1 != lkFound) {
        if (s2 == lkNotTried) {
            Variant v;
            v.tightError = s1 == lkDateConflict;
            refuse(shown, refusalCode(s1), n, v);
            return;
        }
        if (s2 != lkFound) {
            Variant v;
            // A date conflict in the main folder outranks the result of the alternate one: main
            // out of date and alternate not found gives "E99", not "E05". Otherwise the alternate
            // folder's result decides.
            const QString code = s1 == lkDateConflict ? QStringLiteral("E99") : refusalCode(s2);
            v.tightError = code == QLatin1String("E99");
            refuse(shown, code, n, v);
            return;
        }
    }
    // 7.
    if (s1 != lkFound && s2 == lkFound)
        commonPart(c, alt, f2);
    else
        commonPart(c, main, f1);
}

// Dates are left out of the lookups here, so that a cart outside its dates can be told from a
// missing one and sent on to the alternate folder. The file found there has its dates checked in
// commonPart.
void TPlayRoad::folderCommand(const TPlayCommand& c) {
    const int n = c.stream;
    const QString& cart = c.cart;
    const QString shown = fStripControlChars(cart);
    const QString folder = c.hasFolder ? fCanonicalFolder(c.folder) : window_.AudioPath();
    const QString alt = window_.AlternateAudioPath();
    QString file;
    QString d = folder;
    const QString given = folder + shown + QStringLiteral(".kub");
    // 2.
    TLookup s = c.cartAllowed ? lookup(folder + cart + QStringLiteral(".kub"), false, file) : lkNotFound;
    // 3. A date failure in the given folder sends the command to the alternate folder.
    if (window_.iniValues().EnforceCartDates && !file.isEmpty() && !alt.isEmpty() &&
        !checkDates(folder + cart + QStringLiteral(".kub"))) {
        pLogMsg(kPrefix + QStringLiteral("CheckCartDate Failed for ") + given);
        // Treated as not found, with the file cleared, so that the next step searches the
        // alternate folder.
        s = lkNotFound;
        file.clear();
    }
    // 4.
    if (s == lkNotFound) {
        const QString other = alt + shown + QStringLiteral(".kub");
        if (file.isEmpty()) {
            pLogMsg(kPrefix + QStringLiteral("CheckForAudioFile Failed for ") + given);
            pLogMsg(kPrefix + QStringLiteral("Trying Alternate audio path ") + other + QStringLiteral("..."));
            s = c.cartAllowed ? lookup(alt + cart + QStringLiteral(".kub"), false, file) : lkNotFound;
            // The folder must follow the file, since commonPart builds its log texts and the
            // window title from it.
            d = alt;
        }
        if (s == lkNotFound) {
            pLogMsg(kPrefix + QStringLiteral("CheckForAudioFile Failed for ") + other);
            refuse(shown, QStringLiteral("E05"), n);
            return;
        }
        if (s == lkNotValid) {
            pLogMsg(kPrefix + QStringLiteral("CheckForAudioFile Failed for ") + other);
            pLogMsg(kPrefix + QStringLiteral("Invalid Kub File Found! File: ") + other);
            refuse(shown, QStringLiteral("E98"), n);
            return;
        }
    } else if (s == lkNotValid) {
        // 5.
        pLogMsg(kPrefix + QStringLiteral("CheckForAudioFile Failed for ") + given);
        pLogMsg(kPrefix + QStringLiteral("Invalid Kub File Found! File: ") + given);
        refuse(shown, QStringLiteral("E98"), n);
        return;
    }
    // 6.
    commonPart(c, d, file);
}

// Expects a file that a lookup has found. The order of the checks decides the code sent: dates
// come before coding, and coding before a free player, so an unplayable cart is refused as such
// even when all players are busy. A stream outside 0 to 2 is dropped without a reply or a log
// line.
void TPlayRoad::commonPart(const TPlayCommand& c, const QString& folder, const QString& file) {
    const int n = c.stream;
    // 8. The cart as played: for a multi-cut cart the cut that was chosen.
    const QString cart = players::fCartNameFromPath(file);
    const QString named = folder + cart + QStringLiteral(".kub");
    // 9.
    if (n < 0 || n > 2)
        return;
    // 10.
    if (window_.iniValues().EnforceCartDates && !checkDates(file)) {
        pLogMsg(kPrefix + QStringLiteral("CheckCartDate Failed for ") + named);
        // The log wording depends on the stream: stream 2 has no colon after "Sending", and stream
        // 0 has no blank before "ERROR".
        Variant v;
        v.colon = n != 2;
        v.tightError = n == 0;
        refuse(cart, QStringLiteral("E99"), n, v);
        return;
    }
    // 11. Audio that needs the apt-X decoder cannot play on any stream without it.
    const TKubMainHeader header = fReadKubHeader(file);
    if (!window_.APTXDecoder() && fGetFrameHeaderType(header) == kcAptx) {
        pLogMsg(kPrefix + QStringLiteral("APTX Compression Failed for ") + named +
                QStringLiteral(" APTX Not Available"));
        refuse(cart, QStringLiteral("E98"), n);
        return;
    }
    // The decoder plays stereo apt-X only.
    if (fGetFrameHeaderType(header) == kcAptx && !(header[kubfield::Format] & 0x80)) {
        pLogMsg(kPrefix + QStringLiteral("APTX Compression Failed for ") + named +
                QStringLiteral(" Mono APTX Not Supported"));
        refuse(cart, QStringLiteral("E98"), n);
        return;
    }
    // 12, 13.
    const QString caption = folder + fStripControlChars(c.text);
    // Places count from 1; 0 means that no player of this stream is free.
    const int place = players_.Players().FirstFreePlace(n);
    if (place == 0) {
        window_.setWindowTitle(QStringLiteral("Busy ") + caption);
        Variant v;
        v.busy = true;
        v.colon = n == 0;
        refuse(cart, QStringLiteral("E02"), n, v);
        return;
    }
    // Stream 1 with place 2 gives 12, logged as "PlayStream12". Stream 0 gives the bare place
    // number.
    const int number = n * 10 + place;
    pLogMsg(kPrefix + QStringLiteral("PlayStream") + QString::number(number) +
            (place == 1 ? QStringLiteral(" for ") : QStringLiteral("  for ")) + named);
    players_.StartPlay(n, place, cart, folder, file);
    // The first place shows as "Play ", a later one with its number, such as "Play2 ". The caption
    // carries the command's text, not the name of the chosen cut.
    window_.setWindowTitle((place == 1 ? QStringLiteral("Play ")
                                       : QStringLiteral("Play") + QString::number(place) + QLatin1Char(' ')) +
                           caption);
}

} // namespace durnell
