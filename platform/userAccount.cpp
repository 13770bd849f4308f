/*
 * Looks up the effective user in the password database and converts the names from the local 8-bit
 * encoding.
 */
#include "platform/userAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

UserAccount currentUserAccount() {
    UserAccount account;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    int rc;
    // ERANGE means that the entry did not fit: the buffer doubles from 16 KiB and stops growing at
    // 1 MiB.
    while ((rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found)) == ERANGE &&
           buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (rc != 0 || !found)
        return account;
    if (found->pw_name)
        account.name = QString::fromLocal8Bit(found->pw_name);
    if (found->pw_gecos)
        account.fullName = QString::fromLocal8Bit(found->pw_gecos).section(',', 0, 0).trimmed();
    return account;
}

QString loggedOnUserName() {
    return currentUserAccount().name.left(255);
}

} // namespace platform
