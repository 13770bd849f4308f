#pragma once
// File helpers shared by every unit: the program's folder, stored paths, the lookup of a described
// file name without regard to case, and writing a file whole through a temporary name.

#include <QByteArray>
#include <QString>

namespace platform {

// The folder of the executable with a trailing "/", unless the environment variable set by
// setProgramHomeVariable() (CORVANE_HOME or DURNELL_HOME) names another.
QString programFolder();
void setProgramHomeVariable(const char* name);

// A path as stored in a settings file: "\" separators read as "/".
QString fromStoredPath(const QString& path);
// A folder with exactly one trailing "/" (empty stays empty).
QString withTrailingSlash(const QString& folder);

// The path of name in folder: the exact name when it exists, else the first entry whose name
// matches without regard to case, else folder + name (which does not exist).
QString findFileNoCase(const QString& folder, const QString& name);
// The same for a whole path: the last component is looked up in its folder.
QString resolvePathNoCase(const QString& path);

// Writes the bytes to a temporary file beside the target, flushes it to the disk and renames
// it over the target, so that a reader sees the old or the new file, never a part. Returns false
// (and leaves the target as it was) on any failure, with the reason in error.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
