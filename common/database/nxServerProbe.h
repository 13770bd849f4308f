#pragma once
// The server probe: a thread, started at once, that tries to open a connection to a database
// server ("host" or "host:port") and records whether it answered. Each probe has its own result,
// so a late answer of an earlier probe never counts for a later one. The caller polls; a probe
// that is still trying when the caller stops waiting finishes on its own within its time-out and
// is joined when it is destroyed.

#include "platform/syncevent.h"

#include <QString>

#include <atomic>
#include <thread>

namespace database {

class TnxCheckServerConnection {
public:
    TnxCheckServerConnection(QString serverName, int timeoutMs);
    ~TnxCheckServerConnection();
    TnxCheckServerConnection(const TnxCheckServerConnection&) = delete;
    TnxCheckServerConnection& operator=(const TnxCheckServerConnection&) = delete;

    const QString& ServerName() const { return serverName_; }
    bool Connected() const { return connected_.load(); }
    bool Finished() const { return done_.isSet(); }
    // Waits until the probe finished or the time ran out; true when it finished.
    bool WaitFor(int milliseconds) { return done_.wait(milliseconds); }

private:
    void Execute();
    QString serverName_;
    int timeoutMs_;
    std::atomic<bool> connected_{false};
    platform::SyncEvent done_{true, false};
    std::thread thread_;
};

} // namespace database
