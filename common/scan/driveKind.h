#pragma once
// Whether a folder lies on a network file system, where change notifications are not dependable
// and the polling folder watcher is used instead.

#include <QString>

namespace scan {

enum class TDriveKind {
    Unknown, // the file system could not be asked
    NoRoot,  // the folder does not exist
    Network, // NFS, CIFS/SMB or FUSE
    Local,
};

TDriveKind fGetDriveKind(const QString& folder);
// The kind of a file system by its statfs type number.
TDriveKind fDriveKindOfFsType(long fsType);

} // namespace scan
