// cv-demo-control: what the demo command needs to run a station unattended.
//   cv-demo-control wait-played FOLDER CART [--timeout S]
//       waits until the engine of the station in FOLDER has sent "6EE" for the cart and the
//       cart's play is in an audit file of the station; exit 0, or 1 on time-out or failure.
//   cv-demo-control quit-engine FOLDER
//       sends the engine of the station in FOLDER its quit request; exit 0 when it was sent.
// Exit status 2 for a bad command line.

#include "common/settings/pvIniFile.h"
#include "durnell/shell/instanceGuard.h"
#include "platform/files.h"
#include "platform/localServer.h"
#include "tools/demoAudit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

int usage() {
    std::fprintf(stderr, "usage: cv-demo-control wait-played FOLDER CART [--timeout S]\n"
                         "       cv-demo-control quit-engine FOLDER\n");
    return 2;
}

// The engine's address and port from the station's "Durnell.ini".
void engineAddress(const QString& folder, QString& host, quint16& port) {
    settings::TpvIniFile ini(platform::findFileNoCase(folder, QStringLiteral("Durnell.ini")));
    host = ini.ReadString(QStringLiteral("TCPIP"), QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
    const int p = ini.ReadInteger(QStringLiteral("TCPIP"), QStringLiteral("ListenPort"), 5391);
    port = quint16(p > 0 && p < 65536 ? p : 5391);
}

// Whether any audit file of the station records a finished play of the cart.
bool auditHolds(const QString& folder, const QString& cart) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QStringLiteral(".adt"), Qt::CaseInsensitive))
            continue;
        for (const demo::AuditEntry& e : demo::readAuditFile(path))
            if (e.cart.compare(cart, Qt::CaseInsensitive) == 0 && e.kind == 0)
                return true;
    }
    return false;
}

int waitPlayed(const QString& folder, const QString& cart, int timeoutSeconds) {
    QString host;
    quint16 port = 0;
    engineAddress(folder, host, port);
    QDeadlineTimer deadline(qint64(timeoutSeconds) * 1000);
    QTcpSocket socket;
    bool sawEnd = false;
    QByteArray pending;
    const QByteArray endLine = "6EE" + cart.toLatin1() + ' ';
    while (!deadline.hasExpired()) {
        if (!sawEnd && socket.state() != QAbstractSocket::ConnectedState) {
            socket.abort();
            socket.connectToHost(host, port);
            if (!socket.waitForConnected(1000)) {
                QThread::msleep(500);
                continue;
            }
        }
        if (!sawEnd && socket.waitForReadyRead(200)) {
            pending += socket.readAll();
            int eol;
            while ((eol = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(eol).trimmed();
                pending.remove(0, eol + 1);
                if (line.startsWith(endLine)) {
                    sawEnd = true;
                    std::printf("engine: %s\n", line.constData());
                    std::fflush(stdout);
                }
            }
        }
        if (sawEnd) {
            if (auditHolds(folder, cart)) {
                std::printf("audit: %s played\n", qPrintable(cart));
                return 0;
            }
            QThread::msleep(250);
        }
    }
    std::fprintf(stderr, "cv-demo-control: cart %s was not seen to finish in %d s (%s)\n", qPrintable(cart),
                 timeoutSeconds, sawEnd ? "no audit record" : "no end of play from the engine");
    return 1;
}

int quitEngine(const QString& folder) {
    // The engine's control socket is named from its own program folder.
    qputenv("DURNELL_HOME", QDir(folder).absolutePath().toLocal8Bit());
    platform::setProgramHomeVariable("DURNELL_HOME");
    const QString name = platform::fLocalServerName(QString::fromLatin1(durnell::kControlSocketPrefix));
    if (!platform::fSendLocalRequest(name, QByteArray(durnell::kQuitRequest) + '\n', 5000)) {
        std::fprintf(stderr, "cv-demo-control: the engine of %s did not take the quit request\n",
                     qPrintable(folder));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QLatin1String("wait-played")) {
        int timeout = 600;
        if (args.size() == 5 && args[3] == QLatin1String("--timeout")) {
            bool ok = false;
            timeout = args[4].toInt(&ok);
            if (!ok || timeout <= 0)
                return usage();
        } else if (args.size() != 3) {
            return usage();
        }
        return waitPlayed(args[1], args[2], timeout);
    }
    if (args.size() == 2 && args[0] == QLatin1String("quit-engine"))
        return quitEngine(args[1]);
    return usage();
}
