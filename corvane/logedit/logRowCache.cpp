/*
 * Turns one log record into the strings and colours of a grid row. decodeLogRow clears the cache,
 * sorts the record by its type letter and hands carts and directives to their own decoders, which
 * slice the fixed-position body and ask the session, window and inventory for marks and problem
 * states. cellText and cellAttributes read no record, so they need decodeLogRow to have run for
 * the row first. Decoding also reaches outside the cache: it can enable a window button, and it
 * passes the log on as modifiable for load directive totals.
 */
#include "corvane/logedit/logRowCache.h"

#include "common/settings/cartCategories.h"
#include "common/settings/settingsFiles.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/logWindow.h"
#include "platform/textcodec.h"

#include <cmath>

namespace logedit {

using formats::TRiboLogRec;

namespace {

// Indexed by TLogColumn, so the order here must follow the enum. A heading left out would still
// compile and leave a null pointer at the end.
const char* const kHeadings[LogColumnCount] = {"Time",      "Air OK",        "Status Info", "Line Type",
                                               "Dir Type",  "Cart Number",   "Description", "Length",
                                               "Type Code", "Relay | Cust#", "Prod Code",   "Title",
                                               "Artist",    "Time Aired",    "Rec ID"};

QColor namedColor(const char* name) {
    QColor c;
    settings::colorFromText(QLatin1String(name), c);
    return c;
}

const QColor& clNavy() {
    static const QColor c = namedColor("clNavy");
    return c;
}
const QColor& clAqua() {
    static const QColor c = namedColor("clAqua");
    return c;
}
const QColor& clBtnFace() {
    static const QColor c = namedColor("clBtnFace");
    return c;
}
const QColor& clRed() {
    static const QColor c = namedColor("clRed");
    return c;
}
const QColor& clWhite() {
    static const QColor c = namedColor("clWhite");
    return c;
}

QString field(const TRiboLogRec& rec, int first, int last) {
    return rec.bodyField(first, last);
}

// "hh:mm:ss" of a date-time's time of day.
QString clockText(platform::TDateTime t) {
    return platform::FormatDateTime(QStringLiteral("hh:nn:ss"), t);
}

bool sameDay(platform::TDateTime a, platform::TDateTime b) {
    // The whole part of a date-time is its day and the fraction its time, so 45000.25 and 45000.75
    // are the same day.
    return std::trunc(a) == std::trunc(b);
}

QString codeOf(const TRiboLogRec& rec) {
    return platform::fromStationText(rec.Body.data(), 2);
}

void decodeCart(TLogRowCache& c, const TRiboLogRec& rec, int index, const TLogRowContext& ctx) {
    const bool today = ctx.day == TLogDay::Today;
    // Hour and minute are two bytes each of LogTime; body characters 1 to 3 are appended as they
    // stand and have to bring their own separator to complete hh:mm:ss.
    c.time = platform::fromStationText(rec.LogTime.data(), 2) + ':' +
             platform::fromStationText(rec.LogTime.data() + 2, 2) + field(rec, 1, 3);
    c.schedTime = clockText(rec.SchedTime);
    c.cart = field(rec, 4, 7);
    c.description = field(rec, 8, 31).trimmed();
    c.length = lengthDisplay(rec.bodyBytes(34, 38));
    c.typeCode = field(rec, 39, 42);
    c.relay = field(rec, 43, 48);
    c.prodCode = field(rec, 51, 54);

    // For carts, the next and playing marks belong to today's grid alone. The test for both comes
    // first, or the combined mark would never be reached.
    if (today) {
        const bool active = ctx.window && ctx.window->isLogRecActive(rec.RecordID);
        const bool next = ctx.session && index == ctx.session->nextToPlay();
        if (active && next)
            c.status = marks::NextAndOn;
        else if (active)
            c.status = marks::On;
        else if (next)
            c.status = marks::Next;
        c.nextOrActive = active || next;
        // Decoding an active row is what turns the jump button on; nothing in the decoding turns
        // it off again.
        if (active && ctx.window)
            ctx.window->setLogButtonEnabled(TLogButton::JumpNowPlaying, true);
    }

    // Problem carts: missing from the inventory, or out of their dates on the grid's day.
    bool problem = false;
    const QByteArray cartBytes = rec.bodyBytes(4, 7);
    // The inventory pointer is followed only after inUse() has agreed, and a cart field of four
    // asterisks is not looked up. Either problem overwrites the product code read above, so this
    // check has to come after it.
    if (ctx.session && ctx.lengths.inUse() && ctx.session->showCartStatus() && cartBytes != "****") {
        formats::TRiboInvRec inv;
        if (!formats::TpvRiboInventory::fFindInvCartRec(*ctx.lengths.inventory, c.cart, inv)) {
            c.prodCode = QStringLiteral("*MISS*");
            problem = true;
        } else if (!formats::TpvRiboInventory::ftarnValidDate(inv.BegDate, inv.EndDate,
                                                              ctx.session->logDate(ctx.day))) {
            c.prodCode = QStringLiteral("*DATE*");
            problem = true;
        }
    }
    if (problem) {
        const settings::LogColors& colors = settings::logColors();
        c.cartText = colors.ProbCartFG;
        c.cartBack = colors.ProbCartBG;
        c.cartBold = colors.ProbCartBold;
    } else {
        settings::fGetCartColors(c.cart, c.cartText, c.cartBack);
        c.cartBold = ctx.logFontBold;
    }
}

// The body layout depends on the code, so the same cache field is filled from different positions,
// or left empty when the code has no such part. A code not listed still gets its time, title and
// status mark.
void decodeDirective(TLogRowCache& c, formats::TRiboLogArray& log, int index, const TLogRowContext& ctx) {
    const TRiboLogRec& rec = log[size_t(index)];
    const bool today = ctx.day == TLogDay::Today;
    c.dirCode = codeOf(rec);
    const QString code = c.dirCode.toUpper();
    const bool playCart = code == QLatin1String("PC");

    if (code == QLatin1String("CR") || code == QLatin1String("PV") || code == QLatin1String("XF")) {
        c.relay = field(rec, 3, 6).trimmed();
        c.description = field(rec, 27, 56).trimmed();
    } else if (code == QLatin1String("LW")) {
        c.relay = field(rec, 3, 6).trimmed();
        c.description = field(rec, 27, 55).trimmed();
    } else if (code == QLatin1String("LR") || code == QLatin1String("LS") || code == QLatin1String("LP")) {
        c.description = field(rec, 27, 55);
        c.length = lengthDisplay(rec.bodyBytes(3, 7));
        QString total;
        // The carts' total is shown in the Type Code column. If the calculation fails, that cell
        // stays blank and the row is not flagged.
        if (fCalcStopSetLength(log, index, ctx.lengths, total)) {
            c.typeCode = total;
            // A negative result of the conversion counts as 0 seconds. With an own length of 120
            // seconds and a total of 180 the flag is set, and cellAttributes recolours the total.
            const int own = std::max(0, formats::TpvRiboGenLog::fLengthStrToSecs(c.length));
            c.totalOverLength = own < hmsToSecs(total);
        }
    } else if (playCart) {
        c.relay = field(rec, 56, 61);
        c.description = field(rec, 27, 55).trimmed();
        c.length = lengthDisplay(rec.bodyBytes(3, 7));
        c.typeCode = field(rec, 12, 15).trimmed();
        c.cart = field(rec, 8, 11);
        c.prodCode = field(rec, 23, 26);
    }

    const TRiboLogRec& now = log[size_t(index)];
    c.time = formats::hhmmDisplay(now.LogTime);
    c.title = now.titleText();
    if (now.TimeAired > 0)
        c.timeAired = clockText(now.TimeAired);

    // Marks: a play-cart row that is playing or next, else the active or next directive of the
    // grid's day.
    if (playCart && ctx.window && ctx.window->isLogRecActive(now.RecordID))
        c.status = marks::On;
    else if (playCart && today && ctx.session && index == ctx.session->nextToPlay())
        c.status = marks::Next;
    else if (ctx.session) {
        // An index alone does not tell which day's log it belongs to, so the directive's date must
        // match the grid's day too; otherwise the same row number would be marked in both grids. A
        // directive that is both active and next shows as active.
        const platform::TDateTime gridDay = ctx.session->logDate(ctx.day);
        if (index == ctx.session->activeDirectiveIndex() &&
            sameDay(ctx.session->activeDirectiveLogDate(), gridDay))
            c.status = marks::ActiveDirective;
        else if (index == ctx.session->nextDirectiveIndex() &&
                 sameDay(ctx.session->nextDirectiveLogDate(), gridDay))
            c.status = marks::NextDirective;
    }
}

} // namespace

QString logColumnHeading(int column) {
    if (column < 0 || column >= LogColumnCount)
        return QString();
    return QLatin1String(kHeadings[column]);
}

QString lengthDisplay(const QByteArray& raw) {
    // Padding ensures there are two characters to split off: an empty field gives "000:00" and
    // "45" gives "000:45". Longer text is not cut, so six digits show four before the colon.
    const QString text = platform::fromStationText(raw.trimmed()).rightJustified(5, '0');
    return text.left(text.size() - 2) + ':' + text.right(2);
}

void decodeLogRow(TLogRowCache& c, formats::TRiboLogArray& log, int index, const TLogRowContext& ctx) {
    // Each kind fills only some fields, so leftovers of the previous row must go. A rejected index
    // or type letter then leaves kind 0, which gives blank cells in the grid's own colours.
    c = TLogRowCache();
    c.index = index;
    if (index < 0 || size_t(index) >= log.size())
        return;
    const TRiboLogRec& rec = log[size_t(index)];
    switch (rec.LineType) {
    case 'B':
    case 'C':
    case 'D':
    case 'I':
    case 'L':
    case 'P':
        c.kind = rec.LineType;
        break;
    default:
        return;
    }
    // The kind stays set so that cellAttributes colours the row, but no texts are decoded and the
    // record ID remains 0.
    if (c.kind == 'I')
        return;
    c.aired = rec.AiredOK;
    c.recordId = rec.RecordID;

    switch (c.kind) {
    case 'B':
        c.time = formats::hhmmDisplay(rec.LogTime);
        break;
    case 'C':
        decodeCart(c, rec, index, ctx);
        c.title = rec.titleText();
        c.artist = rec.artistText();
        if (rec.TimeAired > 0)
            c.timeAired = clockText(rec.TimeAired);
        break;
    case 'D':
        decodeDirective(c, log, index, ctx);
        break;
    case 'L':
        c.time = formats::hhmmDisplay(rec.LogTime);
        // Trimmed before it is cut, so leading blanks do not use up the 24 characters.
        c.description = field(rec, 1, 31).trimmed().left(24);
        c.title = rec.titleText();
        break;
    case 'P':
        c.time = formats::hhmmDisplay(rec.LogTime);
        c.description = field(rec, 1, 31).trimmed();
        c.length = lengthDisplay(rec.bodyBytes(32, 36));
        c.typeCode = field(rec, 39, 42);
        c.title = rec.titleText();
        break;
    default:
        break;
    }
}

QString cellText(const TLogRowCache& c, int column, int spotTimes) {
    const char k = c.kind;
    if (k != 'B' && k != 'C' && k != 'D' && k != 'L' && k != 'P')
        return QString();
    switch (column) {
    case lcTime:
        // A cart's time follows the setting: 1 gives the log time, 2 the estimated one, other
        // values a blank. The other kinds show their time regardless.
        if (k == 'C')
            return spotTimes == 1 ? c.time : spotTimes == 2 ? c.schedTime : QString();
        return c.time;
    case lcAirOK:
        return QString::number(c.aired);
    case lcStatus:
        return k == 'C' || k == 'D' ? c.status : QString();
    case lcLineType:
        return QString(QLatin1Char(k));
    case lcDirType:
        return k == 'D' ? c.dirCode : QString();
    case lcCartNo:
        return k == 'C' || k == 'D' ? c.cart : QString();
    case lcDescription:
        return k == 'B' ? QString() : c.description;
    case lcLength:
        return k == 'C' || k == 'D' || k == 'P' ? c.length : QString();
    case lcTypeCode:
        return k == 'C' || k == 'D' || k == 'P' ? c.typeCode : QString();
    case lcRelayCustNo:
        return k == 'C' || k == 'D' ? c.relay : QString();
    case lcProdCode:
        return k == 'C' || k == 'D' ? c.prodCode : QString();
    case lcTitle:
        return k == 'B' ? QString() : c.title;
    case lcArtist:
        return k == 'C' ? c.artist : QString();
    case lcTimeAired:
        // A stored air time is not enough: the cell stays blank unless the aired value is exactly
        // 1.
        return (k == 'C' || k == 'D') && c.aired == 1 ? c.timeAired : QString();
    case lcRecID:
        return QString::number(c.recordId);
    default:
        return QString();
    }
}

TCellAttributes cellAttributes(const TLogRowCache& c, int column) {
    TCellAttributes a;
    const settings::LogColors& colors = settings::logColors();
    switch (c.kind) {
    case 'B':
        a = {true, clBtnFace(), clNavy(), false};
        break;
    case 'C':
        // A next or playing cart is bold whatever cartBold says, with its colours swapped in
        // columns 0 to 2; from Line Type on it keeps the cart's normal colours.
        if (c.nextOrActive) {
            a.set = true;
            a.bold = true;
            if (column > lcStatus) {
                a.back = c.cartBack;
                a.text = c.cartText;
            } else {
                a.back = c.cartText;
                a.text = c.cartBack;
            }
        } else {
            a = {true, c.cartBack, c.cartText, c.cartBold};
        }
        break;
    case 'D':
        a = {true, colors.DirectiveBG, colors.DirectiveFG, true};
        // Only the total's cell warns that the directive's own length is too short: red text, or
        // white where the directive background is itself red and the text would vanish.
        if (column == lcTypeCode && c.totalOverLength)
            a.text = colors.DirectiveBG == clRed() ? clWhite() : clRed();
        break;
    case 'I':
        a = {true, clAqua(), clNavy(), false};
        break;
    case 'L':
        a = {true, colors.LogNoteBG, colors.LogNoteFG, true};
        break;
    case 'P':
        a = {true, colors.ProgTitleBG, colors.ProgTitleFG, true};
        break;
    default:
        break;
    }
    return a;
}

} // namespace logedit
