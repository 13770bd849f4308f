/*
 * Holds the tasks that an action or a scheduled event carries out: their name tables, their byte
 * form, their readable listings, and the check of whether one may run now. LoadTaskObject picks
 * the class through CreateTaskObject, then LoadFromStream reads the shared fields and hands over
 * to loadKind of that class; TaskObjectData takes the same path outwards through SaveToStream and
 * saveKind. The reader and writer work on one TTaskStream and move its position, so the order of
 * their calls is the data format. CloneTaskObject copies fields directly instead and does not go
 * through a stream.
 */
#include "corvane/automation/pvTaskObject.h"

#include "common/formats/byteFields.h"
#include "platform/clock.h"
#include "platform/systemClock.h"
#include "platform/textcodec.h"

#include <algorithm>
#include <cmath>

namespace automation {

using platform::TDateTime;

// ---- kinds and value lists

const QStringList& TaskTypeDisplayNames() {
    // The position in the list is the task type number, so an entry can't be moved or inserted
    // without changing what stored type numbers mean. The last entry doubles as the text for
    // numbers outside the list.
    static const QStringList names{
        "Fade Audio",     "Use Existing Action",  "Set Clock",       "Set Mode",
        "Set Voice",      "Start Play",           "Start Record",    "Stop Play",
        "Timer",          "Update DOut",          "Update Switcher", "Switcher Fade",
        "Stop Recording", "Send Control Command", "Set Auto-Segue",  "Scheduled Event",
        "*Unknown Task*"};
    return names;
}

const QStringList& TaskTypeDescriptions() {
    // Runs parallel to TaskTypeDisplayNames, with 17 entries in the same order. A new kind needs a
    // text at the same position in both lists.
    static const QStringList texts{
        "Not available.",
        "Use an existing Action as a Task. In effect, \"nests\" an action within an action.",
        "Sets the system clock to the specified minute and second of an hour.",
        "Sets the operating mode of the system, e.g, Emergency, Automation.",
        "Sets the Global voice number of the system, used in conversion of the ## macro.",
        "Start playback of audio from the log or from a list of audio (either single cut or play list).",
        "Start recording audio. Record to a specific cart number on a specific channel.",
        "Stop play of audio on a selected channel, either by channel or by cart number.",
        "Delay task execution a specified amount of time. Effectively a \"wait\" command.",
        "Pulse a single DOut on a selected switcher. Not all devices support DOut pulsing.",
        "Turn on or off input channels for a specific audio switcher.",
        // clang-format off
        "Fade a single channel, up or down, on a selected audio switcher. Only a few audio switchers support this feature.",
        // clang-format on
        "Stop an active recording on a specified channel.",
        "Send a control command to an external device via the external control port.",
        "Set log Auto-Segue on or off.", "Create a scheduled event, which will execute a selected Action.",
        "Unknown Task type."};
    return texts;
}

// Any number can be passed: -1 and 17 both give "*Unknown Task*", as 16 does.
QString TaskTypeDisplayName(int type) {
    const QStringList& names = TaskTypeDisplayNames();
    return (type >= 0 && type < names.size()) ? names[type] : names.last();
}

const std::vector<int>& AvailableTaskTypes() {
    // Leaves out 0 (the fade), 15 (the scheduled event) and 16 (unknown), which do have names in
    // the tables.
    static const std::vector<int> kinds{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    return kinds;
}

namespace {

// The name CreateTaskObject gives each kind; index 16 for every other value.
const char* const kindNames[TaskTypeCount] = {
    "Fade Task",           "Action Task",       "SetClock Task",        "OpMode Task",
    "SetVoice Task",       "StartPlay Task",    "StartRecord Task",     "StopPlay Task",
    "Timer Task",          "UpdateDOut Task",   "Update Switcher Task", "Switcher Fade",
    "Stop Recording Task", "Send Command Task", "Set Auto-Segue",       "Event",
    "Unknown TaskType"};

// Looks up an index that may come from stored data, so one outside the list gives the fallback
// text instead of a read past the end.
QString listText(const QStringList& list, int index, const QString& otherwise = QString()) {
    return (index >= 0 && index < list.size()) ? list[index] : otherwise;
}

} // namespace

const QStringList& OpModeLongNames() {
    // The mode number is the position here and in the short names, and also the bit number in
    // ValidModes: mode 2 is "Automation Mode" and bit 0x04.
    static const QStringList names{"Emergency Mode", "Live Mode", "Automation Mode", "Satellite Mode"};
    return names;
}
const QStringList& OpModeShortNames() {
    static const QStringList names{"Emergency", "Live", "Automation", "Satellite"};
    return names;
}
QString OpModeLongName(int mode) {
    // Covers modes outside 0 to 3, for which CheckValid also asks for a name when it builds its
    // refusal text.
    return listText(OpModeLongNames(), mode, QStringLiteral("None"));
}
QString OpModeShortName(int mode) {
    return listText(OpModeShortNames(), mode, QStringLiteral("None"));
}
const QStringList& WeekDayShortNames() {
    // Sunday is at position 0, while the day numbers and the bits of ValidDays start at 1, so
    // callers subtract 1 from the day.
    static const QStringList names{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    return names;
}
const QStringList& WeekDayLongNames() {
    static const QStringList names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                   "Thursday", "Friday", "Saturday"};
    return names;
}
const QStringList& FadeLevelNames() {
    // The position is the FadeValue of a switcher fade, not a number of decibels: 3 means "10 Db".
    static const QStringList names{"None", "3 Db", "6 Db", "10 Db", "15 Db", "20 Db"};
    return names;
}
const QStringList& ChannelStateNames() {
    // The position is the State of a channel setting, so 2 leaves the channel as it is.
    static const QStringList names{"Off", "On", "Unchanged"};
    return names;
}
const QStringList& RecordFileTypeNames() {
    static const QStringList names{"Kub", "Wyf", "WAV", "MP2", "MP3"};
    return names;
}
const std::vector<int>& StorageMethodTags() {
    // Each tag stands at the position of its name in StorageMethodNames. The two lists have to
    // keep the same length and order.
    static const std::vector<int> tags{1, 80, 37, 0};
    return tags;
}
const QStringList& StorageMethodNames() {
    static const QStringList names{"PCM", "MPEG", "apt-X", "Unknown"};
    return names;
}
QString StorageMethodName(int tag) {
    // A tag that is not listed gives -1 and so the last name, "Unknown", the same text that the
    // listed tag 0 gets.
    const int i = StorageMethodIndex(tag);
    return i < 0 ? StorageMethodNames().last() : StorageMethodNames()[i];
}
const std::vector<int>& SampleRates() {
    // Pairs by position with SampleRateNames, so 44100 and "44.1 KHz" are both at index 1.
    static const std::vector<int> rates{48000, 44100, 32000, 16000};
    return rates;
}
const QStringList& SampleRateNames() {
    static const QStringList names{"48 KHz", "44.1 KHz", "32 KHz", "16 KHz"};
    return names;
}
// The names of SampleRateNames as ready-made quoted, comma-separated text, followed by three
// shorter selections. A changed name has to be changed in these constants too, since nothing
// derives them from the list.
const char* const SampleRateTextAll = "\"48 KHz\",\"44.1 KHz\",\"32 KHz\",\"16 KHz\"";
const char* const SampleRateTextFirstThree = "\"48 KHz\",\"44.1 KHz\",\"32 KHz\"";
const char* const SampleRateText32 = "\"32 KHz\"";
const char* const SampleRateText44 = "\"44.1 KHz\"";

const std::vector<int>& BitRates(bool longList) {
    // Both lists run from the highest rate down. The short one holds the last two rates of the
    // long one, so the same rate has a different index in each.
    static const std::vector<int> longRates{384000, 320000, 256000, 192000, 128000};
    static const std::vector<int> shortRates{192000, 128000};
    return longList ? longRates : shortRates;
}
const QStringList& CartExistsNames() {
    static const QStringList names{"Do Nothing", "Overwrite Existing"};
    return names;
}
const QStringList& DeviceBusyNames() {
    static const QStringList names{"Do Nothing", "Stop Auto-Recording", "Stop Any Recording"};
    return names;
}

QString MpegLayerText(int layer) {
    // Layers are coded as single bits, not by their number: layer 3 is the value 4, and the value
    // 3 gives "Not_Used".
    switch (layer) {
    case 1:
        return QStringLiteral("ACM_MPEG_LAYER1");
    case 2:
        return QStringLiteral("ACM_MPEG_LAYER2");
    case 4:
        return QStringLiteral("ACM_MPEG_LAYER3");
    default:
        return QStringLiteral("Not_Used");
    }
}

QString MpegModeText(int mode) {
    // Modes are single bits as well, 1, 2, 4 and 8. A combination such as 3 matches no case and
    // gives "Not_Used".
    switch (mode) {
    case 1:
        return QStringLiteral("ACM_MPEG_STEREO");
    case 2:
        return QStringLiteral("ACM_MPEG_JOINTSTEREO");
    case 4:
        return QStringLiteral("ACM_MPEG_DUALCHANNEL");
    case 8:
        return QStringLiteral("ACM_MPEG_SINGLECHANNEL");
    default:
        return QStringLiteral("Not_Used");
    }
}

// ---- helpers

TDateTime MsToDateTime(std::int64_t ms) {
    // Times are counted in days with the time of day as the fraction, so 12 hours, 43200000 ms,
    // become 0.5. The cast comes first to keep the division from dropping the fraction.
    return double(ms) / platform::MSecsPerDay;
}

std::int64_t TimeToMs(TDateTime dt) {
    // Builds the result from the time of day, so the date part adds nothing: 01:02:03.004 on any
    // day gives 3600000 + 120000 + 3000 + 4 = 3723004.
    const platform::TimeParts t = platform::DecodeTime(dt);
    return std::int64_t(t.hour) * 3600000 + t.minute * 60000 + t.second * 1000 + t.msec;
}

std::uint32_t TickDiff(std::uint32_t start, std::uint32_t now) {
    return platform::tickDiff(start, now);
}

QString GetStationNodeList() {
    // Gives 64 quoted names joined by commas, with the number padded to two digits: "Station Node
    // 01" up to "Station Node 64".
    QStringList names;
    for (int n = 1; n <= 64; ++n)
        names << QStringLiteral("\"Station Node %1\"").arg(n, 2, 10, QChar('0'));
    return names.join(',');
}

namespace {
int indexIn(const std::vector<int>& list, int value) {
    // Gives the position of the first match, or -1 when the value is not in the list. Callers have
    // to test for -1 before they use it as an index.
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : int(it - list.begin());
}
} // namespace

int SampleRateIndex(int rate) {
    return indexIn(SampleRates(), rate);
}
int BitRateIndex(int rate, bool longList) {
    // The index belongs to the list chosen by longList: 192000 is at 3 in the long list and at 0
    // in the short one. Turn it back into a rate with the same flag.
    return indexIn(BitRates(longList), rate);
}
int StorageMethodIndex(int tag) {
    return indexIn(StorageMethodTags(), tag);
}
QString YesNoText(bool flag) {
    return flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

TDateTime SecondsToTime(int seconds) {
    // Negative seconds count as midnight rather than as a time before day zero.
    return seconds < 0 ? 0.0 : double(seconds) / platform::SecsPerDay;
}

// ---- the stream

void TTaskStream::setPosition(qint64 pos) {
    // Keeps the position between 0 and the size, which the pointer arithmetic in read and write
    // relies on.
    pos_ = std::clamp<qint64>(pos, 0, data_.size());
}

// Overwrites from the current position and grows the data just as far as needed: 4 bytes written
// at position 8 of 10 replace the last two and make the size 12. Bytes after the written range
// stay.
void TTaskStream::write(const char* bytes, qint64 n) {
    if (n <= 0)
        return;
    if (pos_ + n > data_.size())
        data_.resize(pos_ + n);
    std::copy(bytes, bytes + n, data_.data() + pos_);
    pos_ += n;
}

// Copies at most what is left and returns that number, which may be less than n. The buffer needs
// room for n bytes; a negative n copies nothing.
qint64 TTaskStream::read(char* bytes, qint64 n) {
    const qint64 got = std::clamp<qint64>(n, 0, remaining());
    std::copy(data_.constData() + pos_, data_.constData() + pos_ + got, bytes);
    pos_ += got;
    return got;
}

// Reads the fields of a task in their order. A field the stream holds only in part ends the
// reading and keeps its value, as every field after it; a length that cannot be right fails it.
class TStreamReader {
public:
    // Keeps a reference, so the stream has to outlive the reader. Reading starts wherever the
    // stream stands.
    explicit TStreamReader(TTaskStream& s) : s_(s) {}

    // Tells whether a length or count was found impossible. Data that just ends early still counts
    // as ok, so shorter data loads and its missing fields keep their values.
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // Reads one value of the exact width of T, low byte first. The type of the field is therefore
    // part of the format: widening a field shifts everything after it. Any byte other than 0 reads
    // as true for a bool.
    template <typename T> void num(T& v) {
        char b[sizeof(T)];
        if (!take(b, sizeof(T)))
            return;
        if constexpr (std::is_same_v<T, bool>)
            v = b[0] != 0;
        else if constexpr (std::is_same_v<T, double>)
            v = formats::getF64LE(b);
        else
            v = formats::getLE<T>(b);
    }

    // Reads a 32-bit byte count and then that many bytes of station text. A count of 0 gives an
    // empty text.
    void text(QString& v) {
        std::int32_t n = 0;
        if (!take(n))
            return;
        // Tested before the buffer is made, so a damaged length can't ask for a huge block of
        // memory. A length beyond the remaining bytes is an error, unlike a number that is cut
        // off.
        if (n < 0 || n > s_.remaining()) {
            fail(QStringLiteral("TaskObject:LoadFromStream - text length %1 out of range").arg(n));
            return;
        }
        QByteArray bytes(n, '\0');
        s_.read(bytes.data(), n);
        v = platform::fromStationText(bytes);
    }

    // An entry count of entries of entrySize bytes; false when there is none to read.
    bool count(std::int32_t& n, int entrySize) {
        if (!take(n))
            return false;
        // Multiplies in 64 bits so that a large count can't overflow and pass. With entries of 9
        // bytes, a count of 3 needs 27 bytes still in the stream.
        if (n < 0 || qint64(n) * entrySize > s_.remaining()) {
            fail(QStringLiteral("TaskObject:LoadFromStream - entry count %1 out of range").arg(n));
            return false;
        }
        return true;
    }

    // Unlike ok, this is also false after an early end. Both conditions stop every later field, so
    // no field is read from a shifted position.
    bool more() const { return ok() && !ended_; }

private:
    // Used for the lengths and counts that the reader needs for itself. It shares the end handling
    // of the raw form below.
    template <typename T> bool take(T& v) {
        char b[sizeof(T)];
        if (!take(b, sizeof(T)))
            return false;
        v = formats::getLE<T>(b);
        return true;
    }
    // All reads of numbers, lengths and counts pass through here, so this is the place where
    // reading stops.
    bool take(char* b, qint64 n) {
        if (!more())
            return false;
        if (s_.remaining() < n) {
            // Marks the end without setting an error, and skips the leftover bytes, which are too
            // few for this field and must not be taken for a smaller one that follows.
            ended_ = true;
            s_.setPosition(s_.size());
            return false;
        }
        s_.read(b, n);
        return true;
    }
    void fail(const QString& e) {
        // Keeps the first error, since that one names the cause.
        if (error_.isEmpty())
            error_ = e;
    }

    TTaskStream& s_;
    QString error_;
    bool ended_ = false;
};

// The counterpart of TStreamReader: each method here produces the bytes that the method of the
// same name there takes in.
class TStreamWriter {
public:
    explicit TStreamWriter(TTaskStream& s) : s_(s) {}

    // The width written follows from T, so the member's declared type decides how many bytes are
    // stored. A bool becomes one byte, 0 or 1.
    template <typename T> void num(T v) {
        char b[sizeof(T)];
        if constexpr (std::is_same_v<T, bool>)
            b[0] = v ? 1 : 0;
        else if constexpr (std::is_same_v<T, double>)
            formats::putF64LE(b, v);
        else
            formats::putLE<T>(b, v);
        s_.write(b, sizeof(T));
    }

    void text(const QString& v) {
        // Converts first, because the stored length counts the bytes of the station text and not
        // the characters of the QString.
        const QByteArray bytes = platform::toStationText(v);
        num<std::int32_t>(std::int32_t(bytes.size()));
        s_.write(bytes.constData(), bytes.size());
    }

private:
    TTaskStream& s_;
};

// ---- the base object

namespace {

// LoadFromStream gives this text for a stream with no bytes in it.
const char* const streamNotAssigned = "TaskObject:LoadFromStream - stream not assigned";

QString timeText(int seconds) {
    return platform::FormatDateTime(QStringLiteral("hh:nn:ss"), SecondsToTime(seconds));
}

QString msText(std::int64_t ms) {
    return platform::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), MsToDateTime(ms));
}

// Tests the bit number before the shift, so a mode or day outside 0 to 7 is simply not in the set.
bool inSet(std::uint8_t set, int bit) {
    return bit >= 0 && bit < 8 && (set >> bit & 1) != 0;
}

// The names of the modes 0 to 3 in the set.
QStringList modeNames(std::uint8_t modes) {
    QStringList names;
    for (int m = 0; m < 4; ++m)
        if (inSet(modes, m))
            names << OpModeShortNames()[m];
    return names;
}

// The two-letter names of the days in the set, Sunday first.
QStringList dayNames(std::uint8_t days) {
    QStringList names;
    // Day d is bit d, which leaves bit 0 unused: Sunday is 0x02, Monday 0x04 and Saturday 0x80.
    for (int d = 1; d <= 7; ++d)
        if (inSet(days, d))
            names << WeekDayShortNames()[d - 1];
    return names;
}

// Reads the shared fields in the order SaveToStream writes them. They come before the fields of
// the kind, so a field added here would shift the whole rest of data already saved.
void loadBase(TpvTaskObject& t, TStreamReader& r) {
    r.num(t.TaskType);
    r.num(t.EndMinute);
    r.num(t.EndTime);
    r.num(t.UseHourParts);
    r.num(t.StartMinute);
    r.num(t.StartTime);
    r.num(t.ValidDays);
    r.num(t.ValidModes);
}

} // namespace

// Loads all or nothing with respect to errors: after an impossible length or count the object gets
// its former values back, error holds the reason and the result is false. Early end of data is a
// success. An empty stream is refused, because it would otherwise pass as data with every field
// missing.
bool TpvTaskObject::LoadFromStream(TTaskStream& stream, QString& error) {
    if (stream.size() == 0) {
        error = QString::fromLatin1(streamNotAssigned);
        return false;
    }
    // Takes a copy of the present values in their stored form, since the fields are read straight
    // into this object and may be half replaced when an error shows up.
    TTaskStream before;
    SaveToStream(before);

    // Reads from the start wherever the stream stood, so a stream that was just written can be
    // passed in without a rewind.
    stream.setPosition(0);
    TStreamReader r(stream);
    loadBase(*this, r);
    loadKind(r);
    if (r.ok()) {
        error.clear();
        return true;
    }
    error = r.error();
    // Saving left the position at the end; without this rewind the restore would find no data and
    // change nothing.
    before.setPosition(0);
    TStreamReader restore(before);
    loadBase(*this, restore);
    loadKind(restore);
    return false;
}

// Writes at the current position of the stream and does not clear it. The sequence has to stay
// equal to the one in loadBase.
void TpvTaskObject::SaveToStream(TTaskStream& stream) const {
    TStreamWriter w(stream);
    w.num(TaskType);
    w.num(EndMinute);
    w.num(EndTime);
    w.num(UseHourParts);
    w.num(StartMinute);
    w.num(StartTime);
    w.num(ValidDays);
    w.num(ValidModes);
    saveKind(w);
}

void TpvTaskObject::GetProperties(QStringList* lines) const {
    if (!lines)
        return;
    // With the header, old lines are removed and the listing starts afresh. Without it, the lines
    // stay and the mode and day part is added below them, and kindProperties is not called.
    if (hasPropertyHeader()) {
        lines->clear();
        *lines << QStringLiteral("**** Task Object Properties ****")
               << QStringLiteral("Task Type: ") + TaskTypeDisplayName(TaskType);
        kindProperties(*lines);
    }
    baseProperties(*lines);
}

// Writes the closing line of the listing too, so it has to run after kindProperties.
void TpvTaskObject::baseProperties(QStringList& lines) const {
    lines << QStringLiteral("---- Mode/Days Properties ----")
          << QStringLiteral("Valid Modes: ") + modeNames(ValidModes).join(' ')
          << QStringLiteral("Valid Days: ") + dayNames(ValidDays).join(' ');
    if (UseHourParts) {
        lines << QStringLiteral("Start Hour: %1").arg(StartTime)
              << QStringLiteral("End Hour: %1").arg(EndTime)
              << QStringLiteral("Start Minute: %1").arg(StartMinute)
              << QStringLiteral("End Minute: %1").arg(EndMinute);
    } else {
        lines << QStringLiteral("Start Time: ") + timeText(StartTime)
              << QStringLiteral("End Time: ") + timeText(EndTime);
    }
    lines << QStringLiteral("**** End Task Object Properties ****");
}

// Tests mode, then day, then time, and reason names the first one that fails. When the task may
// run, reason is left as it was, so look at the result and not at the text.
bool TpvTaskObject::CheckValid(int mode, QString& reason) const {
    // The clock is read once, so that day and time belong to the same instant even when midnight
    // passes during the check.
    const TDateTime now = platform::Now();
    if (mode < 0 || mode > 7 || !inSet(ValidModes, mode)) {
        reason = QStringLiteral("Not valid for current Mode: %1.").arg(OpModeLongName(mode));
        return false;
    }
    // Sunday is 1 and Saturday 7, matching the bits of ValidDays and, less 1, the positions in the
    // name lists.
    const int day = platform::DayOfWeek(now);
    if (!inSet(ValidDays, day)) {
        reason = QStringLiteral("Not valid for day: %1.").arg(WeekDayLongNames()[day - 1]);
        return false;
    }
    const platform::TimeParts t = platform::DecodeTime(now);
    const QString nowText = platform::FormatDateTime(QStringLiteral("hh:nn:ss"), now);
    if (!UseHourParts) {
        // Compares in whole seconds since midnight with both ends included: a window of 28800 to
        // 36000 runs from 08:00:00 through 10:00:00. StartTime must not be greater than EndTime,
        // or no time passes.
        const int secs = t.hour * 3600 + t.minute * 60 + t.second;
        if (StartTime <= secs && secs <= EndTime)
            return true;
        reason =
            QStringLiteral("Not valid for current time: %1 (%2)").arg(nowText, QStringLiteral("StdTime"));
        return false;
    }
    // Hour and minute are two separate windows, both given in seconds. With 28800 to 36000 and 900
    // to 1800 the hours are 8 to 10 and the minutes 15 to 30, so 09:20 passes and 09:40 does not,
    // although it lies between 08:15 and 10:30.
    if (t.hour < StartTime / 3600 || t.hour > EndTime / 3600 || t.minute < StartMinute / 60 ||
        t.minute > EndMinute / 60) {
        reason =
            QStringLiteral("Not valid for current time: %1 (%2)").arg(nowText, QStringLiteral("HourPart"));
        return false;
    }
    return true;
}

QString TpvTaskObject::GetValidityText() const {
    // Drops the unused bit 0, so that a set with that bit on still equals one of the two ranges
    // tested below.
    const std::uint8_t days = ValidDays & 0xFE;
    QString dayPart;
    if (days == 0xFE) {
        dayPart = QStringLiteral("[ Sun..Sat ]");
    } else if (days == 0x7C) {
        // 0x7C is bits 2 to 6, which are the days 2 (Monday) to 6 (Friday).
        dayPart = QStringLiteral("[ Mon..Fri ]");
    } else {
        // Other sets are spelled out, so Sunday and Saturday give "[ Su Sa ]" and an empty set
        // gives "[ ]".
        dayPart = QStringLiteral("[ ");
        for (const QString& d : dayNames(days))
            dayPart += d + ' ';
        dayPart += ']';
    }
    QString timePart;
    if (UseHourParts) {
        // The fields hold seconds, as in CheckValid: 28800 shows as hour 8 and 900 as minute 15.
        timePart = QStringLiteral("Start Hour: %1 End Hour: %2 Start Minute: %3 End Minute: %4")
                       .arg(StartTime / 3600)
                       .arg(EndTime / 3600)
                       .arg(StartMinute / 60)
                       .arg(EndMinute / 60);
    } else {
        timePart = QStringLiteral("Start Time: ") + timeText(StartTime) + QStringLiteral(" End Time: ") +
                   timeText(EndTime);
    }
    const QStringList modes = modeNames(ValidModes);
    const QString modePart =
        modes.isEmpty() ? QStringLiteral("Modes:") : QStringLiteral("Modes: ") + modes.join(", ");
    return dayPart + ' ' + timePart + ' ' + modePart;
}

// ---- the kinds

namespace {
// The same kind's fields of the other object, when it is of this class.
template <typename T> const T* sameKind(const TpvTaskObject& from) {
    // Gives null when the other object is of another class. The copyKind methods then leave their
    // own fields alone and report nothing.
    return dynamic_cast<const T*>(&from);
}
QString num(qint64 v) {
    return QString::number(v);
}
} // namespace

// 1
bool TpvFunction::loadKind(TStreamReader& r) {
    r.num(ActionID);
    return r.ok();
}
// Here and in the kinds below, saveKind writes the fields in the order loadKind reads them, and
// the data carries no names or tags. Change both together. A field added at the end of a kind
// keeps its initial value when data saved without it is loaded.
void TpvFunction::saveKind(TStreamWriter& w) const {
    w.num(ActionID);
}
void TpvFunction::kindProperties(QStringList& lines) const {
    lines << "ActionID: " + num(ActionID);
}
// A field of a kind that is not copied here is silently lost in CloneTaskObject, so each new field
// belongs in copyKind as well as in the load and save methods.
void TpvFunction::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvFunction>(from))
        ActionID = f->ActionID;
}

