/*
 * Checks a typed configuration password against the settings and carries changes to it back into
 * them. pCheckConfigPassword() runs the prompt and ends in verifyConfigPassword(), which picks the
 * check by the value's prefix, while TConfigSecurity is loaded, changed by the check box,
 * validated and then saved, in that order. Both ways share foldConfigPassword(), so hashing and
 * checking see the same text, and openEarlierForm(), which turns an earlier-form value back into
 * its plain password.
 */
#include "corvane/admin/cvConfigPassword.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/pvIniFile.h"
#include "corvane/admin/PwdDlgDX.h"
#include "corvane/admin/PwdOnlyDlgDX.h"
#include "platform/dialogservice.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <sodium.h>

namespace admin {

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kSecEnb = QStringLiteral("SecEnb");
const QString kSecPwd = QStringLiteral("SecPwd");
constexpr int kEarlierKeyLength = 23;
constexpr int kEarlierMaxLength = 255;

// The static makes sodium_init() run once and remembers a failure as well as a success. It returns
// 1 when the library was already initialised, which is why any result from 0 up counts as ready.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The plain password of an earlier-form value; false without a usable key.
bool openEarlierForm(const QString& stored, const QString& settingsFileName, QString& plain) {
    const QString key = earlierConfigPasswordKey(settingsFileName);
    if (key.isEmpty() || stored.isEmpty() || stored.size() > kEarlierMaxLength)
        return false;
    plain = scrambleEarlierConfigPassword(stored, key);
    return true;
}

} // namespace

