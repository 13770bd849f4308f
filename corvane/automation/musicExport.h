#pragma once
// The music exports (the station's music data file and a comma-separated text file) of a music
// data set, and the music import kinds the import offers. An export reports its progress through
// the caller's callbacks (the caller shows the progress window) and asks through the dialog
// service; the file is written through a temporary file and renamed into place, so that a failed
// write keeps the file that was there.

#include "common/formats/musicDataFile.h"

#include <QString>

#include <functional>
#include <vector>

namespace database {
class TDbTable;
}

namespace automation {

struct TMusicImportKind {
    QString Name;
    QString Description;
    QString Filter;
};
// Selector, MusicMaster, POWERGOLD, tarnTools Generic, in that order.
const std::vector<TMusicImportKind>& MusicImportKinds();

// Every 10 records up to 500, every 50 up to 1000, every 100 above.
int MusicExportProgressStep(int count);

struct TExportProgress {
    std::function<void(const QString& label, int maximum)> begin;
    std::function<void(int position)> position;
    std::function<void()> end;
};
using TExportLog = std::function<void(const QString&)>;

// The data set's rows (CartNo, Title, Artist) from the first; the data set returns to its row.
bool pExportMusicToTarn_File(const QString& fileName, database::TDbTable& dataSet,
                             const TExportProgress& progress, const TExportLog& log);
bool pExportToCSV_File(const QString& fileName, database::TDbTable& dataSet, bool withHeader,
                       const TExportProgress& progress, const TExportLog& log);

} // namespace automation
