// The element searches of a play-log array.
#include "common/formats/pvRiboGenLog.h"

#include "common/formats/byteFields.h"

#include <cmath>

namespace formats {

namespace {

// The type letter of a kind for the letter searches ("Z", which no line has, for any other).
char kindLetter(int kind) {
    // Audio lines and open avails share the letter 'C', so the letter alone cannot tell them
    // apart; fFindItemType adds the isOpenAvail test for that.
    switch (kind) {
    case litInfo:
        return 'I';
    case litBlank:
        return 'B';
    case litAudio:
    case litOpenAvail:
        return 'C';
    case litDirective:
        return 'D';
    case litLogNote:
        return 'L';
    case litProgTitle:
        return 'P';
    default:
        return 'Z';
    }
}

bool isOpenAvail(const TRiboLogRec& rec) {
    return rec.bodyBytes(4, 7) == "****";
}

// Walks from start + 1 to the end (direction 0) or from start - 1 down to element 1.
template <typename Match>
bool walk(const TRiboLogArray& log, int start, int direction, int& index, Match match) {
    // Set before the range check, so a rejected start also leaves -1 in index.
    index = -1;
    const int count = int(log.size());
    // A start of -1 is accepted so that a forward walk can begin at element 0; with a start of 0
    // the first element tested is 1.
    if (start >= count || start < -1)
        return false;
    if (direction == 0) {
        for (int i = start + 1; i < count; ++i)
            if (match(log[size_t(i)])) {
                index = i;
                return true;
            }
    } else if (direction == 1) {
        // Element 0 is out of reach going backward: from start 3 the walk tests 2, then 1, and
        // gives up.
        for (int i = start - 1; i >= 1; --i)
            if (match(log[size_t(i)])) {
                index = i;
                return true;
            }
    }
    // Also reached for a direction other than 0 or 1, which finds nothing.
    return false;
}

// Drops the day part and anything below a second, so 03:05:10 on any date gives 11,110.
int secondsOfDay(platform::TDateTime dt) {
    const platform::TimeParts t = platform::DecodeTime(dt);
    return t.hour * 3600 + t.minute * 60 + t.second;
}

} // namespace

bool TpvRiboGenLog::fFindItemType(const TRiboLogArray& log, int kind, int start, int direction,
                                  int& index) const {
    const char letter = kindLetter(kind);
    // Only litOpenAvail looks past the letter. A search for litAudio stops at any 'C' line, open
    // avails included.
    return walk(log, start, direction, index, [&](const TRiboLogRec& rec) {
        return asciiUpper(rec.LineType) == letter && (kind != litOpenAvail || isOpenAvail(rec));
    });
}

bool TpvRiboGenLog::fFindItemTypes(const TRiboLogArray& log, TRiboLogItemTypes kinds, int start,
                                   int direction, int& index) const {
    // One flag per possible type byte, so each line costs a single lookup however many kinds are
    // asked for. Bit n of kinds stands for kind n, and since both 'C' kinds set the same flag,
    // either one matches any 'C' line. The index goes through unsigned char because a plain char
    // may be negative.
    bool letters[256] = {};
    for (int kind = litInfo; kind <= litProgTitle; ++kind)
        if (kinds & (1u << unsigned(kind)))
            letters[static_cast<unsigned char>(kindLetter(kind))] = true;
    if (kinds == 0) {
        index = -1;
        return false;
    }
    return walk(log, start, direction, index, [&](const TRiboLogRec& rec) {
        return letters[static_cast<unsigned char>(asciiUpper(rec.LineType))];
    });
}

// Element 0 is left out, hence the need for two elements. The two directions treat an equal time
// differently: with seconds at 3600, direction 0 wants the first line after 3600, while direction
// 1 wants the last line at or before it.
bool TpvRiboGenLog::fFindItemTypeByTime(const TRiboLogArray& log, int kind, int seconds, int direction,
                                        int& index) const {
    index = -1;
    const int count = int(log.size());
    if (count < 2 || kind < litInfo || kind >= litUnknown)
        return false;
    auto timeOf = [&](const TRiboLogRec& rec) {
        // Directives get their time from fGetItemTime; for other kinds the line's LogTime text is
        // converted.
        return kind == litDirective ? fGetItemTime(rec) : hhmmToSecs(rec.LogTime);
    };
    if (direction == 0) {
        for (int i = 1; i < count; ++i) {
            const TRiboLogRec& rec = log[size_t(i)];
            if (fGetItemType(rec) == kind && timeOf(rec) > seconds) {
                index = i;
                return true;
            }
        }
    } else if (direction == 1) {
        for (int i = count - 1; i >= 1; --i) {
            const TRiboLogRec& rec = log[size_t(i)];
            if (fGetItemType(rec) != kind)
                continue;
            const int t = timeOf(rec);
            // A negative time would otherwise pass the upper bound and be taken as an early line.
            if (t >= 0 && t <= seconds) {
                index = i;
                return true;
            }
        }
    }
    return false;
}

bool TpvRiboGenLog::fFindTime(const TRiboLogArray& log, int seconds, int& index) const {
    index = -1;
    for (size_t i = 1; i < log.size(); ++i) {
        const int t = hhmmToSecs(log[i].LogTime);
        // The first line in array order wins, not the nearest time, so the result is the earliest
        // such time only if the log runs in time order.
        if (t >= 0 && t >= seconds) {
            index = int(i);
            return true;
        }
    }
    return false;
}

bool TpvRiboGenLog::fFindSchedTime(const TRiboLogArray& log, int seconds, int& index) const {
    index = -1;
    for (size_t i = 1; i < log.size(); ++i) {
        const TRiboLogRec& rec = log[i];
        // A SchedTime of zero or less counts as not set, and the line's LogTime text is used in
        // its place.
        const int t = rec.SchedTime > 0 ? secondsOfDay(rec.SchedTime) : hhmmToSecs(rec.LogTime);
        if (t >= 0 && t >= seconds) {
            index = int(i);
            return true;
        }
    }
    return false;
}

// Unlike the time searches this one includes element 0. With duplicate IDs the first is returned.
bool TpvRiboGenLog::fFindItemID(const TRiboLogArray& log, int recordId, int& index) const {
    index = -1;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].RecordID == recordId) {
            index = int(i);
            return true;
        }
    return false;
}

