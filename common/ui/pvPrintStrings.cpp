/*
 * Lays text lines out on pages in device pixels and sends them to the default printer or to a PDF
 * file. pvPrintStrings gets a printer from makePrinter, turns the inch margins into pixel edges,
 * then for each page calls the header, draws lines at a fixed pitch and calls the footer. Text and
 * decorations share one painter, so the list font and black pen are set back after each
 * decoration. A continue flag passed by reference to both decorations can stop the job, which is
 * then aborted.
 */
#include "common/ui/pvPrintStrings.h"

#include "platform/clock.h"
#include "platform/datetime.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>

#include <cmath>
#include <memory>

namespace ui {

namespace {

const char marginsError[] =
    "pvPrintStrings: the supplied margins are too large, there is no area to print left on the page.";
const char fontError[] = "pvPrintStrings: requires a valid aFont parameter!";

int roundToInt(double v) {
    return static_cast<int>(std::lround(v));
}

QString printFolder() {
    return qEnvironmentVariable("CORVANE_PRINT_DIR");
}

// The PDF file of a job in the print folder: its title made safe for a name, and the first free
// number.
QString pdfFileFor(const QString& folder, const QString& title) {
    // The title "Locks: A/B" becomes "Locks_ A_B", and with "Locks_ A_B-1.pdf" already present the
    // result ends in "-2.pdf". Letters of other scripts stay, since the test goes by Unicode
    // class.
    QString base = title.isEmpty() ? defaultPrintTitle() : title;
    for (QChar& c : base)
        if (!c.isLetterOrNumber() && c != ' ' && c != '-' && c != '_')
            c = '_';
    base = base.trimmed().left(80);
    QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
        if (!QFile::exists(path))
            return path;
    }
}

// Returns null when there is no default printer. pdfPath is set only for a PDF job; left empty, it
// tells the caller that there is no file to remove.
std::unique_ptr<QPrinter> makePrinter(const QString& title, QString& pdfPath) {
    const QString folder = printFolder();
    if (!folder.isEmpty()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(1200);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        // Full page puts the painter's origin at the corner of the paper, so pvPrintStrings leaves
        // its margin offsets unshifted for a PDF.
        printer->setFullPage(true);
        pdfPath = pdfFileFor(folder, title);
        printer->setOutputFileName(pdfPath);
        printer->setDocName(title);
        return printer;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setDocName(title);
    return printer;
}

// A list font given in pixels (a widget's) is printed at the same size in points of a 96 dpi
// screen, so that it does not shrink to dots at the printer's resolution.
QFont printableFont(const QFont& font) {
    QFont f = font;
    // A font set in pixels reports a point size of -1. A 16 pixel font becomes 16 * 72 / 96 = 12
    // points; a font already in points passes unchanged.
    if (f.pointSizeF() <= 0 && f.pixelSize() > 0)
        f.setPointSizeF(f.pixelSize() * 72.0 / 96.0);
    return f;
}

QFont decorationFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    return f;
}

QPen rulePen(const QPainter& canvas) {
    QPen pen(Qt::gray);
    pen.setStyle(Qt::SolidLine);
    // One point wide: 17 pixels at 1200 dpi. The minimum of 1 matters because Qt draws a width of
    // 0 as a one-pixel hairline at any resolution.
    pen.setWidth(qMax(1, roundToInt(canvas.device()->logicalDpiY() / 72.0)));
    return pen;
}

// The right and bottom edges as the page layout counts them (one past the last pixel).
int rightOf(const QRect& r) {
    return r.x() + r.width();
}
int bottomOf(const QRect& r) {
    return r.y() + r.height();
}

} // namespace

QString defaultPrintTitle() {
    return QStringLiteral("Corvane 2");
}

void pPrintHeader(QPainter& canvas, int, const QRect& area, const QString& title, bool&) {
    const int dpiY = canvas.device()->logicalDpiY();
    canvas.setPen(rulePen(canvas));
    // Offsets are fractions of an inch, cut to whole pixels: at 1200 dpi the rule lies 66 pixels
    // above the bottom of the area and the text box ends 120 above it, which leaves the gap
    // between them.
    const int lineY = bottomOf(area) - dpiY / 18;
    canvas.drawLine(area.left(), lineY, rightOf(area), lineY);
    canvas.setFont(decorationFont());
    canvas.setPen(Qt::gray);
    const QFontMetrics fm = canvas.fontMetrics();
    const int y = bottomOf(area) - dpiY / 10 - fm.boundingRect(QStringLiteral("W")).height();
    // drawText takes the baseline, so the ascent is added to the top of the text.
    canvas.drawText(area.left(), y + fm.ascent(), title.isEmpty() ? defaultPrintTitle() : title);
}

void pPrintFooter(QPainter& canvas, int page, const QRect& area, const QString&, bool&) {
    const int dpiY = canvas.device()->logicalDpiY();
    canvas.setPen(rulePen(canvas));
    canvas.drawLine(area.left(), area.top(), rightOf(area), area.top());
    canvas.setFont(decorationFont());
    canvas.setPen(Qt::gray);
    const QFontMetrics fm = canvas.fontMetrics();
    const int y = area.top() + dpiY / 18 + fm.ascent();
    const QString pageText = QStringLiteral("Page %1").arg(page);
    canvas.drawText(rightOf(area) - fm.horizontalAdvance(pageText), y, pageText);
    canvas.drawText(area.left(), y, platform::DateTimeToStr(platform::Now()));
}

