#pragma once
// The commands of the Music Data page: "&Import Data" and the "&Utilities" items (proper case,
// upper case, emptying, the two exports). The page gives the Music table, its settings file
// ([MusicData]), its log and the file viewer; each command makes its own import object and
// progress window and frees them at its end.

#include <QString>

#include <functional>

class QWidget;

namespace database {
class TDbTable;
}
namespace settings {
class TCustomIniFile;
}

namespace admin {

class TnxMusicImportClass;

struct TMusicDataPage {
    database::TDbTable* table = nullptr;
    settings::TCustomIniFile* ini = nullptr;
    QWidget* owner = nullptr;
    QString programFolder;                                   // where the import log is saved
    std::function<void(const QString& text, int level)> log; // the window's log
    std::function<void(const QString& fileName)> viewLog;    // the file viewer
    std::function<void(bool busy)> setBusy;                  // both buttons off while a command runs
};

// "&Import Data".
void pImportMusicData(const TMusicDataPage& page);
// "Proper-Case Music" (mode 0) and "Convert Music to all UPPERCASE" (mode 1).
void pCapitalizeMusicCommand(const TMusicDataPage& page, int mode);
// "Empty Music Database".
void pEmptyMusicCommand(const TMusicDataPage& page);
// "Export Music to tarnTools Format" and "Export Music to CSV File".
void pExportMusicToTarnCommand(const TMusicDataPage& page);
void pExportMusicToCSVCommand(const TMusicDataPage& page);

} // namespace admin
