/*
 * Prints a log as a paged table to a preview, a printer or a PDF file. pPrintLog asks for the
 * destination and sets up the printer, and printLogReport runs one TLogReport over the records.
 * The fPrint functions turn a record into text with tab characters, and printTabbed places each
 * part of that text in the column of the same number, so rows, headings and tab stops must agree
 * on nine columns. Positions are kept in inches and turned into device pixels only for drawing.
 * The report draws a row first and decides on a page break afterwards.
 */
#include "corvane/logedit/logPrint.h"

#include "common/eventlog/pvAppEventLog.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace logedit {

namespace {

// Takes the first four characters of the time text: "143005" gives "14:30".
QString hhmm(const formats::TRiboLogRec& rec) {
    const QString t = rec.logTimeText();
    return t.left(2) + ":" + t.mid(2, 2);
}

QString field(const formats::TRiboLogRec& rec, int first, int last) {
    return rec.bodyField(first, last);
}

QString typeLetter(const formats::TRiboLogRec& rec) {
    return QString(QChar::fromLatin1(rec.LineType));
}

// Seconds as "hh:mm:ss".
QString secondsText(int secs) {
    // Negative values count as 0. Hours are not wrapped at a day: 3725 gives "01:02:05" and 90061
    // gives "25:01:01".
    secs = std::max(0, secs);
    return QString::asprintf("%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
}

// The tab stops (inches): the start of each column and its width, alignment.
struct Tab {
    double left, width;
    Qt::Alignment align;
};
// The table is built once, on first use, by adding up the widths from 0.5 inch: the columns start
// at 0.5, 1.125, 1.625, 2.125, 2.75, 5.25, 5.875, 6.5 and 7.25, and the last ends at 8.0. Changing
// one width therefore moves every column to its right.
const std::array<Tab, 9>& tabs() {
    static const std::array<Tab, 9> t = [] {
        const double widths[9] = {0.625, 0.5, 0.5, 0.625, 2.5, 0.625, 0.625, 0.75, 0.75};
        const Qt::Alignment aligns[9] = {Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignHCenter,
                                         Qt::AlignLeft,    Qt::AlignLeft,    Qt::AlignRight,
                                         Qt::AlignHCenter, Qt::AlignLeft,    Qt::AlignLeft};
        std::array<Tab, 9> r{};
        double x = 0.5;
        for (int i = 0; i < 9; ++i) {
            r[size_t(i)] = {x, widths[i], aligns[i]};
            x += widths[i];
        }
        return r;
    }();
    return t;
}

// All of these are in inches, the unit in which the page layout is set and measured.
constexpr double kMarginTop = 0.35, kMarginBottom = 0.5, kMarginLeft = 0.25, kMarginRight = 0.25;
constexpr double kTabMargin = 5.0 / 72; // the first tab's margin of 5 points

} // namespace

// The digits are filled up to five with zeros and the last two become the seconds: "330" turns
// into "00330" and then "003:30". Empty text gives "000:00", so there are always two digits to
// split off.
QString printLength(const QString& text) {
    const QString f = text.trimmed().rightJustified(5, '0');
    return f.left(f.size() - 2) + ":" + f.right(2);
}

QString fPrintBlankRow(const formats::TRiboLogRec& rec) {
    return "\t" + hhmm(rec) + "\t" + typeLetter(rec);
}

// Four tabs stand ahead of the cart number in each case, so it falls into column 4 whether or not
// a time is printed. spotTimes 1 prints the record's hour and minute followed by the first three
// body characters, 2 prints SchedTime with its seconds, and other values leave the time column
// empty.
QString fPrintCartRow(const formats::TRiboLogRec& rec, int spotTimes) {
    QString s;
    if (spotTimes == 1)
        s = "\t" + hhmm(rec) + QString::fromLatin1(rec.bodyBytes(1, 3)) + "\t\t\t";
    else if (spotTimes == 2)
        s = "\t" + platform::FormatDateTime(QStringLiteral("hh:nn:ss"), rec.SchedTime) + "\t\t\t";
    else
        s = QStringLiteral("\t\t\t\t");
    return s + field(rec, 4, 7) + "\t" + field(rec, 8, 31) + "\t" + printLength(field(rec, 34, 38)) + "\t" +
           field(rec, 39, 42) + "\t" + field(rec, 43, 48) + "\t" + field(rec, 51, 54);
}

// The two-letter code at the start of the body decides which body columns hold the description,
// length and other values. It is compared in upper case but printed as stored, except for the "XF"
// rows. An unlisted code prints only time and type letter, without the code itself.
QString fPrintDirectiveRow(const formats::TRiboLogRec& rec) {
    QString s = "\t" + hhmm(rec) + "\t" + typeLetter(rec);
    const QString code = QString::fromLatin1(rec.bodyBytes(1, 2));
    const QString upper = code.toUpper();
    // The execute-function directive as item editing writes it ("PV", and "CR" of older logs);
    // a directive coded "XF" is not one of them.
    if (upper == QLatin1String("PV") || upper == QLatin1String("CR"))
        return s + "\tXF\t\t" + field(rec, 27, 56) + "\t\t\t" + field(rec, 3, 4);
    if (upper == QLatin1String("LW"))
        return s + "\t" + code + "\t\t" + field(rec, 27, 56) + "\t\t\t" + field(rec, 3, 4);
    // The description ends at 55 here because the seconds begin at 56. Seconds that are not a
    // number count as 0 and print as "00:00:00".
    if (upper == QLatin1String("LR") || upper == QLatin1String("LS") || upper == QLatin1String("LP"))
        return s + "\t" + code + "\t\t" + field(rec, 27, 55) + "\t" + printLength(field(rec, 3, 7)) + "\t" +
               secondsText(formats::strToIntDef(rec.bodyBytes(56, 60).trimmed(), 0));
    // This is the one directive row that fills the cart column, so there is a single tab between
    // cart and description where the others have two.
    if (upper == QLatin1String("PC"))
        return s + "\t" + code + "\t" + field(rec, 8, 11) + "\t" + field(rec, 27, 54) + "\t" +
               printLength(field(rec, 3, 7)) + "\t" + field(rec, 12, 15);
    return s;
}

// The label takes the place of the type letter in column 2, and three tabs carry the note's text
// to the description column.
QString fPrintNoteRow(const formats::TRiboLogRec& rec) {
    return "\t" + hhmm(rec) + "\tLog Note\t\t\t" + field(rec, 1, 31);
}

QString fPrintTitleRow(const formats::TRiboLogRec& rec) {
    return "\t" + hhmm(rec) + "\t" + typeLetter(rec) + "\t\t\t" + field(rec, 1, 31) + "\t" +
           printLength(field(rec, 32, 36)) + "\t" + field(rec, 39, 42);
}

// ---- the setup window

TfrmLogPrintSetup::TfrmLogPrintSetup(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TfrmLogPrintSetup"));
    setWindowTitle(QStringLiteral("Corvane 2 Log Print Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral(" Report Destination "), this);
    auto* boxLayout = new QVBoxLayout(box);
    const char* names[3] = {"Preview", "Printer", "File"};
    // The index of a button is its Destination value: destination() casts it back and
    // setDestination() looks it up, so the order of the names must follow the enumeration.
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new QRadioButton(QLatin1String(names[i]), box);
        boxLayout->addWidget(buttons_[i]);
    }
    auto* fileRow = new QHBoxLayout;
    file_ = new QLineEdit(box);
    auto* browse = new QPushButton(QStringLiteral("..."), box);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    boxLayout->addLayout(fileRow);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getSaveFileName(this, windowTitle(), file_->text(),
                                                          QStringLiteral("PDF (*.pdf *.PDF)"));
        // A cancelled file dialog returns an empty name, and the name entered before is then kept.
        if (!name.isEmpty())
            file_->setText(name);
    });
    // Without a printer the report goes to the preview or a file only.
    buttons_[Printer]->setEnabled(!QPrinterInfo::availablePrinters().isEmpty());
    buttons_[Preview]->setChecked(true);
}

