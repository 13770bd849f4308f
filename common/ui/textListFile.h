#pragma once
// Text files that the small windows write (lists, system information, exports): Windows-1252,
// each line ended by CR LF, written through a temporary file and renamed into place.

#include <QString>
#include <QStringList>

namespace ui {

// False with the reason in error when the file cannot be written; the old file is then kept.
bool writeTextListFile(const QString& path, const QStringList& lines, QString* error = nullptr);

} // namespace ui
