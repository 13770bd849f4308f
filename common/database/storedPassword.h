#pragma once
// Passwords kept in a settings file in a protected, reversible form: encrypted with libsodium's
// secret box under a key of the user's own, kept in a key file (mode 0600) beside the settings
// file. The stored text is "$sbx1$" followed by the nonce and the box in base64. A stored value
// without that mark is a clear-text password of an older file.

#include <QString>

namespace database {

// The key file of the user running the program for a settings file: its folder +
// "Corvane." + user name + ".key".
QString passwordKeyFile(const QString& settingsFileName);
bool isProtectedPassword(const QString& stored);
// Encrypts the password; the key file is made when missing. False (with the reason, never the
// password) when the key cannot be read or made.
bool protectPassword(const QString& password, const QString& settingsFileName, QString& stored,
                     QString* error = nullptr);
// Decrypts a protected value. False (with the reason) for a value that is not protected, a
// missing or wrong key, or a damaged value.
bool unprotectPassword(const QString& stored, const QString& settingsFileName, QString& password,
                       QString* error = nullptr);

} // namespace database
