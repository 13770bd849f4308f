#pragma once
// Single-byte Windows-1252 text of the station files.

#include <QByteArray>
#include <QString>

namespace platform {

QString fromStationText(const char* bytes, int length);
QString fromStationText(const QByteArray& bytes);
// A character with no Windows-1252 byte is written as "?".
QByteArray toStationText(const QString& text);
char toStationChar(QChar c);
QChar fromStationChar(char c);

} // namespace platform
