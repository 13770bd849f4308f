/*
 * Supplies the settings file name, with fGetIniFileName() standing in for an empty one, and brings
 * a section count into the range 0 to maxSectionRecords.
 */
#include "common/settings/sectionRecords.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/settingsFiles.h"

namespace settings {

QString settingsFileOrMain(const QString& file) {
    return file.isEmpty() ? fGetIniFileName() : file;
}

int clampedSectionCount(int count, const QString& routine, const QString& file) {
    if (count >= 0 && count <= maxSectionRecords)
        return count;
    // A count of -5 keeps 0; one above the maximum keeps the maximum.
    const int kept = count < 0 ? 0 : maxSectionRecords;
    eventlog::pLogEvent(
        QStringLiteral("Corvane 2"),
        routine + QStringLiteral(": Count %1 in %2 is out of range, %3 read.").arg(count).arg(file).arg(kept),
        0);
    return kept;
}

} // namespace settings
