/*
 * Search threads walk folder trees and add matching files to the shared queue; workers drain it,
 * parse each header and report a record or a failure to the queue thread. Both kinds fetch the
 * queue pointer from the queue thread, so they may start only once its Ready event is set. A
 * search thread ends by itself and then gives up its producer count, while a worker runs until it
 * is terminated.
 */
#include "common/scan/KubScanWorkers.h"

#include "common/eventlog/pvLogThread.h"
#include "common/scan/Kub_QueueThread.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <vector>

namespace scan {

// ---- Search thread ----------------------------------------------------------------------------

TSearchThread::TSearchThread(const QString& folder, const QString& masks, bool subfolders, bool logFlag,
                             TKub_QueueThread* queue, eventlog::TpvLogThread* log)
    : folder_(folder), masks_(masks), subfolders_(subfolders), logFlag_(logFlag), queue_(queue),
      logThread_(log) {}

// The thread must end here, while the members that Execute uses still exist; the base class
// destructor would run after they are gone.
TSearchThread::~TSearchThread() {
    StopAndWait();
}

void TSearchThread::log(const QString& text) {
    if (logFlag_ && logThread_)
        logThread_->PushLine(prefix_ + text);
}

void TSearchThread::Execute() {
    prefix_ = "[TSearchThread: " + currentThreadIdText() + "] ";
    const QString folder = QDir(folder_).absolutePath();
    // processDirectory appends names straight to the folder, so it needs a trailing slash.
    // absolutePath drops one, except for the root: "/audio/" becomes "/audio" and gets its slash
    // back.
    const bool complete = processDirectory(folder.endsWith('/') ? folder : folder + "/", masks_);
    log(" Scan " + folder_ + (complete ? " complete." : " terminated."));
    // Comes after the last Add, also on a stopped walk, because the queue thread takes zero
    // producers to mean that no more files will arrive.
    queue_->UnregisterProducer();
    log(" Execution complete.");
    if (OnEnd)
        OnEnd(this);
}

namespace {

// The entries of one folder: its files matching the mask (without regard to case) and its
// subfolders. Symbolic links to files count as files; links to folders are not followed.
struct FolderEntries {
    std::vector<TGenericFileInfo> files;
    QStringList subfolders;
};

bool listFolder(const QString& folder, const QString& mask, bool wantSubfolders, FolderEntries& out) {
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return false;
    const QByteArray pattern = QFile::encodeName(mask);
    // The descriptor belongs to the directory stream and is closed with it; fstatat resolves the
    // bare entry names against it.
    const int dfd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        // Some file systems report no entry type, so for those the type has to come from the
        // file's status.
        const bool linkOrUnknown = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
        // Folders are handled before the mask is applied, so they are walked whatever their names.
        // Without following links here, a link back to a parent folder cannot make the walk
        // endless.
        if (e->d_type == DT_DIR ||
            (e->d_type == DT_UNKNOWN && ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISDIR(st.st_mode))) {
            if (wantSubfolders)
                out.subfolders << QFile::decodeName(e->d_name);
            continue;
        }
        if (::fnmatch(pattern.constData(), e->d_name, FNM_CASEFOLD) != 0)
            continue;
        // This call follows links, so size, time and mode are those of the target; a dangling link
        // fails and is skipped.
        if (::fstatat(dfd, e->d_name, &st, 0) != 0 || (linkOrUnknown && !S_ISREG(st.st_mode)))
            continue;
        TGenericFileInfo info;
        info.Name = QFile::decodeName(e->d_name);
        info.Path = folder + info.Name;
        info.Size = std::int64_t(st.st_size);
        // The time is in days, so the part below a second is cut to milliseconds and added as a
        // fraction of a day: 500,000,000 ns gives 500 / MSecsPerDay.
        info.Time = platform::fromUnixSeconds(std::int64_t(st.st_mtim.tv_sec)) +
                    double(st.st_mtim.tv_nsec / 1000000) / platform::MSecsPerDay;
        info.Attributes = std::uint32_t(st.st_mode);
        out.files.push_back(std::move(info));
    }
    ::closedir(d);
    return true;
}

} // namespace

// Returns false only when the thread was told to stop, which unwinds the whole recursion. A folder
// that cannot be opened just yields no entries.
bool TSearchThread::processDirectory(const QString& folder, const QString& masks) {
    log(" ProcessDirectory: " + folder);
    log(" FileMasks: " + masks);
    TGenericFileQueue* files = queue_->FileQueue();
    const QStringList list = masks.split(QRegularExpression("[,;]"), Qt::SkipEmptyParts);
    for (const QString& raw : list) {
        // "*.a, ;*.b" splits into "*.a", a blank and "*.b"; the blank is not an empty part until
        // it is trimmed.
        const QString mask = raw.trimmed();
        if (mask.isEmpty())
            continue;
        log(" Current Mask: " + mask);
        FolderEntries entries;
        listFolder(folder, mask, subfolders_, entries);
        for (const TGenericFileInfo& info : entries.files) {
            if (Terminated())
                return false;
            files->Add(info);
            if (logFlag_)
                log(" FileFound: " + info.Name);
        }
        for (const QString& sub : entries.subfolders) {
            // Passes down the current mask, not the list, so two masks walk the tree twice; with
            // the full list the visits would double again at each level.
            if (Terminated() || !processDirectory(folder + sub + "/", mask))
                return false;
        }
    }
    return !Terminated();
}

// ---- Worker thread ----------------------------------------------------------------------------

TKubWorkerThread::TKubWorkerThread(bool logFlag, TKub_QueueThread* queue, eventlog::TpvLogThread* log)
    : logFlag_(logFlag), queue_(queue), logThread_(log) {}

TKubWorkerThread::~TKubWorkerThread() {
    StopAndWait();
}

void TKubWorkerThread::log(const QString& text) {
    if (logFlag_ && logThread_)
        logThread_->PushLine(prefix_ + text);
}

// Each call that completes reports exactly one good or bad record. The queue thread's last wait
// relies on this to match files taken with records stored.
void TKubWorkerThread::process(const TGenericFileInfo& info) {
    QString error;
    if (!formats::TKubHeaderClass::fReadFileHeader(info.Path, current_, &error)) {
        // Failures are written whatever the log flag says.
        if (logThread_)
            logThread_->PushLine(prefix_ + " " + info.Path + " is not a valid audio file. " + error);
        queue_->AddBadRecord();
        return;
    }
    current_.Path = QDir(current_.Path).absolutePath() + "/";
    const int n = ++processed_;
    if (logFlag_)
        log("Processed CartNo " + current_.CartName + " (" + QString::number(n) + ")");
    // The record is copied into the inventory array, so current_ can be reused for the next file.
    queue_->AddGoodRecord(current_);
    if (Throttle)
        SleepUnlessTerminated(ThrottleMs);
}

void TKubWorkerThread::Execute() {
    prefix_ = "[TKubWorkerThread: " + currentThreadIdText() + "] ";
    log(" Starting.");
    queue_->RegisterConsumer();
    TGenericFileQueue* files = queue_->FileQueue();
    TGenericFileInfo info;
    while (!Terminated()) {
        // Several additions can merge into one signal, so the wait result is ignored: after a
        // signal or 15 ms the inner loop empties the queue.
        files->WaitForItem(15);
        // The stop is tested before Take, so no file is taken and then left unreported.
        while (!Terminated() && files->Take(info))
            process(info);
    }
    queue_->UnregisterConsumer();
    log(" Processed " + QString::number(processed_.load()) + " .Kub files.");
    log(" Execution complete.");
}

} // namespace scan
