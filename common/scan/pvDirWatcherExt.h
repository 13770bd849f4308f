#pragma once
// TpvDirWatcherExt: the polling folder watcher for network folders, where change notifications
// are not dependable. At every interval it counts the files matching its mask and looks for the
// newest last-write time; a different count or a newer file is reported to the target window as
// WM_DIRWATCHTHREADMSG kind 1. It walks gently: 25 ms of sleep after every 100 files.

#include "common/scan/scanThread.h"
#include "platform/datetime.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

namespace scan {

class TpvDirWatcherExt_Base : public TScanThread {};

class TpvDirWatcherExt : public TpvDirWatcherExt_Base {
public:
    // Copies the folder list; the thread starts when resumed.
    explicit TpvDirWatcherExt(const QStringList& folders);
    ~TpvDirWatcherExt() override;

    // Set by the creator before Resume(); the counts and stamps belong to the thread while it runs.
    std::atomic<bool> Scanning{false};
    bool Verbose = false;
    platform::TDateTime ScanInterval = 5.0 / 1440;
    platform::TDateTime LastStamp = 0;
    platform::TDateTime LastScanTime = 0;
    platform::TDateTime NewestStamp = 0;
    int RefCount = 0;
    int FileCount = 0;
    QString FileMask = QStringLiteral("*.*");
    // The one field meant to be set while the thread runs: asks for a new reference scan.
    std::atomic<bool> RescanRequest{false};
    bool Recurse = false;
    QObject* TargetWindow = nullptr;
    QStringList Folders;

protected:
    void Execute() override;

private:
    void post(std::uint8_t kind, const QString& text);
    // A reference scan (reference = true) or a check scan; true when a check found a change.
    bool fScan(bool reference);
    // False when the walk was told to terminate (or a subfolder failed); changed is set when a
    // check met a file newer than LastStamp.
    bool fScanFolder(const QString& folder, bool reference, bool& changed);
    QString prefix_;
};

} // namespace scan
