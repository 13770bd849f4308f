#pragma once
// The switcher status window of the tool windows as the main window drives it: made for the
// switcher's type, its commands taken from the type's command templates, its sends going through
// the switcher's COM thread and its lines to the log writer.

#include "corvane/admin/cvSWStatus.h"
#include "corvane/onair/automationWindows.h"

#include <memory>

namespace onair {

// The window's commands for a switcher type: the prefix, the ON and OFF codes of rows 1 to 4
// and the status request of its templates (all empty for a type without templates).
admin::TSwitcherStatusCommands switcherStatusCommands(int switcherType);

// The maker of the automation windows' switcherStatus hook. Without a thread the window refuses
// its commands; without a writer it logs nothing.
std::unique_ptr<TSwitcherStatusView> makeSwitcherStatusWindow(QWidget* owner, int switcherType,
                                                              automation::TcvCOMThread* thread,
                                                              eventlog::TpvLogThread* logWriter);

} // namespace onair
