/*
 * Keeps the one process-wide list of stations, moves it between memory and the numbered keys of a
 * settings section, and converts an older layout that has one section per station. Loading and
 * saving need a list made by createStationsDataSet; without one they log and return. The
 * conversion creates the list itself, gives the stations new GUIDs, records the GUID of the
 * default station and ends by calling pSaveStationsInfo. Loading and converting both sort by name,
 * so a station's position in the list need not be its number in the file.
 */
#include "common/settings/stations.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/sectionRecords.h"
#include "common/settings/settingsFiles.h"
#include "platform/datetime.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QUuid>

#include <memory>

namespace settings {

namespace {
const QString logSource = QStringLiteral("Corvane 2");
// Owns the list. Pointers and references handed out for it are invalid after freeStationsDataSet.
std::unique_ptr<TGeneralDataSet> stations;

// Pads the index to at least two digits: 7 gives "StnName_07", 123 gives "StnName_123". Loading
// and saving both build their keys here, so a change of the form makes existing sections
// unreadable.
QString key(const char* prefix, int index) {
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

// The hourglass while a conversion runs, when there is a window system.
class WaitCursor {
public:
    WaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    // Decided once, in the constructor: override cursors form a stack, and the destructor may pop
    // one only if the constructor pushed it.
    bool on_;
};

void log(const QString& text, int level = 0) {
    eventlog::pLogEvent(logSource, text, level);
}
} // namespace

TGeneralDataSet* StationsDataSet() {
    return stations.get();
}

// An existing list is returned as it is, with its records; it is not emptied.
TGeneralDataSet& createStationsDataSet() {
    if (!stations)
        stations = std::make_unique<TGeneralDataSet>();
    return *stations;
}

void freeStationsDataSet() {
    stations.reset();
}

QString newStationGUID() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void pLoadStationsInfo(const QString& fileName, const QString& section) {
    const QString file = settingsFileOrMain(fileName);
    TpvMemIniFile ini(file);
    TGeneralDataSet* list = StationsDataSet();
    if (!list) {
        log(QStringLiteral("pLoadStationsInfo: Stations info not loaded. Stations dataset not assigned."));
        return;
    }
    // Emptied before the count is looked at, so a section without stations leaves an empty list
    // and not the previous one.
    list->Clear();
    const int count = clampedSectionCount(ini.ReadInteger(section, QStringLiteral("Count"), 0),
                                          QStringLiteral("pLoadStationsInfo"), file);
    // A missing or negative count ends here too, since it is read or clamped to 0.
    if (count == 0)
        return;
    // The values go in by position and must follow the order of the columns, stnGUID to
    // stnInvFile. The count decides how many records there are: with a count of 3 and keys for two
    // stations, the third is added as "Unknown Station" with the zero GUID.
    for (int i = 0; i < count; ++i)
        list->Add({ini.ReadString(section, key("StnGUID_", i),
                                  QStringLiteral("{00000000-0000-0000-0000-000000000000}")),
                   ini.ReadString(section, key("StnName_", i), QStringLiteral("Unknown Station")),
                   ini.ReadString(section, key("StnID_", i), QString()),
                   ini.ReadString(section, key("StnNo_", i), QString()),
                   ini.ReadString(section, key("LogPath_", i), QString()),
                   ini.ReadBool(section, key("UseInv_", i), false),
                   ini.ReadString(section, key("InvFile_", i), QString())});
    list->SortBy(stnName, sortLocaleNoCase);
    log(QStringLiteral("pLoadStationsInfo: Stations dataset loaded. [%1 records]").arg(count), 3);
}

void pSaveStationsInfo(const QString& fileName, const QString& section) {
    const TGeneralDataSet* list = StationsDataSet();
    if (!list) {
        log(QStringLiteral("pSaveStationsInfo: Unable to save data - storage module doesn't exist."));
        return;
    }
    const QString file = settingsFileOrMain(fileName);
    TpvMemIniFile ini(file);
    // Erased so that nothing is left of a longer list: after saving three stations over five, the
    // keys ending in 03 and 04 would otherwise remain.
    ini.EraseSection(section);
    // An empty list leaves the section without a Count, which pLoadStationsInfo reads as 0.
    if (list->Count() > 0) {
        ini.WriteInteger(section, QStringLiteral("Count"), list->Count());
        for (int i = 0; i < list->Count(); ++i) {
            const TGeneralDataRecord* r = list->GetRecord(i);
            ini.WriteString(section, key("StnGUID_", i), r->text(stnGUID));
            ini.WriteString(section, key("StnName_", i), r->text(stnName));
            ini.WriteString(section, key("StnID_", i), r->text(stnID));
            ini.WriteString(section, key("StnNo_", i), r->text(stnNo));
            ini.WriteString(section, key("LogPath_", i), r->text(stnLogPath));
            ini.WriteBool(section, key("UseInv_", i), r->value(stnUseInv).toBool());
            ini.WriteString(section, key("InvFile_", i), r->text(stnInvFile));
        }
    }
    if (!ini.UpdateFile()) {
        log(QStringLiteral("pSaveStationsInfo: Unable to write ") + file + QStringLiteral("."));
        return;
    }
    log(QStringLiteral("pSaveStationsInfo: Stations dataset saved. [%1 records]").arg(list->Count()), 3);
}

// Stays true after a conversion that keeps the old sections, so a caller that uses this to offer
// the conversion would offer it again.
bool fOldStationsExist() {
    TpvIniFile ini(fGetIniFileName());
    return ini.ValueExists(QStringLiteral("General"), QStringLiteral("StnCount")) &&
           ini.SectionExists(QStringLiteral("1"));
}

// A false result does not mean that nothing was saved: when only the default station is not found,
// the converted stations are still written. The message is set only together with false.
bool pConvertStationsInfo01(QString& message, bool removeOld) {
    QElapsedTimer elapsed;
    elapsed.start();
    TGeneralDataSet& list = createStationsDataSet();
    const QString file = fGetIniFileName();
    const QString general = QStringLiteral("General");
    TpvMemIniFile ini(file);
    WaitCursor cursor;
    bool result = true;
    log(QStringLiteral("pConvertStationsInfo01: Converting V1 station info."));

    const int count = clampedSectionCount(ini.ReadInteger(general, QStringLiteral("StnCount"), 0),
                                          QStringLiteral("pConvertStationsInfo01"), file);
    if (count == 0) {
        // A StnCount of 0 or less is deleted whatever removeOld says, so fOldStationsExist no
        // longer answers true because of it.
        if (ini.ValueExists(general, QStringLiteral("StnCount"))) {
            ini.DeleteKey(general, QStringLiteral("StnCount"));
            ini.UpdateFile();
        }
        log(QStringLiteral("pConvertStationsInfo01: There's nothing to process."));
        message = QStringLiteral("There's nothing to process.");
        result = false;
    } else {
        list.Clear();
        // The old sections are numbered from 1, unlike the new keys, which start at 00.
        for (int i = 1; i <= count; ++i) {
            const QString s = QString::number(i);
            // The old sections are not asked for a GUID, so a new one is made here. Converting the
            // same sections again gives every station a different GUID.
            list.Add({newStationGUID(),
                      ini.ReadString(s, QStringLiteral("StnName"), QStringLiteral("Unknown Station")),
                      ini.ReadString(s, QStringLiteral("StnID"), QStringLiteral("XXXX-XX")),
                      ini.ReadString(s, QStringLiteral("StnNo"), QString()),
                      ini.ReadString(s, QStringLiteral("LogPath"), QString()),
                      ini.ReadBool(s, QStringLiteral("UseInv"), false),
                      ini.ReadString(s, QStringLiteral("InvFile"), QString())});
        }
        // Comes after the loop above has read every section. It covers the clamped count, so
        // sections numbered above maxSectionRecords are neither converted nor erased.
        if (removeOld) {
            log(QStringLiteral("pConvertStationsInfo01: Removing old station info."));
            for (int i = 1; i <= count; ++i)
                ini.EraseSection(QString::number(i));
            ini.DeleteKey(general, QStringLiteral("StnCount"));
        } else {
            log(QStringLiteral("pConvertStationsInfo01: Old station info not removed."));
        }
        if (!ini.UpdateFile())
            log(QStringLiteral("pConvertStationsInfo01: Unable to write ") + file + QStringLiteral("."));
    }

    // Also reached when nothing was converted: a list that was already loaded is then sorted,
    // matched with the default station and saved again, though the result stays false.
    if (list.Count() > 0) {
        // Sorted before the search, because found is a position in the list and a later sort would
        // make it point to another station.
        list.SortBy(stnName, sortLocaleNoCase);
        const QString def = ini.ReadString(general, QStringLiteral("DefaultStation"), QString());
        if (def.isEmpty()) {
            log(QStringLiteral("pConvertStationsInfo01: No Default Station, GUID not updated."));
        } else {
            // The station of exactly that name first, then the first whose name begins with it.
            int found = -1;
            // Stops at the first match, so of two stations with the same name the one sorted first
            // becomes the default.
            for (int i = 0; i < list.Count() && found < 0; ++i)
                if (compareTextAscii(list.GetRecord(i)->text(stnName), def) == 0)
                    found = i;
            if (found < 0)
                found = list.FindText(def, false, stnName, 0, false);
            if (found < 0) {
                log(QStringLiteral("pConvertStationsInfo01: Could not locate GUID for Default Station ") +
                    def + QStringLiteral(". GUID not updated."));
                message = QStringLiteral("Could not locate GUID for Default Station ") + def +
                          QStringLiteral(". GUID not updated, you may need to reset your Default Station.");
                result = false;
            } else {
                const QString guid = list.GetRecord(found)->text(stnGUID);
                ini.WriteString(general, QStringLiteral("DefaultStationGUID"), guid);
                if (!ini.UpdateFile())
                    log(QStringLiteral("pConvertStationsInfo01: Unable to write ") + file +
                        QStringLiteral("."));
                log(QStringLiteral("pConvertStationsInfo01: Default Station GUID written. [") + guid +
                    QStringLiteral("]"));
            }
        }
        // Comes last because it opens the same file through an ini object of its own. The changes
        // made through ini have to be in the file by then, and updating ini afterwards could put
        // back its older view of the section.
        pSaveStationsInfo(file, QStringLiteral("Stations"));
    }

    // Milliseconds over milliseconds per day give the fraction of a day that the date format
    // expects: 90500 ms is shown as 01:30.500. Hours are not shown.
    log(QStringLiteral("pConvertStationsInfo01: Conversion complete. %1 records converted in ")
            .arg(list.Count()) +
        platform::FormatDateTime(QStringLiteral("nn:ss.zzz"),
                                 double(elapsed.elapsed()) / platform::MSecsPerDay));
    return result;
}

// Examples: " 7 " gives "S7", "123" gives "12", and blanks alone give "ZZ".
QString fStationNoToCode(const QString& stationNo) {
    int b = 0, e = stationNo.size();
    // Everything up to the space counts as blank, tabs and other control characters included. The
    // test b < e stops the scan in a text that is all blanks.
    while (b < e && stationNo[b].unicode() <= ' ')
        ++b;
    while (e > b && stationNo[e - 1].unicode() <= ' ')
        --e;
    const QString t = stationNo.mid(b, e - b);
    if (t.isEmpty())
        return QStringLiteral("ZZ");
    if (t.size() == 1)
        return QStringLiteral("S") + t;
    return t.left(2);
}

} // namespace settings
