// Task objects: the stream of every kind byte for byte, loading what others wrote (and refusing
// what cannot be right), copies, the validity test and its texts, the property lines and the
// clock-setting task.

#include "common/formats/byteFields.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/clock.h"
#include "platform/systemClock.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace automation;
using platform::TDateTime;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

// Dates, times and durations are stored as eight-byte doubles, low byte first.
QByteArray f64(double d) {
    char b[8];
    formats::putF64LE(b, d);
    return QByteArray(b, 8);
}

QByteArray i32(std::int32_t v) {
    char b[4];
    formats::putI32LE(b, v);
    return QByteArray(b, 4);
}

// The default base part for a kind byte.
QByteArray base(std::uint8_t kind) {
    // Twenty bytes: the kind, EndMinute 3540 (d40d0000, low byte first), EndTime 86399,
    // UseHourParts off, StartMinute 0, StartTime 0, ValidDays fe and ValidModes 0c. The length is
    // fixed, so a kind's own fields begin at offset 20, where the tests below cut with mid(20).
    return QByteArray(1, char(kind)) + hex("d40d0000 7f510100 00 00000000 00000000 fe 0c");
}

QString text(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' '));
}

TDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return platform::EncodeDate(y, mo, d) + platform::EncodeTime(h, mi, s, ms);
}

QStringList props(const TpvTaskObject& t) {
    QStringList lines;
    t.GetProperties(&lines);
    return lines;
}

} // namespace

// ---- the stream

