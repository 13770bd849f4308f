#pragma once
// TScanControl: the main window's side of the audio-folder scan. It starts and stops the scan
// thread (TKub_Thread) and the folder watchers (inotify, or polling on a network file system),
// handles the blocks they and the file copy thread post to the window, reloads the inventory
// once the scanner has written a new inventory file, copies that file to [Params]
// CopyRBInvFileTo, runs the manual inventory update, and opens the audio-file header dialog.
//
// The window owns one, hands it the messages by number and keeps the threads' lives to it; all
// of it runs on the main thread, and the threads reach it only by posted messages.

#include "common/formats/pvRibo_Kub_Hdr_Class.h"
#include "common/scan/driveKind.h"
#include "platform/messages.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace scan {
class TKub_Thread;
class TpvDirWatcher;
class TpvDirWatcherExt;
class TcvTaskQueue;
class TpvFileCopyThread;
} // namespace scan

namespace logedit {

class TMainLogs;

// How the audio-file header dialog ended.
enum class TKubHeaderEdit { Unreadable, Closed, Committed };

struct TScanControlHooks {
    // The window's task queue (null once it is gone).
    std::function<scan::TcvTaskQueue*()> taskQueue;
    // The session's local-inventory nodes ([Params] LocalInvNodes).
    std::function<formats::TNodeSet()> localInvNodes;
    // The program's "Extended Event Logging" flag.
    std::function<bool()> extendedLogging;
    // Shows the audio-file header dialog on the file with its caption, its "&Commit Changes"
    // button enabled when editing is allowed, in single-cart mode writing directly. Empty: the
    // dialog does not exist yet and the file counts as unreadable.
    std::function<TKubHeaderEdit(const QString& file, const QString& caption, bool allowEdit)> editKubHeader;
    // The kind of file system the audio folder lies on; empty: asked of the system.
    std::function<scan::TDriveKind(const QString& folder)> driveKind;
};

// The settings the scan reads from the main settings file.
struct TScanSettings {
    QString audioFolder;   // [Params] TarnAudioDir, "/" separators
    int fileScanInterval;  // [Params] FileScanInterval, seconds
    bool lazyScan;         // [Params] LazyScan
    int lazyScanInterval;  // [Params] LazyScanInterval
    QString copyInvFileTo; // [Params] CopyRBInvFileTo
    static TScanSettings read();
};

class TScanControl {
public:
    // Messages are posted to the owner (the main window), which hands them back to the handlers.
    TScanControl(TMainLogs& logs, QObject* owner);
    ~TScanControl();
    TScanControl(const TScanControl&) = delete;
    TScanControl& operator=(const TScanControl&) = delete;

    TScanControlHooks& hooks() { return hooks_; }

    void pRunKubScanThread();
    // Stops and frees the scan thread; true when there was one.
    bool fShutDownKubScanThread();
    void pShutDownKubScanThread() { fShutDownKubScanThread(); }
    void pRunDirWatchThread();
    void pShutDownWatchThread();

    void OnWM_KubTHREADMSG(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_DIRWATCHTHREADMSG(std::unique_ptr<platform::MessageRecord> record);
    void OnWM_CV_FCDATA(std::unique_ptr<platform::MessageRecord> record);

    void pCopyInventoryFile();
    // "Manually Update Local Inventory".
    void pForceInvUpdate();
    // The header dialog on the audio file of an inventory cart (the audio folder + cart +
    // ".Kub"), editing allowed.
    void puMnuEditCartHdrClick(const QString& cart);
    void pEditKubHeader(const QString& file, bool allowEdit);

    bool scanRunning() const { return kubThread_ != nullptr; }
    bool notificationWatcherRunning() const { return dirWatcher_ != nullptr; }
    bool pollingWatcherRunning() const { return dirWatcherExt_ != nullptr; }
    // The polling watcher, for its interval (null when none runs).
    const scan::TpvDirWatcherExt* pollingWatcher() const { return dirWatcherExt_.get(); }

private:
    void reloadInventory();

    TMainLogs& logs_;
    QObject* owner_;
    TScanControlHooks hooks_;
    std::unique_ptr<scan::TKub_Thread> kubThread_;
    std::unique_ptr<scan::TpvDirWatcher> dirWatcher_;
    std::unique_ptr<scan::TpvDirWatcherExt> dirWatcherExt_;
    // Copy threads free themselves once their message has been handled.
    std::unique_ptr<scan::TpvFileCopyThread> copyThread_;
};

// The audio file of a cart in the folder, when the cart is a plain name (no path separator, no
// "..", no control character) and the file, links resolved, lies inside the folder; empty else.
QString audioFileOfCart(const QString& audioFolder, const QString& cart);

} // namespace logedit
