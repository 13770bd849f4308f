#pragma once
// Printing of plain lists of text lines (task lists, lock-out lists, the About box's system
// information, the item list window) on the default printer: a header line, a footer with the
// page number and the date, fixed margins and a fixed line pitch, plus the clipboard copy of a
// list. With CORVANE_PRINT_DIR set, every job becomes a PDF file in that folder (Letter, 1200 dpi,
// no unprintable margin) named from its title and a number, and a printer counts as available.

#include <QString>
#include <QStringList>

#include <functional>

class QFont;
class QPainter;
class QRect;

namespace ui {

// A page decoration: called with the canvas, the page number, the area it owns, the job's title
// and the continue flag, which it may clear to stop the job. The list font is set back after it.
using TPrintPageProc = std::function<void(QPainter& canvas, int page, const QRect& area, const QString& title,
                                          bool& continuePrinting)>;

// A grey rule above the text and the title (the program's name for an empty title) above it.
void pPrintHeader(QPainter& canvas, int page, const QRect& area, const QString& title,
                  bool& continuePrinting);
// A grey rule at the top of the footer; "Page n" at the right, the date and time at the left.
void pPrintFooter(QPainter& canvas, int page, const QRect& area, const QString& title,
                  bool& continuePrinting);

// The title printed for an empty one.
QString defaultPrintTitle();

// The standard parameters of every caller (the About box prints with a bottom margin of 0.5).
constexpr double stdLeftMargin = 0.75, stdRightMargin = 0.5, stdTopMargin = 0.75, stdBottomMargin = 1.0;
constexpr double stdLinesPerInch = 6.0;

// At least one printer is installed (always, when jobs go to CORVANE_PRINT_DIR).
bool fPrinterAvailable();

// Prints the lines in the font; margins in inches. Returns the pages printed, 0 when a decoration
// stopped the job (which is then aborted), or -1 with the printer's error text (margins that leave
// no line on a page, a font missing, no printer to start the job on).
int pvPrintStrings(const QStringList& lines, const QFont* font, const QString& title,
                   const TPrintPageProc& header, const TPrintPageProc& footer, double leftMargin,
                   double rightMargin, double topMargin, double bottomMargin, double linesPerInch,
                   QString* errorText = nullptr);
// The same with the standard decorations, margins (but the bottom one) and pitch.
int printStringsStandard(const QStringList& lines, const QFont& font, const QString& title,
                         double bottomMargin = stdBottomMargin, QString* errorText = nullptr);

// The lines as one text, each ended by CR LF, on the clipboard.
void pCopyStringsToClipboard(const QStringList& lines);
// That text; also what a saved list holds.
QString stringsAsText(const QStringList& lines);

} // namespace ui