// 2
bool TpvSetClock::loadKind(TStreamReader& r) {
    r.num(Minute);
    r.num(Second);
    r.num(AllowedDrift);
    r.num(UpdateServer);
    return r.ok();
}
void TpvSetClock::saveKind(TStreamWriter& w) const {
    w.num(Minute);
    w.num(Second);
    w.num(AllowedDrift);
    w.num(UpdateServer);
}
void TpvSetClock::kindProperties(QStringList& lines) const {
    lines << QStringLiteral("Set Time Value: ??:%1:%2")
                 .arg(Minute, 2, 10, QChar('0'))
                 .arg(Second, 2, 10, QChar('0'))
          << QStringLiteral("Allowed Drift: %1 minutes").arg(AllowedDrift)
          << "Update Server: " + YesNoText(UpdateServer);
}
void TpvSetClock::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvSetClock>(from)) {
        AllowedDrift = f->AllowedDrift;
        Minute = f->Minute;
        Second = f->Second;
        UpdateServer = f->UpdateServer;
    }
}

// Moves the clock to the set minute and second if it is at most AllowedDrift minutes away from
// them. With 00:00 as the setting and a drift of 5, a clock at 10:02:30.250 is 150000 ms late,
// within 300000, and is set to 10:00:00. The text tells the outcome in each case; false means the
// clock was out of range or could not be set.
bool TpvSetClock::SetSystemClock(TDateTime now, QString& text) const {
    constexpr std::int64_t msPerHour = 3600000;
    // Rounds, because most milliseconds have no exact value as a fraction of a day, and cutting
    // off could land one too low.
    const std::int64_t nowMs = std::llround(now * platform::MSecsPerDay);
    // The drift is in minutes. Widening before the multiplication keeps a large value from
    // overflowing an int.
    const std::int64_t driftMs = std::int64_t(AllowedDrift) * 60000;
    const std::int64_t minuteSecondMs = std::int64_t(Minute) * 60000 + std::int64_t(Second) * 1000;

    // The start of the hour that holds the instant (day counts of this clock are positive), and
    // its milliseconds past the second.
    auto hourStart = [](std::int64_t ms) { return std::pair{ms - ms % msPerHour, ms % 1000}; };

    // Tries the current hour and then the one before, for a clock that has just passed the hour.
    // At 11:01:00 with 59:00 set and a drift of 3, the first target, 11:59:00, is 58 minutes off,
    // while 10:59:00 is 2 minutes off and is taken. As the values count from day zero, the hour
    // before 00:xx falls on the previous day.
    for (const std::int64_t base : {nowMs, nowMs - msPerHour}) {
        const auto [hourMs, millis] = hourStart(base);
        // Gives the target the same milliseconds as the clock, so that whole seconds are compared.
        // With a drift of 0, a clock at 10:00:00.700 still matches the setting 00:00.
        const std::int64_t target = hourMs + minuteSecondMs + millis;
        if (target - driftMs <= nowMs && nowMs <= target + driftMs) {
            // The time that is set has no milliseconds, unlike the target used for the comparison.
            const std::int64_t setMs = hourMs + minuteSecondMs;
            // Taken from the hour that matched, which may be the one before the present hour.
            const int hour = platform::DecodeTime(MsToDateTime(hourMs)).hour;
            QString error;
            // Setting the time can fail; the reason then goes into the text, and the hour before
            // is not tried.
            if (!platform::clockSetter().setLocalTime(MsToDateTime(setMs), error)) {
                text = QStringLiteral("Unable to set the clock: ") + error;
                return false;
            }
            text = QStringLiteral("Original Time: ") + platform::TimeToStr(now) +
                   QStringLiteral(" Time set to: %1:%2:%3")
                       .arg(hour, 2, 10, QChar('0'))
                       .arg(Minute, 2, 10, QChar('0'))
                       .arg(Second, 2, 10, QChar('0'));
            return true;
        }
    }
    // Reached when neither hour brought the clock within the drift; the clock has not been
    // touched.
    text = platform::TimeToStr(now) + QStringLiteral(" out of allowed Drift (+/- %1).").arg(AllowedDrift);
    return false;
}

