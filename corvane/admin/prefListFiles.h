#pragma once
// The preferences' list files: the log display colours (".LCF", section "Colors") and the cart
// categories (".CCF", section "Cart Masks"), exported and imported through the file requests of
// the dialog service. Each file is written whole through a temporary file and a rename.

#include <QString>

class QWidget;

namespace settings {
class TCustomIniFile;
}

namespace admin {

// The log display rows as the preferences window holds them: colours as their settings texts
// ("clNavy", "$00FF0000"), booleans as booleans.
struct TLogDisplayColors {
    QString LogFontName = QStringLiteral("Arial");
    int LogFontSize = 10;
    bool LogFontBold = false;
    QString ProbCartBG = QStringLiteral("clBtnFace");
    QString ProbCartFG = QStringLiteral("clRed");
    bool ProbCartBold = false;
    QString DirectiveBG = QStringLiteral("clAqua");
    QString DirectiveFG = QStringLiteral("clNavy");
    QString LogNoteBG = QStringLiteral("clYellow");
    QString LogNoteFG = QStringLiteral("clNavy");
    QString ProgTitleBG = QStringLiteral("clLime");
    QString ProgTitleFG = QStringLiteral("clNavy");
};

// The rows as section "Colors" of a settings file holds them (the font rows only when asked);
// absent keys read as the defaults above.
void readLogDisplayColors(const settings::TCustomIniFile& ini, TLogDisplayColors& colors, bool withFont);
void writeLogDisplayColors(settings::TCustomIniFile& ini, const TLogDisplayColors& colors, bool withFont);

// "Export Log Display Colors": false when cancelled or the file could not be written (warned).
bool pExportLogColors(const TLogDisplayColors& colors, const QString& programFolder,
                      QWidget* owner = nullptr);
// "Import Log Display Colors": true when the rows changed (the window is then modified).
bool pImportLogColors(TLogDisplayColors& colors, const QString& programFolder, QWidget* owner = nullptr);

// "Export Cart Categories" of the program-wide category list.
bool pExportCartCategories(const QString& programFolder, QWidget* owner = nullptr);
// "Import Cart Categories": true when the list changed. A file without the section "Cart Masks"
// changes nothing and says so.
bool pImportCartCategories(const QString& programFolder, QWidget* owner = nullptr);

} // namespace admin
