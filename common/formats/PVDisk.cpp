/*
 * Asks the POSIX statvfs call for block counts and converts them to bytes.
 */
#include "common/formats/PVDisk.h"

#include <QFile>

#include <sys/statvfs.h>

namespace formats {

bool pvGetDiskSpace(const QString& path, TDiskSpace& space) {
    space = {};
    struct statvfs st {};
    if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // statvfs counts its blocks in units of f_frsize; f_bsize stands in when that is 0.
    const auto unit = std::int64_t(st.f_frsize ? st.f_frsize : st.f_bsize);
    space.totalBytes = std::int64_t(st.f_blocks) * unit;
    space.freeBytes = std::int64_t(st.f_bfree) * unit;
    space.availableBytes = std::int64_t(st.f_bavail) * unit;
    return true;
}

} // namespace formats