// 3
bool TpvSetMode::loadKind(TStreamReader& r) {
    r.num(Mode);
    return r.ok();
}
void TpvSetMode::saveKind(TStreamWriter& w) const {
    w.num(Mode);
}
void TpvSetMode::kindProperties(QStringList& lines) const {
    lines << "Set Mode To: " + OpModeShortName(Mode);
}
void TpvSetMode::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvSetMode>(from))
        Mode = f->Mode;
}

// 4
bool TpvSetVoice::loadKind(TStreamReader& r) {
    r.text(Voice);
    return r.ok();
}
void TpvSetVoice::saveKind(TStreamWriter& w) const {
    w.text(Voice);
}
void TpvSetVoice::kindProperties(QStringList& lines) const {
    lines << "Voice Value: " + Voice;
}
void TpvSetVoice::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvSetVoice>(from))
        Voice = f->Voice;
}

// 5
bool TpvStartPlay::loadKind(TStreamReader& r) {
    r.num(PlayFromLog);
    r.num(Channel);
    r.num(PlayEntireList);
    r.text(CartMasks);
    return r.ok();
}
void TpvStartPlay::saveKind(TStreamWriter& w) const {
    w.num(PlayFromLog);
    w.num(Channel);
    w.num(PlayEntireList);
    w.text(CartMasks);
}
void TpvStartPlay::kindProperties(QStringList& lines) const {
    lines << "Play Channel: " + num(Channel) << "PlayFromLog: " + YesNoText(PlayFromLog);
    // The list and the cart masks are shown just for a task that does not play from the log. They
    // are saved and copied either way.
    if (!PlayFromLog)
        lines << "PlayEntireList: " + YesNoText(PlayEntireList) << "CartMasks: " + CartMasks;
}
void TpvStartPlay::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvStartPlay>(from)) {
        CartMasks = f->CartMasks;
        Channel = f->Channel;
        PlayEntireList = f->PlayEntireList;
        PlayFromLog = f->PlayFromLog;
    }
}

