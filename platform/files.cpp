/*
 * Finds the program's folder, maps stored paths with backslashes and inexact case onto a
 * case-sensitive file system, and replaces files in one step. Folder results end in a slash so
 * that callers can append a name directly; the lookups return a usable path even when nothing
 * matches, so existence remains the caller's test.
 */
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<const char*> homeVariable{"CORVANE_HOME"};
}

// The pointer is kept, not the text, so the string must outlive later programFolder() calls. Null
// skips the environment lookup.
void setProgramHomeVariable(const char* name) {
    homeVariable.store(name);
}

QString programFolder() {
    if (const char* var = homeVariable.load()) {
        const char* home = std::getenv(var);
        if (home && *home)
            return withTrailingSlash(QString::fromLocal8Bit(home));
    }
    char buf[4096];
    // readlink adds no terminator; the byte held back leaves room for the zero.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return QStringLiteral("./");
    buf[n] = 0;
    return withTrailingSlash(QFileInfo(QString::fromLocal8Bit(buf)).absolutePath());
}

QString fromStoredPath(const QString& path) {
    QString p = path;
    p.replace('\\', '/');
    return p;
}

QString withTrailingSlash(const QString& folder) {
    if (folder.isEmpty())
        return folder;
    QString f = folder;
    // Stopping at one character keeps the root "/" intact.
    while (f.size() > 1 && f.endsWith('/'))
        f.chop(1);
    if (f == "/")
        return f;
    return f + '/';
}

QString findFileNoCase(const QString& folder, const QString& name) {
    QString dir = folder.isEmpty() ? QStringLiteral("./") : withTrailingSlash(folder);
    QString exact = dir + name;
    if (QFileInfo::exists(exact))
        return exact;
    QDir d(dir);
    // Sorted by name, so the choice between entries differing just in case is repeatable.
    const QStringList entries =
        d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir + e;
    return exact;
}

QString resolvePathNoCase(const QString& path) {
    QString p = fromStoredPath(path);
    if (QFileInfo::exists(p))
        return p;
    int slash = p.lastIndexOf('/');
    if (slash < 0)
        return findFileNoCase(QString(), p);
    // Case is relaxed for the last component alone; the folder part must match exactly.
    return findFileNoCase(p.left(slash + 1), p.mid(slash + 1));
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    // Without the fallback, a folder that admits no temporary file makes the open fail instead of
    // overwriting the target in place.
    f.setDirectWriteFallback(false);
    // Unbuffered, so that a disk that fills up fails the write here: a buffered write reports
    // success and the flush inside commit() may cut the file short without saying so.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    // QSaveFile flushes and syncs the temporary file before it renames it into place.
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace platform
