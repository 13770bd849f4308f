#pragma once
// What the main window's shell asks of the parts that are built elsewhere: the preferences
// password and window, the items made elsewhere that follow the log menu states, and the floating
// windows kept on top.

#include "corvane/onair/logMenuStates.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace onair {

enum class TPasswordCheck { Cancelled, Wrong, Accepted };

struct TShellHooks {
    // Prompts for the preferences password and checks it against the stored one ([General]
    // SecPwd). Empty, no password is accepted.
    std::function<TPasswordCheck()> checkPreferencesPassword;
    // Shows the preferences window modally for the station (its identity) and the default
    // hot-button deck; true when it saved changes. Empty, nothing opens.
    std::function<bool(const QString& stationGUID, int defaultDeck)> showPreferences;
    // Each gets the log items' states whenever they change (items made by later parts).
    std::vector<std::function<void(const TLogMenuStates& states)>> logMenuStateHooks;
    // The clock window: made (owned by the main window, its settings read from [ClockDlg], placed
    // beside the main window and captioned "Corvane") when asked to create and none exists; null
    // while none exists or no maker filled the hook.
    std::function<QWidget*(bool create)> clockWindow;
    // The floating windows kept on top when the main window is activated (the clock, the
    // count-down clock, the switcher status window, the hot-button wall); null entries are skipped.
    std::vector<std::function<QWidget*()>> floatingWindows;
};

} // namespace onair
