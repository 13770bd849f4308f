/*
 * Builds the audit record of a log change and fills record titles and artists from the music
 * table. Both jobs read fixed columns of a record's body, and what a column holds depends on the
 * type letter, so the letter is tested before a range is read. fLogChangeAuditRecord leaves the
 * log alone and returns its record to the caller, while fMusicLookup changes the log in place and
 * moves the caller's table to other rows.
 */
#include "corvane/logedit/logUpkeep.h"

#include "common/database/dbTable.h"
#include "common/formats/logItemDesc.h"

namespace logedit {

using formats::TpvRiboGenLog;
using formats::TRiboLogRec;

namespace {

QChar letterOf(const TRiboLogRec& rec) {
    return QChar::fromLatin1(rec.LineType).toUpper();
}

bool isPlayCartDirective(const TRiboLogRec& rec) {
    return letterOf(rec) == 'D' && rec.bodyField(1, 2).toUpper() == QLatin1String("PC");
}

} // namespace

QString fLogChangeCart(const TRiboLogRec& rec) {
    if (letterOf(rec) == 'C')
        return rec.bodyField(4, 7);
    if (isPlayCartDirective(rec))
        return rec.bodyField(8, 11);
    return QString();
}

formats::TPendingAuditRec fLogChangeAuditRecord(int kind, const QString& text, const TRiboLogRec& rec,
                                                std::int32_t invLengthCs, const formats::TAuditNow& now) {
    formats::TPendingAuditRec p = formats::fNewAuditRecord(formats::akLogChngd, now);
    formats::TRiboAuditRec& r = p.Rec;
    r.Status = std::uint16_t(kind);
    // A splice concerns no single record, so only the text is used and rec is not read; for the
    // other kinds it is the text that is ignored.
    if (kind == lcSpliced) {
        r.setDesc("Log Splice Time: " + text);
        r.RecordID = 0;
    } else {
        const QChar letter = letterOf(rec);
        QString type;
        QString time;
        if (letter == 'B') {
            type = QStringLiteral("Blank Line");
        } else if (letter == 'C') {
            type = QStringLiteral("Cart");
            // A cart carries the last part of its time in body columns 1-3, where directives,
            // notes and program titles get a fixed ":00". Blank lines and unknown letters leave
            // the time empty.
            time = rec.logTimeText() + rec.bodyField(1, 3);
        } else if (letter == 'D') {
            type = QStringLiteral("Directive");
            time = rec.logTimeText() + QStringLiteral(":00");
        } else if (letter == 'L') {
            type = QStringLiteral("LogNote");
            time = rec.logTimeText() + QStringLiteral(":00");
        } else if (letter == 'P') {
            type = QStringLiteral("Program Title");
            time = rec.logTimeText() + QStringLiteral(":00");
        }
        r.SchedTime = formats::fLocalTimeToUnixUTC(time);
        const QString cart = fLogChangeCart(rec);
        if (!cart.isEmpty()) {
            r.setCart(cart);
            r.Length = invLengthCs;
        }
        r.setDesc(formats::fGetLogItemDesc(rec).left(25));
        r.setElemType(type);
        // IDs below 1 give no record number text, though the RecordID field is filled either way.
        if (rec.RecordID >= 1)
            r.setRecNo(QString::number(rec.RecordID));
        r.RecordID = std::uint32_t(rec.RecordID);
    }
    return p;
}

bool fMusicLookup(database::TDbTable& music, formats::TRiboLogArray& log, int start, int stationID,
                  bool single, bool copyDescToTitle, QString& reason) {
    if (!music.Active() && !music.Open()) {
        reason = QStringLiteral("Music lookup aborted. Unable to open the music table.");
        return false;
    }
    if (music.IsEmpty()) {
        reason = QStringLiteral("Music lookup aborted. There are no records in the database.");
        return false;
    }
    // The steps that can end the lookup come before the first record is written. The index name is
    // kept so that the caller's order can be put back after the loop; a table already on CartIdx,
    // in any letter case, is not switched.
    const QString oldIndex = music.IndexName();
    const bool swap = oldIndex.compare(QLatin1String("CartIdx"), Qt::CaseInsensitive) != 0;
    if (swap && !music.SetIndexName(QStringLiteral("CartIdx"))) {
        reason = "Music lookup aborted. " + music.LastError().text;
        return false;
    }
    const int count = int(log.size());
    // A start outside the log does nothing in single mode: with 10 records and start 12, last is 9
    // and the loop never runs. Without single, a negative start is taken as 0.
    const int last = single ? std::min(start, count - 1) : count - 1;
    for (int i = std::max(start, 0); i <= last; ++i) {
        TRiboLogRec& rec = log[size_t(i)];
        const char letter = rec.LineType;
        if (letter == 'C' || letter == 'c') {
            // The key is the cart number followed by the station ID, looked up through CartIdx,
            // which is why that index has to be active here. On a hit the table stands on the row
            // that AsString reads.
            if (music.FindKey({rec.bodyField(4, 7), stationID})) {
                rec.setTitleText(music.AsString(QStringLiteral("Title")).left(formats::TRiboLogRec::TextMax));
                rec.setArtistText(
                    music.AsString(QStringLiteral("Artist")).left(formats::TRiboLogRec::TextMax));
            } else if (copyDescToTitle) {
                rec.setTitleText(rec.bodyField(8, 31));
            } else {
                rec.setTitleText(QString());
            }
        } else if (!copyDescToTitle) {
            rec.setTitleText(QString());
        } else if (letter == 'D') {
            switch (TpvRiboGenLog::fGetDirectiveType(rec)) {
            case formats::dtExecFunction:
                rec.setTitleText(rec.bodyField(27, 56));
                break;
            case formats::dtLoadWindow:
            case formats::dtLoadPlay:
            case formats::dtLoadRequired:
            case formats::dtLoadOptional:
            case formats::dtPlayCart:
                // The text stops at column 55 because fCalcStopSetLength stores a load directive's
                // total from column 56 on; reading further would put its first digit into the
                // title.
                rec.setTitleText(rec.bodyField(27, 55));
                break;
            default:
                break;
            }
        } else if (letter == 'L' || letter == 'l') {
            rec.setTitleText(rec.bodyField(1, 24));
        } else if (letter == 'P' || letter == 'p') {
            rec.setTitleText(rec.bodyField(1, 31));
        }
    }
    if (swap)
        music.SetIndexName(oldIndex);
    return true;
}

} // namespace logedit
