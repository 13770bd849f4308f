/*
 * Prints string lists to PDF files in a PrintFolder and checks the pages by reading their text
 * back. Each line carries its own number, so a line lost, repeated or put on the wrong page shows
 * up in the comparison. The return value is checked along with the files: the page count on
 * success, 0 for a job stopped by its header, -1 for unusable arguments. The last test covers the
 * clipboard copy.
 */
#include "common/ui/pvPrintStrings.h"
#include "printTestSupport.h"
#include "uiTestApp.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ui;

namespace {

QStringList numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Line %1 of the list").arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

QFont listFont() {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPointSize(8);
    return f;
}

// The numbered lines printed on a page's text.
QList<int> linesOn(const QString& text) {
    QList<int> out;
    auto it = QRegularExpression("Line (\\d{3}) of the list").globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1).toInt();
    return out;
}

} // namespace

TEST(PrintStrings, PagesOf55LinesWithHeaderAndFooter) {
    uitest::app();
    uitest::PrintFolder folder;
    EXPECT_TRUE(fPrinterAvailable());
    const QFont font = listFont();
    QString error;
    // At 55 lines a page, 120 lines fill two pages and leave 10 for the third.
    EXPECT_EQ(printStringsStandard(numberedLines(120), font, "Task List: Morning", stdBottomMargin, &error),
              3)
        << error.toStdString();
    const QStringList files = folder.pdfFiles();
    ASSERT_EQ(files.size(), 1);
    // The colon of the title is replaced by an underscore in the file name, while the printed
    // header keeps it.
    EXPECT_TRUE(files[0].endsWith("Task List_ Morning-1.pdf")) << files[0].toStdString();
    EXPECT_EQ(uitest::pdfPages(files[0]), 3);
    EXPECT_TRUE(uitest::pdfInfo(files[0]).contains("612 x 792 pts (letter)"));

    struct PageCase {
        int page, first, last;
    } pages[] = {{1, 1, 55}, {2, 56, 110}, {3, 111, 120}};
    for (const auto& c : pages) {
        const QString text = uitest::pdfText(files[0], c.page);
        QList<int> expected;
        for (int i = c.first; i <= c.last; ++i)
            expected << i;
        EXPECT_EQ(linesOn(text), expected) << "page " << c.page;
        EXPECT_TRUE(text.contains("Task List: Morning")) << c.page;
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(c.page))) << c.page;
        // The title heads the page, the page number closes it.
        EXPECT_LT(text.indexOf("Task List: Morning"), text.indexOf("Line "));
        // Compared with the last list line, so the page number must come after the whole list.
        EXPECT_GT(text.indexOf(QStringLiteral("Page %1").arg(c.page)), text.lastIndexOf("of the list"));
    }

    // A second job of the same title gets the next number; an empty title prints the program's.
    EXPECT_EQ(printStringsStandard({"one"}, font, "Task List: Morning"), 1);
    EXPECT_EQ(printStringsStandard({"two"}, font, ""), 1);
    const QStringList all = folder.pdfFiles();
    // The names are sorted, so the job printed last, with the empty title, comes first in the
    // list.
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[2].endsWith("Task List_ Morning-2.pdf"));
    EXPECT_TRUE(all[0].endsWith("Corvane 2-1.pdf"));
    EXPECT_TRUE(uitest::pdfText(all[0]).contains("Corvane 2"));
}

TEST(PrintStrings, MarginsThatLeaveNoLineFailAndLeaveNoJob) {
    uitest::app();
    uitest::PrintFolder folder;
    const QFont font = listFont();
    // Letter paper is 8.5 by 11 inches. Side margins of 5 and 5 exceed the width, and 6 and 5 use
    // up the height. 5.4 and 5.55 leave 0.05 inch, or 3.6 points, too little for 8-point text. The
    // band accepted further down leaves 0.2 inch, enough for one line of a sixth of an inch but
    // not for two.
    struct Case {
        double left, right, top, bottom, lpi;
        const char* why;
    } cases[] = {
        {5, 5, 0.75, 1, 6, "5 inches left and right on letter paper"},
        {0.75, 0.5, 6, 5, 6, "top below bottom"},
        {0.75, 0.5, 5.4, 5.55, 6, "a band lower than a line of text"},
        {0.75, 0.5, 0.75, 1, 0, "no lines per inch"},
        {0.75, 0.5, 0.75, 1, -2, "negative lines per inch"},
        {0.75, 0.5, 0.75, 1, 5000, "a pitch that rounds to 0"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(pvPrintStrings(numberedLines(3), &font, "M", pPrintHeader, pPrintFooter, c.left, c.right,
                                 c.top, c.bottom, c.lpi, &error),
                  -1)
            << c.why;
        EXPECT_EQ(error, "pvPrintStrings: the supplied margins are too large, there is no area to print left "
                         "on the page.")
            << c.why;
    }
    // Checked before the next call, which does print and adds a file.
    EXPECT_TRUE(folder.pdfFiles().isEmpty());

    // A narrow band that still holds a line prints one line a page.
    EXPECT_EQ(pvPrintStrings(numberedLines(3), &font, "M", pPrintHeader, pPrintFooter, 0.75, 0.5, 5, 5.8, 6),
              3);

    // The missing font has its own message, although these margins would be fine.
    QString error;
    EXPECT_EQ(pvPrintStrings({"x"}, nullptr, "M", pPrintHeader, pPrintFooter, 0.75, 0.5, 0.75, 1, 6, &error),
              -1);
    EXPECT_EQ(error, "pvPrintStrings: requires a valid aFont parameter!");
}

TEST(PrintStrings, HeaderThatClearsTheFlagStopsTheJob) {
    uitest::app();
    uitest::PrintFolder folder;
    const QFont font = listFont();
    struct Case {
        int stopOnPage;
    } cases[] = {{1}, {2}};
    // The margins leave 9.25 inches, which at 6 lines an inch hold 55 lines, so 200 lines would
    // need four pages. Both stops therefore come before the list ends.
    for (const auto& c : cases) {
        QList<int> headerPages, footerPages;
        TPrintPageProc header = [&](QPainter& canvas, int page, const QRect& area, const QString& title,
                                    bool& cont) {
            headerPages << page;
            pPrintHeader(canvas, page, area, title, cont);
            // The standard header is drawn first, so the page that stops the job still has one.
            if (page == c.stopOnPage)
                cont = false;
        };
        TPrintPageProc footer = [&](QPainter& canvas, int page, const QRect& area, const QString& title,
                                    bool& cont) {
            footerPages << page;
            pPrintFooter(canvas, page, area, title, cont);
        };
        EXPECT_EQ(pvPrintStrings(numberedLines(200), &font, "Stop", header, footer, 0.75, 0.5, 0.75, 1, 6),
                  0);
        QList<int> expected;
        for (int p = 1; p <= c.stopOnPage; ++p)
            expected << p;
        EXPECT_EQ(headerPages, expected);
        // The footer of the stopped page is still drawn, and no further page is begun.
        EXPECT_EQ(footerPages, expected);
    }
    // Nothing is kept even from the job stopped on page 2, whose first page was complete.
    EXPECT_TRUE(folder.pdfFiles().isEmpty());
}

TEST(PrintStrings, CopyPutsCrLfEndedLinesOnTheClipboard) {
    uitest::app();
    pCopyStringsToClipboard({"first", "", "third"});
    // The last line is ended too, and the empty entry gives a bare line break.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\r\n\r\nthird\r\n");
    // An empty list must replace the earlier text, not leave it on the clipboard.
    pCopyStringsToClipboard({});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}
