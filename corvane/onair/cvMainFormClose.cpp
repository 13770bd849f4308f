// The main window's close question, close, thread stop, link close and destruction.

#include "corvane/onair/cvMainForm.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/scan/cvTaskQueue.h"
#include "common/settings/cartCategories.h"
#include "common/settings/stations.h"
#include "common/ui/dxBusy.h"
#include "common/ui/messageForm.h"
#include "common/ui/pvUtils.h"
#include "corvane/onair/engineControl.h"
#include "corvane/onair/remoteStarts.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <csignal>
#include <exception>

namespace onair {

namespace {
// Takes the main window from a close request to its destruction. mnuExitClick and pCloseBySignal
// both go through close() into closeEvent, which runs FormCloseQuery and then FormClose and
// accepts the event when both return true. FormClose saves modified logs first, as that is its
// last step that can return false, and then stops threads, writes settings and drops the engine
// link. While closeSignal_ is non-zero, the questions put here are answered in code instead of by
// a dialog. FormDestroy frees the objects, with the event log last because the steps before it
// still write to it.
const QString kSource = QString::fromLatin1(TfrmCVMainForm::AppTitle);

// Used for log text; a number without a case of its own is still readable, so 3 gives "signal 3".
QString signalName(int signo) {
    switch (signo) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return "signal " + QString::number(signo);
    }
}

// The line break turns into a space before the control characters are dealt with, so "[ x
// ]\r\nSave it?" is logged as "[ x ] Save it?".
QString oneLine(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return withoutControlChars(t);
}
} // namespace

void TfrmCVMainForm::closeEvent(QCloseEvent* event) {
    // Ignored first, so that each early return below leaves the window open; the two accepting
    // paths overrule it.
    event->ignore();
    if (closed_) {
        event->accept();
        return;
    }
    // The dialogs and event processing inside FormClose can deliver a second close request while
    // the first still runs; it is dropped here.
    if (closeInProgress_)
        return;
    if (!startUpComplete_) {
        // Closing in the middle of the start-up would stop threads that the start-up is about to
        // use; the close runs once the start-up message has been handled.
        if (!closePending_)
            logLine(QStringLiteral("Close request held until the start-up is complete. [FormCloseQuery]"));
        // closeSignal_ is left as it is, so a signal that came during the start-up still answers
        // the questions when the held close runs.
        closePending_ = true;
        return;
    }
    closeInProgress_ = true;
    bool mayClose = false;
    try {
        // The order matters: FormClose stops threads, so it runs only after FormCloseQuery has
        // returned true. An exception leaves mayClose false.
        mayClose = FormCloseQuery() && FormClose();
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Exception: ") + e.what() + " [FormClose]");
    }
    closeInProgress_ = false;
    if (!mayClose) {
        // A refused close forgets its signal; otherwise the next close from the menu would answer
        // its questions without asking the operator.
        closeSignal_ = 0;
        return;
    }
    closed_ = true;
    event->accept();
    QCoreApplication::quit();
}

void TfrmCVMainForm::mnuExitClick() {
    close();
}

// The signal number is stored before close(), because closeEvent and the questions behind it read
// closeSignal_.
void TfrmCVMainForm::pCloseBySignal(int signalNumber) {
    logLine("Close requested by " + signalName(signalNumber) + ". [pCloseBySignal]");
    closeSignal_ = signalNumber;
    close();
}

// Stands in for a dialog: the caller picks the answer, and this logs the question with that answer
// and hands it back unchanged.
int TfrmCVMainForm::signalAnswer(const QString& question, int answer, const QString& routine) const {
    logLine(oneLine(question) + " Answered " + platform::resultName(answer) + " (close requested by " +
            signalName(closeSignal_) + "). [" + routine + "]");
    return answer;
}

// Without a signal the operator is asked, with mrYes and a timeout of 10000 ms (10 seconds) passed
// to the dialog. Anything but mrYes keeps the program open.
bool TfrmCVMainForm::FormCloseQuery() {
    logLine(closeSignal_ ? QStringLiteral("Application.Terminated = True. [FormCloseQuery]")
                         : QStringLiteral("Application.Terminated = False. [FormCloseQuery]"),
            eventlog::llDevelopment);
    const QString question = QStringLiteral("Close Corvane 2 ?");
    int result;
    if (closeSignal_)
        result = signalAnswer(question, platform::mrYes, QStringLiteral("FormCloseQuery"));
    else
        result = platform::TimedMessageDlg(question, platform::MsgDlgType::mtConfirmation, platform::mbYesNo,
                                           0, platform::mrYes, this, 10000);
    return result == platform::mrYes;
}

