#pragma once
// The display texts and colours of one log grid row. Before the cells of a row are drawn, the
// row's record is decoded once into a row cache (decodeLogRow); every cell then takes its text and
// its colours from the cache by its logical column (cellText, cellAttributes).
//
// Logical columns: 0 "Time", 1 "Air OK", 2 "Status Info", 3 "Line Type", 4 "Dir Type",
// 5 "Cart Number", 6 "Description", 7 "Length", 8 "Type Code", 9 "Relay | Cust#", 10 "Prod Code",
// 11 "Title", 12 "Artist", 13 "Time Aired", 14 "Rec ID".

#include "corvane/logedit/logArrays.h"
#include "corvane/logedit/logTotals.h"
#include "platform/datetime.h"

#include <QColor>
#include <QString>

namespace logedit {

class TLogSession;
class TLogWindow;

enum TLogColumn : int {
    lcTime = 0,
    lcAirOK = 1,
    lcStatus = 2,
    lcLineType = 3,
    lcDirType = 4,
    lcCartNo = 5,
    lcDescription = 6,
    lcLength = 7,
    lcTypeCode = 8,
    lcRelayCustNo = 9,
    lcProdCode = 10,
    lcTitle = 11,
    lcArtist = 12,
    lcTimeAired = 13,
    lcRecID = 14,
    LogColumnCount = 15
};

// The headings of the headings row.
QString logColumnHeading(int column);

// The status marks of column 2.
namespace marks {
inline const QString Next = QStringLiteral("Next =>");
inline const QString On = QStringLiteral("On   =>");
inline const QString NextAndOn = QStringLiteral("!!N+O!!");
inline const QString ActiveDirective = QStringLiteral("ActD =>");
inline const QString NextDirective = QStringLiteral("NxtU =>");
} // namespace marks

// The texts and colours of one decoded row.
struct TLogRowCache {
    int index = -1; // the record decoded; -1 none
    // The kind by the type letter: 'B', 'C', 'D', 'I', 'L' or 'P' (upper case only); 0 for any
    // other letter. Only B, C, D, L and P rows have texts.
    char kind = 0;
    QString time;      // "hh:mm"; for carts the log time "hh:mm:ss"
    QString schedTime; // carts: the estimated air time "hh:mm:ss"
    QString status;
    QString dirCode, cart, description, length, typeCode, relay, prodCode, title, artist, timeAired;
    int aired = 0;
    int recordId = 0;
    // Carts: their colours (of their category, or of a problem cart) and bold flag, and whether
    // the row is at Next-To-Play or active in today's grid.
    QColor cartText, cartBack;
    bool cartBold = false;
    bool nextOrActive = false;
    // Load directives: the directive's own length is below the total of its carts.
    bool totalOverLength = false;
};

// What the decoding reads besides the record.
struct TLogRowContext {
    TLogDay day = TLogDay::Today;
    const TLogSession* session = nullptr;
    TLogWindow* window = nullptr; // active carts; the Now Playing button
    TInvLengths lengths;
    bool logFontBold = false; // [Colors] LogFontBold
};

// Decodes record `index` of the log into the cache. Load directives get their carts' total
// computed and stored in the record.
void decodeLogRow(TLogRowCache& cache, formats::TRiboLogArray& log, int index, const TLogRowContext& context);

// The length field as the grid shows it: trimmed, left-padded with "0" to five characters, a ":"
// before the last two ("00330" shows "003:30").
QString lengthDisplay(const QByteArray& field);

// The text of a logical column; the spot-times setting chooses the Time cell of carts.
QString cellText(const TLogRowCache& cache, int column, int spotTimes);

struct TCellAttributes {
    bool set = false; // false: the grid's own colours
    QColor back, text;
    bool bold = false;
};
// The colours of a cell of the decoded row (not for the headings row or the focused row).
TCellAttributes cellAttributes(const TLogRowCache& cache, int column);

} // namespace logedit
