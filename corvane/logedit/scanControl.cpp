/*
 * Keeps the audio inventory up to date with background threads: one scans the audio folder, one
 * watches it for changes and one copies the finished inventory file to a configured target. The
 * threads report through posted records, and the handlers here choose the next step: a finished
 * scan is told to save, and a saved inventory is reloaded, copied out and its scanner stopped. A
 * change seen by the watcher only queues a scan task. Settings are read again at each start, so
 * edits apply from the next one. Cart headers are also opened for editing here, limited to files
 * inside the audio folder.
 */
#include "corvane/logedit/scanControl.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/scan/Kub_Thread.h"
#include "common/scan/cvTaskQueue.h"
#include "common/scan/driveKind.h"
#include "common/scan/pvDirWatchThread.h"
#include "common/scan/pvDirWatcherExt.h"
#include "common/scan/pvFileCopyThread.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>

namespace logedit {

namespace {

const QString kCorvane = QStringLiteral("Corvane 2");
const QString kError = QStringLiteral("ERROR:");

void logLine(const QString& text, int level = eventlog::llNormal) {
    eventlog::pLogEvent(kCorvane, text, level);
}

// The scan thread is given this path and the copy thread takes its source from it, so both have to
// use this one function.
QString standardInventoryFile() {
    return platform::withTrailingSlash(platform::programFolder()) + QStringLiteral("RBINVCV.DAT");
}

QString scanResultsFile() {
    return platform::withTrailingSlash(platform::programFolder()) + QStringLiteral("RBINVCV.EIF");
}

QString scanLogFile() {
    return platform::withTrailingSlash(platform::programFolder()) + QStringLiteral("Corvane_KubScanLog.txt");
}

// The folder itself, links resolved; empty when it does not exist.
QString canonicalFolder(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

// Both paths must already be canonical, and an empty one, meaning it does not exist, gives false.
// The trailing slash matters: without it /audio2/a.Kub would count as inside /audio.
bool insideFolder(const QString& canonicalFile, const QString& canonicalDir) {
    return !canonicalFile.isEmpty() && !canonicalDir.isEmpty() &&
           canonicalFile.startsWith(platform::withTrailingSlash(canonicalDir));
}

// The kind and text of a posted block of the record type; the block is freed first, as every
// handler frees it whatever it then does. False for a record of another type.
template <class Block>
bool takeBlock(std::unique_ptr<platform::MessageRecord>& record, int& kind, QString& text) {
    // The cast also gives null for an empty record, so that case returns false too, with kind and
    // text left as they were.
    const auto* block = dynamic_cast<const Block*>(record.get());
    if (!block)
        return false;
    kind = block->Kind;
    text = block->Text;
    // Kind and text are taken out before this, since the block pointer dangles afterwards.
    record.reset();
    return true;
}

} // namespace

TScanSettings TScanSettings::read() {
    // The file is opened on each call and nothing is cached, so callers see the values as they are
    // at that moment.
    settings::TpvMemIniFile ini(settings::fGetIniFileName());
    const QString params = QStringLiteral("Params");
    TScanSettings s;
    s.audioFolder =
        platform::fromStoredPath(ini.ReadString(params, QStringLiteral("TarnAudioDir"), QString()));
    s.fileScanInterval = ini.ReadInteger(params, QStringLiteral("FileScanInterval"), 300);
    s.lazyScan = ini.ReadBool(params, QStringLiteral("LazyScan"), false);
    s.lazyScanInterval = ini.ReadInteger(params, QStringLiteral("LazyScanInterval"), 50);
    s.copyInvFileTo =
        platform::fromStoredPath(ini.ReadString(params, QStringLiteral("CopyRBInvFileTo"), QString()));
    return s;
}

// Checks the cart twice: first as text, then by where the file found really lies. Empty means the
// name was refused, or the folder or file does not exist.
QString audioFileOfCart(const QString& audioFolder, const QString& cart) {
    // A cart has to be a plain name within the folder, so separators and any double dot are
    // refused, which also rules out a name such as "A..B".
    if (cart.isEmpty() || cart.contains('/') || cart.contains('\\') || cart.contains(QLatin1String("..")))
        return {};
    for (QChar c : cart)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    const QString dir = canonicalFolder(audioFolder);
    if (dir.isEmpty())
        return {};
    // The name on disk may differ in letter case, so the folder is searched instead of just
    // joining the path.
    const QString file = platform::findFileNoCase(dir, cart + QStringLiteral(".Kub"));
    // The resolved path is used only for the test, which turns down a link leading out of the
    // folder; the caller gets the path as it was found.
    return insideFolder(QFileInfo(file).canonicalFilePath(), dir) ? file : QString();
}

TScanControl::TScanControl(TMainLogs& logs, QObject* owner) : logs_(logs), owner_(owner) {}

// Each thread is waited for before its object is destroyed, so this can block until a running copy
// has finished.
TScanControl::~TScanControl() {
    pShutDownWatchThread();
    fShutDownKubScanThread();
    if (copyThread_)
        copyThread_->WaitFor();
}

// ---- the scan thread

void TScanControl::pRunKubScanThread() {
    logLine(QStringLiteral("Kub file scan process starting."));
    const TScanSettings s = TScanSettings::read();
    // This returns before any shutdown, so without a configured folder a scan already running goes
    // on.
    if (s.audioFolder.isEmpty()) {
        eventlog::pLogEvent(
            kError, QStringLiteral("No audio directory is specified. Scan aborted. [pRunKubScanThread]"),
            eventlog::llNormal);
        return;
    }
    // The previous scanner must have ended before the new one starts, as both are given the same
    // inventory, result and log files.
    fShutDownKubScanThread();
    logs_.window().setStatusText(spMessage, QStringLiteral("Scanning audio folder ..."));
    // The hooks are optional; an unset one counts as no extended logging.
    const bool extended = hooks_.extendedLogging && hooks_.extendedLogging();
    kubThread_ = std::make_unique<scan::TKub_Thread>(QStringList{s.audioFolder}, extended, false,
                                                     QStringLiteral("*.Kub"), standardInventoryFile(),
                                                     scanResultsFile());
    // The fields are filled in before Resume, which sets the thread to work with them.
    kubThread_->Priority = scan::TThreadPriority::Lower;
    kubThread_->Owner = owner_;
    kubThread_->ScanLogFileName = scanLogFile();
    kubThread_->WorkerCount = 3;
    kubThread_->WorkerPriority = scan::TThreadPriority::Lower;
    kubThread_->Throttle = s.lazyScan;
    kubThread_->ThrottleMs = s.lazyScanInterval;
    kubThread_->Resume();
}

// Asks the scanner to quit, waits for it and only then frees it, so the caller is blocked
// meanwhile. The result tells whether there was a scanner to stop.
bool TScanControl::fShutDownKubScanThread() {
    if (!kubThread_)
        return false;
    logLine(QStringLiteral("Kub file scan thread stop request."));
    kubThread_->PostThreadMessage(platform::msg::WM_KUBTHREADQUIT);
    kubThread_->WaitFor();
    kubThread_.reset();
    return true;
}

void TScanControl::reloadInventory() {
    // If loading fails, the inventory-length setting and the grid are left alone.
    if (!logs_.fLoadInv(QString(), false))
        return;
    logs_.session().setUseInventoryLengths(true);
    // Only the day whose tab is in front is repainted.
    logs_.repaintGrid(logs_.window().todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow);
}

// A successful update takes two messages: kmScanComplete requests the save, and
// kmStdInventorySaved or kmStdInventoryNotSaved ends it. The scanner object lives across both, and
// pForceInvUpdate relies on that to see an update in progress.
void TScanControl::OnWM_KubTHREADMSG(std::unique_ptr<platform::MessageRecord> record) {
    int kind = 0;
    QString text;
    if (!takeBlock<scan::TThreadTextMsg>(record, kind, text))
        return;
    switch (kind) {
    case scan::kmInfo:
    case scan::kmScanResultsSaved:
        logLine(text);
        break;
    case scan::kmScanComplete:
        logs_.window().setStatusText(spMessage, QStringLiteral("Inventory generation complete."));
        logLine(text);
        // The scanner may have been shut down while this message was still queued, so there may be
        // nobody left to ask for the save.
        if (kubThread_) {
            auto save = std::make_unique<scan::TWM_KubTHREADSAVEMSG>();
            save->Kind = 1;
            save->NodeFilter = hooks_.localInvNodes ? hooks_.localInvNodes() : formats::TNodeSet(0);
            kubThread_->PostThreadMessage(platform::msg::WM_KUBTHREADSAVEMSG, std::move(save));
        }
        break;
    // Nothing was found, so no save is requested and no reload follows; the scanner has to be
    // stopped here because no later message will do it.
    case scan::kmScanCompleteEmpty:
        logs_.window().setStatusText(spMessage,
                                     QStringLiteral("Inventory generation complete, no Kub files found."));
        logLine(text);
        fShutDownKubScanThread();
        break;
    case scan::kmStdInventorySaved:
        logLine(text);
        // The new file is loaded and its copy started before the scanner is released;
        // pCopyInventoryFile returns without waiting for the new copy.
        reloadInventory();
        pCopyInventoryFile();
        fShutDownKubScanThread();
        break;
    case scan::kmStdInventoryNotSaved:
        eventlog::pLogEvent(kError, text + " [OnWM_KubTHREADMSG]", eventlog::llNormal);
        // A scanner kept after a failed save would make every manual update answer that one
        // is already running; the old inventory stays loaded.
        fShutDownKubScanThread();
        break;
    default:
        break;
    }
}

// ---- the folder watchers

void TScanControl::pRunDirWatchThread() {
    const TScanSettings s = TScanSettings::read();
    const QString routine = QStringLiteral(" [pRunDirWatchThread]");
    if (s.audioFolder.isEmpty()) {
        logLine(QStringLiteral(
            "ERROR: No audio folder is specified. Directory watch not started. [pRunDirWatchThread]"));
        return;
    }
    if (!QFileInfo(s.audioFolder).isDir()) {
        logLine("ERROR: The specified folder (" + s.audioFolder + ") does not exist. " +
                "Directory watch not started. [pRunDirWatchThread]");
        return;
    }
    // Reached only after the folder checks, so a missing or invalid folder leaves an earlier
    // watcher running.
    pShutDownWatchThread();
    // The drive of a Windows folder is its mount here: the folder's root as the file system
    // sees it.
    const QString drive = QFileInfo(s.audioFolder).absoluteFilePath();
    logLine("Base drive: " + drive + routine, eventlog::llDevelopment);
    // A driveKind hook, when set, replaces the real drive test.
    const scan::TDriveKind kind =
        hooks_.driveKind ? hooks_.driveKind(s.audioFolder) : scan::fGetDriveKind(s.audioFolder);
    // Only a network drive selects the extended watcher; an unknown drive or a missing root is
    // logged and still gets the plain one.
    bool polling = false;
    switch (kind) {
    case scan::TDriveKind::Unknown:
        logLine("Drive type cannot be determined: " + drive + routine);
        break;
    case scan::TDriveKind::NoRoot:
        logLine("The root directory does not exist: " + drive + routine);
        break;
    case scan::TDriveKind::Network:
        logLine("Audio folder is a network drive: " + s.audioFolder + routine);
        polling = true;
        break;
    case scan::TDriveKind::Local:
        logLine("Audio folder is a local drive: " + s.audioFolder + routine);
        break;
    }
    if (polling) {
        dirWatcherExt_ = std::make_unique<scan::TpvDirWatcherExt>(QStringList{s.audioFolder});
        dirWatcherExt_->Priority = scan::TThreadPriority::Lowest;
        // The setting is in seconds and the field takes a fraction of a day: the default 300 /
        // 86400 is about 0.00347.
        dirWatcherExt_->ScanInterval = platform::TDateTime(s.fileScanInterval) / 86400;
        dirWatcherExt_->TargetWindow = owner_;
        dirWatcherExt_->FileMask = QStringLiteral("*.Kub");
        dirWatcherExt_->Verbose = hooks_.extendedLogging && hooks_.extendedLogging();
        dirWatcherExt_->Resume();
        logLine("Ext directory watch thread created for : " + s.audioFolder);
    } else {
        dirWatcher_ = std::make_unique<scan::TpvDirWatcher>();
        dirWatcher_->Priority = scan::TThreadPriority::Lowest;
        dirWatcher_->Owner = owner_;
        dirWatcher_->Folder = s.audioFolder;
        dirWatcher_->Resume();
        logLine("Directory watch thread created for : " + s.audioFolder);
    }
}

// Handles both kinds of watcher and does nothing for one that is not running, so it can be called
// at any time. Each is told to terminate and waited for before it is freed.
void TScanControl::pShutDownWatchThread() {
    if (dirWatcher_) {
        dirWatcher_->Terminate();
        dirWatcher_->WaitFor();
        dirWatcher_.reset();
        logLine(QStringLiteral("Directory watch thread shut down. [pShutDownWatchThread]"));
    }
    if (dirWatcherExt_) {
        dirWatcherExt_->Terminate();
        dirWatcherExt_->WaitFor();
        dirWatcherExt_.reset();
        logLine(QStringLiteral("Ext directory watch thread shut down. [pShutDownWatchThread]"));
    }
}

void TScanControl::OnWM_DIRWATCHTHREADMSG(std::unique_ptr<platform::MessageRecord> record) {
    int kind = 0;
    QString text;
    if (!takeBlock<scan::TThreadTextMsg>(record, kind, text))
        return;
    // Kinds 0 to 2 are logged, but only kind 1 leads to a scan; kind 3 is logged as an error, and
    // other values are dropped.
    if (kind >= 0 && kind <= 2) {
        logLine(text + " [OnWM_DIRWATCHTHREADMSG]");
        scan::TcvTaskQueue* queue = hooks_.taskQueue ? hooks_.taskQueue() : nullptr;
        // Without a task queue the change is logged and no scan follows.
        if (kind == 1 && queue) {
            scan::TAudioScanItem item;
            item.QueuedAt = platform::Now();
            queue->pAddScanItem(item);
            logLine(QStringLiteral("Audio scan task added to the task queue. [OnWM_DIRWATCHTHREADMSG]"));
        }
    } else if (kind == 3) {
        eventlog::pLogEvent(QStringLiteral("ERRROR:"), text + " [Corvane 2:OnWM_DIRWATCHTHREADMSG]",
                            eventlog::llNormal);
    }
}

// ---- the inventory file copy

void TScanControl::pCopyInventoryFile() {
    const TScanSettings s = TScanSettings::read();
    // An empty target setting turns the copy off.
    if (s.copyInvFileTo.isEmpty())
        return;
    // Assigning the new thread destroys the old object, so a copy still running is allowed to
    // finish first.
    if (copyThread_)
        copyThread_->WaitFor();
    copyThread_ = std::make_unique<scan::TpvFileCopyThread>(standardInventoryFile(), true, s.copyInvFileTo);
    copyThread_->TargetWindow = owner_;
    copyThread_->LogThread = eventlog::appEventLog();
    copyThread_->Resume();
}

void TScanControl::OnWM_CV_FCDATA(std::unique_ptr<platform::MessageRecord> record) {
    int kind = 0;
    QString text;
    if (!takeBlock<scan::TWM_fcThreadMsg>(record, kind, text))
        return;
    // The thread posts its result last; it is done once the message is here.
    if (copyThread_) {
        copyThread_->WaitFor();
        copyThread_.reset();
    }
    logLine("FileCopy: " + text);
    // Kind 1 reports a failed copy and is shown to the user; other kinds are only logged.
    if (kind == 1)
        platform::TimedMessageDlg("An error occurred copying to the file transfer directory.\r\n" + text,
                                  platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, nullptr,
                                  3000);
}

// ---- the manual update and the header dialog

void TScanControl::pForceInvUpdate() {
    // The scanner exists from its start until the save has succeeded or failed, so one that is
    // still saving also counts as running. pRunKubScanThread would stop it and start over; a
    // manual request is turned away instead.
    if (kubThread_) {
        logLine(QStringLiteral("User advised manual inventory update in-progress."));
        platform::TimedMessageDlg(QStringLiteral("An inventory update is already in-progess."),
                                  platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrOk,
                                  nullptr, 3000);
        return;
    }
    logLine(QStringLiteral("User forced manual inventory update."));
    pRunKubScanThread();
}

void TScanControl::puMnuEditCartHdrClick(const QString& cart) {
    if (cart.isEmpty())
        return;
    const QString folder = TScanSettings::read().audioFolder;
    // When the lookup gives nothing, the expected path is built anyway, such as /audio/1234.Kub
    // for cart 1234, so that the failure message in pEditKubHeader can name a file. That method
    // repeats the folder check on whatever it receives.
    const QString file = audioFileOfCart(folder, cart);
    pEditKubHeader(
        file.isEmpty() ? platform::withTrailingSlash(folder) + cart + QStringLiteral(".Kub") : file, true);
}

void TScanControl::pEditKubHeader(const QString& file, bool allowEdit) {
    const QString folder = canonicalFolder(TScanSettings::read().audioFolder);
    const QFileInfo info(file);
    // Only a file of the audio folder is opened, whatever the name or its links say.
    if (!info.isFile() || !insideFolder(info.canonicalFilePath(), folder)) {
        // The same text serves a file that is missing and one that lies outside the audio folder.
        const QString text = "pEditKubHeader Failed: File " + file + " does not exist.";
        eventlog::pLogEvent(QStringLiteral("pEditKubHeader"), text, eventlog::llNormal);
        platform::MessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    // Starting from Unreadable means that an unset edit hook ends in the message below, not in a
    // silent return.
    TKubHeaderEdit result = TKubHeaderEdit::Unreadable;
    {
        TBusyCursor busy;
        const QString caption =
            allowEdit ? QStringLiteral("View/Edit Cart Properties") : QStringLiteral("View Cart Properties");
        if (hooks_.editKubHeader)
            result = hooks_.editKubHeader(file, caption, allowEdit);
    }
    if (result == TKubHeaderEdit::Unreadable) {
        platform::MessageDlg("Unable to retrieve Kub properties:\r\n" + file, platform::MsgDlgType::mtWarning,
                             platform::mbOK);
        return;
    }
    // Closing the editor without committing leaves the file as it was, so nothing is logged and no
    // scan is requested.
    if (result != TKubHeaderEdit::Committed)
        return;
    eventlog::pLogEvent(kCorvane, "User edited audio file header: " + file + " [pEditKubHeader]",
                        eventlog::llNormal);
    // Posts the same kind 1 record that OnWM_DIRWATCHTHREADMSG handles for a change, so the edit
    // queues a scan by the same path. This is done only while the plain watcher runs; with the
    // extended one nothing is posted from here.
    if (dirWatcher_)
        platform::postMessage(owner_, platform::msg::WM_DIRWATCHTHREADMSG,
                              std::make_unique<scan::TThreadTextMsg>(
                                  std::uint8_t(1), "Changes made to audio file header: " + file));
}

} // namespace logedit
