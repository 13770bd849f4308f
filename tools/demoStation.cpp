/*
 * Builds a whole demo station on disk: carts, inventory, two day logs, the settings of both
 * programs and a JSON manifest. fGenerateDemoStation checks the options, settles the folder and
 * then fills one DemoStation step by step. Later steps read the paths, date and carts that earlier
 * ones put there, so the order matters. A step that fails returns false with its reason in error,
 * which ends the run.
 */
#include "tools/demoStation.h"

#include "common/settings/stations.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "tools/demoLogs.h"
#include "tools/demoSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

// The build gives the program's version ("major.minor.release").
#ifndef DEMO_PROGRAM_VERSION
#define DEMO_PROGRAM_VERSION "0.0.0"
#endif

namespace demo {

namespace {

// Carts valid from a week before the start to a year after it.
constexpr int ValidDaysBefore = 7, ValidDaysAfter = 365;
constexpr int MaxSettingLength = 255;

// The station's GUID follows from the seed, so that the same options give the same station.
QString stationGUID(std::uint32_t seed) {
    // The namespace UUID and the name pattern both feed the version 5 hash, so changing either
    // gives every seed a new GUID. Seed 1 hashes the name "demo-station-1".
    const QUuid ns(QStringLiteral("{6d1b2f8e-3c1a-4f57-9f2e-2b7f0c5a9d41}"));
    return QUuid::createUuidV5(ns, QStringLiteral("demo-station-%1").arg(seed))
        .toString(QUuid::WithBraces)
        .toUpper();
}

QJsonObject cartJson(const DemoCart& c) {
    return QJsonObject{
        {"cart", c.cart},
        {"description", c.description},
        {"file", c.fileName},
        {"frequency", c.frequency},
        {"seconds", c.seconds},
        {"coding", codingName(c.format.coding)},
        {"sampleRate", c.format.sampleRate},
        {"channels", c.format.channels},
        {"blocks", qint64(c.blocks)},
        {"kbps", c.kbps},
        {"centiseconds", c.centisecs},
        {"decodedFrames", qint64(c.decodedFrames)},
    };
}

// Runs last, since it copies the carts, log orders, paths and first minute that the earlier steps
// filled in. The ports, null output, seed and Kub version come from the options because
// DemoStation does not carry them.
bool writeManifest(const DemoStation& s, const DemoStationOptions& o, QString& error) {
    QJsonArray carts;
    for (const DemoCart& c : s.carts)
        carts.append(cartJson(c));
    // firstElementTime splits a minute of the day: 754 gives 754 / 60 = 12 and 754 % 60 = 34, so
    // "12:34". The seed is cast because QJsonValue has no constructor for an unsigned 32-bit
    // number, and int could not hold its upper half.
    const QJsonObject root{
        {"folder", s.folder},
        {"audioFolder", s.audioFolder},
        {"logFolder", s.logFolder},
        {"corvaneIni", s.corvaneIni},
        {"durnellIni", s.durnellIni},
        {"inventory", s.inventoryFile},
        {"todayLog", s.todayLog},
        {"tomorrowLog", s.tomorrowLog},
        {"station", QJsonObject{{"name", s.stationName}, {"id", s.stationID}, {"code", s.stationCode}}},
        {"start", s.start.toString(Qt::ISODate)},
        {"firstElementTime", QString::asprintf("%02d:%02d", s.firstMinute / 60, s.firstMinute % 60)},
        {"listenPort", o.listenPort},
        {"xfrPort", o.xfrPort},
        {"nullOutput", o.nullOutput},
        {"seed", qint64(o.seed)},
        {"kubVersion", o.kubVersion},
        {"carts", carts},
        {"todayOrder", QJsonArray::fromStringList(s.todayOrder)},
        {"tomorrowOrder", QJsonArray::fromStringList(s.tomorrowOrder)},
    };
    QString why;
    if (!platform::writeFileAtomically(s.manifestFile, QJsonDocument(root).toJson(), &why)) {
        error = "Unable to write " + s.manifestFile + ": " + why + " [writeManifest]";
        return false;
    }
    return true;
}

// The settings files keep paths as single-byte station text, and the programs read a setting of
// at most 255 characters: a folder outside either would be written and then read as another.
bool fitsTheSettings(const QString& folder, QString& error) {
    // Of the paths handed to the settings writers the inventory's is the longest: "/RBINVCV.DAT"
    // adds 12 characters, "/Audio/" 7 and "/Logs/" 6. The folder itself may thus have up to 255 -
    // 12 = 243 characters, the figure that the message below works out.
    const QString longest = folder + QStringLiteral("/RBINVCV.DAT");
    if (platform::fromStationText(platform::toStationText(folder)) != folder) {
        error =
            "The folder " + folder + " has characters that the settings files cannot hold. [prepareFolder]";
        return false;
    }
    if (longest.size() > MaxSettingLength) {
        error = "The folder " + folder + " is too long for the settings files (at most " +
                QString::number(MaxSettingLength - (longest.size() - folder.size())) +
                " characters). [prepareFolder]";
        return false;
    }
    return true;
}

// The station folder: the one asked for (made when missing; refused when it holds anything and
// force is off) or a new one in the temporary folder.
bool prepareFolder(const DemoStationOptions& o, QString& folder, QString& error) {
    if (o.folder.isEmpty()) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/corvane-demo-XXXXXX"));
        if (!dir.isValid()) {
            error = "Unable to create a station folder: " + dir.errorString() + " [prepareFolder]";
            return false;
        }
        folder = dir.path();
        if (!fitsTheSettings(folder, error))
            return false;
        // Until here the destructor of dir removes the new folder again, which is what happens
        // when its path does not fit the settings. From here on the folder has to outlive dir.
        dir.setAutoRemove(false);
        return true;
    }
    // cleanPath drops a trailing "/" and resolves "..", so "demo/" and "demo" give the same folder
    // and the subfolder names can be appended with their own "/".
    folder = QDir::cleanPath(QFileInfo(o.folder).absoluteFilePath());
    // Checked before mkpath, so that a refused folder is not created.
    if (!fitsTheSettings(folder, error))
        return false;
    QDir dir(folder);
    // Hidden entries count as content, so a folder holding just a dot file is refused without
    // force. A missing folder passes and is made below; for an existing one mkpath simply
    // succeeds.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) && !o.force) {
        error = "The folder " + folder +
                " is not empty; give --force to write the station into it anyway. "
                "[prepareFolder]";
        return false;
    }
    if (!QDir().mkpath(folder)) {
        error = "Unable to create the folder " + folder + ". [prepareFolder]";
        return false;
    }
    return true;
}

} // namespace

