/*
 * Holds one process-wide handler behind a mutex and passes it each report as a single line.
 */
#include "durnell/players/audio/audioReport.h"

#include <mutex>

namespace audio {

namespace {
std::mutex& reportLock() {
    static std::mutex m;
    return m;
}
TAudioReportHandler& reportHandler() {
    static TAudioReportHandler h;
    return h;
}
} // namespace

void SetAudioReportHandler(TAudioReportHandler handler) {
    std::lock_guard g(reportLock());
    reportHandler() = std::move(handler);
}

void AudioReport(const std::string& text, const char* routine) {
    TAudioReportHandler h;
    {
        // Copied here and called after the unlock, so a handler may report or replace itself
        // without deadlock.
        std::lock_guard g(reportLock());
        h = reportHandler();
    }
    if (h)
        h(text + " [" + routine + "]");
}

} // namespace audio
