/*
 * Turns saved logs into lists of decoded items and back. The file functions open a file and hand
 * it to the stream functions; loading passes each record through TRiboLogRec::fromBytes() and
 * Decode(), while saving writes only the header and the stored records, never the decoded texts.
 * On failure the caller gets a fixed general text, and the particular reason goes to the event
 * log.
 */
#include "common/formats/RiboLogList.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/byteFields.h"
#include "platform/datetime.h"
#include "platform/textcodec.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <new>

namespace formats {

namespace {

const QString kLogSource = QStringLiteral("RiboLogLst");
const QString kLoadError = QStringLiteral("Error loading log data from stream.");
const QString kSaveError = QStringLiteral("Error saving log data to stream.");

void logError(const QString& text) {
    eventlog::pLogEvent(kLogSource, text, eventlog::llNormal);
}

} // namespace

// Fills only the texts that the line's type carries and leaves the others alone, so it expects a
// fresh item, as the loader gives it for each record.
void TRiboLogItem::Decode(const TRiboLogRec& rec) {
    Rec = rec;
    char raw[TRiboLogRec::Size];
    // Back to packed bytes, so that fields can be cut by their offset in the line: 0 is the type
    // letter, 1-4 the time, and body column k lies at offset k + 4.
    rec.writeTo(raw);
    // Both offsets are inclusive: text(8, 11) takes four bytes, body columns 4-7.
    auto text = [&](int first, int last) { return platform::fromStationText(raw + first, last - first + 1); };

    LineType = text(0, 0);
    LogTimeText = text(1, 2) + ':' + text(3, 4);
    RecordId = rec.RecordID;
    bool airedPart = false;
    switch (rec.LineType) {
    case 'C':
    case 'c':
        // Carts carry three more time characters at the start of the body: with ":15" there,
        // "06:30" becomes "06:30:15".
        LogTimeText += text(5, 7);
        CartNo = text(8, 11).toUpper();
        Description = text(12, 35);
        Length = text(38, 42);
        TypeCode = text(43, 46);
        RelayCustNo = text(47, 52);
        ProdCode = text(55, 58);
        airedPart = true;
        break;
    case 'D':
    case 'd': {
        DirCode = text(5, 6);
        // Upper-cased for the comparison only; DirCode keeps the case of the record. A code that
        // matches no branch leaves the item with its directive code and no further body texts.
        const QString code = DirCode.toUpper();
        if (code == "PV") {
            Description = text(31, 60);
            RelayCustNo = text(7, 8);
        } else if (code == "LW") {
            Description = text(31, 59);
            RelayCustNo = text(7, 8);
        } else if (code == "LS" || code == "LP" || code == "LR") {
            Description = text(31, 59);
            Length = text(7, 11);
        } else if (code == "PC") {
            // The same bytes mean different things by code: offsets 7-8 are the relay text for
            // "PV" and "LW", but the start of a five-character length here and for "LS", "LP" and
            // "LR".
            Description = text(31, 59);
            Length = text(7, 11);
            CartNo = text(12, 15);
            TypeCode = text(16, 19);
            ProdCode = text(27, 30);
            RelayCustNo = text(60, 65);
            airedPart = true;
        }
        break;
    }
    case 'L':
    case 'l':
        Description = text(5, 28);
        break;
    case 'P':
    case 'p':
        Description = text(5, 35);
        Length = text(36, 40);
        TypeCode = text(43, 46);
        break;
    default:
        break;
    }
    if (airedPart) {
        // Only the value 1 counts as aired; with any other byte the time aired stays empty,
        // whatever the record holds.
        AiredOK = rec.AiredOK == 1;
        if (AiredOK)
            TimeAiredText = platform::FormatDateTime(QStringLiteral("hh:mm:ss"), rec.TimeAired);
        // The counted texts, their length clamped to the 40 characters of the field.
        Title = rec.titleText();
        Artist = rec.artistText();
    }
}

// Takes ownership of the item, which must not be null. The returned reference survives later
// growth of the list, since the vector moves pointers and not the items, but ends when the item is
// deleted or the list cleared.
TRiboLogItem& TRiboLogList::Add(std::unique_ptr<TRiboLogItem> item) {
    item->ItemId = nextId_++;
    items_.push_back(std::move(item));
    return *items_.back();
}

TRiboLogItem& TRiboLogList::Insert(int index, std::unique_ptr<TRiboLogItem> item) {
    index = std::clamp(index, 0, Count());
    // Ids follow the order of arrival, not the position: an insert at 0 before items 1, 2, 3 gives
    // 4, 1, 2, 3.
    item->ItemId = nextId_++;
    auto it = items_.insert(items_.begin() + index, std::move(item));
    return **it;
}

void TRiboLogList::Delete(int index) {
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

bool LoadRiboLogFromStream(QIODevice& stream, TRiboLogList& list, QString& error) {
    // Emptied before the first check, so a refused stream does not leave the previous log in
    // place. Ids run on: after a first load of 100 items into a new list, the next load starts at
    // 101.
    list.Clear();
    list.Header = TRiboLogRec();
    error.clear();
    auto fail = [&](const QString& why) {
        error = kLoadError;
        logError(kLoadError + " " + why + " [LoadRiboLogFromStream]");
        return false;
    };
    if (!stream.isReadable() || !stream.seek(0))
        return fail(QStringLiteral("The stream cannot be read."));
    char countBytes[4];
    if (stream.read(countBytes, 4) != 4)
        return fail(QStringLiteral("The stream holds no record count."));
    const std::int32_t count = getI32LE(countBytes);
    if (count < 1)
        return fail(QStringLiteral("Record count %1 is below 1.").arg(count));
    // Dividing the size avoids multiplying an unchecked count. A stream of 348 bytes has room for
    // (348 - 4) / 172 = 2 records, so a count of 3 is refused before any is read; bytes beyond the
    // counted records are ignored.
    if (!stream.isSequential() && qint64(count) > (stream.size() - 4) / TRiboLogRec::Size)
        return fail(QStringLiteral("Record count %1 is more than the stream holds.").arg(count));
    try {
        char raw[TRiboLogRec::Size];
        for (std::int32_t i = 0; i < count; ++i) {
            if (stream.read(raw, TRiboLogRec::Size) != TRiboLogRec::Size)
                return fail(QStringLiteral("The stream ends in record %1 of %2.").arg(i + 1).arg(count));
            const TRiboLogRec rec = TRiboLogRec::fromBytes(raw);
            if (asciiUpper(rec.LineType) == 'I') {
                // The header may stand anywhere among the records and never becomes an item.
                // Without one, the default record set above stays and is what a later save writes.
                list.Header = rec;
                continue;
            }
            auto item = std::make_unique<TRiboLogItem>();
            item->Decode(rec);
            list.Add(std::move(item));
        }
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("Out of memory."));
    }
    return true;
}

bool SaveRiboLogToStream(QIODevice& stream, const TRiboLogList& list, QString& error) {
    error.clear();
    auto fail = [&](const QString& why) {
        error = kSaveError;
        logError(kSaveError + " " + why + " [SaveRiboLogToStream]");
        return false;
    };
    if (!stream.isWritable() || !stream.seek(0))
        return fail(QStringLiteral("The stream cannot be written."));
    char raw[TRiboLogRec::Size];
    // The header is counted too: 10 items give a count of 11 and a stream of 4 + 11 * 172 = 1896
    // bytes.
    putI32LE(raw, std::int32_t(list.Count() + 1));
    if (stream.write(raw, 4) != 4)
        return fail(stream.errorString());
    list.Header.writeTo(raw);
    if (stream.write(raw, TRiboLogRec::Size) != TRiboLogRec::Size)
        return fail(stream.errorString());
    for (int i = 0; i < list.Count(); ++i) {
        list.Item(i).Rec.writeTo(raw);
        if (stream.write(raw, TRiboLogRec::Size) != TRiboLogRec::Size)
            return fail(stream.errorString());
    }
    // A stream that held more before ends after the new log.
    if (auto* buffer = qobject_cast<QBuffer*>(&stream))
        buffer->buffer().resize(buffer->pos());
    else if (auto* file = qobject_cast<QFile*>(&stream))
        file->resize(file->pos());
    // A QSaveFile matches neither cast, as it is not a QFile, and needs no cut because its
    // temporary file starts empty.
    return true;
}

bool LoadRiboLogFromFile(const QString& fileName, TRiboLogList& list, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        list.Clear();
        error = kLoadError;
        logError(kLoadError + " Unable to open " + fileName + ": " + file.errorString() +
                 " [LoadRiboLogFromFile]");
        return false;
    }
    return LoadRiboLogFromStream(file, list, error);
}

bool SaveRiboLogToFile(const QString& fileName, const TRiboLogList& list, QString& error) {
    QSaveFile file(fileName);
    // With the fallback on, QSaveFile could write straight into the target when no temporary file
    // can be made, and a failed save would then damage the old log.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        error = kSaveError;
        logError(kSaveError + " Unable to create " + fileName + ": " + file.errorString() +
                 " [SaveRiboLogToFile]");
        return false;
    }
    // Leaving without commit() discards the temporary file, so the existing log stays as it was.
    if (!SaveRiboLogToStream(file, list, error))
        return false;
    // The target is replaced only here, and write errors held back by buffering can still show up
    // at this point.
    if (!file.commit()) {
        error = kSaveError;
        logError(kSaveError + " Unable to write " + fileName + ": " + file.errorString() +
                 " [SaveRiboLogToFile]");
        return false;
    }
    return true;
}

} // namespace formats