TfrmLogPrintSetup::Destination TfrmLogPrintSetup::destination() const {
    for (int i = 0; i < 3; ++i)
        if (buttons_[i]->isChecked())
            return Destination(i);
    return Preview;
}

void TfrmLogPrintSetup::setDestination(Destination d) {
    // A request for a disabled destination, such as the printer when none is installed, is ignored
    // and the present choice stays.
    if (buttons_[d]->isEnabled())
        buttons_[d]->setChecked(true);
}

QString TfrmLogPrintSetup::fileName() const {
    return file_->text();
}

void TfrmLogPrintSetup::setFileName(const QString& name) {
    file_->setText(name);
}

// ---- the report

namespace {

// The report of one run: its body start, each row, the test after it and the page footer, as
// the report events of the main window.
class TLogReport {
public:
    // The job and the callback are held by reference, so both must outlive the report.
    // printLogReport ensures this by keeping the report as a local object.
    TLogReport(QPrinter& printer, const TLogPrintJob& job, const std::function<void(int)>& pageStatus)
        : printer_(printer), job_(job), pageStatus_(pageStatus) {}

    // Runs the body over the log; the number of pages.
    int ReportSystemLogPrint() {
        // The margins are set before painting begins, because the paint rectangle read below gives
        // the width and height that the whole layout relies on.
        printer_.setPageMargins(QMarginsF(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom),
                                QPageLayout::Inch);
        // A printer that cannot be opened gives 0 pages; any run that starts gives at least 1.
        if (!p_.begin(&printer_))
            return 0;
        dpi_ = printer_.resolution();
        const QRectF page = printer_.pageLayout().paintRect(QPageLayout::Inch);
        pageWidth_ = page.width();
        pageHeight_ = page.height();
        DetailShellLogBodyBefore();
        if (pageStatus_)
            pageStatus_(pageNo_);
        bool more = nextRow_ < int(job_.log->size());
        while (more) {
            DetailShellLogRowPrint();
            more = DetailShellLogRowAfter();
        }
        // DetailShellLogRowAfter prints a footer only when another page follows, so the last page
        // gets its footer here.
        DetailShellLogBodyFooter();
        p_.end();
        return pageNo_;
    }

private:
    void DetailShellLogBodyBefore() {
        // Record 0 is the log's information record and is not printed.
        nextRow_ = 1;
        fonts_[0] = QFont(QStringLiteral("Arial"), 14);
        fonts_[1] = QFont(QStringLiteral("Arial"), 10);
        fonts_[2] = QFont(QStringLiteral("Arial"), 8);
    }

