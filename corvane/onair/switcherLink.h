#pragma once
// The main window's side of the switcher link: what the switcher sends (output status lines,
// relay input closures with their lock-outs and the actions of the relay map), the audit records
// of action starts and status lines, and the relay map read from the switcher's device row. The
// window owns one link and reaches it through these calls; the link reaches the window through
// its host.

#include "common/formats/pvRiboAudit.h"
#include "corvane/onair/onAirAudit.h"
#include "corvane/onair/pvSwitcherInfo.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace database {
class TDMNexus;
}

namespace onair {

// The audit record of an action start (kind 9) or of a switcher output status line (kind 12)
// for switcher number n; false for any other kind.
bool fActionEventRecord(int switcherNo, int row, int actionID, int kind, const QString& data,
                        const QString& name, bool failed, const TAuditNow& now,
                        formats::TPendingAuditRec& record);

class TSwitcherLink {
public:
    struct Host {
        // An event-log line of the window ("Corvane 2", level 0).
        std::function<void(const QString&)> log;
        // Whether the audit thread runs, and a record handed to it.
        std::function<bool()> hasAudit;
        std::function<void(const formats::TPendingAuditRec&)> audit;
        // The name of an action of the Actions table; false when it is not there.
        std::function<bool(int actionID, QString& actionName)> findAction;
        // Starts the action (the window's action thread).
        std::function<void(int actionID)> createActionThread;
        // Shows the states on row 1 to 4 of the switcher status window, when it exists.
        std::function<void(int row, const QStringList& states)> showStatusRow;
    };

    explicit TSwitcherLink(Host host) : host_(std::move(host)) {}

    // One packet received from a COM thread (its line end removed).
    void pHandleSwitcherData(TpvSwitcherInfo& info, const QString& text);
    void pAuditActionEvent(int switcherNo, int row, int actionID, int kind, const QString& data,
                           const QString& name, bool failed);
    // The relay map and lock-outs of the switcher's device row; nothing without the table.
    void pLoadRelayMap(database::TDMNexus* dm, TpvSwitcherInfo& info);

private:
    void relayClosure(TpvSwitcherInfo& info, int relay, const QString& states);
    void log(const QString& text) const {
        if (host_.log)
            host_.log(text);
    }

    Host host_;
};

} // namespace onair