QString foldConfigPassword(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

bool isStoredConfigPassword(const QString& value) {
    return value.startsWith(QLatin1String("$argon2id$"));
}

QString scrambleEarlierConfigPassword(const QString& text, const QString& key) {
    if (key.isEmpty())
        return text;
    QString out = text;
    const qsizetype n = key.size();
    for (qsizetype i = 0; i < out.size(); ++i) {
        // The key runs backwards: with 23 characters, i = 0 takes key.at(22), i = 22 takes
        // key.at(0) and i = 23 starts again at key.at(22).
        const QChar k = key.at(n - 1 - (i % n));
        // Equal characters would give code 0, so they are kept. Otherwise 'a' (0x61) with 'A'
        // (0x41) gives 0x20, and 0x20 with 'A' gives 'a' again.
        if (out.at(i) != k)
            out[i] = QChar(out.at(i).unicode() ^ k.unicode());
    }
    return out;
}

QString earlierConfigPasswordKey(const QString& settingsFileName) {
    QFile f(QFileInfo(settingsFileName).absolutePath() + QStringLiteral("/CorvaneSecPwd.key"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Trimming drops the line end before the length is compared, so a first line ending in CR LF
    // counts the same as one ending in LF.
    const QString key = QString::fromLatin1(f.readLine()).trimmed();
    if (key.size() != kEarlierKeyLength)
        return {};
    for (QChar c : key)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return {};
    return key;
}

bool hashConfigPassword(const QString& password, QString& stored) {
    if (!sodiumReady())
        return false;
    // verifyConfigPassword() has to fold and encode in this same way, or a correct password would
    // not match its hash.
    const QByteArray folded = foldConfigPassword(password).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, folded.constData(), static_cast<unsigned long long>(folded.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    stored = QString::fromLatin1(out);
    return true;
}

bool verifyConfigPassword(const QString& typed, const QString& stored, const QString& settingsFileName) {
    const QString folded = foldConfigPassword(typed);
    if (stored.isEmpty())
        return false;
    if (isStoredConfigPassword(stored)) {
        if (!sodiumReady())
            return false;
        const QByteArray value = stored.toLatin1();
        const QByteArray text = folded.toUtf8();
        return crypto_pwhash_str_verify(value.constData(), text.constData(),
                                        static_cast<unsigned long long>(text.size())) == 0;
    }
    QString plain;
    // The earlier form holds folded text, so only the typed side is folded before the two are
    // compared.
    return openEarlierForm(stored, settingsFileName, plain) && !plain.isEmpty() && plain == folded;
}

TConfigPasswordCheck fPromptConfigPassword(QWidget* owner, const settings::TCustomIniFile& ini) {
    TfrmPwdDX dlg(owner);
    dlg.EntryRequired = true;
    platform::InputRequest request;
    request.caption = dlg.windowTitle();
    request.prompt = dlg.PromptLabel->text();
    request.secret = true;
    // The lambda holds dlg by reference, so the request must not outlive this function.
    request.window = [&dlg](QString& value) {
        if (dlg.exec() != QDialog::Accepted)
            return false;
        value = dlg.password();
        return true;
    };
    if (!platform::dialogs().inputQuery(request))
        return TConfigPasswordCheck::Cancelled;
    return verifyConfigPassword(request.value, ini.ReadString(kGeneral, kSecPwd, QString()), ini.FileName())
               ? TConfigPasswordCheck::Accepted
               : TConfigPasswordCheck::Wrong;
}

bool pCheckConfigPassword(QWidget* owner, const settings::TCustomIniFile& ini) {
    if (!ini.ReadBool(kGeneral, kSecEnb, false))
        return true;
    eventlog::pLogEvent(QStringLiteral("pDoPreferences"),
                        QStringLiteral("pDoPreferences: Password dialog displayed."), eventlog::llDebug);
    switch (fPromptConfigPassword(owner, ini)) {
    case TConfigPasswordCheck::Accepted:
        return true;
    case TConfigPasswordCheck::Wrong:
        platform::ShowWarning(QStringLiteral("Invalid Password"), owner);
        return false;
    case TConfigPasswordCheck::Cancelled:
        break;
    }
    return false;
}

void TConfigSecurity::load(const settings::TCustomIniFile& ini) {
    enabled_ = ini.ReadBool(kGeneral, kSecEnb, false);
    // While security is off, a SecPwd left in the file is ignored, so passwordSet() is false and
    // switching security on needs a new password.
    loaded_ = enabled_ ? ini.ReadString(kGeneral, kSecPwd, QString()) : QString();
    newPassword_.clear();
}

bool TConfigSecurity::setEnabled(bool checked, QWidget* owner) {
    if (!checked) {
        // Both passwords are kept here, so checking the box again and cancelling the dialog still
        // leaves it checked when one was set.
        enabled_ = false;
        return false;
    }
    TfrmPwdOnly dlg(owner);
    if (dlg.exec() == QDialog::Accepted) {
        newPassword_ = dlg.password();
        enabled_ = true;
    } else {
        enabled_ = passwordSet();
    }
    return enabled_;
}

bool TConfigSecurity::validate() const {
    if (enabled_ && !passwordSet()) {
        platform::ShowWarning(
            QStringLiteral("User Interface: There is a problem with your password settings.\r\nRe-do them."));
        return false;
    }
    return true;
}

bool TConfigSecurity::save(settings::TCustomIniFile& ini) const {
    bool ok = ini.WriteBool(kGeneral, kSecEnb, enabled_);
    if (!enabled_) {
        // The delete stands before ok so that it is tried even after a failed write of SecEnb.
        if (ini.ValueExists(kGeneral, kSecPwd))
            ok = ini.DeleteKey(kGeneral, kSecPwd) && ok;
        return ok;
    }
    // A new password goes first, then an earlier-form value that its key can open. For a value
    // already in hashed form plain stays empty and SecPwd is left untouched.
    QString plain = newPassword_;
    if (plain.isEmpty() && !loaded_.isEmpty() && !isStoredConfigPassword(loaded_) &&
        !openEarlierForm(loaded_, ini.FileName(), plain))
        plain.clear(); // an earlier-form value without its key stays as it is
    if (plain.isEmpty())
        return ok;
    QString stored;
    if (!hashConfigPassword(plain, stored))
        return false;
    return ini.WriteString(kGeneral, kSecPwd, stored) && ok;
}

} // namespace admin
