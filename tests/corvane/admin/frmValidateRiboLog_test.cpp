/*
 * Tests the window that checks a day's log against an inventory and lists carts that are missing,
 * out of date or of the wrong length. dayLog() and inventory() are built for each other and yield
 * four problems, the starting point for the tests of views, tolerance and reports. Window prepares
 * a temporary settings folder first and creates the window second, because the window takes its
 * tolerance from there. The tests then validate and read rows, labels, status lines and reports,
 * or open the window through pDoLogValidate().
 */
#include "corvane/admin/frmValidateRiboLog.h"

#include "common/formats/logFixtures.h"
#include "common/settings/cartCategories.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using admin::TfrmValidateRiboLog;
using admin::TValidateRow;
using formats::TRiboInvArray;
using formats::TRiboInvRec;
using formats::TRiboLogRec;

namespace {

// The program's folder (and so its settings file) in a temporary folder.
struct Home {
    // dir exists before this body runs, so its path can go into the environment. That has to
    // happen before a window or a settings file is opened.
    Home() {
        uitest::app();
        qputenv("CORVANE_HOME", dir.path().toUtf8());
    }
    // Runs before dir is removed, as members are destroyed after the destructor body. The variable
    // would otherwise go on naming a deleted folder in later tests.
    ~Home() { qunsetenv("CORVANE_HOME"); }
    QTemporaryDir dir;
};

platform::TDateTime day(int y, int m, int d) {
    return platform::EncodeDate(y, m, d);
}

// auxCs is in hundredths of a second: 22100 is 221 seconds, or 3:41. Length is made 5 seconds
// longer than AuxMark on purpose, so a check that used Length by mistake would report carts that
// lie just inside the tolerance.
TRiboInvRec invRec(const char* cart, std::int32_t auxCs, platform::TDateTime beg, platform::TDateTime end) {
    TRiboInvRec r;
    r.setCartText(QString::fromLatin1(cart));
    r.setDescText(QStringLiteral("INVENTORY ") + cart);
    r.setLogLenText(QStringLiteral("00330"));
    r.Length = auxCs + 500;
    r.AuxMark = auxCs;
    r.BegDate = formats::tarnDateToValue(beg);
    r.EndDate = formats::tarnDateToValue(end);
    return r;
}

// One day after the end date of cart 1006 and inside the range of the other inventory records.
const platform::TDateTime logDate = day(2026, 12, 19);

std::vector<TRiboLogRec> dayLog() {
    using namespace fixtures;
    // With 3:30 = 210 seconds on the log and a tolerance of 10, lengths from 200 to 220 seconds
    // pass. 221 and 199 give a row, 220 and 200 do not. Cart 1006 is 500 seconds long as well as
    // expired but gives the date row alone. The last three lines are of other types and give no
    // row, although two of them hold numbers that are not in the inventory.
    std::vector<QByteArray> lines = {
        infoLine(),
        cart("0600", "00", "1000", "LONG SPOT"),                             // 3:41 against 3:30
        cart("0601", "00", "1001", "EDGE SPOT"),                             // 3:40
        cart("0602", "00", "1002", "SHORT SPOT"),                            // 3:19
        cart("0603", "00", "1003", "LOW EDGE"),                              // 3:20
        cart("0604", "00", "4444", "NOT THERE"),                             // missing
        cart("0605", "00", "****", "OPEN AVAIL"),                            // never checked
        cart("0606", "00", "1005", "NO LENGTH", "00000"),                    // no length check
        cart("0607", "00", "1006", "EXPIRED"),                               // date, no length row
        logLine('c', "0608", cartBody("00", "ab12", "LOWER CASE", "00330")), // found as AB12
        logLine('D', "0609", cartBody("00", "9999", "DIRECTIVE", "00330")),
        logLine('N', "0610", QByteArray("A NOTE 9998")),
        logLine('T', "0611", QByteArray("PROGRAM TITLE")),
    };
    std::vector<TRiboLogRec> log;
    for (const QByteArray& l : lines)
        log.push_back(recordOfLine(l));
    return log;
}

// Out of cart order on purpose: the caller's array must keep its order.
TRiboInvArray inventory() {
    const auto from = day(2026, 1, 1), to = day(2027, 1, 1);
    return {invRec("1006", 50000, from, day(2026, 12, 18)),
            invRec("1003", 20000, from, to),
            invRec("1000", 22100, from, to),
            invRec("AB12", 21000, from, to),
            invRec("1002", 19900, from, to),
            invRec("1001", 22000, from, to),
            invRec("1005", 6000, from, to)};
}

// Reduces a row to its kind of problem and its cart number, enough to compare which rows are shown
// and in what order.
std::vector<QString> problems(const std::vector<TValidateRow>& rows) {
    std::vector<QString> out;
    for (const TValidateRow& r : rows)
        out.push_back(r[0] + " " + r[2]);
    return out;
}

struct Window {
    Window() {
        // The tolerance has to be in the settings file before the next line, since the window
        // reads it while it is constructed.
        settings::TpvIniFile(home.dir.path() + "/Corvane.ini")
            .WriteInteger(QStringLiteral("General"), QStringLiteral("LengthCheck"), 10);
        w = new TfrmValidateRiboLog;
        w->pSetCaptionPrefix(QStringLiteral("Corvane 2 Log Validation -"));
        w->pSetLogInfo(QStringLiteral("/logs/12192026.LOG"), QStringLiteral("Corvane 2"), logDate,
                       QStringLiteral("WXYZ/FM"));
    }
    // The body runs before the members go, so the window is deleted while its settings folder and
    // the dialog answers still exist. A test must not close w itself: closing frees the window,
    // and it would be deleted a second time here.
    ~Window() { delete w; }
    Home home;
    admintest::Dialogs dialogs;
    TfrmValidateRiboLog* w;
};

} // namespace

