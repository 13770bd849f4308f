#pragma once
// What the log editors do after a log changed, as plain functions: the audit record of a change
// of today's log, and the music lookup that fills the titles and artists of log records from the
// music table. TMainLogs calls them with the window's audit thread, inventory and database module.

#include "common/formats/auditTimes.h"
#include "common/formats/pvRiboAudit.h"
#include "common/formats/pvRiboGenLog.h"

#include <QString>

#include <cstdint>

namespace database {
class TDbTable;
}

namespace logedit {

// Kinds of a log change: an item inserted, deleted, changed or moved, a log splice.
enum TLogChangeKind : int { lcInserted = 30, lcDeleted = 31, lcChanged = 32, lcSpliced = 33 };

// The audit record of a log change of that kind holding the record (for a splice: the splice
// time text and no record fields). invLengthCs is the cart's length in the inventory for carts
// and play-cart directives (-1 when not found).
formats::TPendingAuditRec fLogChangeAuditRecord(int kind, const QString& text,
                                                const formats::TRiboLogRec& rec, std::int32_t invLengthCs,
                                                const formats::TAuditNow& now);
// The cart whose inventory length a change's record carries: a cart's (columns 4-7) or a
// play-cart directive's (columns 8-11); empty for other records.
QString fLogChangeCart(const formats::TRiboLogRec& rec);

// Fills titles and artists from the music table, whose current index is "CartIdx"; records from
// start to the log's end, or only the one at start. The table's index is restored. Returns false
// with the reason when the lookup could not run (the log is then untouched).
bool fMusicLookup(database::TDbTable& music, formats::TRiboLogArray& log, int start, int stationID,
                  bool single, bool copyDescToTitle, QString& reason);

} // namespace logedit
