#pragma once
// Free space of the file system that holds a folder.

#include <QString>

#include <cstdint>

namespace formats {

struct TDiskSpace {
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;      // free on the file system
    std::int64_t availableBytes = 0; // free to the caller (what an unprivileged write can use)
};

// The space of the file system of the folder (or file) at path; false when it cannot be read
// (a missing folder, say), the space left at 0.
bool pvGetDiskSpace(const QString& path, TDiskSpace& space);

} // namespace formats
