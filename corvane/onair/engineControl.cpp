/*
 * Reaches the audio engine through its local control socket: one function opens a connection and
 * drops it at once just to learn whether a server answers, the other delivers the quit request.
 */
#include "corvane/onair/engineControl.h"
#include "platform/localServer.h"

#include "corvane/onair/wzOnceOnly.h"

#include <QLocalSocket>

namespace onair {

QString fEngineControlName() {
    return platform::fLocalServerName(QString::fromLatin1(kEngineWindowClass));
}

bool fEngineWindowExists(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(fEngineControlName());
    const bool up = socket.waitForConnected(timeoutMs);
    socket.abort();
    return up;
}

bool fPostEngineQuit(int timeoutMs) {
    return platform::fSendLocalRequest(fEngineControlName(), QByteArrayLiteral("WM_QUIT\n"), timeoutMs);
}

} // namespace onair
