/*
 * Turns the scanned file records into two outputs, an in-memory cart inventory and a results file
 * on disk. Both walk the same record vector, treat a node filter of 0 as all nodes, skip records
 * that fail meetsFilter and report progress through the callbacks of the header class, where set.
 * The inventory decodes header fields into a new record per cart, while the results file takes
 * each record as toBytes gives it, after a fixed header, and appears under its name only on
 * commit.
 */
#include "common/scan/kubScanResults.h"

#include "common/formats/byteFields.h"
#include "platform/textcodec.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace scan {

using formats::TKubFileRec;
using formats::TKubHeaderClass;
namespace kubhdr = formats::kubhdr;

namespace {

// Saturates instead of wrapping when a block count gives more centiseconds than the 32-bit field
// holds.
std::int32_t clampToInt32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Records between two progress calls: 10 for up to 500 records, 50 up to 1000, 100 beyond.
int progressStep(std::size_t count) {
    return count <= 500 ? 10 : count <= 1000 ? 50 : 100;
}

bool meetsFilter(const TKubFileRec& r, formats::TNodeSet filter) {
    return filter == formats::AllNodes || (TKubHeaderClass::fGetDistributionSet(r.Header) & filter) != 0;
}

void lengthsOf(const TKubFileRec& r, std::int32_t& length, std::int32_t& aux) {
    const int kbps = TKubHeaderClass::fGetBitRate(r.Header);
    length = clampToInt32(
        TKubHeaderClass::fBlocksToCentisecs(formats::getLE(r.Header.data() + kubhdr::Blocks, 4), kbps));
    const std::uint32_t auxBlocks = formats::getLE(r.Header.data() + kubhdr::AuxMark, 4);
    // An aux mark of zero blocks is replaced by the full length.
    aux = auxBlocks != 0 ? clampToInt32(TKubHeaderClass::fBlocksToCentisecs(auxBlocks, kbps)) : length;
}

} // namespace

bool fToStdInventory(TKubHeaderClass& hc, const std::vector<TKubFileRec>& ext, formats::TRiboInvArray& std,
                     formats::TNodeSet nodeFilter) {
    if (nodeFilter == 0)
        nodeFilter = formats::AllNodes;
    const int step = progressStep(ext.size());
    if (hc.OnProgress)
        hc.OnProgress(&hc, 0);
    std.clear();
    std.reserve(ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (hc.OnProgress && i % std::size_t(step) == 0)
            hc.OnProgress(&hc, int(i * 100 / ext.size()));
        const TKubFileRec& r = ext[i];
        if (r.CartName.size() > 4 || !meetsFilter(r, nodeFilter))
            continue;
        formats::TRiboInvRec s;
        s.setCartText(r.CartName);
        s.setDescText(
            formats::getText(r.Header.data() + kubhdr::Description, kubhdr::DescriptionLen).left(25));
        const QString logLen =
            formats::getText(r.Header.data() + kubhdr::LogLength, kubhdr::LogLengthLen).trimmed();
        // Keeps the last five characters, padded on the left: "3:25" becomes " 3:25" and "1:03:25"
        // becomes "03:25".
        s.setLogLenText(logLen.rightJustified(7, ' ').right(5));
        switch (r.Kind) {
        case 'C':
        case 'S':
            lengthsOf(r, s.Length, s.AuxMark);
            break;
        case 'M': {
            // The name looked up is the cart name, a dash and two digits: cart 1234 with next cut
            // 7 gives 1234-07.
            const QString next =
                r.CartName + '-' + QString::asprintf("%2.2d", int(r.Header[std::size_t(kubhdr::NextCut)]));
            int cut = TKubHeaderClass::fFindFileRec(ext, int(i), next);
            if (cut < 0)
                cut = TKubHeaderClass::fFindCutRec(ext, int(i), r.CartName);
            // With neither cut found, the master still enters the inventory and its lengths keep
            // the record's defaults.
            if (cut >= 0)
                lengthsOf(ext[std::size_t(cut)], s.Length, s.AuxMark);
            break;
        }
        default:
            break;
        }
        s.BegDate = TKubHeaderClass::fDayWordToSecs(
            std::uint16_t(formats::getLE(r.Header.data() + kubhdr::StartDay, 2)));
        s.EndDate = TKubHeaderClass::fDayWordToSecs(
            std::uint16_t(formats::getLE(r.Header.data() + kubhdr::EndDay, 2)));
        std.push_back(std::move(s));
    }
    // No file qualified: the inventory keeps one empty record (zero bytes, no cart to find), so
    // that it still loads as an inventory of nothing rather than as a broken file.
    if (std.empty())
        std.emplace_back();
    if (hc.OnProgress)
        hc.OnProgress(&hc, 100);
    return true;
}

QByteArray scanResultsHeader() {
    QByteArray h(257, '\0');
    formats::putI32LE(h.data(), 2);
    formats::putLengthPrefixedText(h.data() + 4, 252, QStringLiteral("EIF File Version 2"));
    return h;
}

bool fSaveScanResults(TKubHeaderClass& hc, const std::vector<TKubFileRec>& ext, const QString& fileName,
                      formats::TNodeSet nodeFilter, QString& message) {
    message.clear();
    if (nodeFilter == 0)
        nodeFilter = formats::AllNodes;
    const int step = progressStep(ext.size());
    // The records go to a temporary file beside the old one, renamed over it once complete; an
    // existing file that may not be written (read-only) is refused as an open for writing would
    // be, never replaced.
    const QFileInfo info(fileName);
    const bool exists = info.exists();
    QSaveFile f(fileName);
    f.setDirectWriteFallback(false);
    const bool opened = f.open(QIODevice::WriteOnly);
    // Renaming over a file needs write access to its folder, not to the file, so a successful open
    // proves nothing about a read-only target and its own permissions are tested too.
    const bool readOnly = !(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable();
    if (exists && (!opened || readOnly)) {
        message = "Unable to open " + fileName + "." + "Access to the file was denied.";
        // Nothing has been committed, so the QSaveFile destructor discards the temporary file if
        // one was opened.
        return false;
    }
    if (!opened) {
        message = "Unable to create the file: " + fileName + ".";
        return false;
    }
    // Raised only after both refusals, so a begin event is matched by the end event below.
    if (hc.OnSaveBegin)
        hc.OnSaveBegin(&hc, 0, true, fileName);
    bool ok = f.write(scanResultsHeader()) == 257;
    std::size_t written = 0;
    if (!ok)
        message = "Unable to write output inventory record 0Error: " + f.errorString();
    for (std::size_t i = 0; ok && i < ext.size(); ++i) {
        if (hc.OnSaveProgress && i % std::size_t(step) == 0)
            hc.OnSaveProgress(&hc, int(i * 100 / ext.size()));
        if (!meetsFilter(ext[i], nodeFilter))
            continue;
        if (f.write(ext[i].toBytes()) != TKubFileRec::RecordSize) {
            message =
                "Unable to write output inventory record " + QString::number(i) + "Error: " + f.errorString();
            ok = false;
            break;
        }
        // Position after the last record written, counting filtered ones before it: a failure
        // after record index 49 of 200 reports 25 percent.
        written = i + 1;
    }
    if (ok && !f.commit()) {
        message = "Unable to create the file: " + fileName + ". " + f.errorString();
        ok = false;
    }
    // After an error the old file under this name stays as it was.
    if (!ok)
        f.cancelWriting();
    if (hc.OnSaveEnd)
        hc.OnSaveEnd(&hc, ok ? 100 : int(ext.empty() ? 0 : written * 100 / ext.size()), ok);
    return ok;
}

} // namespace scan
