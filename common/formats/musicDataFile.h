#pragma once
// The music data file of the station's own tools and the music CSV file: a 256-byte header and
// one 218-byte record per song (cart number, title, artist), or one quoted comma line per song.

#include <QByteArray>
#include <QString>

namespace formats {

struct TMusicSong {
    QString CartNo;
    QString Title;
    QString Artist;
};

constexpr int MusicDataHeaderSize = 256;
constexpr int MusicDataRecordSize = 218;
constexpr int MusicDataVersion = 1;

// Version 1 and "Music Data File Version 1" in its 200 bytes, the rest zero.
QByteArray musicDataFileHeader();
// CartNo in bytes 0-7, Title in 8-77, Artist in 78-147, each cut to its slot and followed by a
// zero byte when shorter; the rest zero.
QByteArray musicDataRecord(const TMusicSong& song);
// False when the bytes hold no whole record there.
bool readMusicDataRecord(const QByteArray& file, int index, TMusicSong& song);

// "\"Cart No\",\"Title\",\"Artist\"" and a line end.
QByteArray musicCsvHeader();
// The three values each in double quotes (a quote inside a value doubled), joined by commas,
// and a carriage return and a line feed.
QByteArray musicCsvLine(const TMusicSong& song);

} // namespace formats
