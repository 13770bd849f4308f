/*
 * Adapts the session object to the logedit::TLogSession interface, so that log code can work on
 * the session without knowing its class. The accessors go straight to the session's fields, so a
 * value set here is at once what other readers of the same session see. Methods that take a log
 * day choose the L1 or L2 field through today(). The loaded and modified flags lie in the session
 * itself, while file names, stamps, log dates and next record IDs lie in its log track. The
 * directive values and the display options can be read here but not set.
 */
#pragma once
// TCvLogSession: the station's session as the log views and editors see it. It reads and sets
// the fields of the main window's TCorvaneSessionObj: the operating mode, Next-To-Play, the
// default station (its ID is the station's call letters, its code the two-character station
// number of the log file names), the log track of today's (L1) and tomorrow's (L2) log, the
// inventory file, the display options and the directive track. It holds nothing of its own.
// Main thread only.

#include "corvane/logedit/logSession.h"
#include "corvane/onair/CorvaneSessionObj.h"

namespace onair {

class TCvLogSession : public logedit::TLogSession {
public:
    // The session is held by reference, so it must outlive this object.
    explicit TCvLogSession(TCorvaneSessionObj& session) : s_(session) {}

    int opMode() const override { return s_.OpMode; }
    int nextToPlay() const override { return s_.NextToPlay; }
    void setNextToPlay(int index) override { s_.NextToPlay = index; }

    QString stationGUID() const override { return s_.StationGUID; }
    void setStationGUID(const QString& guid) override { s_.StationGUID = guid; }
    QString stationName() const override { return s_.StationName; }
    void setStationName(const QString& name) override { s_.StationName = name; }
    QString stationID() const override { return s_.StationCallLetters; }
    void setStationID(const QString& id) override { s_.StationCallLetters = id; }
    QString stationCode() const override { return s_.StationNumber; }
    void setStationCode(const QString& code) override { s_.StationNumber = code; }

    bool logLoaded(logedit::TLogDay day) const override { return today(day) ? s_.L1Valid : s_.L2Valid; }
    // The conditional yields the field itself, so the assignment writes to the chosen one. The
    // parentheses are needed: without them the assignment would belong to the L2 branch alone, and
    // a call for Today would change nothing.
    void setLogLoaded(logedit::TLogDay day, bool loaded) override {
        (today(day) ? s_.L1Valid : s_.L2Valid) = loaded;
    }
    bool logModified(logedit::TLogDay day) const override {
        return today(day) ? s_.L1Modified : s_.L2Modified;
    }
    void setLogModified(logedit::TLogDay day, bool modified) override {
        (today(day) ? s_.L1Modified : s_.L2Modified) = modified;
    }
    QString logFileName(logedit::TLogDay day) const override {
        return today(day) ? track().L1FileName : track().L2FileName;
    }
    void setLogFileName(logedit::TLogDay day, const QString& name) override {
        (today(day) ? track().L1FileName : track().L2FileName) = name;
    }
    // The stamp belongs to the log's file and is kept apart from logDate, the day the log is for;
    // setting one leaves the other as it was.
    platform::TDateTime logFileStamp(logedit::TLogDay day) const override {
        return today(day) ? track().L1FileDate : track().L2FileDate;
    }
    void setLogFileStamp(logedit::TLogDay day, platform::TDateTime stamp) override {
        (today(day) ? track().L1FileDate : track().L2FileDate) = stamp;
    }
    platform::TDateTime logDate(logedit::TLogDay day) const override {
        return today(day) ? track().L1LogDate : track().L2LogDate;
    }
    void setLogDate(logedit::TLogDay day, platform::TDateTime date) override {
        (today(day) ? track().L1LogDate : track().L2LogDate) = date;
    }
    int nextRecordID(logedit::TLogDay day) const override {
        return today(day) ? track().L1NextRecID : track().L2NextRecID;
    }
    void setNextRecordID(logedit::TLogDay day, int id) override {
        (today(day) ? track().L1NextRecID : track().L2NextRecID) = id;
    }

    QString inventoryFileName() const override { return track().InvFileName; }
    void setInventoryFileName(const QString& name) override { track().InvFileName = name; }
    platform::TDateTime inventoryFileDate() const override { return track().InvFileDate; }
    void setInventoryFileDate(platform::TDateTime date) override { track().InvFileDate = date; }
    // This is the session's InventoryAvailable flag under another name, so switching it here also
    // changes what direct readers of that flag see.
    bool useInventoryLengths() const override { return s_.InventoryAvailable; }
    void setUseInventoryLengths(bool use) override { s_.InventoryAvailable = use; }

    bool showCartStatus() const override { return s_.ShowCartStatus; }
    int spotTimesDisplay() const override { return s_.LogTimesDisplayType; }

    int activeDirectiveIndex() const override { return s_.DirectiveTrack().ActiveIndex(); }
    platform::TDateTime activeDirectiveLogDate() const override {
        return s_.DirectiveTrack().ActiveLogDate();
    }
    int nextDirectiveIndex() const override { return s_.DirectiveTrack().NextIndex(); }
    platform::TDateTime nextDirectiveLogDate() const override { return s_.DirectiveTrack().NextLogDate(); }

private:
    // A day other than Today selects the L2 fields; no value is rejected.
    static bool today(logedit::TLogDay day) { return day == logedit::TLogDay::Today; }
    TLogTrackObj& track() { return s_.LogTrack(); }
    // Lets the const getters reach the track read-only, while the setters use the overload above.
    const TLogTrackObj& track() const { return s_.LogTrack(); }

    TCorvaneSessionObj& s_;
};

} // namespace onair
