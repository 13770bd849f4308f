/*
 * Fills, empties and re-cases the music table with SQL run on the table's session. pImportMusic
 * asks whether to append and picks a reader by kind; the reader turns its file into a list of
 * songs and passes it to writeSongs, which writes the rows. Log lines and the error count gather
 * in the object, and the log reaches the disk only through pSaveImportLog. Changes are made inside
 * a transaction, and the table object is refreshed afterwards so that it shows what the SQL did.
 */
#include "corvane/admin/nxMusicUtil.h"

#include "common/database/dbSession.h"
#include "common/database/dbTable.h"
#include "common/database/recordStamps.h"
#include "common/database/sqlDialect.h"
#include "common/ui/pvUtils.h"
#include "corvane/admin/PGSongImp.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/dialogservice.h"
#include "platform/files.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QSqlQuery>
#include <QtEndian>

namespace admin {

using database::TDbError;
using database::TDbSession;
using database::TDbTable;
using formats::TMusicSong;

namespace {

// These names end the log lines in brackets and tell which reader a message came from.
const QString kRibo = QStringLiteral("pImportGenericRibo");
const QString kPowerGold = QStringLiteral("pImportPOWERGOLD");
const QString kTarn = QStringLiteral("pImportTarnVer01");
// Both sizes follow from the offsets pImportPOWERGOLD reads. The title's length byte is at 4 and
// the artist's at 45, leaving 45 - 4 - 1 = 40 characters; the cart number's is at 168, leaving 168
// - 45 - 1 = 122.
constexpr int kTitleSlot = 40;   // SONG.DAT: the title's characters before the artist's length byte
constexpr int kArtistSlot = 122; // and the artist's before the cart number's

// A lone carriage return counts as blank because splitting CRLF text at '\n' leaves one on each
// empty line.
bool isBlankLine(const QByteArray& line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// The value of a field as the table stores it (texts cut to the field's size).
QVariant dbValue(const TDbTable& table, const QString& field, const QVariant& value) {
    // The field must exist in the table's definition, since the entry found here is dereferenced
    // at once.
    const database::TFieldDef* f = table.Definition()->field(field);
    return database::toDbValue(table.Session()->Dialect(), *f, database::normalizeValue(*f, value));
}

// Only the letters a to z change; accented letters stay as they are, so "Café" becomes "CAFé".
QString upperCaseAZ(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return out;
}

// The offset is that of the length byte, and the text starts one byte later. The byte itself is
// not read here: the caller passes a length it has already limited to the slot.
QString lengthPrefixed(const QByteArray& record, int at, int length) {
    return platform::fromStationText(record.constData() + at + 1, length);
}

} // namespace

std::vector<TMusicSong> parseRiboExport(const QByteArray& text, int& lineCount) {
    std::vector<TMusicSong> songs;
    lineCount = 0;
    for (const QByteArray& raw : text.split('\n')) {
        if (isBlankLine(raw))
            continue;
        // Lines without "@" are counted too, so this number can be well above the number of songs
        // returned.
        ++lineCount;
        // Decoding comes before the search for "@", so the columns below count characters and not
        // bytes.
        const QString line = platform::fromStationText(raw.endsWith('\r') ? raw.chopped(1) : raw);
        const qsizetype at = line.indexOf(QLatin1Char('@'));
        if (at < 0)
            continue;
        // Columns are measured from the "@", not from the line's start: cart number at +1 (4
        // characters), artist at +7 (37), title at +44 (48). On a short line mid() gives a shorter
        // or empty text, so a truncated line still yields a song.
        songs.push_back({line.mid(at + 1, 4).trimmed().toUpper(), line.mid(at + 44, 48).trimmed(),
                         line.mid(at + 7, 37).trimmed()});
    }
    return songs;
}

void TnxMusicImportClass::pAddImportLog(const QString& text) {
    ImportLog << platform::toQDateTime(platform::Now()).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")) +
                     QLatin1Char(' ') + text;
}

QString TnxMusicImportClass::pSaveImportLog(const QString& folder) const {
    const QString path = platform::withTrailingSlash(folder) + QStringLiteral("MusicImport_EventLog.Txt");
    QByteArray bytes;
    for (const QString& line : ImportLog)
        bytes += platform::toStationText(line) + "\r\n";
    return platform::writeFileAtomically(path, bytes) ? path : QString();
}

void TnxMusicImportClass::moveBar(int position) const {
    if (Progress.position)
        Progress.position(position);
}

// The SQL methods dereference the table's session and definition, so this check must come before
// them. A refusal is logged and counted here, and the caller only has to return. The readers do
// not repeat the check, so whoever calls one directly must pass an open table.
bool TnxMusicImportClass::isDatabaseTable(TDbTable& table) {
    if (table.Session() && table.Session()->Active() && table.Definition() && table.Active())
        return true;
    pAddImportLog(QStringLiteral("Dataset ") + table.Name() + QStringLiteral(" is not a NexusDB table."));
    ++ErrorCount;
    return false;
}

void TnxMusicImportClass::pImportMusic(const QString& fileName, int kind, TDbTable& table) {
    ErrorCount = 0;
    if (!isDatabaseTable(table))
        return;
    bool append = false;
    table.Refresh();
    // The question is put only when there are rows to lose. For an empty table append stays false,
    // which spares writeSongs a lookup for each song.
    if (!table.IsEmpty()) {
        const int answer =
            platform::MessageDlg(QStringLiteral("Do yu want to append the imported data?"),
                                 platform::MsgDlgType::mtConfirmation, platform::mbYesNoCancel);
        // "No" goes on and means replace: the existing rows will be deleted. Any answer other than
        // Yes or No ends the import with nothing changed.
        if (answer != platform::mrYes && answer != platform::mrNo)
            return;
        append = answer == platform::mrYes;
    }
    pAddImportLog(append ? QStringLiteral("Import Start: Append new records.")
                         : QStringLiteral("Import Start: Do not append records."));
    switch (kind) {
    case mikSelector:
    case mikMusicMaster:
        pImportGenericRibo(fileName, append, table);
        break;
    case mikPowerGold:
        pImportPOWERGOLD(fileName, append, table);
        break;
    case mikTarnGeneric:
        pImportMusicDataFile(fileName, append, table);
        break;
    default:
        break;
    }
}

// Writes the songs in list order. When appending, a song whose cart number already exists at
// StationID 0 updates that row, and other songs are inserted; when replacing, the table is emptied
// first and each song is inserted. The lookup also sees rows written earlier in the same run, so
// with append a cart number that occurs twice ends as one row holding the later song. onSong, if
// set, receives the index before that song is written.
void TnxMusicImportClass::writeSongs(const std::vector<TMusicSong>& songs, bool append, TDbTable& table,
                                     const QString& reader, const std::function<void(int index)>& onSong) {
    TDbSession& session = *table.Session();
    const QString name = database::quoteName(table.TableName());
    TDbError e;
    if (!session.beginTransaction(&e)) {
        pAddImportLog(QStringLiteral("Unable to start the import's transaction. Reason: ") + e.text + " [" +
                      reader + "]");
        ++ErrorCount;
        return;
    }
    if (!append && !session.exec(QStringLiteral("DELETE FROM ") + name, {}, &e)) {
        session.rollback();
        pAddImportLog(QStringLiteral("Attempt to empty music table failed."));
        ++ErrorCount;
        table.Refresh();
        return;
    }
    const QString user = database::currentUserName();
    const QString findSql =
        QStringLiteral("SELECT \"ID\", \"Misc\" FROM %1 WHERE \"CartNo\" = ? AND \"StationID\" = 0 "
                       "ORDER BY \"CartNo\", \"StationID\" LIMIT 1")
            .arg(name);
    const QString insertSql =
        QStringLiteral("INSERT INTO %1 (\"StationID\", \"CartNo\", \"Title\", \"Artist\", "
                       "\"Misc\", \"RecCreateDate\", \"RecEditDate\", \"RecEditBy\") "
                       "VALUES (0, ?, ?, ?, ?, ?, ?, ?)")
            .arg(name);
    const QString updateSql =
        QStringLiteral("UPDATE %1 SET \"CartNo\" = ?, \"Artist\" = ?, \"Title\" = ?, \"Misc\" = "
                       "?, \"RecEditDate\" = ?, \"RecEditBy\" = ? WHERE \"ID\" = ?")
            .arg(name);
    for (int i = 0; i < int(songs.size()); ++i) {
        if (onSong)
            onSong(i);
        const TMusicSong& s = songs[std::size_t(i)];
        // The cart number is converted before the lookup, so the search compares the value as it
        // would be stored, cut to the field's size.
        const QVariant cart = dbValue(table, QStringLiteral("CartNo"), s.CartNo);
        const QVariant now = dbValue(table, QStringLiteral("RecEditDate"), platform::Now());
        const QString stamp = platform::DateTimeToStr(platform::Now());
        session.exec(QStringLiteral("SAVEPOINT music_row"), {}, &e);
        // Stays -1 when the lookup finds no row or is not made, which selects the insert below.
        int id = -1;
        QString misc;
        bool ok = true;
        if (append)
            ok = session.exec(findSql, {cart}, &e, [&](const QSqlQuery& q) {
                id = q.value(0).toInt();
                misc = q.value(1).toString();
            });
        const bool editing = ok && id >= 0;
        if (ok && editing) {
            // Text already in Misc is kept, so a row that says "Added: ..." from an earlier import
            // keeps that text when updated. Only an empty Misc receives "Updated: ..." with the
            // current time.
            ok = session.exec(updateSql,
                              {cart, dbValue(table, QStringLiteral("Artist"), s.Artist),
                               dbValue(table, QStringLiteral("Title"), s.Title),
                               misc.isEmpty() ? dbValue(table, QStringLiteral("Misc"), "Updated: " + stamp)
                                              : QVariant(misc),
                               now, dbValue(table, QStringLiteral("RecEditBy"), user), id},
                              &e);
        } else if (ok) {
            ok = session.exec(insertSql,
                              {cart, dbValue(table, QStringLiteral("Title"), s.Title),
                               dbValue(table, QStringLiteral("Artist"), s.Artist),
                               dbValue(table, QStringLiteral("Misc"), "Added: " + stamp), now, now,
                               dbValue(table, QStringLiteral("RecEditBy"), user)},
                              &e);
        }
        if (ok) {
            session.exec(QStringLiteral("RELEASE SAVEPOINT music_row"), {}, &e);
            continue;
        }
        // The reason is copied first and the clean-up reports into its own variable, so the log
        // shows why the row was refused and not how the clean-up went.
        const QString reason = e.text;
        TDbError ignored;
        // Some databases refuse further statements in a transaction after one has failed;
        // returning to the savepoint makes it usable for the next song.
        session.exec(QStringLiteral("ROLLBACK TO SAVEPOINT music_row"), {}, &ignored);
        // Rolling back to a savepoint does not remove it, so it is released as well; otherwise one
        // would pile up for each refused row.
        session.exec(QStringLiteral("RELEASE SAVEPOINT music_row"), {}, &ignored);
        ++ErrorCount;
        pAddImportLog((editing ? QStringLiteral("Record edit failed.  CartNo: ")
                               : QStringLiteral("Record insert failed.  CartNo: ")) +
                      s.CartNo + QStringLiteral(" Reason: ") + reason + " [" + reader + "]");
    }
    if (!session.commit(&e)) {
        session.rollback();
        ++ErrorCount;
        pAddImportLog(
            QStringLiteral("The import could not be committed; the music table is as it was. Reason: ") +
            e.text + " [" + reader + "]");
    }
    table.Refresh();
    table.First();
}

void TnxMusicImportClass::pImportGenericRibo(const QString& fileName, bool append, TDbTable& table) {
    if (Progress.start)
        Progress.start(QStringLiteral("Counting music records to import."), 0);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        pAddImportLog(QStringLiteral("Unable to read the music file ") + fileName + QStringLiteral(": ") +
                      f.errorString() + " [" + kRibo + "]");
        ++ErrorCount;
        return;
    }
    const QByteArray text = f.readAll();
    // readAll() has no failure result of its own; a read error shows only in error(). Without this
    // test, a partly read file could replace the whole table.
    if (f.error() != QFileDevice::NoError) {
        pAddImportLog(QStringLiteral("Unable to read the music file ") + fileName + QStringLiteral(": ") +
                      f.errorString() + " [" + kRibo + "]");
        ++ErrorCount;
        return;
    }
    int lines = 0;
    const std::vector<TMusicSong> songs = parseRiboExport(text, lines);
    if (Progress.start)
        Progress.start(QStringLiteral("Importing music: %1 records to import.").arg(lines / 6), lines);
    // The bar runs in lines but the callback comes once per song, so each song advances it by the
    // average number of lines per song. With 600 lines and 100 songs the step is 6, and song index
    // 50 puts the bar at 300. The test for no songs avoids a division by zero.
    const int perSong = songs.empty() ? 0 : std::max(1, lines / int(songs.size()));
    writeSongs(songs, append, table, kRibo, [&](int i) {
        if (i % 10 == 0)
            moveBar(std::min(lines, i * perSong));
    });
    moveBar(lines);
    pAddImportLog(QStringLiteral("Music imported from ") + fileName +
                  QStringLiteral(". %1 records processed. [").arg(lines / 6) + kRibo + "]");
}

void TnxMusicImportClass::pImportPOWERGOLD(const QString& fileName, bool append, TDbTable& table) {
    std::vector<QByteArray> records;
    int count = 0;
    QString error;
    if (!fLoadSongFile(fileName, records, count, error)) {
        pAddImportLog(QStringLiteral("Unable to load the song data from: ") + fileName +
                      QStringLiteral(". Error: ") + error);
        ++ErrorCount;
        return;
    }
    if (Progress.start)
        Progress.start(QStringLiteral("Importing music: %1 records to import.").arg(count), count);
    std::vector<TMusicSong> songs;
    // Skipped and refused records have no song, so song and record numbers drift apart. This list
    // leads back from a song to its record, the unit the bar runs in: if records 0, 2 and 3 are
    // kept, song 1 is record 2.
    std::vector<int> indexOfSong;
    for (int r = 0; r < count; ++r) {
        const QByteArray& rec = records[std::size_t(r)];
        // A record whose leading 32-bit number is not zero is passed over without a log line or an
        // error.
        if (qFromLittleEndian<qint32>(rec.constData()) != 0)
            continue;
        // The cast to quint8 matters because char may be signed: a length byte of 200 would read
        // as -56. A cart number is cut to 4 characters, whereas an overlong title or artist
        // refuses the record.
        const int cartLength = std::min(4, int(quint8(rec[168])));
        const QString cart = lengthPrefixed(rec, 168, cartLength);
        const int titleLength = quint8(rec[4]);
        const int artistLength = quint8(rec[45]);
        // A longer text would run into the next field: 41 title characters from offset 5 would
        // take in the artist's length byte at 45. When both are too long, only the title is named.
        const char* tooLong = titleLength > kTitleSlot     ? "Title"
                              : artistLength > kArtistSlot ? "Artist"
                                                           : nullptr;
        if (tooLong) {
            pAddImportLog(QStringLiteral("Record refused.  CartNo: ") + cart + QStringLiteral(" Reason: ") +
                          QLatin1String(tooLong) + QStringLiteral(" too long. [") + kPowerGold + "]");
            ++ErrorCount;
            continue;
        }
        songs.push_back({cart, lengthPrefixed(rec, 4, titleLength), lengthPrefixed(rec, 45, artistLength)});
        indexOfSong.push_back(r);
    }
    writeSongs(songs, append, table, kPowerGold, [&](int i) {
        if (indexOfSong[std::size_t(i)] % 10 == 0)
            moveBar(indexOfSong[std::size_t(i)]);
    });
    moveBar(count);
    pAddImportLog(QStringLiteral("Music records imported from ") + fileName +
                  QStringLiteral(". %1 records processed. [").arg(count) + kPowerGold + "]");
}

// Checks the header's version number and its text, and passes the file on only when both match.
// Nothing has been written to the table until then, so a refused file leaves it as it was, even
// for a replace.
void TnxMusicImportClass::pImportMusicDataFile(const QString& fileName, bool append, TDbTable& table) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        pAddImportLog(QStringLiteral("Unable to open the music data file: ") + fileName);
        return;
    }
    if (f.size() == 0) {
        pAddImportLog(QStringLiteral("File length of ") + fileName + QStringLiteral(" is zero."));
        return;
    }
    const QByteArray header = f.read(formats::MusicDataHeaderSize);
    if (header.size() != formats::MusicDataHeaderSize) {
        pAddImportLog(QStringLiteral("Failed to read music data file header. [ ") + fileName +
                      QStringLiteral(" ]"));
        return;
    }
    // Closed here because pImportTarnVer01 opens the file again by name and reads it from the
    // start.
    f.close();
    const qint32 version = qFromLittleEndian<qint32>(header.constData());
    const QByteArray textBytes = header.mid(4, 200);
    // The text sits in a fixed field of 200 bytes behind the 4-byte version. It ends at the first
    // zero byte, or fills the whole field when there is none.
    const QString text = platform::fromStationText(
        textBytes.left(textBytes.indexOf('\0') < 0 ? 200 : textBytes.indexOf('\0')));
    if (version != formats::MusicDataVersion) {
        pAddImportLog(QStringLiteral("Unknown version of music data file (") + fileName +
                      QStringLiteral(") ") + QString::number(version) + QLatin1Char(':') + text);
        return;
    }
    if (text != QLatin1String("Music Data File Version 1")) {
        pAddImportLog(QStringLiteral("Invalid music data file (") + fileName + QStringLiteral(") ") +
                      QString::number(version) + QLatin1Char(':') + text);
        return;
    }
    pImportTarnVer01(fileName, append, table);
}

