// The file-transfer server of TdmSerial: a client asks for one file by a two-digit request code
// and gets its bytes, with no header and no line end; the server then closes the connection.

#include "durnell/shell/dmSerial.h"

#include "durnell/shell/serverAddress.h"
#include "durnell/shell/textHelpers.h"
#include "platform/files.h"
#include "platform/lineFraming.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace durnell {

namespace {

// Prefixes of the notices about the course of a transfer, and below of the notices about refusals
// and failures.
const QString kStatus = fPadRight(QStringLiteral("STATUS:"), 9);
const QString kError = fPadRight(QStringLiteral("ERROR:"), 9);
// Size of one read. xfrPump compares the queue with kMaxQueued before the read, so the queue can
// pass that limit by almost one chunk: with 262143 bytes queued it still adds up to 65536.
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kMaxQueued = 256 * 1024;

// The category test adds the range 0x80 to 0x9F to the two numeric tests. NUL matters here because
// system calls end a file name at it.
bool hasControlChar(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Both texts end with an open bracket, and xfrLine appends the file name and the closing one. Code
// 25 has no entry because it sends no file.
struct RequestKind {
    int code;
    const char* start;
    const char* missing;
};

const RequestKind kRequests[] = {
    {20, "Inventory send start. [", " Requested inventory file does not exist. Send canceled. ["},
    {21, "Log send start.[", " Requested Log file does not exist. Send canceled. ["},
    {22, "Audit send start.[", " Requested Audit file does not exist. Send canceled. ["},
    {23, "General file send start.[", " Requested file does not exist. Send canceled. ["},
    {24, "Directory file send start.[", " Requested file does not exist. Send canceled. ["},
};

} // namespace

// Turns a requested name into the canonical path of an existing file below the transfer folder. An
// empty result stands for each failure alike, so the caller cannot tell a refused name from a
// missing file. absoluteAllowed only permits a leading "/"; the file must still lie inside the
// folder.
QString TdmSerial::fResolveTransferFile(const QString& xfrFileDir, const QString& name,
                                        bool absoluteAllowed) {
    if (xfrFileDir.isEmpty() || name.isEmpty() || hasControlChar(name))
        return QString();
    const QString folder = QFileInfo(xfrFileDir).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    QString candidate;
    const bool absolute = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'));
    if (absolute) {
        if (!absoluteAllowed || name.startsWith(QLatin1Char('\\')))
            return QString();
        candidate = name;
    } else {
        if (name.size() >= 2 && name[1] == QLatin1Char(':'))
            return QString(); // a drive
        const QString relative = platform::fromStoredPath(name);
        // Whole path parts are compared, so "logs/../a.txt" is refused while "a..b.txt" passes
        // this test.
        for (const QString& part : relative.split(QLatin1Char('/')))
            if (part == QLatin1String(".."))
                return QString();
        candidate = folder + QLatin1Char('/') + relative;
    }
    const QFileInfo info(platform::resolvePathNoCase(candidate));
    // The canonical form has symbolic links resolved and is empty for a path that does not exist,
    // so the folder test below judges where the file really lies.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return QString();
    // The closing slash completes the folder's name: without it "/xfr2/a.txt" would pass for the
    // folder "/xfr". The root folder already ends with one.
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!real.startsWith(inside))
        return QString();
    return real;
}

// A socket value of -1 marks a free slot, which is never matched. The result -1 means that the
// connection holds no slot.
int TdmSerial::xfrSlotOf(const QTcpSocket* socket) const {
    for (std::size_t i = 0; i < xfrs_.size(); ++i)
        if (xfrs_[i].socket != -1 && xfrs_[i].connection.data() == socket)
            return int(i);
    return -1;
}

