#include "common/scan/KubScanWorkers.h"

#include "common/eventlog/pvLogThread.h"
#include "common/scan/Kub_QueueThread.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace scan {

// ---- Search thread ----------------------------------------------------------------------------

TSearchThread::TSearchThread(const QString& folder, const QString& masks, bool subfolders, bool logFlag,
                             TKub_QueueThread* queue, eventlog::TpvLogThread* log)
    : folder_(folder), masks_(masks), subfolders_(subfolders), logFlag_(logFlag), queue_(queue),
      logThread_(log) {}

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
    const bool complete = processDirectory(folder.endsWith('/') ? folder : folder + "/", masks_);
    log(" Scan " + folder_ + (complete ? " complete." : " terminated."));
    queue_->UnregisterProducer();
    log(" Execution complete.");
    if (OnEnd)
        OnEnd(this);
}

bool TSearchThread::processDirectory(const QString& folder, const QString& masks) {
    log(" ProcessDirectory: " + folder);
    log(" FileMasks: " + masks);
    TGenericFileQueue* files = queue_->FileQueue();
    const QStringList list = masks.split(QRegularExpression("[,;]"), Qt::SkipEmptyParts);
    for (const QString& raw : list) {
        const QString mask = raw.trimmed();
        if (mask.isEmpty())
            continue;
        log(" Current Mask: " + mask);
        QDirIterator it(folder, QStringList{mask}, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            if (Terminated())
                return false;
            it.next();
            const QFileInfo fi = it.fileInfo();
            TGenericFileInfo info;
            info.Path = folder + fi.fileName();
            info.Name = fi.fileName();
            info.Size = fi.size();
            info.Time = platform::fromQDateTime(fi.lastModified());
            info.Attributes = std::uint32_t(fi.permissions());
            files->Add(info);
            log(" FileFound: " + info.Name);
        }
        if (subfolders_) {
            // Symbolic links to folders are not followed: a link loop cannot trap the walk and no
            // file is found twice through two names.
            QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
            while (dirs.hasNext()) {
                if (Terminated())
                    return false;
                dirs.next();
                if (!processDirectory(folder + dirs.fileName() + "/", mask))
                    return false;
            }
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
    log("Processed CartNo " + current_.CartName + " (" + QString::number(n) + ")");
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
        files->WaitForItem(15);
        while (!Terminated() && files->Take(info))
            process(info);
    }
    queue_->UnregisterConsumer();
    log(" Processed " + QString::number(processed_.load()) + " .Kub files.");
    log(" Execution complete.");
}

} // namespace scan
