// "Manual Log File Open": a log file of any name and folder, chosen in the open-file dialog,
// becomes today's log of an unknown station. Only on the Today tab.

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logOpenCommands.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QFileInfo>

namespace logedit {

using platform::MessageDlg;
using platform::MsgDlgType;

void TLogOpenCommands::pManualLogOpen() {
    if (!logs_.window().todayTabShown())
        return;
    if (!saveModifiedToday(QStringLiteral("pManualLogOpen")))
        return;
    const QString file = logs_.hooks().chooseLogFile ? logs_.hooks().chooseLogFile() : QString();
    if (file.isEmpty())
        return;
    TLogSession& s = logs_.session();
    // The file is read into a new array: a failure leaves today's log, its flags and Next-To-Play
    // as they were.
    if (!logs_.fLoadLog(TLogDay::Today, file)) {
        MessageDlg("Unable to open log. [ " + file + " ]", MsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    eventlog::pLogEvent(QStringLiteral("pManualLogOpen"), "Log opened manually. [ " + file + " ]",
                        eventlog::llNormal);
    // The old Next-To-Play pointed into another log.
    s.setNextToPlay(-1);
    logs_.pChkForModFile(file);
    s.setLogFileName(TLogDay::Today, file);
    if (platform::Date() > s.logDate(TLogDay::Today))
        s.setLogDate(TLogDay::Today, platform::Date());
    s.setStationName(QStringLiteral("UNKNOWN STATION"));

    if (QFileInfo(file).fileName().contains(QLatin1String("eml_"), Qt::CaseInsensitive)) {
        logs_.setLogLabel(TLogDay::Today, "Emergency Log: " + file + " for " + s.stationName());
    } else {
        // A name without a date is labelled with today, as a save labels it.
        platform::TDateTime nameDate = 0;
        if (!fLogDateFromFileName(file, nameDate))
            nameDate = platform::Date();
        logs_.setLogLabel(
            TLogDay::Today,
            "Current Log: " + platform::FormatDateTime(QStringLiteral("dddd MMM dd, yyyy"), nameDate) +
                " for " + s.stationName());
    }
    if (formats::TpvAuditRptThread* audit = logs_.window().auditThread()) {
        audit->SetStationText(QStringLiteral("CV"));
        audit->SetAuditFolder(QFileInfo(file).absolutePath() + '/');
        audit->SetAuditFileName(platform::FormatDateTime(QStringLiteral("mmddyy"), platform::Date()) +
                                QStringLiteral("CV.ADT"));
    }
    s.setLogLoaded(TLogDay::Today, true);
    s.setLogModified(TLogDay::Today, false);
    QStringList report;
    logs_.genLog().fFixLogTimes(*logs_.arrays().today(), report, file);
    logs_.gridModel(TLogDay::Today).refresh();
    logs_.pUpdateStatusLED();

    if (MessageDlg(QStringLiteral("Do you want to load an inventory file?"), MsgDlgType::mtConfirmation,
                   platform::mbYesNo) == platform::mrYes) {
        const QString inv =
            logs_.hooks().chooseInventoryFile ? logs_.hooks().chooseInventoryFile() : QString();
        if (!inv.isEmpty() && logs_.fLoadInvForTotals(inv, true))
            eventlog::pLogEvent(QStringLiteral("pManualLogOpen"),
                                "Inventory file opened manually. [ " + inv + " ]", eventlog::llNormal);
    } else {
        logs_.freeInventory();
        s.setUseInventoryLengths(false);
        eventlog::pLogEvent(QStringLiteral("pManualLogOpen"), QStringLiteral("Inventory display cleared."),
                            eventlog::llNormal);
    }
    logs_.pGetHourTotals(TLogDay::Today);
    logs_.window().setStatusText(
        spMessage, s.useInventoryLengths() ? QStringLiteral("Time totals based on inventory.")
                                           : QStringLiteral("Time totals estimated from the log times."));
    logs_.focusGrid(TLogDay::Today);
}

} // namespace logedit
