#pragma once
// The main program's entry: the single-instance guard (a second start brings the running
// program to the front and ends), the dialog service, the splash, the main window and the
// message loop. SIGTERM and SIGINT ask the main window to close.

namespace onair {

// The guard's name (with the user and the program folder added, see fLocalServerName).
inline constexpr const char* kInstanceName = "Corvane";

int ProgramEntry(int argc, char** argv);

} // namespace onair
