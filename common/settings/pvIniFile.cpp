/*
 * Loads settings text into an IniDocument, which does the parsing and editing, and puts changed
 * text back in the file. TpvIniFile loads a fresh document for each read and sends each write
 * through changeFile, which holds a FileLock from reading the old bytes until the new ones are in
 * place. TpvMemIniFile keeps one document with a modified flag and touches the file only in Reload
 * and UpdateFile. The typed methods of TCustomIniFile rest on the virtual string methods, so both
 * classes share the same conversions.
 */
#include "common/settings/pvIniFile.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/iniDocument.h"
#include "platform/files.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

using detail::IniDocument;

namespace {

const QString logTag = QStringLiteral("Corvane 2");

void logFailure(const QString& text, const char* routine) {
    eventlog::pLogEvent(logTag, text + QStringLiteral(" [") + QLatin1String(routine) + ']',
                        eventlog::llNormal);
}

// "Unable to <action> settings file <path> (<error>)".
void logFileFailure(const char* action, const QString& path, const QString& error, const char* routine) {
    logFailure(QStringLiteral("Unable to ") + QLatin1String(action) + QStringLiteral(" settings file ") +
                   path + QStringLiteral(" (") + error + ')',
               routine);
}

// Call this straight after the failing call, before another one can change errno.
QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An exclusive advisory lock on the settings file itself. Writers replace the file by renaming a
// new one over it, so a lock is only good while the locked file is still the one at the path:
// after a wait the lock is taken again on the file now there.
class FileLock {
public:
    FileLock() = default;
    // A copy would own the same descriptor, and the first destructor to close it would end the
    // lock for both.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }

    // With create, a missing file is created empty; without it, a missing file is reported by
    // missing() and nothing is locked.
    bool acquire(const QString& path, bool create, QString& error) {
        const QByteArray native = QFile::encodeName(path);
        // Each pass can lose to another writer's rename, so the count bounds the retries.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // Read access is enough for flock, and new content arrives by rename, not through this
            // descriptor. O_CLOEXEC keeps a program started meanwhile from inheriting the
            // descriptor and holding the lock on.
            int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
            if (fd < 0) {
                if (errno == ENOENT && !create) {
                    // This succeeds with no descriptor held, so callers have to test missing()
                    // before calling readAll.
                    missing_ = true;
                    return true;
                }
                error = errnoText();
                return false;
            }
            int rc;
            do {
                rc = ::flock(fd, LOCK_EX);
            } while (rc != 0 && errno == EINTR);
            if (rc != 0) {
                error = errnoText();
                ::close(fd);
                return false;
            }
            // Device and inode together identify a file. If the holder renames inode 11 over inode
            // 10 while this call waits on 10, the lock it then gets is on a file no longer at the
            // path; the numbers differ, so the loop closes it and opens 11.
            struct stat held {};
            struct stat now {};
            if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &now) == 0 &&
                held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
                fd_ = fd;
                return true;
            }
            ::close(fd);
        }
        error = QStringLiteral("the file kept being replaced while waiting for its lock");
        return false;
    }

    bool missing() const { return missing_; }

    bool readAll(QByteArray& out, QString& error) const {
        out.clear();
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            error = errnoText();
            return false;
        }
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd_, buf, sizeof(buf));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errnoText();
                return false;
            }
            if (n == 0)
                return true;
            out.append(buf, n);
        }
    }

private:
    int fd_ = -1;
    bool missing_ = false;
};

// The file's text, or an empty document when it does not exist or cannot be read.
IniDocument readDocument(const QString& fileName, const char* routine) {
    // No lock is taken for reading: writers put a complete new file in place by rename, so the
    // file opened here is either the old one or the new one, not a mix.
    const QString path = platform::resolvePathNoCase(fileName);
    QFile f(path);
    if (!f.exists())
        return IniDocument();
    if (!f.open(QIODevice::ReadOnly)) {
        logFileFailure("read", path, f.errorString(), routine);
        return IniDocument();
    }
    return IniDocument::fromBytes(f.readAll());
}

