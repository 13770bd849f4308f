#pragma once
// What the log views and editors read and set of the station's session: the operating mode,
// Next-To-Play, the station, the track of each log (file, stamp, day, next record ID, loaded and
// modified flags), the inventory file and its use for lengths, the display options and the
// directive track. The session itself belongs to the program shell; the shell hands the logs an
// object of this interface over its own session. TLogSessionState is a plain implementation for
// a window without the shell (tests, tools). Main thread only.

#include "corvane/logedit/logArrays.h"
#include "platform/datetime.h"

#include <QString>

#include <array>

namespace logedit {

// Operating modes, as the session numbers them.
enum TOpMode : int { omEmergency = 0, omLive = 1, omAutomation = 2, omSatellite = 3 };

class TLogSession {
public:
    virtual ~TLogSession() = default;

    // 0 Emergency, 1 Live, 2 Automation, 3 Satellite (other values: no mode yet).
    virtual int opMode() const = 0;
    // Index in today's log of the element that plays next; -1 (or 0 and less) for none.
    virtual int nextToPlay() const = 0;
    virtual void setNextToPlay(int index) = 0;

    // The station whose logs are played.
    virtual QString stationGUID() const = 0;
    virtual void setStationGUID(const QString& guid) = 0;
    virtual QString stationName() const = 0;
    virtual void setStationName(const QString& name) = 0;
    // The station ID (its call letters), written into a new log's information record.
    virtual QString stationID() const = 0;
    virtual void setStationID(const QString& id) = 0;
    // The two-character code of the log file names.
    virtual QString stationCode() const = 0;
    virtual void setStationCode(const QString& code) = 0;

    // The track of each log.
    virtual bool logLoaded(TLogDay day) const = 0;
    virtual void setLogLoaded(TLogDay day, bool loaded) = 0;
    virtual bool logModified(TLogDay day) const = 0;
    virtual void setLogModified(TLogDay day, bool modified) = 0;
    virtual QString logFileName(TLogDay day) const = 0;
    virtual void setLogFileName(TLogDay day, const QString& name) = 0;
    // The file's date and time when the log was loaded or last saved; 0 when unknown.
    virtual platform::TDateTime logFileStamp(TLogDay day) const = 0;
    virtual void setLogFileStamp(TLogDay day, platform::TDateTime stamp) = 0;
    // The day the log is played for (midnight).
    virtual platform::TDateTime logDate(TLogDay day) const = 0;
    virtual void setLogDate(TLogDay day, platform::TDateTime date) = 0;
    virtual int nextRecordID(TLogDay day) const = 0;
    virtual void setNextRecordID(TLogDay day, int id) = 0;

    // The inventory file in use and its date stamp (0 when unknown).
    virtual QString inventoryFileName() const = 0;
    virtual void setInventoryFileName(const QString& name) = 0;
    virtual platform::TDateTime inventoryFileDate() const = 0;
    virtual void setInventoryFileDate(platform::TDateTime date) = 0;
    // Totals and cart lengths come from the inventory while this is set.
    virtual bool useInventoryLengths() const = 0;
    virtual void setUseInventoryLengths(bool use) = 0;

    // "Cart Status Displayed": problem carts are marked.
    virtual bool showCartStatus() const = 0;
    // What the Time column shows for carts: 0 nothing, 1 the log time, 2 the estimated air time.
    virtual int spotTimesDisplay() const = 0;

    // The directive track: index of the active and of the next directive (-1 none) and the date
    // of the log that holds each.
    virtual int activeDirectiveIndex() const = 0;
    virtual platform::TDateTime activeDirectiveLogDate() const = 0;
    virtual int nextDirectiveIndex() const = 0;
    virtual platform::TDateTime nextDirectiveLogDate() const = 0;
};

// The session's log state as plain fields, with the shell's start values.
class TLogSessionState : public TLogSession {
public:
    struct Track {
        bool loaded = false;
        bool modified = false;
        QString fileName;
        platform::TDateTime fileStamp = 0;
        platform::TDateTime logDate = 0;
        int nextRecordID = -1;
    };

    int OpMode = omEmergency;
    int NextToPlay = -1;
    QString StationGUID, StationName, StationID, StationCode;
    std::array<Track, 2> Tracks;
    QString InvFileName;
    platform::TDateTime InvFileDate = 0;
    bool InventoryAvailable = false;
    bool ShowCartStatus = false;
    int LogTimesDisplayType = 0;
    int ActiveDirectiveIndex = -1;
    platform::TDateTime ActiveDirectiveLogDate = 0;
    int NextDirectiveIndex = -1;
    platform::TDateTime NextDirectiveLogDate = 0;

    Track& track(TLogDay day) { return Tracks[size_t(day)]; }
    const Track& track(TLogDay day) const { return Tracks[size_t(day)]; }

    int opMode() const override { return OpMode; }
    int nextToPlay() const override { return NextToPlay; }
    void setNextToPlay(int index) override { NextToPlay = index; }
    QString stationGUID() const override { return StationGUID; }
    void setStationGUID(const QString& guid) override { StationGUID = guid; }
    QString stationName() const override { return StationName; }
    void setStationName(const QString& name) override { StationName = name; }
    QString stationID() const override { return StationID; }
    void setStationID(const QString& id) override { StationID = id; }
    QString stationCode() const override { return StationCode; }
    void setStationCode(const QString& code) override { StationCode = code; }
    bool logLoaded(TLogDay day) const override { return track(day).loaded; }
    void setLogLoaded(TLogDay day, bool loaded) override { track(day).loaded = loaded; }
    bool logModified(TLogDay day) const override { return track(day).modified; }
    void setLogModified(TLogDay day, bool modified) override { track(day).modified = modified; }
    QString logFileName(TLogDay day) const override { return track(day).fileName; }
    void setLogFileName(TLogDay day, const QString& name) override { track(day).fileName = name; }
    platform::TDateTime logFileStamp(TLogDay day) const override { return track(day).fileStamp; }
    void setLogFileStamp(TLogDay day, platform::TDateTime stamp) override { track(day).fileStamp = stamp; }
    platform::TDateTime logDate(TLogDay day) const override { return track(day).logDate; }
    void setLogDate(TLogDay day, platform::TDateTime date) override { track(day).logDate = date; }
    int nextRecordID(TLogDay day) const override { return track(day).nextRecordID; }
    void setNextRecordID(TLogDay day, int id) override { track(day).nextRecordID = id; }
    QString inventoryFileName() const override { return InvFileName; }
    void setInventoryFileName(const QString& name) override { InvFileName = name; }
    platform::TDateTime inventoryFileDate() const override { return InvFileDate; }
    void setInventoryFileDate(platform::TDateTime date) override { InvFileDate = date; }
    bool useInventoryLengths() const override { return InventoryAvailable; }
    void setUseInventoryLengths(bool use) override { InventoryAvailable = use; }
    bool showCartStatus() const override { return ShowCartStatus; }
    int spotTimesDisplay() const override { return LogTimesDisplayType; }
    int activeDirectiveIndex() const override { return ActiveDirectiveIndex; }
    platform::TDateTime activeDirectiveLogDate() const override { return ActiveDirectiveLogDate; }
    int nextDirectiveIndex() const override { return NextDirectiveIndex; }
    platform::TDateTime nextDirectiveLogDate() const override { return NextDirectiveLogDate; }
};

} // namespace logedit
