/*
 * Copies the engine's settings into their ini object and then commits both settings files to disk.
 * The preferences window calls pWriteEngineMirror() first, on an in-memory file, so the values
 * reach the disk when pWritePrefsFiles() calls UpdateFile() on the same object. The outcome goes
 * back both as the return value and in TPrefsSaveState.
 */
#include "corvane/admin/cvPrefsSave.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/pvIniFile.h"
#include "platform/dialogservice.h"

namespace admin {

void pWriteEngineMirror(settings::TCustomIniFile& durnell, const TEngineMirror& m) {
    const QString params = QStringLiteral("Params"), tcp = QStringLiteral("TCPIP");
    durnell.WriteInteger(params, QStringLiteral("AppLogMaxDays"), m.AppLogMaxDays);
    durnell.WriteString(params, QStringLiteral("EnforceCartDates"),
                        m.EnforceCartDates ? QStringLiteral("1") : QStringLiteral("0"));
    durnell.WriteString(params, QStringLiteral("TarnAudioDir"), m.TarnAudioDir);
    if (!m.TarnAudioDir2.isEmpty())
        durnell.WriteString(params, QStringLiteral("TarnAudioDir2"), m.TarnAudioDir2);
    // The first device's key has no number; indexes 1 and 2 go to the keys ending in 2 and 3.
    durnell.WriteInteger(params, QStringLiteral("OutPutDevice"), m.OutPutDevice[0]);
    durnell.WriteInteger(params, QStringLiteral("OutPutDevice2"), m.OutPutDevice[1]);
    durnell.WriteInteger(params, QStringLiteral("OutPutDevice3"), m.OutPutDevice[2]);
    durnell.WriteString(tcp, QStringLiteral("IPAddress"), m.IPAddress);
    durnell.WriteInteger(tcp, QStringLiteral("ListenPort"), m.ListenPort);
    durnell.WriteInteger(tcp, QStringLiteral("XfrPort"), m.XfrPort);
}

bool pWritePrefsFiles(settings::TpvMemIniFile& durnell, settings::TpvMemIniFile& corvane, bool listsWritten,
                      TPrefsSaveState& state) {
    // Stays empty while nothing has failed, so it serves both as the result and as the name shown
    // in the warning.
    QString failed;
    if (!durnell.UpdateFile())
        failed = durnell.FileName();
    else if (!corvane.UpdateFile() || !listsWritten)
        failed = corvane.FileName();
    if (!failed.isEmpty()) {
        eventlog::pLogEvent(QStringLiteral("Corvane 2"),
                            QStringLiteral("Unable to save the preferences to ") + failed +
                                QStringLiteral(". [pSavePrefs]"),
                            eventlog::llNormal);
        platform::ShowWarning(QStringLiteral("Unable to save the preferences to ") + failed +
                              QStringLiteral(".\r\nThe preferences were not saved."));
        // Tag is left as the caller passed it, so a Tag of 1 from an earlier save survives this
        // failure.
        state.Modified = true;
        return false;
    }
    state.Tag = 1;
    state.Modified = false;
    return true;
}

} // namespace admin
