#pragma once
// The main program's entry: the single-instance guard (a second start brings the running
// program to the front and ends), the dialog service, the splash, the main window and the
// message loop. SIGTERM and SIGINT ask the main window to close.

#include <memory>

namespace ui {
class TfrmGenericSplash;
}

namespace onair {

// The guard's name (with the user and the program folder added, see fLocalServerName).
inline constexpr const char* kInstanceName = "Corvane";

int ProgramEntry(int argc, char** argv);

// The splash window, shown and painted: the picture "SPLASH01" centred on the monitor of
// [MainUI] MonitorNum (a monitor that does not exist means the primary one). Null when the
// picture cannot be loaded.
std::unique_ptr<ui::TfrmGenericSplash> fShowSplash();

} // namespace onair