// 6
bool TpvStartRecord::loadKind(TStreamReader& r) {
    r.text(CartNumber);
    r.text(Description);
    r.text(Agency);
    r.text(LogLength);
    r.num(Length);
    r.num(AuxMark);
    r.text(StartDate);
    r.text(EndDate);
    r.num(DistributionNodes);
    r.num(FileType);
    r.num(RecordDevice);
    r.num(RecordChannel);
    r.num(CartExists);
    r.num(DeviceBusy);
    r.num(AutoStart);
    r.num(StorageMethod);
    r.num(Stereo);
    r.num(SampleRate);
    r.num(BitRate);
    r.num(MpegLayer);
    r.num(MpegMode);
    r.num(OwnerNode);
    return r.ok();
}
void TpvStartRecord::saveKind(TStreamWriter& w) const {
    w.text(CartNumber);
    w.text(Description);
    w.text(Agency);
    w.text(LogLength);
    w.num(Length);
    w.num(AuxMark);
    w.text(StartDate);
    w.text(EndDate);
    w.num(DistributionNodes);
    w.num(FileType);
    w.num(RecordDevice);
    w.num(RecordChannel);
    w.num(CartExists);
    w.num(DeviceBusy);
    w.num(AutoStart);
    w.num(StorageMethod);
    w.num(Stereo);
    w.num(SampleRate);
    w.num(BitRate);
    w.num(MpegLayer);
    w.num(MpegMode);
    w.num(OwnerNode);
}
void TpvStartRecord::kindProperties(QStringList& lines) const {
    // Lists the numbers of the bits that are set, counted from 0: bits 0 and 5 give
    // "DistributionNodes : [ 0 5 ]".
    QString nodes = QStringLiteral("DistributionNodes : [ ");
    for (int n = 0; n < 64; ++n)
        if (DistributionNodes >> n & 1)
            nodes += num(n) + ' ';
    nodes += ']';
    lines << "Cart Number: " + CartNumber << "Description: " + Description << "Agency: " + Agency
          << "Log Length: " + LogLength << "Length: " + msText(Length) << "AuxMark: " + msText(AuxMark)
          << "Start Date: " + StartDate << "End Date: " + EndDate << "Owner Node: " + num(OwnerNode) << nodes
          << "File Type: " + listText(RecordFileTypeNames(), FileType)
          << "Record Device Number: " + num(RecordDevice) << "Record Channel Number: " + num(RecordChannel)
          << "Cart Exists: " + listText(CartExistsNames(), CartExists)
          << "Record Device Busy: " + listText(DeviceBusyNames(), DeviceBusy)
          << "Auto-Start Recording: " + YesNoText(AutoStart)
          << "Audio Storage Method: " + StorageMethodName(StorageMethod) << "Stereo: " + YesNoText(Stereo)
          << "Sample Rate: " + num(SampleRate) << "Bit Rate: " + num(BitRate)
          << "MPEG Layer: " + num(MpegLayer) + " (" + MpegLayerText(MpegLayer) + ")"
          << "MPEG Mode: " + num(MpegMode) + " (" + MpegModeText(MpegMode) + ")";
}
void TpvStartRecord::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvStartRecord>(from)) {
        Agency = f->Agency;
        AutoStart = f->AutoStart;
        AuxMark = f->AuxMark;
        CartNumber = f->CartNumber;
        Description = f->Description;
        DistributionNodes = f->DistributionNodes;
        EndDate = f->EndDate;
        FileType = f->FileType;
        LogLength = f->LogLength;
        Length = f->Length;
        OwnerNode = f->OwnerNode;
        BitRate = f->BitRate;
        DeviceBusy = f->DeviceBusy;
        CartExists = f->CartExists;
        RecordChannel = f->RecordChannel;
        RecordDevice = f->RecordDevice;
        MpegLayer = f->MpegLayer;
        MpegMode = f->MpegMode;
        SampleRate = f->SampleRate;
        Stereo = f->Stereo;
        StorageMethod = f->StorageMethod;
        StartDate = f->StartDate;
    }
}