TEST(TaskStream, EveryKindWritesItsDefaultsInTheStoredOrder) {
    // The clock is held still because a new event takes its EventTime from the current time and
    // its BeginDate from the current date; with a running clock the bytes of kind 15 could not be
    // known beforehand.
    const TDateTime now = at(2026, 3, 9, 14, 30, 15);
    platform::ManualClock clock(now);
    platform::ScopedClock use(clock);

    struct Case {
        int kind;
        QByteArray bytes;
    };
    // Numbers are stored low byte first, and a text follows its four-byte length. For kind 2, 3b00
    // 3800 0300 00 is minute 59, second 56, a drift of 3 and no server update. Kind 0 writes the
    // byte 16 and nothing after the base part. A new switcher update holds one entry of zeros, so
    // the bytes of kind 10 go on with a count of 1.
    const Case cases[] = {
        {0, base(16)},
        {16, base(16)},
        {1, base(1) + hex("00000000")},
        {2, base(2) + hex("3b00 3800 0300 00")},
        {3, base(3) + hex("02")},
        {4, base(4) + hex("02000000") + "00"},
        {5, base(5) + hex("01 01000000 00 00000000")},
        {6, base(6) + hex("00000000") + i32(14) + "Auto-Recording" + i32(13) + "Auto-Recorded" + i32(5) +
                "01:00" + hex("00000000 00000000") + i32(2) + "+0" + i32(2) + "+1" +
                hex("ffffffffffffffff 00 00000000 00000000 01 02 01 01000000 01 007d0000 00e80300 00000000 "
                    "00000000 00000000")},
        {7, base(7) + hex("00 01000000 00000000")},
        {8, base(8) + hex("0000000000000000")},
        {9, base(9) + hex("00000000 ffffffff 01000000")},
        {10, base(10) + hex("01000000 00000000 00000000 00 00000000 ffffffff")},
        {11, base(11) + hex("00000000 ffffffff 05000000 01000000 00")},
        {12, base(12) + hex("00000000 00000000 01")},
        {13, base(13) + hex("00000000 01 00 00")},
        {14, base(14) + hex("00000000")},
        {15, base(15) + hex("00000000 01") + f64(now) + f64(platform::DatePart(now)) +
                 f64(platform::EncodeDate(2099, 12, 31))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto task = CreateTaskObject(c.kind);
        EXPECT_EQ(text(TaskObjectData(*task)), text(c.bytes));
    }
}

TEST(TaskStream, SaveWritesAtThePositionAndLoadReadsFromTheStart) {
    TpvSetMode t;
    t.Mode = omLive;
    TTaskStream s(QByteArray("xyz"));
    s.setPosition(3);
    t.SaveToStream(s);
    // The 21 bytes are 20 for the base part and 1 for the mode; they follow the three already
    // there because saving starts at the stream's position.
    EXPECT_EQ(s.size(), 3 + 21);
    EXPECT_EQ(s.data().left(3), "xyz");

    // Loading rewinds: what it reads as the kind byte is the 'x' at the start.
    TpvSetMode back;
    QString error;
    // Still a success: the 24 bytes are enough for the fixed fields, though these are read three
    // bytes out of place.
    EXPECT_TRUE(back.LoadFromStream(s, error));
    EXPECT_EQ(back.TaskType, std::uint8_t('x'));
}

// Every kind with values other than its defaults comes back field for field.
TEST(TaskStream, EveryKindRoundTripsValuesOtherThanItsDefaults) {
    using Setter = std::function<void(TpvTaskObject&)>;
    struct Case {
        int kind;
        Setter set;
    };
    // The setters get the base class and cast down, which holds because CreateTaskObject returns
    // the class that belongs to the row's kind.
    const Case cases[] = {
        {1, [](TpvTaskObject& t) { static_cast<TpvFunction&>(t).ActionID = 4711; }},
        {2,
         [](TpvTaskObject& t) {
             auto& c = static_cast<TpvSetClock&>(t);
             c.Minute = 12, c.Second = 34, c.AllowedDrift = -5, c.UpdateServer = true;
         }},
        {3, [](TpvTaskObject& t) { static_cast<TpvSetMode&>(t).Mode = omSatellite; }},
        {4, [](TpvTaskObject& t) { static_cast<TpvSetVoice&>(t).Voice = QStringLiteral("17"); }},
        {5,
         [](TpvTaskObject& t) {
             auto& p = static_cast<TpvStartPlay&>(t);
             p.CartMasks = QStringLiteral("A1??,B2*"), p.Channel = 3, p.PlayEntireList = true,
             p.PlayFromLog = false;
         }},
        {6,
         [](TpvTaskObject& t) {
             auto& r = static_cast<TpvStartRecord&>(t);
             r.Agency = QStringLiteral("Ag"), r.AutoStart = false, r.AuxMark = 1500, r.CartNumber = "X123";
             // The node mask has bits 0, 2 and 63 set, and the top one would be lost if the field
             // were handled as 32 bits. The accented letter takes one byte in the stream, so the
             // length before this text is 4.
             r.Description = QStringLiteral("Café"), r.DistributionNodes = 0x8000000000000005ull;
             r.EndDate = "+7", r.FileType = 2, r.LogLength = "03:30", r.Length = 210000, r.OwnerNode = 9;
             r.BitRate = 128000, r.DeviceBusy = 1, r.CartExists = 0, r.RecordChannel = 2, r.RecordDevice = 3;
             r.MpegLayer = 2, r.MpegMode = 4, r.SampleRate = 48000, r.Stereo = false, r.StorageMethod = 80;
             r.StartDate = "+2";
         }},
        {7,
         [](TpvTaskObject& t) {
             auto& p = static_cast<TpvStopPlay&>(t);
             p.CartNo = "Z9", p.Channel = 2, p.StopType = 1;
         }},
        {8, [](TpvTaskObject& t) { static_cast<TpvTimer&>(t).Duration = MsToDateTime(90500); }},
        {9,
         [](TpvTaskObject& t) {
             auto& d = static_cast<TpvDOutUpdate&>(t);
             d.DOut = 8, d.SwitcherID = 6, d.SwitcherType = 2;
         }},
        {10,
         [](TpvTaskObject& t) {
             auto& u = static_cast<TpvSwitcherUpdate&>(t);
             u.ChannelSets = {{1, 4, 1}, {2, 16, 0}, {4, 8, 2}}, u.SwitcherID = 3, u.SwitcherType = 5;
         }},
        {11,
         [](TpvTaskObject& t) {
             auto& f = static_cast<TpvSwitcherFade&>(t);
             f.FadeValue = 2, f.FadeChannel = 7, f.FadeUp = true, f.SwitcherID = 1, f.SwitcherType = 6;
         }},
        {12,
         [](TpvTaskObject& t) {
             auto& s = static_cast<TpvStopRecord&>(t);
             s.RecordChannel = 4, s.RecordDevice = 5, s.StopAll = false;
         }},
        {13,
         [](TpvTaskObject& t) {
             auto& c = static_cast<TpvSendCommand&>(t);
             c.AddReturn = false, c.AddLineFeed = true, c.Command = "GO 1", c.AsIs = true;
         }},
        {14, [](TpvTaskObject& t) { static_cast<TpvSetAutoSegue&>(t).State = 1; }},
        {15,
         [](TpvTaskObject& t) {
             auto& e = static_cast<TpvEvent&>(t);
             e.ActionID = 77, e.Enabled = false, e.EventTime = 0.25, e.BeginDate = 46000, e.EndDate = 47000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto t = CreateTaskObject(c.kind);
        const QByteArray defaults = TaskObjectData(*t);
        t->ValidModes = 0x05, t->ValidDays = 0x42, t->UseHourParts = true;
        t->StartTime = 3600, t->EndTime = 7200, t->StartMinute = 600, t->EndMinute = 1200;
        c.set(*t);
        const QByteArray written = TaskObjectData(*t);
        // Compares just the kind's own part, past the 20 base bytes. If a setter changed nothing
        // there, the round trip would prove nothing about those fields, and the base values set
        // above must not hide that.
        EXPECT_NE(written.mid(20), defaults.mid(20));

        QString error;
        auto back = LoadTaskObject(c.kind, written, error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(text(TaskObjectData(*back)), text(written));
        // Equal bytes would not reveal a field that is neither written nor read, so two base
        // fields are also compared by value.
        EXPECT_EQ(back->ValidDays, 0x42);
        EXPECT_EQ(back->EndMinute, 1200);
    }
}

// Fields read from the offsets the other programs write them at.
TEST(TaskStream, FieldsAreReadFromTheirFixedOffsets) {
    QString error;
    {
        // Distinct values make a swap of neighbours visible: the device, 7, is stored before the
        // channel, 9.
        auto t = LoadTaskObject(12, base(12) + i32(7) + i32(9) + hex("00"), error);
        ASSERT_TRUE(t);
        auto& s = static_cast<TpvStopRecord&>(*t);
        EXPECT_EQ(s.RecordDevice, 7);
        EXPECT_EQ(s.RecordChannel, 9);
        EXPECT_FALSE(s.StopAll);
    }
    {
        // The switcher's number and type come before the output here; in a switcher update they
        // come after the channel entries.
        auto t = LoadTaskObject(9, base(9) + i32(11) + i32(3) + i32(5), error);
        ASSERT_TRUE(t);
        auto& d = static_cast<TpvDOutUpdate&>(*t);
        EXPECT_EQ(d.SwitcherID, 11);
        EXPECT_EQ(d.SwitcherType, 3);
        EXPECT_EQ(d.DOut, 5);
    }
    {
        // The order is the action, one byte for enabled, then three doubles: the event time, where
        // 0.5 is noon, and the first and last day as day numbers.
        auto t =
            LoadTaskObject(15, base(15) + i32(3) + hex("00") + f64(0.5) + f64(46000) + f64(46100), error);
        ASSERT_TRUE(t);
        auto& e = static_cast<TpvEvent&>(*t);
        EXPECT_EQ(e.ActionID, 3);
        EXPECT_FALSE(e.Enabled);
        EXPECT_EQ(e.EventTime, 0.5);
        EXPECT_EQ(e.BeginDate, 46000);
        EXPECT_EQ(e.EndDate, 46100);
    }
    {
        // Hides the file's own text() within this block: this one builds a length and the bytes
        // after it, as the stream stores a text.
        auto text = [](const QByteArray& t) { return i32(std::int32_t(t.size())) + t; };
        // Four texts lead, then two numbers and two more texts, so one wrong length would move
        // what follows it. The eight node bytes have the low byte first: 03 sets bits 0 and 1, and
        // the closing 80 sets bit 63. The 04 after them is the file type.
        const QByteArray b = base(6) + text("C1") + text("Desc") + text("Ag") + text("02:30") + i32(150000) +
                             i32(2500) + text("+2") + text("+9") + hex("0300000000000080 04") + i32(7) +
                             i32(8) + hex("00 01 00") + i32(80) + hex("00") + i32(44100) + i32(128000) +
                             i32(2) + i32(4) + i32(9);
        auto t = LoadTaskObject(6, b, error);
        ASSERT_TRUE(t);
        auto& r = static_cast<TpvStartRecord&>(*t);
        EXPECT_EQ(r.CartNumber, "C1");
        EXPECT_EQ(r.Description, "Desc");
        EXPECT_EQ(r.Agency, "Ag");
        EXPECT_EQ(r.LogLength, "02:30");
        EXPECT_EQ(r.Length, 150000);
        EXPECT_EQ(r.AuxMark, 2500);
        EXPECT_EQ(r.StartDate, "+2");
        EXPECT_EQ(r.EndDate, "+9");
        EXPECT_EQ(r.DistributionNodes, 0x8000000000000003ull);
        EXPECT_EQ(r.FileType, 4);
        EXPECT_EQ(r.RecordDevice, 7);
        EXPECT_EQ(r.RecordChannel, 8);
        EXPECT_EQ(r.CartExists, 0);
        EXPECT_EQ(r.DeviceBusy, 1);
        EXPECT_FALSE(r.AutoStart);
        EXPECT_EQ(r.StorageMethod, 80);
        EXPECT_FALSE(r.Stereo);
        EXPECT_EQ(r.SampleRate, 44100);
        EXPECT_EQ(r.BitRate, 128000);
        EXPECT_EQ(r.MpegLayer, 2);
        EXPECT_EQ(r.MpegMode, 4);
        EXPECT_EQ(r.OwnerNode, 9);
        // Saving again must give the same bytes, which shows that saving and loading keep one
        // field order.
        EXPECT_EQ(TaskObjectData(r), b);
    }
    {
        // The base part's own order: EndMinute, EndTime, UseHourParts, StartMinute, StartTime.
        const QByteArray b =
            hex("03") + i32(1800) + i32(50000) + hex("01") + i32(300) + i32(40000) + hex("44 01") + "\x01";
        // The four numbers of the base part all differ, so one read from another's place would
        // show. ValidDays, 44, is stored before ValidModes, 01, and the last byte is the task's
        // own mode.
        auto t = LoadTaskObject(3, b, error);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->EndMinute, 1800);
        EXPECT_EQ(t->EndTime, 50000);
        EXPECT_TRUE(t->UseHourParts);
        EXPECT_EQ(t->StartMinute, 300);
        EXPECT_EQ(t->StartTime, 40000);
        EXPECT_EQ(t->ValidDays, 0x44);
        EXPECT_EQ(t->ValidModes, 0x01);
        EXPECT_EQ(static_cast<TpvSetMode&>(*t).Mode, 1);
    }
}

TEST(TaskStream, ThreeChannelSetsMakeFiftyNineBytesInTheirOrder) {
    TpvSwitcherUpdate u;
    u.ChannelSets = {{1, 2, 1}, {3, 4, 0}, {2, 11, 2}};
    u.SwitcherID = 8;
    u.SwitcherType = 1;
    const QByteArray d = TaskObjectData(u);
    // 59 is 20 for the base, 4 for the count, three entries of 9 (bus 4, channel 4, state 1) and 4
    // each for the switcher's number and type.
    EXPECT_EQ(d.size(), 59);
    EXPECT_EQ(text(d.mid(20)),
              text(hex("03000000 01000000 02000000 01 03000000 04000000 00 02000000 0b000000 02 "
                       "08000000 01000000")));

    TpvSwitcherUpdate back;
    // A new update already holds one entry of zeros; it is cleared so that the three entries
    // compared below can come from the stream alone.
    back.ChannelSets.clear();
    TTaskStream s(d);
    QString error;
    ASSERT_TRUE(back.LoadFromStream(s, error));
    EXPECT_EQ(back.ChannelSets, u.ChannelSets);
}

TEST(TaskStream, TextsAreLengthLedWindows1252) {
    TpvSetVoice v;
    EXPECT_EQ(text(TaskObjectData(v).mid(20)), text(hex("02000000 3030")));
    // The length counts bytes of the stream's code page: these two characters are e9 and 80, so it
    // is 2, where UTF-8 would need 5. The euro sign also tells Windows-1252 from Latin-1, which
    // does not have it.
    v.Voice = QStringLiteral("é€");
    EXPECT_EQ(text(TaskObjectData(v).mid(20)), text(hex("02000000 e9 80")));
    TpvSetVoice back;
    QString error;
    TTaskStream s(TaskObjectData(v));
    ASSERT_TRUE(back.LoadFromStream(s, error));
    EXPECT_EQ(back.Voice, QStringLiteral("é€"));
}

// A stream that ends early keeps the fields after its end; a field cut in the middle is not
// half-read.
TEST(TaskStream, AShortStreamKeepsTheFieldsPastItsEnd) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int channel;
        bool fromLog;
        QString masks;
        std::uint8_t days;
    };
    // Sixteen bytes end in the middle of StartTime, which fills offsets 14 to 17, so ValidDays and
    // ValidModes keep their defaults. In the third row PlayFromLog is whole and becomes false, but
    // Channel has two of its four bytes and stays 1. In the fourth the text's length is cut, so
    // the text stays empty, and that is no error.
    const Case cases[] = {
        {"base only", base(5), 1, true, "", 0xFE},
        {"cut inside the base", base(5).left(16), 1, true, "", 0xFE},
        {"cut inside Channel", base(5) + hex("00 0300"), 1, false, "", 0xFE},
        {"cut inside the text's length", base(5) + hex("00 03000000 01 0200"), 3, false, "", 0xFE},
        {"whole", base(5) + hex("00 03000000 01") + i32(2) + "AB", 3, false, "AB", 0xFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        auto t = LoadTaskObject(5, c.bytes, error);
        ASSERT_TRUE(t) << error.toStdString();
        auto& p = static_cast<TpvStartPlay&>(*t);
        EXPECT_EQ(p.Channel, c.channel);
        EXPECT_EQ(p.PlayFromLog, c.fromLog);
        EXPECT_EQ(p.CartMasks, c.masks);
        EXPECT_EQ(p.ValidDays, c.days);
        EXPECT_EQ(p.ValidModes, 0x0C);
    }
}

// Lengths that cannot be right are refused before anything is read past the buffer, and the
// object keeps what it had.
TEST(TaskStream, CorruptStreamsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        int kind;
        QByteArray bytes;
        const char* error;
    };
    // A length is held against the bytes that remain: 3 is refused where 2 are left, and two
    // entries need 18 bytes where 9 are there. 1073741824 entries of 9 bytes make 9663676416, more
    // than 32 bits hold, so the check must not rest on a wrapped product. A stream with no bytes
    // is refused, unlike one that is cut short.
    const Case cases[] = {
        {"empty", 4, QByteArray(), "TaskObject:LoadFromStream - stream not assigned"},
        {"negative text length", 4, base(4) + i32(-1) + "00", "text length -1"},
        {"text past the end", 4, base(4) + i32(3) + "00", "text length 3"},
        {"huge text length", 13, base(13) + i32(0x7fffffff), "text length 2147483647"},
        {"later text past the end", 6, base(6) + i32(0) + i32(1) + "D" + i32(50) + "A", "text length 50"},
        {"negative entry count", 10, base(10) + i32(-2), "entry count -2"},
        {"entries past the end", 10, base(10) + i32(2) + QByteArray(9, '\0'), "entry count 2"},
        {"entry count that overflows", 10, base(10) + i32(0x40000000), "entry count 1073741824"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = CreateTaskObject(c.kind);
        // The streams hold StartTime 0, so a load that stored the base part before failing would
        // turn 123 into 0. The channel entries below serve the same end for a switcher update.
        t->StartTime = 123;
        if (auto* u = dynamic_cast<TpvSwitcherUpdate*>(t.get()))
            u->ChannelSets = {{1, 2, 1}, {3, 4, 0}};
        const QByteArray before = TaskObjectData(*t);
        TTaskStream s(c.bytes);
        QString error;
        EXPECT_FALSE(t->LoadFromStream(s, error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        // The fields before a bad length can be read, as the "D" in the row for kind 6, yet none
        // of them may reach the object.
        EXPECT_EQ(text(TaskObjectData(*t)), text(before));
        EXPECT_EQ(LoadTaskObject(c.kind, c.bytes, error), nullptr);
    }
}

TEST(TaskStream, AKindByteOtherThanTheClassIsKeptAsRead) {
    // The class comes from the row's kind column; the stream's byte overwrites TaskType.
    QString error;
    // The stream names kind 14, whose own field has four bytes, but the single 01 is read as a
    // mode because the 3 passed in has chosen the class.
    auto t = LoadTaskObject(3, base(14) + hex("01"), error);
    ASSERT_TRUE(t);
    EXPECT_NE(dynamic_cast<TpvSetMode*>(t.get()), nullptr);
    EXPECT_EQ(t->TaskType, 14);
    EXPECT_EQ(static_cast<TpvSetMode&>(*t).Mode, 1);
}

// ---- factory and copies

TEST(TaskFactory, KindsGiveTheirClassAndName) {
    struct Case {
        int kind;
        std::uint8_t type;
        const char* name;
    };
    // Kind 0 is named "Fade Task" but has the same type byte, 16, as an unknown kind, so the name
    // goes by the number asked for and not by the object's TaskType. Numbers outside the table,
    // such as -1 and 255, still give an object and not null.
    const Case cases[] = {
        {0, 16, "Fade Task"},
        {1, 1, "Action Task"},
        {2, 2, "SetClock Task"},
        {3, 3, "OpMode Task"},
        {4, 4, "SetVoice Task"},
        {5, 5, "StartPlay Task"},
        {6, 6, "StartRecord Task"},
        {7, 7, "StopPlay Task"},
        {8, 8, "Timer Task"},
        {9, 9, "UpdateDOut Task"},
        {10, 10, "Update Switcher Task"},
        {11, 11, "Switcher Fade"},
        {12, 12, "Stop Recording Task"},
        {13, 13, "Send Command Task"},
        {14, 14, "Set Auto-Segue"},
        {15, 15, "Event"},
        {16, 16, "Unknown TaskType"},
        {17, 16, "Unknown TaskType"},
        {-1, 16, "Unknown TaskType"},
        {255, 16, "Unknown TaskType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QString name;
        auto t = CreateTaskObject(c.kind, name);
        EXPECT_EQ(t->TaskType, c.type);
        EXPECT_EQ(name, c.name);
    }
    // Kinds 0, 15 and 16 are not in this list although CreateTaskObject accepts them, so it cannot
    // serve as the list of kinds that may turn up in a stream.
    EXPECT_EQ(AvailableTaskTypes(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(TaskTypeDisplayNames().size(), 17);
    EXPECT_EQ(TaskTypeDescriptions().size(), 17);
    EXPECT_EQ(TaskTypeDisplayName(13), "Send Control Command");
    EXPECT_EQ(TaskTypeDisplayName(40), "*Unknown Task*");
}

TEST(TaskFactory, AClonedRecordingTaskCopiesEveryFieldAndStandsAlone) {
    TpvStartRecord r;
    r.ValidModes = 0x03, r.ValidDays = 0x0A, r.UseHourParts = true;
    r.StartTime = 100, r.EndTime = 200, r.StartMinute = 60, r.EndMinute = 120;
    r.Agency = "A", r.AutoStart = false, r.AuxMark = 5, r.CartNumber = "C", r.Description = "D";
    r.DistributionNodes = 0x11, r.EndDate = "+3", r.FileType = 4, r.LogLength = "L", r.Length = 6,
    r.OwnerNode = 7;
    r.BitRate = 1, r.DeviceBusy = 0, r.CartExists = 0, r.RecordChannel = 8, r.RecordDevice = 9;
    r.MpegLayer = 4, r.MpegMode = 8, r.SampleRate = 16000, r.Stereo = false, r.StorageMethod = 37;
    r.StartDate = "+4";

    auto copy = CloneTaskObject(r);
    auto* c = dynamic_cast<TpvStartRecord*>(copy.get());
    ASSERT_NE(c, nullptr);
    // Compared through the stream, so a field the clone missed shows up as a byte that differs
    // from the values set above.
    EXPECT_EQ(text(TaskObjectData(*c)), text(TaskObjectData(r)));

    // An assignment, an append in place and a number: if the copy still shared its data with the
    // original, the checks below would see the change there.
    c->CartNumber = "changed";
    c->Description += "x";
    c->DistributionNodes = 0;
    EXPECT_EQ(r.CartNumber, "C");
    EXPECT_EQ(r.Description, "D");
    EXPECT_EQ(r.DistributionNodes, 0x11u);
}

TEST(TaskFactory, ClonesOfEveryKindMatchAndChannelSetsAreCopied) {
    for (int kind = 0; kind <= 16; ++kind) {
        SCOPED_TRACE(kind);
        auto t = CreateTaskObject(kind);
        // Moved off the defaults, since otherwise a clone that was merely a new object of the same
        // kind would pass.
        t->ValidModes = 0x0F;
        t->StartTime = 55;
        auto c = CloneTaskObject(*t);
        // CloneTaskObject is given a reference to the base class; typeid compares the real
        // classes, so a copy cut down to the base part would fail.
        EXPECT_EQ(typeid(*c), typeid(*t));
        EXPECT_EQ(text(TaskObjectData(*c)), text(TaskObjectData(*t)));
    }
    TpvSwitcherUpdate u;
    u.ChannelSets = {{1, 1, 1}, {2, 2, 2}};
    auto c = CloneTaskObject(u);
    auto& cu = static_cast<TpvSwitcherUpdate&>(*c);
    cu.ChannelSets[0].State = 0;
    cu.ChannelSets.push_back({});
    EXPECT_EQ(u.ChannelSets.size(), 2u);
    EXPECT_EQ(u.ChannelSets[0].State, 1);
}

// ---- validity

TEST(TaskValidity, CheckValidTestsModeDayAndTimeWindow) {
    // 2026-03-09 is a Monday.
    struct Case {
        const char* name;
        TDateTime now;
        int mode;
        std::uint8_t modes;
        std::uint8_t days;
        bool hourParts;
        int start, end, startMinute, endMinute;
        bool valid;
        const char* reason;
    };
    // Bit 1 is Sunday and bit 7 Saturday, so 7c, bits 2 to 6, is Monday to Friday. Bit 0 stands
    // for no day.
    const std::uint8_t weekdays = 0x7C;
    // A mode needs its bit in the set: 0c has bits 2 and 3, and mode 8 has no bit in one byte, so
    // even ff refuses it. Plain windows compare whole seconds since midnight: 36000 is 10:00:00,
    // so 10:00:00.999 is inside and 10:00:01 is not. With hour parts, hour and minute are tested
    // apart: 21600 to 35999 is hours 6 to 9 and 1740 is minute 29, so 7:45 fails and 9:29:59
    // passes.
    const Case cases[] = {
        {"defaults in automation", at(2026, 3, 9, 12, 0, 0), 2, 0x0C, 0xFE, false, 0, 86399, 0, 3540, true,
         ""},
        {"mode not in the set", at(2026, 3, 9, 12, 0, 0), 3, 0x04, 0xFE, false, 0, 86399, 0, 3540, false,
         "Not valid for current Mode: Satellite Mode."},
        {"mode past the set's bits", at(2026, 3, 9, 12, 0, 0), 8, 0xFF, 0xFE, false, 0, 86399, 0, 3540, false,
         "Not valid for current Mode: None."},
        {"day not in the set", at(2026, 3, 8, 12, 0, 0), 2, 0x0C, weekdays, false, 0, 86399, 0, 3540, false,
         "Not valid for day: Sunday."},
        {"Saturday", at(2026, 3, 14, 12, 0, 0), 2, 0x0C, 0x80, false, 0, 86399, 0, 3540, true, ""},
        {"window start inclusive", at(2026, 3, 9, 6, 0, 0), 2, 0x0C, weekdays, false, 21600, 36000, 0, 3540,
         true, ""},
        {"window end inclusive", at(2026, 3, 9, 10, 0, 0, 999), 2, 0x0C, weekdays, false, 21600, 36000, 0,
         3540, true, ""},
        {"after the window", at(2026, 3, 9, 10, 0, 1), 2, 0x0C, weekdays, false, 21600, 36000, 0, 3540, false,
         "Not valid for current time: 10:00:01 (StdTime)"},
        {"start after end", at(2026, 3, 9, 12, 0, 0), 2, 0x0C, 0xFE, false, 50000, 40000, 0, 3540, false,
         "Not valid for current time: 12:00:00 (StdTime)"},
        {"hour parts inside", at(2026, 3, 9, 7, 15, 0), 2, 0x0C, 0xFE, true, 21600, 35999, 0, 1740, true, ""},
        {"hour parts minute after", at(2026, 3, 9, 7, 45, 0), 2, 0x0C, 0xFE, true, 21600, 35999, 0, 1740,
         false, "Not valid for current time: 07:45:00 (HourPart)"},
        {"hour parts hour after", at(2026, 3, 9, 10, 10, 0), 2, 0x0C, 0xFE, true, 21600, 35999, 0, 1740,
         false, "Not valid for current time: 10:10:00 (HourPart)"},
        {"hour parts last minute", at(2026, 3, 9, 9, 29, 59), 2, 0x0C, 0xFE, true, 21600, 35999, 0, 1740,
         true, ""},
        {"hour parts minute before", at(2026, 3, 9, 8, 4, 0), 2, 0x0C, 0xFE, true, 21600, 35999, 300, 1740,
         false, "Not valid for current time: 08:04:00 (HourPart)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CheckValid takes the time from the platform clock and not as an argument, so the clock
        // is set anew for each row.
        platform::ManualClock clock(c.now);
        platform::ScopedClock use(clock);
        TpvTaskObject t;
        t.ValidModes = c.modes, t.ValidDays = c.days, t.UseHourParts = c.hourParts;
        t.StartTime = c.start, t.EndTime = c.end, t.StartMinute = c.startMinute, t.EndMinute = c.endMinute;
        QString reason;
        EXPECT_EQ(t.CheckValid(c.mode, reason), c.valid);
        if (!c.valid) {
            EXPECT_EQ(reason, c.reason);
        }
    }
}

TEST(TaskValidity, ValidityTextSummarisesDaysTimesAndModes) {
    struct Case {
        std::uint8_t days;
        bool hourParts;
        int start, end, startMinute, endMinute;
        std::uint8_t modes;
        const char* text;
    };
    // Two sets have a short form: 7c is Mon..Fri, and fe is Sun..Sat, as is ff, since bit 0 is no
    // day. Another set lists its days. Mode bits above 3 are left out, so f4 shows Automation
    // alone, and a start of -1 is shown as midnight. With hour parts the seconds are divided:
    // 35999 / 3600 gives hour 9 and 1740 / 60 gives minute 29.
    const Case cases[] = {
        {0x7C, false, 21600, 36000, 0, 3540, 0x0C,
         "[ Mon..Fri ] Start Time: 06:00:00 End Time: 10:00:00 Modes: Automation, Satellite"},
        {0xFE, false, 0, 86399, 0, 3540, 0x0F,
         "[ Sun..Sat ] Start Time: 00:00:00 End Time: 23:59:59 Modes: Emergency, Live, Automation, "
         "Satellite"},
        {0xFF, false, -1, 86399, 0, 3540, 0x01,
         "[ Sun..Sat ] Start Time: 00:00:00 End Time: 23:59:59 Modes: Emergency"},
        {0x82, false, 0, 3600, 0, 3540, 0x00, "[ Su Sa ] Start Time: 00:00:00 End Time: 01:00:00 Modes:"},
        {0x7E, true, 21600, 35999, 0, 1740, 0xF4,
         "[ Su Mo Tu We Th Fr ] Start Hour: 6 End Hour: 9 Start Minute: 0 End Minute: 29 Modes: Automation"},
        {0x00, false, 0, 0, 0, 0, 0x02, "[ ] Start Time: 00:00:00 End Time: 00:00:00 Modes: Live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TpvTaskObject t;
        t.ValidDays = c.days, t.UseHourParts = c.hourParts, t.StartTime = c.start, t.EndTime = c.end;
        t.StartMinute = c.startMinute, t.EndMinute = c.endMinute, t.ValidModes = c.modes;
        EXPECT_EQ(t.GetValidityText(), c.text);
    }
}

// ---- property lines

TEST(TaskProperties, HeaderKindLinesThenBaseLines) {
    TpvSwitcherUpdate u;
    // The expected text lists these from the last entry to the first, with two-digit channels and
    // the state in words: 1 is on, 0 off and 2 unchanged.
    u.ChannelSets = {{1, 3, 1}, {2, 12, 0}, {4, 7, 2}};
    u.SwitcherID = 5;
    u.SwitcherType = 2;
    u.ValidModes = 0x0C, u.ValidDays = 0x7C;
    // This line is gone from the result: for a kind with properties of its own the list is emptied
    // first.
    QStringList lines{"old line"};
    u.GetProperties(&lines);
    EXPECT_EQ(
        lines,
        (QStringList{"**** Task Object Properties ****", "Task Type: Update Switcher", "Switcher ID: 5",
                     "Switcher Type : 2", "---- Channel Settings ----", "Bus: 4 Ch: 07 State: Unchanged",
                     "Bus: 2 Ch: 12 State: Off", "Bus: 1 Ch: 03 State: On", "---- Mode/Days Properties ----",
                     "Valid Modes: Automation Satellite", "Valid Days: Mo Tu We Th Fr",
                     "Start Time: 00:00:00", "End Time: 23:59:59", "**** End Task Object Properties ****"}));
}

TEST(TaskProperties, ThePlainObjectAppendsOnlyItsBaseLines) {
    // The plain object neither empties the list nor writes a heading, so "kept" stays. The
    // hour-part values appear as stored, 21600 and 300, whereas GetValidityText turns such seconds
    // into hours and minutes.
    TpvTaskObject t;
    t.UseHourParts = true;
    t.StartTime = 21600;
    t.EndTime = 35999;
    t.StartMinute = 300;
    QStringList lines{"kept"};
    t.GetProperties(&lines);
    EXPECT_EQ(lines,
              (QStringList{"kept", "---- Mode/Days Properties ----", "Valid Modes: Automation Satellite",
                           "Valid Days: Su Mo Tu We Th Fr Sa", "Start Hour: 21600", "End Hour: 35999",
                           "Start Minute: 300", "End Minute: 3540", "**** End Task Object Properties ****"}));
    t.GetProperties(nullptr); // nothing to fill, nothing happens
}

TEST(TaskProperties, KindLines) {
    using Make = std::function<std::unique_ptr<TpvTaskObject>()>;
    struct Case {
        const char* name;
        Make make;
        QStringList kindLines;
    };
    // Some kinds choose their lines by their settings: a play task shows the list lines only when
    // it does not play from the log, and a stop task shows the channel for a normal stop and the
    // cart for type 1.
    const Case cases[] = {
        {"clock",
         [] { return std::make_unique<TpvSetClock>(); },
         {"Set Time Value: ??:59:56", "Allowed Drift: 3 minutes", "Update Server: No"}},
        {"mode", [] { return std::make_unique<TpvSetMode>(); }, {"Set Mode To: Automation"}},
        {"play from log",
         [] { return std::make_unique<TpvStartPlay>(); },
         {"Play Channel: 1", "PlayFromLog: Yes"}},
        {"play a list",
         [] {
             auto p = std::make_unique<TpvStartPlay>();
             p->PlayFromLog = false, p->CartMasks = "A*", p->Channel = 2;
             return p;
         },
         {"Play Channel: 2", "PlayFromLog: No", "PlayEntireList: No", "CartMasks: A*"}},
        {"stop channel", [] { return std::make_unique<TpvStopPlay>(); }, {"Stop Type: Normal", "Channel: 1"}},
        {"stop cart",
         [] {
             auto p = std::make_unique<TpvStopPlay>();
             p->StopType = 1, p->CartNo = "K1";
             return p;
         },
         {"Stop Type: Cart", "CartNo: K1"}},
        {"stop other",
         [] {
             auto p = std::make_unique<TpvStopPlay>();
             // A stop type that is neither Normal nor Cart prints no line of its own, not even the
             // type.
             p->StopType = 2;
             return p;
         },
         {}},
        {"timer",
         [] {
             auto t = std::make_unique<TpvTimer>();
             // 3723004 ms is 3600000 + 120000 + 3000 + 4: 1 hour, 2 minutes, 3 seconds and 4 ms.
             t->Duration = MsToDateTime(3723004);
             return t;
         },
         {"Timer Duration: 01:02:03.004"}},
        {"dout",
         [] { return std::make_unique<TpvDOutUpdate>(); },
         {"Switcher ID: 0", "Switcher Type : -1", "Pulse DOut: 1"}},
        {"fade",
         [] { return std::make_unique<TpvSwitcherFade>(); },
         {"Switcher ID: 0", "Switcher Type : -1", "Fade Channel: 1", "Fade Direction: Down",
          "Fade Value: 5 (20 Db)"}},
        {"stop record",
         [] { return std::make_unique<TpvStopRecord>(); },
         {"Stop Record Device: 0", "Stop Record Channel: 0", "Stop All Types of Recordings: Yes"}},
        {"command",
         [] {
             auto c = std::make_unique<TpvSendCommand>();
             c->Command = "PLAY";
             return c;
         },
         {"Command String: PLAY", "Send Command As-Is: No", "Append Carriage Return: Yes",
          "Append Line Feed: No"}},
        {"segue on", [] { return std::make_unique<TpvSetAutoSegue>(); }, {"Set State: ON"}},
        {"segue off",
         [] {
             auto s = std::make_unique<TpvSetAutoSegue>();
             // A new task has State 0, which prints ON, while -3 prints OFF; the number is not a
             // plain yes or no.
             s->State = -3;
             return s;
         },
         {"Set State: OFF"}},
        {"event",
         [] {
             auto e = std::make_unique<TpvEvent>();
             // BeginDate is set because its default is the current date and would change from day
             // to day; EndDate keeps its fixed default, the last day of 2099.
             e->ActionID = 4, e->EventTime = at(2026, 3, 9, 18, 5, 9),
             e->BeginDate = platform::EncodeDate(2026, 3, 9);
             return e;
         },
         {"ActionID: 4", "Event Enabled: Yes", "Event Time: 18:05:09", "Begin Date: 03/09/2026",
          "End Date: 12/31/2099"}},
        {"voice", [] { return std::make_unique<TpvSetVoice>(); }, {"Voice Value: 00"}},
        {"function", [] { return std::make_unique<TpvFunction>(); }, {"ActionID: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = c.make();
        const QStringList lines = props(*t);
        ASSERT_GE(lines.size(), 2 + c.kindLines.size());
        EXPECT_EQ(lines.mid(2, c.kindLines.size()), c.kindLines);
        // The base heading must follow at once, so a kind that prints more lines than listed fails
        // too; with an empty list it comes right after the task type.
        EXPECT_EQ(lines.value(2 + c.kindLines.size()), "---- Mode/Days Properties ----");
    }
}

TEST(TaskProperties, RecordingLines) {
    TpvStartRecord r;
    r.CartNumber = "R100";
    // 61250 ms is 1 minute, 1 second and 250 ms, printed as 00:01:01.250. The node mask below has
    // bits 0, 2 and 63 set and is printed as those bit numbers.
    r.Length = 61250;
    r.DistributionNodes = 0x8000000000000005ull;
    r.MpegLayer = 2;
    // Layer and mode hold the bit values of the ACM constants, so a 3 matches no single constant
    // and reads Not_Used; layer 3 would be the value 4.
    r.MpegMode = 3;
    r.StorageMethod = 80;
    const QStringList lines = props(r);
    EXPECT_EQ(lines.mid(2, 22), (QStringList{"Cart Number: R100",
                                             "Description: Auto-Recording",
                                             "Agency: Auto-Recorded",
                                             "Log Length: 01:00",
                                             "Length: 00:01:01.250",
                                             "AuxMark: 00:00:00.000",
                                             "Start Date: +0",
                                             "End Date: +1",
                                             "Owner Node: 0",
                                             "DistributionNodes : [ 0 2 63 ]",
                                             "File Type: Kub",
                                             "Record Device Number: 0",
                                             "Record Channel Number: 0",
                                             "Cart Exists: Overwrite Existing",
                                             "Record Device Busy: Stop Any Recording",
                                             "Auto-Start Recording: Yes",
                                             "Audio Storage Method: MPEG",
                                             "Stereo: Yes",
                                             "Sample Rate: 32000",
                                             "Bit Rate: 256000",
                                             "MPEG Layer: 2 (ACM_MPEG_LAYER2)",
                                             "MPEG Mode: 3 (Not_Used)"}));
}

// ---- the clock-setting task

namespace {

// Takes the place of the system's setter: it records the time asked for and leaves the machine's
// clock alone, or fails with a text when refuse is set. The list is mutable because setLocalTime
// is const in the interface.
class RecordingSetter : public platform::ClockSetter {
public:
    bool refuse = false;
    mutable std::vector<TDateTime> sets;
    bool setLocalTime(TDateTime t, QString& error) const override {
        if (refuse) {
            error = QStringLiteral("Operation not permitted");
            return false;
        }
        sets.push_back(t);
        return true;
    }
};

} // namespace

TEST(SetClockTask, SetsTheClockWithinTheDriftOfThisHourOrTheOneBefore) {
    struct Case {
        const char* name;
        TDateTime now;
        int minute, second, drift;
        bool refuse;
        bool set;
        TDateTime setTo;
        const char* text;
    };
    // The task holds a minute and a second, and the hour is found from now: at 10:01:30 the target
    // 59:56 is 58:26 ahead in this hour but 1:34 back in the one before, inside 3 minutes. At
    // 00:00:40 the hour before lies in the previous day, so the date goes back too. At 10:30:00
    // both are about 30 minutes away. A distance equal to the drift is allowed. In the second row
    // now has 400 ms, yet the time set is a whole second.
    const Case cases[] = {
        {"back into the hour before", at(2026, 3, 9, 10, 1, 30), 59, 56, 3, false, true,
         at(2026, 3, 9, 9, 59, 56), "Original Time: 10:01:30 AM Time set to: 09:59:56"},
        {"forward in this hour", at(2026, 3, 9, 9, 58, 10, 400), 59, 56, 3, false, true,
         at(2026, 3, 9, 9, 59, 56), "Original Time: 9:58:10 AM Time set to: 09:59:56"},
        {"exactly at the drift's edge", at(2026, 3, 9, 10, 3, 0), 0, 0, 3, false, true,
         at(2026, 3, 9, 10, 0, 0), "Original Time: 10:03:00 AM Time set to: 10:00:00"},
        {"across midnight", at(2026, 3, 10, 0, 0, 40), 59, 58, 2, false, true, at(2026, 3, 9, 23, 59, 58),
         "Original Time: 12:00:40 AM Time set to: 23:59:58"},
        {"out of the drift", at(2026, 3, 9, 10, 30, 0), 59, 56, 3, false, false, 0,
         "10:30:00 AM out of allowed Drift (+/- 3)."},
        // The target carries the milliseconds of now, so a second past the edge is out.
        {"just past the drift", at(2026, 3, 9, 10, 3, 1, 1), 0, 0, 3, false, false, 0,
         "10:03:01 AM out of allowed Drift (+/- 3)."},
        {"refused by the system", at(2026, 3, 9, 10, 1, 30), 59, 56, 3, true, false, 0,
         "Unable to set the clock: Operation not permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSetter setter;
        setter.refuse = c.refuse;
        // Installed before the call, so that SetSystemClock reaches the recorder instead of the
        // machine's clock.
        platform::setClockSetter(&setter);
        TpvSetClock t;
        t.Minute = std::int16_t(c.minute), t.Second = std::int16_t(c.second),
        t.AllowedDrift = std::int16_t(c.drift);
        QString message;
        EXPECT_EQ(t.SetSystemClock(c.now, message), c.set);
        EXPECT_EQ(message.toStdString(), c.text);
        // One recorded time on success and none otherwise; asserted because the check below reads
        // sets[0].
        ASSERT_EQ(setter.sets.size(), c.set ? 1u : 0u);
        if (c.set) {
            // Times are doubles counted in days, so two ways to reach one moment may differ in the
            // last bits; rounding to milliseconds makes them comparable.
            EXPECT_EQ(std::llround(setter.sets[0] * 86400000.0), std::llround(c.setTo * 86400000.0));
        }
        platform::setClockSetter(nullptr);
    }
}

// The real setter in a child that gave up every capability: asked for the time it already has,
// the system refuses, and the setter says so rather than claiming success.
TEST(SetClockTask, TheSystemRefusesAProcessWithoutTheRight) {
    // The capabilities are dropped in a child because the process could not simply take them back,
    // and the other tests go on in the parent.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The 0 is the pid and means the caller. Version 3 spreads the capability bits over two
        // structures, hence the array; left at zero, they clear the effective, permitted and
        // inheritable sets.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(3);
        QString error;
        const bool set = platform::SystemClockSetter().setLocalTime(platform::Now(), error);
        // The exit code is the child's report: 0 for a refusal with a text, 1 if the clock was
        // set, 2 for a refusal without a text, and 3 above if dropping the capabilities failed.
        // _exit ends the child without running exit handlers or flushing buffers copied from the
        // parent.
        _exit(set ? 1 : (error.isEmpty() ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- helpers

TEST(TaskHelpers, TimesTicksAndLists) {
    // The difference holds across the wrap of a 32-bit counter: from fffffff0 it is 16 steps to
    // zero and 16 more to 10 in hex, 32 together.
    EXPECT_EQ(TickDiff(0xFFFFFFF0u, 0x10u), 32u);
    EXPECT_EQ(TickDiff(100, 350), 250u);
    EXPECT_EQ(TimeToMs(at(2026, 3, 9, 1, 2, 3, 4)), 3723004);
    // TimeToMs keeps just the time of day: the three whole days fall away and 5 ms remain.
    EXPECT_EQ(TimeToMs(MsToDateTime(86400000LL * 3 + 5)), 5);
    EXPECT_DOUBLE_EQ(MsToDateTime(43200000), 0.5);

    const QString nodes = GetStationNodeList();
    EXPECT_TRUE(nodes.startsWith("\"Station Node 01\",\"Station Node 02\","));
    EXPECT_TRUE(nodes.endsWith(",\"Station Node 64\""));
    EXPECT_EQ(nodes.split(',').size(), 64);

    struct Index {
        int got, want;
    };
    // -1 means the value is not in the list. The flag of BitRateIndex picks between two lists, so
    // 128000 is at 4 in one and at 1 in the other.
    const Index indexes[] = {
        {SampleRateIndex(44100), 1},      {SampleRateIndex(22050), -1},      {BitRateIndex(128000, true), 4},
        {BitRateIndex(128000, false), 1}, {BitRateIndex(384000, false), -1}, {StorageMethodIndex(37), 2},
        {StorageMethodIndex(0), 3},       {StorageMethodIndex(2), -1},
    };
    for (const Index& i : indexes)
        EXPECT_EQ(i.got, i.want);

    EXPECT_EQ(MpegLayerText(4), "ACM_MPEG_LAYER3");
    EXPECT_EQ(MpegLayerText(3), "Not_Used");
    EXPECT_EQ(MpegModeText(8), "ACM_MPEG_SINGLECHANNEL");
    EXPECT_EQ(YesNoText(true), "Yes");
    EXPECT_EQ(StorageMethodName(99), "Unknown");
    EXPECT_EQ(OpModeLongName(4), "None");

    const std::vector<TAudioChannelObj> channels = DefaultRecordChannels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[1].ChannelName, "Default Record Channel 2");
    // The index counts from 0 while the channel's name counts from 1.
    EXPECT_EQ(channels[1].ChannelIndex, 1);
    EXPECT_EQ(channels[1].AuxIndex1, 0);
    EXPECT_EQ(TAudioChannelObj{}.AuxIndex2, -1);
}

TEST(TaskHelpers, CommandTextAppendsTheLineEnds) {
    struct Case {
        bool cr, lf;
        const char* text;
    };
    // With both flags set the carriage return comes before the line feed; with neither, the
    // command stays as it is.
    const Case cases[] = {
        {true, true, "PLAY\r\n"}, {true, false, "PLAY\r"}, {false, true, "PLAY\n"}, {false, false, "PLAY"}};
    for (const Case& c : cases) {
        TpvSendCommand t;
        t.Command = "PLAY";
        t.AddReturn = c.cr;
        t.AddLineFeed = c.lf;
        EXPECT_EQ(t.GetCommandText(), c.text);
    }
}
