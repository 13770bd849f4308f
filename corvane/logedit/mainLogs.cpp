/*
 * Loads day logs and inventories into shared arrays and pushes the results out to the grids, the
 * hour list, the status bar and the log buttons. A file is read into an array of its own first,
 * then swapped in, and the music lookup, directives and repaint follow on the new data. Cart
 * lengths for the totals come from the inventory array together with a session flag, so loading an
 * inventory and switching its lengths on are separate steps. Loading a log does not set its loaded
 * or modified flag: the caller sets them, then calls pUpdateStatusLED and pGetHourTotals.
 */
#include "corvane/logedit/mainLogs.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/pvUtils.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/logUpkeep.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

namespace logedit {

namespace {

const QString kCorvane = QStringLiteral("Corvane 2");

// Takes a path that has already been through resolved(); a folder of that name does not count as a
// file.
bool fileExists(const QString& resolved) {
    const QFileInfo info(resolved);
    return info.exists() && info.isFile();
}

// Turns a stored path into one for this platform, then matches it without regard to case, so a
// name written in another case still finds its file.
QString resolved(const QString& fileName) {
    return platform::resolvePathNoCase(platform::fromStoredPath(fileName));
}

// Gives 0 when the date cannot be read, so callers store 0 as the stamp instead of failing the
// load.
platform::TDateTime fileStamp(const QString& path) {
    platform::TDateTime stamp = 0;
    if (!ui::pvGetFileDate(path, stamp))
        return 0;
    return stamp;
}

} // namespace

// The cast gives null without a GUI application, and then no cursor is touched. Qt stacks override
// cursors, so nested busy cursors each restore the one before.
TBusyCursor::TBusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        set_ = true;
    }
}

// Restores only what the constructor set; an unmatched restore would pop another owner's cursor.
TBusyCursor::~TBusyCursor() {
    if (set_)
        QGuiApplication::restoreOverrideCursor();
}

// Each setting falls back to false when its key is absent.
TLogSettings readLogSettings() {
    settings::TpvMemIniFile ini(settings::fGetIniFileName());
    TLogSettings s;
    s.GenLocalInv = ini.ReadBool(QStringLiteral("Params"), QStringLiteral("GenLocalInv"), false);
    s.OpenDlgDoubleClick =
        ini.ReadBool(QStringLiteral("OpenDlg"), QStringLiteral("EnableDoubleClick"), false);
    s.LogFontBold = ini.ReadBool(QStringLiteral("Colors"), QStringLiteral("LogFontBold"), false);
    s.CopyLogDescToTitle =
        ini.ReadBool(QStringLiteral("MainUI"), QStringLiteral("CopyLogDescToTitle"), false);
    return s;
}

QString defaultInventoryFile() {
    return platform::findFileNoCase(platform::programFolder(), QStringLiteral("RBINVCV.DAT"));
}

// The day's enum value is the index into models_ and labels_, both of size two, so Today and
// Tomorrow must stay 0 and 1.
TMainLogs::TMainLogs(TLogSession& session, TLogWindow& window, QObject* parent)
    : QObject(parent), session_(session), window_(window) {
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow})
        models_[size_t(day)] = std::make_unique<TLogGridModel>(day, arrays_, session_, window_);
    genLog_.OnLogLoadError = [this](QObject*, const QStringList& lines) { lastLoadErrors_ = lines; };
    // This is only the default: a window can replace or empty the hook through hooks(), and
    // fLoadLog then uses the replacement or skips the lookup.
    hooks_.musicLookup = [this](formats::TRiboLogArray& log, int from) {
        pMusicLookup(&log, from, 0, false);
    };
    reloadSettings();
}

TMainLogs::~TMainLogs() = default;

// Only the font setting has to be pushed to the grids; the others are read from settings_ when
// they are needed.
void TMainLogs::reloadSettings() {
    settings_ = readLogSettings();
    for (auto& m : models_)
        m->setLogFontBold(settings_.LogFontBold);
}

