// Directives on air: the active and the next directive of the logs (the directive track), the
// next directive's time handed to the event thread, and the directive carried out when the event
// thread reports its time: actions, the voice, Next-To-Play, auto-segue, played carts, the hard
// synchronisation and the switch to tomorrow's log.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRiboGenLog.h"
#include "corvane/automation/cvEventThread.h"
#include "corvane/logedit/logArrays.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/CartObj.h"
#include "corvane/onair/CorvaneSessionObj.h"
#include "corvane/onair/automationRunning.h"
#include "corvane/onair/deck.h"
#include "platform/clock.h"

#include <QPushButton>

#include <cmath>

namespace onair {

using formats::TpvRiboGenLog;
using formats::TRiboLogArray;
using formats::TRiboLogRec;

namespace {

// Seconds since midnight become a fraction of a day, the unit FormatDateTime takes here: 3661
// seconds come out as "01:01:01".
QString hms(int secs) {
    return platform::FormatDateTime(QStringLiteral("hh:nn:ss"), double(secs) / platform::SecsPerDay);
}
QString tagged(const QString& text, const char* routine) {
    return text + QStringLiteral(" [") + QLatin1String(routine) + ']';
}
// The code indexes the name table with no range check, so it must be a value the table has an
// entry for; the cast would turn a negative code into a huge index. markName below has the same
// rule.
QString codeName(int code) {
    return QLatin1String(formats::RiboDirectiveTypeNames[size_t(code)]);
}
QString markName(int mark) {
    return QLatin1String(formats::RiboDirectiveMarkNames[size_t(mark)]);
}
// Only these three codes can become the active directive: backToLoad in fUpdateDirectiveInfo walks
// past every other one.
bool isLoadDirective(const TRiboLogRec& rec) {
    const int code = TpvRiboGenLog::fGetDirectiveType(rec);
    return code == formats::dtLoadPlay || code == formats::dtLoadRequired || code == formats::dtLoadOptional;
}
// Length as a fraction of a day, read from columns 3 to 7 of the line's body; 90 seconds give 90 /
// 86400. An index outside the log, or a length of zero or less, gives 0, so callers can store the
// result unchecked.
platform::TDateTime lengthOf(const TRiboLogArray& log, int index) {
    if (index < 0 || index >= int(log.size()))
        return 0;
    const int secs = TpvRiboGenLog::fLengthStrToSecs(log[size_t(index)].bodyField(3, 7).trimmed());
    return secs > 0 ? double(secs) / platform::SecsPerDay : 0;
}
// An index below 0 counts as midnight, and a negative item time is raised to 0. The upper end is
// not checked here, so the index must come from a search in this same log.
int timeOf(const TRiboLogArray& log, int index) {
    return index < 0 ? 0 : std::max(0, TpvRiboGenLog::fGetItemTime(log[size_t(index)]));
}

} // namespace

// Works out the active and the next directive from the clock and the loaded logs, writes both into
// the directive track and returns true only when the next one changed. The early exits (starting
// up, no log, fewer than two elements) return false and leave the track as it was. The next time
// stored here is what pUpdateEventThreadDirectiveTime hands on and what pProcessDirectiveTrigger
// later reads.
bool TfrmCVMainForm::fUpdateDirectiveInfo() {
    const char* const R = "fUpdateDirectiveInfo";
    if (session_->StartingUp) {
        logLine(tagged(QStringLiteral("DirectiveInfo update is suppressed."), R), eventlog::llDebug);
        return false;
    }
    const TRiboLogArray* today = logs_ ? logs_->arrays().today() : nullptr;
    if (!today) {
        logLine(tagged(QStringLiteral("DirectiveInfo update could not be completed:  No log"), R));
        return false;
    }
    if (today->size() <= 1) {
        logLine(tagged(
            QStringLiteral("DirectiveInfo update could not be completed:  Not enough log elements."), R));
        return false;
    }
    const TRiboLogArray* tomorrow = logs_->arrays().tomorrow();
    TpvRiboGenLog gen;
    // The clock is read once, so that the second and the date below belong to the same moment even
    // when midnight passes during this call.
    const platform::TDateTime nowDt = platform::Now();
    // The second now running: a directive of this second is still the next one until its second
    // has passed, so that the watch keeps it until the event thread has fired it.
    const int now = int(std::floor(platform::TimePart(nowDt) * platform::SecsPerDay)) % 86400;
    // At 10:00:00 now is 36000 and the search for the next directive starts from 35999, so a
    // directive at 36000 can still be found. At midnight the start is -1, which keeps one at
    // 00:00:00 in reach.
    const int afterPast = now - 1;
    const platform::TDateTime date = std::floor(nowDt);
    const TLogTrackObj& logTrack = session_->LogTrack();
    const double l1 = std::floor(logTrack.L1LogDate);
    const double l2 = std::floor(logTrack.L2LogDate);

    int activeIndex = -1, nextIndex = -1;
    platform::TDateTime activeDate = date, nextDate = date, activeLogDate = logTrack.L1LogDate,
                        nextLogDate = logTrack.L1LogDate;
    const TRiboLogArray* nextLog = today;
    // Steps back from a directive to the load directive that governs it.
    const auto backToLoad = [&](int index) {
        while (index >= 0 && !isLoadDirective((*today)[size_t(index)]))
            if (!gen.fFindItemType(*today, formats::litDirective, index, 1, index))
                return -1;
        return index;
    };
    const auto tomorrowLine = [&](int index) {
        if (index >= 0)
            logLine(tagged("Next Directive found on Tomorrow log at " + hms(timeOf(*tomorrow, index)) +
                               ". Idx: " + QString::number(index),
                           R),
                    eventlog::llDebug);
        else
            logLine(tagged(QStringLiteral("Next Directive not found on Tomorrow log."), R));
    };

    // True when the clock's day is not the primary log's day, outside emergency mode. With logs
    // for days 45000 and 45001 loaded and the clock on 45001 this holds; in emergency mode the
    // primary log is used whatever its date.
    const bool dayCase =
        date != l1 && session_->OpMode != omEmergency && (tomorrow != nullptr || (date != l2 && date > l1));
    if (dayCase) {
        // Only when the clock has reached the secondary log's own day are directives looked up. On
        // another day both indexes stay -1 and the track is written with no active and no next
        // directive.
        if (date == l2 && tomorrow) {
            gen.fFindItemTypeByTime(*tomorrow, formats::litDirective, afterPast, 0, nextIndex);
            nextLog = tomorrow;
            nextLogDate = logTrack.L2LogDate;
            tomorrowLine(nextIndex);
            // The backward search starts at size(), one past the end, so that the last line of the
            // log can be a hit too. The primary log's day is over, so its last directive leads to
            // the active one.
            int last = -1;
            if (gen.fFindItemType(*today, formats::litDirective, int(today->size()), 1, last))
                activeIndex = backToLoad(last);
            activeLogDate = logTrack.L1LogDate;
            if (last >= 0 && activeIndex >= 0)
                logLine(tagged("Active Directive info found at " + hms(timeOf(*today, activeIndex)) +
                                   ". Idx: " + QString::number(activeIndex),
                               R),
                        eventlog::llDebug);
            else if (last < 0)
                logLine(tagged(
                    "Active Directive could not be set. Directive not found prior to " + hms(now) + ".", R));
        }
    } else {
        int at = -1;
        // The nearest directive found backward from now need not be a load directive, so the hit
        // goes through backToLoad before it becomes the active index.
        if (gen.fFindItemTypeByTime(*today, formats::litDirective, now, 1, at)) {
            activeIndex = backToLoad(at);
            if (activeIndex >= 0)
                logLine(tagged("Active Directive found at " + hms(timeOf(*today, activeIndex)) +
                                   ". Idx: " + QString::number(activeIndex),
                               R),
                        eventlog::llDebug);
        } else {
            logLine(tagged(
                "Active Directive could not be set. Directive not found prior to " + hms(now) + ".", R));
        }
        // The fallbacks have an order: the rest of today's log, then the start of tomorrow's, and
        // without a tomorrow log the start of today's again.
        if (gen.fFindItemTypeByTime(*today, formats::litDirective, afterPast, 0, nextIndex)) {
            logLine(tagged("Next Directive found on Today log at " + hms(timeOf(*today, nextIndex)) +
                               ". Idx: " + QString::number(nextIndex),
                           R),
                    eventlog::llDebug);
        } else {
            logLine(tagged(QStringLiteral("Next Directive not found on Today log."), R));
            if (tomorrow) {
                gen.fFindItemType(*tomorrow, formats::litDirective, 0, 0, nextIndex);
                nextLog = tomorrow;
                // The extra day puts the next time past midnight: on day 45000, a first directive
                // at 30 seconds is stored as 45001 + 30 / 86400. pProcessDirectiveTrigger compares
                // this day with the secondary log date to decide whether the logs must be
                // switched.
                nextDate = date + 1;
                nextLogDate = logTrack.L2LogDate;
                tomorrowLine(nextIndex);
            } else if (gen.fFindItemType(*today, formats::litDirective, 0, 0, nextIndex)) {
                // Without a tomorrow log the same log is run through again. At 23:00:00 (82800) a
                // first directive at 06:00:00 (21600) lies behind the clock and is dated one day
                // on. The log date stays the primary one, so the trigger still looks the line up
                // in today's log.
                nextDate = timeOf(*today, nextIndex) < now ? date + 1 : date;
                logLine(tagged("Next Directive found on Today log wrap-around at " +
                                   hms(timeOf(*today, nextIndex)) + " Idx: " + QString::number(nextIndex) +
                                   ".",
                               R),
                        eventlog::llDebug);
            } else {
                logLine(tagged(QStringLiteral("Next Directive not found on Today log wrap-around."), R));
            }
        }
    }

    TDirectiveTrackObj& track = session_->DirectiveTrack();
    track.SetActiveIndex(activeIndex);
    track.SetActiveLogDate(activeLogDate);
    // With no active directive timeOf gives 0, and the stored time is midnight of that day; the
    // index of -1 is what marks it as missing.
    track.SetActiveTime(activeDate + double(timeOf(*today, activeIndex)) / platform::SecsPerDay);
    track.SetActiveLength(activeIndex < 0 ? 0 : lengthOf(*today, activeIndex));
    track.SetNextIndex(nextIndex);
    track.SetNextLogDate(nextLogDate);
    // The index is only meaningful in the array it was found in, so time and length are read
    // through nextLog, which may be tomorrow's, and never directly from today's.
    track.SetNextTime(nextDate +
                      double(nextIndex < 0 ? 0 : timeOf(*nextLog, nextIndex)) / platform::SecsPerDay);
    track.SetNextLength(nextIndex < 0 ? 0 : lengthOf(*nextLog, nextIndex));

    // Taken before pClearDirectiveFlags runs, so that the return value does not depend on what
    // that call does to the track's flags.
    const bool changed = track.NextChanged();
    if (changed) {
        logLine("DirectiveInfo updated: Active Time = " +
                platform::FormatDateTime(QStringLiteral("hh:nn:ss"), track.ActiveTime()) +
                " Active Duration = " +
                platform::FormatDateTime(QStringLiteral("hh:nn:ss"), track.ActiveLength()) +
                " (Idx: " + QString::number(track.ActiveIndex()) + ")");
        logLine("DirectiveInfo updated: Next Directive = " +
                platform::FormatDateTime(QStringLiteral("mm/dd/yy hh:nn:ss.zzz"), track.NextTime()) +
                " (Idx: " + QString::number(track.NextIndex()) + ")");
    }
    // A change of the active directive alone also clears the flags and repaints the grid, but the
    // method still returns false for it.
    if (track.NextChanged() || track.ActiveChanged()) {
        if (eventlog::LogDetailLevel() > 2)
            pOutputSessionProperties(QString::fromLatin1(R), rsDirectives, 0);
        track.pClearDirectiveFlags();
        logs_->repaintGrid(logedit::TLogDay::Today);
    }
    return changed;
}

// Gives each event thread the next time now held in the directive track. It has to run after
// fUpdateDirectiveInfo has stored a new time, or the threads are handed the old one. With no event
// thread it only logs and returns.
void TfrmCVMainForm::pUpdateEventThreadDirectiveTime() {
    const auto threads = TAutomationRunning::eventThreads(threadList_.get());
    if (threads.empty()) {
        logLine(QStringLiteral("Unable to update the NextDirective time in the events thread."));
        return;
    }
    for (automation::TcvEventThread* t : threads) {
        t->SetDirectiveTime(session_->DirectiveTrack().NextTime());
        logLine("Event Thread (" + QString::number(t->ThreadID()) + ") DirectiveTime updated.");
    }
}

// The order matters: Next-To-Play is set first, then what is playing is stopped, and only then is
// the next element started, so that play resumes at the new position. The channel goes to the stop
// alone. It gets index - 1, while the plain load/play step passes index itself.
void TfrmCVMainForm::pDoHardSync(int index, int channel, int mark, int code) {
    pSetNextToPlayAfter(index - 1);
    logLine(tagged(codeName(code) + ":" + markName(mark) + " Directive: NextToPlay updated.", "pDoHardSync"));
    pStopAllPlay(channel);
    pPlayNextElement(true, 0);
}

// Carries out the directive at index. The log is chosen by the track's next log date, so the track
// must still describe the directive that fired; refreshing it first could pair the index with the
// other log. After the checks the steps are the switch of logs where needed, then the dispatch by
// type code, then by mark for the load directives, and last the start of play for a load/play
// directive.
void TfrmCVMainForm::pProcessDirectiveTrigger(int index, platform::TDateTime triggerTime) {
    const char* const R = "pProcessDirectiveTrigger";
    const auto say = [&](const QString& text) { logLine(tagged(text, R)); };
    TDirectiveTrackObj& track = session_->DirectiveTrack();
    const TLogTrackObj& logTrack = session_->LogTrack();
    const double nextLogDate = std::floor(track.NextLogDate());
    // Both dates are cut to whole days before they are compared. Should the two logs carry the
    // same date, the first test wins and today's log is used.
    const bool onToday = nextLogDate == std::floor(logTrack.L1LogDate);
    const bool onTomorrow = !onToday && nextLogDate == std::floor(logTrack.L2LogDate);
    if (!onToday && !onTomorrow) {
        say(QStringLiteral("Directive trigger date does not match either the primary or secondary log date. "
                           "Processing aborted."));
        return;
    }
    const TRiboLogArray* log =
        logs_ ? (onToday ? logs_->arrays().today() : logs_->arrays().tomorrow()) : nullptr;
    if (!log || index < 0 || index >= int(log->size())) {
        logLine("Unable to process Directive at index " + QString::number(index) +
                ". Index does not exist on the " + (onToday ? "Today" : "Tomorrow") + " log.");
        return;
    }
    // A copy: the switch to tomorrow's log frees the array it came from.
    const TRiboLogRec rec = (*log)[size_t(index)];
    // The letter is raised to upper case first, so a line of type "d" passes as a directive as
    // well.
    const QChar letter = QChar(QLatin1Char(rec.LineType)).toUpper();
    if (letter != 'D') {
        say("Process Log Directive aborted: Item at index " + QString::number(index) + " is of Type " +
            letter + ".");
        return;
    }
    const int code = TpvRiboGenLog::fGetDirectiveType(rec);
    const int mark = TpvRiboGenLog::fGetDirectiveMark(rec);
    // Taken raw, without the clamp timeOf applies: a negative time can then never equal refSecs
    // and counts as a mismatch, where a clamped one would pass for midnight.
    const int directiveTime = TpvRiboGenLog::fGetItemTime(rec);
    // The directive is compared with the time the trigger fired for, so that a busy second
    // loses nothing; without one, with the clock's second.
    const platform::TDateTime reference = triggerTime != 0 ? triggerTime : platform::Now();
    // Rounded, not cut: 36000 / 86400 added to a date may come back as 35999.9999 seconds, and
    // cutting would give 35999 and miss the directive. The remainder turns a value rounded up to
    // 86400 into 0.
    const int refSecs = int(std::llround(platform::TimePart(reference) * platform::SecsPerDay)) % 86400;
    const bool matches = directiveTime == refSecs;
    const int mode = session_->OpMode;
    const QString modeShort = ModeShortName(mode);
    say("Processing " + codeName(code) + " directive. LogIdx: " + QString::number(index) +
        " LogTime: " + rec.logTimeText());

    // The day of the next time is tested here, not the log date: it equals the secondary log's
    // date once play has to cross into that log.
    if (std::floor(track.NextTime()) == std::floor(logTrack.L2LogDate)) {
        say(QStringLiteral("Directive is on Tomorrow's log, checking for transition."));
        // Satellite mode switches logs for any directive, automation only for the listed marks or
        // an execute-function directive, and the other modes for none. Without a switch the whole
        // directive is dropped, whatever its type.
        const bool transition =
            mode == omSatellite ||
            (mode == omAutomation &&
             (mark == formats::dmCastOff || mark == formats::dmSuspendAuto || mark == formats::dmHardSync ||
              mark == formats::dmResumeAuto || code == formats::dtExecFunction));
        if (!transition) {
            say("Directive does not meet transition criteria. Mode: " + modeShort +
                " DirType: " + codeName(code) + " DirKey: " + markName(mark));
            return;
        }
        // From here on index refers to a line of the new primary log. The array is asked for again
        // below, since the pointer taken before the switch may no longer be valid.
        pTransition_SecToPrimary_Log();
        const TRiboLogArray* now = logs_->arrays().today();
        // Deck 0 can play only when Next-To-Play lies inside the new log; position 0 does not
        // count, so a log of 10 elements allows 1 to 9.
        if (TDeck* d = Deck(0); d && now)
            d->playButton()->setEnabled(session_->NextToPlay >= 1 && session_->NextToPlay < int(now->size()));
        pUpdateDeckPlayButtons();
        logs_->repaintGrid(logedit::TLogDay::Today);
    } else {
        say(QStringLiteral("Directive is on Today's log."));
    }

    const QString notSupported = " Directive: Ignored. " + modeShort + " mode is not supported.";
    const QString T = codeName(code) + ":" + markName(mark);
    const bool automationOrSatellite = mode == omAutomation || mode == omSatellite;
    // Execute function, load window and play cart are finished inside this switch and return.
    // Codes not named here leave it and are handled by their mark further down.
    switch (code) {
    case formats::dtUnknown:
        say(codeName(code) + " Directive: Ignored.");
        return;
    case formats::dtExecFunction: {
        if (!automationOrSatellite) {
            say(codeName(code) + notSupported);
            return;
        }
        if (!matches) {
            logLine(QStringLiteral(
                "pProcessDirectiveTrigger: Execute Function ignored because of time mismatch."));
            return;
        }
        // "0042" becomes action 42. Text that is not a number, such as "12A", is logged and
        // becomes 0, which the next test turns away.
        const QString text = rec.bodyField(3, 6).trimmed();
        bool ok = false;
        int number = text.toInt(&ok);
        if (!ok) {
            say("GetRelayNo Failed: " + text);
            number = 0;
        }
        if (number < 1 || !dmNexus_)
            return;
        database::TDbTable& actions = dmNexus_->nxTblActionsSearch;
        actions.Refresh();
        // The second lookup asks for the ID itself, because a null name would not prove that the
        // action is missing: an action without a name still runs.
        const QVariant name =
            actions.Lookup(QStringLiteral("ActionID"), number, QStringLiteral("ActionName"));
        if (actions.Lookup(QStringLiteral("ActionID"), number, QStringLiteral("ActionID")).isNull()) {
            pAuditActionEvent(1, 0, number, 9, QString(), QStringLiteral("<Missing Action>"), true);
            say(codeName(code) + " Directive: Aborted. Action " + QString::number(number) +
                " does not exist.");
            return;
        }
        say("Starting Action: " + QString::number(number) + " .");
        // The audit entry is written before the thread is created, so the attempt is on record
        // whatever the thread then does.
        pAuditActionEvent(0, 0, number, 9, QString(), name.toString(), false);
        pCreateActionThread(number);
        return;
    }
    case formats::dtLoadWindow: {
        if (mark != formats::dmLoadWindowValue)
            return;
        say(codeName(code) + " parameter found.");
        if (!matches) {
            logLine(
                QStringLiteral("pProcessDirectiveTrigger: Load Window ignored because of time mismatch."));
            return;
        }
        // Only a body with "99" in columns 3 to 4 goes on to set the voice; any other one ends the
        // trigger without a message.
        if (rec.bodyField(3, 4) != QLatin1String("99"))
            return;
        const QString text = rec.bodyField(27, 55);
        // The voice is the two characters after the first "$", or the first two of the text when
        // there is none. "$7 x" yields "7", which is padded to "07"; "12ABC" yields "12". A "$" at
        // the very end yields nothing and is reported as invalid.
        const int dollar = text.indexOf('$');
        QString voice = (dollar >= 0 ? text.mid(dollar + 1, 2) : text.left(2)).trimmed();
        if (voice.size() == 1)
            voice.prepend('0');
        if (voice.size() == 2) {
            session_->pSetVoice(voice);
            say("Current Voice updated to: " + voice);
        } else {
            say("Current Voice not updated. Invalid value: \"" + voice + "\"");
        }
        return;
    }
    case formats::dtPlayCart:
        if (mode != omSatellite) {
            say(codeName(code) + "Directive: Ignored. " + modeShort + " mode is not supported.");
            return;
        }
        if (!matches) {
            logLine(QStringLiteral(
                "pProcessDirectiveTrigger: PlayCart Directive ignored because of time mismatch."));
            return;
        }
        pPlayCartDirective(index, rec, code);
        return;
    default:
        break;
    }

    // The load directives, by their mark.
    bool mismatchStops = false; // a time mismatch of a mark that ends the trigger
    // Set once a hard sync has started play, so that the load/play step at the end does not start
    // an element a second time.
    bool synced = false;
    const bool loadPlay = code == formats::dtLoadPlay;
    // Logs the mismatch and ends the trigger after the switch; without the flag a load/play
    // directive would go on and report the same mismatch again.
    const auto mismatch = [&](const QString& text) {
        logLine(text);
        mismatchStops = true;
    };
    switch (mark) {
    case formats::dmCastOff:
        // An unsupported mode only logs and does not set mismatchStops, so a load/play directive
        // still reaches the general step below the switch.
        if (!automationOrSatellite) {
            say(T + notSupported);
        } else if (!matches) {
            mismatch(
                loadPlay
                    ? QStringLiteral(
                          "pProcessDirectiveTrigger: Cast-Off Directive ignored because of time mismatch.")
                    : QStringLiteral(
                          "pProcessDirectiveTrigger: Load Directive ignored because of time mismatch."));
        } else if (index < session_->NextToPlay) {
            say(T + " Directive: Aborted, " + "NextToPlay is at or beyond directive location. " +
                "Actual: " + QString::number(session_->NextToPlay) + " Target: " + QString::number(index));
        } else {
            // Cast-off moves Next-To-Play forward only and neither stops nor starts play. With
            // Next-To-Play at 40 a directive at 38 is refused, while one at 40 or 42 is accepted.
            pSetNextToPlayAfter(index - 1);
            say(T + " Directive: NextToPlay updated.");
        }
        break;
    case formats::dmTimeApprox:
        say(T + " Directive: Ignored - not implemented.");
        break;
    case formats::dmSuspendAuto:
    case formats::dmResumeAuto: {
        const bool resume = mark == formats::dmResumeAuto;
        if (mode != omAutomation) {
            say(T + notSupported);
        } else if (!matches) {
            mismatch(resume ? QStringLiteral("pProcessDirectiveTrigger: Resume Automation Directive ignored "
                                             "because of time mismatch.")
                            : QStringLiteral("pProcessDirectiveTrigger: Suspend Automation Directive ignored "
                                             "because of time mismatch."));
        } else {
            // pSetAutoSegue gets 1 for both marks, so the wanted state is carried by the button
            // alone and has to be set before that call.
            if (autoButton_)
                autoButton_->setChecked(resume);
            say(T + (resume ? " Directive: Auto-Segue turned ON." : " Directive: Auto-Segue turned OFF."));
            pSetAutoSegue(1);
        }
        break;
    }
    case formats::dmHardSync:
        if (mode != omAutomation) {
            say(T + notSupported);
        } else if (!matches) {
            mismatch(QStringLiteral(
                "pProcessDirectiveTrigger: Hard Sync Directive ignored because of time mismatch."));
        } else if (index >= session_->NextToPlay) {
            pDoHardSync(index, 0, mark, code);
            synced = true;
        } else {
            TpvRiboGenLog gen;
            int cart = -1;
            const TRiboLogArray* today = logs_->arrays().today();
            const QString actual = "Actual: " + QString::number(session_->NextToPlay) + " Target: ";
            // Next-To-Play is already past the directive, which is normal when it stands on the
            // element just behind it. The first audio element from the directive on decides: with
            // the directive at 50 and audio at 52, a Next-To-Play of 52 still syncs, while 55 is
            // too far on and aborts.
            if (today && gen.fFindItemTypes(*today, formats::litBit(formats::litAudio), index - 1, 0, cart)) {
                if (cart == session_->NextToPlay) {
                    say(T + " Directive: Current NextToPlay = Target NextToPlay");
                    pDoHardSync(index, 0, mark, code);
                    synced = true;
                } else {
                    say(T + " Directive: Aborted, " + "NextToPlay is at or beyond directive location. " +
                        actual + QString::number(cart));
                }
            } else if (loadPlay) {
                say(T + " Directive: Aborted, " + "NextToPlay is at or beyond directive location." + actual +
                    QString::number(index));
            } else {
                say(T + " Directive: Aborted, " + "NextToPlay is beyond directive location. " + actual +
                    QString::number(index));
            }
        }
        break;
    default:
        say(codeName(code) + " Directive: No directive keys to process.");
        break;
    }
    // The required and optional load directives end here, as their mark was all there was to do.
    // Only load/play may go on to start an element.
    if (!loadPlay || mismatchStops || synced)
        return;
    if (mode == omSatellite && matches) {
        say(codeName(code) + "Directive: Executing.");
        // Next-To-Play is set before the start, so that the element played is the one after the
        // directive and not the one that was waiting.
        pSetNextToPlayAfter(index);
        pPlayNextElement(true, 0);
    } else if (mode == omSatellite) {
        logLine(
            QStringLiteral("pProcessDirectiveTrigger: LoadPlay Directive ignored because of time mismatch."));
    } else {
        say(codeName(code) + notSupported);
    }
}

// Plays the cart named in the directive's line on channel 0. All bookkeeping (play source, active
// cart, count-down, audit, Next-To-Play) comes after the start command has succeeded, so a refused
// start leaves that state alone. Its log lines carry the name of the trigger routine that calls
// it.
void TfrmCVMainForm::pPlayCartDirective(int index, const TRiboLogRec& rec, int code) {
    const char* const R = "pProcessDirectiveTrigger";
    QString cart = rec.bodyField(8, 11).trimmed();
    if (cart.size() < 4) {
        logLine(tagged(codeName(code) + " Directive Aborted: Invalid cart number: " + cart, R));
        return;
    }
    const int secs = std::max(0, TpvRiboGenLog::fGetItemTime(rec));
    // Hours and minutes run together and only the seconds are set apart: 36930 seconds give
    // "1015:30".
    const QString timeText = QStringLiteral("%1%2:%3")
                                 .arg(secs / 3600, 2, 10, QChar('0'))
                                 .arg(secs / 60 % 60, 2, 10, QChar('0'))
                                 .arg(secs % 60, 2, 10, QChar('0'));
    const QString description = rec.bodyField(27, 55).trimmed();
    logLine(tagged(codeName(code) + "Directive: Executing play of " + cart, R));
    // The line logged above shows the cart as it stands in the log; from here on the converted
    // number is used for the command, the active cart and the audit alike.
    cart = fTarn_CartMacroConvert(cart.toUpper());
    const QString lengthText = rec.bodyField(3, 7).trimmed().rightJustified(5, '0');
    if (!fSerialCmd('P', 0, "P" + cart + "0", cart)) {
        logLine(tagged(codeName(code) + " Directive: Play start failed.", R));
        return;
    }
    session_->pSetLastPlaySource(0, psLOG);
    std::int32_t lengthCs = 0;
    QString invDescription;
    std::uint32_t lengthMs = 0;
    // The inventory's length wins over the one in the log line. It counts hundredths of a second,
    // so 3005 becomes 30050 ms.
    if (fLookupInvCart(cart, lengthCs, invDescription)) {
        lengthMs = std::uint32_t(lengthCs) * 10;
    } else {
        // The digits are minutes and seconds, the last two being seconds: "00330" is 330, so 3 *
        // 60 + 30 = 210 seconds, 210000 ms. Text that is not a number counts as 0.
        const int mmmss = lengthText.toInt();
        lengthMs = std::uint32_t((mmmss / 100) * 60 + mmmss % 100) * 1000;
        lengthCs = std::int32_t(lengthMs / 10);
    }
    auto entry = std::make_unique<TCartObj>();
    entry->FromLogFlag = 1;
    entry->CartNo = cart;
    entry->Channel = 0;
    entry->Source = psLOG;
    entry->LogIndex = index;
    entry->RecordID = rec.RecordID;
    entry->LengthMs = lengthMs;
    // The list takes over the entry; the local pointer is empty afterwards, so the entry's fields
    // have to be set before this.
    activeCarts_.Add(std::move(entry));
    // The count-down takes the type code of the line (its bytes 16-19).
    pStartCountDown(rec.bodyField(12, 15).trimmed(), cart, 0);
    pAuditCartPlay(cart, description, lengthCs, rec.RecordID, 0, false, timeText, QString());
    // Passing the directive's own index makes the log go on behind it, so that the cart just
    // started is not followed by an element from before the directive.
    pSetNextToPlayAfter(index);
}

} // namespace onair
