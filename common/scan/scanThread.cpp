/*
 * Runs Execute() on a thread that starts at most once, asks it to end by setting a flag and waking
 * it, and joins it unless called from that thread.
 */
#include "common/scan/scanThread.h"

namespace scan {

TScanThread::~TScanThread() {
    StopAndWait();
}

void TScanThread::Resume() {
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] {
        applyThreadPriority(Priority);
        Execute();
        finished_ = true;
    });
}

void TScanThread::Terminate() {
    terminated_ = true;
    wake_.set();
}

void TScanThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

} // namespace scan
