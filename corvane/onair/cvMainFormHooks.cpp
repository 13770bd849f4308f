// Hooks of the main window's life cycle: operations of other parts of the main program, called
// at their place in creation, first showing, start-up and close. Each does nothing until its
// part is built; the part that fills one moves it into its own file.

#include "corvane/onair/cvMainForm.h"

namespace onair {

// ---- On-air control of later parts: the count-down window (hot buttons), the Play buttons of
// decks 2 and 3, the event thread. (The log snapshot and splice are in cvMainFormSplice.cpp.)

// ---- The logs and the inventory in the main window (the log pages, the grids, the status light,
// saving and freeing the logs are in cvMainFormLogs.cpp).

// ---- Decks 2 and 3, remote starts, hot buttons, clock and count-down windows.

} // namespace onair
