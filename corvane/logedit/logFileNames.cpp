/*
 * Ties a log's file name to its date, both ways, and derives from it what goes with the log.
 * Reading the date is the base step: the record ID base is built on it and falls back to a fixed
 * number when it fails. The other functions build names, the first record of a new log and the
 * text of a count, and keep no state between calls.
 */
#include "corvane/logedit/logFileNames.h"

#include "common/ui/pvUtils.h"
#include "platform/files.h"

#include <QFileInfo>

namespace logedit {

bool fLogDateFromFileName(const QString& fileName, platform::TDateTime& date) {
    date = 0;
    const QString name = QFileInfo(platform::fromStoredPath(fileName)).fileName();
    if (name.size() < 6)
        return false;
    int parts[3];
    for (int p = 0; p < 3; ++p) {
        const QChar hi = name[2 * p], lo = name[2 * p + 1];
        // isDigit() also accepts the digits of other scripts, for which subtracting '0' would give
        // a wrong number, so anything above '9' is refused too.
        if (!hi.isDigit() || !lo.isDigit() || hi.unicode() > '9' || lo.unicode() > '9')
            return false;
        parts[p] = (hi.unicode() - '0') * 10 + (lo.unicode() - '0');
    }
    const int year = parts[2] >= 50 ? 1900 + parts[2] : 2000 + parts[2];
    platform::TDateTime d = 0;
    if (!platform::TryEncodeDate(year, parts[0], parts[1], d))
        return false;
    date = d;
    return true;
}

int fRecordIdBase(const QString& fileName) {
    platform::TDateTime date = 0;
    if (!fLogDateFromFileName(fileName, date))
        return 3200000;
    // Day 7 gives 700000 and day 31 gives 3100000, so the fallback 3200000 lies above the base of
    // every real day.
    return platform::DecodeDate(date).day * 100000;
}

QString fLogFileName(const QString& logFolder, platform::TDateTime date, const QString& stationCode) {
    return platform::withTrailingSlash(platform::fromStoredPath(logFolder)) +
           platform::FormatDateTime(QStringLiteral("mmddyy"), date) + stationCode + QStringLiteral(".LOG");
}

QString fModFileName(const QString& logFileName) {
    const int slash = int(logFileName.lastIndexOf('/'));
    const int dot = int(logFileName.lastIndexOf('.'));
    // A dot before the last slash belongs to a folder, as in "logs.old/monday", and must not be
    // cut there. With neither dot nor slash both are -1, which also lands here.
    if (dot <= slash)
        return logFileName + QStringLiteral(".MOD");
    return logFileName.left(dot + 1) + QStringLiteral("MOD");
}

formats::TRiboLogRec fNewLogInfoRecord(const QString& stationID) {
    int major = 0, minor = 0, release = 0, build = 0;
    QString error;
    ui::pvGetFileVersion(major, minor, release, build, QString(), error);
    return fNewLogInfoRecord(stationID, QString::asprintf("%d.%d.%d", major, minor, release));
}

formats::TRiboLogRec fNewLogInfoRecord(const QString& stationID, const QString& version) {
    formats::TRiboLogRec rec;
    rec.LineType = 'I';
    rec.LogTime = {' ', ' ', ' ', ' '};
    rec.Body.fill(' ');
    // With an ID of at most 28 characters, "cv" follows 7 + 28 = 35 characters.
    const QString text = QString(7, ' ') + stationID.leftJustified(28, ' ') + QStringLiteral("cv") + version;
    rec.setBodyField(1, formats::TRiboLogRec::BodySize, text);
    rec.LineEnd = {'\r', '\n'};
    return rec;
}

QString formatCount(qint64 count) {
    if (count == 0)
        return QString();
    QString digits = QString::number(count < 0 ? -count : count);
    // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567 at
    // 4, then 1,234,567 at 1. Stopping above 0 keeps 123 from getting a leading comma.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, ',');
    return count < 0 ? "-" + digits : digits;
}

} // namespace logedit
