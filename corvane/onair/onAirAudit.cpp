/*
 * Builds audit records for the report thread. Each builder starts from baseRecord, which stamps
 * the kind and the time passed in, and then fills in its own description and fields. Only a cart
 * play leaves here unfinished, to be completed once its result is known.
 */
#include "corvane/onair/onAirAudit.h"

#include "platform/clock.h"

namespace onair {

using formats::TPendingAuditRec;
using formats::TRiboAuditRec;

namespace {

// The fields every on-air record shares; complete (ready) unless told otherwise.
TPendingAuditRec baseRecord(std::uint16_t kind, const TAuditNow& now) {
    return formats::fNewAuditRecord(kind, now);
}

} // namespace

TPendingAuditRec fCartPlayRecord(const TCartPlayAudit& play, const TAuditNow& now) {
    TPendingAuditRec p = baseRecord(formats::akPlayCart, now);
    TRiboAuditRec& r = p.Rec;
    // An unscheduled play carries 0 instead of a converted log time.
    r.SchedTime = play.noSchedule ? 0 : fLocalTimeToUnixUTC(play.logTime);
    r.Length = play.lengthCs;
    r.Status = formats::asTxnStarted;
    r.setCart(play.cart);
    r.setRelay(play.relay);
    r.setDesc(play.description);
    // Channels are stored from 1, so 0 to 2 become 1 to 3 and 0 is left to mean no channel.
    r.setChannel(play.channel >= 0 && play.channel <= 2 ? std::uint8_t(play.channel + 1) : 0);
    // The text number is set only for ids from 1 up, while RecordID takes the value in any case;
    // the cast would turn -1 into 4294967295.
    if (play.recordId >= 1)
        r.setRecNo(QString::number(play.recordId));
    r.RecordID = std::uint32_t(play.recordId);
    // Pending until the engine reports how the play went.
    r.PlayResult = formats::prPending;
    // Overrides the ready state that baseRecord gave.
    p.Ready = 0;
    return p;
}

TPendingAuditRec fAutoSegueRecord(bool on, const QString& modeShortName, const TAuditNow& now) {
    TPendingAuditRec p = baseRecord(on ? formats::akAutoOn : formats::akAutoOff, now);
    p.Rec.setDesc((on ? QStringLiteral("CV A-Seg ON [") : QStringLiteral("CV A-Seg OFF [")) + modeShortName +
                  ']');
    return p;
}

TPendingAuditRec fStartStopRecord(bool started, const TAuditNow& now) {
    TPendingAuditRec p = baseRecord(started ? formats::akTarnBegin : formats::akTarnEnd, now);
    p.Rec.setDesc(started ? QStringLiteral("Corvane 2 Started.") : QStringLiteral("Corvane 2 Stopped."));
    return p;
}

TPendingAuditRec fVoiceRecord(const QString& voice, const TAuditNow& now) {
    TPendingAuditRec p = baseRecord(formats::akLdRelayQ, now);
    p.Rec.Code = 99;
    p.Rec.setDesc("Set curVoiceNumber to " + voice);
    p.Rec.setRecNo(QStringLiteral("curVoiceNum"));
    return p;
}

} // namespace onair
