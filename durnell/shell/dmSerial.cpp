/*
 * Runs a line-based text server on Qt sockets and opens and closes a second server for transfers
 * beside it. A new text connection takes the first free slot of users_; tarnReadyRead gathers its
 * bytes there, cuts them into lines and hands each to tarnLine, which answers through the send
 * functions and posts notices to the window. A socket number of -1 marks a free slot, and
 * tarnDisconnected returns a slot to that state before it tells the other clients. The handlers
 * share the tables without locks, so they must stay on the owning thread; pSendMsg queues its line
 * there when called from another one.
 */
#include "durnell/shell/dmSerial.h"

#include "durnell/shell/serverAddress.h"
#include "durnell/shell/textHelpers.h"
#include "platform/lineFraming.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <new>

namespace durnell {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString removeLineBreaksAndTabs(QString s) {
    s.remove(QLatin1Char('\t'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s;
}

} // namespace

TdmSerial::TdmSerial(QObject* parent)
    : QObject(parent), ipServerTarn_(new QTcpServer(this)), ipServerXfr_(new QTcpServer(this)) {
    connect(ipServerTarn_, &QTcpServer::newConnection, this, &TdmSerial::tarnNewConnection);
    connect(ipServerXfr_, &QTcpServer::newConnection, this, &TdmSerial::xfrNewConnection);
    // Gives the tables their slots before a server can listen; with an empty table the text server
    // would refuse each client as one too many.
    fSetMaxConnections(2);
}

// Sockets accepted by a QTcpServer are its children, so they are found here whatever the tables
// hold. disconnect(this) also drops the lambda connections, because they were made with this
// object as their context.
TdmSerial::~TdmSerial() {
    // The connections go with their servers; their handlers must not run while the tables go.
    for (QTcpSocket* s : ipServerTarn_->findChildren<QTcpSocket*>())
        s->disconnect(this);
    for (QTcpSocket* s : ipServerXfr_->findChildren<QTcpSocket*>())
        s->disconnect(this);
}

bool TdmSerial::fSetMaxConnections(int count) {
    if (count < 0 || count > 100000)
        return false;
    try {
        // Both new tables are built before an old connection is touched, so a failed allocation
        // leaves the old clients in service. On success all of them are dropped, even when the
        // count grows. abort can emit disconnected at once and so run tarnDisconnected inside the
        // loop over users_; that handler clears the slot in place and must not resize the table.
        std::vector<TUserInfo> users(static_cast<std::size_t>(count));
        std::vector<TXfrInfo> xfrs(static_cast<std::size_t>(count));
        // Connections of the old tables are closed with them.
        for (auto& u : users_)
            if (u.connection)
                u.connection->abort();
        for (auto& x : xfrs_)
            if (x.connection)
                x.connection->abort();
        users_ = std::move(users);
        xfrs_ = std::move(xfrs);
    } catch (const std::bad_alloc&) {
        return false;
    }
    maxConnections_ = count;
    return true;
}

void TdmSerial::setTransferFiles(const QString& xfrFileDir, const QString& invSrcFile,
                                 const QString& dirContentsFile) {
    xfrFileDir_ = xfrFileDir;
    invSrcFile_ = invSrcFile;
    dirContentsFile_ = dirContentsFile;
}

namespace {

bool openServer(QTcpServer* server, const QHostAddress& address, int port, QString* error) {
    // A server that already listens keeps its address and port and counts as success, so new
    // settings take effect only after it is closed and opened again.
    if (server->isListening())
        return true;
    // Port 0 would let the system choose a port, and 65536 would become 0 in the cast to quint16
    // below.
    if (port < 1 || port > 65535) {
        if (error)
            *error = QStringLiteral("Invalid port ") + QString::number(port);
        return false;
    }
    if (!server->listen(address, quint16(port))) {
        if (error)
            *error = server->errorString();
        return false;
    }
    return true;
}

} // namespace

bool TdmSerial::openTarnServer(QString* error) {
    return openServer(ipServerTarn_, listenAddress_, tarnPort_, error);
}
bool TdmSerial::openXfrServer(QString* error) {
    return openServer(ipServerXfr_, listenAddress_, xfrPort_, error);
}
bool TdmSerial::tarnServerActive() const {
    return ipServerTarn_->isListening();
}
bool TdmSerial::xfrServerActive() const {
    return ipServerXfr_->isListening();
}
// Clients already accepted stay connected; closeAllTarn ends those.
void TdmSerial::closeTarnServer() {
    ipServerTarn_->close();
}
void TdmSerial::closeXfrServer() {
    ipServerXfr_->close();
}

namespace {

// Closes the connections, letting each send what it still holds for a short while.
void closeConnections(QList<QTcpSocket*> sockets) {
    // All sockets are asked to close before the first wait, so they send their remaining data side
    // by side. The waits then follow one another, at most 250 ms each: two stuck clients hold the
    // caller for about half a second.
    for (QTcpSocket* s : sockets)
        if (s)
            s->disconnectFromHost();
    for (QTcpSocket* s : sockets)
        if (s && s->state() != QAbstractSocket::UnconnectedState && !s->waitForDisconnected(250))
            s->abort();
}

} // namespace

void TdmSerial::closeAllTarn() {
    // The sockets are gathered first because closing one can run tarnDisconnected, which changes
    // the slots. That handler frees the socket with deleteLater, so the gathered pointers stay
    // valid until control is back in the event loop.
    QList<QTcpSocket*> sockets;
    for (const auto& u : users_)
        if (u.socket != -1 && u.connection)
            sockets.append(u.connection.data());
    closeConnections(sockets);
}

void TdmSerial::closeAllXfr() {
    QList<QTcpSocket*> sockets;
    for (const auto& x : xfrs_)
        if (x.socket != -1 && x.connection)
            sockets.append(x.connection.data());
    closeConnections(sockets);
}

bool TdmSerial::pSendMsg(const QString& line) {
    if (QThread::currentThread() != thread()) {
        // The lambda keeps its own copy of the line, as it runs later from the event loop of the
        // module's thread. The true returned here means queued, not sent.
        QMetaObject::invokeMethod(
            this, [this, line] { pSendMsg(line); }, Qt::QueuedConnection);
        return true;
    }
    const QByteArray bytes = platform::toStationText(line);
    bool ok = true;
    for (auto& u : users_) {
        if (u.socket == -1 || !u.connection)
            continue;
        // write only buffers the bytes, and flush tries to send them at once. A client that fails
        // makes the result false but does not keep the line from the clients after it.
        if (u.connection->write(bytes) != bytes.size())
            ok = false;
        else
            u.connection->flush();
    }
    return ok;
}

// The slot must be a valid index of users_. A slot without a connection is passed over in silence,
// and a failed write is not reported.
void TdmSerial::sendTo(int slot, const QString& line) {
    TUserInfo& u = users_[std::size_t(slot)];
    if (u.socket == -1 || !u.connection)
        return;
    u.connection->write(platform::toStationText(line));
    u.connection->flush();
}

void TdmSerial::sendToOthers(int slot, const QString& line) {
    const QByteArray bytes = platform::toStationText(line);
    for (std::size_t i = 0; i < users_.size(); ++i) {
        TUserInfo& u = users_[i];
        if (int(i) == slot || u.socket == -1 || !u.connection)
            continue;
        u.connection->write(bytes);
        u.connection->flush();
    }
}

// With smtSerialOnly, the initial value of sendToWho_, nothing is posted; client commands reach
// the window only after pSetSendMsgRecipient has set a posting mode. An empty command is posted
// with a null letter, as it has no first character to read.
bool TdmSerial::fSendCmd(const QString& command, bool raw, tSendMsg mode) {
    Q_UNUSED(raw);
    bool result = false;
    // The serial host line is never open: a command for it is not delivered (it would go out as
    // ESC + the trimmed command, upper-cased unless raw, + CR).
    if (mode == smtPostOnly || mode == smtPostAndSend)
        postPacket(command, -1, command.isEmpty() ? QChar() : command[0]);
    return result;
}

void TdmSerial::pSendMyErrMsg(const QString& text) {
    // Ownership of the record moves into postMessage, so it must not be used afterwards.
    // mainWindow_ is a QPointer and gives null, not a dangling pointer, once the window is
    // destroyed.
    auto r = std::make_unique<TWM_SERIALDATAERR>();
    r->text = text;
    platform::postMessage(mainWindow_.data(), platform::msg::WM_DURNELL_SERIALDATAERR, std::move(r));
}

void TdmSerial::postPacket(const QString& text, int code, QChar letter) {
    auto r = std::make_unique<TWM_SERIALDATAPKT>();
    r->text = text;
    r->code = code;
    r->letter = letter;
    platform::postMessage(mainWindow_.data(), platform::msg::WM_DURNELL_SERIALDATAPKT, std::move(r));
}

bool TdmSerial::fChkRecControlLock(QString& name, int& socket) const {
    // On false, name and socket keep the caller's values. One holder at most is expected, because
    // tarnLine calls this before it sets recLock.
    for (const auto& u : users_)
        if (u.socket != -1 && u.recLock) {
            name = u.userName;
            socket = u.socket;
            return true;
        }
    return false;
}

QString TdmSerial::fUserListLine() const {
    QString line = QStringLiteral("3");
    // A connected client that has not logged in adds an empty name: A, such a client and B give
    // "3A", two tabs, "B" and a tab.
    for (const auto& u : users_)
        if (u.socket != -1)
            line += u.userName + QLatin1Char('\t');
    return line + kCrLf;
}

int TdmSerial::tarnSlotOf(const QTcpSocket* socket) const {
    for (std::size_t i = 0; i < users_.size(); ++i)
        if (users_[i].socket != -1 && users_[i].connection.data() == socket)
            return int(i);
    return -1;
}

// Refuses a connection that never gets a slot. disconnectFromHost sends the buffered reason before
// it closes. deleteLater is connected beforehand because disconnected may be emitted within that
// call; the state test covers a socket that was already down and would emit nothing more. Calling
// deleteLater twice is allowed.
void TdmSerial::tarnRefuse(QTcpSocket* socket, const QString& reason) {
    socket->write(platform::toStationText(QStringLiteral("5ZERROR : ") + reason + kCrLf));
    postNotice(QLatin1Char('Z'), fPadRight(QStringLiteral("ERROR:"), 9) + reason);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void TdmSerial::tarnNewConnection() {
    while (QTcpSocket* s = ipServerTarn_->nextPendingConnection()) {
        const QHostAddress peer = s->peerAddress();
        // The host test comes before the search for a slot, so a peer that is not allowed never
        // takes one and is not told whether the server is full.
        if (!fHostAllowed(peer, allowedHosts_)) {
            tarnRefuse(s, QStringLiteral("You do not have security clearance to use this connection."));
            continue;
        }
        int slot = -1;
        for (std::size_t i = 0; i < users_.size(); ++i)
            if (users_[i].socket == -1) {
                slot = int(i);
                break;
            }
        if (slot < 0) {
            tarnRefuse(s, QStringLiteral("All available connections are in use."));
            continue;
        }
        const int sock = int(s->socketDescriptor());
        const QString address = fAddressText(peer);
        postNotice(QLatin1Char('Z'), QStringLiteral("Connection from ") + address +
                                         QStringLiteral(" Socket:") + QString::number(sock));
        // The slot is filled before the signals are connected, so tarnSlotOf can find it from the
        // first readyRead on. The name stays empty until the client sends its login line.
        TUserInfo& u = users_[std::size_t(slot)];
        u.socket = sock;
        u.userName.clear();
        u.recLock = false;
        u.connection = s;
        u.address = address;
        u.pending.clear();
        // Turns off the delay that gathers small packets, so short lines go out at once.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { tarnReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { tarnDisconnected(s); });
    }
}

void TdmSerial::tarnReadyRead(QTcpSocket* socket) {
    int slot = tarnSlotOf(socket);
    // Bytes from a socket that has lost its slot or is closing are read and dropped, so nothing
    // more of it is handled.
    if (slot < 0 || socket->state() != QAbstractSocket::ConnectedState) {
        socket->readAll();
        return;
    }
    users_[std::size_t(slot)].pending += socket->readAll();
    // One signal may bring part of a line or several lines. The slot is looked up again for each
    // line, because handling the line before may have ended the connection and freed the slot.
    // After Incomplete, the next signal adds its bytes to the same buffer.
    for (;;) {
        slot = tarnSlotOf(socket);
        if (slot < 0 || socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray& pending = users_[std::size_t(slot)].pending;
        QByteArray line;
        const platform::LineTake take = platform::takeLine(pending, line, kMaxLineLength);
        if (take == platform::LineTake::Incomplete)
            return;
        if (take == platform::LineTake::TooLong) {
            const QString reason = QStringLiteral("Line longer than ") + QString::number(kMaxLineLength) +
                                   QStringLiteral(" bytes; connection closed.");
            // The reason is written before disconnectFromHost, which still sends buffered data,
            // and the notice is built before it too, since tarnDisconnected clears the address and
            // socket number. Later bytes meet the state test at the top and are dropped.
            pending.clear();
            sendTo(slot, QStringLiteral("5ZERROR : ") + reason + kCrLf);
            postNotice(QLatin1Char('Z'), fPadRight(QStringLiteral("ERROR:"), 9) + reason +
                                             QStringLiteral(" From ") + users_[std::size_t(slot)].address +
                                             QStringLiteral(" Socket:") +
                                             QString::number(users_[std::size_t(slot)].socket));
            socket->disconnectFromHost();
            return;
        }
        tarnLine(slot, line);
    }
}

// Handles one line: the first character is a digit that selects the action, the rest is its text,
// so "2hello" is a chat line with the text "hello". Replies carry digits of their own: 2 for chat,
// 3 for the user list, 4 for a private message and 5 for lock states and errors.
void TdmSerial::tarnLine(int slot, const QByteArray& bytes) {
    const QString L = platform::fromStationText(bytes);
    const QString routineError = QStringLiteral("Error in IP Text Server ReadLine routine: ");
    if (L.isEmpty() || L[0] < QLatin1Char('0') || L[0] > QLatin1Char('9')) {
        pSendMyErrMsg(routineError + fConvertErrorText(L.left(1)));
        return;
    }
    const int code = L[0].unicode() - '0';
    // Codes 5 and 7 read L[1] below, which a lone "5" or "7" does not have.
    if ((code == 5 || code == 7) && L.size() < 2) {
        pSendMyErrMsg(routineError + QStringLiteral("the line \"") + L +
                      QStringLiteral("\" has no second character"));
        return;
    }
    // me refers into users_, so nothing called from here may replace or resize that table.
    TUserInfo& me = users_[std::size_t(slot)];
    switch (code) {
    case 1: { // login
        QString name = fStripControlChars(L.mid(1));
        // Adds a number until no slot has the name, ignoring case. The suffixes pile up: with A
        // and A(1) taken, a third A becomes A(1)(2). The client's own slot is compared as well, so
        // an empty name at first login matches its still empty entry and becomes (1), and a second
        // login under the same name is renamed.
        for (int k = 1;; ++k) {
            bool taken = false;
            for (const auto& u : users_)
                if (u.userName.compare(name, Qt::CaseInsensitive) == 0) {
                    taken = true;
                    break;
                }
            if (!taken)
                break;
            name += QLatin1Char('(') + QString::number(k) + QLatin1Char(')');
        }
        me.userName = name;
        postNotice(QLatin1Char('Y'), name);
        const QString line = QStringLiteral("2") + name + QStringLiteral(" is now among us.");
        postNotice(QLatin1Char('X'), line);
        // The name is already stored, so the list sent next contains it. Both lines also go to the
        // new client.
        pSendMsg(line + kCrLf);
        pSendMsg(fUserListLine());
        break;
    }
    case 2: { // chat to all
        const QString line =
            QStringLiteral("2") + me.userName + QStringLiteral(" : ") + fStripControlChars(L.mid(1));
        postNotice(QLatin1Char('X'), line);
        // The sender gets its own chat line back too.
        pSendMsg(line + kCrLf);
        break;
    }
    case 4: { // private message
        // The text is the target's name, a tab and the message. In "4B", tab, "hi" the tab is at
        // 2, so mid(1, 1) gives "B". A line without a tab or with a blank target is dropped
        // without an answer.
        const qsizetype tab = L.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            break;
        const QString target = fStripControlChars(L.mid(1, tab - 1)).trimmed();
        const QString message = fStripControlChars(L.mid(tab + 1));
        if (target.isEmpty())
            break;
        // The first slot whose name matches, ignoring case, gets the message, and the sender gets
        // an echo with the target as typed. If none matches, the sender hears nothing.
        for (std::size_t i = 0; i < users_.size(); ++i) {
            const TUserInfo& u = users_[i];
            if (u.socket == -1 || u.userName.isEmpty() ||
                u.userName.compare(target, Qt::CaseInsensitive) != 0)
                continue;
            sendTo(int(i), QStringLiteral("4") + me.userName + QStringLiteral(" : ") + message + kCrLf);
            const QString echo =
                QStringLiteral("2Private message to ") + target + QStringLiteral(" : ") + message;
            sendTo(slot, echo + kCrLf);
            postNotice(QLatin1Char('X'), echo);
            break;
        }
        break;
    }
    case 5: { // engine command
        const QChar second = L[1];
        // Only the code digit is cut off: "5RAB" goes on as "RAB", and its letter is R when the
        // mode posts it.
        fSendCmd(L.mid(1), second == QLatin1Char('R') || second == QLatin1Char('r'), sendToWho_);
        break;
    }
    case 7: { // recording lock
        const QChar c = L[1];
        if (c == QLatin1Char('L') || c == QLatin1Char('l')) {
            QString holder;
            int holderSocket = -1;
            // The test and the setting of recLock run in one go on the module's thread, so two
            // clients cannot both get the lock. A holder that asks again is refused like another
            // client. A refusal goes to all clients, the asker included, while a grant goes to the
            // others only.
            if (fChkRecControlLock(holder, holderSocket)) {
                const QString text =
                    holder + QStringLiteral(" : has a lock on recording resource. [Attempted Lock]");
                pSendMsg(QStringLiteral("5") + c + text + kCrLf);
                postNotice(QLatin1Char('X'), QStringLiteral("5") + text);
            } else {
                me.recLock = true;
                const QString text = me.userName + QStringLiteral(" : has locked recording resource.");
                sendToOthers(slot, QStringLiteral("5") + c + text + kCrLf);
                postNotice(QLatin1Char('X'), QStringLiteral("5") + text);
            }
        } else if (c == QLatin1Char('U') || c == QLatin1Char('u')) {
            // Clears only the sender's own flag, so a lock held by another client stays.
            me.recLock = false;
            const QString text = me.userName + QStringLiteral(" : has released recording resource.");
            sendToOthers(slot, QStringLiteral("5") + c + text + kCrLf);
            postNotice(QLatin1Char('X'), QStringLiteral("5") + text);
        }
        break;
    }
    case 8: { // lock status
        QString holder;
        int holderSocket = -1;
        // Only the asker gets the answer: "5L" with the holder's name or "5U" when free. The
        // holder itself also gets "5L".
        if (fChkRecControlLock(holder, holderSocket)) {
            sendTo(slot, QStringLiteral("5L") + holder + QStringLiteral(" : has LOCKED recording resource.") +
                             kCrLf);
            postNotice(QLatin1Char('Z'), QStringLiteral("Record resource status request from ") +
                                             me.userName + QStringLiteral(" - sent LOCKED by ") + holder);
        } else {
            sendTo(slot, QStringLiteral("5USTATUS : recording resource is AVAILABLE.") + kCrLf);
            postNotice(QLatin1Char('Z'), QStringLiteral("Record resource status request from ") +
                                             me.userName + QStringLiteral(" - sent AVAILABLE"));
        }
        break;
    }
    // The digits 0, 3, 6 and 9 are ignored without an error.
    default:
        break;
    }
}

void TdmSerial::tarnDisconnected(QTcpSocket* socket) {
    const int slot = tarnSlotOf(socket);
    // Runs before the slot test so that a socket without a slot is freed as well. The deletion is
    // deferred because the socket is still emitting the signal that led here.
    socket->deleteLater();
    if (slot < 0)
        return;
    TUserInfo& u = users_[std::size_t(slot)];
    // The values needed below are copied and the slot is cleared before anything is sent. The
    // lines therefore skip the departed client, the user list leaves it out, and a lock it held is
    // already free when the release is announced.
    const QString name = u.userName;
    const QString address = u.address;
    const bool held = u.recLock;
    u.socket = -1;
    u.userName.clear();
    u.recLock = false;
    u.connection = nullptr;
    u.address.clear();
    u.pending.clear();
    if (held) {
        const QString text = name + QStringLiteral(" : has released recording resource.");
        pSendMsg(QStringLiteral("5U") + text + kCrLf);
        postNotice(QLatin1Char('X'), QStringLiteral("5") + text);
    }
    // An empty text in a Y notice marks a departure; at login the same kind carries the name.
    postNotice(QLatin1Char('Y'), QString());
    // A client that never logged in has an empty name here, which gives "2 has disconnected."
    const QString line = QStringLiteral("2") + name + QStringLiteral(" has disconnected.");
    postNotice(QLatin1Char('X'), line);
    pSendMsg(line + kCrLf);
    pSendMsg(fUserListLine());
    if (address.isEmpty())
        postNotice(QLatin1Char('Z'), QStringLiteral("Disconnect from unknown remote address socket."));
    else
        postNotice(QLatin1Char('Z'), QStringLiteral("Disconnection from ") + removeLineBreaksAndTabs(name) +
                                         QStringLiteral(" at ") + address);
}

} // namespace durnell
