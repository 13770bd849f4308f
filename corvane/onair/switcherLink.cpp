/*
 * Takes parsed switcher packets, reacts to them and leaves an audit trail. pHandleSwitcherData
 * sends output status lines to the audit and the status window, and each relay closure to
 * relayClosure, which applies the lock-out, looks the input up in the relay map and starts its
 * action. The map comes from pLoadRelayMap, so that has to run before closures can start anything.
 * Lock-out times and the map live in the caller's TpvSwitcherInfo; the window's services are
 * reached through the host's functions, which may be empty.
 */
#include "corvane/onair/switcherLink.h"

#include "common/database/DMNexus.h"
#include "corvane/automation/deviceMap.h"
#include "corvane/automation/pvSwitchers.h"
#include "platform/clock.h"

namespace onair {

using formats::TPendingAuditRec;

// The record is rebuilt from blank, so nothing of an earlier use survives; for another kind it is
// left untouched. Kind 12 ignores actionID, name and failed.
bool fActionEventRecord(int switcherNo, int row, int actionID, int kind, const QString& data,
                        const QString& name, bool failed, const TAuditNow& now, TPendingAuditRec& p) {
    if (kind != 9 && kind != 12)
        return false;
    p = TPendingAuditRec{};
    formats::TRiboAuditRec& r = p.Rec;
    r.EventTime = now.utcSeconds;
    r.Kind = formats::akSwToPc;
    r.QueuedTime = now.local;
    r.QueuedTick = now.ticks;
    // Queued and end tick are the same, so the record spans no time.
    r.EndTick = now.ticks;
    r.PlayResult = 0;
    r.Active = 1;
    p.Ready = 1;
    p.Written = 0;
    QString bits = data;
    bits.remove(',');
    QString code;
    if (kind == 9) {
        r.Status = failed ? formats::asIgnored : formats::asTxnStarted;
        r.setRelay(QString::number(actionID));
        r.setRecNo(name);
        // With the commas gone, the position is the input number less one: "0,0,1,0" becomes
        // "0010", the first 1 is at position 2, and the code is made for input 3. With no 1 among
        // the first 32 there is no device code, and the record becomes a plain "Action Start".
        const qsizetype p1 = bits.indexOf('1');
        if (p1 < 0 || p1 >= 32) {
            r.Kind = formats::akRelayOn;
            r.setDesc(QStringLiteral("Action Start"));
        } else {
            code = automation::RelayInputDeviceCode(switcherNo, int(p1) + 1);
        }
    } else {
        r.Status = formats::asOk;
        code = automation::OutputStatusDeviceCode(switcherNo, row, data);
    }
    // The code is split: its first character goes in as a Latin-1 byte, the rest as text.
    if (!code.isEmpty())
        r.setChannel(std::uint8_t(code[0].toLatin1()), code.mid(1));
    return true;
}

void TSwitcherLink::pAuditActionEvent(int switcherNo, int row, int actionID, int kind, const QString& data,
                                      const QString& name, bool failed) {
    // The record is built only when the audit runs and can take it; otherwise a log line is all
    // that remains of the event.
    if (!host_.hasAudit || !host_.hasAudit() || !host_.audit) {
        log(QStringLiteral("Audit data update for switcher failed. Sw#: %1 Row: %2Data: %3")
                .arg(switcherNo)
                .arg(row)
                .arg(data));
        return;
    }
    TPendingAuditRec rec;
    if (fActionEventRecord(switcherNo, row, actionID, kind, data, name, failed, fAuditNow(), rec))
        host_.audit(rec);
}

void TSwitcherLink::pHandleSwitcherData(TpvSwitcherInfo& info, const QString& t) {
    const automation::TSwitcherPacket p = automation::ParseSwitcherPacket(info.SwitcherType, t);
    switch (p.kind) {
    case automation::TSwitcherPacket::Malformed:
        log("Switcher data ignored, malformed packet: [" + t + "]");
        return;
    case automation::TSwitcherPacket::UnknownType:
        log("Unknown switcher type, COM data not processed. [" + t + "]");
        return;
    case automation::TSwitcherPacket::Ignored:
        return;
    case automation::TSwitcherPacket::StatusLine: {
        const QString states = p.States.join(',');
        // Packet rows count from 1 and the audit's from 0: row 3 is audited as 2 but shown as 3.
        pAuditActionEvent(1, p.Row - 1, 0, 12, states, QString(), false);
        if (host_.showStatusRow)
            host_.showStatusRow(p.Row, p.States);
        return;
    }
    // Only logged: no audit record and no action.
    case automation::TSwitcherPacket::SingleRelay:
        log(QStringLiteral("Single relay %1 %2").arg(p.Relays.front()).arg(p.On ? "On" : "Off"));
        return;
    case automation::TSwitcherPacket::Closures: {
        const QString states = p.States.join(',');
        for (int r : p.Relays)
            relayClosure(info, r, states);
        return;
    }
    }
}

// r counts from 1 and must lie within 1 to RelayCount, as it indexes ClosureStatus without a
// check.
void TSwitcherLink::relayClosure(TpvSwitcherInfo& info, int r, const QString& states) {
    log(QStringLiteral("Relay Input %1 received.").arg(r));
    TSwClosureStatus& status = info.ClosureStatus[std::size_t(r - 1)];
    const platform::TDateTime now = platform::Now();
    // A closure at the exact end of the span is still refused. Refused closures do not move
    // LastClosure, so repeated ones cannot prolong the lock-out.
    if (now <= status.LastClosure + status.LockOut) {
        log(QStringLiteral("Relay %1 ignored. [Lock-Out]").arg(r));
        return;
    }
    // Stored before the map is consulted, so a closure without an action starts the lock-out too.
    status.LastClosure = now;
    if (info.RelayList.isEmpty()) {
        log(QStringLiteral("Relay Input %1: No switcher selected, no action taken.").arg(r));
        pAuditActionEvent(1, 0, 0, 9, states, QStringLiteral("<No Relay Map>"), true);
        return;
    }
    // A relay input without a line of the map has no action.
    const int id = r - 1 < info.RelayList.size() ? info.RelayList[r - 1].ActionID : 0;
    QString actionName;
    // Without a findAction function, an assigned action counts as missing. A found one is audited
    // before it is started.
    if (id > 0 && host_.findAction && host_.findAction(id, actionName)) {
        pAuditActionEvent(1, 0, id, 9, states, actionName, false);
        if (host_.createActionThread)
            host_.createActionThread(id);
    } else if (id > 0) {
        log(QStringLiteral("Relay Input %1: Action %2 not found, ignored.").arg(r).arg(id));
        pAuditActionEvent(1, 0, id, 9, states, QStringLiteral("<Missing Action>"), true);
    } else {
        log(QStringLiteral("Relay Input %1: No Action assigned, ignored.").arg(r));
        pAuditActionEvent(1, 0, id, 9, states, QStringLiteral("<Not Assigned>"), true);
    }
}

// Without an open table the old map stays. Past the clear, an early return leaves the map empty,
// and relayClosure then audits closures as "<No Relay Map>".
void TSwitcherLink::pLoadRelayMap(database::TDMNexus* dm, TpvSwitcherInfo& info) {
    if (!dm || !dm->nxTblExtDevices.Active())
        return;
    database::TDbTable& t = dm->nxTblExtDevices;
    info.RelayList.clear();
    if (!t.Locate("DeviceID", info.SwitcherID)) {
        log(QStringLiteral("External Device record not found. [ID %1]").arg(info.SwitcherID));
        return;
    }
    if (t.IsNull("Data"))
        return;
    automation::TDeviceMap map;
    QString error;
    // An error is logged but does not end the load; RelayMapLines decides whether there are lines
    // to use.
    if (!automation::ReadDeviceMap(t.AsBytes("Data"), info.SwitcherID, map, error))
        log(error);
    QList<automation::TRelayMapLine> lines;
    if (!automation::RelayMapLines(map, lines))
        return;
    // Order matters: relayClosure finds the action of input n at index n - 1.
    for (const automation::TRelayMapLine& l : lines)
        info.RelayList << TRelayListItem{l.Text, l.ActionID};
    // Only the spans change; LastClosure is kept, so a closure accepted before the reload counts
    // against the new span.
    if (!t.IsNull("LockOut")) {
        const auto spans = automation::LockOutSpans(t.AsBytes("LockOut"));
        for (std::size_t i = 0; i < spans.size(); ++i)
            info.ClosureStatus[i].LockOut = spans[i];
    }
    log(QStringLiteral("Relay map for switcher device %1 [ID: %2] retrieved.")
            .arg(info.SwitcherName)
            .arg(info.SwitcherID));
}

} // namespace onair
