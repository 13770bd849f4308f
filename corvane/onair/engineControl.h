#pragma once
// The audio engine of the same station folder, as the main program reaches it outside the text
// link: the engine serves a local control socket named from its window class "TY2", the user and
// its program folder (see fLocalServerName); the request "WM_QUIT" ends it.

#include <QString>

namespace onair {

inline constexpr const char* kEngineWindowClass = "TY2";

// The local name of the engine's control socket for this program's folder.
QString fEngineControlName();
// True when an engine of this folder serves its control socket.
bool fEngineWindowExists(int timeoutMs = 1000);
// Hands the engine the quit request without waiting for it to end; true when it was delivered.
bool fPostEngineQuit(int timeoutMs = 1000);

} // namespace onair
