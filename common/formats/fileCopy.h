#pragma once
// Copies one file whole, as the header rewrite and the inventory copy need it: the copy is
// flushed to the disk and carries the source's mode and time stamps.

#include <QString>

namespace formats {

enum class CopyResult {
    Ok,
    SourceOpen, // the source could not be opened
    TargetOpen, // the target could not be created or opened
    Read,       // reading the source failed
    Write,      // writing the target failed (disk full, ...)
    Stamp,      // the source's mode or time stamps could not be read or carried over
};

// Copies source to target, replacing target's content when it exists. On failure the partial
// target is removed and errorCode (when given) holds the system error number.
CopyResult copyFileWithStamp(const QString& source, const QString& target, int* errorCode = nullptr);

} // namespace formats
