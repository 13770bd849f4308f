// Today's and tomorrow's logs on air: today's log at start (or the station's emergency log), the
// first Next-To-Play from the clock and play on start, the heartbeat's file checks that keep both
// logs in step with their files, the change to tomorrow's log when today's runs out, and saving a
// log as the station's emergency log. The day never changes by the clock: only running off the
// end of today's log (or a directive of tomorrow's log) moves the station on.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/scan/cvTaskQueue.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/logElement.h"
#include "corvane/onair/statusPanels.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

namespace onair {

using logedit::TLogDay;

namespace {

// Keeps today's and tomorrow's logs matched to their files and moves the station from one to the
// other. pStartUpLoadTodaysLog fills today's log and picks the first element from the clock, and
// pPlayOnStart may then start it. From there pHeartbeatCheck compares the stored file stamps with
// the disk and loads or splices what has changed, while pTransition_SecToPrimary_Log moves
// tomorrow's log into today's place. They share the session and its LogTrack: names, dates and
// stamps of a day belong together, and changing one without the others makes the next check look
// at the wrong file.
const QString kLabelDate = QStringLiteral("dddd MMM dd, yyyy");
const QString kTomorrowMissing = QStringLiteral("Tomorrow's log missing");

// fileExists and fileDate both go through this, so the existence test and the stamp always concern
// the same file on disk.
QString resolved(const QString& name) {
    return platform::resolvePathNoCase(platform::fromStoredPath(name));
}

// An empty name is refused before it is resolved, and a folder of the same name does not count as
// a log.
bool fileExists(const QString& name) {
    if (name.isEmpty())
        return false;
    const QFileInfo info(resolved(name));
    return info.exists() && info.isFile();
}

// The file's date, false when it cannot be read.
bool fileDate(const QString& name, platform::TDateTime& date) {
    return ui::pvGetFileDate(resolved(name), date);
}

QString dayText(platform::TDateTime date) {
    return platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), date);
}

// Logs under the routine's own name as the source.
void logAs(const QString& source, const QString& text) {
    eventlog::pLogEvent(source, text, eventlog::llNormal);
}

} // namespace

// Milliseconds between file checks. CORVANE_FILE_CHECK_MS replaces the default of one minute only
// if it is a whole number above zero: "5000" gives five seconds, while "0", "-1" or "abc" give
// 60000.
int TfrmCVMainForm::fileCheckIntervalMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("CORVANE_FILE_CHECK_MS", &ok);
    return ok && ms > 0 ? ms : 60000;
}

// The emergency log lies beside the day's log, or in the station folder when there is no day name.
// A log in /a/b with station number 3 gives /a/b/eml_3.LOG. The "eml_" prefix matters elsewhere:
// pHeartbeatCheck recognises an emergency log by it.
QString TfrmCVMainForm::fEmergencyLogName(const QString& dayLogFile) const {
    QString folder = dayLogFile.isEmpty() ? platform::fromStoredPath(session_->StationFilePath)
                                          : QFileInfo(platform::fromStoredPath(dayLogFile)).path();
    return platform::withTrailingSlash(folder) + "eml_" + session_->StationNumber + ".LOG";
}

// ---- loading the two logs