// Reports the first rule broken and leaves error untouched when all hold. The three length tests
// together mean 1 <= minSeconds <= maxSeconds <= 3600: 5 to 5 passes, 8 to 3 does not. The Kub
// version is compared exactly, so it must be the literal or a parsed "1.4", which round to the
// same double, and not a calculated value.
bool fCheckDemoOptions(const DemoStationOptions& o, QString& error) {
    if (o.carts < 1 || o.carts > 999)
        error = QStringLiteral("The number of carts must lie between 1 and 999.");
    else if (o.minSeconds < 1 || o.maxSeconds > 3600 || o.minSeconds > o.maxSeconds)
        error = QStringLiteral("Cart lengths must lie between 1 and 3600 seconds, the shortest first.");
    else if (o.listenPort < 1 || o.listenPort > 65535 || o.xfrPort < 1 || o.xfrPort > 65535)
        error = QStringLiteral("Ports must lie between 1 and 65535.");
    else if (o.listenPort == o.xfrPort)
        error = QStringLiteral("The command port and the file-transfer port must differ.");
    else if (o.kubVersion != 1.3 && o.kubVersion != 1.4)
        error = QStringLiteral("The Kub header version must be 1.3 or 1.4.");
    else if (o.leadSeconds < 0 || o.leadSeconds > 3600)
        error = QStringLiteral("The lead must lie between 0 and 3600 seconds.");
    else
        return true;
    error += QStringLiteral(" [fCheckDemoOptions]");
    return false;
}

