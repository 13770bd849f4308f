/*
 * Opens a worker's database session and runs a worker's Execute() on its own thread, which
 * Resume() starts and WaitFor() joins.
 */
#include "corvane/automation/cvWorkerThread.h"

#include "common/database/dbSession.h"

#include <future>

#include <unistd.h>

namespace automation {

bool OpenThreadSession(database::TDbSession& session,
                       const std::shared_ptr<const database::TDbEngine>& engine, const QString& aliasName,
                       const QString& aliasPath) {
    session.SetEngine(engine);
    if (!aliasName.isEmpty())
        session.SetAliasName(aliasName);
    if (!aliasPath.isEmpty())
        session.SetAliasPath(aliasPath);
    // Without an engine the test stops before Open() is tried.
    return engine && session.Open();
}

TcvWorkerThread::~TcvWorkerThread() {
    stopAndWait();
}

void TcvWorkerThread::stopAndWait() {
    Terminate();
    WaitFor();
}

void TcvWorkerThread::Resume() {
    if (thread_.joinable() || started_)
        return;
    std::promise<void> started;
    std::future<void> startedFuture = started.get_future();
    thread_ = std::thread([this, &started] {
        threadId_ = std::uint32_t(::gettid());
        started_ = true;
        started.set_value();
        Execute();
        finished_ = true;
    });
    // The thread's lambda refers to the local promise, so returning before set_value() would leave
    // it a dead object.
    startedFuture.wait();
}

void TcvWorkerThread::WaitFor() {
    // A thread that joins itself would fail, so a call from the worker's own body returns at once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

} // namespace automation
