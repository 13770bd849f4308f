#pragma once
// The end of the preferences' save: the engine's share of the settings mirrored into
// "Durnell.ini", and both files written whole, the engine's first. "Corvane.ini" is not written
// after a failed "Durnell.ini" (the engine link's address and ports would then differ between the
// two); only when both were written does the save count (Tag 1, modified cleared), else a warning
// names the file and the window stays open and modified.

#include <QString>

namespace settings {
class TCustomIniFile;
class TpvMemIniFile;
} // namespace settings

namespace admin {

struct TEngineMirror {
    int AppLogMaxDays = 0;
    bool EnforceCartDates = false;
    QString TarnAudioDir;
    QString TarnAudioDir2; // empty: the engine's key is left as it was
    int OutPutDevice[3] = {-1, -1, -1};
    QString IPAddress;
    int ListenPort = 0;
    int XfrPort = 0;
};

// Writes the mirror into the engine's settings (booleans "1" and "0").
void pWriteEngineMirror(settings::TCustomIniFile& durnell, const TEngineMirror& mirror);

struct TPrefsSaveState {
    int Tag = 0;
    bool Modified = true;
};

// Writes "Durnell.ini" and then "Corvane.ini" to disk; listsWritten is false when a list write
// before failed. True when everything was written.
bool pWritePrefsFiles(settings::TpvMemIniFile& durnell, settings::TpvMemIniFile& corvane, bool listsWritten,
                      TPrefsSaveState& state);

} // namespace admin
