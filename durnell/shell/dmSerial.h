#pragma once
// TdmSerial, the engine's communication module: the text command server through which clients
// log in, chat, send private messages, take the recording lock and send engine commands; the
// file-transfer server; the tables of their client slots; and pSendMsg, by which every part of
// the engine sends a line to all clients. Every line is single-byte text ended by CR LF.
//
// A client's engine command, and a notice of what the clients did, reach the engine's window as
// one posted message (WM_DURNELL_SERIALDATAPKT) with a TWM_SERIALDATAPKT record; server errors as
// WM_DURNELL_SERIALDATAERR with a TWM_SERIALDATAERR record.
//
// Everything runs on the thread that owns the module (the engine's main thread).

#include "platform/messages.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;
class QTcpServer;
class QTcpSocket;

namespace durnell {

// Where fSendCmd delivers a command.
enum tSendMsg : int { smtSerialOnly = 0, smtPostOnly = 1, smtPostAndSend = 2 };

// A command or a notice for the engine's window.
struct TWM_SERIALDATAPKT : platform::MessageRecord {
    QString text;
    int code = 0; // -1 for a client's command, 9 for a notice
    QChar letter; // the command's first character, or the notice's kind 'X', 'Y', 'Z'
};

// An error of the text server's line handling.
struct TWM_SERIALDATAERR : platform::MessageRecord {
    QString text;
};

// Lines longer than this (without their line end) close the client.
constexpr int kMaxLineLength = 4096;

// One slot of the text server.
struct TUserInfo {
    int socket = -1;  // -1: a free slot
    QString userName; // empty until the client logs in
    bool recLock = false;
    // The connection of the slot.
    QPointer<QTcpSocket> connection;
    QString address;
    QByteArray pending;
};

// One slot of the file-transfer server.
struct TXfrInfo {
    int socket = -1;
    std::unique_ptr<QFile> file; // the file being sent
    QString userName;
    QPointer<QTcpSocket> connection;
    QString address;
    QByteArray pending;
    std::int64_t sent = 0;
};

class TdmSerial : public QObject {
    Q_OBJECT
public:
    explicit TdmSerial(QObject* parent = nullptr);
    ~TdmSerial() override;

    // The window that receives the posted records.
    void setMainWindow(QObject* window) { mainWindow_ = window; }

    // Both servers accept at most count clients; both tables get count slots, all free. False
    // (and nothing changed) for a count below 0 or too large to hold.
    bool fSetMaxConnections(int count);
    int MaxConnections() const { return maxConnections_; }
    void pSetSendMsgRecipient(tSendMsg mode) { sendToWho_ = mode; }
    tSendMsg SendToWho() const { return sendToWho_; }

    // The serial host line's flags. The engine never opens that line.
    bool bAutoOpen = true;
    bool bMonCh1 = false;
    bool bMonCh2 = false;
    bool bMonCh3 = false;

    // The address both servers listen on, and the peers that may connect.
    void setListenAddress(const QHostAddress& address) { listenAddress_ = address; }
    QHostAddress listenAddress() const { return listenAddress_; }
    void setAllowedHosts(const QList<QHostAddress>& hosts) { allowedHosts_ = hosts; }
    // The transfer folder and the inventory and folder-contents files of the file-transfer server.
    void setTransferFiles(const QString& xfrFileDir, const QString& invSrcFile,
                          const QString& dirContentsFile);

    void setTarnListenPort(int port) { tarnPort_ = port; }
    int tarnListenPort() const { return tarnPort_; }
    void setXfrListenPort(int port) { xfrPort_ = port; }
    int xfrListenPort() const { return xfrPort_; }

    // Makes a server active (a no-op when it is); false with the reason when it cannot listen.
    bool openTarnServer(QString* error = nullptr);
    bool openXfrServer(QString* error = nullptr);
    bool tarnServerActive() const;
    bool xfrServerActive() const;
    // Closes every client connection of a server.
    void closeAllTarn();
    void closeAllXfr();
    // Makes a server inactive (it stops listening).
    void closeTarnServer();
    void closeXfrServer();

    // Sends the line unchanged (the caller includes the line end) to every connected client of
    // the text server, in slot order. False when a client's connection did not take it. From
    // another thread the line is handed to the module's thread and true is returned.
    bool pSendMsg(const QString& line);
    // Delivers one engine command: to the serial line (never open, so never delivered) and/or
    // posted to the window, as the mode says. The serial part's result; false when posting only.
    bool fSendCmd(const QString& command, bool raw, tSendMsg mode);
    // Posts the text as a TWM_SERIALDATAERR.
    void pSendMyErrMsg(const QString& text);
    // The first slot in use that holds the recording lock.
    bool fChkRecControlLock(QString& name, int& socket) const;

    const std::vector<TUserInfo>& userTable() const { return users_; }
    const std::vector<TXfrInfo>& xfrTable() const { return xfrs_; }
    // "3" + every slot's user name and a tab + CR LF.
    QString fUserListLine() const;

    // The file a transfer names inside the transfer folder, or empty when there is none: no
    // folder, a name with control characters, a drive, a leading "/" or "\" or a ".." part, or a
    // path that leaves the folder (links resolved). An absolute name is taken only when it
    // lies inside the folder and absoluteAllowed is set (the settings' own files).
    static QString fResolveTransferFile(const QString& xfrFileDir, const QString& name, bool absoluteAllowed);

private:
    // Text server.
    void tarnNewConnection();
    void tarnReadyRead(QTcpSocket* socket);
    void tarnDisconnected(QTcpSocket* socket);
    void tarnLine(int slot, const QByteArray& line);
    void tarnRefuse(QTcpSocket* socket, const QString& reason);
    int tarnSlotOf(const QTcpSocket* socket) const;
    void sendTo(int slot, const QString& line);
    void sendToOthers(int slot, const QString& line);
    // Xfr server.
    void xfrNewConnection();
    void xfrReadyRead(QTcpSocket* socket);
    void xfrDisconnected(QTcpSocket* socket);
    void xfrLine(int slot, const QByteArray& line);
    void xfrPump(int slot);
    void xfrBytesWritten(QTcpSocket* socket, qint64 bytes);
    int xfrSlotOf(const QTcpSocket* socket) const;

    void postPacket(const QString& text, int code, QChar letter);
    void postNotice(QChar letter, const QString& text) { postPacket(text, 9, letter); }

    QPointer<QObject> mainWindow_;
    int maxConnections_ = 2;
    tSendMsg sendToWho_ = smtSerialOnly;
    QHostAddress listenAddress_{QHostAddress::LocalHost};
    QList<QHostAddress> allowedHosts_{QHostAddress(QHostAddress::LocalHost)};
    QString xfrFileDir_;
    QString invSrcFile_;
    QString dirContentsFile_;
    int tarnPort_ = 5389;
    int xfrPort_ = 6000;
    QTcpServer* ipServerTarn_;
    QTcpServer* ipServerXfr_;
    std::vector<TUserInfo> users_;
    std::vector<TXfrInfo> xfrs_;
};

} // namespace durnell
