/*
 * Checks preference values against each other and names the page to return to when one is refused;
 * None means the caller can go on. Each check tells the operator itself, so the result is only for
 * navigation. Some findings are final, while others are questions whose answer decides. The serial
 * port chooser beside them changes nothing itself and returns the number picked.
 */
#include "corvane/admin/prefValidate.h"

#include "common/settings/generalDataSet.h"
#include "common/settings/stations.h"
#include "corvane/admin/prefStations.h"
#include "corvane/automation/cvCOMThread.h"
#include "platform/dialogservice.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QWidget>

namespace admin {

namespace {

// Cancel or closing with anything but Yes counts as no, whichever button set is shown.
bool askYes(const QString& question, platform::MsgDlgType type = platform::MsgDlgType::mtConfirmation,
            platform::MsgDlgButtons buttons = platform::mbYesNoCancel) {
    return platform::MessageDlg(question, type, buttons) == platform::mrYes;
}

} // namespace

// Equal ports matter only while external control is on: 3 and 3 are refused then, but pass when it
// is off.
TPrefsPage fCheckControlPort(int switcherPort, bool externalControlEnabled, int comPort) {
    if (!externalControlEnabled || switcherPort != comPort)
        return TPrefsPage::None;
    platform::ShowWarning(
        QStringLiteral("General: The Audio Switcher COM Port and External\r\nControl COM Port "
                       "cannot be the same. [ COM %1 ]")
            .arg(comPort));
    return TPrefsPage::General;
}

// Handles an empty list first, then a default that is set, then none at all. A GUID that matches
// no station is refused without a choice, as the station it named is not in the list.
TPrefsPage fCheckDefaultStation(const settings::TGeneralDataSet& stations, const TStationsPage& page) {
    if (stations.Count() == 0)
        return askYes(QStringLiteral("Stations: No Stations are defined.\r\nOK to continue?"))
                   ? TPrefsPage::None
                   : TPrefsPage::Stations;
    const QString guid = page.defaultGUID;
    // An empty GUID and the zero GUID, which deleting the default station leaves behind, both mean
    // that none is assigned.
    if (!guid.isEmpty() && guid != QLatin1String(kZeroGUID)) {
        for (int i = 0; i < stations.Count(); ++i)
            if (stations.GetRecord(i)->text(settings::stnGUID) == guid)
                return TPrefsPage::None;
        platform::ShowInformation(
            QStringLiteral("Stations: The assigned default station does not exist.\r\n[ ") +
            page.defaultName + QStringLiteral(" ]\r\nSelect a new Default Station."));
        return TPrefsPage::Stations;
    }
    // Here Yes means going back to assign a station, so it returns the page, the opposite of the
    // "OK to continue?" question above. No accepts having no default.
    if (askYes(QStringLiteral("Stations: No default station is assigned.\r\nDo you want to assign one?"),
               platform::MsgDlgType::mtWarning, platform::mbYesNo)) {
        platform::ShowInformation(
            QStringLiteral("Select the station, then click [Set Default Station] button."));
        return TPrefsPage::Stations;
    }
    return TPrefsPage::None;
}

// Stops at the first refusal and reports its row through refused, which may be null and is reset
// to None at the start. A Yes to a missing folder only passes that test; the later ones still run.
TPrefsPage fCheckAudioRows(const TAudioRows& r, TAudioRow* refused) {
    auto refuse = [refused](TAudioRow row) {
        if (refused)
            *refused = row;
        return TPrefsPage::AudioProperties;
    };
    if (refused)
        *refused = TAudioRow::None;
    if (r.generateInventory) {
        if (r.audioPath.isEmpty()) {
            platform::ShowInformation(
                QStringLiteral("Audio Properties: You must select an Audio Path when\r\n"
                               "Generate and Use Local Inventory is enabled."));
            return refuse(TAudioRow::AudioPath);
        }
        if (!QFileInfo(r.audioPath).isDir() &&
            !askYes(QStringLiteral("Audio Properties: The Audio Path does not exist.\r\nOK to continue?")))
            return refuse(TAudioRow::AudioPath);
    }
    // Runs even when no local inventory is generated. Two empty paths are not a clash, and case is
    // ignored, so "D:\Audio" equals "d:\audio".
    if (!r.audioPath.isEmpty() && !r.backupPath.isEmpty() &&
        r.audioPath.compare(r.backupPath, Qt::CaseInsensitive) == 0) {
        platform::ShowWarning(
            QStringLiteral("Audio Properties: The Audio Path and Backup Audio Path\r\ncannot be the same."));
        return refuse(TAudioRow::BackupPath);
    }
    if (!r.backupPath.isEmpty() && !QFileInfo(r.backupPath).isDir() &&
        !askYes(QStringLiteral("Audio Properties: The Backup Audio Path does not exist.\r\nOK to continue?")))
        return refuse(TAudioRow::BackupPath);
    if (r.listenPort == r.xfrPort) {
        platform::ShowWarning(
            QStringLiteral("Audio Properties: The Listen Port and File Transfer Port\r\nvalues "
                           "must be different."));
        return refuse(TAudioRow::ListenPort);
    }
    return TPrefsPage::None;
}

// Returns a port number from 1 to 8, or current unchanged when the dialog is cancelled or nothing
// is chosen. Ports not found on the machine stay in the list and can be picked; only the
// "(present)" mark is missing.
int pSelectComPort(int current, const QString& iniFileName, QWidget* owner) {
    QStringList present;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        present << info.systemLocation();
    platform::ChoiceRequest r;
    r.caption = QStringLiteral("Select COM Port");
    r.owner = owner;
    for (int n = 1; n <= 8; ++n) {
        const QString device = automation::ComPortDevice(n, iniFileName);
        r.items << QStringLiteral("COM%1 - %2%3")
                       .arg(n)
                       .arg(device, present.contains(device) ? QStringLiteral(" (present)") : QString());
    }
    // Rows count from 0 and ports from 1, so port 3 is row 2 and comes back as 3. A current value
    // outside 1 to 8 selects no row.
    r.selected = current >= 1 && current <= 8 ? current - 1 : -1;
    if (!platform::dialogs().chooseItem(r) || r.selected < 0)
        return current;
    return r.selected + 1;
}

} // namespace admin
