#include "platform/userAccount.h"

#include <QProcess>

#include <gtest/gtest.h>

// The name is the one the system's own tools report for this process's user.
TEST(UserAccount, NameIsTheSystemsLoginName) {
    QProcess id;
    id.start("id", {"-un"});
    ASSERT_TRUE(id.waitForFinished(10000));
    const QString expected = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(platform::currentUserAccount().name, expected);
    EXPECT_EQ(platform::loggedOnUserName(), expected);
    EXPECT_FALSE(platform::currentUserAccount().fullName.contains(','));
}
