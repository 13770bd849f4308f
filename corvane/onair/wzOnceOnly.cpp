/*
 * Lets one instance run and turns requests from other processes into signals. AlreadyRunning
 * decides by the lock file alone; only the holder of the lock goes on to listen on the socket.
 * Each connection gathers its bytes in its own buffer until the client disconnects, and
 * handleRequest then emits the matching signal.
 */
#include "corvane/onair/wzOnceOnly.h"

#include "platform/localServer.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace onair {

namespace {

// The uid of the process at the other end of a local socket; -1 when unknown.
long peerUid(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    // The kernel supplies these credentials for the connected peer, so nothing the client writes
    // can change them.
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return long(cred.uid);
}

} // namespace

TOnceOnly::TOnceOnly(const QString& instanceName, QObject* parent)
    : QObject(parent), name_(platform::fLocalServerName(instanceName)) {}

// The socket closes while the lock is still held. In the other order a new instance could take the
// lock and listen under the same name, and this close could then remove its socket.
TOnceOnly::~TOnceOnly() {
    if (server_)
        server_->close();
    if (lock_)
        lock_->unlock();
}

bool TOnceOnly::AlreadyRunning() {
    Q_ASSERT_X(!called_, "AlreadyRunning", "Do not call AlreadyRunning more than once!");
    called_ = true;
    lock_ = std::make_unique<QLockFile>(QDir::tempPath() + '/' + name_ + QStringLiteral(".lock"));
    // A lock is stale only when its process is gone, however old it is.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const QLockFile::LockError error = lock_->error();
        // Dropping the lock object leaves the destructor nothing to unlock. LockFailedError means
        // another process holds the lock; other errors set error_, which makes Failed() true.
        lock_.reset();
        if (error == QLockFile::LockFailedError)
            return true;
        error_ = QStringLiteral("Error creating shared memory %1 (%2)").arg(name_).arg(int(error));
        return false;
    }
    server_ = new QLocalServer(this);
    // Has to come before listen, which applies the access rights when it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TOnceOnly::onNewConnection);
    if (!server_->listen(name_)) {
        // A socket left by an instance that died: the lock says that no instance runs.
        QLocalServer::removeServer(name_);
        server_->listen(name_);
    }
    return false;
}

bool TOnceOnly::ActivateRunningInstance() {
    return platform::fSendLocalRequest(name_, QByteArrayLiteral("WM_CV_ACTIVATE\n"));
}

void TOnceOnly::onNewConnection() {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        // Connected before the user check, so that a refused socket is deleted as well.
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        const long uid = peerUid(s);
        if (uid != long(getuid())) {
            emit requestRefused("Local request from user " + QString::number(uid) + " refused.");
            s->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        auto take = [this, s, buffer] {
            *buffer += s->readAll();
            // Exactly MaxRequestSize bytes still pass. The buffer is emptied because the
            // disconnected handler may be the caller and would go on to handle it; disconnecting
            // from this keeps abort from starting that handler. The deleteLater connection has the
            // socket as receiver and remains.
            if (buffer->size() > MaxRequestSize) {
                buffer->clear();
                s->disconnect(this);
                emit requestRefused("Local request larger than " + QString::number(MaxRequestSize) +
                                    " bytes refused.");
                s->abort();
            }
        };
        connect(s, &QLocalSocket::readyRead, this, take);
        connect(s, &QLocalSocket::disconnected, this, [this, s, buffer, take] {
            // Bytes that arrived with the close are collected first, so the request is complete
            // when handled. An empty one is ignored without a signal.
            if (s->bytesAvailable() > 0)
                take();
            if (!buffer->isEmpty())
                handleRequest(*buffer);
        });
    }
}

void TOnceOnly::handleRequest(const QByteArray& request) {
    const qsizetype lf = request.indexOf('\n');
    const QByteArray verb = (lf < 0 ? request : request.left(lf)).trimmed();
    const QByteArray rest = lf < 0 ? QByteArray() : request.mid(lf + 1);
    if (verb == "WM_CV_ACTIVATE") {
        emit activateRequested();
        return;
    }
    if (verb.startsWith("WM_COPYDATA")) {
        bool ok = false;
        // 11 is the length of WM_COPYDATA. A first line of "WM_COPYDATA 2" gives count 2 and the
        // rest as text; a missing or negative count fails the conversion and ends in the refusal
        // below. The count is not compared with the text.
        const uint count = verb.mid(11).trimmed().toUInt(&ok);
        if (ok) {
            QByteArray text = rest;
            // The text may come zero-terminated.
            if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
                text.truncate(nul);
            emit copyDataReceived(count, QString::fromUtf8(text));
            return;
        }
    }
    emit requestRefused(QStringLiteral("Unknown local request refused."));
}

} // namespace onair
