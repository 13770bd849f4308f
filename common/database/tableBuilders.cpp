// The seven table definitions of the station database, one builder per table, registered by name
// in the order of creation, verification and restructuring.

#include "common/database/dbSchema.h"

namespace database {

namespace {

using T = TFieldType;
using D = TDefaultKind;

// The three record stamps every table ends with.
void addRecordStamps(TTableDef& t, const QString& createText, const QString& editText, const QString& byText,
                     TDefaultKind byDefault = D::Empty) {
    // Both dates start at the current time. Only the default of the editor field can be chosen by
    // the table; the descriptions differ per table and count in the canonical text.
    t.addField("RecCreateDate", T::DateTime, 0, D::Now, {}, createText);
    t.addField("RecEditDate", T::DateTime, 0, D::Now, {}, editText);
    t.addField("RecEditBy", T::ShortString, 30, byDefault, {}, byText);
}

// The description texts are part of definitionText, so even a corrected spelling makes the
// definition unequal to the earlier one.
TTableDef buildActions() {
    TTableDef t;
    t.name = "Actions";
    t.description = "User-define actions";
    t.addField("ActionID", T::AutoInc, 10);
    t.addField("ActionName", T::ShortString, 30, D::Const, "<New>", "Name of the action");
    // Constant defaults are given as text whatever the field's type, here "-1" for an integer.
    t.addField("RelayNo", T::Int32, 10, D::Const, "-1", "Relay number associated with this action");
    t.addField("ListID", T::Int32, 0, D::Empty, {}, "List link - to ListID of associated list");
    // Holds the lines that taskListToData joins; each ends with the TaskID of a Tasks row.
    t.addField("Data", T::Blob, 0, D::None, {}, "Contains List of Tasks for the Action");
    addRecordStamps(t, "Record create date", "Record edit date", "Person who lasted edited record");
    t.addIndex("IDIdx", "Index on action ID", true, {{"ActionID", false}});
    // The second value of each pair marks a text key that ignores case. ActionID is part of this
    // unique key, so names may repeat: two rows named "<New>" with the IDs 5 and 6 have different
    // keys.
    t.addIndex("NameIdx", "Index on action names", true, {{"ActionName", true}, {"ActionID", false}});
    t.addIndex("RelayNoIdx", "Index of relay numbers", false, {{"RelayNo", false}});
    return t;
}

// EventID is the AutoInc field and so the row's identity, though no index covers it alone.
TTableDef buildEvents() {
    TTableDef t;
    t.name = "Events";
    t.description = "Corvane Timed Events Table";
    t.addField("EventID", T::AutoInc, 10, D::None, {}, "Unique ID of event");
    t.addField("EventStation", T::Int32, 0, D::Const, "0", "ID of station event is associated with");
    t.addField("EventTime", T::Time, 0, D::Now, {}, "Time to perform event");
    t.addField("EventDescription", T::ShortString, 30, D::Const, "<New Event>", "Description of event");
    t.addField("EventEnabled", T::Boolean, 0, D::Const, "True", "Event Enabled flag");
    // Now follows the field's type, so a new event gets today's date as both its beginning and its
    // end unless other dates are set.
    t.addField("EventBegDate", T::Date, 0, D::Now, {}, "Event Begin Date");
    t.addField("EventEndDate", T::Date, 0, D::Now, {}, "Event End Date");
    t.addField("EventActionID", T::Int32, 0, D::Const, "0", "ID of Action to perform");
    t.addField("Data", T::Blob, 0, D::None, {}, "Contains object for valid days/times");
    addRecordStamps(t, "Record create date", "Record edit date", "Person who last edited record");
    // EventID comes second to give events of the same time a fixed order.
    t.addIndex("TimeIdx", {}, false, {{"EventTime", false}, {"EventID", false}});
    return t;
}

// DeviceName and DeviceType pass true as the last argument, which marks them required; the other
// fields stay optional.
TTableDef buildExtDevices() {
    TTableDef t;
    t.name = "ExtDevices";
    t.description = "Table of External Devices";
    t.addField("DeviceID", T::AutoInc, 10, D::None, {}, "Id number of device");
    // A signed 8-bit value reaches 127 at most. The size 3 is only a display size.
    t.addField("DevicePort", T::Int8, 3, D::Const, "0", "COM Port Used by Device");
    t.addField("DeviceName", T::ShortString, 30, D::Empty, {}, "User-defined name of the device", true);
    t.addField("DeviceType", T::Int32, 10, D::Empty, {}, "Type of device, references enumerated type", true);
    t.addField("Data", T::Blob, 0, D::None, {},
               "Device Tree Data that maps out what resources are available");
    // For a ByteArray the size is the stored length, so this field holds exactly 32 bytes.
    t.addField("LockOut", T::ByteArray, 32, D::None, {}, "Array of Lock-Out Values in Seconds");
    t.addField("HostWrkStn", T::Int32, 0, D::Const, "0", "ID number of host work station");
    addRecordStamps(t, "Record creation date", "Record edit date", "Person who edited record last");
    t.addIndex("IDIdx", {}, true, {{"DeviceID", false}});
    t.addIndex("NameIdx", {}, false, {{"DeviceName", true}});
    return t;
}

// ActTime is required and defaults to the current time, while LogDate has no default and must be
// given by the code that writes the row if it is to be found by date.
TTableDef buildLogData() {
    TTableDef t;
    t.name = "LogData";
    t.description = "Table of stored schedule data";
    t.addField("ID", T::AutoInc, 10, D::None, {}, "Unique record ID");
    t.addField("DataType", T::Int32, 0, D::Const, "-1", "Type of data record");
    t.addField("ActTime", T::DateTime, 0, D::Now, {}, "Activity Time (timestamp)", true);
    t.addField("LogDate", T::Date, 0, D::None, {}, "Date of log schedule");
    t.addField("Data01", T::Blob, 0, D::None, {}, "Original log / log state data");
    t.addField("Data02", T::Blob, 0, D::None, {}, "New log data");
    addRecordStamps(t, "Date of record creation", "Date of record edit", "User who edited record");
    t.addIndex("IdxID", {}, true, {{"ID", false}});
    // This index and the next hold the same two fields in opposite order: one serves searches that
    // start from a date, the other those that start from a data type.
    t.addIndex("IdxLogDate", {}, false, {{"LogDate", false}, {"DataType", false}});
    t.addIndex("IdxDataType", {}, false, {{"DataType", false}, {"LogDate", false}});
    t.addIndex("IdxActivityTime", {}, false, {{"ActTime", false}});
    return t;
}

// The one table that passes None for the editor's default; the other six keep Empty. The two print
// differently in the canonical text, so they are not interchangeable.
TTableDef buildMusic() {
    TTableDef t;
    t.name = "Music";
    t.description = "Imported music information";
    t.addField("ID", T::AutoInc, 10);
    t.addField("StationID", T::Int32, 0, D::Const, "0", "Station Workstation ID Number");
    t.addField("CartNo", T::ShortString, 8, D::None, {}, "Cart Number of Song");
    t.addField("Title", T::ShortString, 70, D::None, {}, "Song Title");
    t.addField("Artist", T::ShortString, 70, D::None, {}, "Song Artist");
    t.addField("Misc", T::ShortString, 70, D::None, {}, "Misc Data Field (unused)");
    t.addField("Data01", T::Blob, 0, D::None, {}, "BLOB data (future use)");
    addRecordStamps(t, "Record Creation Date", "Record Edit Date", "Person who last edited record", D::None);
    // A cart number may occur once per station: "A100" can exist for stations 1 and 2, but "A100"
    // and "a100" clash within station 1.
    t.addIndex("CartIdx", {}, true, {{"CartNo", true}, {"StationID", false}});
    t.addIndex("TitleIdx", {}, false, {{"Title", true}, {"Artist", true}});
    t.addIndex("ArtistIdx", {}, false, {{"Artist", true}, {"Title", true}});
    t.addIndex("StationIdx", {}, false, {{"StationID", false}, {"CartNo", true}});
    return t;
}

// TaskName, TaskInfo and TaskID are the three parts that TaskListLine joins into a line of an
// action's list.
TTableDef buildTasks() {
    TTableDef t;
    t.name = "Tasks";
    t.description = "Corvane automation task table";
    t.addField("TaskID", T::AutoInc, 10, D::None, {}, "Unique ID of define task");
    t.addField("TaskName", T::ShortString, 30, D::Empty, {}, "Name of task (user-defined)");
    t.addField("TaskType", T::Int32, 0, D::Empty, {}, "Type of task object to be stored in BLOB", true);
    t.addField("Data", T::Blob, 0, D::None, {}, "Task Object data");
    // A BlobMemo is text of any length, so it counts as both text and blob in TFieldDef, whereas
    // Data is binary.
    t.addField("TaskInfo", T::BlobMemo, 0, D::None, {}, "Task Information Text");
    addRecordStamps(t, "Record create date", "Record edit date (last edit)", "Person who edited record");
    t.addIndex("IDIdx", {}, true, {{"TaskID", false}});
    // Not unique, so several tasks may share a name and only TaskID tells them apart.
    t.addIndex("NameIdx", {}, false, {{"TaskName", true}});
    return t;
}

TTableDef buildWorkStns() {
    TTableDef t;
    t.name = "WorkStns";
    t.description = "Table of work stations";
    t.addField("WrkStnID", T::AutoInc, 10, D::None, {}, "Unique identifier for work station record");
    t.addField("WrkStnName", T::ShortString, 50, D::Const, "<New>", "Name of work station");
    addRecordStamps(t, "Date record created", "Date record last edited", "Person who last edited record");
    t.addIndex("IDIdx", "ID Index", true, {{"WrkStnID", false}});
    // The name is spelled "NamIdx" here, unlike "NameIdx" in other tables. Lookups ignore case but
    // not spelling.
    t.addIndex("NamIdx", "Index by work station names", false, {{"WrkStnName", true}});
    return t;
}

// Pairs a name with its builder, so that a definition can be built afresh on request. The name
// must match the one the builder sets: GetTableDictionary compares this one, registeredDefinition
// the built one.
struct Registration {
    const char* name;
    TTableDef (*build)();
};

// The array order is the order that registeredTables hands out, so a new table's place here
// matters.
const Registration registry[] = {
    {"Actions", buildActions},   {"Events", buildEvents}, {"ExtDevices", buildExtDevices},
    {"LogData", buildLogData},   {"Music", buildMusic},   {"Tasks", buildTasks},
    {"WorkStns", buildWorkStns},
};

} // namespace

QString GetSchemaVersion() {
    return QStringLiteral("6");
}

// The list is made at the first call and kept for the rest of the program, so callers may hold the
// reference.
const QStringList& registeredTables() {
    static const QStringList names = [] {
        QStringList n;
        for (const auto& r : registry)
            n << QString::fromLatin1(r.name);
        return n;
    }();
    return names;
}

// Builds a new definition at each call. The caller owns it and may change it, for example with
// removeField, without touching the shared ones. An unknown name gives null.
std::unique_ptr<TTableDef> GetTableDictionary(const QString& tableName) {
    for (const auto& r : registry)
        if (tableName.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return std::make_unique<TTableDef>(r.build());
    return nullptr;
}

// Returns a pointer into a list built once and not changed afterwards, so it stays valid and must
// not be deleted. Use GetTableDictionary for a copy to alter.
const TTableDef* registeredDefinition(const QString& tableName) {
    static const std::vector<TTableDef> built = [] {
        std::vector<TTableDef> v;
        for (const auto& r : registry)
            v.push_back(r.build());
        return v;
    }();
    for (const auto& d : built)
        if (d.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

} // namespace database
