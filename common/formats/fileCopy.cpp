#include "common/formats/fileCopy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace formats {

namespace {

CopyResult failWith(int* errorCode, CopyResult r, int err) {
    if (errorCode)
        *errorCode = err;
    return r;
}

// A new file at the path, created by this call: O_EXCL refuses any name that exists (a link
// included), O_NOFOLLOW says so once more.
int createExclusive(const QByteArray& path) {
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

// Copies the open source into the open, new file out (removed on failure), its stamps carried.
CopyResult copyInto(int in, const struct stat& st, int out, const QByteArray& outPath, int* errorCode) {
    auto abandon = [&](CopyResult r, int err) {
        ::close(out);
        ::unlink(outPath.constData());
        return failWith(errorCode, r, err);
    };
    char buf[65536];
    off_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(CopyResult::Read, errno);
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buf + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return abandon(CopyResult::Write, w < 0 ? errno : ENOSPC);
            done += w;
        }
        copied += n;
    }
    // A source cut short while it was read gives an incomplete copy.
    if (S_ISREG(st.st_mode) && copied < st.st_size)
        return abandon(CopyResult::Read, EIO);
    if (::fsync(out) != 0)
        return abandon(CopyResult::Write, errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0 || ::fchmod(out, st.st_mode & 07777) != 0)
        return abandon(CopyResult::Stamp, errno);
    if (::close(out) != 0) {
        const int err = errno;
        ::unlink(outPath.constData());
        return failWith(errorCode, CopyResult::Write, err);
    }
    return CopyResult::Ok;
}

// Opens the source and learns its size, mode and stamps.
CopyResult openSource(const QString& source, int& in, struct stat& st, int* errorCode) {
    in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failWith(errorCode, CopyResult::SourceOpen, errno);
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        in = -1;
        return failWith(errorCode, CopyResult::Stamp, err);
    }
    return CopyResult::Ok;
}

// Copies the open source into the file just created at outPath (out below 0: its creation
// failed, errno says why). The source is closed either way.
CopyResult copyToCreated(int in, const struct stat& st, int out, const QByteArray& outPath, int* errorCode) {
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return failWith(errorCode, CopyResult::TargetOpen, err);
    }
    const CopyResult r = copyInto(in, st, out, outPath, errorCode);
    ::close(in);
    return r;
}

QByteArray uniqueSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
    QByteArray s(".cp");
    for (int i = 0; i < 6; ++i)
        s += letters[pick(random)];
    return s;
}

} // namespace

CopyResult copyFileToTemporary(const QString& source, const QString& temporary, int* errorCode) {
    int in = -1;
    struct stat st;
    if (const CopyResult r = openSource(source, in, st, errorCode); r != CopyResult::Ok)
        return r;
    const QByteArray tmp = QFile::encodeName(temporary);
    // An existing temporary file is replaced; a link at the name is removed, not followed.
    if (::unlink(tmp.constData()) != 0 && errno != ENOENT) {
        const int err = errno;
        ::close(in);
        return failWith(errorCode, CopyResult::TargetOpen, err);
    }
    const CopyResult r = copyToCreated(in, st, createExclusive(tmp), tmp, errorCode);
    if (r == CopyResult::Ok && errorCode)
        *errorCode = 0;
    return r;
}

CopyResult copyFileWithStamp(const QString& source, const QString& target, int* errorCode) {
    int in = -1;
    struct stat st;
    if (const CopyResult r = openSource(source, in, st, errorCode); r != CopyResult::Ok)
        return r;
    const QByteArray dst = QFile::encodeName(target);
    QByteArray tmp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        tmp = dst + uniqueSuffix();
        out = createExclusive(tmp);
        if (out < 0 && errno != EEXIST)
            break;
    }
    const CopyResult r = copyToCreated(in, st, out, tmp, errorCode);
    if (r != CopyResult::Ok)
        return r;
    // One rename puts the copy in place of the target (or of a link bearing its name).
    if (::rename(tmp.constData(), dst.constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        return failWith(errorCode, CopyResult::TargetOpen, err);
    }
    if (errorCode)
        *errorCode = 0;
    return CopyResult::Ok;
}

} // namespace formats
