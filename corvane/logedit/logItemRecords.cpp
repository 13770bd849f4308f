/*
 * Turns the values of the log items' dialogs into fixed-column log records and back, and works out
 * which times an item may take. Each fWrite function sets the type letter and time field, then the
 * body columns that its fRead counterpart picks apart again. For non-audio items, the previous and
 * next times found around a row become the bounds p and n, from which the refusal, the window test
 * and the range message are all derived. The functions share no state, and the log scans start at
 * index 1, so element 0 is never treated as an item.
 */
#include "corvane/logedit/logItemRecords.h"

namespace logedit {

using formats::TpvRiboGenLog;
using formats::TRiboLogArray;
using formats::TRiboLogRec;

namespace {

QString lengthText(int secs) {
    return TpvRiboGenLog::fSecsToLengthStr(secs);
}

// A length that does not convert comes back negative and is taken as 0, so it replaces the default
// length of the fields struct too.
int lengthOf(const TRiboLogRec& rec, int first, int last) {
    const int secs = TpvRiboGenLog::fLengthStrToSecs(rec.bodyField(first, last));
    return secs < 0 ? 0 : secs;
}

// Only the second within the minute is kept: 32730 (09:05:30) gives ":30". The minutes must go
// into the record's time field separately.
QString ssText(int seconds) {
    return QString::asprintf(":%02d", seconds % 60);
}

void setLetterAndTime(TRiboLogRec& rec, char letter, int time) {
    rec.LineType = letter;
    rec.setLogTime(formats::secsToHhmm(time));
}

void blankBody(TRiboLogRec& rec) {
    rec.setBodyBytes(1, TRiboLogRec::BodySize, QByteArray());
}

} // namespace

TRiboLogRec fNewItemRecord(char letter, int time, int recordId) {
    TRiboLogRec rec;
    setLetterAndTime(rec, letter, time);
    blankBody(rec);
    rec.LineEnd = {'\r', '\n'};
    rec.AiredOK = 0;
    rec.setTitleText(QString());
    rec.setArtistText(QString());
    rec.RecordID = recordId;
    return rec;
}

void fWriteBlankLine(TRiboLogRec& rec, int time) {
    setLetterAndTime(rec, 'B', time);
    blankBody(rec);
}

void fWriteLogNote(TRiboLogRec& rec, const TLogNoteFields& f) {
    setLetterAndTime(rec, 'L', f.time);
    blankBody(rec);
    rec.setBodyField(1, 24, f.note);
}

// The body is not blanked first, so an edited record keeps its columns 43 to 62. Writes give start
// and width, reads give first and last column: (32, 5) here is (32, 36) in fReadProgTitle.
void fWriteProgTitle(TRiboLogRec& rec, const TProgTitleFields& f) {
    setLetterAndTime(rec, 'P', f.time);
    rec.setBodyField(1, 31, f.title);
    rec.setBodyField(32, 5, lengthText(f.length));
    rec.setBodyField(37, 2, QString());
    rec.setBodyField(39, 4, f.typeCode);
}

void fWriteDirective(TRiboLogRec& rec, const TDirectiveFields& f) {
    setLetterAndTime(rec, 'D', f.time);
    rec.setBodyField(1, 2, f.code);
    // The field runs up to the description at column 27, but fReadDirective takes the length from
    // columns 3 to 7 only.
    rec.setBodyField(3, 24, lengthText(f.length));
    rec.setBodyField(27, 29, f.description);
}

void fWriteXFLW(TRiboLogRec& rec, const TXFLWFields& f) {
    setLetterAndTime(rec, 'D', f.time);
    // The relay is padded to at least two digits, so relay 7 gives "PV07". Longer numbers are not
    // cut here, and fReadXFLW reads up to four digits from columns 3 to 6.
    const QString head = QLatin1String(f.loadWindow ? "LW" : "PV") +
                         QString::number(f.relay).rightJustified(2, QLatin1Char('0'));
    rec.setBodyField(1, 26, head);
    rec.setBodyField(27, 29, f.description);
}

// The fields follow one another without a gap from column 1 to 61; column 62 stays as the record
// holds it.
void fWritePlayCart(TRiboLogRec& rec, const TPlayCartFields& f) {
    setLetterAndTime(rec, 'D', f.time);
    rec.setBodyField(1, 2, QStringLiteral("PC"));
    rec.setBodyField(3, 5, lengthText(f.length));
    rec.setBodyField(8, 4, f.cart.toUpper());
    rec.setBodyField(12, 4, f.typeCode);
    rec.setBodyField(16, 7, QString());
    rec.setBodyField(23, 4, f.prodCode);
    rec.setBodyField(27, 29, f.description);
    rec.setBodyField(56, 6, f.relay);
}

void fWriteSpot(TRiboLogRec& rec, const TSpotFields& f, int secondsOfMinute) {
    setLetterAndTime(rec, 'C', f.time);
    rec.setBodyField(1, 3, ssText(secondsOfMinute));
    rec.setBodyField(4, 4, f.cart.toUpper());
    rec.setBodyField(8, 26, f.description);
    rec.setBodyField(34, 5, lengthText(f.length));
    rec.setBodyField(39, 4, f.typeCode);
    rec.setBodyField(43, 6, f.custNo);
    rec.setBodyField(49, 2, f.posFlag);
    rec.setBodyField(51, 4, f.prodCode);
}

TRiboLogRec fOpenAvailRecord(int t, int recordId) {
    TRiboLogRec rec = fNewItemRecord('C', t, recordId);
    rec.setBodyField(1, 3, ssText(t));
    rec.setBodyField(4, 4, QStringLiteral("****"));
    return rec;
}

// The time t is passed twice, since the time field holds only its minute and the ":ss" columns
// need its second. The length is cut, not rounded: an aux mark of 2999 gives 29 seconds, and one
// of zero or less gives 0.
TRiboLogRec fDroppedCartRecord(const formats::TRiboInvRec& inv, int t, int recordId) {
    TRiboLogRec rec = fNewItemRecord('C', t, recordId);
    TSpotFields f;
    f.time = t;
    f.cart = inv.cartText();
    f.description = inv.descText().left(24);
    // The aux mark's centiseconds in whole seconds.
    f.length = inv.AuxMark > 0 ? inv.AuxMark / 100 : 0;
    f.typeCode = QStringLiteral("CM");
    fWriteSpot(rec, f, t);
    return rec;
}

TLogNoteFields fReadLogNote(const TRiboLogRec& rec) {
    return {fRecordMinuteSecs(rec), rec.bodyField(1, 24).trimmed()};
}

TProgTitleFields fReadProgTitle(const TRiboLogRec& rec) {
    TProgTitleFields f;
    f.time = fRecordMinuteSecs(rec);
    f.title = rec.bodyField(1, 31).trimmed();
    f.length = lengthOf(rec, 32, 36);
    f.typeCode = rec.bodyField(39, 42).trimmed();
    return f;
}

TDirectiveFields fReadDirective(const TRiboLogRec& rec) {
    TDirectiveFields f;
    f.time = fRecordMinuteSecs(rec);
    f.description = rec.bodyField(27, 55).trimmed();
    f.length = lengthOf(rec, 3, 7);
    f.code = rec.bodyField(1, 2).trimmed();
    return f;
}

// On a relay that does not convert, blank included, time, description and kind are already filled
// in while f.relay keeps its earlier value. Any code other than "LW" is taken as an execute
// function.
bool fReadXFLW(const TRiboLogRec& rec, TXFLWFields& f) {
    f.time = fRecordMinuteSecs(rec);
    f.description = rec.bodyField(27, 55).trimmed();
    f.loadWindow = rec.bodyField(1, 2).toUpper() == QLatin1String("LW");
    bool ok = false;
    const int relay = rec.bodyField(3, 6).trimmed().toInt(&ok);
    if (!ok)
        return false;
    f.relay = relay;
    return true;
}

TPlayCartFields fReadPlayCart(const TRiboLogRec& rec) {
    TPlayCartFields f;
    f.time = fRecordMinuteSecs(rec);
    f.cart = rec.bodyField(8, 11);
    f.description = rec.bodyField(27, 55).trimmed();
    f.length = lengthOf(rec, 3, 7);
    f.typeCode = rec.bodyField(12, 15).trimmed();
    f.relay = rec.bodyField(56, 61).trimmed();
    f.prodCode = rec.bodyField(23, 26).trimmed();
    return f;
}

TSpotFields fReadSpot(const TRiboLogRec& rec) {
    TSpotFields f;
    f.time = fRecordMinuteSecs(rec);
    f.cart = rec.bodyField(4, 7);
    f.description = rec.bodyField(8, 31).trimmed();
    f.length = lengthOf(rec, 34, 38);
    f.typeCode = rec.bodyField(39, 42).trimmed();
    f.custNo = rec.bodyField(43, 48).trimmed();
    f.posFlag = rec.bodyField(49, 49).trimmed();
    f.prodCode = rec.bodyField(51, 54).trimmed();
    f.modId = rec.bodyField(55, 62).trimmed();
    return f;
}

// ---- times

int fRecordMinuteSecs(const TRiboLogRec& rec) {
    return formats::hhmmToSecs(rec.LogTime);
}

bool fIsAudioItem(const TRiboLogRec& rec) {
    return rec.LineType == 'C' || rec.LineType == 'c';
}

// A cart at "0905" with ":30" gives 32700 + 30 = 32730. An unreadable time counts as 0, and
// seconds outside 0 to 59 are ignored.
int fItemSecs(const TRiboLogRec& rec) {
    int t = fRecordMinuteSecs(rec);
    if (t < 0)
        t = 0;
    if (fIsAudioItem(rec) && rec.bodyCol(1) == ':') {
        const int ss = formats::strToIntDef(rec.bodyBytes(2, 3), 0);
        if (ss >= 0 && ss < 60)
            t += ss;
    }
    return t;
}

QString fHhmmss(int secs) {
    return QString::fromLatin1(formats::secsToHhmm(secs)) + ssText(secs);
}

int fPrevItemTime(int index, const TRiboLogArray& log) {
    if (index <= 1 || log.size() < 2 || index - 1 >= int(log.size()))
        return 0;
    return fItemSecs(log[size_t(index - 1)]);
}

// With -60 for no earlier item, p + 60 is 0, which makes midnight the first free minute.
int fPrevNonAudioTime(int row, int mode, const TRiboLogArray& log) {
    const int count = int(log.size());
    if (row <= 0 || count < 2)
        return -60;
    if (mode == emAppend) {
        // When appending after the last record, its minute is the bound even if it is a cart.
        if (row == count - 1)
            return fRecordMinuteSecs(log[size_t(row)]);
        for (int i = std::min(row, count - 1); i >= 1; --i)
            if (!fIsAudioItem(log[size_t(i)]))
                return fRecordMinuteSecs(log[size_t(i)]);
        return -60;
    }
    // The row itself is left out: an insert pushes it down and an edit replaces its time.
    for (int i = std::min(row - 1, count - 1); i >= 1; --i)
        if (!fIsAudioItem(log[size_t(i)]))
            return fRecordMinuteSecs(log[size_t(i)]);
    return -60;
}

int fNextNonAudioTime(int row, int mode, const TRiboLogArray& log) {
    const int count = int(log.size());
    if (row >= count)
        return kLastSecond;
    // An insert goes in front of the row, so a non-audio item there is itself the next one. Edit
    // and append look only beyond the row.
    if (mode == emInsert && row >= 1 && !fIsAudioItem(log[size_t(row)]))
        return fRecordMinuteSecs(log[size_t(row)]);
    for (int i = std::max(row + 1, 1); i < count; ++i)
        if (!fIsAudioItem(log[size_t(i)]))
            return fRecordMinuteSecs(log[size_t(i)]);
    return kLastSecond;
}

// Nothing fits before an item at 00:00, as the bound below it would have to be earlier than
// midnight.
bool fInsertAllowed(int row, const TRiboLogArray& log) {
    return log.size() < 2 || fNextNonAudioTime(row, emInsert, log) != 0;
}

QString fTimeWindowRefusal(int p, int n, int mode, const QString& kindName) {
    // Bounds one minute apart, such as 28800 and 28860, leave no whole minute between them. The
    // last test would catch this as well, so this one must come first to give its own message; an
    // edit falls through to the last.
    if (mode != emEdit && p + 60 == n)
        return QStringLiteral(
                   "There is no no room to insert a %1 between the previous non-audio log time and "
                   "the next non-audio log time.")
            .arg(kindName);
    if (p + 60 > kLastSecond)
        return QStringLiteral(
            "A previous non-audio log item is placed at 23:59 - you cannot place an item beyond that time.");
    if (p + 60 >= n)
        return QStringLiteral(
            "Item cannot be edited because of overlapping times.  Change either the previous "
            "or next non-audio log item time to correct this problem.");
    return QString();
}

// The start value passes even outside the bounds, so an unchanged time is accepted.
bool fTimeInWindow(int t, int start, int p, int n) {
    return t == start || (p < t && t < n);
}

QString fTimeRangeMessage(int p, int n) {
    auto hhmm = [](int s) { return QString::asprintf("%02d:%02d", s / 3600, (s % 3600) / 60); };
    const int from = p == -60 ? 0 : p + 60;
    // Without a next item n is 86399, and n - 60 = 86339 would show as 23:58 although 23:59 is
    // allowed. Bounds 28800 and 32400 give 08:01 to 08:59.
    const QString to = n == kLastSecond ? QStringLiteral("23:59") : hhmm(n - 60);
    return QStringLiteral("Log Time must be in the range %1 to %2").arg(hhmm(from), to);
}

// Changes the log in place. From s = 32398 the next two carts get 08:59:59 and 09:00:00; s itself
// is not written. A lower-case 'c' ends the run, although fIsAudioItem counts it as a cart. At the
// day's end the remaining carts all share 86399.
TCartRenumber fRenumberCarts(TRiboLogArray& log, int index, int s) {
    TCartRenumber r;
    const int count = int(log.size());
    int i = std::max(index + 1, 1);
    for (; i < count && log[size_t(i)].LineType == 'C'; ++i) {
        s = fNextCartTime(s);
        TRiboLogRec& rec = log[size_t(i)];
        rec.setLogTime(formats::secsToHhmm(s));
        rec.setBodyField(1, 3, ssText(s));
    }
    r.last = s;
    if (i < count) {
        r.stoppedAt = i;
        const int t = fRecordMinuteSecs(log[size_t(i)]);
        // Reaching the minute's first second already counts: s = 32400 overruns an item at 09:00.
        // This also holds when no cart was numbered, and an unreadable time never counts as
        // overrun.
        r.overran = t >= 0 && s >= t;
    }
    return r;
}

// The test goes by Unicode category, so tabs are caught along with line breaks; empty text passes.
bool fHasControlChars(const QString& text) {
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace logedit
