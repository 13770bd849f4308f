#include "corvane/onair/engineControl.h"

#include "corvane/onair/wzOnceOnly.h"

#include <QLocalSocket>

namespace onair {

QString fEngineControlName() {
    return fLocalServerName(QString::fromLatin1(kEngineWindowClass));
}

bool fEngineWindowExists(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(fEngineControlName());
    const bool up = socket.waitForConnected(timeoutMs);
    socket.abort();
    return up;
}

bool fPostEngineQuit(int timeoutMs) {
    return fSendLocalRequest(fEngineControlName(), QByteArrayLiteral("WM_QUIT\n"), timeoutMs);
}

} // namespace onair