// Goes through today's log and then tomorrow's. Cancel or a failed save returns false at once and
// so stops the close, while No moves on to the next log. A log saved before a later Cancel stays
// saved.
bool TfrmCVMainForm::pSaveModifiedLogs() {
    struct Day {
        bool modified;
        QString fileName;
        const char* name;
    };
    // Flags and names are copied before the first question, so a save of one log does not alter
    // what is asked about the other.
    const Day days[2] = {{session_->L1Modified, session_->LogTrack().L1FileName, "Today's"},
                         {session_->L2Modified, session_->LogTrack().L2FileName, "Tomorrow's"}};
    for (int day = 0; day < 2; ++day) {
        if (!days[day].modified)
            continue;
        const QString question =
            QStringLiteral("Log is modified. [ %1 ]\r\nSave it?").arg(days[day].fileName);
        int result;
        if (closeSignal_)
            result = signalAnswer(question, platform::mrYes, QStringLiteral("FormClose"));
        else
            result = ui::MsgDlgOverForm(question, platform::MsgDlgType::mtConfirmation,
                                        platform::mbYesNoCancel, this);
        if (result == platform::mrCancel)
            return false;
        if (result != platform::mrYes)
            continue;
        // A log without a file name (tomorrow's too) is saved under a name the operator gives.
        const bool saved =
            days[day].fileName.isEmpty() ? fDoSaveLogAs(day) : fSaveLogFile(day, days[day].fileName);
        if (!saved) {
            logLine(QString::fromLatin1(days[day].name) +
                    " log was not saved, the program stays open. [FormClose]");
            return false;
        }
    }
    return true;
}

// Runs the close steps in order and returns false only while the modified logs are being settled,
// before any thread has been stopped.
bool TfrmCVMainForm::FormClose() {
    // 1.
    logLine(closeSignal_ ? QStringLiteral("Application.Terminated = True. [FormClose]")
                         : QStringLiteral("Application.Terminated = False. [FormClose]"),
            eventlog::llDevelopment);

    // 2. Modified logs.
    if (!pSaveModifiedLogs())
        return false;

    // 3. From here on the window is closing.
    tag_ = 1;

    // 4. The audio engine of this station folder.
    if (fEngineWindowExists()) {
        const QString question = QStringLiteral("Do you want to close the audio engine?");
        int result;
        // On a signal the answer is No, so the audio engine is left running when the program is
        // ended from outside.
        if (closeSignal_)
            result = signalAnswer(question, platform::mrNo, QStringLiteral("FormClose"));
        else
            result =
                ui::MsgDlgOverForm(question, platform::MsgDlgType::mtConfirmation, platform::mbYesNo, this);
        if (result == platform::mrYes) {
            if (!fPostEngineQuit())
                logLine(QStringLiteral("The quit request did not reach the audio engine. [FormClose]"));
            logLine(QStringLiteral("User requested close of audio engine. [FormClose]"));
        }
    }

    // 5. The busy window while everything stops.
    ui::TfrmdxBusy busy(this);
    busy.SetMessage(kSource, QStringLiteral("Closing ... this may take a few seconds"));
    busy.show();
    pWaitTicks(36);

    // 6. Threads and folder watchers.
    pTerminateAppThreads();
    // Lets events that the ended threads have queued be handled before the watch thread is shut
    // down.
    QCoreApplication::processEvents();
    pShutDownWatchThread();

    // 7 - 10. Tool windows write their settings and go.
    pCloseToolWindows();

    // 11. View settings.
    if (saveDisplaySettings_) {
        // These savers run after the threads have stopped and while session_ still exists;
        // FormDestroy frees it later.
        pSaveViewSettings();
        pSaveOnAirSettings();
        pSaveDeckSettings();
        ini_.WriteInt(QStringLiteral("MainUI"), QStringLiteral("ShowSpotTimes"),
                      session_->LogTimesDisplayType);
        ini_.WriteBool(QStringLiteral("MainUI"), QStringLiteral("ShowCartStatus"), session_->ShowCartStatus);
        pSaveColumnMaps();
        logLine(QStringLiteral("Close: Main UI settings saved. [FormClose]"));
    }

    // 12. The log search dialog.
    pSaveSearchDialogSettings();

    // 13. The engine link, the audit record, the grids.
    if (dmIP_)
        dmIP_->pSetAutoReconnect(false);
    // Automatic reconnection is switched off just before this, otherwise the link could come back
    // after the Disconnect inside.
    pClose_dmIP();
    pAuditStartStop(false);
    pDisableLogGrids();
    busy.hide();
    return true;
}