TEST(LogValidation, FindsMissingDateAndLengthProblems) {
    Window t;
    EXPECT_EQ(t.w->lengthTolerance(), 10);
    const auto log = dayLog();
    const auto inv = inventory();
    ASSERT_TRUE(t.w->fValidate_Log(log, inv, true));
    const auto rows = t.w->shownRows();
    // The default view follows the order of the log, not that of the inventory or the kind of
    // problem.
    EXPECT_EQ(problems(rows),
              (std::vector<QString>{"Length 1000", "Length 1002", "Missing 4444", "Date 1006"}));
    EXPECT_EQ(t.w->errorCount(), 4);
    // The rows' fields.
    const TValidateRow length = rows[0];
    EXPECT_EQ(length[1], QStringLiteral("06:00"));
    EXPECT_EQ(length[3], QStringLiteral("LONG SPOT               "));
    // The length on the log comes first and the length from the inventory's AuxMark in brackets:
    // 22100 hundredths are 3:41.00.
    EXPECT_EQ(length[4], QStringLiteral("003:30 (03:41.00)"));
    EXPECT_EQ(length[5], QStringLiteral("SPOT"));
    EXPECT_EQ(length[6], QStringLiteral("000123"));
    EXPECT_EQ(length[7],
              formats::TpvRiboInventory::ftarnCalcBegDateStr(formats::tarnDateToValue(day(2026, 1, 1))));
    const TValidateRow missing = rows[2];
    // Without an inventory record there is no second length to show, and both dates stay empty.
    EXPECT_EQ(missing[4], QStringLiteral("003:30"));
    EXPECT_TRUE(missing[7].isEmpty());
    EXPECT_TRUE(missing[8].isEmpty());
    EXPECT_FALSE(rows[3][8].isEmpty());
    // The caller's inventory keeps its content and its order.
    EXPECT_EQ(inv, inventory());
    EXPECT_EQ(t.w->ErrorsValue->text(), QStringLiteral("4"));
    // dayLog() returns 13 records; the info line at the front is not counted as an element.
    EXPECT_EQ(t.w->LogElementsValue->text(), QStringLiteral("12"));
    EXPECT_EQ(t.w->InventoryCountValue->text(), QStringLiteral("7"));
    EXPECT_EQ(t.w->LengthCheckValue->text(), QStringLiteral("10 seconds (+/-)"));
    EXPECT_EQ(t.w->CaptionPanel->text(), QStringLiteral("Log Validation Status [ WXYZ/FM - Dec 19, 2026 ]"));
    EXPECT_EQ(t.w->windowTitle(),
              QStringLiteral("Corvane 2 Log Validation - Saturday Dec 19, 2026 for WXYZ/FM"));

    const QStringList memo = t.w->statusLines();
    ASSERT_EQ(memo.size(), 12);
    EXPECT_TRUE(memo[0].startsWith(QStringLiteral("  Validation started ")));
    EXPECT_EQ(memo[1], QStringLiteral("  Log: /logs/12192026.LOG"));
    EXPECT_EQ(memo[2], QString());
    EXPECT_EQ(memo[3], QStringLiteral("  Log Elements: 12"));
    EXPECT_EQ(memo[4], QStringLiteral("  Inventory Count: 7"));
    EXPECT_EQ(memo[6], QStringLiteral("  Validation Errors: 4"));
    EXPECT_EQ(memo[8], QStringLiteral("  Log validation has found carts missing or out-of-date. "));
    EXPECT_EQ(memo[9], QStringLiteral("  See validation error list below."));
    EXPECT_EQ(memo[10], QStringLiteral("  "));
    EXPECT_TRUE(memo[11].startsWith(QStringLiteral("  Validation Complete: ")));
}