    double px(double inches) const { return inches * dpi_; }
    // The height is measured with the printer's own font metrics, not the screen's, and returned
    // in inches so that it can be added to y_.
    double lineHeight(const QFont& f) const { return QFontMetricsF(f, &printer_).height() / dpi_; }

    // One line at the tab stops: the text before the first tab at the margin, part k at tab k.
    void printTabbed(const QString& text, const QFont& f, const QColor& colour) {
        p_.setFont(f);
        p_.setPen(colour);
        const double h = lineHeight(f);
        const QStringList parts = text.split('\t');
        // Counting starts at 1 because part 0 stands before the first tab; parts beyond the ninth
        // have no column and are dropped. The first column is moved in by its margin and narrowed
        // by the same amount, so its right edge stays put.
        for (int i = 1; i < parts.size() && i <= 9; ++i) {
            const Tab& t = tabs()[size_t(i - 1)];
            const double margin = i == 1 ? kTabMargin : 0;
            const QRectF cell(px(t.left + margin), px(y_), px(t.width - margin), px(h));
            p_.drawText(cell, int(t.align | Qt::AlignVCenter | Qt::TextSingleLine), parts[i].trimmed());
        }
        // drawText with a point places the baseline, so the ascent is added to bring the top of
        // the text to y_.
        if (!parts.isEmpty() && !parts[0].isEmpty())
            p_.drawText(QPointF(0, px(y_) + QFontMetricsF(f, &printer_).ascent()), parts[0]);
        // The position advances even when nothing was drawn, so an empty text takes up a blank
        // line.
        y_ += h;
    }

