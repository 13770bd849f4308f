#pragma once
// The music import of the Music Data page: the readers of the music schedulers' export files
// (the Ribo export of Selector and MusicMaster, POWERGOLD's SONG.DAT, the station's own music
// data file), the case change of all titles and artists, and the emptying of the Music table.
// One object serves one command and keeps its import log and error count.
//
// A reader reads and checks its whole file first, so that a file that cannot be read changes
// nothing. The songs are then written in one transaction (a replace empties the table in the
// same transaction), each row under a savepoint of its own: a row the database refuses is rolled
// back alone, logged and counted, and the import goes on. A failed commit leaves the table as
// it was.

#include "common/formats/musicDataFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace database {
class TDbTable;
}

namespace admin {

enum TMusicImportKindNo { mikSelector = 0, mikMusicMaster = 1, mikPowerGold = 2, mikTarnGeneric = 3 };

// The progress window's side: a text with the bar's maximum, then positions. Unset: nothing.
struct TMusicImportProgress {
    std::function<void(const QString& text, int maximum)> start;
    std::function<void(int position)> position;
};

// The songs of a Ribo export's text (every line with "@"), and the count of its non-blank lines.
std::vector<formats::TMusicSong> parseRiboExport(const QByteArray& text, int& lineCount);

class TnxMusicImportClass {
public:
    QStringList ImportLog;
    int ErrorCount = 0;
    TMusicImportProgress Progress;

    void pImportMusic(const QString& fileName, int kind, database::TDbTable& table);
    bool fEmptyMusicTable(database::TDbTable& table, bool resetErrorCount);
    // Mode 0: proper case; 1: upper case.
    void pCapitalizeMusic(int mode, database::TDbTable& table);

    void pImportGenericRibo(const QString& fileName, bool append, database::TDbTable& table);
    void pImportPOWERGOLD(const QString& fileName, bool append, database::TDbTable& table);
    void pImportMusicDataFile(const QString& fileName, bool append, database::TDbTable& table);
    void pImportTarnVer01(const QString& fileName, bool append, database::TDbTable& table);

    // "yyyy/mm/dd hh:mm:ss.zzz " + text.
    void pAddImportLog(const QString& text);
    // "MusicImport_EventLog.Txt" in the folder, replacing an earlier one; the file's path, empty
    // when it cannot be written.
    QString pSaveImportLog(const QString& folder) const;

private:
    bool isDatabaseTable(database::TDbTable& table);
    void writeSongs(const std::vector<formats::TMusicSong>& songs, bool append, database::TDbTable& table,
                    const QString& reader, const std::function<void(int index)>& onSong);
    void moveBar(int position) const;
};

} // namespace admin