TEST(LogValidation, ToleranceEdgesAndNoLengthCheck) {
    struct Case {
        int tolerance;
        std::int32_t auxCs;
        const char* logLength;
        bool row;
    };
    // A difference equal to the tolerance passes: with 5 seconds, 215.00 is accepted and 216.00 is
    // not. The check is off when the tolerance is 0 or the log gives the length 00000. A log
    // length of three digits, with or without a leading blank, is read as 3:30 too.
    const Case cases[] = {
        {10, 22100, "00330", true},  {10, 22000, "00330", false}, {10, 19900, "00330", true},
        {10, 20000, "00330", false}, {0, 90000, "00330", false},  {10, 90000, "00000", false},
        {5, 21600, "330", true},     {5, 21500, " 330", false},
    };
    for (const Case& c : cases) {
        // A new window and settings folder for each case, because setLengthTolerance() also stores
        // its value in the settings file.
        Window t;
        t.w->setLengthTolerance(c.tolerance);
        std::vector<TRiboLogRec> log{
            fixtures::recordOfLine(fixtures::infoLine()),
            fixtures::recordOfLine(fixtures::cart("0100", "00", "2000", "X", c.logLength))};
        TRiboInvArray inv{invRec("2000", c.auxCs, day(2026, 1, 1), day(2027, 1, 1))};
        t.w->fValidate_Log(log, inv, true);
        EXPECT_EQ(t.w->shownRows().size(), c.row ? 1u : 0u)
            << "tolerance " << c.tolerance << " aux " << c.auxCs << " length " << c.logLength;
    }
}

TEST(LogValidation, ViewsAndCartFiltersChooseTheRows) {
    Window t;
    // The categories are shared by the whole program and not owned by the window. They must be
    // filled before pLoadMaskCombo(), which builds one entry per category behind the one for all
    // carts.
    settings::TGeneralDataSet& categories = settings::createCategoriesDataSet();
    categories.Add({QStringLiteral("Spots"), QStringLiteral("clBlack"), QStringLiteral("clWhite"),
                    QStringLiteral("100#")});
    // Two masks separated by a comma, where matching one is enough: 4444 fits the first and 1006
    // the second. Cart 1006 also fits 100#, so it is shown under both categories.
    categories.Add({QStringLiteral("Others"), QStringLiteral("clBlack"), QStringLiteral("clWhite"),
                    QStringLiteral("4###,10?6")});
    t.w->pLoadMaskCombo();
    ASSERT_EQ(t.w->CartFilterCombo->count(), 3);
    EXPECT_EQ(t.w->CartFilterCombo->itemText(0), QStringLiteral("--- (All Carts) ---"));
    t.w->fValidate_Log(dayLog(), inventory(), true);

    struct Case {
        int view;
        int filter;
        std::vector<QString> rows;
    };
    // View and filter work together: a row has to pass both, and lengths under the second category
    // leave nothing. The grouped views sort as well, by the name of the problem or by the cart
    // number.
    const Case cases[] = {
        {admin::rvDefault, 0, {"Length 1000", "Length 1002", "Missing 4444", "Date 1006"}},
        {admin::rvDateOnly, 0, {"Date 1006"}},
        {admin::rvLengthOnly, 0, {"Length 1000", "Length 1002"}},
        {admin::rvMissingOnly, 0, {"Missing 4444"}},
        {admin::rvDefault, 1, {"Length 1000", "Length 1002", "Date 1006"}},
        {admin::rvDefault, 2, {"Missing 4444", "Date 1006"}},
        {admin::rvLengthOnly, 2, {}},
        {admin::rvGroupByEType, 0, {"Date 1006", "Length 1000", "Length 1002", "Missing 4444"}},
        {admin::rvGroupByCart, 0, {"Length 1000", "Length 1002", "Date 1006", "Missing 4444"}},
    };
    for (const Case& c : cases) {
        t.w->selectCartFilter(c.filter);
        t.w->setView(c.view);
        EXPECT_EQ(problems(t.w->shownRows()), c.rows) << "view " << c.view << " filter " << c.filter;
        // Printing and saving depend on the rows that are shown, not on the number of errors
        // found, so a filter that hides every row disables both.
        EXPECT_EQ(t.w->PrintAction->isEnabled(), !c.rows.empty());
        EXPECT_EQ(t.w->FileSaveAction->isEnabled(), !c.rows.empty());
    }
    // The grouped view counts its groups.
    t.w->selectCartFilter(0);
    t.w->setView(admin::rvGroupByEType);
    QStringList groups;
    for (int i = 0; i < t.w->ReportList->topLevelItemCount(); ++i)
        groups << t.w->ReportList->topLevelItem(i)->text(0);
    EXPECT_EQ(groups, (QStringList{"Date (1)", "Length (2)", "Missing (1)"}));
    settings::freeCategoriesDataSet();
}

