#pragma once
// The local sockets through which the programs of one station folder find each other: a second
// start hands its request to the running instance, and the main program asks the engine to quit.

#include <QByteArray>
#include <QString>

namespace platform {

// prefix + "-" + user name + "-" + the first 16 hexadecimal digits (lower case) of the SHA-1 of
// the program folder's canonical path (UTF-8, without a trailing "/"). Both programs name their
// local sockets this way, so that a program finds the engine of its own folder and user.
QString fLocalServerName(const QString& prefix);

// Sends a request to the local server of that name; true when it was written whole.
bool fSendLocalRequest(const QString& serverName, const QByteArray& request, int timeoutMs = 2000);

} // namespace platform
