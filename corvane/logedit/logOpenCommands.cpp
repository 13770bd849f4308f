/*
 * Puts a log in place as today's log, either read from an existing file or made empty for a
 * station and date. Both operator commands here go through pickLog, which turns the operator's
 * choice into a file name, and saveModifiedToday, which can end the command before the log is
 * replaced. Opening a date that has no file joins the creation path in pDoNewLogCreate. Each path
 * then brings the shared session, the station data, the inventory, the label, the hour totals and
 * the grid into line with the new log. The log has to be in place before the totals are worked out
 * and the grid is refreshed.
 */
#include "corvane/logedit/logOpenCommands.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/stations.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace logedit {

using namespace platform;

namespace {

const QString kCorvane = QStringLiteral("Corvane 2");
const QString kLabelDate = QStringLiteral("dddd MMM dd, yyyy");

// A directory that bears the log's name does not count as an existing log, so the commands treat
// that date as having none.
bool exists(const QString& fileName) {
    const QFileInfo info(resolvePathNoCase(fromStoredPath(fileName)));
    return info.exists() && info.isFile();
}

} // namespace

QString opModeLongName(int opMode) {
    static const char* const names[] = {"Emergency Mode", "Live Mode", "Automation Mode", "Satellite Mode"};
    // The bounds guard the array index: a mode below 0 or above 3 gives "None" instead of a read
    // outside the four names.
    if (opMode < 0 || opMode > 3)
        return QStringLiteral("None");
    return QLatin1String(names[opMode]);
}

QString mainWindowCaption(const QString& stationName, int opMode) {
    if (stationName.isEmpty())
        return QStringLiteral("%1 - %2").arg(kCorvane, opModeLongName(opMode));
    return QStringLiteral("%1 - %2 - %3").arg(kCorvane, stationName, opModeLongName(opMode));
}

// On false the file name, code and folder are left as they were, so callers must return without
// using them. A picker hook that is not set counts as a cancelled choice.
bool TLogOpenCommands::pickLog(const QString& caption, TLogPick& pick, QString& fileName, QString& code,
                               QString& folder) {
    TLogPickerSetup setup;
    setup.caption = caption;
    setup.scanMode = 0;
    setup.initialStationGUID = logs_.session().stationGUID();
    setup.allowDoubleClick = logs_.settings().OpenDlgDoubleClick;
    // A date without a log file may be chosen: pDoOpenLogFile then offers to create the log, and
    // for MINewLogClick it is the normal case.
    setup.requireLogFile = false;
    setup.showScanInfo = eventlog::LogDetailLevel() > 2;
    setup.helpContextID = 19000;
    bool ok = false;
    if (logs_.hooks().pickStationAndDate)
        ok = logs_.hooks().pickStationAndDate(setup, pick);
    // The grid is repainted and pending events are handled before the result is looked at, so this
    // happens after a cancelled choice as well.
    logs_.repaintGrid(TLogDay::Today);
    QCoreApplication::processEvents();
    if (!ok)
        return false;
    code = settings::fStationNoToCode(pick.stationNumber);
    folder = withTrailingSlash(fromStoredPath(pick.logFolder));
    // The name is built from folder, date and code, not looked up, so the file need not exist. The
    // callers test that with exists().
    fileName = fLogFileName(folder, pick.date, code);
    return true;
}

