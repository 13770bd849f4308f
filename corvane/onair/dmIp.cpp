/*
 * Keeps a text-line TCP link to the engine. Connect opens the socket, the socket's signals drive
 * the rest, and what arrives is cut into lines and posted to the target object as packets, along
 * with connects and disconnects. Commands go the other way, each as one line ending in CR LF. A
 * timer retries the last host while auto-reconnect is on. pending_, the bytes of a line not yet
 * complete, is emptied on every new link so that no remains of an old one get into it.
 */
#include "corvane/onair/dmIp.h"

#include "common/eventlog/pvAppEventLog.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/lineFraming.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QTcpSocket>

namespace onair {

namespace {
const QString kSource = QStringLiteral("Corvane 2");

// A break inside a command would reach the other end as two lines, so both senders refuse such
// text.
bool holdsLineBreak(const QString& text) {
    return text.contains('\r') || text.contains('\n');
}
} // namespace

TdmIp::TdmIp(QObject* target, QObject* parent)
    : QObject(parent), target_(target), socket_(new QTcpSocket(this)) {
    timer_.setInterval(ReconnectIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &TdmIp::onTimer);
    connect(socket_, &QTcpSocket::connected, this, &TdmIp::onConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &TdmIp::onDisconnected);
    connect(socket_, &QTcpSocket::readyRead, this, &TdmIp::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TdmIp::onError);
}

TdmIp::~TdmIp() {
    timer_.stop();
    // Signals are cut before the abort, which would otherwise call onDisconnected on an object
    // being destroyed.
    socket_->disconnect(this);
    socket_->abort();
}

// Splits at the last colon: "studio:6000" gives studio and 6000. A port that is missing, not a
// number or outside 1 to 65535 becomes DefaultPort, so "studio:70000" still connects to studio.
void TdmIp::splitHostText(const QString& hostText, QString& address, quint16& port) {
    const int colon = hostText.lastIndexOf(':');
    address = colon < 0 ? hostText : hostText.left(colon);
    bool ok = false;
    const int p = colon < 0 ? 0 : hostText.mid(colon + 1).trimmed().toInt(&ok);
    port = (ok && p >= 1 && p <= 65535) ? quint16(p) : quint16(DefaultPort);
}

bool TdmIp::Connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// Starts connecting and returns at once; success or failure comes through onConnected or onError.
// Does nothing while a link is up.
void TdmIp::Connect(const QString& hostText) {
    if (Connected())
        return;
    // Kept for the log texts and for onTimer, which connects to the same host again.
    hostText_ = hostText;
    // An attempt still under way is dropped, since the socket can only start a new one when
    // unconnected.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    pending_.clear();
    QString address;
    quint16 port = 0;
    splitHostText(hostText, address, port);
    socket_->connectToHost(address, port);
}

void TdmIp::Disconnect() {
    if (Connected()) {
        // Pushes out what is still buffered before the orderly close; an attempt not yet connected
        // is simply aborted.
        socket_->flush();
        socket_->disconnectFromHost();
    } else if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
}

bool TdmIp::writeLine(const QByteArray& bytes) {
    // Out at once, not when the event loop next comes round: a play command waits for nothing
    // the main window does after sending it.
    if (socket_->write(bytes) != bytes.size())
        return false;
    socket_->flush();
    return true;
}

// Sends an engine command and reports the outcome both as the return value and as text. The text
// starts as the success message and is overwritten on each failure path. True means the line was
// handed to the socket, not that the engine carried it out.
bool TdmIp::fSendEngineCmd(int mode, const QString& command, QString& resultText) {
    resultText = QStringLiteral("Command executed OK.");
    if (holdsLineBreak(command)) {
        resultText = QStringLiteral("Failed with error: The command holds a line break.");
        eventlog::pLogEvent(kSource,
                            "Engine command refused, it holds a carriage return or line feed: " +
                                QString(command).replace('\r', "<CR>").replace('\n', "<LF>") +
                                " [fSendEngineCmd]",
                            eventlog::llNormal);
        return false;
    }
    if (mode != 1) {
        // The serial host line is never opened by this program.
        resultText = QStringLiteral("Failed with error: COM port not open.");
        return false;
    }
    if (!Connected()) {
        resultText = QStringLiteral("Failed with error: IP Client not connected.");
        return false;
    }
    // The leading 5 marks the line as a command: "PLAY" goes out as "5PLAY" and CR LF. fSendLine
    // adds no such mark.
    if (!writeLine('5' + platform::toStationText(command) + "\r\n")) {
        resultText = "Failed with error: " + socket_->errorString();
        return false;
    }
    return true;
}

bool TdmIp::fSendLine(const QString& line, QString* resultText) {
    // Stands in when the caller passes no result text, so the code below can write to it either
    // way.
    QString dummy;
    QString& result = resultText ? *resultText : dummy;
    result = QStringLiteral("Command executed OK.");
    if (holdsLineBreak(line)) {
        result = QStringLiteral("Failed with error: The command holds a line break.");
        eventlog::pLogEvent(kSource,
                            "Engine line refused, it holds a carriage return or line feed. [fSendLine]",
                            eventlog::llNormal);
        return false;
    }
    if (!Connected()) {
        result = QStringLiteral("Failed with error: IP Client not connected.");
        return false;
    }
    if (!writeLine(platform::toStationText(line) + "\r\n")) {
        result = "Failed with error: " + socket_->errorString();
        return false;
    }
    return true;
}

void TdmIp::pSetAutoReconnect(bool on) {
    if (autoReconnect_ == on)
        return;
    autoReconnect_ = on;
    if (on) {
        // The first retry comes one interval after this, not at once.
        if (!timer_.isActive())
            timer_.start();
    } else {
        timer_.stop();
        reconnectCounter_ = 0;
    }
    WriteSocketLog(timer_.isActive() ? QStringLiteral("Auto-Reconnect ENABLED.")
                                     : QStringLiteral("Auto-Reconnect DISABLED."));
}

void TdmIp::pPostDataErr(std::int32_t code, const QString& text) {
    auto rec = std::make_unique<TWM_SERIALDATAERR>();
    rec->Code = code;
    rec->Text = text;
    platform::postMessage(target_.data(), platform::msg::WM_SERIALDATAERR, std::move(rec));
}

// Kind is the same for each packet; the receiver tells lines, connects and disconnects apart by
// Code.
void TdmIp::postPacket(const QString& text, std::int32_t code, std::int32_t count) {
    auto rec = std::make_unique<TWM_SERIALDATAPKT>();
    rec->Text = text;
    rec->Code = code;
    rec->Count = count;
    rec->Kind = 'Z';
    // Only a lost text line is logged and reported as an error; a connect or disconnect that
    // cannot be posted is dropped silently.
    if (!platform::postMessage(target_.data(), platform::msg::WM_SERIALDATAPKT, std::move(rec)) &&
        code == pktLine) {
        WriteSocketLog("Error: Could not post TEXT received. Data: " + text);
        pPostDataErr(errTextLink, "Could not post TEXT received. Data: " + text);
    }
}

void TdmIp::onConnected() {
    // Each line is a segment of its own, never held back for an acknowledgement.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    pending_.clear();
    WriteSocketLog("Connected to " + hostText_ + '.');
    postPacket(QStringLiteral("9"), pktConnected, 0);
    // The user name goes out as the first line on each new link, marked with a leading 1.
    QString result;
    fSendLine('1' + userName_, &result);
}

void TdmIp::onDisconnected() {
    WriteSocketLog("Disconnected from " + hostText_ + '.');
    pending_.clear();
    postPacket(QStringLiteral("9"), pktDisconnected, 0);
}

// TCP keeps no line boundaries, so one read may bring half a line or several. The loop posts each
// complete line and leaves an unfinished rest in pending_ for the next read.
void TdmIp::onReadyRead() {
    pending_ += socket_->readAll();
    for (;;) {
        QByteArray line;
        const platform::LineTake take = platform::takeLine(pending_, line, MaxLineLength);
        if (take == platform::LineTake::Incomplete)
            return;
        if (take == platform::LineTake::TooLong) {
            pending_.clear();
            // A line this long is no engine reply: the link is closed rather than the memory filled.
            const QString text = "Text IP Socket Error: Received line longer than " +
                                 QString::number(MaxLineLength) + " characters, link closed.";
            eventlog::pLogEvent(kSource, text + " [IpClientTarnReadLine]", eventlog::llNormal);
            WriteSocketLog(text);
            pPostDataErr(errTextLink, text);
            socket_->abort();
            return;
        }
        // Leftover carriage returns are cut, and a line that is empty after that is not posted.
        while (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            postPacket(platform::fromStationText(line.constData(), int(line.size())), pktLine, 0);
        // Stops taking lines once the link is no longer up.
        if (socket_->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void TdmIp::onError() {
    const QString text = "Text IP Socket Error: " + socket_->errorString();
    WriteSocketLog(text);
    if (Connected())
        socket_->disconnectFromHost();
    // Keeps a long outage from flooding the target with errors: one is posted only when the
    // counter is at zero or a multiple of ReconnectReportEvery. The socket log gets each of them.
    if (reconnectCounter_ % ReconnectReportEvery == 0)
        pPostDataErr(errTextLink, text);
}

// While connected it only resets the attempt counter; otherwise it starts one new attempt per
// tick, provided auto-reconnect is on and a host was given earlier.
void TdmIp::onTimer() {
    if (Connected()) {
        if (reconnectCounter_ > 0) {
            reconnectCounter_ = 0;
            WriteSocketLog(QStringLiteral("Auto-reconnect counter reset to 0."));
        }
        return;
    }
    if (!autoReconnect_ || hostText_.isEmpty())
        return;
    Connect(hostText_);
    // Counts attempts up to ReconnectReportEvery, logs that number and starts over from 0.
    if (++reconnectCounter_ >= ReconnectReportEvery) {
        WriteSocketLog(QString::number(reconnectCounter_) + " auto-reconnect attempts failed.");
        reconnectCounter_ = 0;
    }
}

// Opens and closes the file for each entry, so nothing stays buffered between them. A file that
// cannot be opened loses the entry without notice.
void TdmIp::WriteSocketLog(const QString& text) {
    if (!socketLogOn_ || socketLogFile_.isEmpty())
        return;
    QFile f(socketLogFile_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line =
        platform::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz "), platform::Now()) + text + "\r\n";
    f.write(platform::toStationText(line));
}

} // namespace onair
