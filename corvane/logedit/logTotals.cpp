/*
 * Works out lengths and clock times over a day log. The sums take each length from recordLength,
 * which parses the record's field with readLengthField and may then replace it with the
 * inventory's figure from fGetInvCartLength. computeHourTotals and fCalcStopSetLength both write
 * into the log they are given, the first the estimated times, the second a load directive's total.
 * Nothing is kept between calls, so a change to the log or the inventory needs a new run.
 */
#include "corvane/logedit/logTotals.h"

#include "common/eventlog/pvAppEventLog.h"
#include "platform/textcodec.h"

#include <cmath>

namespace logedit {

using formats::TRiboLogRec;

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool isCart(const TRiboLogRec& rec) {
    return upper(rec.LineType) == 'C';
}

bool isPlayCart(const TRiboLogRec& rec) {
    return rec.LineType == 'D' && upper(rec.Body[0]) == 'P' && upper(rec.Body[1]) == 'C';
}

// The record's length: its length field, replaced by the inventory's length of the cart when
// that is in use and gives at least minInventory seconds. False when the field does not count.
bool recordLength(const TRiboLogRec& rec, int index, const TInvLengths& lengths, int minInventory,
                  const QString& source, int& seconds) {
    const bool cart = isCart(rec);
    const QByteArray field = cart ? rec.bodyBytes(34, 38) : rec.bodyBytes(3, 7);
    // The field is checked before the inventory is asked, so a record with an unreadable field
    // counts nothing even when the inventory knows its cart. Only a field too short to split is
    // logged; a blank or non-numeric one is passed over silently.
    switch (readLengthField(field, seconds)) {
    case TLengthField::Valid:
        break;
    case TLengthField::NotANumber:
        return false;
    case TLengthField::TooShort:
        eventlog::pLogEvent(source,
                            "Log Record: " + QString::number(index) + " has invalid duration " +
                                platform::fromStationText(field.trimmed()),
                            eventlog::llNormal);
        return false;
    }
    if (lengths.inUse()) {
        const QString cartNo = platform::fromStationText(cart ? rec.bodyBytes(4, 7) : rec.bodyBytes(8, 11));
        const int inv = fGetInvCartLength(lengths.inventory, cartNo.toLower());
        // An unknown cart comes back as 0, and with the callers' minimum of 1 that leaves the
        // record's own length in place.
        if (inv >= minInventory)
            seconds = inv;
    }
    return true;
}

// Whole days go before the decimal point and the rest of the day after it: 129600 seconds give
// 1.5.
platform::TDateTime clockToDateTime(int seconds) {
    return double(seconds / platform::SecsPerDay) +
           double(seconds % platform::SecsPerDay) / platform::SecsPerDay;
}

} // namespace

TLengthField readLengthField(const QByteArray& field, int& seconds) {
    seconds = 0;
    const QByteArray text = field.trimmed();
    if (text.isEmpty())
        return TLengthField::NotANumber;
    for (char c : text)
        if (c < '0' || c > '9')
            return TLengthField::NotANumber;
    if (text.size() < 3)
        return TLengthField::TooShort;
    // At most 60 digits of minutes would overflow; a field holds five characters.
    if (text.size() > 9)
        return TLengthField::NotANumber;
    // The field 00230 splits into 002 and 30, giving 2 * 60 + 30 = 150. The seconds are not held
    // below 60, so 00090 gives 90. With nine digits at most the result fits an int.
    const int minutes = text.left(text.size() - 2).toInt();
    seconds = minutes * 60 + text.right(2).toInt();
    return TLengthField::Valid;
}

int roundCentisecondsToSeconds(std::int32_t centiseconds) {
    return int(std::nearbyint(double(centiseconds) / 100.0));
}

int fGetInvCartLength(const formats::TRiboInvArray* inventory, const QString& cart) {
    if (!inventory)
        return 0;
    const int i = formats::TpvRiboInventory::fFindInvCart(*inventory, cart);
    if (i < 0)
        return 0;
    return roundCentisecondsToSeconds((*inventory)[size_t(i)].AuxMark);
}

