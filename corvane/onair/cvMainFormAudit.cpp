// The audit records that the on-air control writes through the audit report thread: played carts,
// auto-segue on and off, the program's start and stop, a voice change. Nothing is written while no
// audit thread runs.

#include "corvane/onair/cvMainForm.h"

#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/onair/onAirAudit.h"

namespace onair {

void TfrmCVMainForm::pAuditCartPlay(const QString& cart, const QString& description, std::int32_t lengthCs,
                                    std::int32_t recordId, int channel, bool noSchedule,
                                    const QString& logTime, const QString& relay) {
    if (!auditThread_)
        return;
    TCartPlayAudit play;
    play.cart = cart;
    std::int32_t invLength = -1;
    QString invDesc;
    const bool inInventory = fLookupInvCart(cart, invLength, invDesc);
    play.lengthCs = inInventory ? invLength : lengthCs;
    play.description = description.isEmpty() ? invDesc : description;
    play.recordId = recordId;
    play.channel = channel;
    play.noSchedule = noSchedule;
    play.logTime = logTime;
    play.relay = relay;
    auditThread_->AddPendingRecord(fCartPlayRecord(play, fAuditNow()));
}

void TfrmCVMainForm::pAuditAutoSegue(bool on) {
    if (auditThread_)
        auditThread_->AddPendingRecord(fAutoSegueRecord(on, ModeShortName(session_->OpMode), fAuditNow()));
}

void TfrmCVMainForm::pAuditStartStop(bool started) {
    if (auditThread_)
        auditThread_->AddPendingRecord(fStartStopRecord(started, fAuditNow()));
}

void TfrmCVMainForm::pAuditVoice(const QString& voice) {
    if (auditThread_)
        auditThread_->AddPendingRecord(fVoiceRecord(voice, fAuditNow()));
}

} // namespace onair