// Steps over the header without looking at it, so the checks in pImportMusicDataFile must have
// been made before.
void TnxMusicImportClass::pImportTarnVer01(const QString& fileName, bool append, TDbTable& table) {
    if (Progress.start)
        Progress.start(QStringLiteral("Counting music records to import."), 0);
    QFile f(fileName);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    if (!f.isOpen() || f.error() != QFileDevice::NoError) {
        pAddImportLog(QStringLiteral("Music data file read error: ") + f.errorString());
        return;
    }
    // Integer division counts whole records only, so an incomplete one at the end is left out. The
    // lower bound of 0 covers a file shorter than the header.
    const int count = int(std::max<qsizetype>(0, bytes.size() - formats::MusicDataHeaderSize) /
                          formats::MusicDataRecordSize);
    if (Progress.start)
        Progress.start(QStringLiteral("Importing music: %1 records to import.").arg(count), 100);
    std::vector<TMusicSong> songs;
    songs.resize(std::size_t(count));
    for (int r = 0; r < count; ++r)
        formats::readMusicDataRecord(bytes, r, songs[std::size_t(r)]);
    // The bar runs in percent here, and larger files update it at wider intervals. With 800 songs
    // it moves every 50 records, and record 400 sets it to 400 * 100 / 800 = 50. The division in
    // the callback cannot meet a count of 0, because the callback runs only when there is a song.
    const int every = count <= 100 ? 10 : count <= 500 ? 25 : count <= 1000 ? 50 : 100;
    writeSongs(songs, append, table, kTarn, [&](int i) {
        const int record = i + 1;
        if (record % every == 0)
            moveBar(record * 100 / count);
    });
    pAddImportLog(QStringLiteral("Music imported from ") + fileName +
                  QStringLiteral(". %1 records processed. [").arg(count) + kTarn + "]");
}

