#pragma once
// Copies one file whole, as the header rewrite and the inventory copy need it: the copy is
// flushed to the disk and carries the source's mode and time stamps. A copy is always written
// into a file the copy itself created (exclusively, never through a link), so that neither a
// failed copy nor a link planted in the folder can damage another file.

#include <QString>

namespace formats {

enum class CopyResult {
    Ok,
    SourceOpen, // the source could not be opened
    TargetOpen, // the target could not be created or opened, or not replaced by the copy
    Read,       // reading the source failed, or it shrank while it was read
    Write,      // writing the target failed (disk full, ...)
    Stamp,      // the source's mode or time stamps could not be read or carried over
};

// Replaces target with a copy of source. The copy is made in a temporary file of a unique name
// beside the target and renamed over it, so a failed copy leaves the target as it was (and no
// temporary file). errorCode (when given) holds the system error number of a failure.
CopyResult copyFileWithStamp(const QString& source, const QString& target, int* errorCode = nullptr);

// Copies source into a new file named temporary: whatever bears that name before (a leftover of
// an earlier copy, or a link) is removed, never followed, and the file is created exclusively.
// On failure the file is removed again.
CopyResult copyFileToTemporary(const QString& source, const QString& temporary, int* errorCode = nullptr);

} // namespace formats