TEST(LogValidation, MaskComboWithoutCategoriesLogsAndShowsEverything) {
    Window t;
    // Removes categories that another test may have left, so that the combo has no source at all.
    // It then stays empty, without even the entry for all carts, and the rows are not filtered.
    settings::freeCategoriesDataSet();
    t.w->pLoadMaskCombo();
    EXPECT_EQ(t.w->CartFilterCombo->count(), 0);
    t.w->fValidate_Log(dayLog(), inventory(), true);
    EXPECT_EQ(t.w->shownRows().size(), 4u);
}

TEST(LogValidation, ReValidationIsAskedOnlyOnAChange) {
    Window t;
    t.w->fValidate_Log(dayLog(), inventory(), true);
    ASSERT_EQ(t.w->errorCount(), 4);
    // This is the value already in force, so no question may appear.
    t.w->setLengthTolerance(10);
    EXPECT_TRUE(t.dialogs.messages.isEmpty());
    t.dialogs.answerYes = false;
    // Answering no keeps the old rows, so the count stays at 4, but the new tolerance is taken all
    // the same: entry 6, the one for 30 seconds, is ticked in both menus.
    t.w->setLengthTolerance(30);
    EXPECT_EQ(t.dialogs.messages, QStringList{QStringLiteral("Do you want to re-validate?")});
    EXPECT_EQ(t.w->errorCount(), 4);
    EXPECT_TRUE(t.w->ToleranceActions[6]->isChecked());
    EXPECT_TRUE(t.w->PopupToleranceActions[6]->isChecked());
    t.dialogs.answerYes = true;
    // A tolerance of 0 ends the length check. After the new validation only the missing cart and
    // the expired one are left.
    t.w->setLengthTolerance(0);
    EXPECT_EQ(t.dialogs.messages.size(), 2);
    EXPECT_EQ(t.w->errorCount(), 2); // no length rows any more
    EXPECT_EQ(t.w->LengthCheckValue->text(), QStringLiteral("None"));
    // Read through a new settings object, so the value must have reached the file. The default of
    // -1 would tell a missing entry from a stored 0.
    EXPECT_EQ(settings::TpvIniFile(t.home.dir.path() + "/Corvane.ini")
                  .ReadInteger(QStringLiteral("General"), QStringLiteral("LengthCheck"), -1),
              0);
}

