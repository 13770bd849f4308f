#pragma once
// Task objects: one step of automation each (change the mode, start or stop play, wait, pulse a
// switcher output, switch or fade switcher inputs, send a control command ...), a class per
// kind with its settings and defaults; the binary stream kept in the Data column of a Tasks row
// (and of an Events row for a scheduled event), which the threads and the editors read and
// write alike; the factory and the copy; the validity test that decides whether a task may run
// now; and the texts that describe a task.

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace automation {

// ---- kinds

enum TaskType : std::uint8_t {
    ttFadeAudio = 0,
    ttFunction = 1,
    ttSetClock = 2,
    ttSetMode = 3,
    ttSetVoice = 4,
    ttStartPlay = 5,
    ttStartRecord = 6,
    ttStopPlay = 7,
    ttTimer = 8,
    ttDOutUpdate = 9,
    ttSwitcherUpdate = 10,
    ttSwitcherFade = 11,
    ttStopRecord = 12,
    ttSendCommand = 13,
    ttSetAutoSegue = 14,
    ttEvent = 15,
    ttUnknown = 16,
};
constexpr int TaskTypeCount = 17;

// Operating modes (the bits of ValidModes).
enum OpMode : std::uint8_t { omEmergency = 0, omLive = 1, omAutomation = 2, omSatellite = 3 };

// The display names and descriptions of the kinds 0 to 16, as the task editors show them.
const QStringList& TaskTypeDisplayNames();
const QStringList& TaskTypeDescriptions();
// "*Unknown Task*" for a value past the list.
QString TaskTypeDisplayName(int type);
// The kinds offered for a new task: 1 to 14.
const std::vector<int>& AvailableTaskTypes();

// ---- value lists

// "Emergency Mode" ... "Satellite Mode" and "Emergency" ... "Satellite"; "None" for any other value.
const QStringList& OpModeLongNames();
const QStringList& OpModeShortNames();
QString OpModeLongName(int mode);
QString OpModeShortName(int mode);
// Index 0 = Sunday.
const QStringList& WeekDayShortNames();   // "Su" ... "Sa"
const QStringList& WeekDayLongNames();    // "Sunday" ... "Saturday"
const QStringList& FadeLevelNames();      // "None", "3 Db" ... "20 Db"
const QStringList& ChannelStateNames();   // "Off", "On", "Unchanged"
const QStringList& RecordFileTypeNames(); // "Kub", "Wyf", "WAV", "MP2", "MP3"
// The wave format tags of the storage methods and their names.
const std::vector<int>& StorageMethodTags(); // 1, 80, 37, 0
const QStringList& StorageMethodNames();     // "PCM", "MPEG", "apt-X", "Unknown"
QString StorageMethodName(int tag);          // "Unknown" for a tag not in the list
const std::vector<int>& SampleRates();       // 48000, 44100, 32000, 16000
const QStringList& SampleRateNames();        // "48 KHz" ... "16 KHz"
// The rates offered per storage method, each rate text quoted inside one comma text.
extern const char* const SampleRateTextAll;
extern const char* const SampleRateTextFirstThree;
extern const char* const SampleRateText32;
extern const char* const SampleRateText44;
const std::vector<int>& BitRates(bool longList); // 384000 ... 128000, or 192000, 128000
const QStringList& CartExistsNames();            // "Do Nothing", "Overwrite Existing"
const QStringList& DeviceBusyNames();            // "Do Nothing", "Stop Auto-Recording", "Stop Any Recording"
// The compression manager's codes of the MPEG layers and modes; "Not_Used" for others.
QString MpegLayerText(int layer);
QString MpegModeText(int mode);

// ---- helpers

platform::TDateTime MsToDateTime(std::int64_t ms);
// Milliseconds of the time of day; whole days are dropped.
std::int64_t TimeToMs(platform::TDateTime dt);
// now - start of two 32-bit tick counts, a wrap between them included.
std::uint32_t TickDiff(std::uint32_t start, std::uint32_t now);
// "\"Station Node 01\",...,\"Station Node 64\"".
QString GetStationNodeList();
// The position of a value in its list, -1 when absent.
int SampleRateIndex(int rate);
int BitRateIndex(int rate, bool longList);
int StorageMethodIndex(int tag);
QString YesNoText(bool flag);
// Seconds since midnight as a time of day (-1, no time, is 00:00:00).
platform::TDateTime SecondsToTime(int seconds);

// ---- the stream

// The memory stream a task is written to and read from: bytes and a position. Writing at the
// position overwrites and extends; reading never passes the end.
class TTaskStream {
public:
    TTaskStream() = default;
    explicit TTaskStream(QByteArray data) : data_(std::move(data)) {}

    const QByteArray& data() const { return data_; }
    qint64 size() const { return data_.size(); }
    qint64 position() const { return pos_; }
    void setPosition(qint64 pos);
    qint64 remaining() const { return data_.size() - pos_; }

    void write(const char* bytes, qint64 n);
    // Copies up to n bytes; returns how many were read.
    qint64 read(char* bytes, qint64 n);

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

// ---- task objects

class TStreamReader;
class TStreamWriter;

class TpvTaskObject {
public:
    TpvTaskObject() = default;
    virtual ~TpvTaskObject() = default;
    TpvTaskObject(const TpvTaskObject&) = delete;
    TpvTaskObject& operator=(const TpvTaskObject&) = delete;

    std::uint8_t TaskType = ttUnknown;
    std::uint8_t ValidModes = 0x0C; // bit 0 Emergency ... bit 3 Satellite
    std::uint8_t ValidDays = 0xFE;  // bit 1 Sunday ... bit 7 Saturday
    bool UseHourParts = false;
    std::int32_t StartTime = 0;    // seconds since midnight
    std::int32_t EndTime = 86399;  // inclusive
    std::int32_t StartMinute = 0;  // minute x 60 (hour parts)
    std::int32_t EndMinute = 3540; // inclusive

    // Reads the task from the start of the stream: the base part, then the kind's. A stream
    // shorter than the kind's form leaves the fields after its end as they were. An empty
    // stream, or a text length or entry count that is negative or past the bytes left, fails the
    // load with the reason in error and leaves the object as it was.
    bool LoadFromStream(TTaskStream& stream, QString& error);
    // Writes the task at the stream's position.
    void SaveToStream(TTaskStream& stream) const;
    // The property lines of the task; nothing happens without a list.
    void GetProperties(QStringList* lines) const;

    // True when the task may run now (the installed clock's local time) in the mode;
    // otherwise false with the reason.
    bool CheckValid(int mode, QString& reason) const;
    // The one-line summary of days, time window and modes.
    QString GetValidityText() const;

protected:
    friend std::unique_ptr<TpvTaskObject> CloneTaskObject(const TpvTaskObject& task);
    // The kind's own part of the three operations, and the copy of its fields. The plain
    // object has none.
    virtual bool loadKind(TStreamReader&) { return true; }
    virtual void saveKind(TStreamWriter&) const {}
    virtual void kindProperties(QStringList&) const {}
    virtual void copyKind(const TpvTaskObject&) {}
    // The plain object writes neither header nor kind lines.
    virtual bool hasPropertyHeader() const { return false; }

private:
    void baseProperties(QStringList& lines) const;
};

// A kind with its own fields: writes the header before its lines.
class TpvKindTask : public TpvTaskObject {
protected:
    explicit TpvKindTask(std::uint8_t type) { TaskType = type; }
    bool hasPropertyHeader() const override { return true; }
};

class TpvFunction : public TpvKindTask {
public:
    TpvFunction() : TpvKindTask(ttFunction) {}
    std::int32_t ActionID = 0;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvSetClock : public TpvKindTask {
public:
    TpvSetClock() : TpvKindTask(ttSetClock) {}
    std::int16_t AllowedDrift = 3; // minutes
    std::int16_t Minute = 59;
    std::int16_t Second = 56;
    bool UpdateServer = false;

    // Sets the clock (through the installed setter) to Minute and Second of the hour of now, or
    // of the hour before, when now lies within AllowedDrift of that time; the text tells what
    // was done or why not.
    bool SetSystemClock(platform::TDateTime now, QString& text) const;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvSetMode : public TpvKindTask {
public:
    TpvSetMode() : TpvKindTask(ttSetMode) {}
    std::uint8_t Mode = omAutomation;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvSetVoice : public TpvKindTask {
public:
    TpvSetVoice() : TpvKindTask(ttSetVoice) {}
    QString Voice = QStringLiteral("00");

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvStartPlay : public TpvKindTask {
public:
    TpvStartPlay() : TpvKindTask(ttStartPlay) {}
    QString CartMasks;
    std::int32_t Channel = 1;
    bool PlayEntireList = false;
    bool PlayFromLog = true;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvStartRecord : public TpvKindTask {
public:
    TpvStartRecord() : TpvKindTask(ttStartRecord) {}
    QString Agency = QStringLiteral("Auto-Recorded");
    bool AutoStart = true;
    std::int32_t AuxMark = 0; // milliseconds
    QString CartNumber;
    QString Description = QStringLiteral("Auto-Recording");
    std::uint64_t DistributionNodes = ~std::uint64_t(0); // bit n = station node n
    QString EndDate = QStringLiteral("+1");
    std::uint8_t FileType = 0;
    QString LogLength = QStringLiteral("01:00");
    std::int32_t Length = 0; // milliseconds
    std::int32_t OwnerNode = 0;
    std::int32_t BitRate = 256000;
    std::uint8_t DeviceBusy = 2;
    std::uint8_t CartExists = 1;
    std::int32_t RecordChannel = 0;
    std::int32_t RecordDevice = 0;
    std::int32_t MpegLayer = 0;
    std::int32_t MpegMode = 0;
    std::int32_t SampleRate = 32000;
    bool Stereo = true;
    std::int32_t StorageMethod = 1;
    QString StartDate = QStringLiteral("+0");

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvStopPlay : public TpvKindTask {
public:
    TpvStopPlay() : TpvKindTask(ttStopPlay) {}
    QString CartNo;
    std::int32_t Channel = 1;
    std::uint8_t StopType = 0; // 0 stop the channel, 1 stop a cart

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvTimer : public TpvKindTask {
public:
    TpvTimer() : TpvKindTask(ttTimer) {}
    platform::TDateTime Duration = 0;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvDOutUpdate : public TpvKindTask {
public:
    TpvDOutUpdate() : TpvKindTask(ttDOutUpdate) {}
    std::int32_t DOut = 1;
    std::int32_t SwitcherID = 0;
    std::int32_t SwitcherType = -1;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

// One input channel setting of a switcher update (9 bytes in the stream).
struct TChannelSets {
    std::int32_t Bus = 0;     // output bus 1 to 4
    std::int32_t Channel = 0; // input channel
    std::uint8_t State = 0;   // 0 Off, 1 On, 2 Unchanged
    bool operator==(const TChannelSets&) const = default;
};

class TpvSwitcherUpdate : public TpvKindTask {
public:
    TpvSwitcherUpdate() : TpvKindTask(ttSwitcherUpdate) {}
    std::vector<TChannelSets> ChannelSets{TChannelSets{}};
    std::int32_t SwitcherID = 0;
    std::int32_t SwitcherType = -1;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvSwitcherFade : public TpvKindTask {
public:
    TpvSwitcherFade() : TpvKindTask(ttSwitcherFade) {}
    std::int32_t FadeValue = 5; // index into the fade levels
    std::int32_t FadeChannel = 1;
    bool FadeUp = false;
    std::int32_t SwitcherID = 0;
    std::int32_t SwitcherType = -1;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvStopRecord : public TpvKindTask {
public:
    TpvStopRecord() : TpvKindTask(ttStopRecord) {}
    std::int32_t RecordChannel = 0;
    std::int32_t RecordDevice = 0;
    bool StopAll = true;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvSendCommand : public TpvKindTask {
public:
    TpvSendCommand() : TpvKindTask(ttSendCommand) {}
    bool AddReturn = true;
    bool AddLineFeed = false;
    QString Command;
    bool AsIs = false;

    // Command, then a carriage return when AddReturn is set, then a line feed when AddLineFeed is.
    QString GetCommandText() const;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvSetAutoSegue : public TpvKindTask {
public:
    TpvSetAutoSegue() : TpvKindTask(ttSetAutoSegue) {}
    std::int32_t State = 0; // 0 on, any other value off

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

class TpvEvent : public TpvKindTask {
public:
    // Begins today and at the current time of the installed clock.
    TpvEvent();
    std::int32_t ActionID = 0;
    platform::TDateTime BeginDate = 0;
    bool Enabled = true;
    platform::TDateTime EndDate = 0; // 31 December 2099
    platform::TDateTime EventTime = 0;

protected:
    bool loadKind(TStreamReader& r) override;
    void saveKind(TStreamWriter& w) const override;
    void kindProperties(QStringList& lines) const override;
    void copyKind(const TpvTaskObject& from) override;
};

// A recording channel as the recording editors list it.
struct TAudioChannelObj {
    QString ChannelName;
    std::int32_t ChannelIndex = -1;
    std::int32_t AuxIndex1 = -1;
    std::int32_t AuxIndex2 = -1;
};

// The two channels the recording task editor lists: "Default Record Channel 1" and 2, channel
// indexes 0 and 1, the other values 0.
std::vector<TAudioChannelObj> DefaultRecordChannels();

// A new object of the kind's class with its defaults, and the kind's name. Kind 0 and unknown
// kinds give a plain object of kind 16.
std::unique_ptr<TpvTaskObject> CreateTaskObject(int type, QString& name);
std::unique_ptr<TpvTaskObject> CreateTaskObject(int type);
// A new object of the task's kind with every field but TaskType copied.
std::unique_ptr<TpvTaskObject> CloneTaskObject(const TpvTaskObject& task);
// Creates the object for the kind and loads it from the bytes; null with the reason when the
// load fails.
std::unique_ptr<TpvTaskObject> LoadTaskObject(int type, const QByteArray& data, QString& error);
// The stream form of a task.
QByteArray TaskObjectData(const TpvTaskObject& task);

} // namespace automation
