// Binary log files, the log list and its table model.
#include "common/formats/RiboLogDataSource.h"
#include "common/formats/RiboLogList.h"

#include "common/formats/byteFields.h"
#include "logFixtures.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace formats;
using namespace fixtures;

namespace {

// As a loaded day log keeps a line: body column 62 is zero, the line ends in CR LF.
TRiboLogRec fromLine(const QByteArray& line) {
    // The line covers the first 67 bytes of a record: the type letter, four digits of time and the
    // 62 body columns. Index 61 is therefore the last body column, and the two line-end bytes
    // follow it directly.
    TRiboLogRec r = recordOfLine(line);
    r.Body[61] = 0;
    r.LineEnd = {'\r', '\n'};
    return r;
}

const double kDay = 45356; // 2024-03-05

// The count is a parameter of its own and not taken from the list, so the refusal test can write a
// count that disagrees with the records. A true count includes the header record: seven records
// give a count of 7 and 4 + 7 x 172 = 1208 bytes.
QByteArray binaryLog(const QList<TRiboLogRec>& records, std::int32_t count) {
    QByteArray b(4, '\0');
    putI32LE(b.data(), count);
    for (const TRiboLogRec& r : records)
        b += r.toBytes();
    return b;
}

// Loads a binary log held in memory into the list.
::testing::AssertionResult loadLog(QByteArray bytes, TRiboLogList& list) {
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "the buffer does not open";
    QString error;
    if (!LoadRiboLogFromStream(buffer, list, error))
        return ::testing::AssertionFailure() << error.toStdString();
    return ::testing::AssertionSuccess();
}

// Record 0 becomes the header, so Item(n) comes from record n + 1 and carries RecordID n + 2. The
// played cart, for example, is records[1], Item(0) and RecordID 2. Adding or moving a record here
// changes the counts, ids and byte offsets the tests expect.
QList<TRiboLogRec> stationLog() {
    TRiboLogRec header = fromLine(infoLine());
    header.RecordID = 1;
    TRiboLogRec aired = fromLine(cart("1000", "01", "ab12", "AIRED SPOT", "00330"));
    aired.RecordID = 2;
    aired.AiredOK = 1;
    // One cart gets three different times so that a test can tell which one is shown: 10:00:01 in
    // the line itself, 10:00:12 as aired and 10:00:05 as scheduled.
    aired.TimeAired = kDay + platform::EncodeTime(10, 0, 12, 0);
    aired.SchedTime = kDay + platform::EncodeTime(10, 0, 5, 0);
    aired.setTitleText("Song Title");
    aired.setArtistText("The Artist");
    TRiboLogRec waiting = fromLine(cart("1000", "02", "CD34", "NOT YET", "00045"));
    waiting.RecordID = 3;
    waiting.setTitleText("Next Song");
    // The body is 26 columns of codes, 29 of text and 6 for CUST01, 61 in all, so nothing of it
    // falls into column 62, which fromLine() sets to zero.
    TRiboLogRec playCart =
        fromLine(logLine('D', "1001",
                         QByteArray("PC00330EF56TYPE       PROD") +
                             QByteArray("PLAY THIS CART").leftJustified(29, ' ') + "CUST01"));
    playCart.RecordID = 4;
    TRiboLogRec note = fromLine(logLine('l', "1002", "A LOG NOTE"));
    note.RecordID = 5;
    TRiboLogRec title =
        fromLine(logLine('P', "1100", QByteArray("THE MIDDAY SHOW").leftJustified(31, ' ') + "06000  SHOW"));
    title.RecordID = 6;
    TRiboLogRec function =
        fromLine(logLine('D', "1101", QByteArray("PV07").leftJustified(26, ' ') + "$FUNCTION NAME"));
    function.RecordID = 7;
    return {header, aired, waiting, playCart, note, title, function};
}

} // namespace

