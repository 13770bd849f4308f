#pragma once
// A day log as it stood at a moment (what was aired and when), as the Binary Log File keeps it:
// a signed 32-bit little-endian count, then that many 172-byte log records, the header record
// (type "I") first. The same bytes are the stream form of a saved log status in the database.
// In memory the log is a TRiboLogList of TRiboLogItem, each keeping its record as loaded and the
// record's fields decoded as texts.

#include "common/formats/RiboLogRec.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace formats {

class TRiboLogItem {
public:
    int ItemId = 0;
    TRiboLogRec Rec; // as loaded; saving writes it unchanged

    QString LineType;
    QString LogTimeText;
    QString DirCode;
    QString CartNo;
    QString Description;
    QString Length;
    QString TypeCode;
    QString RelayCustNo;
    QString ProdCode;
    QString Title;
    QString Artist;
    QString TimeAiredText;
    bool AiredOK = false;
    int RecordId = -1; // -1 until decoded

    // Stores the record and fills the texts from it.
    void Decode(const TRiboLogRec& rec);
};

class TRiboLogList {
public:
    TRiboLogList() = default;
    TRiboLogList(const TRiboLogList&) = delete;
    TRiboLogList& operator=(const TRiboLogList&) = delete;

    TRiboLogRec Header;
    // 0 empty, 1 the log time text, 2 the scheduled time, for the carts of the time column.
    int TimeColumnMode = 1;

    // The list gives each item it takes the next id (1 first, never lowered).
    TRiboLogItem& Add(std::unique_ptr<TRiboLogItem> item);
    TRiboLogItem& Insert(int index, std::unique_ptr<TRiboLogItem> item); // index clamped to 0..Count()
    void Delete(int index);                                              // ignored outside the list
    int Count() const { return int(items_.size()); }
    TRiboLogItem& Item(int index) { return *items_.at(size_t(index)); }
    const TRiboLogItem& Item(int index) const { return *items_.at(size_t(index)); }
    // Frees every item; the next id stays.
    void Clear() { items_.clear(); }
    int NextId() const { return nextId_; }

private:
    std::vector<std::unique_ptr<TRiboLogItem>> items_;
    int nextId_ = 1;
};

// Reads a Binary Log File from the start of the stream into the list (its items freed first):
// every record whose type letter is "I" or "i" becomes the header (the last one wins), the others
// items. A count below 1 or beyond what the stream holds is refused. On failure the error text is
// "Error loading log data from stream." and the list holds the items read so far.
bool LoadRiboLogFromStream(QIODevice& stream, TRiboLogList& list, QString& error);
// Writes the count (items + 1), the header and every item's record as loaded, from the start of
// the stream. On failure the error text is "Error saving log data to stream.".
bool SaveRiboLogToStream(QIODevice& stream, const TRiboLogList& list, QString& error);

// The same for a file; the save writes a temporary file beside it and renames it into place.
bool LoadRiboLogFromFile(const QString& fileName, TRiboLogList& list, QString& error);
bool SaveRiboLogToFile(const QString& fileName, const TRiboLogList& list, QString& error);

} // namespace formats