bool TfrmCVMainForm::fLoadPrimaryLog(const QString& f, bool& emergency) {
    const QString source = QStringLiteral("fLoadPrimaryLog");
    TCorvaneSessionObj& s = *session_;
    TLogTrackObj& track = s.LogTrack();
    emergency = false;
    // Called on each way out, failures included, so that the inventory is loaded even when no log
    // could be.
    auto loadInventory = [&] {
        if (s.InventoryAvailable && logs_->fLoadInv(track.InvFileName, false))
            logs_->repaintGrid(TLogDay::Today);
    };
    QString file = f;
    bool emergencyFile = false;
    if (!fileExists(f)) {
        logAs(source, "Primary log: " + f + " does not exist");
        file = fEmergencyLogName(f);
        if (!fileExists(file)) {
            logAs(source, "Emergency not log found: " + file);
            loadInventory();
            return false;
        }
        logAs(source, "Emergency log found: " + file);
        emergencyFile = true;
    }
    const platform::TDateTime today = platform::Date();
    if (!logs_->fLoadLog(TLogDay::Today, file)) {
        // Marks today's log as invalid, so the heartbeat takes its plain load branch instead of
        // splicing into a log that failed to load.
        s.L1Valid = false;
        track.L1LogDate = today;
        if (emergencyFile)
            logAs(source, QStringLiteral("Unable to load emergency log"));
        loadInventory();
        return false;
    }
    s.L1Valid = true;
    s.L1Modified = false;
    // The old index belonged to the previous log; pStartUpLoadTodaysLog sets a new one after the
    // load.
    s.NextToPlay = -1;
    // For an emergency load this stores the emergency file's name, so later checks watch that file
    // and not the missing day log.
    track.L1FileName = file;
    track.L1LogDate = today;
    QCoreApplication::processEvents();
    if (emergencyFile) {
        logs_->setLogLabel(TLogDay::Today, "Emergency Log: " + file + " for " + s.StationName);
        emergency = true;
    } else {
        logs_->setLogLabel(TLogDay::Today,
                           "Current Log: " + platform::FormatDateTime(kLabelDate, track.L1LogDate) + " for " +
                               s.StationName);
        pRestoreLogSnapShot();
    }
    QCoreApplication::processEvents();
    QStringList report;
    // Runs after the snapshot has been restored, so the times are worked out on the log as it will
    // be used. The grid is refreshed afterwards to show them.
    logs_->genLog().fFixLogTimes(*logs_->arrays().today(), report, file);
    logAs(source, "Log fix-up [ " + file + " ] Problems: " + QString::number(report.size()));
    logs_->gridModel(TLogDay::Today).refresh();
    QCoreApplication::processEvents();
    logs_->pUpdateLoadDirectiveLengths(TLogDay::Today);
    loadInventory();
    if (todayTabShown()) {
        pUpdateStatusLED();
        logs_->pGetHourTotals(TLogDay::Today);
    }
    return true;
}

// Loads f as tomorrow's log. A missing file clears L2Valid and shows the warning panel, whereas a
// file that exists but fails to load returns false with the session's fields untouched.
bool TfrmCVMainForm::fLoadSecondaryLog(const QString& f) {
    const QString source = QStringLiteral("fLoadSecondaryLog");
    TCorvaneSessionObj& s = *session_;
    TLogTrackObj& track = s.LogTrack();
    if (!fileExists(f)) {
        s.L2Valid = false;
        logs_->setLogLabel(TLogDay::Tomorrow, QStringLiteral("** Tomorrow's log is missing **"));
        logAs(source, "Secondary log: " + f + " does not exist");
        pSetStatusPanel(5, 7, kTomorrowMissing);
        return false;
    }
    if (!logs_->fLoadLog(TLogDay::Tomorrow, f))
        return false;
    s.L2Valid = true;
    s.L2Modified = false;
    track.L2FileName = f;
    platform::TDateTime nameDate = 0;
    if (logedit::fLogDateFromFileName(f, nameDate)) {
        track.L2LogDate = nameDate;
    } else {
        const platform::TDateTime today = platform::Date();
        // Without a date in the file name, tomorrow is the day after the later of the clock date
        // and today's log date. With the log on the 10th and the clock on the 11th it is the 12th;
        // with the log on the 11th and the clock on the 10th it is the 12th as well.
        track.L2LogDate = today > track.L1LogDate ? today + 1 : track.L1LogDate + 1;
    }
    pSetStatusPanel(5, 5, QStringLiteral("Tomorrow's log loaded/updated"));
    QStringList report;
    logs_->genLog().fFixLogTimes(*logs_->arrays().tomorrow(), report, f);
    logAs(source, "Log fix-up [ " + f + " ] Problems: " + QString::number(report.size()));
    logs_->pUpdateLoadDirectiveLengths(TLogDay::Tomorrow);
    logs_->setLogLabel(TLogDay::Tomorrow,
                       "Tomorrow Log: " + platform::FormatDateTime(kLabelDate, track.L2LogDate) + " for " +
                           s.StationName);
    if (!todayTabShown()) {
        logs_->repaintGrid(TLogDay::Tomorrow);
        pUpdateStatusLED();
        logs_->pGetHourTotals(TLogDay::Tomorrow);
    }
    return true;
}