// 7
bool TpvStopPlay::loadKind(TStreamReader& r) {
    r.num(StopType);
    r.num(Channel);
    r.text(CartNo);
    return r.ok();
}
void TpvStopPlay::saveKind(TStreamWriter& w) const {
    w.num(StopType);
    w.num(Channel);
    w.text(CartNo);
}
void TpvStopPlay::kindProperties(QStringList& lines) const {
    // The type decides which field is shown: 0 the channel, 1 the cart number. Another value adds
    // no line at all.
    if (StopType == 0)
        lines << QStringLiteral("Stop Type: Normal") << "Channel: " + num(Channel);
    else if (StopType == 1)
        lines << QStringLiteral("Stop Type: Cart") << "CartNo: " + CartNo;
}
void TpvStopPlay::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvStopPlay>(from)) {
        CartNo = f->CartNo;
        Channel = f->Channel;
        StopType = f->StopType;
    }
}

// 8
bool TpvTimer::loadKind(TStreamReader& r) {
    r.num(Duration);
    return r.ok();
}
// Duration is a time value like those of MsToDateTime, which is why the listing formats it as
// hours, minutes and seconds.
void TpvTimer::saveKind(TStreamWriter& w) const {
    w.num(Duration);
}
void TpvTimer::kindProperties(QStringList& lines) const {
    lines << "Timer Duration: " + platform::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), Duration);
}
void TpvTimer::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvTimer>(from))
        Duration = f->Duration;
}

