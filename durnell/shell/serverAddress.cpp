/*
 * Turns address texts into QHostAddress values and compares peers with the result. The listen
 * address is worked out first, because fAllowedHosts falls back on it when its list is empty;
 * fHostAllowed then checks a peer against that list. Both text readers go through
 * fParseHostAddress, which tries the cheap numeric forms before a name lookup.
 */
#include "durnell/shell/serverAddress.h"

#include <QHostInfo>
#include <QRegularExpression>

namespace durnell {

namespace {

// Each octet is read in base 10 even with leading zeros, so "010" is 10 and not octal 8. The
// address is written only on success.
bool parseDecimalOctets(const QString& text, QHostAddress& address) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 v = 0;
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        int octet = 0;
        for (QChar c : p) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            octet = octet * 10 + (c.unicode() - '0');
        }
        if (octet > 255)
            return false;
        v = (v << 8) | quint32(octet);
    }
    address = QHostAddress(v);
    return true;
}

} // namespace

bool fParseHostAddress(const QString& text, QHostAddress& address) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (parseDecimalOctets(t, address))
        return true;
    QHostAddress parsed;
    if (t.contains(QLatin1Char(':')) && parsed.setAddress(t)) {
        address = parsed;
        return true;
    }
    const QHostInfo info = QHostInfo::fromName(t);
    if (info.error() != QHostInfo::NoError)
        return false;
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a;
            return true;
        }
    // An IPv4 address is preferred; without one the first address found is taken.
    if (info.addresses().isEmpty())
        return false;
    address = info.addresses().first();
    return true;
}

QHostAddress fListenAddress(const QString& text, QString* problem) {
    QHostAddress a;
    if (fParseHostAddress(text, a))
        return a;
    if (problem)
        *problem = QStringLiteral("The listen address \"") + text +
                   QStringLiteral("\" gives no address; listening on 127.0.0.1 instead.");
    return QHostAddress(QHostAddress::LocalHost);
}

QList<QHostAddress> fAllowedHosts(const QString& list, const QHostAddress& listenAddress,
                                  QStringList* problems) {
    QList<QHostAddress> out;
    const QStringList entries =
        list.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    if (entries.isEmpty()) {
        out.append(listenAddress);
        return out;
    }
    for (const QString& e : entries) {
        QHostAddress a;
        if (fParseHostAddress(e, a))
            out.append(a);
        else if (problems)
            problems->append(QStringLiteral("The allowed host \"") + e +
                             QStringLiteral("\" gives no address and is left out."));
    }
    // When entries were given but none could be read, the list is empty and fHostAllowed refuses
    // every peer.
    return out;
}

QString fAddressText(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok)
        return QHostAddress(v4).toString();
    return address.toString();
}

bool fHostAllowed(const QHostAddress& peer, const QList<QHostAddress>& allowed) {
    // An IPv4 peer may be reported in its IPv6-mapped form, which has to match the plain IPv4
    // entry.
    for (const QHostAddress& a : allowed)
        if (peer.isEqual(a, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return false;
}

} // namespace durnell
