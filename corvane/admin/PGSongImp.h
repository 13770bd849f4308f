#pragma once
// The reader of a POWERGOLD music database (SONG.DAT): a file of 1024-byte records without a
// header, read whole into memory in blocks of 50 records.

#include <QByteArray>
#include <QString>

#include <vector>

namespace admin {

constexpr int PGSongRecordSize = 1024;

// False with the reason: file + " does not exist." when it is missing, "Unable to read records
// from " + file when it cannot be read or does not hold whole records.
bool fLoadSongFile(const QString& fileName, std::vector<QByteArray>& records, int& count, QString& error);

} // namespace admin