// Accepts waiting connections until none is left. Each accepted one takes the first free slot, so
// the size of xfrs_ limits the simultaneous transfers; a refused one leaves the slots untouched.
void TdmSerial::xfrNewConnection() {
    while (QTcpSocket* s = ipServerXfr_->nextPendingConnection()) {
        const QHostAddress peer = s->peerAddress();
        const QString address = fAddressText(peer);
        int slot = -1;
        for (std::size_t i = 0; i < xfrs_.size(); ++i)
            if (xfrs_[i].socket == -1) {
                slot = int(i);
                break;
            }
        const bool allowed = fHostAllowed(peer, allowedHosts_);
        if (!allowed || slot < 0) {
            postNotice(QLatin1Char('Z'),
                       kError + QStringLiteral("Xfr Server refused ") + address + QStringLiteral(": ") +
                           (allowed ? QStringLiteral("All available connections are in use.")
                                    : QStringLiteral("You do not have security clearance to use "
                                                     "this connection.")));
            // The signal deletes the socket once it has closed. If it is already unconnected after
            // the call below, the signal may not come any more, hence the direct deleteLater;
            // asking twice does no harm.
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromHost();
            if (s->state() == QAbstractSocket::UnconnectedState)
                s->deleteLater();
            continue;
        }
        const int sock = int(s->socketDescriptor());
        TXfrInfo& x = xfrs_[std::size_t(slot)];
        x.socket = sock;
        x.file.reset();
        x.userName.clear();
        x.connection = s;
        // Kept for the closing notice, since an unconnected socket no longer reports its peer.
        x.address = address;
        x.pending.clear();
        x.sent = 0;
        postNotice(QLatin1Char('Z'), QStringLiteral("Connection to Xfr Server from ") + address +
                                         QStringLiteral(" Socket:") + QString::number(sock));
        connect(s, &QTcpSocket::readyRead, this, [this, s] { xfrReadyRead(s); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, s](qint64 n) { xfrBytesWritten(s, n); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { xfrDisconnected(s); });
    }
}

// Collects bytes until a line is complete, so a request may arrive in pieces, and one arrival may
// hold several lines.
void TdmSerial::xfrReadyRead(QTcpSocket* socket) {
    int slot = xfrSlotOf(socket);
    if (slot < 0) {
        socket->readAll();
        postNotice(QLatin1Char('Z'), kStatus + QStringLiteral("File Xfr Server Socket: ") +
                                         QString::number(socket->socketDescriptor()) +
                                         QStringLiteral(" not found!"));
        return;
    }
    xfrs_[std::size_t(slot)].pending += socket->readAll();
    for (;;) {
        // The slot is looked up again for each line, because the line before may have closed the
        // connection, and xfrDisconnected then frees the slot during that call.
        slot = xfrSlotOf(socket);
        if (slot < 0 || socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray& pending = xfrs_[std::size_t(slot)].pending;
        QByteArray line;
        const platform::LineTake take = platform::takeLine(pending, line, kMaxLineLength);
        if (take == platform::LineTake::Incomplete)
            return;
        if (take == platform::LineTake::TooLong) {
            pending.clear();
            postNotice(QLatin1Char('Z'),
                       kError + QStringLiteral("Line longer than ") + QString::number(kMaxLineLength) +
                           QStringLiteral(" bytes; connection closed. File Xfr Server Socket: ") +
                           QString::number(xfrs_[std::size_t(slot)].socket));
            socket->disconnectFromHost();
            return;
        }
        xfrLine(slot, line);
    }
}

// Handles one line: "23NEWS.TXT" gives code 23 and the argument "NEWS.TXT". A first field that is
// no number is reported and the connection stays open; an unknown code is ignored without a
// notice.
void TdmSerial::xfrLine(int slot, const QByteArray& bytes) {
    TXfrInfo& x = xfrs_[std::size_t(slot)];
    const QString L = platform::fromStationText(bytes);
    int code = 0;
    if (!fStrToInt(L.left(2), code)) {
        postNotice(QLatin1Char('Z'), kError + QStringLiteral("Error in IP Xfr Server ReadLine routine: ") +
                                         fConvertErrorText(L.left(2)));
        return;
    }
    // An open file marks the slot as busy. Further requests, code 25 included, are dropped and not
    // queued.
    if (x.file)
        return; // a send is under way
    const QString argument = L.mid(2).trimmed();
    // Only names the user for the start notice, so it has to come before the file request. Without
    // it the notice shows empty brackets.
    if (code == 25) {
        const QString name = fStripControlChars(argument);
        x.userName = name.isEmpty() ? QStringLiteral("Unknown User") : name;
        return;
    }
    const RequestKind* kind = nullptr;
    for (const RequestKind& k : kRequests)
        if (k.code == code)
            kind = &k;
    if (!kind)
        return;
    QString shown;
    QString path;
    // Codes 20 and 24 ignore the argument and send a file named by the server's own settings,
    // which may be an absolute path. The other three take the client's name, which must be
    // relative; among them the code changes only the notice texts.
    if (code == 20 || code == 24) {
        shown = code == 20 ? invSrcFile_ : dirContentsFile_;
        path = fResolveTransferFile(xfrFileDir_, shown, true);
    } else {
        shown = platform::withTrailingSlash(xfrFileDir_) + argument;
        path = fResolveTransferFile(xfrFileDir_, argument, false);
    }
    const QString sock = QString::number(x.socket);
    auto file = std::make_unique<QFile>(path);
    // The client gets no error text, only a close without data, which is also what an empty file
    // looks like to it.
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        postNotice(QLatin1Char('Z'), kStatus + QStringLiteral("File Xfr Server Socket: ") + sock +
                                         QLatin1String(kind->missing) + shown + QLatin1Char(']'));
        if (x.connection)
            x.connection->disconnectFromHost();
        return;
    }
    const qint64 size = file->size();
    x.file = std::move(file);
    // A file of 4095 bytes gets a 2048-byte system buffer, one of 4096 bytes gets 4096. What does
    // not fit there waits in Qt's write queue, which xfrPump limits.
    if (x.connection)
        x.connection->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, size < 4096 ? 2048 : 4096);
    postNotice(QLatin1Char('Z'), kStatus + QStringLiteral("File Xfr Server - ") + QLatin1String(kind->start) +
                                     shown + QStringLiteral("] [") + x.userName + QStringLiteral("]") +
                                     QStringLiteral(" Socket: ") + sock + QStringLiteral(". Size: ") +
                                     fFormatThousands(size) + QStringLiteral(" bytes."));
    // Fills the queue for the first time; after that bytesWritten drives the sending. The call may
    // end the connection, so the slot is not used after it.
    xfrPump(slot);
}