// Built afresh for each calculation, so a newly loaded or freed inventory and a changed session
// flag take effect at the next total.
TInvLengths TMainLogs::invLengths() const {
    return {arrays_.inventory(), session_.useInventoryLengths()};
}

void TMainLogs::setLogLabel(TLogDay day, const QString& text) {
    labels_[size_t(day)] = text;
    emit logLabelChanged(day, text);
}

// The swap must stay between the two model calls, so that the grid knows its rows are about to
// change before the old array is given up.
void TMainLogs::replaceLog(TLogDay day, std::unique_ptr<formats::TRiboLogArray> log) {
    TLogGridModel& model = gridModel(day);
    model.beginLogChange();
    arrays_.replace(day, std::move(log));
    model.endLogChange();
}

// ---------------------------------------------------------------- logs

bool TMainLogs::fLoadLog(TLogDay day, const QString& fileName) {
    const QString path = resolved(fileName);
    if (!fileExists(path))
        return false;
    const bool today = day == TLogDay::Today;
    const QString source = QStringLiteral("fLoadLog");
    TBusyCursor busy;
    // The base is derived from the file name as the caller gave it, not from the resolved path;
    // records are numbered from it.
    const int base = fRecordIdBase(fileName);
    // The error handler only assigns when it is called, so without this the lines of an earlier
    // load would remain after one without errors.
    lastLoadErrors_.clear();
    // The file is read into a log of its own, which replaces the current one only once it is whole.
    auto fresh = std::make_unique<formats::TRiboLogArray>();
    // A file that reads correctly but yields no records counts as a failure too, and the log in
    // place is kept.
    if (!genLog_.fLoadLog(path, *fresh, base) || fresh->empty()) {
        eventlog::pLogEvent(source,
                            (today ? QStringLiteral("Main - unable to open log. [ ")
                                   : QStringLiteral("Tomorrow - unable to open log. [ ")) +
                                fileName + " ]",
                            eventlog::llNormal);
        return false;
    }
    // Counted before the move, because fresh is null afterwards.
    const int count = int(fresh->size());
    replaceLog(day, std::move(fresh));

    const platform::TDateTime stamp = fileStamp(path);
    session_.setLogFileStamp(day, stamp);
    // New records continue after the loaded ones: with a base of 1000 and 250 records, the next ID
    // is 1250.
    session_.setNextRecordID(day, base + count);
    eventlog::pLogEvent(
        source,
        (today ? QStringLiteral("Main - Log opened. [ ") : QStringLiteral("Tomorrow - Log opened. [ ")) +
            fileName + " ] Stamp: " + platform::DateTimeToStr(stamp),
        eventlog::llNormal);
    const QString which = today ? QStringLiteral("[Main]") : QStringLiteral("[Alternate]");
    eventlog::pLogEvent(source, "Starting music database lookup. " + which, eventlog::llDebug);
    // Runs after the swap because it works on the array now in place. It starts at index 1,
    // leaving record 0 alone.
    if (hooks_.musicLookup)
        hooks_.musicLookup(*arrays_.log(day), 1);
    eventlog::pLogEvent(source, "Finished music database lookup. " + which, eventlog::llDebug);

    TLogGridModel& model = gridModel(day);
    model.setGridEnabled(true);
    // Directives are recomputed only for today's log, and the event threads get a new time only
    // when something changed.
    if (today && window_.updateDirectiveInfo(true))
        window_.updateEventThreadDirectiveTime();
    model.refresh();
    window_.updateLogMenuStates();
    return true;
}

// ---------------------------------------------------------------- inventory