// Passing false for resetErrorCount adds to the errors already counted in this object. The result
// is true only after the delete has been committed.
bool TnxMusicImportClass::fEmptyMusicTable(TDbTable& table, bool resetErrorCount) {
    if (resetErrorCount)
        ErrorCount = 0;
    if (!isDatabaseTable(table))
        return false;
    table.Refresh();
    const int rows = table.RecordCount();
    if (Progress.start)
        Progress.start(QStringLiteral("Deleting music. %1 records to process.").arg(rows), rows);
    TDbSession& session = *table.Session();
    TDbError e;
    // The chain stops at the first step that fails, so a failed delete is never committed.
    const bool ok =
        session.beginTransaction(&e) &&
        session.exec(QStringLiteral("DELETE FROM ") + database::quoteName(table.TableName()), {}, &e) &&
        session.commit(&e);
    if (!ok) {
        session.rollback();
        pAddImportLog(QStringLiteral("Attempt to empty music table failed."));
        ++ErrorCount;
    }
    moveBar(rows);
    table.Refresh();
    table.First();
    return ok;
}

// All rows change or none do: unlike writeSongs, this uses no savepoints, and the first refused
// update ends the loop and rolls back the rows already done. ErrorCount is added to and not reset
// here.
void TnxMusicImportClass::pCapitalizeMusic(int mode, TDbTable& table) {
    if (!isDatabaseTable(table))
        return;
    table.Refresh();
    const int rows = table.RecordCount();
    const QString what =
        (mode == 0 ? QStringLiteral("Proper-casing music. ") : QStringLiteral("Upper-casing music. ")) +
        QStringLiteral("%1 records to process.").arg(rows);
    pAddImportLog(what);
    if (Progress.start)
        Progress.start(what, rows);
    TDbSession& session = *table.Session();
    const QString name = database::quoteName(table.TableName());
    struct Row {
        int id;
        QString title, artist;
    };
    // The rows are collected in memory first, so the query has finished before the updates start
    // on the same session.
    std::vector<Row> all;
    TDbError e;
    bool ok =
        session.beginTransaction(&e) &&
        session.exec(QStringLiteral("SELECT \"ID\", \"Title\", \"Artist\" FROM %1 ORDER BY \"CartNo\", "
                                    "\"StationID\"")
                         .arg(name),
                     {}, &e, [&](const QSqlQuery& q) {
                         all.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
                     });
    const QString user = database::currentUserName();
    const QString updateSql =
        QStringLiteral("UPDATE %1 SET \"Title\" = ?, \"Artist\" = ?, \"RecEditDate\" = ?, \"RecEditBy\" = ? "
                       "WHERE \"ID\" = ?")
            .arg(name);
    for (std::size_t i = 0; ok && i < all.size(); ++i) {
        const Row& r = all[i];
        const auto change = [mode](const QString& t) {
            // Any mode other than 0 means upper case, here and in the messages.
            return mode == 0 ? ui::pvProperCase(t) : upperCaseAZ(t);
        };
        // Rows whose text is already in the wanted case are written too, so every row gets the
        // current edit date and user.
        ok = session.exec(updateSql,
                          {dbValue(table, QStringLiteral("Title"), change(r.title)),
                           dbValue(table, QStringLiteral("Artist"), change(r.artist)),
                           dbValue(table, QStringLiteral("RecEditDate"), platform::Now()),
                           dbValue(table, QStringLiteral("RecEditBy"), user), r.id},
                          &e);
        if (i % 10 == 0)
            moveBar(int(i));
    }
    // The commit is skipped after a failed step, which leaves that step's reason in e for the log
    // line below.
    ok = ok && session.commit(&e);
    if (!ok) {
        session.rollback();
        ++ErrorCount;
        pAddImportLog(QStringLiteral("The case change failed; the music table is as it was. Reason: ") +
                      e.text + " [pCapitalizeMusic]");
    }
    moveBar(rows);
    pAddImportLog(
        (mode == 0 ? QStringLiteral("Music Proper-Cased. ") : QStringLiteral("Music UPPER-CASED. ")) +
        QStringLiteral("%1 records processed. [pCapitalizeMusic]").arg(rows));
    table.Refresh();
    table.First();
}

} // namespace admin
