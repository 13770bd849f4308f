#pragma once
// The far end of the engine link in the tests: a TCP server of the test that records every byte
// each connection sends and can answer, drop the connection, stop and listen again on its port.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace onairtest {

// Runs the event loop until the condition holds or the time is up; the condition's last value.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class LinkPeer : public QObject {
public:
    LinkPeer() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                const int index = int(received_.size());
                received_.append(QByteArray());
                sockets_.append(s);
                QObject::connect(s, &QTcpSocket::readyRead, this,
                                 [this, s, index] { received_[index] += s->readAll(); });
            }
        });
    }

    bool listen(quint16 port = 0) {
        return server_.listen(QHostAddress::LocalHost, port ? port : port_) && remember();
    }
    void stopListening() { server_.close(); }
    quint16 port() const { return port_; }
    QString hostText() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    int connections() const { return int(received_.size()); }
    QByteArray received(int connection) const {
        return connection < received_.size() ? received_[connection] : QByteArray();
    }
    QByteArray last() const { return received_.isEmpty() ? QByteArray() : received_.last(); }

    void send(const QByteArray& bytes) {
        if (QTcpSocket* s = current()) {
            s->write(bytes);
            s->flush();
        }
    }
    // Drops the current connection from this end.
    void drop() {
        if (QTcpSocket* s = current())
            s->disconnectFromHost();
    }
    QTcpSocket* current() const { return sockets_.isEmpty() ? nullptr : sockets_.last().data(); }

private:
    bool remember() {
        port_ = server_.serverPort();
        return true;
    }
    QTcpServer server_;
    quint16 port_ = 0;
    QList<QByteArray> received_;
    QList<QPointer<QTcpSocket>> sockets_;
};

} // namespace onairtest
