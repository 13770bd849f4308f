#pragma once
// The description of a log item as the log lines, audit records and editors name it.

#include "common/formats/RiboLogRec.h"

#include <QString>

namespace formats {

// A cart's body columns 8-31, a directive's text (columns 27-56 for an execute function, 27-55
// for the load and play-cart directives, empty for another code), a note's columns 1-24, a
// program title's 1-31; trimmed. Empty for other kinds.
QString fGetLogItemDesc(const TRiboLogRec& rec);

} // namespace formats
