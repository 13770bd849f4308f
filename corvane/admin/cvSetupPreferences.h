#pragma once
// What the automation setup window takes from the preferences: the Edit menu's "Database Server
// List Maintenance" and "Connect to a Different Server", the Music Data page's options and its
// "&Import Data" and "&Utilities" buttons. Installed once on a new window.

#include <QString>

namespace admin {

class TfrmAutomationSetup;

void pInstallSetupPreferences(TfrmAutomationSetup& window);

// Connects the window's database module to the server; an empty name first asks for one of the
// listed servers ("Select DB Server").
void pConnectToServer(TfrmAutomationSetup& window, const QString& serverName);

// The music grid fetches its rows as they are shown: no sorting, grouping, filtering or column
// menu there.
void pSetMusicGridOptions(TfrmAutomationSetup& window);

} // namespace admin