// 9
bool TpvDOutUpdate::loadKind(TStreamReader& r) {
    r.num(SwitcherID);
    r.num(SwitcherType);
    r.num(DOut);
    return r.ok();
}
void TpvDOutUpdate::saveKind(TStreamWriter& w) const {
    w.num(SwitcherID);
    w.num(SwitcherType);
    w.num(DOut);
}
void TpvDOutUpdate::kindProperties(QStringList& lines) const {
    lines << "Switcher ID: " + num(SwitcherID) << "Switcher Type : " + num(SwitcherType)
          << "Pulse DOut: " + num(DOut);
}
void TpvDOutUpdate::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvDOutUpdate>(from)) {
        DOut = f->DOut;
        SwitcherID = f->SwitcherID;
        SwitcherType = f->SwitcherType;
    }
}

// 10
bool TpvSwitcherUpdate::loadKind(TStreamReader& r) {
    // The count comes first in the data, ahead of the switcher fields, and tells how many entries
    // follow.
    std::int32_t n = 0;
    // The 9 is the number of bytes one entry takes in the stream, as written by the three num
    // calls in saveKind, and not the size of TChannelSets in memory. A change to the fields of an
    // entry has to change it too.
    if (r.count(n, 9)) {
        std::vector<TChannelSets> sets(static_cast<std::size_t>(n));
        for (TChannelSets& s : sets) {
            r.num(s.Bus);
            r.num(s.Channel);
            r.num(s.State);
        }
        // Replaces the list once the entries are read. A count of 0 empties it, while a missing or
        // impossible count leaves the old list in place.
        ChannelSets = std::move(sets);
    }
    r.num(SwitcherID);
    r.num(SwitcherType);
    return r.ok();
}
void TpvSwitcherUpdate::saveKind(TStreamWriter& w) const {
    // The cast fixes the count at 32 bits, the width that count reads; the size type of the vector
    // may be wider.
    w.num(std::int32_t(ChannelSets.size()));
    for (const TChannelSets& s : ChannelSets) {
        w.num(s.Bus);
        w.num(s.Channel);
        w.num(s.State);
    }
    w.num(SwitcherID);
    w.num(SwitcherType);
}
void TpvSwitcherUpdate::kindProperties(QStringList& lines) const {
    lines << "Switcher ID: " + num(SwitcherID) << "Switcher Type : " + num(SwitcherType)
          << QStringLiteral("---- Channel Settings ----");
    // Goes through the settings from last to first, so the listing shows them in the reverse of
    // their stored order. A state without a name is shown as its number.
    for (auto it = ChannelSets.rbegin(); it != ChannelSets.rend(); ++it)
        lines << QStringLiteral("Bus: %1 Ch: %2 State: %3")
                     .arg(it->Bus)
                     .arg(it->Channel, 2, 10, QChar('0'))
                     .arg(listText(ChannelStateNames(), it->State, num(it->State)));
}
void TpvSwitcherUpdate::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvSwitcherUpdate>(from)) {
        ChannelSets = f->ChannelSets;
        SwitcherID = f->SwitcherID;
        SwitcherType = f->SwitcherType;
    }
}

