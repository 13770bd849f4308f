#pragma once
// The addresses of the engine's servers: the listen address of the settings and the peers that
// may connect.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace durnell {

// An address of the settings: dotted octets read as decimal numbers ("127.000.000.001" is
// 127.0.0.1), an IPv6 address, or a host name, which is resolved. False when it is none of them.
bool fParseHostAddress(const QString& text, QHostAddress& address);

// The listen address; a text that gives no address is reported in problem and 127.0.0.1 is used.
QHostAddress fListenAddress(const QString& text, QString* problem = nullptr);

// The peers that may connect: the listed addresses, or the listen address alone when the list is
// empty. Entries that give no address are reported in problems and left out.
QList<QHostAddress> fAllowedHosts(const QString& list, const QHostAddress& listenAddress,
                                  QStringList* problems = nullptr);

// The address as the notices show it (IPv4 without the IPv6 mapping).
QString fAddressText(const QHostAddress& address);

// True when the peer is one of the allowed addresses.
bool fHostAllowed(const QHostAddress& peer, const QList<QHostAddress>& allowed);

} // namespace durnell
