#pragma once
// A worker thread of the main window as the shut-down stops it: the action threads, the event
// thread and the log splice thread of the thread list, and the two COM threads (switcher and
// external control). A COM thread sits in its message loop and stops on its quit message; the
// others are asked to terminate. Either way the window waits for it before it is freed.

#include <cstdint>

namespace automation {

class TcvAppThread {
public:
    virtual ~TcvAppThread();
    // The thread's identity for the event log.
    virtual std::uint32_t ThreadID() const = 0;
    // A COM thread stops on WM_COMTHREADQUIT, not on Terminate().
    virtual bool IsComThread() const { return false; }
    // What the thread is, for the window's searches of the thread list.
    enum class Kind { Other, LogSplice };
    virtual Kind ThreadKind() const { return Kind::Other; }
    // The thread's extra-lines flag, which the debug-mode command hands on (SpliceVerbose).
    virtual bool DebugFlag() const { return false; }
    virtual void SetDebugFlag(bool) {}
    // Detaches the callback that tells the window the thread ended, so that no callback reaches
    // a window that is closing.
    virtual void RemoveTerminationCallback() = 0;
    virtual void Terminate() = 0;
    // Posts the thread WM_COMTHREADQUIT (COM threads).
    virtual void PostQuit() = 0;
    virtual void WaitFor() = 0;
};

} // namespace automation
