// Log printing: the row texts of every record kind, and the report printed to PDF by the real
// main window and read back with pdftotext.
#include "corvane/logedit/logPrint.h"
#include "corvane/logedit/logSession.h"
#include "logToolsTest.h"

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

using namespace logedit;
using namespace logfix;

namespace {

// Checks printing at three levels: the tab-separated text of single rows, the whole report printed
// through the main window and its setup dialog, and the report routine called directly on a very
// small page. The window tests load a log, print it to a PDF in the test folder, and search the
// text that pdftotext gets back from it. This helper makes one raw log line into the record that
// the row functions take.
formats::TRiboLogRec rec(const QByteArray& line) {
    return fixtures::recordOfLine(line);
}

// The layout option keeps the columns side by side, which the patterns across columns rely on, and
// the final dash sends the text to standard output. If the tool cannot start, the result is empty
// and the checks for expected text fail.
QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(LogPrintRows, EachKindHasItsLine) {
    formats::TRiboLogRec est = rec(cart("0603", "07", "2001", "FIRST SPOT", "330"));
    // The day number plus a fraction of a day: 6 h 4 min 5 s is 21845 seconds of 86400, printed as
    // 06:04:05. It differs from the cart's own 06:03:07 so that the two times can be told apart.
    est.SchedTime = 45356 + (6 * 3600 + 4 * 60 + 5) / 86400.0;
    const struct {
        formats::TRiboLogRec r;
        // Used for cart rows only: 0 leaves the time column empty, 1 prints the log time and 2 the
        // scheduled time.
        int mode;
        const char* text;
    } cases[] = {
        {rec(blank("0630")), 0, "\t06:30\tB"},
        {est, 0, "\t\t\t\t2001\tFIRST SPOT              \t003:30\tSPOT\t000123\tP001"},
        {est, 1, "\t06:03:07\t\t\t2001\tFIRST SPOT              \t003:30\tSPOT\t000123\tP001"},
        {est, 2, "\t06:04:05\t\t\t2001\tFIRST SPOT              \t003:30\tSPOT\t000123\tP001"},
        {rec(relayDirective("0615", "PV", "12", "NEWS SWITCH")), 0,
         "\t06:15\tD\tXF\t\tNEWS SWITCH                   \t\t\t12"},
        {rec(relayDirective("0615", "CR", "12", "NEWS SWITCH")), 0,
         "\t06:15\tD\tXF\t\tNEWS SWITCH                   \t\t\t12"},
        {rec(relayDirective("0615", "XF", "12", "NEWS SWITCH")), 0, "\t06:15\tD"},
        {rec(relayDirective("0620", "lw", "01", "LOAD WINDOW")), 0,
         "\t06:20\tD\tlw\t\tLOAD WINDOW                   \t\t\t01"},
        {rec(loadDirective("0603", "LR", "00300", "BREAK ONE").left(5 + 55) + "3725 \r\n"), 0,
         "\t06:03\tD\tLR\t\tBREAK ONE                    \t003:00\t01:02:05"},
        {rec(playCart("0610", "00030", "3001", "JING", "PRD1", "PLAY THE JINGLE", "000456")), 0,
         "\t06:10\tD\tPC\t3001\tPLAY THE JINGLE             \t000:30\tJING"},
        {rec(note("0600", "Weather at the top")), 0,
         "\t06:00\tLog Note\t\t\tWeather at the top             "},
        {rec(title("0600", "THE MORNING SHOW", "06000", "PROG")), 0,
         "\t06:00\tP\t\t\tTHE MORNING SHOW               \t060:00\tPROG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString got;
        // Picks the row function by record kind; the title row is the default branch.
        switch (c.r.LineType) {
        case 'B':
            got = fPrintBlankRow(c.r);
            break;
        case 'C':
            got = fPrintCartRow(c.r, c.mode);
            break;
        case 'D':
            got = fPrintDirectiveRow(c.r);
            break;
        case 'L':
            got = fPrintNoteRow(c.r);
            break;
        default:
            got = fPrintTitleRow(c.r);
        }
        EXPECT_EQ(got, QString::fromLatin1(c.text));
    }
    // Length digits are trimmed, filled with zeros to five, and split into three for minutes and
    // two for seconds. An empty field prints as zero length.
    EXPECT_EQ(printLength(" 330 "), "003:30");
    EXPECT_EQ(printLength(""), "000:00");
}

class LogPrint : public LogToolsTest {
protected:
    // Prints the visible log through the setup window to a PDF file; its text.
    QString printToPdf(const QString& name) {
        const QString file = home.file(name);
        // Must be set up before the print call, which opens the setup window modally and returns
        // only once it is closed. The file name is captured by value.
        onModal<TfrmLogPrintSetup>([file](TfrmLogPrintSetup* s) {
            EXPECT_EQ(s->windowTitle(), "Corvane 2 Log Print Setup");
            s->setDestination(TfrmLogPrintSetup::File);
            s->setFileName(file);
            s->accept();
        });
        form->pPrintLog();
        return pdfText(file);
    }
};

TEST_F(LogPrint, TheReportHasItsHeaderHeadingsAndOneLinePerRecord) {
    makeWindow("[General]\r\nEventLogDetail=3\r\n");
    loadFixture();
    form->LogSession()->setLogDate(TLogDay::Today, kDay);
    const QString text = printToPdf("log.pdf");
    EXPECT_TRUE(text.contains("Log: Station One for Tue Mar 05, 2024"));
    EXPECT_TRUE(text.contains("3/5/24 10:00:00 am"));
    EXPECT_TRUE(text.contains(QRegularExpression("Line\\s+Dir\\s+Type\\s+Relay\\s+Prod")));
    EXPECT_TRUE(text.contains(QRegularExpression("Time\\s+Type\\s+Type\\s+Cart\\s+Description\\s+Length")));
    // Spot times hidden: carts without a time, the other rows with theirs.
    EXPECT_TRUE(text.contains(QRegularExpression("\\n\\s+2001\\s+FIRST SPOT OF THE BREAK\\s+003:30")));
    EXPECT_TRUE(text.contains(QRegularExpression("06:00\\s*Log Note\\s+Weather and")));
    EXPECT_TRUE(text.contains(QRegularExpression("06:15\\s+D\\s+XF\\s+EXECUTE THE NEWS SWITCH")));
    EXPECT_TRUE(text.contains(QRegularExpression("06:20\\s+D\\s+LW\\s+LOAD WINDOW")));
    EXPECT_TRUE(text.contains("Page 1"));
    // The small log has to fit on one page.
    EXPECT_FALSE(text.contains("Page 2"));
    EXPECT_TRUE(eventLog().contains("Log previewed/printed. [ "));
}

TEST_F(LogPrint, SpotTimesPageBreaksAndNothingToPrint) {
    makeWindow();
    QByteArray big = info();
    // Builds one cart per minute from 10:00 to 12:29, carrying at 60 minutes: i = 75 gives 1000 +
    // 100 + 15, or 1115.
    for (int i = 0; i < 150; ++i)
        big += cart(QByteArray::number(1000 + i / 60 * 100 + i % 60).constData(), "05", "5000", "A SPOT",
                    "00030");
    loadFixture(TLogDay::Today, big);
    // Type 1 prints each cart's log time with its seconds, so the first row shows 10:00:05.
    form->Session().LogTimesDisplayType = 1;
    const QString text = printToPdf("big.pdf");
    EXPECT_TRUE(text.contains("10:00:05"));
    EXPECT_TRUE(text.contains("Page 2"));
    EXPECT_TRUE(text.contains("Page 3"));
    // The header must be repeated on every page, so it occurs as often as the page numbers.
    EXPECT_EQ(text.count("Log: Station One for"), text.count(QRegularExpression("Page \\d")));
    // A log of only its header prints nothing.
    loadFixture(TLogDay::Today, info(), "030724S1.LOG");
    // Old questions are dropped so that the check sees only what this print call asks.
    dialogs.questions.clear();
    form->pPrintLog();
    EXPECT_TRUE(asked("There is nothing to print."));
}

TEST_F(LogPrint, APageSmallerThanARowStillEnds) {
    const formats::TRiboLogArray log = {rec(info()), rec(blank("0600")), rec(note("0601", "ONE")),
                                        rec(note("0602", "TWO"))};
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(home.file("tiny.pdf"));
    printer.setPageSize(QPageSize(QSizeF(3, 1), QPageSize::Inch));
    TLogPrintJob job;
    // The job holds only a pointer, so the log must outlive the print call.
    job.log = &log;
    // The header record takes no row, which leaves three. A page must accept at least one row even
    // when it is too low for it, or the loop would not advance; hence three pages.
    EXPECT_EQ(printLogReport(printer, job), 3);
}

} // namespace
