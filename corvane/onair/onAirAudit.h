#pragma once
// The audit records that the on-air control hands the audit report thread: a played cart (left
// pending until the engine reports its result), auto-segue switched on or off, the program
// started or stopped, and a voice change; and the times they carry (seconds since 1970 in
// universal time).

#include "common/formats/auditTimes.h"
#include "common/formats/pvRiboAudit.h"
#include "platform/datetime.h"

#include <QString>

#include <cstdint>

namespace onair {

using formats::fAuditNow;
using formats::fGetUTCNow;
using formats::fLocalTimeToUnixUTC;
using formats::fTimeZoneBiasSeconds;
using formats::TAuditNow;

struct TCartPlayAudit {
    QString cart;
    QString description; // the inventory's when this is empty
    std::int32_t lengthCs = 0;
    std::int32_t recordId = 0;
    int channel = 0; // 0-2; any other: no channel
    bool noSchedule = false;
    QString logTime; // "hhmm:ss"
    QString relay;
};
formats::TPendingAuditRec fCartPlayRecord(const TCartPlayAudit& play, const TAuditNow& now);
// "CV A-Seg ON [" / "CV A-Seg OFF [" + the mode's short name + "]".
formats::TPendingAuditRec fAutoSegueRecord(bool on, const QString& modeShortName, const TAuditNow& now);
// "Corvane 2 Started." / "Corvane 2 Stopped.".
formats::TPendingAuditRec fStartStopRecord(bool started, const TAuditNow& now);
// "Set curVoiceNumber to " + the voice.
formats::TPendingAuditRec fVoiceRecord(const QString& voice, const TAuditNow& now);

} // namespace onair
