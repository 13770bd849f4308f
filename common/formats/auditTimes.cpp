/*
 * Turns the local clock into the universal times that audit records carry. The zone bias is the
 * common step: it is added to a local time to reach universal time. fNewAuditRecord reads no clock
 * but stamps a record from the TAuditNow it is given, so records made from one moment share their
 * times.
 */
#include "common/formats/auditTimes.h"

#include "common/formats/pvRiboAudit.h"
#include "platform/clock.h"

#include <QTimeZone>

namespace formats {

std::int32_t fTimeZoneBiasSeconds(platform::TDateTime local) {
    const QDateTime dt = platform::toQDateTime(local);
    // offsetFromUtc is positive east of Greenwich, hence the minus: at UTC+1 the bias is -3600 and
    // 13:00 local gives 12:00 universal.
    return -QTimeZone::systemTimeZone().offsetFromUtc(dt);
}

TAuditNow fAuditNow() {
    TAuditNow n;
    n.local = platform::Now();
    n.ticks = platform::GetTickCount();
    const double utc = n.local + double(fTimeZoneBiasSeconds(n.local)) / platform::SecsPerDay;
    n.utcSeconds = std::int32_t(fDateTimeToUnix(utc));
    return n;
}

platform::TDateTime fGetUTCNow() {
    const platform::TDateTime local = platform::Now();
    return local + double(fTimeZoneBiasSeconds(local)) / platform::SecsPerDay;
}

TPendingAuditRec fNewAuditRecord(std::uint16_t kind, const TAuditNow& now) {
    TPendingAuditRec p;
    TRiboAuditRec& r = p.Rec;
    r.EventTime = now.utcSeconds;
    r.Kind = kind;
    r.SchedTime = 0;
    r.Length = 0;
    r.Status = asOk;
    r.Code = 0;
    r.RecordID = 0;
    r.QueuedTime = now.local;
    r.QueuedTick = now.ticks;
    r.EndTick = now.ticks;
    r.PlayResult = prNone;
    r.Active = 1;
    p.Ready = 1;
    p.Written = 0;
    return p;
}

std::int32_t fLocalTimeToUnixUTC(const QString& hhmmss) {
    if (hhmmss.isEmpty())
        return 0;
    int seconds = -1;
    bool okH = false, okM = false, okS = false;
    if (hhmmss.size() == 7 && hhmmss[4] == ':') {
        const int h = hhmmss.left(2).toInt(&okH), m = hhmmss.mid(2, 2).toInt(&okM),
                  s = hhmmss.mid(5, 2).toInt(&okS);
        if (okH && okM && okS && h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60)
            seconds = h * 3600 + m * 60 + s;
    }
    const platform::TDateTime today = platform::Date();
    const std::int64_t midnight = fDateTimeToUnix(today);
    // "0130:15" reads as 5415 seconds; with a bias of -3600 the result is 1815 seconds after the
    // midnight value.
    return std::int32_t(midnight + seconds + fTimeZoneBiasSeconds(platform::Now()));
}

} // namespace formats
