/*
 * Turns a password into a text that can be stored in settings, and back again. Protecting picks
 * the key file from the settings file's folder and the current user, reads or makes the key, and
 * encrypts under a fresh random nonce. Unprotecting checks the mark and the length before it
 * touches the key file, then decrypts. Both directions must see the same settings folder and user
 * name, since these select the key. Failures return false and put the reason in the optional error
 * text.
 */
#include "common/database/storedPassword.h"

#include "common/database/recordStamps.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace database {

namespace {

const char* const Mark = "$sbx1$";

bool sodiumReady() {
    // sodium_init gives 0 at first success, 1 when already initialised and -1 on failure. The
    // static runs it once and keeps the result, so a failed start is not tried again.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

bool readKey(const QString& file, QByteArray& key, QString* error) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("The password key file %1 cannot be read.").arg(file));
        return false;
    }
    // Asks for one byte more than a key holds, so that a file that is too long fails the size test
    // just as a short one does.
    key = f.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES) {
        setError(error, QStringLiteral("The password key file %1 is damaged.").arg(file));
        return false;
    }
    return true;
}

// A new key written to a temporary file that only the user can read, then renamed into place.
bool makeKey(const QString& file, QByteArray& key, QString* error) {
    key.resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    QByteArray path = QFile::encodeName(file);
    QByteArray temp = path + ".tmp" + QByteArray::number(qint64(getpid()));
    // O_EXCL refuses an existing temporary file, and the process id in its name keeps two programs
    // from writing the same one.
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error,
                 QStringLiteral("The password key file %1 cannot be made: %2").arg(file, strerror(errno)));
        return false;
    }
    // The key is flushed to disk before it gets its final name, so that other programs do not find
    // a half-written key there.
    bool ok = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // Another program may have made the key meanwhile: the first one stays.
    if (ok && ::link(temp.constData(), path.constData()) != 0)
        ok = false;
    ::unlink(temp.constData());
    // When another program's key is already in place, link fails and that key replaces the one
    // generated here. The password is then encrypted under the key that is on disk.
    if (!ok)
        return readKey(file, key, error);
    return true;
}

} // namespace

QString passwordKeyFile(const QString& settingsFileName) {
    QString folder = QFileInfo(settingsFileName).absolutePath();
    return folder + "/Corvane." + currentUserName() + ".key";
}

bool isProtectedPassword(const QString& stored) {
    return stored.startsWith(QLatin1String(Mark));
}

bool protectPassword(const QString& password, const QString& settingsFileName, QString& stored,
                     QString* error) {
    if (!sodiumReady()) {
        setError(error, QStringLiteral("The encryption library cannot be started."));
        return false;
    }
    QString keyFile = passwordKeyFile(settingsFileName);
    QByteArray key;
    if (QFileInfo::exists(keyFile) ? !readKey(keyFile, key, error) : !makeKey(keyFile, key, error))
        return false;
    QByteArray plain = password.toUtf8();
    // Layout: nonce (24 bytes), authentication tag (16), then the encrypted text. An 8-byte
    // password gives 48 bytes, which are 64 base64 characters, or 70 with the mark.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), key.size());
    sodium_memzero(plain.data(), plain.size());
    stored = QLatin1String(Mark) + QString::fromLatin1(out.toBase64());
    return true;
}

bool unprotectPassword(const QString& stored, const QString& settingsFileName, QString& password,
                       QString* error) {
    if (!isProtectedPassword(stored)) {
        setError(error, QStringLiteral("The stored password is not in the protected form."));
        return false;
    }
    if (!sodiumReady()) {
        setError(error, QStringLiteral("The encryption library cannot be started."));
        return false;
    }
    QByteArray box = QByteArray::fromBase64(stored.mid(int(strlen(Mark))).toLatin1());
    // The shortest valid value is 24 + 16 = 40 bytes, an empty password. The test must come before
    // the subtraction that sizes the plain buffer, which would otherwise go below zero.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        setError(error, QStringLiteral("The stored password is damaged."));
        return false;
    }
    QString keyFile = passwordKeyFile(settingsFileName);
    QByteArray key;
    // A missing key is an error here and none is made: a new key could not open an old value.
    if (!readKey(keyFile, key, error))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray plain(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int r = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                       nonce + crypto_secretbox_NONCEBYTES,
                                       box.size() - crypto_secretbox_NONCEBYTES, nonce,
                                       reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), key.size());
    // The tag fails to match for a wrong key and for altered data alike. The caller's password is
    // left unchanged.
    if (r != 0) {
        setError(error,
                 QStringLiteral("The stored password cannot be decrypted with the key in %1.").arg(keyFile));
        return false;
    }
    password = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), plain.size());
    return true;
}

} // namespace database
