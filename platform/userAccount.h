#pragma once
// The account of the user running the program, as the system's password database holds it:
// the logged-on user's name (what record stamps, key files and the About window show) and the
// full name of the account.

#include <QString>

namespace platform {

struct UserAccount {
    QString name;     // the login name
    QString fullName; // the first part of the account's comment field, trimmed; often empty
};

// The account of the effective user; empty fields when it cannot be read.
UserAccount currentUserAccount();

// The logged-on user's name as the programs show and store it: the account's login name, at
// most 255 characters; empty when the account cannot be read.
QString loggedOnUserName();

} // namespace platform