TEST(LogValidation, SavedReportIsByteExact) {
    Window t;
    t.w->fValidate_Log(dayLog(), inventory(), true);
    const QString file = t.home.dir.path() + "/report.TXT";
    // The log date as month, day and year, then the station name. Its slash becomes an underscore,
    // since it would otherwise be taken for a folder.
    EXPECT_EQ(t.w->proposedReportName(), QStringLiteral("121926WXYZ_FM_Validate.TXT"));
    // Prepares the answer to the file dialog with this title, so that pSaveReport() gets its path
    // without a user.
    t.dialogs.presets().add(QStringLiteral("Save Validation Report"), file);
    t.w->pSaveReport();

    const QString rule(85, QLatin1Char('-'));
    const QString title = QStringLiteral("Log Validatation Report: Saturday Dec 19, 2026 for WXYZ/FM");
    // The title has 58 characters, so (85 - 58) / 2 = 13 blanks go in front. The line is then
    // filled up to the full width of 85.
    const int left = (85 - int(title.size())) / 2;
    QStringList expected;
    expected << rule << (QString(left, QLatin1Char(' ')) + title).leftJustified(85) << rule;
    expected << t.w->statusLines();
    expected << rule
             << QStringLiteral(
                    "Problem  Time  Cart Description              Length Type CustNo Beg Date   End Date")
             << rule;
    const QString beg =
        formats::TpvRiboInventory::ftarnCalcBegDateStr(formats::tarnDateToValue(day(2026, 1, 1)));
    const QString end =
        formats::TpvRiboInventory::ftarnCalcEndDateStr(formats::tarnDateToValue(day(2027, 1, 1)));
    const QString endExpired =
        formats::TpvRiboInventory::ftarnCalcEndDateStr(formats::tarnDateToValue(day(2026, 12, 18)));
    // The length column is 7 wide, enough for 003:30 and a blank. The longer text with both
    // lengths is not cut; it pushes the rest of the row to the right.
    expected << "Length   06:00 1000 LONG SPOT                003:30 (03:41.00)SPOT 000123 " +
                    beg.leftJustified(11) + end;
    expected << "Length   06:02 1002 SHORT SPOT               003:30 (03:19.00)SPOT 000123 " +
                    beg.leftJustified(11) + end;
    // A row without dates keeps its trailing blanks, as the column for the begin date is filled up
    // to 11 characters even when it is empty.
    expected << QStringLiteral("Missing  06:04 4444 NOT THERE                003:30 SPOT 000123            ");
    expected << "Date     06:07 1006 EXPIRED                  003:30 SPOT 000123 " + beg.leftJustified(11) +
                    endExpired;
    // The file is Latin-1 with CR LF behind each line, the last one included.
    QByteArray bytes;
    for (const QString& l : expected)
        bytes += l.toLatin1() + "\r\n";
    EXPECT_EQ(fixtures::readFile(file), bytes);

    // No problems: the status lines, the heading, no rows.
    std::vector<TRiboLogRec> clean{fixtures::recordOfLine(fixtures::infoLine()),
                                   fixtures::recordOfLine(fixtures::cart("0100", "00", "1001"))};
    // Validating again replaces the four earlier rows. Cart 1001 is at the edge of the tolerance,
    // so the report ends with the rule under the headings.
    t.w->fValidate_Log(clean, inventory(), true);
    const QStringList lines = t.w->reportLines();
    EXPECT_EQ(lines.last(), rule);
    EXPECT_EQ(lines[lines.size() - 2].left(7), QStringLiteral("Problem"));
    EXPECT_FALSE(t.w->PrintAction->isEnabled());
}

TEST(LogValidation, PrintedReportReadsBackFromPdf) {
    Window t;
    t.w->fValidate_Log(dayLog(), inventory(), true);
    const QString pdf = t.home.dir.path() + "/report.pdf";
    // Takes the place of the printer dialog: it directs the output to a PDF file and returns true
    // as if the user had accepted.
    t.w->choosePrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    t.w->pPrintReport();
    QProcess text;
    // Needs the pdftotext tool on the machine; without it the test fails rather than being
    // skipped. The last argument sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // Looks for single pieces of text, so the test does not depend on the spacing and line breaks
    // that the conversion produces.
    for (const char* part : {"Log Validatation Report: Saturday Dec 19, 2026 for WXYZ/FM",
                             "[ Default View - Sorted on Time ]", "Cart Filter:", "/logs/12192026.LOG",
                             "Corvane 2", "Page: 1", "LONG SPOT", "4444", "Missing", "Problem"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(part))) << part << "\n" << out.toStdString();
}