// 11
bool TpvSwitcherFade::loadKind(TStreamReader& r) {
    r.num(SwitcherID);
    r.num(SwitcherType);
    r.num(FadeValue);
    r.num(FadeChannel);
    r.num(FadeUp);
    return r.ok();
}
void TpvSwitcherFade::saveKind(TStreamWriter& w) const {
    w.num(SwitcherID);
    w.num(SwitcherType);
    w.num(FadeValue);
    w.num(FadeChannel);
    w.num(FadeUp);
}
void TpvSwitcherFade::kindProperties(QStringList& lines) const {
    lines << "Switcher ID: " + num(SwitcherID) << "Switcher Type : " + num(SwitcherType)
          << "Fade Channel: " + num(FadeChannel)
          << (FadeUp ? QStringLiteral("Fade Direction: Up") : QStringLiteral("Fade Direction: Down"))
          << "Fade Value: " + num(FadeValue) + " (" + listText(FadeLevelNames(), FadeValue) + ")";
}
void TpvSwitcherFade::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvSwitcherFade>(from)) {
        FadeValue = f->FadeValue;
        FadeChannel = f->FadeChannel;
        FadeUp = f->FadeUp;
        SwitcherID = f->SwitcherID;
        SwitcherType = f->SwitcherType;
    }
}

// 12
bool TpvStopRecord::loadKind(TStreamReader& r) {
    r.num(RecordDevice);
    r.num(RecordChannel);
    r.num(StopAll);
    return r.ok();
}
void TpvStopRecord::saveKind(TStreamWriter& w) const {
    w.num(RecordDevice);
    w.num(RecordChannel);
    w.num(StopAll);
}
void TpvStopRecord::kindProperties(QStringList& lines) const {
    lines << "Stop Record Device: " + num(RecordDevice) << "Stop Record Channel: " + num(RecordChannel)
          << "Stop All Types of Recordings: " + YesNoText(StopAll);
}
void TpvStopRecord::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvStopRecord>(from)) {
        RecordChannel = f->RecordChannel;
        RecordDevice = f->RecordDevice;
        StopAll = f->StopAll;
    }
}

// 13
bool TpvSendCommand::loadKind(TStreamReader& r) {
    r.text(Command);
    r.num(AddReturn);
    r.num(AddLineFeed);
    r.num(AsIs);
    return r.ok();
}
void TpvSendCommand::saveKind(TStreamWriter& w) const {
    w.text(Command);
    w.num(AddReturn);
    w.num(AddLineFeed);
    w.num(AsIs);
}
void TpvSendCommand::kindProperties(QStringList& lines) const {
    lines << "Command String: " + Command << "Send Command As-Is: " + YesNoText(AsIs)
          << "Append Carriage Return: " + YesNoText(AddReturn)
          << "Append Line Feed: " + YesNoText(AddLineFeed);
}
void TpvSendCommand::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvSendCommand>(from)) {
        AddReturn = f->AddReturn;
        AddLineFeed = f->AddLineFeed;
        Command = f->Command;
        AsIs = f->AsIs;
    }
}
QString TpvSendCommand::GetCommandText() const {
    // Works on a copy, so repeated calls don't add line ends to Command itself. The carriage
    // return goes before the line feed: "AB" with both flags gives the four characters A, B, CR,
    // LF.
    QString text = Command;
    if (AddReturn)
        text += '\r';
    if (AddLineFeed)
        text += '\n';
    return text;
}

