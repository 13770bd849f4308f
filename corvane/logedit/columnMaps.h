#pragma once
// The column maps of the two log grids (display column i shows record field map[i], -1 an empty
// text column) with their headings, widths and hidden flags, kept in [MainTableColMap] and
// [TomorrowTableColMap]; the log font and row height; the hour label above each grid; the hour
// list's font size. Main thread only.

#include "corvane/logedit/logArrays.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QFont;
class QListView;

namespace logedit {

class TLogPages;
class TMainLogs;

// One column as the visibility window lists it.
struct TLogColumnItem {
    QString caption;
    bool visible = true;
    bool enabled = true;
};

// The hour label of a grid whose top row shows the record: "12 am", "1 am" ... "12 Noon",
// "1 pm" ... "11 pm" from the record's first two time characters; empty for any other number or
// without such a record; current (kept) when the two characters are no number.
QString hourLabelText(const formats::TRiboLogArray* log, int topRecord, const QString& current);

// The row height of a font's measured text height: height + 6 above 16 pixels, else 23.
int logRowHeight(int textHeight);

class TColumnMaps {
public:
    TColumnMaps(TMainLogs& logs, TLogPages& pages);

    // Shows the check-list window with its caption and top text, centred over the main window,
    // item texts editable, its width fitted to the items, "Corvane 2" the title prefix of its
    // printed and saved list; true with the new captions and checks on OK. Empty: the window does
    // not exist yet and nothing changes.
    std::function<bool(const QString& caption, const QString& topText, std::vector<TLogColumnItem>& items)>
        chooseLogColumns;

    void pLoadColumnMap(TLogDay day);
    void pSaveColumnMaps();
    // Two display columns exchanged their places.
    void OvcLogTableColumnsChanged(TLogDay day, int column1, int column2);
    void mnuSetLogColumnVisibilityClick(TLogDay day);
    void mnuMakeAllLogColumnsVisibleClick(TLogDay day);
    // The first column that may be hidden: 2 on today's grid, 1 on tomorrow's.
    static int firstHideable(TLogDay day) { return day == TLogDay::Today ? 2 : 1; }

    void pSetLogFonts();
    // The hour label of the day's grid from its top row.
    void OvcLogTableTopLeftCellChanged(TLogDay day);

    // The hour list's font: larger, smaller (8 to 16 points), reset to 8.
    void pumnuMakeHourTotalsTextLargerClick();
    void pumnuMakeHourTotalsTextSmallerClick();
    void pumnuHourTotalsResetClick();
    int hourFontSize() const;
    void setHourFontSize(int points);

private:
    QString section(TLogDay day) const;
    TMainLogs& logs_;
    TLogPages& pages_;
};

} // namespace logedit