// Stops the listed threads one at a time, each waited for before its entry is erased, then frees
// the list and stops the switcher and external control threads.
void TfrmCVMainForm::pTerminateAppThreads() {
    logLine(QStringLiteral("Entering pTerminateAppThreads."), eventlog::llDevelopment);
    if (threadList_) {
        auto& list = *threadList_;
        logLine("Active thread list count = " + QString::number(list.size()) + " [pTerminateAppThreads]");
        std::uint32_t lastId = 0;
        // Runs from the end, so erasing entry i does not shift the entries still to be visited.
        for (int i = int(list.size()) - 1; i >= 0; --i) {
            if (TcvAppThread* t = list[std::size_t(i)].get()) {
                lastId = t->ThreadID();
                // The callback comes off before the stop request, so it is no longer set when the
                // thread ends during WaitFor.
                t->RemoveTerminationCallback();
                if (t->IsComThread())
                    t->PostQuit();
                else
                    t->Terminate();
                t->WaitFor();
            }
            list.erase(list.begin() + i);
            logLine("Thread (" + QString::number(lastId) + ") list item " + QString::number(i) +
                    " removed. [pTerminateAppThreads]");
        }
        logLine("Active thread list count = " + QString::number(list.size()) +
                " (Post-iteration) [pTerminateAppThreads]");
        threadList_.reset();
    }
    QCoreApplication::processEvents();
    pStopSwitcherThread();
    pStopExtCtrlThread();
}

// Disconnects and writes the closing line of the socket log but keeps the object; FormDestroy
// releases dmIP_.
void TfrmCVMainForm::pClose_dmIP() {
    logLine(QStringLiteral("Entering pClose_dmIP."), eventlog::llDevelopment);
    if (!dmIP_)
        return;
    if (dmIP_->Connected())
        dmIP_->Disconnect();
    // Padding to 9 characters adds four spaces to "STOP:" and three to the "START:" written by
    // pDoCommsSetup, so the text after both begins in the same column.
    if (ini_.ReadBool(QStringLiteral("TCPIP"), QStringLiteral("EventLogging"), false))
        dmIP_->WriteSocketLog(QStringLiteral("STOP:").leftJustified(9, ' ') + kSource + " stopped. [" +
                              ui::pvGetUserName() + "] Version: " + versionText());
}

// Frees what the window owns, in order of dependence. destroyed_ turns a second call into a no-op.
void TfrmCVMainForm::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    logLine(QStringLiteral("Entering FormDestroy"));
    if (fInventoryViewHasItems()) {
        pClearInventoryView();
        logLine(QStringLiteral("FormDestroy: Inventory item view cleared"));
    }
    // The trigger goes before the task queue, logs and session, all of which pHeartbeatCheck uses.
    fileCheckTrigger_.reset();
    if (remoteStarts_)
        remoteStarts_->shutDown(); // the joystick's reading thread is joined here
    logLine(QStringLiteral("FormDestroy: Timers removed from pool"));
    if (taskQueue_) {
        logLine("FormDestroy: " + QString::number(taskQueue_->fQueueCount()) + " items in the TaskQueue.");
        taskQueue_.reset();
        logLine(QStringLiteral("FormDestroy: TaskQueue released."));
    }
    workingList_.clear();
    invFilterList_.clear();
    logLine(QStringLiteral("FormDestroy: String lists destroyed"));
    pFreeLogsAndInventory();
    if (fShutDownKubScanThread())
        logLine(QStringLiteral("FormDestroy: Scanning thread terminated"));
    if (auditThread_) {
        pShutDownAuditThread();
        logLine(QStringLiteral("FormDestroy: Audit thread terminated"));
    }
    // Has to come before the event log is stopped, as the module was given that log in
    // fCreateDatabaseModule.
    pFreeDatabaseModule();
    logLine(QStringLiteral("FormDestroy: Datamodule destroyed."));
    if (!activeCarts_.empty()) {
        logLine(QStringLiteral("FormDestroy: Start Active Cart List dump."));
        // The dump needs the entries, so it comes before Clear; an empty list writes no dump.
        pDumpActiveCarts();
        logLine(QStringLiteral("FormDestroy: End Active Cart List dump."));
    }
    activeCarts_.Clear();
    logLine(QStringLiteral("FormDestroy: Active Cart List destroyed."));
    pFreeGridRowStates();
    settings::freeCategoriesDataSet();
    logLine(QStringLiteral("FormDestroy: Cart mask dataset destroyed."));
    settings::freeStationsDataSet();
    logLine(QStringLiteral("FormDestroy: Stations dataset destroyed."));
    session_.reset();
    logLine(QStringLiteral("FormDestroy: Session object destroyed."));
    dmIP_.reset();
    // Last, because the logLine calls above and the release of the link come before the log ends.
    eventlog::pStopAppEventLog();
}

} // namespace onair
