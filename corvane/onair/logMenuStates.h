#pragma once
// Which log items of the main window's menus are enabled or shown: the File menu's log items as
// the menu opens, and the log items of the Edit menu, the grids' pop-up and the tool menus
// whenever the log, the active row or the day tab changes. The rules are plain functions of what
// the window holds, so that the window only gathers the facts and applies the answer.

namespace onair {

// ---- the File menu as it opens
struct TFileMenuFacts {
    bool todayTab = true;
    bool logExists = false; // the visible day's log
    int count = 0;          // its record count
    bool hasFileName = false;
    bool modified = false;
    bool inventoryLoaded = false;
    bool linkConnected = false;
};
struct TFileMenuStates {
    bool saveAs = false;
    bool save = false;
    bool print = false;
    bool saveEmergency = false;
    bool validate = false;
    bool connect = false;
    bool disconnect = false;
};
TFileMenuStates fFileMenuStates(const TFileMenuFacts& f);

// ---- the log items wherever they were made
struct TLogMenuFacts {
    bool todayTab = true;
    bool logLoaded = false;      // the visible day's log (the edit flag)
    int count = 0;               // its record count, 0 without a log
    int activeRow = -1;          // the grid's active row
    bool activeIsCart = false;   // its record's type letter is "C"
    bool gridFocused = false;    // the visible day's grid has the focus
    bool clipboardHolds = false; // the spot clipboard holds a record
    bool lastSearch = false;     // the last search text is not empty
    bool inventoryLoaded = false;
    int setNextTag = 0;          // the pop-up's row + 1
    bool databaseActive = false; // the database module exists and is active
};
struct TLogMenuStates {
    bool clearSpot = false;
    bool setNextVisible = false;
    bool setNext = false;
    bool copySpot = false;
    bool pasteSpot = false;
    bool add = false;
    bool edit = false;
    bool remove = false;
    bool find = false;
    bool findAgain = false;
    bool popupPrint = false;
    bool popupValidate = false;
    bool automationSetup = false;
};
TLogMenuStates fLogMenuStates(const TLogMenuFacts& f);

} // namespace onair