TEST(BinaryLog, FileRoundTripsByteForByte) {
    QTemporaryDir dir;
    const QList<TRiboLogRec> records = stationLog();
    QByteArray bytes = binaryLog(records, records.size());
    // The offset is 4 for the count, 172 for the header record and 70 to the title's length byte.
    // "Song Title" fills bytes 71 to 80 of its record, so byte 105 lies in the unused rest of the
    // field.
    bytes[4 + 172 + 70 + 35] = 'q'; // a byte past the title's text is kept as it stands
    const QString path = dir.path() + "/0305.BLF";
    ASSERT_TRUE(writeFile(path, bytes));

    TRiboLogList list;
    QString error = "stale";
    ASSERT_TRUE(LoadRiboLogFromFile(path, list, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Header, records[0]);
    ASSERT_TRUE(SaveRiboLogToFile(path, list, error));
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"0305.BLF"}));
}

TEST(BinaryLog, DecodesEveryKind) {
    QByteArray bytes = binaryLog(stationLog(), 7);
    TRiboLogList list;
    ASSERT_TRUE(loadLog(bytes, list));

    const TRiboLogItem& aired = list.Item(0);
    EXPECT_EQ(aired.ItemId, 1);
    EXPECT_EQ(aired.LineType, "C");
    EXPECT_EQ(aired.LogTimeText, "10:00:01");
    EXPECT_EQ(aired.CartNo, "AB12"); // upper-cased
    // Texts keep the blanks of their field, and the width depends on the kind of line: 24 for
    // carts and notes, 29 for PC, 30 for PV and 31 for titles.
    EXPECT_EQ(aired.Description, QString("AIRED SPOT").leftJustified(24, ' '));
    EXPECT_EQ(aired.Length, "00330");
    EXPECT_EQ(aired.TypeCode, "SPOT");
    EXPECT_EQ(aired.RelayCustNo, "000123");
    EXPECT_EQ(aired.ProdCode, "P001");
    EXPECT_TRUE(aired.AiredOK);
    EXPECT_EQ(aired.TimeAiredText, "10:00:12");
    EXPECT_EQ(aired.Title, "Song Title");
    EXPECT_EQ(aired.Artist, "The Artist");
    EXPECT_EQ(aired.RecordId, 2);

    const TRiboLogItem& waiting = list.Item(1);
    EXPECT_FALSE(waiting.AiredOK);
    EXPECT_EQ(waiting.TimeAiredText, ""); // not aired: no time, but the title still shows
    EXPECT_EQ(waiting.Title, "Next Song");

    const TRiboLogItem& pc = list.Item(2);
    EXPECT_EQ(pc.DirCode, "PC");
    EXPECT_EQ(pc.Length, "00330");
    EXPECT_EQ(pc.CartNo, "EF56");
    EXPECT_EQ(pc.TypeCode, "TYPE");
    EXPECT_EQ(pc.ProdCode, "PROD");
    EXPECT_EQ(pc.Description, QString("PLAY THIS CART").leftJustified(29, ' '));
    EXPECT_EQ(pc.RelayCustNo, "CUST01");
    EXPECT_EQ(pc.LogTimeText, "10:01");

    EXPECT_EQ(list.Item(3).Description, QString("A LOG NOTE").leftJustified(24, ' '));
    EXPECT_EQ(list.Item(4).Description, QString("THE MIDDAY SHOW").leftJustified(31, ' '));
    EXPECT_EQ(list.Item(4).Length, "06000");
    EXPECT_EQ(list.Item(4).TypeCode, "SHOW");
    EXPECT_EQ(list.Item(5).DirCode, "PV");
    EXPECT_EQ(list.Item(5).RelayCustNo, "07");
    EXPECT_EQ(list.Item(5).Description, QString("$FUNCTION NAME").leftJustified(30, ' '));
}

