/*
 * Derives a socket name from a prefix, the user and the program folder, and sends one request over
 * such a socket without reading a reply.
 */
#include "platform/localServer.h"

#include "platform/files.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QString socketUserName() {
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

} // namespace

QString fLocalServerName(const QString& prefix) {
    QString folder = programFolder();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist; the absolute path then stands
    // in, so that the hash still depends on the folder.
    folder = canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return prefix + QLatin1Char('-') + socketUserName() + QLatin1Char('-') + QString::fromLatin1(hash);
}

bool fSendLocalRequest(const QString& serverName, const QByteArray& request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    bool ok = true;
    // write() may only queue the bytes, so the loop waits until none are left; the timeout applies
    // to each wait, not to the request as a whole.
    while (ok && socket.bytesToWrite() > 0)
        ok = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return ok;
}

} // namespace platform
