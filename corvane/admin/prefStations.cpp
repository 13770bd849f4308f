/*
 * Keeps the station list in order for a page that edits it in place. An inserted record gets a new
 * GUID and a placeholder name, passes the checks, and is then posted, which sorts the whole list
 * by name and so can move each record. Stations are told apart by GUID, while the default
 * station's name is held beside its GUID and has to follow a rename. The functions share the
 * default and running GUIDs and the modified flag, which is set here but not cleared.
 */
#include "corvane/admin/prefStations.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/stations.h"
#include "platform/dialogservice.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

namespace admin {

using settings::TGeneralDataRecord;
using settings::TGeneralDataSet;

namespace {

// Lower case fails this test, so text has to be upper-cased before it gets here, as
// stationNumberFromText does.
bool isLetterOrDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

void logLine(const QString& text) {
    eventlog::pLogEvent(QStringLiteral("Corvane 2"), text, eventlog::llNormal);
}

// No and Cancel both count as a refusal; only Yes lets the caller go on.
bool askYes(const QString& question) {
    return platform::MessageDlg(question, platform::MsgDlgType::mtConfirmation, platform::mbYesNoCancel) ==
           platform::mrYes;
}

} // namespace

// Trims and upper-cases before testing, so " a7 " gives "A7". "123" is too long and "-1" starts
// with a wrong character, so both give an empty string rather than a shortened number.
QString stationNumberFromText(const QString& text) {
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty() || t.size() > 2 || !isLetterOrDigit(t.at(0)) ||
        (t.size() == 2 && !isLetterOrDigit(t.at(1))))
        return {};
    return t;
}

int TStationsPage::insertStation(TGeneralDataSet& stations) {
    modified = true;
    // The values stand in column order, from the GUID to the inventory file; the false is the
    // external inventory switch. The blank fields would not pass checkStation, so the operator has
    // to fill them before a post.
    return stations.Add({settings::newStationGUID(), QString::fromLatin1(kNewStationName), QString(),
                         QString(), QString(), false, QString()});
}

// Stops at the first failure, so the operator sees one message at a time. Missing texts are
// refused outright, while a path that is not found can be accepted with Yes. The record is only
// read: a refusal leaves its values as typed, and focusColumn is -1 only when all checks pass.
bool TStationsPage::checkStation(const TGeneralDataRecord& r, int& focusColumn) const {
    const auto refuse = [&](int column, const char* text) {
        focusColumn = column;
        platform::ShowInformation(QString::fromLatin1(text));
        return false;
    };
    if (r.text(settings::stnName).trimmed().isEmpty())
        return refuse(settings::stnName, "Stations: You must enter a Station Name value.");
    if (r.text(settings::stnID).trimmed().isEmpty())
        return refuse(settings::stnID, "Stations: You must enter Call Letters.");
    if (r.text(settings::stnNo).trimmed().isEmpty())
        return refuse(settings::stnNo, "Stations: You must enter a Station Number.");
    const QString logPath = r.text(settings::stnLogPath);
    if (logPath.trimmed().isEmpty())
        return refuse(settings::stnLogPath, "Stations: You must enter a Log Path.");
    if (!QFileInfo(logPath).isDir() &&
        !askYes(QStringLiteral("Stations: The Log Path is invalid.\r\nOK to Continue?"))) {
        focusColumn = settings::stnLogPath;
        return false;
    }
    // The inventory file matters only while the switch is on; with it off, an empty or missing
    // file passes.
    if (r.value(settings::stnUseInv).toBool()) {
        const QString inv = r.text(settings::stnInvFile);
        if (inv.trimmed().isEmpty())
            return refuse(settings::stnInvFile,
                          "Stations: You must select an inventory file when using\r\nan External Inventory.");
        if (!QFileInfo::exists(inv) &&
            !askYes(
                QStringLiteral("Stations: The selected inventory file does not exist.\r\nOK to continue?"))) {
            focusColumn = settings::stnInvFile;
            return false;
        }
    }
    focusColumn = -1;
    return true;
}

