/*
 * Lays songs out as fixed-size records behind one header, or as quoted CSV lines. The record
 * writer and reader use the same offsets 0, 8 and 78, so a change to one needs the same change in
 * the other.
 */
#include "common/formats/musicDataFile.h"

#include "common/formats/byteFields.h"

namespace formats {

QByteArray musicDataFileHeader() {
    QByteArray h(MusicDataHeaderSize, '\0');
    putI32LE(h.data(), MusicDataVersion);
    putZeroPaddedText(h.data() + 4, 200, QStringLiteral("Music Data File Version 1"));
    return h;
}

QByteArray musicDataRecord(const TMusicSong& song) {
    QByteArray r(MusicDataRecordSize, '\0');
    putZeroPaddedText(r.data(), 8, song.CartNo);
    putZeroPaddedText(r.data() + 8, 70, song.Title);
    putZeroPaddedText(r.data() + 78, 70, song.Artist);
    return r;
}

bool readMusicDataRecord(const QByteArray& file, int index, TMusicSong& song) {
    // Record 2 starts at 256 + 2 * 218 = 692 and needs a file of at least 910 bytes.
    const qsizetype at = MusicDataHeaderSize + qsizetype(index) * MusicDataRecordSize;
    if (index < 0 || at + MusicDataRecordSize > file.size())
        return false;
    const char* r = file.constData() + at;
    song.CartNo = zeroTerminatedText(r, 8);
    song.Title = zeroTerminatedText(r + 8, 70);
    song.Artist = zeroTerminatedText(r + 78, 70);
    return true;
}

namespace {
QByteArray quoted(const QString& value) {
    QByteArray b = platform::toStationText(value);
    // Inner quotes are doubled before the outer pair is added, which must stay single.
    b.replace("\"", "\"\"");
    return '"' + b + '"';
}
} // namespace

QByteArray musicCsvHeader() {
    return QByteArray("\"Cart No\",\"Title\",\"Artist\"\r\n");
}

QByteArray musicCsvLine(const TMusicSong& song) {
    return quoted(song.CartNo) + ',' + quoted(song.Title) + ',' + quoted(song.Artist) + "\r\n";
}

} // namespace formats
