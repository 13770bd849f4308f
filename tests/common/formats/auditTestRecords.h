#pragma once
// Audit records as their creators queue them, for the audit tests and the killed child program.

#include "common/formats/pvRiboAudit.h"
#include "platform/clock.h"

#include <QString>

namespace audittest {

// A played cart as the main window queues it when it starts the cart on a channel ("0"-"3").
inline formats::TPendingAuditRec play(const QString& cart, char channel, std::int32_t lengthCs,
                                      std::uint32_t recordId,
                                      const QString& desc = QStringLiteral("Morning Drive ID")) {
    formats::TPendingAuditRec p;
    formats::TRiboAuditRec& r = p.Rec;
    r.EventTime = 1236420000; // 2009-03-07 10:00:00 UTC
    r.Kind = formats::akPlayCart;
    r.SchedTime = 1236419940;
    r.Length = lengthCs;
    r.Status = formats::asTxnStarted;
    r.setCart(cart);
    r.setRelay(QStringLiteral("C1"));
    r.setDesc(desc);
    r.setElemType(QStringLiteral("Cart"));
    r.setChannel(std::uint8_t(channel - '0' + 1), QStringLiteral("Deck"));
    r.setRecNo(QString::number(recordId));
    r.RecordID = recordId;
    r.QueuedTime = platform::Now();
    r.QueuedTick = platform::GetTickCount();
    r.EndTick = r.QueuedTick;
    r.PlayResult = formats::prPending;
    r.Active = 1;
    return p;
}

// A switcher event, complete when queued.
inline formats::TPendingAuditRec switcherEvent(std::uint16_t status, const QString& identity,
                                               const QString& name) {
    formats::TPendingAuditRec p;
    formats::TRiboAuditRec& r = p.Rec;
    r.EventTime = 1236420005;
    r.Kind = formats::akSwToPc;
    r.Status = status;
    r.setRelay(identity);
    r.setDesc(QStringLiteral("Action Start"));
    r.setRecNo(name);
    r.QueuedTime = platform::Now();
    r.QueuedTick = platform::GetTickCount();
    r.EndTick = r.QueuedTick;
    r.PlayResult = formats::prNone;
    r.Active = 1;
    p.Ready = 1;
    return p;
}

} // namespace audittest