bool fGenerateDemoStation(const DemoStationOptions& o, DemoStation& s, QString& error) {
    // Nothing of an earlier station may remain: the two order lists are only appended to below.
    s = {};
    if (!fCheckDemoOptions(o, error))
        return false;
    if (!prepareFolder(o, s.folder, error))
        return false;
    s.audioFolder = s.folder + QStringLiteral("/Audio/");
    s.logFolder = s.folder + QStringLiteral("/Logs/");
    for (const QString& f : {s.audioFolder, s.logFolder}) {
        if (!QDir().mkpath(f)) {
            error = "Unable to create the folder " + f + ". [fGenerateDemoStation]";
            return false;
        }
    }
    s.corvaneIni = s.folder + QStringLiteral("/Corvane.ini");
    s.durnellIni = s.folder + QStringLiteral("/Durnell.ini");
    s.inventoryFile = s.folder + QStringLiteral("/RBINVCV.DAT");
    s.manifestFile = s.folder + QStringLiteral("/demo-station.json");
    s.stationName = QString::fromLatin1(DemoStationName);
    s.stationID = QString::fromLatin1(DemoStationID);
    s.stationCode = settings::fStationNoToCode(QString::fromLatin1(DemoStationNumber));
    // The logs and the programs count local time.
    s.start = o.start.isValid() ? o.start.toLocalTime() : platform::toQDateTime(platform::Now());
    // Taken after the conversion to local time, because the day can change with it: 23:30 UTC on 5
    // March is 00:30 on 6 March one hour east of UTC.
    s.today = s.start.date();

    // The carts and the inventory.
    s.carts = planDemoCarts(o.carts, o.minSeconds, o.maxSeconds, o.seed);
    KubWriteOptions kub;
    kub.version = o.kubVersion;
    // With today as 2024-03-05 the carts are valid from 2024-02-27 to 2025-03-05.
    kub.validFrom = s.today.addDays(-ValidDaysBefore);
    kub.validTo = s.today.addDays(ValidDaysAfter);
    // Each cart is handed over as a modifiable object, and the inventory, logs and manifest read
    // the same objects afterwards, so the carts are written first.
    for (DemoCart& c : s.carts)
        if (!fWriteKubCart(c, s.audioFolder, kub, error))
            return false;
    if (!fWriteDemoInventory(s.carts, s.inventoryFile, error))
        return false;

    // Today's log in cart order, timed from the start; tomorrow's in the reverse order from midnight.
    std::vector<const DemoCart*> today, tomorrow;
    // These pointers refer into s.carts, so that vector must not grow, shrink or be reassigned
    // until both logs are built.
    for (const DemoCart& c : s.carts)
        today.push_back(&c);
    tomorrow.assign(today.rbegin(), today.rend());
    for (const DemoCart* c : today)
        s.todayOrder << c->cart;
    for (const DemoCart* c : tomorrow)
        s.tomorrowOrder << c->cart;
    s.firstMinute = demoLogFirstMinute(s.start.time(), o.leadSeconds, demoLogSpanMinutes(today));
    s.todayLog = demoLogFileName(s.logFolder, s.today, s.stationCode);
    s.tomorrowLog = demoLogFileName(s.logFolder, s.today.addDays(1), s.stationCode);
    const QString version = QStringLiteral(DEMO_PROGRAM_VERSION);
    // Tomorrow's log starts at minute 0, which is midnight. If today's log fails, the || skips
    // tomorrow's.
    if (!fWriteDemoLog(s.todayLog, buildDemoDayLog(s.stationID, version, s.today, today, s.firstMinute),
                       error) ||
        !fWriteDemoLog(s.tomorrowLog, buildDemoDayLog(s.stationID, version, s.today.addDays(1), tomorrow, 0),
                       error))
        return false;

    // The settings of both programs.
    DemoStationSettings set;
    // Both folders already end in "/", as DemoStationSettings requires. stationNumber gets the
    // plain number, not the stationCode that the log names use.
    set.audioFolder = s.audioFolder;
    set.logFolder = s.logFolder;
    set.inventoryFile = s.inventoryFile;
    set.stationGUID = stationGUID(o.seed);
    set.stationName = s.stationName;
    set.stationID = s.stationID;
    set.stationNumber = QString::fromLatin1(DemoStationNumber);
    set.listenPort = o.listenPort;
    set.xfrPort = o.xfrPort;
    set.nullOutput = o.nullOutput;
    if (!fWriteCorvaneIni(s.corvaneIni, set, error) || !fWriteDurnellIni(s.durnellIni, set, error))
        return false;
    return writeManifest(s, o, error);
}

} // namespace demo
