#include "durnell/shell/instanceGuard.h"

#include "platform/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <functional>

#include <pwd.h>
#include <unistd.h>

namespace durnell {

namespace {

QString userName() {
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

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

QString fLocalServerName(const QString& prefix) {
    QString folder = platform::programFolder();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    folder = canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return prefix + QLatin1Char('-') + userName() + QLatin1Char('-') + QString::fromLatin1(hash);
}

bool fSendLocalRequest(const QString& serverName, const QString& request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request.toUtf8() + '\n');
    const bool ok = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return ok;
}

TSingleInstanceGuard::TSingleInstanceGuard(const QString& program, QObject* parent)
    : QObject(parent), name_(fLocalServerName(program)) {}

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
    return fSendLocalRequest(name_, QString::fromLatin1(kRaiseRequest));
}

TEngineControl::TEngineControl(QObject* parent)
    : QObject(parent), name_(fLocalServerName(QString::fromLatin1(kControlSocketPrefix))) {}

bool TEngineControl::Listen(QString* error) {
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
