#pragma once
// The spot clipboard of the main window: one cart record copied from a log grid, pasted as a new
// item (new time and record ID) as often as wanted, emptied only by Clear. Main thread only.

#include "common/formats/RiboLogRec.h"
#include "corvane/logedit/logArrays.h"

#include <QByteArray>

#include <functional>

namespace logedit {

class TMainLogs;

// What the paste needs of the grids and of item editing.
struct TSpotClipboardHooks {
    // The grid of the day has the focus (empty: it has).
    std::function<bool(TLogDay day)> gridHasFocus;
    // Item editing's repair of the cart times after the new item from its time on.
    std::function<void(TLogDay day, int index, int seconds)> pUpdateCRecTimes;
    // Audits a change of today's log (kind 30: the item at the index was inserted).
    std::function<void(int index, int kind)> pAuditLogChange;
};

class TSpotClipboard {
public:
    static constexpr int Size = 1 + formats::TRiboLogRec::Size;

    explicit TSpotClipboard(TMainLogs& logs);
    TSpotClipboardHooks& hooks() { return hooks_; }

    bool valid() const { return valid_; }
    const formats::TRiboLogRec& record() const { return rec_; }
    // The 173 bytes: the valid flag, then the record.
    QByteArray bytes() const;

    void pInitializeClpRec();
    void pCopySpotRecord(int index, TLogDay day);
    // True when the spot was inserted at the index.
    bool fPasteSpotRecord(int index, TLogDay day);

private:
    TMainLogs& logs_;
    TSpotClipboardHooks hooks_;
    bool valid_ = false;
    formats::TRiboLogRec rec_;
};

} // namespace logedit
