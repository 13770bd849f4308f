/*
 * Checks helpers that match names and paths stored in DOS style, with backslashes and differing
 * case, to the real file system, and also atomic writing and the program folder. Tests that create
 * files do so in a temporary folder, removed when the test ends. The last test changes an
 * environment variable of the whole process.
 */
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

TEST(Files, DescribedNamesAreFoundWithoutRegardToCase) {
    QTemporaryDir dir;
    QFile f(dir.path() + "/rbinvcv.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(findFileNoCase(dir.path(), "RBINVCV.DAT"), dir.path() + "/rbinvcv.dat");
    // A name not found comes back joined to the folder as given, and the slash is not doubled.
    EXPECT_EQ(findFileNoCase(dir.path() + "/", "missing.txt"), dir.path() + "/missing.txt");
    EXPECT_EQ(resolvePathNoCase(dir.path() + "\\RbInvCv.Dat"), dir.path() + "/rbinvcv.dat");
}

TEST(Files, StoredPathsAndFolders) {
    EXPECT_EQ(fromStoredPath("C:\\audio\\carts"), QString("C:/audio/carts"));
    EXPECT_EQ(withTrailingSlash("/a/b//"), QString("/a/b/"));
    EXPECT_EQ(withTrailingSlash("/"), QString("/"));
    // An empty path stays empty; a slash would turn it into the root.
    EXPECT_EQ(withTrailingSlash(""), QString(""));
}

TEST(Files, AtomicWriteReplacesWholeOrNothing) {
    QTemporaryDir dir;
    QString path = dir.path() + "/x.ini";
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    ASSERT_TRUE(writeFileAtomically(path, "new contents"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new contents"));
    // A single entry shows that no temporary file is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.path() + "/no/such/folder/x", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Files, ProgramFolderFollowsTheHomeVariable) {
    setenv("CORVANE_HOME", "/tmp/station", 1);
    EXPECT_EQ(programFolder(), QString("/tmp/station/"));
    unsetenv("CORVANE_HOME");
    EXPECT_TRUE(programFolder().endsWith("/"));
}