// One change of the file under its lock: read, change, write a temporary file, rename it over.
bool changeFile(const QString& fileName, bool create, const std::function<bool(IniDocument&)>& change,
                const char* routine) {
    const QString path = platform::resolvePathNoCase(fileName);
    QString error;
    FileLock lock;
    if (!lock.acquire(path, create, error)) {
        logFileFailure("lock", path, error, routine);
        return false;
    }
    // This happens only without create: a missing file holds nothing to delete, so the call counts
    // as a success.
    if (lock.missing())
        return true;
    QByteArray before;
    // Reading under the lock makes the edit start from what the last writer left.
    if (!lock.readAll(before, error)) {
        logFileFailure("read", path, error, routine);
        return false;
    }
    IniDocument doc = IniDocument::fromBytes(before);
    if (!change(doc))
        return false;
    const QByteArray after = doc.toBytes();
    // An edit that leaves the bytes the same ends here without replacing the file.
    if (after == before)
        return true;
    // The lock is still held here. If it were released earlier, another writer could read the old
    // content and then overwrite this change with it.
    if (!platform::writeFileAtomically(path, after, &error)) {
        logFileFailure("write", path, error, routine);
        return false;
    }
    return true;
}

void logBadName(const QString& fileName, const QString& section, const QString& key, const char* routine) {
    logFailure(QStringLiteral("Cannot store key \"") + key + QStringLiteral("\" of section \"") + section +
                   QStringLiteral("\" in ") + fileName,
               routine);
}

} // namespace

bool iniTextToBool(const QString& text) {
    const QString t = text.trimmed().toUpper();
    return t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("1");
}

bool iniTextToReal(const QString& text, double& value) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t.replace(',', '.');
    // The check follows the change of commas to points, so "1,5" reads as 1.5, but "1.234,5" holds
    // two points and is refused. On every false return the caller's value stays untouched.
    if (t.count('.') > 1)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString iniRealToText(double value) {
    // The general format with up to 15 significant digits, exponents written as "1E20", "1.5E-7".
    QString s = QString::number(value, 'g', 15);
    // Qt writes 1E20 as "1e+20" and 1.5E-7 as "1.5e-07"; the steps below drop the plus sign and
    // the leading zeros. A text without "e" needs neither.
    const qsizetype e = s.indexOf('e');
    if (e < 0)
        return s;
    QString exponent = s.mid(e + 1);
    const bool negative = exponent.startsWith('-');
    if (exponent.startsWith('-') || exponent.startsWith('+'))
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith('0'))
        exponent.remove(0, 1);
    return s.left(e) + 'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
}

bool iniTextToInt(const QString& text, int& value) {
    QString t = text.trimmed();
    bool negative = false;
    // The sign comes before the prefix, so "-$10" gives -16.
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith('$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // The sign is already off, so a second one, as in "--5", is refused here; toLongLong would
    // accept it. Inner blanks and digits outside ASCII are refused as well.
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 0x80) &&
            !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
            return false;
    bool ok = false;
    qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    // Hexadecimal texts of eight digits stand for the 32-bit pattern, as "$FFFFFFFF" for -1.
    if (base == 16 && v > INT_MAX && v <= 0xFFFFFFFFLL)
        v = qlonglong(std::int32_t(std::uint32_t(v)));
    // Negating in 64 bits lets "-2147483648" through, although 2147483648 alone is above INT_MAX.
    // The sign is applied after the bit pattern step, so "-$FFFFFFFF" gives 1.
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

// --- TCustomIniFile ---

bool TCustomIniFile::SectionExists(const QString& section) const {
    for (const QString& s : ReadSections())
        if (s.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& key) const {
    for (const QString& k : ReadSection(section))
        if (k.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int v = 0;
    // The empty default cannot be parsed, so a missing key and a malformed number both give def.
    return iniTextToInt(ReadString(section, key, QString()), v) ? v : def;
}

bool TCustomIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // def stands in only for a missing key; a stored text such as "off" gives false whatever def
    // is.
    return iniTextToBool(ReadString(section, key, def ? QStringLiteral("True") : QStringLiteral("False")));
}

bool TCustomIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    double v = 0;
    return iniTextToReal(ReadString(section, key, QString()), v) ? v : def;
}

bool TCustomIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    return WriteString(section, key, iniRealToText(value));
}

// --- TpvIniFile ---

TpvIniFile::TpvIniFile(QString fileName) : TCustomIniFile(std::move(fileName)) {}