// True means that the command may go on: nothing was modified, the operator declined to save, or
// the save succeeded. Callers must ask before they replace the log, because the unsaved edits live
// in the log that is about to go.
bool TLogOpenCommands::saveModifiedToday(const QString& routine) {
    TLogSession& s = logs_.session();
    if (!s.logModified(TLogDay::Today))
        return true;
    const QString name = s.logFileName(TLogDay::Today);
    const int answer = MessageDlg(QStringLiteral("Log is modified. [ %1 ]\r\nSave it?").arg(name),
                                  MsgDlgType::mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return false;
    // The answer is neither Cancel nor Yes here, so the edits are given up and the command goes
    // on.
    if (answer != mrYes)
        return true;
    bool saved = false;
    // A log without a file name can be saved only through Save As. A hook that is not set leaves
    // saved at false, which ends the command just as a failed save does.
    if (name.isEmpty()) {
        if (logs_.hooks().saveLogAs)
            saved = logs_.hooks().saveLogAs();
    } else if (logs_.hooks().saveLogFile) {
        saved = logs_.hooks().saveLogFile(TLogDay::Today, name);
    }
    // The edits are not thrown away by a save that did not happen.
    if (!saved)
        eventlog::pLogEvent(kCorvane,
                            "Modified log not saved; the command ends. [ " + name + " ] [" + routine + "]",
                            eventlog::llNormal);
    return saved;
}

void TLogOpenCommands::takeStation(const QString& name, const QString& guid, const QString& code,
                                   const QString& id, const QString& logFolder) {
    TLogSession& s = logs_.session();
    // The caption is rebuilt only when the name changes; GUID, code and ID are written every time.
    if (name != s.stationName()) {
        s.setStationName(name);
        logs_.window().setCaption(mainWindowCaption(name, s.opMode()));
    }
    s.setStationGUID(guid);
    s.setStationCode(code);
    s.setStationID(id);
    if (formats::TpvAuditRptThread* audit = logs_.window().auditThread()) {
        audit->SetStationText(code);
        audit->SetAuditFolder(logFolder);
        // The audit file is named for the current day and not for the log's date: code "KX" on a
        // day that formats as 030524 gives "030524KX.ADT", even when the log opened is for another
        // day.
        audit->SetAuditFileName(FormatDateTime(QStringLiteral("mmddyy"), Date()) + code +
                                QStringLiteral(".ADT"));
    }
}

void TLogOpenCommands::loadStationInventory(bool stationUsesInventory, const QString& inventoryFile) {
    TLogSession& s = logs_.session();
    // Either the station's own setting or the general GenLocalInv is enough to load the inventory.
    // With neither, the file name and the length flag are cleared together with the inventory, so
    // that the session does not go on claiming lengths from an inventory that is gone.
    if (stationUsesInventory || logs_.settings().GenLocalInv) {
        logs_.fLoadInvForTotals(inventoryFile, false);
    } else {
        logs_.freeInventory();
        s.setInventoryFileName(QString());
        s.setUseInventoryLengths(false);
    }
}

// Each check ahead of the load returns without replacing today's log. The save question comes only
// after station and date are picked, so cancelling the picker never raises it; MINewLogClick asks
// in the opposite order.
void TLogOpenCommands::pDoOpenLogFile() {
    if (!logs_.window().todayTabShown())
        return;
    TLogSession& s = logs_.session();
    if (s.opMode() == omAutomation || s.opMode() == omSatellite) {
        if (MessageDlg(QStringLiteral("Automation mode:\r\nAre you sure you want to open a log?"),
                       MsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            return;
    }
    // A missing dataset and an empty one are told apart: the first is a failure and goes to the
    // event log too, the second is a matter of setup and gets only a message.
    settings::TGeneralDataSet* stations = settings::StationsDataSet();
    if (!stations) {
        MessageDlg(
            QStringLiteral(
                "The Stations dataset is not available.\r\nCheck your settings and restart the system."),
            MsgDlgType::mtWarning, mbOK);
        eventlog::pLogEvent(
            kCorvane, QStringLiteral("pDoOpenLogFile: Open log failed - StationsDataSet is not assigned."),
            eventlog::llNormal);
        return;
    }
    if (stations->Count() == 0) {
        MessageDlg(
            QStringLiteral("No stations are configured.\r\nSelect Edit | Preferences to configure stations."),
            MsgDlgType::mtInformation, mbOK);
        return;
    }

    TLogPick pick;
    QString file, code, folder;
    if (!pickLog(QStringLiteral("OPEN LOG - Select Station and Log Date"), pick, file, code, folder))
        return;
    if (!saveModifiedToday(QStringLiteral("pDoOpenLogFile")))
        return;

    // A missing file turns the command into the creation of a log for the same choice. If the
    // operator declines, the log in use stays.
    if (!exists(file)) {
        if (MessageDlg("Log for " + FormatDateTime(QStringLiteral("mm/dd/yyyy"), pick.date) +
                           " does not exist. Create a new log?",
                       MsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
            pDoNewLogCreate(file, pick.inventoryFile, pick.useInventory, pick.date, pick.stationGUID,
                            pick.stationName, pick.stationID);
            s.setNextToPlay(-1);
        }
        return;
    }

    QStringList report;
    // These two and the report steer what follows the load. While loaded is false, neither the
    // fix-up report nor the list of skipped lines is shown; fixed changes only through the fix-up.
    bool loaded = false, fixed = true;
    if (!logs_.fLoadLog(TLogDay::Today, file)) {
        // The log in use stays as it was, with its flags.
        MessageDlg("Unable to open log. [ " + file + " ]", MsgDlgType::mtWarning, mbOK);
    } else {
        loaded = true;
        s.setNextToPlay(-1);
        logs_.pChkForModFile(file);
        s.setLogFileName(TLogDay::Today, file);
        takeStation(pick.stationName, pick.stationGUID, code, pick.stationID, folder);
        // An older log has its session date moved up to the current day, while a later date is
        // kept: on the 5th, a log of the 3rd gets the 5th and a log of the 6th keeps the 6th. The
        // label takes its date from the file name instead, so it still shows the 3rd.
        if (Date() > s.logDate(TLogDay::Today))
            s.setLogDate(TLogDay::Today, Date());
        s.setLogLoaded(TLogDay::Today, true);
        // The flag is cleared before the fix-up runs, because adjusted times raise it again below.
        // In the opposite order that mark would be lost.
        s.setLogModified(TLogDay::Today, false);
        TDateTime nameDate = 0;
        fLogDateFromFileName(file, nameDate);
        logs_.setLogLabel(TLogDay::Today, "Current Log: " + FormatDateTime(kLabelDate, nameDate) + " for " +
                                              pick.stationName);

        formats::TRiboLogArray& log = *logs_.arrays().today();
        // The lambda writes report and fixed by reference and both are read soon after, so the
        // hook has to run it to its end before returning.
        auto work = [&] { fixed = logs_.genLog().fFixLogTimes(log, report, file); };
        if (logs_.hooks().withRestructureStatus)
            logs_.hooks().withRestructureStatus(work);
        else
            work();
        eventlog::pLogEvent(QStringLiteral("pDoOpenLogFile"),
                            "Log fix-up run. [ " + file + " ] Problems: " + QString::number(report.size()),
                            eventlog::llNormal);
        logs_.gridModel(TLogDay::Today).refresh();
        // Adjusted times exist only in memory so far; marking the log as modified makes
        // saveModifiedToday offer to save them.
        if (!report.isEmpty())
            s.setLogModified(TLogDay::Today, true);
    }
    const QStringList skipped = loaded ? logs_.lastLoadErrors() : QStringList();

    // The inventory is settled before the totals and the status text, as the text depends on
    // useInventoryLengths, which loadStationInventory clears when no inventory is wanted.
    loadStationInventory(pick.useInventory, pick.inventoryFile);
    logs_.pUpdateStatusLED();
    logs_.pGetHourTotals(TLogDay::Today);
    logs_.window().setStatusText(
        spMessage, s.useInventoryLengths() ? QStringLiteral("Time totals based on inventory.")
                                           : QStringLiteral("Time totals estimated from the log times."));
    logs_.pUpdateLoadDirectiveLengths(TLogDay::Today);

    // The question comes after the grid and totals are brought up to date. fixed chooses between a
    // plain question and the warning about items left at 23:59; without a viewer hook a Yes shows
    // nothing.
    if (loaded && !report.isEmpty()) {
        const QString count = QString::number(report.size());
        const int answer =
            fixed ? MessageDlg("Some log times were adjusted.  Do you want to see the changes?\r\n[ " +
                                   count + " Items ]",
                               MsgDlgType::mtConfirmation, mbYesNo)
                  : MessageDlg(QStringLiteral(
                                   "Some log times could not be adjusted!\r\nThese items are at 23:59 on the "
                                   "log.\r\nReview the problems?"),
                               MsgDlgType::mtWarning, mbYesNo);
        if (answer == mrYes && logs_.hooks().viewStringList) {
            QStringList lines{"Log Time Fixup Report: " + file + " [ " + count + " items ]", QString()};
            logs_.hooks().viewStringList(lines + report);
        }
    }
    // Lines the load had to leave out are shown too, so that nothing is dropped unseen.
    if (!skipped.isEmpty()) {
        const QString count = QString::number(skipped.size());
        if (MessageDlg(
                "Some lines of the log could not be read and were left out.\r\nReview the problems?\r\n[ " +
                    count + " Lines ]",
                MsgDlgType::mtWarning, mbYesNo) == mrYes &&
            logs_.hooks().viewStringList) {
            QStringList lines{"Log Load Report: " + file + " [ " + count + " lines ]", QString()};
            logs_.hooks().viewStringList(lines + skipped);
        }
    }
    logs_.focusGrid(TLogDay::Today);
}

// Unsaved edits are dealt with before the picker opens, so a cancelled or failed save ends the
// command before a station is asked for.
void TLogOpenCommands::MINewLogClick() {
    if (!logs_.window().todayTabShown())
        return;
    if (!saveModifiedToday(QStringLiteral("MINewLogClick")))
        return;
    TLogPick pick;
    QString file, code, folder;
    if (!pickLog(QStringLiteral("NEW LOG - Select Station and Log Date"), pick, file, code, folder))
        return;
    // The question is put only when the file exists; a free date goes straight on to the creation.
    if (exists(file) && MessageDlg("A log file already exists for " + DateToStr(pick.date) + "." + "\r\n" +
                                       "Are you sure you want to create a new log?",
                                   MsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    pDoNewLogCreate(file, pick.inventoryFile, pick.useInventory, pick.date, pick.stationGUID,
                    pick.stationName, pick.stationID);
    logs_.session().setNextToPlay(-1);
}

// The new log is built apart from the one in use and swapped in by replaceLog, so a failed
// fNewLogArray leaves the current log and session as they were. Nothing is asked about unsaved
// edits here; callers must have settled them first.
void TLogOpenCommands::pDoNewLogCreate(const QString& fileName, const QString& inventoryFile,
                                       bool stationUsesInventory, TDateTime logDate,
                                       const QString& stationGUID, const QString& stationName,
                                       const QString& stationID) {
    TLogSession& s = logs_.session();
    TLogGridModel& grid = logs_.gridModel(TLogDay::Today);
    auto fresh = std::make_unique<formats::TRiboLogArray>();
    if (!logs_.genLog().fNewLogArray(*fresh)) {
        MessageDlg(QStringLiteral("Unable to create a new log."), MsgDlgType::mtWarning, mbOK);
        eventlog::pLogEvent(QStringLiteral("pDoNewLogCreate"),
                            "New log creation failed. [ " + fileName + " ]", eventlog::llNormal);
        return;
    }
    (*fresh)[0] = fNewLogInfoRecord(stationID);
    // Record 0 holds the station's information record by now. The printed report relies on that
    // place and starts at record 1. After the move, fresh is null and must not be used again.
    logs_.replaceLog(TLogDay::Today, std::move(fresh));

    s.setLogFileName(TLogDay::Today, fileName);
    // trunc drops the time of day from the picked date: 45356.75 becomes 45356, which is midnight
    // of that day.
    s.setLogDate(TLogDay::Today, std::trunc(logDate));
    s.setLogFileStamp(TLogDay::Today, 0);
    // Items added to the new log number on from its information record, as a loaded log's do.
    s.setNextRecordID(TLogDay::Today, fRecordIdBase(fileName) + 1);
    s.setLogLoaded(TLogDay::Today, true);
    s.setLogModified(TLogDay::Today, false);
    eventlog::pLogEvent(QStringLiteral("pDoNewLogCreate"), "New log created. [ " + fileName + " ]",
                        eventlog::llNormal);
    logs_.window().initFormFields();

    loadStationInventory(stationUsesInventory, inventoryFile);
    // The station code is the one the file name was built with (after its "mmddyy").
    const QFileInfo info(fromStoredPath(fileName));
    // For the base name "030524KX", mid(6) skips the six date digits and leaves "KX". A base name
    // of six characters or fewer would give an empty code.
    takeStation(stationName, stationGUID, info.completeBaseName().mid(6), stationID,
                withTrailingSlash(info.path()));
    logs_.setLogLabel(TLogDay::Today,
                      "Current Log: " + FormatDateTime(kLabelDate, s.logDate(TLogDay::Today)) + " for " +
                          stationName);

    logs_.pUpdateStatusLED();
    logs_.pGetHourTotals(TLogDay::Today);
    logs_.window().updateLogMenuStates();
    grid.setGridEnabled(true);
    grid.refresh();
    logs_.focusGrid(TLogDay::Today);
}

} // namespace logedit
