#pragma once
// The main window's two day logs and its cart inventory, as the log views and editors hold them.
// A log array keeps the records in file order: element 0 is the log's information ('I') record,
// the items follow from index 1, and a grid row number equals the record index. Either log may be
// absent (no log), and so may the inventory (none loaded). Main thread only, no locks.

#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"

#include <memory>

namespace logedit {

// Which of the two logs: today's (the log on air) or tomorrow's.
enum class TLogDay { Today = 0, Tomorrow = 1 };

class TLogArrays {
public:
    // The log of that day; null while none is loaded.
    formats::TRiboLogArray* log(TLogDay day) const { return slot(day).get(); }
    formats::TRiboLogArray* today() const { return today_.get(); }
    formats::TRiboLogArray* tomorrow() const { return tomorrow_.get(); }
    // The record count of that day's log; 0 without one.
    int count(TLogDay day) const { return log(day) ? int(log(day)->size()) : 0; }

    // Puts a log in that day's place (null removes it) and returns the one it replaced.
    std::unique_ptr<formats::TRiboLogArray> replace(TLogDay day,
                                                    std::unique_ptr<formats::TRiboLogArray> log) {
        std::swap(slot(day), log);
        return log;
    }

    // The inventory, sorted by cart number while loaded; null when none is loaded.
    formats::TRiboInvArray* inventory() const { return inventory_.get(); }
    void setInventory(std::unique_ptr<formats::TRiboInvArray> inventory) {
        inventory_ = std::move(inventory);
    }
    void freeInventory() { inventory_.reset(); }

private:
    std::unique_ptr<formats::TRiboLogArray>& slot(TLogDay day) {
        return day == TLogDay::Today ? today_ : tomorrow_;
    }
    const std::unique_ptr<formats::TRiboLogArray>& slot(TLogDay day) const {
        return day == TLogDay::Today ? today_ : tomorrow_;
    }

    std::unique_ptr<formats::TRiboLogArray> today_;
    std::unique_ptr<formats::TRiboLogArray> tomorrow_;
    std::unique_ptr<formats::TRiboInvArray> inventory_;
};

} // namespace logedit
