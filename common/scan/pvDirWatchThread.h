#pragma once
// TpvDirWatcher: watches one local folder (not its subfolders) through inotify and posts
// WM_DIRWATCHTHREADMSG to its owner whenever a file in it is added, removed, renamed or written.
// A burst of changes gives one message: after the first change the watcher waits until the
// folder has been quiet for a short while (at most half a second) before it posts.

#include "common/scan/scanThread.h"

#include <QObject>
#include <QString>

namespace scan {

class TpvDirWatcher : public TScanThread {
public:
    TpvDirWatcher() = default;
    ~TpvDirWatcher() override;

    // Set before Resume().
    QString Folder;
    QObject* Owner = nullptr;

    static constexpr int WaitMs = 500;   // longest wait for a change; bounds how long a stop takes
    static constexpr int SettleMs = 100; // quiet time that ends a burst

protected:
    void Execute() override;

private:
    void post(std::uint8_t kind, const QString& text);
    QString prefix_;
};

} // namespace scan
