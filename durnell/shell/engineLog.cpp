/*
 * Carries log lines from the engine to a writer thread, reached through one process-wide pointer
 * that does not own the log. Start sets the writer up, resumes it and opens accepting_ once the
 * writer reports ready. Terminate closes accepting_ before it asks the writer to end, and Stop
 * then joins it.
 */
#include "durnell/shell/engineLog.h"

#include "common/eventlog/pvLogThread.h"
#include "platform/files.h"
#include "platform/syncevent.h"

#include <chrono>
#include <thread>

namespace durnell {

namespace {
std::atomic<TEngineLog*> theLog{nullptr};
}

TEngineLog* engineLog() {
    return theLog.load();
}
void setEngineLog(TEngineLog* log) {
    theLog.store(log);
}

// The pointer is loaded once, so the test and the call use the same log. Without a log the text is
// dropped.
void pLogMsg(const QString& text) {
    if (TEngineLog* log = theLog.load())
        log->LogMsg(text);
}

void pLogDebugMsg(const QString& text) {
    if (TEngineLog* log = theLog.load())
        log->LogDebugMsg(text);
}

TEngineLog::TEngineLog() = default;

TEngineLog::~TEngineLog() {
    Stop();
}

bool TEngineLog::Start(int waitLimitMs) {
    // After a timeout the writer stays in place, so another Start returns false until Stop has
    // removed it.
    if (writer_)
        return accepting_.load();
    ready_ = std::make_unique<platform::SyncEvent>(true, false);
    writer_ = std::make_unique<eventlog::TpvLogThread>();
    writer_->DailyLog = true;
    writer_->LogFileSuffix = QStringLiteral("_Durnell_EventLog");
    writer_->LogFileExt = QStringLiteral("dmp");
    writer_->LogFolder = platform::programFolder();
    writer_->ThreadMessages = false;
    // The size limit and the maintenance are settings the writer reads from its own thread, so
    // they are given before it starts.
    writer_->MaxLogSizeK = 10000;
    writer_->AutoLogMaintenance = true;
    writer_->ReadyEvent = ready_.get();
    ready_->reset();
    writer_->Resume();
    // The limit is tested before each sleep: 250 ms gives sleeps at 0, 100 and 200, so about 300
    // ms in all.
    for (int waited = 0; !ready_->wait(0); waited += 100) {
        if (waited >= waitLimitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    accepting_.store(true);
    return true;
}

void TEngineLog::SetDailyLogMaxDays(int days) {
    if (writer_)
        writer_->SetDailyLogMaxDays(days);
}

void TEngineLog::MaintainLogSize() {
    if (writer_ && accepting_.load())
        writer_->pMaintainLogSize();
}

bool TEngineLog::Running() const {
    return writer_ && accepting_.load();
}

void TEngineLog::Terminate() {
    accepting_.store(false);
    if (writer_)
        writer_->Terminate();
}

void TEngineLog::Stop() {
    Terminate();
    if (writer_) {
        writer_->WaitFor();
        writer_.reset();
    }
    // Released only after the join, because the writer holds a plain pointer to this event.
    ready_.reset();
}

void TEngineLog::LogMsg(const QString& text) {
    if (logOff_.load() || !accepting_.load() || !writer_ || !ready_ || !ready_->isSet())
        return;
    writer_->PushLine(text);
}

void TEngineLog::LogDebugMsg(const QString& text) {
    if (debugLogging_.load())
        LogMsg(text);
}

} // namespace durnell