    void pageHeader() {
        p_.setFont(fonts_[0]);
        p_.setPen(Qt::black);
        const double h1 = lineHeight(fonts_[0]);
        // Title and print time share one line: y_ moves on only after both are drawn. The time is
        // read anew for each page, so the pages of a long report can show different times.
        p_.drawText(QRectF(0, px(y_), px(pageWidth_), px(h1)), int(Qt::AlignHCenter | Qt::AlignVCenter),
                    "Log: " + job_.stationName + " for " +
                        platform::FormatDateTime(QStringLiteral("DDD MMM dd, yyyy"), job_.logDate));
        p_.setFont(fonts_[2]);
        const QString now = platform::FormatDateTime(QStringLiteral("m/d/yy h:nn:ss am/pm"), platform::Now());
        const double w = QFontMetricsF(fonts_[2], &printer_).horizontalAdvance(now) / dpi_;
        // The box ends about half an inch from the right edge, as the page number does, and is
        // 0.01 inch wider than the text on each side, which leaves room for rounding.
        p_.drawText(QRectF(px(pageWidth_ - 0.5 - w - 0.01), px(y_), px(w + 0.02), px(h1)),
                    int(Qt::AlignRight | Qt::AlignVCenter), now);
        y_ += h1 + 0.05;
        // The two heading lines are read together by column: "Line" over "Type" in column 2, "Dir"
        // over "Type" in column 3, and "Relay" over "Cust#" in column 8.
        printTabbed(QStringLiteral("\t\tLine\tDir\t\t\t\tType\tRelay\tProd"), fonts_[1], Qt::black);
        QFont underline = fonts_[1];
        underline.setUnderline(true);
        printTabbed(QStringLiteral("\tTime\tType\tType\tCart\tDescription\tLength\tCode\tCust#\tCode"),
                    underline, Qt::black);
        y_ += 0.05;
    }

    void DetailShellLogRowPrint() {
        // The heading waits for the first row of a page, so it is never drawn on a page that has
        // no rows.
        if (pageStart_) {
            pageHeader();
            pageStart_ = false;
        }
        const formats::TRiboLogRec& rec = (*job_.log)[size_t(nextRow_)];
        QString text;
        QColor colour = Qt::black;
        bool bold = false;
        // The letter is matched without regard to case. A record of another type keeps an empty
        // text and so prints as a blank line.
        switch (QChar::fromLatin1(rec.LineType).toUpper().toLatin1()) {
        case 'B':
            text = fPrintBlankRow(rec);
            break;
        case 'C':
            text = fPrintCartRow(rec, job_.spotTimes);
            break;
        case 'D':
            text = fPrintDirectiveRow(rec);
            colour = Qt::blue;
            bold = true;
            break;
        case 'L':
            text = fPrintNoteRow(rec);
            colour = Qt::red;
            bold = true;
            break;
        case 'P':
            text = fPrintTitleRow(rec);
            colour = QColor(0, 128, 0);
            bold = true;
            break;
        default:
            break;
        }
        QFont f = fonts_[1];
        f.setBold(bold);
        // Each row is drawn once, on the page where it starts; a row taller than what is left is
        // clipped by the page.
        printTabbed(text, f, colour);
    }

    // True while rows are left; a new page once the position has reached the page height less
    // half an inch.
    bool DetailShellLogRowAfter() {
        ++nextRow_;
        const bool more = nextRow_ < int(job_.log->size());
        // With no rows left there is no break, which avoids an empty last page. On a page 10.15
        // inches high a break comes once y_ reaches 9.65, which keeps the footer at 9.85 clear of
        // a new row.
        if (more && y_ >= pageHeight_ - 0.5) {
            // The footer has to come before newPage and before the count goes up, as it draws on
            // the current page with the current number.
            DetailShellLogBodyFooter();
            printer_.newPage();
            ++pageNo_;
            if (pageStatus_)
                pageStatus_(pageNo_);
            y_ = 0;
            pageStart_ = true;
        }
        return more;
    }

