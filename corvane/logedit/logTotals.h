#pragma once
// The computations over a day log that feed the log views: the 24 hour totals with the estimated
// air time of every record, the total length of the carts that follow a load directive, and the
// length of one cart from the inventory. Plain functions over a log array; main thread.

#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace logedit {

// Where cart lengths come from: the inventory, when one is loaded and its lengths are in use.
struct TInvLengths {
    const formats::TRiboInvArray* inventory = nullptr;
    bool useInventoryLengths = false;
    bool inUse() const { return useInventoryLengths && inventory != nullptr; }
};

// A length field as the totals read it: trimmed, all but its last two characters the minutes,
// the last two the seconds.
enum class TLengthField { Valid, NotANumber, TooShort };
TLengthField readLengthField(const QByteArray& field, int& seconds);

// The cart's length in whole seconds from the inventory: its aux-mark length (hundredths of a
// second) rounded to the nearest second, halves to even; 0 without an inventory or when the cart
// is not in it.
int fGetInvCartLength(const formats::TRiboInvArray* inventory, const QString& cart);
int roundCentisecondsToSeconds(std::int32_t centiseconds);

// Seconds as "hh:mm:ss" (the hours not cut at 24).
QString secsToHms(int seconds);
// "hh:mm:ss" back to seconds; -1 when the text is not of that form.
int hmsToSecs(const QString& text);

// The hours of a log: the seconds of each hour 0-23.
struct THourTotals {
    std::array<int, 24> seconds{};
};

// Counts the carts (type letter C in either case) and play-cart directives by the hour of their
// log time: a change of hour writes the total of the hour left and restarts the running clock at
// the new hour; the total of an hour that appears in several runs is that of its last run. Every
// record from index 1 gets the running clock as its estimated air time. Lengths come from the
// records' length fields, or from the inventory when it is in use and knows the cart. A length
// field that cannot be split is reported in the event log with the source "pGetHourTotals".
THourTotals computeHourTotals(formats::TRiboLogArray& log, const TInvLengths& lengths);

// Sums the lengths of the carts that directly follow the load directive at the index, stores the
// five-character total in the directive's record (body columns 56-60) and gives it as
// "hh:mm:ss". False, with an empty text and nothing stored, when the directive is the log's last
// record or the index is outside the log.
bool fCalcStopSetLength(formats::TRiboLogArray& log, int index, const TInvLengths& lengths, QString& total);

// Whether the record is a load directive ("D" with the code "LR", "LS" or "LP" in either case).
bool isLoadDirective(const formats::TRiboLogRec& rec);
// Recomputes the totals of every load directive of the log; nothing without a log.
void pUpdateLoadDirectiveLengths(formats::TRiboLogArray* log, const TInvLengths& lengths);

} // namespace logedit
