#pragma once
// The configuration password: its stored form in [General] SecPwd of "Corvane.ini", the check
// that runs before the preferences open, and the preferences window's state for the two
// security rows.
//
// The password is folded ("A" to "Z" to "a" to "z", nothing else) before it is stored, and the
// typed text is folded the same way before it is checked, so a password set with capitals is
// accepted in any case. The stored form is libsodium's crypto_pwhash_str (Argon2id, a random
// salt per value, "$argon2id$" at its start). Values of older files hold the folded password
// scrambled with a 23-character installation key, read from the first line of
// "CorvaneSecPwd.key" beside the settings file; such a value is checked with that key and
// replaced by the stored form at the next save. Without the key file it verifies nothing and
// is kept as it is. Nothing here ever writes a password to a log.

#include <QString>

class QWidget;

namespace settings {
class TCustomIniFile;
}

namespace admin {

QString foldConfigPassword(const QString& text);
bool isStoredConfigPassword(const QString& value);
// The earlier form's step, its own inverse: character i is combined with the key's character
// counted from its end (wrapping round); a character equal to its key character is kept, any
// other becomes the exclusive-or of the two codes.
QString scrambleEarlierConfigPassword(const QString& text, const QString& key);
// The earlier form's key: the first line of "CorvaneSecPwd.key" in the settings file's folder,
// when it is 23 upper-case letters and digits; empty otherwise.
QString earlierConfigPasswordKey(const QString& settingsFileName);
// The stored form of a password (folded first). False when hashing fails.
bool hashConfigPassword(const QString& password, QString& stored);
// Whether the typed text (folded first) is the password of a stored value, of either form.
bool verifyConfigPassword(const QString& typed, const QString& stored, const QString& settingsFileName);

enum class TConfigPasswordCheck { Cancelled, Wrong, Accepted };
// "Password Required" (through the dialog service, whose presets match "Please enter a
// password"; the observer is told "****") and the check of the typed text against SecPwd. With
// no SecPwd no password is accepted. Neither logs nor warns: the preferences entry does.
TConfigPasswordCheck fPromptConfigPassword(QWidget* owner, const settings::TCustomIniFile& ini);

// The prompt before the preferences: true when they may open. With [General] SecEnb false it
// asks nothing; otherwise "Password Required" is shown (through the dialog service, whose presets
// match "Please enter a password") and the text is checked against SecPwd; a mismatch warns
// "Invalid Password". With no SecPwd no password is accepted.
bool pCheckConfigPassword(QWidget* owner, const settings::TCustomIniFile& ini);

// The preferences window's state for "Enable Configuration Security" and its "Password" row.
class TConfigSecurity {
public:
    void load(const settings::TCustomIniFile& ini);
    // The check box changed. Checking it asks for a new password ("Enter/Confirm Password");
    // cancelled with none set before, the box is cleared again. Returns the box's state.
    bool setEnabled(bool checked, QWidget* owner);
    bool enabled() const { return enabled_; }
    bool passwordSet() const { return !newPassword_.isEmpty() || !loaded_.isEmpty(); }
    // False (with the warning) while the box is checked and no password is set.
    bool validate() const;
    // Writes SecEnb and SecPwd as the save does. False when the stored form cannot be made or a
    // key cannot be written.
    bool save(settings::TCustomIniFile& ini) const;

private:
    bool enabled_ = false;
    QString loaded_;      // SecPwd as read
    QString newPassword_; // entered in this window, not yet stored
};

} // namespace admin