TEST(BinaryLog, HeaderAnywhereIdsAndCounts) {
    QList<TRiboLogRec> records = stationLog();
    TRiboLogRec lowerHeader = records[0];
    lowerHeader.LineType = 'i';
    lowerHeader.RecordID = 99;
    records.removeFirst();
    records.insert(2, lowerHeader); // an "i" record is the header wherever it stands
    QByteArray bytes = binaryLog(records, 7);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    TRiboLogList list;
    QString error;
    ASSERT_TRUE(LoadRiboLogFromStream(buffer, list, error));
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Header.RecordID, 99);
    EXPECT_EQ(list.Item(5).ItemId, 6);
    // A second load gives the next ids.
    ASSERT_TRUE(LoadRiboLogFromStream(buffer, list, error));
    // Nothing rewinds the buffer between the two loads, so the loader has to cope with a stream
    // that was already read once. The six old items are replaced, yet the id counter of the list
    // runs on: ids 1 to 6 are followed by 7 to 12.
    EXPECT_EQ(list.Item(0).ItemId, 7);
    EXPECT_EQ(list.Item(5).ItemId, 12);

    // Saving n items writes 4 + 172 x (n + 1) bytes, header first, over whatever the stream held.
    QByteArray out(5000, 'x');
    QBuffer outBuffer(&out);
    ASSERT_TRUE(outBuffer.open(QIODevice::ReadWrite));
    ASSERT_TRUE(SaveRiboLogToStream(outBuffer, list, error));
    EXPECT_EQ(out.size(), 4 + 172 * 7);
    EXPECT_EQ(getI32LE(out.constData()), 7);
    // The header stood third in the loaded stream; saving puts it first and keeps its lower-case
    // letter.
    EXPECT_EQ(out[4], 'i');

    // Only a header: an empty list.
    QByteArray headerOnly = binaryLog({records[2]}, 1);
    ASSERT_TRUE(loadLog(headerOnly, list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Header.RecordID, 99);
}

TEST(BinaryLog, RefusesBadCountsAndShortStreams) {
    const QList<TRiboLogRec> records = stationLog();
    struct Case {
        QByteArray bytes;
        int itemsLeft;
    };
    // A count of 0 is refused too: the smallest log accepted in these tests has count 1, its
    // header. The count 8 would need 1380 bytes where 1208 are there. The last case ends 100 bytes
    // into the fourth record, and the three whole records before it are not kept either.
    const Case cases[] = {
        {binaryLog(records, 0), 0},
        {binaryLog(records, -5), 0},
        {binaryLog(records, 8), 0},          // more than the stream holds
        {binaryLog(records, 0x7FFFFFFF), 0}, // never allocated
        {QByteArray("\x01\x00", 2), 0},      // no whole count
        {binaryLog(records, 7).left(4 + 172 * 3 + 100), 0},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        TRiboLogList list;
        QString error;
        EXPECT_FALSE(LoadRiboLogFromStream(buffer, list, error));
        EXPECT_EQ(error, "Error loading log data from stream.");
        EXPECT_EQ(list.Count(), c.itemsLeft);
    }
    TRiboLogList list;
    QString error;
    EXPECT_FALSE(LoadRiboLogFromFile("/no/such/file.blf", list, error));
    EXPECT_EQ(error, "Error loading log data from stream.");
    EXPECT_FALSE(SaveRiboLogToFile("/no/such/folder/file.blf", list, error));
    EXPECT_EQ(error, "Error saving log data to stream.");
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(SaveRiboLogToStream(readOnly, list, error));
    EXPECT_EQ(error, "Error saving log data to stream.");
}

TEST(BinaryLog, CorruptTextLengthsAreClampedToTheirFields) {
    QList<TRiboLogRec> records = stationLog();
    records[1].Title[0] = char(250);
    records[1].Title.fill('T');
    // fill() has overwritten element 0 as well, so the length byte is set after it. 250 is more
    // than the 40 characters behind it and reads as 40.
    records[1].Title[0] = char(250);
    QByteArray bytes = binaryLog(records, 7);
    TRiboLogList list;
    ASSERT_TRUE(loadLog(bytes, list));
    EXPECT_EQ(list.Item(0).Title, QString(40, 'T'));
}