// ---- the start-up

void TfrmCVMainForm::pStartUpLoadTodaysLog() {
    TCorvaneSessionObj& s = *session_;
    TLogTrackObj& track = s.LogTrack();
    bool emergency = false;
    const QString name = track.L1FileName;
    if (!fLoadPrimaryLog(name, emergency)) {
        logLine("Unable to load primary log " + name);
        logs_->setLogLabel(TLogDay::Today, "** Today's log and an emergency log cannot be found for " +
                                               s.StationName + " **");
        pUpdateStatusLED();
        return;
    }
    logLine(emergency ? "Startup - Emergency log loaded: " + track.L1FileName
                      : "StartUp - Primary log loaded: " + track.L1FileName);
    // The first Next-To-Play from the clock.
    const formats::TRiboLogArray& log = *logs_->arrays().today();
    const platform::TimeParts now = platform::DecodeTime(platform::Now());
    int index = -1;
    if (s.OpMode == omSatellite) {
        // In satellite mode the time is cut to the whole minute but still counted in seconds:
        // 14:35:50 gives 50400 + 2100 = 52500. The directive search is made with 0 and then with 1
        // as its last number before falling back to index 1.
        const int hhmm = now.hour * 3600 + now.minute * 60;
        if (!logs_->genLog().fFindItemTypeByTime(log, formats::litDirective, hhmm, 0, index) &&
            !logs_->genLog().fFindItemTypeByTime(log, formats::litDirective, hhmm, 1, index)) {
            index = 1;
            logLine("Directive anchor for NextToPlay not found. Index set to " + QString::number(index) +
                        ". [StartUpEvent]",
                    eventlog::llDebug);
        }
    } else {
        // The other modes search to the second, so 14:35:50 gives 52550.
        const int seconds = now.hour * 3600 + now.minute * 60 + now.second;
        if (!logs_->genLog().fFindSchedTime(log, seconds, index)) {
            index = 1;
            logLine("NextToPlay not found in Estimated Times. Index set to " + QString::number(index) +
                        ". [StartUpEvent]",
                    eventlog::llDebug);
        }
    }
    logLine("Initial NextToPlay marker: " + QString::number(index) + " [StartUpEvent]", eventlog::llDebug);
    if (index > 0) {
        // The search starts one before the index, so that the element at the index itself can be
        // chosen.
        pSetNextToPlayAfter(index - 1);
        logLine("NextToPlay set to index: " + QString::number(s.NextToPlay) + " [StartUpEvent]",
                eventlog::llDebug);
        // The cart that deck 1 already plays is not started again.
        const formats::TRiboLogArray* today = logs_->arrays().today();
        // Only checked when deck 1 is busy and Next-To-Play lies inside the log; record 0 is never
        // taken as an element.
        if (!fChannelIdle(0) && today && s.NextToPlay > 0 && s.NextToPlay < int(today->size())) {
            const formats::TRiboLogRec& rec = (*today)[size_t(s.NextToPlay)];
            // The element's cart is compared with the first four characters on the deck, ignoring
            // case, so "ab12 Title" on the deck matches cart AB12.
            if (fIsPlayable(rec) &&
                fElementFields(rec).cart.toUpper() == decks_[0]->cartText().left(4).toUpper()) {
                pSetNextToPlayAfter(s.NextToPlay);
                logLine(QStringLiteral("Playing cart = NextToPlay. NextToPlay adjusted."));
            }
        }
    }
    if (s.NextToPlay > 2)
        scrollTodayTo(s.NextToPlay - 1, true);
    pUpdateStatusLED();
}

