/*
 * Sorts the file system behind a folder into network or local by its statfs type number, and a
 * failed call by errno.
 */
#include "common/scan/driveKind.h"

#include <QFile>

#include <cerrno>
#include <sys/vfs.h>

namespace scan {

TDriveKind fDriveKindOfFsType(long fsType) {
    // Masking to 32 bits lets a sign-extended 0xFF534D42 still match its case.
    switch (static_cast<unsigned long>(fsType) & 0xFFFFFFFFul) {
    case 0x6969ul:     // NFS
    case 0x517Bul:     // SMB
    case 0xFF534D42ul: // CIFS
    case 0xFE534D42ul: // SMB2
    case 0x65735546ul: // FUSE
        return TDriveKind::Network;
    default:
        return TDriveKind::Local;
    }
}

TDriveKind fGetDriveKind(const QString& folder) {
    struct statfs fs;
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TDriveKind::NoRoot : TDriveKind::Unknown;
    return fDriveKindOfFsType(long(fs.f_type));
}

} // namespace scan