    void DetailShellLogBodyFooter() {
        p_.setFont(fonts_[2]);
        p_.setPen(Qt::black);
        const QString text = "Page " + QString::number(pageNo_);
        const double w = QFontMetricsF(fonts_[2], &printer_).horizontalAdvance(text) / dpi_;
        p_.drawText(QPointF(px(pageWidth_ - 0.5 - w), px(pageHeight_ - 0.3)), text);
        p_.setFont(fonts_[1]);
    }

    QPrinter& printer_;
    const TLogPrintJob& job_;
    const std::function<void(int)>& pageStatus_;
    QPainter p_;
    std::array<QFont, 3> fonts_;
    // dpi_ is in dots per inch and the other three are in inches; y_ is the top of the next line,
    // measured from the top of the printable area.
    double dpi_ = 72, pageWidth_ = 0, pageHeight_ = 0, y_ = 0;
    int nextRow_ = 1, pageNo_ = 1;
    bool pageStart_ = true;
};

} // namespace

// Each call makes a new report, so page number, row and position start afresh. The preview depends
// on this, as it may ask for the pages more than once.
int printLogReport(QPrinter& printer, const TLogPrintJob& job,
                   const std::function<void(int page)>& pageStatus) {
    TLogReport report(printer, job, pageStatus);
    return report.ReportSystemLogPrint();
}

void pPrintLog(const TLogPrintJob& job, const QString& logFileName, QWidget* owner) {
    // A log of one record holds nothing but the information record, so it counts as empty.
    if (!job.log || job.log->size() < 2) {
        platform::TimedMessageDlg(QStringLiteral("There is nothing to print."),
                                  platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrOk,
                                  owner, 3000);
        return;
    }
    TfrmLogPrintSetup setup(owner);
    if (setup.exec() != QDialog::Accepted)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The status window while pages are made: "Printing page %p" or "Generating page %p".
    QLabel status(owner, Qt::Tool);
    status.setWindowTitle(QStringLiteral("Corvane 2 Print Status"));
    status.setMinimumWidth(240);
    const QString statusText = setup.destination() == TfrmLogPrintSetup::File
                                   ? QStringLiteral("Generating page %p")
                                   : QStringLiteral("Printing page %p");
    // The text is replaced in a copy, so "%p" is still there for the next page. The window first
    // appears when a page is reported, and as the preview passes no callback, it stays hidden
    // there.
    const std::function<void(int)> pageStatus = [&](int page) {
        status.setText(QString(statusText).replace(QLatin1String("%p"), QString::number(page)));
        status.show();
    };
    switch (setup.destination()) {
    case TfrmLogPrintSetup::Preview: {
        QPrintPreviewDialog preview(&printer, owner);
        preview.setWindowTitle(QStringLiteral("Corvane 2 Print Preview"));
        // The job is captured by reference, which holds because exec() does not return until the
        // preview is closed.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&job](QPrinter* pr) { printLogReport(*pr, job); });
        preview.exec();
        break;
    }
    case TfrmLogPrintSetup::Printer:
        printLogReport(printer, job, pageStatus);
        break;
    case TfrmLogPrintSetup::File:
        // Without a file name the command ends here, with nothing printed and no entry in the
        // event log.
        if (setup.fileName().isEmpty())
            return;
        // Format and file name must be set before the report starts painting, as QPrinter does not
        // take such changes during a print run.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(setup.fileName());
        printLogReport(printer, job, pageStatus);
        break;
    }
    eventlog::pLogEvent(QStringLiteral("pPrintLog"), "Log previewed/printed. [ " + logFileName + " ]",
                        eventlog::llDebug);
}

} // namespace logedit
