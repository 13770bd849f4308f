/*
 * Picks the description out of a log line's fixed columns, chosen by the line type and, for a
 * directive, by its two-character code as well.
 */
#include "common/formats/logItemDesc.h"

namespace formats {

QString fGetLogItemDesc(const TRiboLogRec& rec) {
    // Upper-casing both the type and the directive code makes lower-case lines match too.
    switch (QChar(rec.LineType).toUpper().unicode()) {
    case 'C':
        return rec.bodyField(8, 31).trimmed();
    case 'D': {
        const QString code = rec.bodyField(1, 2).toUpper();
        if (code == QLatin1String("PV") || code == QLatin1String("XF"))
            return rec.bodyField(27, 56).trimmed();
        for (const char* c : {"LW", "LP", "LR", "LS", "PC"})
            if (code == QLatin1String(c))
                return rec.bodyField(27, 55).trimmed();
        return QString();
    }
    case 'L':
        return rec.bodyField(1, 24).trimmed();
    case 'P':
        return rec.bodyField(1, 31).trimmed();
    default:
        return QString();
    }
}

} // namespace formats