bool TMainLogs::fLoadInv(const QString& fileName, bool explicitFile) {
    // An operator's explicit choice wins over GenLocalInv; otherwise that setting replaces the
    // name passed in, and messages and session then show the replacement.
    QString file = fileName;
    if (!explicitFile && settings_.GenLocalInv)
        file = defaultInventoryFile();
    const QString path = resolved(file);
    // A missing file leaves the current inventory in place, unlike an unreadable one below.
    // TLogWindow is no QObject, so the cast crosses to the implementing object and gives null if
    // that is not one.
    if (!fileExists(path)) {
        // Placed over the main window (the window this unit serves).
        platform::TimedMessageDlg("Inventory file: " + file + " does not exist.",
                                  platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrOk,
                                  dynamic_cast<QObject*>(&window_), 3000);
        eventlog::pLogEvent(kCorvane, "fLoadInv: Inventory file does not exist. [ " + file + " ]",
                            eventlog::llNormal);
        return false;
    }
    window_.setStatusText(spMessage, QStringLiteral("Loading inventory .. "));
    TBusyCursor busy;
    auto inv = std::make_unique<formats::TRiboInvArray>();
    if (!invComponent_.fGetTarnInventory(*inv, path)) {
        eventlog::pLogEvent(kCorvane, "fLoadInv: Unable to load inventory file. [ " + file + " ]",
                            eventlog::llNormal);
        freeInventory(); // the inventory view is emptied with the array
        return false;
    }
    // Sorted before it is handed over, so that the view and the lookups only meet the array in
    // cart order.
    invComponent_.ftarnCartSort(*inv, formats::TInvSort::isCart);
    // Taken before the move empties inv.
    const qint64 count = qint64(inv->size());
    arrays_.setInventory(std::move(inv));
    eventlog::pLogEvent(kCorvane, "fLoadInv: Inventory file loaded. [ " + file + " ]", eventlog::llNormal);
    session_.setInventoryFileName(file);
    session_.setInventoryFileDate(fileStamp(path));
    if (hooks_.loadInventoryView)
        hooks_.loadInventoryView();
    window_.setStatusText(spInventoryCount, "Inventory: " + formatCount(count));
    window_.setStatusText(spMessage, "Inventory refreshed: " + platform::DateTimeToStr(platform::Now()));
    return true;
}

// Both kinds of failure end the same way here: lengths off and no inventory. The hour totals are
// not recomputed, so a caller that shows them calls pGetHourTotals afterwards.
bool TMainLogs::fLoadInvForTotals(const QString& fileName, bool explicitFile) {
    if (!fLoadInv(fileName, explicitFile)) {
        session_.setUseInventoryLengths(false);
        freeInventory();
        return false;
    }
    session_.setUseInventoryLengths(true);
    repaintGrid(TLogDay::Today);
    return true;
}

void TMainLogs::freeInventory() {
    arrays_.freeInventory();
    if (hooks_.clearInventoryView)
        hooks_.clearInventoryView();
}

