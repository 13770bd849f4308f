#pragma once
// Reading back the audit file that the main program appends to: each entry is the record's
// first 17 bytes (event time, kind, scheduled time, length, status, code) followed by six texts
// (cart, relay, description, element type, channel, record number), each ended by one byte 0xFF.

#include <QString>

#include <cstdint>
#include <vector>

namespace demo {

struct AuditEntry {
    std::int32_t eventTime = 0;
    std::uint16_t kind = 0;
    std::int32_t schedTime = 0;
    std::int32_t length = 0;
    std::uint16_t status = 0;
    std::uint8_t code = 0;
    QString cart, relay, desc, elemType, channel, recNo;
};

// Every whole entry of the file, in file order; a cut-off entry at the end is left out.
std::vector<AuditEntry> readAuditFile(const QString& fileName);

} // namespace demo
