// The enabling rules of the main window's log items.

#include "corvane/onair/logMenuStates.h"

namespace onair {

// Without a log the five log items keep their false defaults, while connect and disconnect are set
// regardless and are opposites.
TFileMenuStates fFileMenuStates(const TFileMenuFacts& f) {
    TFileMenuStates s;
    if (f.logExists) {
        // A log with a single record counts as having none to save, print or validate.
        const bool records = f.count > 1;
        // Only today's log is saved under another station and date.
        s.saveAs = f.todayTab && records;
        s.save = records && f.hasFileName && f.modified;
        s.print = records;
        s.saveEmergency = records;
        s.validate = records && f.inventoryLoaded;
    }
    s.connect = !f.linkConnected;
    s.disconnect = f.linkConnected;
    return s;
}

TLogMenuStates fLogMenuStates(const TLogMenuFacts& f) {
    TLogMenuStates s;
    // A count left in the facts while no log is loaded is taken as 0.
    const int count = f.logLoaded ? f.count : 0;
    s.clearSpot = f.clipboardHolds;
    s.setNextVisible = f.todayTab;
    s.setNext = f.setNextTag > 0;
    // Row 0 never qualifies: with a count of 5, rows 1 to 4 can be copied.
    s.copySpot = f.activeRow >= 1 && f.activeRow <= count - 1 && f.activeIsCart && f.gridFocused;
    s.pasteSpot = f.clipboardHolds && f.gridFocused;
    s.add = f.logLoaded;
    s.edit = f.logLoaded && count > 1;
    if (count > 1) {
        s.remove = f.logLoaded;
        s.find = f.logLoaded;
        s.findAgain = f.logLoaded && f.lastSearch;
        s.popupPrint = f.logLoaded;
        s.popupValidate = f.logLoaded && f.inventoryLoaded;
    } else {
        s.copySpot = false;
    }
    s.automationSetup = f.databaseActive;
    return s;
}

} // namespace onair
