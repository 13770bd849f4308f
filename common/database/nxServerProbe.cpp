/*
 * Makes one TCP connect attempt on its own thread and stores the outcome before setting the done
 * event, so a caller that sees Finished() true reads a final Connected().
 */
#include "common/database/nxServerProbe.h"

#include "common/database/dbEngine.h"

#include <QTcpSocket>

namespace database {

TnxCheckServerConnection::TnxCheckServerConnection(QString serverName, int timeoutMs)
    : serverName_(std::move(serverName)), timeoutMs_(timeoutMs > 0 ? timeoutMs : 1) {
    // Started in the body, when every member Execute() uses is already built.
    thread_ = std::thread([this] { Execute(); });
}

TnxCheckServerConnection::~TnxCheckServerConnection() {
    if (thread_.joinable())
        thread_.join();
}

void TnxCheckServerConnection::Execute() {
    // Every failure only means "not connected".
    TDbServerAddress address;
    if (TDbServerAddress::parse(serverName_, address)) {
        QTcpSocket socket;
        socket.connectToHost(address.host, quint16(address.port));
        bool open = socket.waitForConnected(timeoutMs_);
        socket.abort();
        connected_ = open;
    }
    done_.set();
}

} // namespace database
