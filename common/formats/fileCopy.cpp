#include "common/formats/fileCopy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formats {

CopyResult copyFileWithStamp(const QString& source, const QString& target, int* errorCode) {
    auto fail = [&](CopyResult r, int err) {
        if (errorCode)
            *errorCode = err;
        return r;
    };
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(CopyResult::SourceOpen, errno);
    struct stat st;
    if (::fstat(in, &st) != 0) {
        int err = errno;
        ::close(in);
        return fail(CopyResult::Stamp, err);
    }
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (out < 0) {
        int err = errno;
        ::close(in);
        return fail(CopyResult::TargetOpen, err);
    }
    auto abandon = [&](CopyResult r, int err) {
        ::close(in);
        ::close(out);
        ::unlink(dst.constData());
        return fail(r, err);
    };
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(CopyResult::Read, errno);
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(out, buf + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return abandon(CopyResult::Write, w < 0 ? errno : ENOSPC);
            done += w;
        }
    }
    if (::fsync(out) != 0)
        return abandon(CopyResult::Write, errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0 || ::fchmod(out, st.st_mode & 07777) != 0)
        return abandon(CopyResult::Stamp, errno);
    ::close(in);
    if (::close(out) != 0) {
        int err = errno;
        ::unlink(dst.constData());
        return fail(CopyResult::Write, err);
    }
    if (errorCode)
        *errorCode = 0;
    return CopyResult::Ok;
}

} // namespace formats
