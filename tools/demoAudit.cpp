/*
 * Reads a binary file of back-to-back records into AuditEntry values, in file order. Each record
 * is a fixed little-endian part followed by six texts ending in 0xFF, so its length is known only
 * once the last text is found. An unreadable file gives an empty list.
 */
#include "tools/demoAudit.h"

#include "common/formats/byteFields.h"
#include "platform/textcodec.h"

#include <QFile>

namespace demo {

std::vector<AuditEntry> readAuditFile(const QString& fileName) {
    std::vector<AuditEntry> entries;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray bytes = f.readAll();
    qsizetype pos = 0;
    // The fixed part takes 4 + 2 + 4 + 4 + 2 + 1 = 17 bytes.
    while (pos + 17 <= bytes.size()) {
        const char* p = bytes.constData() + pos;
        AuditEntry e;
        e.eventTime = formats::getLE<std::int32_t>(p);
        e.kind = formats::getLE<std::uint16_t>(p + 4);
        e.schedTime = formats::getLE<std::int32_t>(p + 6);
        e.length = formats::getLE<std::int32_t>(p + 10);
        e.status = formats::getLE<std::uint16_t>(p + 14);
        e.code = static_cast<std::uint8_t>(p[16]);
        qsizetype at = pos + 17;
        // The order here is the order of the texts in the file.
        QString* texts[] = {&e.cart, &e.relay, &e.desc, &e.elemType, &e.channel, &e.recNo};
        bool whole = true;
        for (QString* t : texts) {
            // The search starts after the fixed part, so 0xFF bytes inside the numbers do not
            // count as terminators.
            const qsizetype end = bytes.indexOf(char(0xFF), at);
            if (end < 0) {
                whole = false;
                break;
            }
            QByteArray field = bytes.mid(at, end - at);
            const qsizetype zero = field.indexOf('\0');
            if (zero >= 0)
                field.truncate(zero);
            *t = platform::fromStationText(field);
            at = end + 1;
        }
        // A record cut off within its texts is dropped, and the entries before it are kept.
        if (!whole)
            break;
        entries.push_back(e);
        pos = at;
    }
    return entries;
}

} // namespace demo