// Starts the log by itself when PlayLogOnStart is set, outside satellite mode and with a
// Next-To-Play above 0. It therefore has to run after pStartUpLoadTodaysLog.
void TfrmCVMainForm::pPlayOnStart() {
    TCorvaneSessionObj& s = *session_;
    if (!ini_.ReadBool(QStringLiteral("General"), QStringLiteral("PlayLogOnStart"), false) ||
        s.OpMode == omSatellite || s.NextToPlay <= 0)
        return;
    if (!fOnAirActionsAllowed()) {
        logLine(QStringLiteral("PlayLogOnStart not done: the program is closing. [StartUpEvent]"));
        return;
    }
    // Automatic mode and the segue setting are in place before anything is played, so the first
    // element already runs under them.
    autoButton_->setChecked(true);
    pSetAutoSegue(2);
    if (s.OpMode == omEmergency || s.OpMode == omAutomation) {
        mnuPlayThruDirectives_->setChecked(true);
        pSetStatusPanel(4, 5, QStringLiteral("Play through Directives ENABLED"));
    }
    if (fChannelIdle(0)) {
        pPlayNextElement(false, 0);
        return;
    }
    // The engine already plays a cart on deck 1: the element starts at its end of message.
    const QString cart = decks_[0]->cartText().left(4);
    // The cart that is already playing was not started by this program run, so an entry for it on
    // channel 0 is added to the active carts by hand.
    auto entry = std::make_unique<TCartObj>();
    entry->CartNo = cart;
    entry->Channel = 0;
    entry->Source = psLOG;
    // Stays at -1 if the lookup does not set it. The test for a value above zero keeps a negative
    // length out of the unsigned field; 3050 hundredths become 30500 ms.
    std::int32_t lengthCs = -1;
    QString desc;
    if (fLookupInvCart(cart, lengthCs, desc) && lengthCs > 0)
        entry->LengthMs = std::uint32_t(lengthCs) * 10;
    activeCarts_.Add(std::move(entry));
    logLine("PlayLogOnStart enabled but an item (" + cart + ") is playing, element " +
            QString::number(s.NextToPlay) + " will play on \"EB\".");
}

// ---- the heartbeat

void TfrmCVMainForm::pFileCheckEvent() {
    logLine(QStringLiteral("pFileCheckEvent triggered."));
    pHeartbeatCheck();
}

