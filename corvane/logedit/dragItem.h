#pragma once
// What is dragged onto a log grid: a row of a log grid (moving an item inside its own log) or a
// cart of an inventory view (inserting it). Each travels as its own MIME type in the drag's data,
// so that a grid can tell its own rows from another grid's and from inventory carts:
//   "application/x-corvane-log-row": the grid's day (0 today, 1 tomorrow) and the row, as the
//   text "day:row";
//   "application/x-corvane-inventory-cart": the inventory record's 55 bytes.

#include "common/formats/pvRiboInventory.h"
#include "corvane/logedit/logArrays.h"

#include <QString>

#include <memory>

class QMimeData;

namespace logedit {

inline constexpr const char* kLogRowMimeType = "application/x-corvane-log-row";
inline constexpr const char* kInventoryCartMimeType = "application/x-corvane-inventory-cart";

std::unique_ptr<QMimeData> fLogRowMimeData(TLogDay day, int row);
std::unique_ptr<QMimeData> fInventoryCartMimeData(const formats::TRiboInvRec& rec);

// The row of a log grid that the data carries; false when it carries none (or a damaged one).
bool fReadLogRowMimeData(const QMimeData* data, TLogDay& day, int& row);
// The inventory cart that the data carries; false when it carries none.
bool fReadInventoryCartMimeData(const QMimeData* data, formats::TRiboInvRec& rec);

} // namespace logedit
