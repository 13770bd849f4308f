#pragma once
// What a scan makes of its file records: the standard cart inventory (55-byte records, written
// as the inventory file) and the scan results file (".EIF": a 257-byte header, then one 2349-byte
// file record per file). Both raise the events of the header class they are given.

#include "common/formats/pvRiboInventory.h"
#include "common/formats/pvRibo_Kub_Hdr_Class.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace scan {

// The standard inventory of the file records: masters and single carts (cart names of at most
// four characters) whose nodes meet the filter, with their lengths and dates (one empty record
// when none qualifies). A master takes its
// lengths from its next cut (or its first cut when that one is missing).
bool fToStdInventory(formats::TKubHeaderClass& hc, const std::vector<formats::TKubFileRec>& ext,
                     formats::TRiboInvArray& std, formats::TNodeSet nodeFilter);

// The 257-byte header of the scan results file.
QByteArray scanResultsHeader();
// Writes the file records whose nodes meet the filter as the scan results file, through a
// temporary file renamed into place; false with the reason in the message.
bool fSaveScanResults(formats::TKubHeaderClass& hc, const std::vector<formats::TKubFileRec>& ext,
                      const QString& fileName, formats::TNodeSet nodeFilter, QString& message);

} // namespace scan