// Tops up the write queue and returns without waiting, so a large file is never held in memory as
// a whole. An empty file is at its end at once and leads straight to the close.
void TdmSerial::xfrPump(int slot) {
    TXfrInfo& x = xfrs_[std::size_t(slot)];
    if (!x.file || !x.connection || x.connection->state() != QAbstractSocket::ConnectedState)
        return;
    while (x.connection->bytesToWrite() < kMaxQueued && !x.file->atEnd()) {
        const QByteArray chunk = x.file->read(kChunk);
        if (chunk.isEmpty()) {
            if (x.file->error() != QFileDevice::NoError) {
                postNotice(QLatin1Char('Z'), kError +
                                                 QStringLiteral("Error in IP Xfr Server ReadLine routine: ") +
                                                 x.file->errorString());
                // Drops what is still queued. The disconnected signal comes during this call and
                // resets x.file, so the error text is read before it and the loop must not go on.
                x.connection->abort();
                return;
            }
            break;
        }
        x.connection->write(chunk);
    }
    if (x.file->atEnd())
        x.connection->disconnectFromHost(); // sends what is queued first
}

// Counts bytes as they leave the queue, not as they are read. While the socket is closing the
// count goes on, but xfrPump returns at its state test.
void TdmSerial::xfrBytesWritten(QTcpSocket* socket, qint64 bytes) {
    const int slot = xfrSlotOf(socket);
    if (slot < 0)
        return;
    xfrs_[std::size_t(slot)].sent += bytes;
    xfrPump(slot);
}

void TdmSerial::xfrDisconnected(QTcpSocket* socket) {
    const int slot = xfrSlotOf(socket);
    // Deletion is deferred because this runs inside a signal of the same socket, possibly below
    // xfrReadyRead or xfrPump. It comes before the slot test so that a socket without a slot is
    // deleted too.
    socket->deleteLater();
    if (slot < 0)
        return;
    TXfrInfo& x = xfrs_[std::size_t(slot)];
    // The values for the notice are copied first, since the slot is cleared and free for the next
    // connection before the notice goes out.
    const QString address = x.address;
    const int sock = x.socket;
    const qint64 sent = x.sent;
    x.socket = -1;
    x.file.reset();
    x.connection = nullptr;
    x.pending.clear();
    x.userName.clear();
    x.sent = 0;
    postNotice(QLatin1Char('Z'), kStatus + QStringLiteral("End data send from Xfr Server to ") + address +
                                     QStringLiteral(" Socket:") + QString::number(sock) +
                                     QStringLiteral(" Sent: ") + fFormatThousands(sent) +
                                     QStringLiteral(" bytes."));
}

} // namespace durnell