// The line at start is itself tested, so a caller looking for the next hit passes the last index
// plus one. Which columns are compared depends on the mode and on the line's type.
bool TpvRiboGenLog::fSearchLog(const TRiboLogArray& log, int mode, int start, const QString& text,
                               int& index) const {
    index = -1;
    if (start < 0)
        start = 0;
    for (size_t i = size_t(start); i < log.size(); ++i) {
        const TRiboLogRec& rec = log[i];
        const char letter = asciiUpper(rec.LineType);
        const QByteArray code = rec.bodyBytes(1, 2).toUpper();
        QString field;
        bool searched = true;
        if (mode == 0) {
            if (letter == 'C')
                field = rec.bodyField(4, 7);
            else if (letter == 'D' && code == "PC")
                field = rec.bodyField(8, 11);
            else
                searched = false;
        } else if (mode == 1) {
            if (letter == 'C')
                field = rec.bodyField(8, 31);
            else if (letter == 'D' && (code == "PV" || code == "XF"))
                field = rec.bodyField(27, 56);
            else if (letter == 'D' && (code == "LW" || code == "LR" || code == "LS" || code == "LP"))
                field = rec.bodyField(27, 55);
            else if (letter == 'L' || letter == 'P')
                field = rec.bodyField(1, 24);
            else
                searched = false;
        } else {
            return false;
        }
        // The searched flag keeps lines without a suitable field out of the result; their field is
        // empty, and an empty search text is contained in every string.
        if (searched && field.contains(text, Qt::CaseInsensitive)) {
            index = int(i);
            return true;
        }
    }
    return false;
}

} // namespace formats