// One round of checks: today's file, tomorrow's file, directives, inventory and orphaned carts.
// Emergency mode skips the two log files, but the rest still runs.
void TfrmCVMainForm::pHeartbeatCheck() {
    if (!logs_)
        return;
    TCorvaneSessionObj& s = *session_;
    TLogTrackObj& track = s.LogTrack();
    const platform::TDateTime today = platform::Date();
    logLine("pHeartbeatCheck L1LogDate: " + dayText(track.L1LogDate) +
            " L2LogDate: " + dayText(track.L2LogDate));
    // Cleared when this round loads today's log from scratch, which skips the directive update
    // further down for this round.
    bool directivesDue = true;
    if (s.OpMode != omEmergency) {
        // Today's file.
        platform::TDateTime stamp = 0;
        if (track.L1FileName.isEmpty()) {
            logLine("Primary log not defined. [Log Date: " + dayText(track.L1LogDate) + "]");
        } else if (!fileExists(track.L1FileName)) {
            logLine("Primary log " + track.L1FileName + " missing. [Log Date: " + dayText(track.L1LogDate) +
                    "]");
        } else if (fileDate(track.L1FileName, stamp) && stamp != track.L1FileDate) {
            logLine("Primary log file date stamp change: Old: " + platform::DateTimeToStr(track.L1FileDate) +
                    " New: " + platform::DateTimeToStr(stamp));
            // A log already in memory is spliced with the new file; one that is not valid or not
            // there is loaded whole.
            const bool loaded = s.L1Valid && logs_->arrays().today();
            if (loaded && s.L1Modified) {
                logLine(QStringLiteral("Primary log has been edited in-memory"));
                const int answer = platform::TimedMessageDlg(
                    QStringLiteral("An updated log is available, but the current log has been edited.\r\n"
                                   "Do you want to load the updated log?"),
                    platform::MsgDlgType::mtConfirmation, platform::mbYesNo, 0, platform::mrYes, this, 10000);
                if (answer == platform::mrYes) {
                    // The stamp is stored only after a successful splice. After a No or a failed
                    // splice the difference remains, and the next check takes the file up again.
                    if (fCallSplice(track.L1FileName, track.L1LogDate))
                        track.L1FileDate = stamp;
                } else {
                    logLine(QStringLiteral("User canceled load of updated log."));
                }
            } else if (loaded) {
                logLine(QStringLiteral("Updated log available on-disk."));
                if (fCallSplice(track.L1FileName, track.L1LogDate))
                    track.L1FileDate = stamp;
            } else if (logs_->fLoadLog(TLogDay::Today, track.L1FileName)) {
                track.L1LogDate = today;
                track.L1FileDate = stamp;
                s.L1Valid = true;
                s.L1Modified = false;
                logs_->setLogLabel(TLogDay::Today,
                                   "Current Log: " + platform::FormatDateTime(kLabelDate, today) + " for " +
                                       s.StationName);
                pUpdateStatusLED();
                logs_->pGetHourTotals(TLogDay::Today);
                logs_->pUpdateLoadDirectiveLengths(TLogDay::Today);
                directivesDue = false;
            }
        }

        // Tomorrow's file.
        if (!logs_->arrays().tomorrow()) {
            // With no log in memory the stored stamp is zeroed, so that a file found below counts
            // as changed and is loaded.
            track.L2FileDate = 0;
            // Works out which day to look for: an unset date becomes the day after the clock date,
            // and a date not later than today's log becomes the day after that log, so 12 and 12
            // give 13. When an emergency log is on air its date is no guide, and the clock is
            // used.
            if (track.L2LogDate <= 0) {
                track.L2LogDate = today + 1;
            } else if (!track.L1FileName.contains(QStringLiteral("eml_"), Qt::CaseInsensitive)) {
                if (track.L2LogDate <= track.L1LogDate)
                    track.L2LogDate = track.L1LogDate + 1;
            } else {
                track.L2LogDate = today + 1;
            }
            track.L2FileName = fGetLogFileName(track.L2LogDate);
        }
        platform::TDateTime stamp2 = 0;
        if (!track.L2FileName.isEmpty() && fileExists(track.L2FileName)) {
            if (fileDate(track.L2FileName, stamp2) && stamp2 != track.L2FileDate) {
                logLine("Secondary log file date stamp change: Old: " +
                        platform::DateTimeToStr(track.L2FileDate) +
                        " New: " + platform::DateTimeToStr(stamp2));
                // Unsaved edits win over the file on disk; tomorrow's log is not spliced.
                if (s.L2Modified)
                    logLine(QStringLiteral("Secondary log has been edited in-memory, reload aborted"));
                else
                    fLoadSecondaryLog(track.L2FileName);
            }
        } else if (!track.L2FileName.isEmpty()) {
            logLine("Secondary log " + track.L2FileName + " missing. [Log Date: " + dayText(track.L2LogDate) +
                    "]");
            pSetStatusPanel(5, 7, kTomorrowMissing);
        } else {
            logLine("Secondary log not defined. [Log Date: " + dayText(track.L2LogDate) + "]");
        }
    }

    // The directives.
    if (directivesDue && s.L1Valid && logs_->arrays().today() && fUpdateDirectiveInfo())
        pUpdateEventThreadDirectiveTime();

    // The inventory.
    if (ini_.ReadBool(QStringLiteral("Params"), QStringLiteral("GenLocalInv"), false)) {
        // With GenLocalInv set the inventory comes from scanning queued files, and the external
        // inventory file is not looked at.
        if (taskQueue_) {
            if (taskQueue_->fCheckReady()) {
                logLine(QStringLiteral("Initiating audio scan from TaskQueue. [pHeartbeatCheck]"));
                logLine("TaskQueue scan items handled: " + QString::number(taskQueue_->HandledCount) +
                        ". [pHeartbeatCheck]");
                pRunKubScanThread();
            } else {
                logLine("No ready audio scan items in the TaskQueue. Count: " +
                        QString::number(taskQueue_->fQueueCount()) + ". [pHeartbeatCheck]");
            }
        }
    } else if (s.UseExternalInventory && !track.InvFileName.isEmpty() && fileExists(track.InvFileName)) {
        platform::TDateTime stamp = 0;
        if (fileDate(track.InvFileName, stamp) && stamp != track.InvFileDate) {
            logLine("Inventory file date stamp change: Old: " + platform::DateTimeToStr(track.InvFileDate) +
                    " New: " + platform::DateTimeToStr(stamp));
            if (!logs_->fLoadInv(track.InvFileName, false))
                logLine("Unable to load updated inventory: " + track.InvFileName + " [pHeartbeatCheck]");
            else
                logs_->repaintGrid(todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
        }
    }

    pCheckForOrphanedCarts();
}

// ---- the change to tomorrow's log

void TfrmCVMainForm::pTransition_SecToPrimary_Log() {
    const QString source = QStringLiteral("pTransition_SecToPrimary_Log");
    if (inTransition_) {
        // The wrap that follows found nothing playable either: the station stops here rather
        // than switching again and again.
        logAs(source, QStringLiteral("No playable element in today's log; Next-To-Play not set."));
        return;
    }
    inTransition_ = true;
    // Clears the flag on each way out of the function, by return or by exception; a flag left set
    // would block all later day changes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inTransition_};

    TCorvaneSessionObj& s = *session_;
    TLogTrackObj& track = s.LogTrack();
    logLine(QStringLiteral("pTransition_SecToPrimary_Log entered."));
    formats::TRiboLogArray* tomorrow = logs_->arrays().tomorrow();
    if (tomorrow) {
        bool copied = false;
        // Record 0 is not an element, as the loop below starts at 1, so a log of one record has
        // nothing to play.
        if (tomorrow->size() > 1) {
            try {
                // Works on a copy, so if copying throws, tomorrow's log is still whole and today's
                // can be played again.
                logs_->replaceLog(TLogDay::Today, std::make_unique<formats::TRiboLogArray>(*tomorrow));
                copied = true;
            } catch (const std::exception&) {
                logAs(source, QStringLiteral("Unable to copy secondary log to primary log"));
            }
        } else {
            logAs(source, "Unable to copy secondary log to primary log: it holds " +
                              QString::number(tomorrow->size()) + " record(s).");
        }
        if (!copied) {
            // Neither log changes; today's log plays again from its start.
            logAs(source, QStringLiteral("Secondary log not usable, wrapped to beginning of current log."));
            pSetNextToPlayAfter(0);
            pSetStatusPanel(5, 7, QStringLiteral("Tomorrow's log not usable"));
            return;
        }
        logs_->pGetHourTotals(TLogDay::Today);
        s.L1Modified = false;
        s.L2Modified = false;
        s.L1Valid = true;
        pUpdateStatusLED();
        logAs(source, QStringLiteral("Secondary log copied to primary log"));

        s.DirectivePassed = false;
        const formats::TRiboLogArray& log = *logs_->arrays().today();
        // Finds the first playable record and notes whether a directive has been passed on the
        // way. A 'D' record at 1 and a playable 'C' at 2 give Next-To-Play 2 with DirectivePassed
        // true; a playable 'C' at 1 leaves it false.
        for (int i = 1; i < int(log.size()); ++i) {
            const formats::TRiboLogRec& rec = log[size_t(i)];
            if (fIsPlayable(rec)) {
                s.NextToPlay = i;
                if (rec.LineType != 'C')
                    s.DirectivePassed = true;
                break;
            }
            if (rec.LineType == 'D')
                s.DirectivePassed = true;
        }
        // Date, stamp, name and next record number move together. With the stamp carried over, the
        // next heartbeat does not take the same file for a changed one.
        track.L1LogDate = track.L2LogDate;
        track.L1FileDate = track.L2FileDate;
        track.L1FileName = track.L2FileName;
        track.L1NextRecID = track.L2NextRecID;
        logs_->setLogLabel(TLogDay::Today,
                           "Current Log: " + platform::FormatDateTime(kLabelDate, track.L1LogDate) + " for " +
                               s.StationName);
        scrollTodayTo(s.NextToPlay, false);

        // Tomorrow moves on from the log's date, not the clock: once the log of the 14th is on
        // air, the 15th is looked for, even if the clock still shows the 13th.
        track.L2LogDate = track.L1LogDate + 1;
        track.L2FileName = fGetLogFileName(track.L2LogDate);
        track.L2FileDate = 0;
        track.L2NextRecID = -1;
        s.L2Modified = false;
        s.L2Valid = false;
        // With no array for tomorrow, the next heartbeat goes through its empty branch and looks
        // for the new day's file. The local pointer to the old array must not be used past this
        // point.
        logs_->replaceLog(TLogDay::Tomorrow, nullptr);
        logs_->gridModel(TLogDay::Tomorrow).setGridEnabled(false);
        logs_->setLogLabel(TLogDay::Tomorrow, QString());
        pSetStatusPanel(5, 7, kTomorrowMissing);
        if (s.OpMode == omSatellite && eventlog::LogDetailLevel() > 2)
            pOutputSessionProperties(source, rsLogs, 0);
        return;
    }
    logAs(source, QStringLiteral("Secondary log does not exist, wrapped to beginning of current log."));
    // Nothing is loaded for tomorrow, so today's log goes round again. If it holds nothing
    // playable, the search can lead back here, where inTransition_ ends the round.
    pSetNextToPlayAfter(0);
    // The date moves on only while the log is dated with the clock's day. On the 12th the first
    // wrap makes it the 13th; a second wrap on the same evening finds the 13th unequal to the 12th
    // and leaves it, so a short log does not run through the calendar.
    if (platform::Date() == track.L1LogDate) {
        logLine("Updating primary log date to: " + dayText(track.L1LogDate + 1));
        track.L1LogDate += 1;
        track.L1FileName = fGetLogFileName(track.L1LogDate);
        // A zero stamp makes the new day's file count as changed, so the heartbeat splices it into
        // the running log when it turns up.
        track.L1FileDate = 0;
        track.L2LogDate = track.L1LogDate + 1;
        track.L2FileName = fGetLogFileName(track.L2LogDate);
        track.L2FileDate = 0;
        s.L2Modified = false;
        s.L2Valid = false;
    } else {
        logLine(QStringLiteral("Primary log date not updated."));
    }
    pSetStatusPanel(5, 7, kTomorrowMissing);
}

// ---- the emergency log

void TfrmCVMainForm::pSaveAsEmergencyLog() {
    const bool today = todayTabShown();
    const TLogTrackObj& track = session_->LogTrack();
    const QString name = fEmergencyLogName(today ? track.L1FileName : track.L2FileName);
    const formats::TRiboLogArray* log =
        logs_ ? logs_->arrays().log(today ? TLogDay::Today : TLogDay::Tomorrow) : nullptr;
    // The log pointer is null when there is no log set or the chosen day has no log in memory; the
    // operator is told and nothing is written.
    if (!log) {
        const QString text = QStringLiteral("Unable to save as emergency log - invalid log array pointer");
        logLine(text);
        ui::MsgDlg(text, platform::MsgDlgType::mtError, platform::mbOK);
        return;
    }
    if (logs_->genLog().fSaveLog(name, *log, false, false))
        logLine("Emergency log " + name + " saved.");
    else
        logLine("Unable to save emergency log " + name);
}

} // namespace onair
