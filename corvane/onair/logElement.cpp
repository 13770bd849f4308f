/*
 * Turns a fixed-column log record into what a play needs. fIsPlayable decides whether the record
 * plays, fElementFields then cuts the fields from the columns of its kind, and fLengthTextToMs
 * reads the length text that results. fCartMacroText works apart from the record: it resolves a
 * cart pattern against a given time and voice. No state is kept between calls.
 */
#include "corvane/onair/logElement.h"

#include "common/formats/pvRiboGenLog.h"

#include <QDate>

namespace onair {

using formats::TRiboLogRec;

namespace {

// Record bytes first..last (record byte 0 is the type letter, 1-4 the time, 5 body column 1).
QString bytes(const TRiboLogRec& rec, int first, int last) {
    // Body column 1 is record byte 5, hence the shift by 4: bytes 8 to 11 are columns 4 to 7, the
    // cart that fIsPlayable compares with "****".
    return rec.bodyField(first - 4, last - 4);
}

QString code12(int hour) {
    if (hour == 0 || hour == 12 || hour == 24)
        return QStringLiteral("C");
    const int h = hour > 12 ? hour - 12 : hour;
    if (h <= 9)
        return QString::number(h);
    return h == 10 ? QStringLiteral("A") : QStringLiteral("B");
}

QString code24(int hour) {
    if (hour == 0 || hour == 24)
        return QStringLiteral("0");
    if (hour <= 9)
        return QString::number(hour);
    // Hours 10 to 23 become "A" to "N".
    return QString(QChar('A' + (hour - 10)));
}

} // namespace

bool fIsPlayCartDirective(const TRiboLogRec& rec) {
    return (rec.LineType == 'D' || rec.LineType == 'd') &&
           rec.bodyField(1, 2).toUpper() == QLatin1String("PC");
}

bool fIsPlayable(const TRiboLogRec& rec) {
    if (rec.LineType == 'C')
        return rec.bodyBytes(4, 7) != "****";
    return fIsPlayCartDirective(rec);
}

TLogElementFields fElementFields(const TRiboLogRec& rec) {
    TLogElementFields f;
    // Any type letter but "C" is read with the directive's columns, so fIsPlayable should have
    // accepted the record first.
    f.directive = rec.LineType != 'C';
    const QString time = rec.logTimeText();
    if (!f.directive) {
        f.cart = bytes(rec, 8, 11);
        f.timeText = time + bytes(rec, 5, 7);
        f.description = bytes(rec, 12, 35).trimmed();
        f.relayText = bytes(rec, 47, 52).trimmed();
        f.typeCode = bytes(rec, 43, 46).trimmed();
        // "130" becomes "00130", and a blank field becomes "00000".
        f.lengthText = bytes(rec, 38, 42).trimmed().rightJustified(5, '0');
    } else {
        f.cart = bytes(rec, 12, 15);
        f.timeText = time + QStringLiteral(":00");
        f.description = bytes(rec, 31, 59).trimmed();
        f.typeCode = bytes(rec, 16, 19).trimmed();
        f.lengthText = bytes(rec, 7, 11).trimmed().rightJustified(5, '0');
    }
    f.recordId = rec.RecordID;
    return f;
}

std::int64_t fLengthTextToMs(const QString& text) {
    const QString t = text.trimmed();
    // Two digits are seconds, so at least one more is needed for the minutes. "00130" splits into
    // 001 and 30 and gives 90000; seconds above 59 are accepted.
    if (t.size() < 3)
        return -1;
    bool okMin = false, okSec = false;
    const int minutes = t.left(t.size() - 2).toInt(&okMin);
    const int seconds = t.right(2).toInt(&okSec);
    if (!okMin || !okSec || minutes < 0 || seconds < 0)
        return -1;
    return (std::int64_t(minutes) * 60 + seconds) * 1000;
}

QString fCartMacroText(const QString& cart, platform::TDateTime now, const QString& voice) {
    const platform::DateParts d = platform::DecodeDate(now);
    const platform::TimeParts t = platform::DecodeTime(now);
    const int hour = t.hour;
    // From 23:30 on this is 24, which both code functions treat as midnight: at 23:40 "^" gives
    // "B", "@" gives "C", "=" gives "N" and "+" gives "0".
    const int rounded = t.minute >= 30 ? hour + 1 : hour;
    const int weekday = QDate(d.year, d.month, d.day).dayOfWeek(); // 1 Monday ... 7 Sunday
    QString result = cart;
    result.replace('%', QString::number(weekday));
    result.replace('^', code12(hour));
    result.replace('@', code12(rounded));
    result.replace('=', code24(hour));
    result.replace('+', code24(rounded));
    // The voice goes in last, so that macro characters within it are not replaced; the codes put
    // in before are letters and digits only.
    const qsizetype at = result.indexOf(QStringLiteral("##"));
    if (at >= 0)
        result.replace(at, 2, voice);
    return result;
}

} // namespace onair
