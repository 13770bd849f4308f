#pragma once
// What the on-air control reads of one element of today's log: whether it plays (a cart line or a
// play-cart directive), the fields that a play takes from it (cart, time, description, relay,
// type code, length, record ID), its display description, and the cart-macro conversion that
// turns a cart pattern into the cart that plays now. Plain functions over a log record.

#include "common/formats/RiboLogRec.h"
#include "common/formats/logItemDesc.h"
#include "platform/datetime.h"

#include <QString>

#include <cstdint>

namespace onair {

// "C" (upper case only) with a cart other than "****", or "D"/"d" with the directive code "PC"
// in either case.
bool fIsPlayable(const formats::TRiboLogRec& rec);
// "D" or "d" with the code "PC" in either case.
bool fIsPlayCartDirective(const formats::TRiboLogRec& rec);

// The fields a play takes from a playable element.
struct TLogElementFields {
    bool directive = false; // a play-cart directive
    QString cart;           // four characters as they stand
    QString timeText;       // "hhmm" + ":ss" ("hhmm:00" for a directive)
    QString description;    // trimmed
    QString relayText;      // trimmed; empty for a directive
    QString typeCode;       // trimmed
    QString lengthText;     // trimmed, left-padded with "0" to five characters ("mmmss")
    std::int32_t recordId = 0;
};
TLogElementFields fElementFields(const formats::TRiboLogRec& rec);

// "mmmss" (or any length text of the log's forms) to milliseconds; -1 when it does not read.
std::int64_t fLengthTextToMs(const QString& text);

// The element's description as the on-air lines name it.
using formats::fGetLogItemDesc;

// The macro characters of a cart pattern replaced for the local time now: "%" the day of the
// week (1 Monday ... 7 Sunday), "^" and "@" the 12-hour code of the hour and of the hour rounded
// at the half hour ("C" for 0, 12 and 24, "1"-"9", "A", "B"), "=" and "+" the 24-hour codes of the
// same ("0" for 0 and 24, "1"-"9", "A"-"N"); then the first "##" becomes the voice.
QString fCartMacroText(const QString& cart, platform::TDateTime now, const QString& voice);

} // namespace onair
