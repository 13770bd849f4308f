#pragma once
// TdmIp: the main program's link to the audio engine's text command server. One object, made
// once by the main window and kept until the program ends; nothing else touches its socket.
//
// It sends one line per command ("5" + command + CR LF) and turns every line that arrives, and
// every connect and disconnect of an established link, into a TWM_SERIALDATAPKT posted to the
// main window; link errors go there as TWM_SERIALDATAERR. The login line "1" + user name goes
// out at every connect. While auto-reconnect is on, a 3-second timer keeps trying to connect.
// Main thread only: the socket's events arrive on the main thread's event loop.

#include "platform/messages.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class QTcpSocket;

namespace onair {

// Codes of a TWM_SERIALDATAPKT.
enum : std::int32_t { pktLine = 9, pktConnected = 100, pktDisconnected = 101 };
// Codes of a TWM_SERIALDATAERR.
enum : std::int32_t { errTextLink = 1, errFileTransfer = 2, errSerial = 3, errQueue = 4 };

// A received line (code 9, the line without its end) or a link event (text "9", code 100 or
// 101, count 0). Kind 'Z' for everything of the TCP link.
struct TWM_SERIALDATAPKT : platform::MessageRecord {
    QString Text;
    std::int32_t Code = 0;
    std::int32_t Count = 0;
    char Kind = 'Z';
};

struct TWM_SERIALDATAERR : platform::MessageRecord {
    std::int32_t Code = 0;
    QString Text;
};

class TdmIp : public QObject {
    Q_OBJECT
public:
    static constexpr int ReconnectIntervalMs = 3000;
    static constexpr int ReconnectReportEvery = 20;
    // A received line longer than this closes the link.
    static constexpr int MaxLineLength = 64 * 1024;
    static constexpr int DefaultPort = 5391;

    // DataModuleCreate: every record goes to the target window; auto-reconnect off, no host.
    explicit TdmIp(QObject* target, QObject* parent = nullptr);
    // DataModuleDestroy: the timer stops; the socket closes without posting anything.
    ~TdmIp() override;

    // Mode 1 sends "5" + command on the TCP link; mode 0 is the serial host line, which this
    // program never opens. A command holding a CR or LF is never sent. The result text says why
    // a command was not sent ("Command executed OK." when it was).
    bool fSendEngineCmd(int mode, const QString& command, QString& resultText);
    // A line as it stands, without the "5" in front (the lock-status request "8").
    bool fSendLine(const QString& line, QString* resultText = nullptr);

    void pSetAutoReconnect(bool on);
    bool AutoReconnect() const { return autoReconnect_; }
    void pPostDataErr(std::int32_t code, const QString& text);

    // The host text "address:port" used for every connection attempt.
    QString HostText() const { return hostText_; }
    void SetHostText(const QString& host) { hostText_ = host; }
    // Starts one connection attempt to the host text (the one pending is given up).
    void Connect(const QString& hostText);
    // Closes an established link (its disconnect record is posted) or gives up an attempt.
    void Disconnect();
    bool Connected() const;
    int ReconnectCounter() const { return reconnectCounter_; }
    bool ReconnectTimerActive() const { return timer_.isActive(); }
    // The reconnect timer's interval (3000 ms; tests shorten it).
    void SetReconnectInterval(int milliseconds) { timer_.setInterval(milliseconds); }

    // The name of the login line (set by the comms set-up).
    QString UserName() const { return userName_; }
    void SetUserName(const QString& name) { userName_ = name; }

    // The text client's own log file ("Corvane 2TxtEvt.Log"), off by default.
    void SetSocketLogFile(const QString& file) { socketLogFile_ = file; }
    QString SocketLogFile() const { return socketLogFile_; }
    bool SocketLogEnabled() const { return socketLogOn_; }
    void SetSocketLogEnabled(bool on) { socketLogOn_ = on; }
    // Appends a stamped line to the socket log while it is on; errors are ignored.
    void WriteSocketLog(const QString& text);

    // Splits "address:port" at its last colon; a port that is not 1-65535 gives 5391.
    static void splitHostText(const QString& hostText, QString& address, quint16& port);

private:
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    void onError();
    void onTimer();
    void postPacket(const QString& text, std::int32_t code, std::int32_t count);
    bool writeLine(const QByteArray& bytes);

    QPointer<QObject> target_;
    QTcpSocket* socket_;
    QTimer timer_;
    bool autoReconnect_ = false;
    QString hostText_;
    int reconnectCounter_ = 0;
    QString userName_;
    QString socketLogFile_;
    bool socketLogOn_ = false;
    QByteArray pending_;
    bool closingForError_ = false;
};

} // namespace onair