QString TpvIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return readDocument(fileName_, "TpvIniFile.ReadString").value(section, key).value_or(def);
}

bool TpvIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    return changeFile(
        fileName_, true,
        [&](IniDocument& doc) {
            if (doc.setValue(section, key, value))
                return true;
            logBadName(fileName_, section, key, "TpvIniFile.WriteString");
            return false;
        },
        "TpvIniFile.WriteString");
}

QStringList TpvIniFile::ReadSection(const QString& section) const {
    return readDocument(fileName_, "TpvIniFile.ReadSection").keys(section);
}

QStringList TpvIniFile::ReadSections() const {
    return readDocument(fileName_, "TpvIniFile.ReadSections").sections();
}

QStringList TpvIniFile::ReadSectionValues(const QString& section) const {
    return readDocument(fileName_, "TpvIniFile.ReadSectionValues").sectionValues(section);
}

bool TpvIniFile::EraseSection(const QString& section) {
    // With create false, erasing does not bring a missing file into being. A section that is not
    // there still counts as success.
    return changeFile(
        fileName_, false,
        [&](IniDocument& doc) {
            doc.removeSection(section);
            return true;
        },
        "TpvIniFile.EraseSection");
}

bool TpvIniFile::DeleteKey(const QString& section, const QString& key) {
    return changeFile(
        fileName_, false,
        [&](IniDocument& doc) {
            doc.removeKey(section, key);
            return true;
        },
        "TpvIniFile.DeleteKey");
}

// --- TpvMemIniFile ---

struct TpvMemIniFile::Content {
    IniDocument doc;
    // Set by edits and cleared only by Reload or a successful UpdateFile.
    bool modified = false;
};

TpvMemIniFile::TpvMemIniFile(QString fileName)
    : TCustomIniFile(std::move(fileName)), content_(std::make_unique<Content>()) {
    Reload();
}

// Defined here, where Content is complete, because unique_ptr needs the full type to delete it.
// Nothing is written on destruction: edits not passed to UpdateFile are lost.
TpvMemIniFile::~TpvMemIniFile() = default;

void TpvMemIniFile::Reload() {
    content_->doc = readDocument(fileName_, "TpvMemIniFile.Reload");
    content_->modified = false;
}

QString TpvMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return content_->doc.value(section, key).value_or(def);
}

bool TpvMemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (!content_->doc.setValue(section, key, value)) {
        logBadName(fileName_, section, key, "TpvMemIniFile.WriteString");
        return false;
    }
    content_->modified = true;
    return true;
}

QStringList TpvMemIniFile::ReadSection(const QString& section) const {
    return content_->doc.keys(section);
}

QStringList TpvMemIniFile::ReadSections() const {
    return content_->doc.sections();
}

QStringList TpvMemIniFile::ReadSectionValues(const QString& section) const {
    return content_->doc.sectionValues(section);
}

bool TpvMemIniFile::EraseSection(const QString& section) {
    // Only a real removal marks the content, so erasing an absent section causes no later write;
    // the result is true either way.
    if (content_->doc.removeSection(section))
        content_->modified = true;
    return true;
}

bool TpvMemIniFile::DeleteKey(const QString& section, const QString& key) {
    if (content_->doc.removeKey(section, key))
        content_->modified = true;
    return true;
}

bool TpvMemIniFile::UpdateFile() {
    // Nothing changed: the file already holds this content, and another program's later changes
    // to it are not overwritten.
    if (!content_->modified)
        return true;
    const QString path = platform::resolvePathNoCase(fileName_);
    QString error;
    // The lock keeps other lock holders out during the replacement, but the file is not read
    // again: once there are edits here, changes others made since the last load are replaced by
    // the content in memory.
    FileLock lock;
    if (!lock.acquire(path, true, error)) {
        logFileFailure("lock", path, error, "TpvMemIniFile.UpdateFile");
        return false;
    }
    if (!platform::writeFileAtomically(path, content_->doc.toBytes(), &error)) {
        logFileFailure("write", path, error, "TpvMemIniFile.UpdateFile");
        return false;
    }
    // Reached only after a successful write; a failed one leaves the flag set, so a later call
    // tries again.
    content_->modified = false;
    return true;
}

} // namespace settings
