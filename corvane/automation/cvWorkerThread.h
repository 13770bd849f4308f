#pragma once
// The life cycle of an automation worker that is asked to terminate: created suspended, started
// by Resume(), asked to stop by Terminate(), waited for by WaitFor(). The thread's body is
// Execute(); it reads Terminated() between its steps and inside its waits.

#include "corvane/automation/cvAppThread.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace database {
class TDbEngine;
class TDbSession;
} // namespace database

namespace automation {

// Opens a thread's own session on the shared engine, with the alias when one is given; false
// without an engine or when it does not open.
bool OpenThreadSession(database::TDbSession& session,
                       const std::shared_ptr<const database::TDbEngine>& engine, const QString& aliasName,
                       const QString& aliasPath);

class TcvWorkerThread : public TcvAppThread {
public:
    TcvWorkerThread() = default;
    // Terminates and waits when the thread still runs.
    ~TcvWorkerThread() override;
    TcvWorkerThread(const TcvWorkerThread&) = delete;
    TcvWorkerThread& operator=(const TcvWorkerThread&) = delete;

    // Starts the thread; its identity is known when this returns. A second call does nothing.
    void Resume();
    bool Suspended() const { return !started_.load(); }
    bool Finished() const { return finished_.load(); }
    bool Terminated() const { return terminated_.load(); }

    std::uint32_t ThreadID() const override { return threadId_.load(); }
    void RemoveTerminationCallback() override {}
    void Terminate() override { terminated_ = true; }
    void PostQuit() override {}
    void WaitFor() override;

protected:
    virtual void Execute() = 0;
    // The derived destructor calls this first, so that Execute never runs on a half-destroyed
    // object.
    void stopAndWait();

private:
    std::thread thread_;
    std::atomic<std::uint32_t> threadId_{0};
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> terminated_{false};
};

} // namespace automation