// An index without a record comes back unchanged and marks nothing. Otherwise the list is copied
// out, sorted and filled again, so indexes and record pointers held by the caller no longer fit
// afterwards.
int TStationsPage::stationPosted(TGeneralDataSet& stations, int index) {
    TGeneralDataRecord* r = stations.GetRecord(index);
    if (!r)
        return index;
    modified = true;
    const QString name = r->text(settings::stnName);
    if (r->text(settings::stnGUID) == defaultGUID && name != defaultName)
        defaultName = name;
    // Sorted by name as the operator reads it: locale-aware, without regard to case.
    std::vector<QVariantList> rows;
    for (int i = 0; i < stations.Count(); ++i) {
        QVariantList values;
        for (int c = 0; c <= settings::stnInvFile; ++c)
            values << stations.GetRecord(i)->value(c);
        rows.push_back(values);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps stations whose names compare equal in their former order; "beta" and
    // "Alpha" become "Alpha", "beta".
    std::stable_sort(rows.begin(), rows.end(), [&](const QVariantList& a, const QVariantList& b) {
        return collator.compare(a[settings::stnName].toString(), b[settings::stnName].toString()) < 0;
    });
    // The rows are full copies by now and r is not used again, so the records can go. Only columns
    // up to stnInvFile were copied, so a column added after it must be included above.
    stations.Clear();
    int found = -1;
    for (const QVariantList& values : rows) {
        const int at = stations.Add(values);
        if (found < 0 && values[settings::stnName].toString() == name)
            found = at;
    }
    return found;
}

// Asks one question, chosen in this order: default station, running station, any other. A station
// that is both default and running gets only the default question. Nothing changes until the
// answer is yes.
bool TStationsPage::deleteStation(TGeneralDataSet& stations, int index) {
    const TGeneralDataRecord* r = stations.GetRecord(index);
    if (!r)
        return false;
    const QString name = r->text(settings::stnName);
    const QString guid = r->text(settings::stnGUID);
    if (!defaultGUID.isEmpty() && guid == defaultGUID) {
        if (!askYes(
                QStringLiteral("You are about to delete the Default Station.\r\nThe Default Station will be "
                               "cleared.\r\nAre you sure you want to delete the Default Station?")))
            return false;
        defaultName.clear();
        // The zero GUID stands for "no default", and fCheckDefaultStation treats it like an empty
        // one.
        defaultGUID = QString::fromLatin1(kZeroGUID);
        logLine(QStringLiteral("Preferences: Default Station \"") + name +
                QStringLiteral("\" deleted, Default Station properties cleared."));
    } else if (!runningGUID.isEmpty() && guid == runningGUID) {
        if (!askYes(QStringLiteral(
                "You are about to delete the station Corvane 2 is currently running.\r\nAre you "
                "sure you want to delete the currently running station?")))
            return false;
        logLine(QStringLiteral("Preferences: Current Station \"") + name + QStringLiteral("\" deleted."));
    } else if (platform::MessageDlg(QStringLiteral("Delete record?"), platform::MsgDlgType::mtConfirmation,
                                    platform::mbOKCancel) != platform::mrOk) {
        return false;
    }
    stations.Delete(index);
    modified = true;
    return true;
}

void TStationsPage::setDefaultStation(const TGeneralDataSet& stations, int index) {
    const TGeneralDataRecord* r = stations.GetRecord(index);
    if (!r)
        return;
    const QString name = r->text(settings::stnName), guid = r->text(settings::stnGUID);
    // Compared before the assignment, so choosing the same default again does not mark the page
    // modified.
    if (name != defaultName || guid != defaultGUID)
        modified = true;
    defaultName = name;
    defaultGUID = guid;
}

QString TStationsPage::defaultStationLabel() const {
    return QStringLiteral("Default Station: %1")
        .arg(defaultName.isEmpty() ? QStringLiteral("NOT ASSIGNED") : defaultName);
}

} // namespace admin
