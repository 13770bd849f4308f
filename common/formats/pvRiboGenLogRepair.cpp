// The repairs of a play-log array: the time repair, the cart-run numbering and the resequencing.
#include "common/formats/pvRiboGenLog.h"

#include "common/formats/byteFields.h"

#include "platform/textcodec.h"

namespace formats {

namespace {

// Puts the times of a play-log array in order and numbers the carts that depend on them. An
// element that is not a cart sets the minute; the carts behind it take over that "hhmm" and count
// their seconds up from 01 through numberCart. fResequenceLog does this for the whole log and
// leaves the other elements' times alone, while fFixLogTimes first moves elements that are not
// later than the one before and has fFixCartRun renumber the carts behind each. Elements are
// changed in place and none is added or removed, so indexes stay valid throughout.
constexpr int kLastSecondOfDay = 86399;

QString typeLetter(const TRiboLogRec& rec) {
    return platform::fromStationText(&rec.LineType, 1);
}

// The time of a cart as its line shows it: "hhmm" and body columns 1-3 (":ss").
QByteArray cartTimeAndSequence(const TRiboLogRec& rec) {
    return QByteArray(rec.LogTime.data(), 4) + rec.bodyBytes(1, 3);
}

} // namespace

void TpvRiboGenLog::numberCart(TRiboLogRec& rec, QByteArray& base, int& sequence) {
    // Counts before writing, so with a starting sequence of 0 the first cart of a run gets second
    // 01; 00 belongs to the element that leads the run.
    ++sequence;
    if (sequence > 59) {
        // After 09:10:59 the next cart gets 09:11:00. base is changed for the caller as well, so
        // the rest of the run goes on from the new minute.
        const int next = hhmmToSecs(base.constData()) + 60;
        if (next > kLastSecondOfDay) {
            // A run that reaches the end of the day stays at 23:59:59 rather than run into an
            // hour 24 that no log can hold.
            sequence = 59;
        } else {
            base = secsToHhmm(next);
            sequence = 0;
        }
    }
    rec.setLogTime(base);
    rec.setBodyCol(2, char('0' + sequence / 10));
    rec.setBodyCol(3, char('0' + sequence % 10));
    // The length field left-padded with "0" to its five digits.
    QByteArray length = rec.bodyBytes(34, 38).trimmed();
    // "330" becomes "00330", a blank field becomes "00000", and the four-digit form "0330 " that
    // fSaveLog can write gets its five digits back.
    if (length.size() != 5) {
        length = QByteArray(5 - length.size(), '0') + length;
        rec.setBodyBytes(34, 5, length);
    }
}

int TpvRiboGenLog::fFixCartRun(TRiboLogArray& log, int index) {
    if (index < 0 || size_t(index) >= log.size())
        return -1;
    QByteArray base(log[size_t(index)].LogTime.data(), 4);
    int sequence = 0;
    int last = index;
    // Stops at the first element that is not a cart; the element at index itself is only read, as
    // the source of the minute.
    for (size_t i = size_t(index) + 1; i < log.size() && asciiUpper(log[i].LineType) == 'C'; ++i) {
        numberCart(log[i], base, sequence);
        last = int(i);
    }
    // With no cart behind index this is the element's own time. Only "hhmm" counts, so the seconds
    // of the last cart are left out.
    return hhmmToSecs(log[size_t(last)].LogTime);
}

bool TpvRiboGenLog::fResequenceLog(TRiboLogArray& log, QStringList& list) {
    list.clear();
    bool changed = false;
    // Carts that stand before any other element are numbered from midnight.
    QByteArray base("0000");
    int sequence = 0;
    for (size_t i = 1; i < log.size(); ++i) {
        TRiboLogRec& rec = log[i];
        if (asciiUpper(rec.LineType) != 'C') {
            base = QByteArray(rec.LogTime.data(), 4);
            sequence = 0;
            continue;
        }
        const TRiboLogRec before = rec;
        numberCart(rec, base, sequence);
        if (!(rec == before))
            changed = true;
        const QByteArray oldTime = cartTimeAndSequence(before), newTime = cartTimeAndSequence(rec);
        // Only a changed time is listed, whereas changed comes from comparing the records, so the
        // list can hold fewer lines than records were altered.
        if (oldTime != newTime)
            list << "Old time: " + platform::fromStationText(oldTime) +
                        " New time: " + platform::fromStationText(newTime) + " Info: " + rec.bodyText();
    }
    return changed;
}

bool TpvRiboGenLog::fFixLogTimes(TRiboLogArray& log, QStringList& report, const QString& logName) {
    report.clear();
    // Element 0 is skipped and element 1 only gives the first time to compare with, so there is
    // nothing to repair before a third element exists.
    if (log.size() < 3)
        return true;
    raiseBegin(OnLogTimeFixBegin, false, logName);
    bool result = true;
    const int count = int(log.size());
    int prev = hhmmToSecs(log[1].LogTime);
    for (int i = 2; i < count; ++i) {
        if (i % 30 == 0)
            raiseProgress(OnLogTimeFixProgress, i * 100 / count);
        TRiboLogRec& rec = log[size_t(i)];
        const char letter = asciiUpper(rec.LineType);
        if (letter != 'C') {
            // Copied, as setLogTime overwrites the field that the reports below still need.
            const auto oldLogTime = rec.LogTime;
            const int t = hhmmToSecs(oldLogTime);
            const QString oldTime = hhmmDisplay(oldLogTime);
            int runTime = -1;
            // An equal time is moved as well, because each of these elements needs a minute of its
            // own: 0910 after 0910 becomes 0911.
            if (t <= prev) {
                const int next = prev + 60;
                if (next > kLastSecondOfDay) {
                    // Once this happens, later elements end up at 23:59 as well, since none can be
                    // later than prev.
                    rec.setLogTime("2359");
                    report << QStringLiteral(
                                  "Old time: %1 New time would be invalid! Set to 23:59 Type: %2 Info: %3")
                                  .arg(oldTime, typeLetter(rec), rec.bodyText());
                    result = false;
                } else {
                    rec.setLogTime(secsToHhmm(next));
                    report << "Old time: " + oldTime + " New time: " + hhmmDisplay(rec.LogTime) +
                                  " Type: " + typeLetter(rec) + " Info: " + rec.bodyText();
                }
                runTime = fFixCartRun(log, i);
            }
            if (letter == 'D' && asciiUpper(rec.Body[0]) == 'X' && asciiUpper(rec.Body[1]) == 'F') {
                rec.Body[0] = 'P';
                rec.Body[1] = 'V';
                report << "Fixed malformed Execute Function at " + oldTime + " Index: " + QString::number(i);
            }
            // A long run can pass its leader's minute: 60 carts behind 0911 end at 0912:00, so
            // prev becomes 0912 and a following element at 0912 moves to 0913. For an element that
            // was not moved, runTime is -1 and its own time counts.
            prev = std::max(hhmmToSecs(rec.LogTime), runTime);
        } else if (rec.bodyBytes(34, 38).contains(':')) {
            // "3:30 " goes through 210 seconds to "00330"; a length that gives no valid time
            // becomes "00000".
            rec.setBodyField(34, 5, fSecsToLengthStr(fLengthStrToSecs(rec.bodyField(34, 38))));
            report << "Record " + QString::asprintf("%5d", i) + " " +
                          platform::fromStationText(rec.LogTime.data(), 2) + ":" +
                          platform::fromStationText(rec.LogTime.data() + 2, 2) + rec.bodyField(1, 3) +
                          " had malformed cart length field. Corrected.";
        }
    }
    raiseEnd(OnLogTimeFixEnd, result);
    return result;
}

} // namespace formats