TEST(LogValidation, OpeningFromTheMainWindow) {
    Home home;
    admintest::Dialogs dialogs;
    QWidget main;
    // A QPointer turns null by itself when the window is deleted, which is how the caller learns
    // that it may open a new one.
    QPointer<TfrmValidateRiboLog> window;
    const auto log = dayLog();
    const auto inv = inventory();
    const std::vector<TRiboLogRec> onlyHeader{log.front()};
    const TRiboInvArray noInventory;
    struct Refusal {
        const std::vector<TRiboLogRec>* log;
        const TRiboInvArray* inv;
        const char* message;
    };
    // A null pointer and an empty inventory are refused alike. A log with just its info line gets
    // a message of its own, as it has no elements. After a refusal no window may have been
    // created.
    const Refusal refusals[] = {
        {nullptr, &inv, "You must have both a valid log and valid inventory to validate."},
        {&log, nullptr, "You must have both a valid log and valid inventory to validate."},
        {&log, &noInventory, "You must have both a valid log and valid inventory to validate."},
        {&onlyHeader, &inv, "There are no elements on the log to validate."},
    };
    for (const Refusal& r : refusals) {
        dialogs.messages.clear();
        admin::pDoLogValidate(&main, window, r.log, QStringLiteral("x.LOG"), logDate, r.inv,
                              QStringLiteral("S"));
        EXPECT_EQ(dialogs.messages, QStringList{QString::fromLatin1(r.message)});
        EXPECT_TRUE(window.isNull());
    }
    admin::pDoLogValidate(&main, window, &log, QStringLiteral("x.LOG"), logDate, &inv, QStringLiteral("S"));
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SignatureLabel->text(), QStringLiteral("Corvane"));
    // The count is waited for with the event loop running, up to 5 seconds, because the validation
    // need not be finished when pDoLogValidate() returns.
    QTRY_COMPARE_WITH_TIMEOUT(window->errorCount(), 4, 5000);
    TfrmValidateRiboLog* first = window;
    // A second call only brings it forward.
    window->showMinimized();
    admin::pDoLogValidate(&main, window, &log, QStringLiteral("x.LOG"), logDate, &inv, QStringLiteral("S"));
    EXPECT_EQ(window.data(), first);
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    // Closing frees it and clears the reference; its sizes are kept.
    window->resize(640, 480);
    window->close();
    // Deletion may come only after control is back in the event loop, so the test waits for the
    // pointer to clear before it reads the settings.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
    settings::TpvIniFile ini(home.dir.path() + "/Corvane.ini");
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ValidateRiboLog"), QStringLiteral("Width"), 0), 640);
    // The group-by-cart view was never chosen in this test, yet its column widths are stored as
    // well when the window closes.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("ValidateColumns.rvGroupByCart")));
}

TEST(LogValidation, EachViewKeepsItsFieldWidths) {
    Window t;
    settings::TpvIniFile ini(t.home.dir.path() + "/Corvane.ini");
    // t.w already exists at this point and would not pick these values up, so a second window is
    // created after they are written.
    ini.WriteInteger(QStringLiteral("ValidateColumns.rvDateOnly"), QStringLiteral("0"), 123);
    ini.WriteInteger(QStringLiteral("ValidateRiboLog"), QStringLiteral("Width"), 700);
    auto* w = new TfrmValidateRiboLog;
    w->show();
    EXPECT_EQ(w->width(), 700);
    // Nothing is stored for the default view, so this is its built-in width. It must come back
    // after the visit to the date view with its 123.
    const int defaultWidth = w->ReportList->columnWidth(0);
    w->setView(admin::rvDateOnly);
    EXPECT_EQ(w->ReportList->columnWidth(0), 123);
    // Changed while the date view is active, so it belongs to that view. Leaving the view must not
    // lose it, and closing must store it under rvDateOnly.
    w->ReportList->setColumnWidth(1, 77);
    w->setView(admin::rvDefault);
    EXPECT_EQ(w->ReportList->columnWidth(0), defaultWidth);
    w->close(); // frees itself and keeps the widths
    QApplication::processEvents();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ValidateColumns.rvDateOnly"), QStringLiteral("1"), 0), 77);
    // Called on the other window, which shares the same settings file, and it removes the widths
    // that w has just stored there.
    t.w->resetDisplayDefaults();
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("ValidateColumns.rvDateOnly")));
}
