/*
 * Keeps a program to one running instance and lets other local processes reach it with one-line
 * requests. Acquire takes a lock file first and then opens a local server under the same name; an
 * instance that does not get the lock can call NotifyRunning, which writes to that server.
 * TEngineControl serves a name of its own in the same way, without a lock. Both turn the one line
 * they know into a signal and ignore other lines.
 */
#include "durnell/shell/instanceGuard.h"

#include "platform/localServer.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <functional>

namespace durnell {

namespace {

// Serves request lines on a local server: each complete line goes to the handler.
void serveLines(QLocalServer* server, QObject* context, std::function<void(const QByteArray&)> handler) {
    QObject::connect(server, &QLocalServer::newConnection, context, [server, context, handler] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, context, [s, handler] {
                while (s->canReadLine()) {
                    const QByteArray line = s->readLine(256).trimmed();
                    handler(line);
                }
                // What is left here has no line end yet. A client that sends more than 256 bytes
                // without one is cut off, so unread input cannot pile up.
                if (s->bytesAvailable() > 256)
                    s->abort();
            });
        }
    });
}

bool listenPrivately(QLocalServer* server, const QString& name, QString* error) {
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (server->listen(name))
        return true;
    // A socket file left by an instance that died.
    QLocalServer::removeServer(name);
    if (server->listen(name))
        return true;
    if (error)
        *error = server->errorString();
    return false;
}

} // namespace

TSingleInstanceGuard::TSingleInstanceGuard(const QString& program, QObject* parent)
    : QObject(parent), name_(platform::fLocalServerName(program)) {}

// The server closes before the lock is released, so a successor that gets the lock finds the name
// free.
TSingleInstanceGuard::~TSingleInstanceGuard() {
    if (server_)
        server_->close();
    if (lock_)
        lock_->unlock();
}

bool TSingleInstanceGuard::Acquire() {
    lock_ =
        std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale, however old it is.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    server_ = new QLocalServer(this);
    serveLines(server_, this, [this](const QByteArray& line) {
        if (line == kRaiseRequest)
            emit raiseRequested();
    });
    listenPrivately(server_, name_, nullptr);
    return true;
}

bool TSingleInstanceGuard::NotifyRunning() {
    // The newline is needed: serveLines acts on complete lines only, and trims it off before the
    // comparison.
    return platform::fSendLocalRequest(name_, QByteArray(kRaiseRequest) + '\n');
}

TEngineControl::TEngineControl(QObject* parent)
    : QObject(parent), name_(platform::fLocalServerName(QString::fromLatin1(kControlSocketPrefix))) {}

bool TEngineControl::Listen(QString* error) {
    // Made and connected once, so calling again after a failed listen does not emit quitRequested
    // twice for one line.
    if (!server_) {
        server_ = new QLocalServer(this);
        serveLines(server_, this, [this](const QByteArray& line) {
            if (line == kQuitRequest)
                emit quitRequested();
        });
    }
    if (server_->isListening())
        return true;
    return listenPrivately(server_, name_, error);
}

} // namespace durnell