bool fPrinterAvailable() {
    if (!printFolder().isEmpty())
        return true;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

int pvPrintStrings(const QStringList& lines, const QFont* font, const QString& title,
                   const TPrintPageProc& header, const TPrintPageProc& footer, double leftMargin,
                   double rightMargin, double topMargin, double bottomMargin, double linesPerInch,
                   QString* errorText) {
    // Every failure return goes through here, so -1 comes with a text whenever the caller passed a
    // place for it.
    auto fail = [&](const QString& text) {
        if (errorText)
            *errorText = text;
        return -1;
    };
    if (!font) {
        qWarning("pvPrintStringsUnit01: %s", fontError);
        return fail(QString::fromLatin1(fontError));
    }
    QString pdfPath;
    auto printer = makePrinter(title, pdfPath);
    if (!printer)
        return fail(QStringLiteral("pvPrintStrings: there is no default printer."));

    bool cont = true;
    int page = 1;
    int next = 0;
    QPainter canvas;
    if (!canvas.begin(printer.get())) {
        QFile::remove(pdfPath);
        return fail(QStringLiteral("pvPrintStrings: the print job could not be started."));
    }
    // An error or a stopped job is aborted; a PDF that a printer would never have printed is
    // removed.
    auto abortJob = [&] {
        // Abort has to come while the painter is still active; end() would otherwise complete the
        // job and hand it over.
        printer->abort();
        canvas.end();
        if (!pdfPath.isEmpty())
            QFile::remove(pdfPath);
    };

    const int dpiX = printer->logicalDpiX();
    const int dpiY = printer->logicalDpiY();
    const QRect paper = printer->paperRect(QPrinter::DevicePixel).toRect();
    const QRect printable = printer->pageRect(QPrinter::DevicePixel).toRect();
    // The width of the strip at the left that the printer cannot reach, in pixels.
    const int offX = printable.x() - paper.x();
    const int offY = printable.y() - paper.y();
    // The wider of the asked margin and the unprintable strip wins. At 600 dpi a margin of 0.75
    // inch is 450 pixels, so a strip of 100 changes nothing, while a margin of 0.1 inch (60) is
    // raised to 100.
    int left = qMax(roundToInt(dpiX * leftMargin), offX);
    int top = qMax(roundToInt(dpiY * topMargin), offY);
    int right = qMin(paper.width() - roundToInt(dpiX * rightMargin), printable.width() + offX);
    int bottom = qMin(paper.height() - roundToInt(dpiY * bottomMargin), printable.height() + offY);
    if (!printer->fullPage()) {
        // The edges so far count from the paper's corner, but without full page the painter counts
        // from the printable area's corner. With a strip of 100 pixels, a left edge of 450 becomes
        // 350.
        left -= offX;
        right -= offX;
        top -= offY;
        bottom -= offY;
    }
    const QRect headerArea(left, 0, right - left, top);
    const QRect footerArea(left, bottom, right - left, printable.height() - bottom);
    // Six lines per inch at 1200 dpi give a pitch of 200 pixels. A zero or negative figure gives
    // 0, which the check below refuses.
    const int pitch = linesPerInch > 0 ? roundToInt(dpiY / linesPerInch) : 0;

    const QFont listFont = printableFont(*font);
    canvas.setFont(listFont);
    // Measured on a capital with an umlaut and a letter with a descender, so that the last line of
    // a page does not run into the footer.
    const int textHeight = canvas.fontMetrics().boundingRect(QStringLiteral("\u00C4y")).height();
    // A page must hold a line, and the pitch must move on, or the job would never end.
    if (left >= right || top >= bottom || pitch < 1 || top > bottom - textHeight) {
        abortJob();
        return fail(QString::fromLatin1(marginsError));
    }

    auto restoreFont = [&] {
        canvas.setFont(listFont);
        canvas.setPen(Qt::black);
    };
    // The check above guarantees that each page takes at least one line, so next reaches the end.
    // An empty list skips the loop and returns 1 without calling a decoration.
    while (next < lines.size() && cont) {
        if (header)
            header(canvas, page, headerArea, title, cont);
        restoreFont();
        if (cont) {
            // With the standard margins on Letter at 1200 dpi, top is 900 and bottom 12000. For a
            // text height of 150 the last line may start at 11850, so a pitch of 200 gives 55
            // lines. A header that cleared the flag skips the lines, but the footer is still
            // called.
            const int ascent = canvas.fontMetrics().ascent();
            for (int y = top; next < lines.size() && y <= bottom - textHeight; y += pitch)
                canvas.drawText(left, y + ascent, lines[next++]);
        }
        if (footer)
            footer(canvas, page, footerArea, title, cont);
        restoreFont();
        if (next < lines.size() && cont) {
            // A new page starts only while lines remain, so the job has no blank last page and
            // page ends as the count to return.
            ++page;
            printer->newPage();
        }
    }
    if (!cont) {
        abortJob();
        return 0;
    }
    canvas.end();
    return page;
}

int printStringsStandard(const QStringList& lines, const QFont& font, const QString& title,
                         double bottomMargin, QString* errorText) {
    return pvPrintStrings(lines, &font, title, pPrintHeader, pPrintFooter, stdLeftMargin, stdRightMargin,
                          stdTopMargin, bottomMargin, stdLinesPerInch, errorText);
}

QString stringsAsText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void pCopyStringsToClipboard(const QStringList& lines) {
    QGuiApplication::clipboard()->setText(stringsAsText(lines));
}

} // namespace ui