// Cancel, or an empty hook, changes nothing, whereas a chosen file that fails to load costs the
// operator the current inventory.
void TMainLogs::LoadInventory1Click() {
    const QString file = hooks_.chooseInventoryFile ? hooks_.chooseInventoryFile() : QString();
    if (file.isEmpty())
        return;
    // Lets pending events, such as repaints after the dialog closes, run before the load occupies
    // the main thread.
    QCoreApplication::processEvents();
    if (!fLoadInv(file, true)) {
        session_.setUseInventoryLengths(false);
        freeInventory();
    } else {
        session_.setUseInventoryLengths(true);
    }
    // The marks and totals of the grid shown depend on the inventory.
    repaintGrid(window_.todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
}

// Only warns; it returns nothing, so the caller carries on either way.
void TMainLogs::pChkForModFile(const QString& logFileName) {
    if (!fileExists(resolved(fModFileName(logFileName))))
        return;
    platform::TimedMessageDlg(
        QStringLiteral("There is a Vantrell voice track modification file for this log.\r\n"
                       "Editing this log may invalidate the voice track modifications."),
        platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, nullptr, 10000);
    eventlog::pLogEvent(QStringLiteral("pChkForModFile"),
                        "Vantrell .MOD file detected for log " + logFileName + ".", eventlog::llNormal);
}

// ---------------------------------------------------------------- totals

int TMainLogs::fGetInvCartLength(const QString& cart) const {
    // The namespace must be spelled out, as the member of the same name would otherwise hide the
    // free function.
    return logedit::fGetInvCartLength(arrays_.inventory(), cart);
}

// The total is cleared first, so without a log the caller gets false and an empty text. On success
// only the row at index is repainted.
bool TMainLogs::fCalcStopSetLength(TLogDay day, int index, QString& total) {
    formats::TRiboLogArray* log = arrays_.log(day);
    total.clear();
    if (!log)
        return false;
    TBusyCursor busy;
    const bool done = logedit::fCalcStopSetLength(*log, index, invLengths(), total);
    if (done)
        gridModel(day).recordsChanged(index, index);
    return done;
}

void TMainLogs::pUpdateLoadDirectiveLengths(TLogDay day) {
    formats::TRiboLogArray* log = arrays_.log(day);
    if (!log)
        return;
    logedit::pUpdateLoadDirectiveLengths(log, invLengths());
    gridModel(day).refresh();
}

// Both days share the one hour list, so it shows the day of the latest call.
void TMainLogs::pGetHourTotals(TLogDay day) {
    TBusyCursor busy;
    formats::TRiboLogArray* log = arrays_.log(day);
    if (!log) {
        hours_.pInitHourTotals();
        window_.setStatusText(spLogCount, QString());
        return;
    }
    hours_.setTotals(computeHourTotals(*log, invLengths()));
    window_.setStatusText(spLogCount, "Log: " + formatCount(qint64(log->size())));
    eventlog::pLogEvent(QStringLiteral("pGetHourTotals"), QStringLiteral("Hour totals calculated."),
                        eventlog::llDebug);
    // The estimated air times changed.
    gridModel(day).refresh();
}

// ---------------------------------------------------------------- upkeep

bool TMainLogs::fLookupInvCart(const QString& cart, std::int32_t& lengthCs, QString& description) const {
    const formats::TRiboInvArray* inv = arrays_.inventory();
    formats::TRiboInvRec rec;
    if (inv && formats::TpvRiboInventory::fFindInvCartRec(*inv, cart, rec)) {
        lengthCs = rec.AuxMark;
        description = rec.descText().left(25);
        return true;
    }
    // The -1 tells a cart that was not found from one whose length is 0.
    lengthCs = -1;
    description.clear();
    return false;
}

void TMainLogs::pAuditLogChange(int kind, const QString& text, const formats::TRiboLogRec& rec) {
    formats::TpvAuditRptThread* audit = window_.auditThread();
    if (!audit)
        return;
    // The length stays 0 when no lookup is made, for a splice or a record without a cart, but
    // becomes -1 when the cart is looked up and not found. The description is needed only for the
    // call.
    std::int32_t length = 0;
    QString description;
    const QString cart = fLogChangeCart(rec);
    if (kind != lcSpliced && !cart.isEmpty())
        fLookupInvCart(cart, length, description);
    audit->AddPendingRecord(fLogChangeAuditRecord(kind, text, rec, length, formats::fAuditNow()));
}

void TMainLogs::pMusicLookup(formats::TRiboLogArray* log, int start, int stationID, bool single) {
    const QString source = QStringLiteral("pMusicLookup");
    database::TDMNexus* db = window_.databaseModule();
    if (!db) {
        eventlog::pLogEvent(
            source,
            QStringLiteral("Music lookup cannot be performed. Datamodule not assigned. [pMusicLookup]"),
            eventlog::llNormal);
        return;
    }
    if (!log) {
        eventlog::pLogEvent(
            source,
            QStringLiteral("Music lookup cannot be performed. Log array not assigned. [pMusicLookup]"),
            eventlog::llNormal);
        return;
    }
    QString reason;
    if (!fMusicLookup(db->nxTblMusicData, *log, start, stationID, single, settings_.CopyLogDescToTitle,
                      reason)) {
        eventlog::pLogEvent(source, reason + QStringLiteral(" [pMusicLookup]"), eventlog::llNormal);
        return;
    }
    // The log is matched by address: one that is in neither day's place is still filled, but no
    // grid is repainted.
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow})
        if (arrays_.log(day) == log)
            gridModel(day).refresh();
}

