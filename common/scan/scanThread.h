#pragma once
// The life cycle that the audio-folder threads share: created idle, started with Resume(), asked
// to end with Terminate(), joined with WaitFor(). A derived class stops its thread in its own
// destructor (StopAndWait), so that the thread never outlives the members it reads.

#include "common/scan/scanThreadMsgs.h"
#include "platform/syncevent.h"

#include <atomic>
#include <thread>

namespace scan {

class TScanThread {
public:
    TScanThread() = default;
    TScanThread(const TScanThread&) = delete;
    TScanThread& operator=(const TScanThread&) = delete;
    virtual ~TScanThread();

    // Set before Resume().
    TThreadPriority Priority = TThreadPriority::Normal;

    void Resume();
    void Terminate();
    void WaitFor();
    bool Terminated() const { return terminated_.load(); }
    bool Started() const { return started_; }
    // True once Execute() has returned.
    bool Finished() const { return finished_.load(); }

protected:
    virtual void Execute() = 0;
    void StopAndWait() {
        Terminate();
        WaitFor();
    }
    // Sleeps up to the time; returns early (true) when the thread is told to terminate.
    bool SleepUnlessTerminated(int milliseconds) { return wake_.wait(milliseconds); }

private:
    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    platform::SyncEvent wake_{true, false};
};

} // namespace scan
