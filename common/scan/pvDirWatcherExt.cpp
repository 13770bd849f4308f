/*
 * Detects folder changes by polling, comparing file count and newest modification time with the
 * values of the previous scan. Execute takes a reference scan first, then loops in 50 ms steps,
 * serving rescan requests and running a check scan whenever the interval has passed. fScan resets
 * the running count and stamp, walks the folders through fScanFolder and, after a completed walk,
 * moves the reference values on. Changes are announced by Execute, not by the scan itself.
 */
#include "common/scan/pvDirWatcherExt.h"

#include "platform/clock.h"
#include "platform/files.h"

#include <QDir>
#include <QDirIterator>

namespace scan {

using platform::Now;
using platform::TDateTime;

TpvDirWatcherExt::TpvDirWatcherExt(const QStringList& folders) : Folders(folders) {}

TpvDirWatcherExt::~TpvDirWatcherExt() {
    StopAndWait();
}

void TpvDirWatcherExt::post(std::uint8_t kind, const QString& text) {
    platform::postMessage(TargetWindow, platform::msg::WM_DIRWATCHTHREADMSG,
                          std::make_unique<TThreadTextMsg>(kind, prefix_ + text));
}

void TpvDirWatcherExt::Execute() {
    prefix_ = "[TpvDirWatcherExt : " + currentThreadIdText() + "] ";
    post(dwInfo, "Scan thread start.");
    post(dwInfo, "Reference scan starting.");
    fScan(true);
    LastScanTime = Now();
    post(dwInfo, "Folder scan thread ready.");
    post(dwInfo, "Folder scan interval: " + platform::FormatDateTime("hh:nn:ss", ScanInterval));
    while (!Terminated()) {
        if (RescanRequest.load() && !Scanning.load()) {
            // Cleared before the scan, so a request made while it runs leads to another one.
            RescanRequest = false;
            while (Scanning.load() && !Terminated())
                SleepUnlessTerminated(50);
            if (Verbose)
                post(dwInfo, "Scan thread reference scan starting.");
            fScan(true);
            LastScanTime = Now();
            // A completed walk has set both already; with an empty mask or folder list fScan
            // returned early and this resets them to zero.
            RefCount = FileCount;
            LastStamp = NewestStamp;
        }
        // Times are in days, so the default 5.0 / 1440 is five minutes, counted from the end of
        // the previous scan.
        if (!Scanning.load() && Now() > LastScanTime + ScanInterval) {
            post(dwInfo, "Check for updated files triggered.");
            if (fScan(false))
                post(dwChanged, "File changes detected.");
            LastScanTime = Now();
        }
        SleepUnlessTerminated(50);
    }
    if (Verbose)
        post(dwInfo, "Terminating.");
}

bool TpvDirWatcherExt::fScan(bool reference) {
    FileCount = 0;
    NewestStamp = 0;
    if (FileMask.isEmpty() || Folders.isEmpty())
        return false;
    Scanning = true;
    const TDateTime start = Now();
    bool ok = true, changedEarly = false, changed = false;
    for (const QString& f : Folders) {
        ok = fScanFolder(platform::withTrailingSlash(f), reference, changedEarly);
        if (!ok || changedEarly)
            break;
    }
    if (ok) {
        // With a reference of 10 files, one deletion gives 9 and is reported although no stamp is
        // newer.
        if (!reference)
            changed = !Terminated() && (FileCount != RefCount || NewestStamp > LastStamp);
        // A check that stopped at a newer file has only a partial count, so the last full one is
        // kept.
        if (!changedEarly)
            RefCount = FileCount;
        LastStamp = NewestStamp;
        if (Verbose)
            post(dwInfo, "Scan Complete. Count: " + QString::number(RefCount) +
                             " Last Stamp: " + platform::DateTimeToStr(LastStamp) +
                             " ET: " + platform::FormatDateTime("hh:nn:ss.zzz", Now() - start));
    }
    Scanning = false;
    return changed;
}

bool TpvDirWatcherExt::fScanFolder(const QString& folder, bool reference, bool& changed) {
    bool ok = true;
    {
        QDirIterator it(folder, QStringList{FileMask}, QDir::Files | QDir::Hidden | QDir::System);
        int seen = 0;
        while (it.hasNext() && !Terminated()) {
            it.next();
            ++FileCount;
            const TDateTime stamp = platform::fromQDateTime(it.fileInfo().lastModified());
            if (stamp > NewestStamp)
                NewestStamp = stamp;
            // NewestStamp was raised just above, so fScan finds it past LastStamp and reports the
            // change after this early exit.
            if (!reference && stamp > LastStamp) {
                changed = true;
                break;
            }
            if (++seen % 100 == 0)
                SleepUnlessTerminated(25);
        }
    }
    if (!Terminated() && Recurse && !changed) {
        // Symbolic links to folders are not followed, so a link loop cannot trap the walk.
        QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
        while (dirs.hasNext() && ok && !changed && !Terminated()) {
            dirs.next();
            ok = fScanFolder(folder + dirs.fileName() + "/", reference, changed);
        }
    }
    // False makes fScan leave the reference values alone, since a cut-off walk has incomplete
    // figures.
    if (Terminated()) {
        post(dwInfo, "Scan of " + folder + " terminated.");
        return false;
    }
    post(dwInfo, "Scan of " + folder + " complete.");
    return ok;
}

} // namespace scan