void TMainLogs::MIRefreshSongInfoClick() {
    eventlog::pLogEvent(kCorvane, QStringLiteral("Starting music database lookup. [User-Initiated]"),
                        eventlog::llNormal);
    // Without a today's log, pMusicLookup logs the reason and returns, and the finishing entry
    // below is written all the same.
    pMusicLookup(arrays_.today(), 1, 0, false);
    eventlog::pLogEvent(kCorvane, QStringLiteral("Finished music database lookup. [User-Initiated]"),
                        eventlog::llNormal);
}

// ---------------------------------------------------------------- status

void TMainLogs::pUpdateStatusLED() {
    const int mode = session_.opMode();
    // The range test relies on the mode constants being consecutive from omEmergency to
    // omSatellite. In another mode the buttons and panel keep their state.
    if (mode >= omEmergency && mode <= omSatellite) {
        // Emergency mode works on today's log whichever tab is shown.
        const bool tomorrowShown = mode != omEmergency && !window_.todayTabShown();
        const TLogDay day = tomorrowShown ? TLogDay::Tomorrow : TLogDay::Today;
        const formats::TRiboLogArray* log = arrays_.log(day);
        const int count = log ? int(log->size()) : 0;
        const bool inventory = arrays_.inventory() != nullptr;
        auto set = [this](TLogButton b, bool on) { window_.setLogButtonEnabled(b, on); };
        set(TLogButton::PrintLog, log && count > 1);
        set(TLogButton::ValidateLog, log && inventory && count > 1);
        if (tomorrowShown) {
            set(TLogButton::SaveLog, session_.logModified(day));
            set(TLogButton::JumpNowPlaying, false);
            set(TLogButton::JumpCurrentTime, false);
        } else {
            // In Emergency mode the buttons need today's log; in the other modes Save Log follows
            // today's modified flag also without one.
            set(TLogButton::SaveLog, (log || mode != omEmergency) && session_.logModified(day));
            // Index 0 and the -1 for no active cart both disable the jump, as does an index past
            // the end: with 5 records, 1 to 4 enable it.
            const int playing = window_.lastActiveCartIdx();
            set(TLogButton::JumpNowPlaying, log && playing > 0 && playing < count);
            set(TLogButton::JumpCurrentTime, log && count > 1);
        }
        // The log state panel.
        const bool t = day == TLogDay::Tomorrow;
        // The picture index follows the state: 0 not loaded, 1 unmodified, 2 modified. The loaded
        // flag is tested first, so a modified flag on an unloaded log does not show here.
        int image;
        QString text;
        if (!session_.logLoaded(day)) {
            image = 0;
            text = t ? QStringLiteral("No tomorrow log loaded") : QStringLiteral("No log loaded");
        } else if (!session_.logModified(day)) {
            image = 1;
            text = t ? QStringLiteral("Tomorrow log is not modified") : QStringLiteral("Log is not modified");
        } else {
            image = 2;
            text = t ? QStringLiteral("Tomorrow log has been modified - Click to Save")
                     : QStringLiteral("Log has been modified - Click to Save");
        }
        window_.setStatusImage(spLogState, image);
        window_.setStatusText(spLogState, text);
    }
    eventlog::pLogEvent(QStringLiteral("pUpdateStatusLED"), QStringLiteral("Status LED's updated."),
                        eventlog::llDebug);
}

} // namespace logedit
