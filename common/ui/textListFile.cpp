/*
 * Joins the converted lines into one block and writes it in one go; an empty list gives no bytes.
 */
#include "common/ui/textListFile.h"

#include "platform/files.h"
#include "platform/textcodec.h"

namespace ui {

bool writeTextListFile(const QString& path, const QStringList& lines, QString* error) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::toStationText(line) + "\r\n";
    return platform::writeFileAtomically(path, bytes, error);
}

} // namespace ui