// 14
bool TpvSetAutoSegue::loadKind(TStreamReader& r) {
    r.num(State);
    return r.ok();
}
void TpvSetAutoSegue::saveKind(TStreamWriter& w) const {
    w.num(State);
}
void TpvSetAutoSegue::kindProperties(QStringList& lines) const {
    // 0 is the ON state and every other value OFF, the reverse of the usual reading of a flag.
    lines << (State == 0 ? QStringLiteral("Set State: ON") : QStringLiteral("Set State: OFF"));
}
void TpvSetAutoSegue::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvSetAutoSegue>(from))
        State = f->State;
}

// 15
TpvEvent::TpvEvent() : TpvKindTask(ttEvent) {
    // A new event starts with the present instant and is valid from today to the end of 2099.
    // Loading or copying replaces these values, except for fields that short data doesn't reach.
    EventTime = platform::Now();
    // Derived from EventTime rather than from a second look at the clock, so both hold the same
    // day.
    BeginDate = platform::DatePart(EventTime);
    EndDate = platform::EncodeDate(2099, 12, 31);
}
bool TpvEvent::loadKind(TStreamReader& r) {
    r.num(ActionID);
    r.num(Enabled);
    r.num(EventTime);
    r.num(BeginDate);
    r.num(EndDate);
    return r.ok();
}
void TpvEvent::saveKind(TStreamWriter& w) const {
    w.num(ActionID);
    w.num(Enabled);
    w.num(EventTime);
    w.num(BeginDate);
    w.num(EndDate);
}
void TpvEvent::kindProperties(QStringList& lines) const {
    lines << "ActionID: " + num(ActionID) << "Event Enabled: " + YesNoText(Enabled)
          << "Event Time: " + platform::FormatDateTime(QStringLiteral("hh:nn:ss"), EventTime)
          << "Begin Date: " + platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), BeginDate)
          << "End Date: " + platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), EndDate);
}
void TpvEvent::copyKind(const TpvTaskObject& from) {
    if (const auto* f = sameKind<TpvEvent>(from)) {
        ActionID = f->ActionID;
        BeginDate = f->BeginDate;
        Enabled = f->Enabled;
        EndDate = f->EndDate;
        EventTime = f->EventTime;
    }
}

std::vector<TAudioChannelObj> DefaultRecordChannels() {
    std::vector<TAudioChannelObj> channels;
    // The names count from 1 but the number stored beside them from 0, so "Default Record Channel
    // 1" carries 0.
    for (int i = 0; i < 2; ++i)
        channels.push_back({QStringLiteral("Default Record Channel ") + QString::number(i + 1), i, 0, 0});
    return channels;
}

// ---- factory

std::unique_ptr<TpvTaskObject> CreateTaskObject(int type, QString& name) {
    // Sets the name for any value of type, also for those that have no class of their own below;
    // values outside the table take the entry for unknown types.
    name = QString::fromLatin1(kindNames[(type >= 0 && type < TaskTypeCount) ? type : ttUnknown]);
    switch (type) {
    case ttFunction:
        return std::make_unique<TpvFunction>();
    case ttSetClock:
        return std::make_unique<TpvSetClock>();
    case ttSetMode:
        return std::make_unique<TpvSetMode>();
    case ttSetVoice:
        return std::make_unique<TpvSetVoice>();
    case ttStartPlay:
        return std::make_unique<TpvStartPlay>();
    case ttStartRecord:
        return std::make_unique<TpvStartRecord>();
    case ttStopPlay:
        return std::make_unique<TpvStopPlay>();
    case ttTimer:
        return std::make_unique<TpvTimer>();
    case ttDOutUpdate:
        return std::make_unique<TpvDOutUpdate>();
    case ttSwitcherUpdate:
        return std::make_unique<TpvSwitcherUpdate>();
    case ttSwitcherFade:
        return std::make_unique<TpvSwitcherFade>();
    case ttStopRecord:
        return std::make_unique<TpvStopRecord>();
    case ttSendCommand:
        return std::make_unique<TpvSendCommand>();
    case ttSetAutoSegue:
        return std::make_unique<TpvSetAutoSegue>();
    case ttEvent:
        return std::make_unique<TpvEvent>();
    default:
        // A type without a class still gets an object, with the shared fields and nothing more, so
        // callers need no test for null.
        return std::make_unique<TpvTaskObject>();
    }
}

std::unique_ptr<TpvTaskObject> CreateTaskObject(int type) {
    QString name;
    return CreateTaskObject(type, name);
}

// Makes an independent object of the same kind, owned by the caller. The class is chosen by
// TaskType, so that has to agree with the real class of the task; otherwise copyKind finds another
// class and the fields of the kind keep their initial values.
std::unique_ptr<TpvTaskObject> CloneTaskObject(const TpvTaskObject& task) {
    std::unique_ptr<TpvTaskObject> copy = CreateTaskObject(task.TaskType);
    // The shared fields are copied one by one, so a new one has to be added here as well as to
    // loadBase and SaveToStream.
    copy->ValidModes = task.ValidModes;
    copy->ValidDays = task.ValidDays;
    copy->UseHourParts = task.UseHourParts;
    copy->StartTime = task.StartTime;
    copy->EndTime = task.EndTime;
    copy->StartMinute = task.StartMinute;
    copy->EndMinute = task.EndMinute;
    copy->copyKind(task);
    return copy;
}

// Returns null with the reason in error when the data is empty or holds an impossible length or
// count. The class comes from type, whereas TaskType is then read from the data, so the two have
// to agree.
std::unique_ptr<TpvTaskObject> LoadTaskObject(int type, const QByteArray& data, QString& error) {
    std::unique_ptr<TpvTaskObject> task = CreateTaskObject(type);
    TTaskStream stream(data);
    if (!task->LoadFromStream(stream, error))
        return nullptr;
    return task;
}

// Gives the bytes that LoadTaskObject accepts when it is called with the type of this task. The
// stream starts empty, so they hold this one task and nothing else.
QByteArray TaskObjectData(const TpvTaskObject& task) {
    TTaskStream stream;
    task.SaveToStream(stream);
    return stream.data();
}

} // namespace automation
