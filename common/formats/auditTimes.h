#pragma once
// The times that audit records carry: the moment a record is made (local date-time, universal
// time in seconds since 1970, tick count) and today's log times in universal time. Shared by the
// on-air records and the records of log changes.

#include "common/formats/pvRiboAudit.h"
#include "platform/datetime.h"

#include <QString>

#include <cstdint>

namespace formats {

// The moment a record is made: the local date-time, its universal time in seconds since 1970,
// the tick count.
struct TAuditNow {
    platform::TDateTime local = 0;
    std::int32_t utcSeconds = 0;
    std::uint32_t ticks = 0;
};
// Now, from the program's clock and the local time zone.
TAuditNow fAuditNow();

// The seconds the local time zone lies behind universal time at the local date-time (its bias).
std::int32_t fTimeZoneBiasSeconds(platform::TDateTime local);
// The current date-time in universal time.
platform::TDateTime fGetUTCNow();
// Today's local time "hhmm:ss" as seconds since 1970 in universal time: today's midnight plus
// the text's seconds plus the zone's bias; 0 for an empty text; a text that does not read counts
// -1 seconds.
std::int32_t fLocalTimeToUnixUTC(const QString& hhmmss);

// A record of the kind made at that moment, complete (ready): status OK, no times, lengths or
// record ID, no play result, active. The callers fill in what their kind carries.
TPendingAuditRec fNewAuditRecord(std::uint16_t kind, const TAuditNow& now);

} // namespace formats