QString secsToHms(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

int hmsToSecs(const QString& text) {
    const QStringList parts = text.split(':');
    if (parts.size() != 3)
        return -1;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        // The parts must be whole numbers of 0 or more, but their ranges are not checked: 0:90:00
        // is taken as 5400.
        if (!ok || values[i] < 0)
            return -1;
    }
    return values[0] * 3600 + values[1] * 60 + values[2];
}

THourTotals computeHourTotals(formats::TRiboLogArray& log, const TInvLengths& lengths) {
    THourTotals totals;
    const QString source = QStringLiteral("pGetHourTotals");
    int hour = 0, hourSecs = 0, clock = 0;
    // A log time whose hour is not 0-23 starts a run that no line shows.
    auto writeLine = [&] {
        if (hour >= 0 && hour < 24)
            totals.seconds[size_t(hour)] = hourSecs;
    };
    for (size_t i = 1; i < log.size(); ++i) {
        TRiboLogRec& rec = log[i];
        // Other records leave the loop before their log time is read, so a note at the start of
        // hour 6 still gets the clock reached in hour 5 if no hour 6 cart came before it.
        if (!isCart(rec) && !isPlayCart(rec)) {
            rec.SchedTime = clockToDateTime(clock);
            continue;
        }
        const char hh[2] = {rec.LogTime[0], rec.LogTime[1]};
        int h = -1;
        if (hh[0] >= '0' && hh[0] <= '9' && hh[1] >= '0' && hh[1] <= '9')
            h = (hh[0] - '0') * 10 + (hh[1] - '0');
        if (h != hour) {
            writeLine();
            hour = h;
            hourSecs = 0;
            // For carts of 60 and 30 seconds in hour 5 the clock starts at 18000, the records get
            // 05:00:00 and 05:01:00, and the hour's total is 90.
            clock = h > 0 ? h * 3600 : 0;
        }
        rec.SchedTime = clockToDateTime(clock);
        int length = 0;
        if (!recordLength(rec, int(i), lengths, 1, source, length))
            continue;
        hourSecs += length;
        clock += length;
        // Only the clock wraps past midnight, 86410 becoming 10; hourSecs goes on counting for the
        // hour of the run.
        if (clock > platform::SecsPerDay)
            clock -= platform::SecsPerDay;
    }
    writeLine();
    return totals;
}

bool isLoadDirective(const TRiboLogRec& rec) {
    if (rec.LineType != 'D')
        return false;
    const char a = upper(rec.Body[0]), b = upper(rec.Body[1]);
    return a == 'L' && (b == 'R' || b == 'S' || b == 'P');
}

bool fCalcStopSetLength(formats::TRiboLogArray& log, int index, const TInvLengths& lengths, QString& total) {
    total.clear();
    if (index < 0 || size_t(index) + 1 >= log.size())
        return false;
    const QString source = QStringLiteral("Corvane 2");
    int sum = 0;
    // The first record that is not a cart ends the set, play-cart directives included. A cart
    // whose length does not count is left out of the sum without ending it.
    for (size_t i = size_t(index) + 1; i < log.size() && isCart(log[i]); ++i) {
        int length = 0;
        if (recordLength(log[i], int(i), lengths, 1, source, length))
            sum += length;
    }
    log[size_t(index)].setBodyField(56, 5, formats::TpvRiboGenLog::fSecsToLengthStr(sum));
    total = secsToHms(sum);
    return true;
}

void pUpdateLoadDirectiveLengths(formats::TRiboLogArray* log, const TInvLengths& lengths) {
    if (!log)
        return;
    QString total;
    // A load directive that is the log's last record keeps the total it already held.
    for (size_t i = 1; i < log->size(); ++i)
        if (isLoadDirective((*log)[i]))
            fCalcStopSetLength(*log, int(i), lengths, total);
}

} // namespace logedit
