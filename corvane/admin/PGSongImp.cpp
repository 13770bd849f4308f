/*
 * Loads a song file into memory as raw fixed-size records without interpreting their bytes; an
 * existing file of zero length succeeds with no records.
 */
#include "corvane/admin/PGSongImp.h"

#include <QFile>

namespace admin {

bool fLoadSongFile(const QString& fileName, std::vector<QByteArray>& records, int& count, QString& error) {
    // 50 * 1024 = 51200 bytes a read, so 60 records arrive as 50 and then 10.
    constexpr qint64 kBlock = 50 * PGSongRecordSize;
    records.clear();
    count = 0;
    error.clear();
    if (!QFile::exists(fileName)) {
        error = fileName + QStringLiteral(" does not exist.");
        return false;
    }
    QFile f(fileName);
    const QString unreadable = QStringLiteral("Unable to read records from ") + fileName;
    // A file that ends inside a record is damaged: nothing of it is taken.
    if (!f.open(QIODevice::ReadOnly) || f.size() % PGSongRecordSize != 0) {
        error = unreadable;
        return false;
    }
    records.reserve(std::size_t(f.size() / PGSongRecordSize));
    while (!f.atEnd()) {
        const QByteArray block = f.read(kBlock);
        // A failed read gives an empty block and might never reach the end, so the loop must leave
        // here; records gathered so far are dropped.
        if (block.isEmpty() || block.size() % PGSongRecordSize != 0) {
            records.clear();
            error = unreadable;
            return false;
        }
        for (qsizetype at = 0; at < block.size(); at += PGSongRecordSize)
            records.push_back(block.mid(at, PGSongRecordSize));
    }
    count = int(records.size());
    return true;
}

} // namespace admin
