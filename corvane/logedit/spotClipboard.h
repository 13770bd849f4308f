#pragma once
// The spot clipboard of the main window: one cart record copied from a log grid, pasted as a new
// item (new time and record ID) as often as wanted, emptied only by Clear. Main thread only.

#include "common/formats/RiboLogRec.h"
#include "corvane/logedit/logArrays.h"

#include <QByteArray>

#include <functional>

namespace logedit {

class TMainLogs;

// What the paste needs of item editing; an empty hook uses the plain rule written beside it.
struct TSpotClipboardHooks {
    // The grid of the day has the focus (empty: it has).
    std::function<bool(TLogDay day)> gridHasFocus;
    // Item editing's insertion check (empty: refused when the log has items and the first
    // non-cart item from the row on is timed 00:00).
    std::function<bool(TLogDay day, int index)> fInsertAllowed;
    // The time in seconds of the item before the index (empty: a cart counts its seconds, any
    // other item hh:mm:00; 0 without one).
    std::function<int(TLogDay day, int index)> fPrevItemTime;
    // Repairs the cart times after the new item from its time on.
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
    bool insertAllowed(TLogDay day, int index) const;
    int prevItemTime(TLogDay day, int index) const;

    TMainLogs& logs_;
    TSpotClipboardHooks hooks_;
    bool valid_ = false;
    formats::TRiboLogRec rec_;
};

} // namespace logedit