TEST(BinaryLog, DataSourceColumns) {
    QByteArray bytes = binaryLog(stationLog(), 7);
    TRiboLogList list;
    ASSERT_TRUE(loadLog(bytes, list));
    TRiboLogDataSource source(&list);
    EXPECT_EQ(source.rowCount(), 6);
    EXPECT_EQ(source.columnCount(), 15);

    // The values stand in column order, so the index of an entry is its column number. Column 5 is
    // empty because a cart has no directive code, and the length "00330" shows as "003:30".
    const QVariant row0[15] = {1,
                               "10:00:01",
                               true,
                               "10:00:12",
                               "C",
                               "",
                               "AB12",
                               QString("AIRED SPOT").leftJustified(24, ' '),
                               "003:30",
                               "SPOT",
                               "000123",
                               "P001",
                               "Song Title",
                               "The Artist",
                               2};
    for (int col = 0; col < 15; ++col)
        EXPECT_EQ(source.data(source.index(0, col)), row0[col]) << col;
    EXPECT_EQ(source.GetValue(1, TRiboLogDataSource::colLength), "000:45");
    EXPECT_EQ(source.GetValue(3, TRiboLogDataSource::colLength), ""); // a note has no length
    EXPECT_EQ(source.headerData(10, Qt::Horizontal).toString(), "Relay / Cust#");

    // The time column of carts follows the list's mode; other lines always show their log time.
    list.TimeColumnMode = 2;
    // The source keeps a pointer to the list and reads the mode when a value is asked for, so a
    // change shows at once without a reload.
    EXPECT_EQ(source.GetValue(0, 1), "10:00:05");
    EXPECT_EQ(source.GetValue(2, 1), "10:01");
    list.TimeColumnMode = 0;
    EXPECT_EQ(source.GetValue(0, 1), "");
    list.TimeColumnMode = 7;
    EXPECT_EQ(source.GetValue(0, 1), "");
    // Blanks are cut off, the digits are filled up to five and the colon goes before the last two:
    // 330, 00330, 003:30. A longer text is not shortened.
    EXPECT_EQ(TRiboLogDataSource::FormatLength(" 330 "), "003:30");
    EXPECT_EQ(TRiboLogDataSource::FormatLength("1234567"), "12345:67");
}

TEST(BinaryLog, DataSourceEditsShowButNeverReachTheRecords) {
    QByteArray bytes = binaryLog(stationLog(), 7);
    TRiboLogList list;
    ASSERT_TRUE(loadLog(bytes, list));
    TRiboLogDataSource source(&list);
    QSignalSpy inserted(&source, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&source, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(source.Modified());

    EXPECT_TRUE(source.setData(source.index(0, TRiboLogDataSource::colDescription), "EDITED"));
    EXPECT_TRUE(source.SetValue(0, TRiboLogDataSource::colId, ""));
    // The refused column takes no value and sends no signal, so dataChanged counts 2 for three
    // attempts. The empty id text before it is stored as 0.
    EXPECT_FALSE(source.SetValue(0, TRiboLogDataSource::colDirType, "PV"));
    EXPECT_EQ(source.GetValue(0, TRiboLogDataSource::colDescription), "EDITED");
    EXPECT_EQ(source.GetValue(0, TRiboLogDataSource::colId), 0);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(source.Modified());
    EXPECT_FALSE(source.flags(source.index(0, TRiboLogDataSource::colDirType)) & Qt::ItemIsEditable);

    source.AppendRecord();
    source.InsertRecord(0);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(list.Count(), 8);
    // The ids continue after the six loaded items: the appended item took 7, the one inserted at
    // the top took 8. RecordId -1 marks an item with no loaded record behind it.
    EXPECT_EQ(list.Item(0).ItemId, 8);
    EXPECT_EQ(list.Item(7).ItemId, 7);
    EXPECT_EQ(list.Item(0).RecordId, -1);
    source.DeleteRecord(0);
    source.DeleteRecord(6);  // the appended one, now last
    source.DeleteRecord(40); // outside the list: nothing
    EXPECT_EQ(removed.count(), 2);

    // The saved log holds the records as they were loaded.
    QByteArray out;
    QBuffer outBuffer(&out);
    ASSERT_TRUE(outBuffer.open(QIODevice::WriteOnly));
    QString error;
    ASSERT_TRUE(SaveRiboLogToStream(outBuffer, list, error));
    // The edited description and the id of 0 do not appear in the output: saving writes the loaded
    // records, not the item fields the source changes.
    EXPECT_EQ(out, bytes);
}
