/*
 * Exercises the log viewer window from loading to export. Most tests start from a Viewer, which
 * encodes seven sample records as a binary log in memory and loads them through LoadFromStream, so
 * expected rows, counts and texts all go back to sampleRecords. Settings are written to an ini
 * file in a temporary folder, and the file and section names have to be set on the form before the
 * action that uses them. Message boxes are taken by Answers and modal windows by whenModal, while
 * the form's own reports arrive through OnLogEvent.
 */
#include "common/formats/logFixtures.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/aboutDX.h"
#include "common/ui/logDisplay.h"
#include "common/ui/logViewSearch.h"
#include "common/ui/qGridExportProperties.h"
#include "platform/files.h"
#include "uiTestApp.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace ui;
using formats::TRiboLogDataSource;
using formats::TRiboLogRec;
using uitest::Answers;

namespace {

// Builds the record by way of a text log line, then sets AiredOK directly on the result as 1 or 0.
TRiboLogRec cartRec(const char* hhmm, const char* cart, const char* desc, const char* relay, bool aired) {
    TRiboLogRec r = fixtures::recordOfLine(
        fixtures::logLine('C', hhmm, fixtures::cartBody("00", cart, desc, "00330", "SPOT", relay)));
    r.AiredOK = aired ? 1 : 0;
    return r;
}

// Seven rows: carts AB12, XAB1, ab99, CD34 among a note, a directive and a program title.
std::vector<TRiboLogRec> sampleRecords() {
    // The order matters, since tests refer to rows by number. Row 1 has "AB" inside its cart name
    // but not at the start, row 3 has a lower-case cart and a description that looks like a
    // formula, and row 0 has characters that markup must escape. Row 5 alone has a relay value
    // starting with 5557.
    return {cartRec("0600", "AB12", "First <&> spot", "000123", true),
            cartRec("0601", "XAB1", "Second", "000124", false),
            fixtures::recordOfLine(fixtures::logLine('L', "0602", "A LOG NOTE")),
            cartRec("0603", "ab99", "=SUM(A1)", "000125", true),
            fixtures::recordOfLine(fixtures::logLine('D', "0604", "PV01")),
            cartRec("0605", "CD34", "Fourth", "555777", false),
            fixtures::recordOfLine(fixtures::logLine('P', "0606", "MORNING SHOW"))};
}

// Gives the bytes the program itself would write for these records. The same result serves as
// input for loading and as the expected content of a saved file.
QByteArray blfOf(const std::vector<TRiboLogRec>& recs) {
    formats::TRiboLogList list;
    list.Header = fixtures::recordOfLine(fixtures::infoLine());
    for (const auto& r : recs) {
        auto item = std::make_unique<formats::TRiboLogItem>();
        item->Decode(r);
        // The list takes over ownership of the item, so item must not be used after this.
        list.Add(std::move(item));
    }
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QString error;
    // EXPECT is used because an ASSERT returns without a value, which a function returning
    // QByteArray cannot do.
    EXPECT_TRUE(formats::SaveRiboLogToStream(buf, list, error));
    return buf.data();
}

// A viewer loaded with the sample, reporting its events into a list.
struct Viewer {
    Viewer() {
        // Connected before the load, so the load's own message is always events[0]. The handler
        // keeps a pointer to this Viewer, which therefore must not be copied or moved.
        form.OnLogEvent = [this](QObject*, const QString& name, const QString& text) {
            events << name + ": " + text;
        };
        QByteArray bytes = blfOf(sampleRecords());
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        EXPECT_TRUE(form.LoadFromStream(buf));
    }
    // Members are constructed in the order they are declared, and a widget needs the application
    // object first. Moving this below form would construct the window too early.
    struct App {
        App() { uitest::app(); }
    } app; // before the window
    TfrmLogDisplay form;
    QStringList events;
};

QString iniValue(const QString& file, const QString& section, const QString& key) {
    return settings::TpvIniFile(file).ReadString(section, key, "<none>");
}

} // namespace

TEST(LogDisplay, EmptyListShowsNoCountsAndRefusesToSave) {
    uitest::app();
    Answers answers;
    TfrmLogDisplay form;
    // With no records the number is left out altogether; it is not shown as 0.
    EXPECT_EQ(form.totalPanel()->text(), "  Total Records: ");
    EXPECT_EQ(form.displayedPanel()->text(), "  Displayed Records: ");
    EXPECT_FALSE(form.searchAction()->isEnabled());
    EXPECT_FALSE(form.searchAgainAction()->isEnabled());
    EXPECT_FALSE(form.exportMenuAction()->isEnabled());
    EXPECT_FALSE(form.saveAction()->isEnabled());
    // Called directly although the action is disabled, so SaveBLF has to refuse by itself. The
    // single entry in seen shows that it does so before asking for a file name.
    form.SaveBLF();
    EXPECT_EQ(answers.seen, QStringList({"There is no data to save.=OK"}));
    // The form is never shown here, so isVisible would be false for both bars. isVisibleTo asks
    // whether they would appear along with the form.
    EXPECT_FALSE(form.menuBar()->isVisibleTo(&form));
    EXPECT_TRUE(form.toolBar()->isVisibleTo(&form));
    EXPECT_EQ(form.searchAction()->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(form.searchAgainAction()->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(formatCount(1234567), "1,234,567");
    EXPECT_EQ(formatCount(999), "999");
}

TEST(LogDisplay, LoadShowsTheRowsWithTheirColumnsAndColours) {
    Viewer v;
    EXPECT_EQ(v.events, QStringList({"frmLogDisplay: Log LoadFromStream successful."}));
    EXPECT_EQ(v.form.totalPanel()->text(), "  Total Records: 7");
    EXPECT_EQ(v.form.displayedPanel()->text(), "  Displayed Records: 7");
    EXPECT_TRUE(v.form.grid()->isColumnHidden(TRiboLogDataSource::colId));
    // Starts at 1 because the hidden colId is column 0; the other fourteen columns are all
    // displayed.
    for (int c = 1; c < TRiboLogDataSource::ColumnCount; ++c)
        EXPECT_FALSE(v.form.grid()->isColumnHidden(c)) << c;
    EXPECT_TRUE(v.form.searchAction()->isEnabled());
    EXPECT_TRUE(v.form.saveAction()->isEnabled());

    const TLogGridModel* m = v.form.gridModel();
    struct Case {
        int column;
        const char* caption;
        int width;
    } headers[] = {
        {2, "Aired OK", 50}, {7, "Description", 220}, {10, "Relay / Cust#", 50}, {14, "Record ID", 55}};
    for (const auto& c : headers) {
        EXPECT_EQ(m->headerData(c.column, Qt::Horizontal).toString(), c.caption);
        EXPECT_EQ(v.form.grid()->columnWidth(c.column), c.width);
    }
    // Rows 2, 4 and 6 are the note, the directive and the program title. Each kind has its own
    // colour pair and bold text, while a cart row such as row 0 has no background of its own.
    struct Colour {
        int row;
        QColor fg, bg;
    } colours[] = {{2, QColor(0, 0, 128), QColor(255, 255, 0)},
                   {4, QColor(0, 0, 128), QColor(0, 255, 255)},
                   {6, QColor(255, 255, 0), QColor(0, 128, 128)}};
    for (const auto& c : colours) {
        EXPECT_EQ(m->data(m->index(c.row, 7), Qt::ForegroundRole).value<QColor>(), c.fg) << c.row;
        EXPECT_EQ(m->data(m->index(c.row, 7), Qt::BackgroundRole).value<QColor>(), c.bg) << c.row;
        EXPECT_TRUE(m->data(m->index(c.row, 7), Qt::FontRole).value<QFont>().bold());
    }
    EXPECT_FALSE(m->data(m->index(0, 7), Qt::BackgroundRole).isValid());
    // "Aired OK": a check when true, nothing at all when false.
    EXPECT_EQ(m->data(m->index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(m->data(m->index(1, 2), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(m->data(m->index(1, 2), Qt::DisplayRole).isValid());
    EXPECT_EQ(m->data(m->index(0, 7)).toString().trimmed(), "First <&> spot");
    EXPECT_FALSE(m->flags(m->index(0, 7)) & Qt::ItemIsEditable);

    // A stream that is not a log is refused with the reader's text; the grid shows what is left.
    QByteArray bad("\x05\x00\x00\x00garbage", 11);
    QBuffer buf(&bad);
    buf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(v.form.LoadFromStream(buf));
    EXPECT_EQ(v.events.last(), "frmLogDisplay: Error loading log data from stream.");
    // A failed load leaves the viewer with the blank count of an empty list; the seven earlier
    // rows are not kept.
    EXPECT_EQ(v.form.totalPanel()->text(), "  Total Records: ");
}

TEST(LogDisplay, SearchesFindRowsInTheirOwnOrder) {
    // A forward search without a focused row can find row 0 and stops with a box after the last
    // match. A backward search goes round instead: "ab" finds row 3, then row 0, then row 3 again.
    // With a row focused, the search begins beside it, so going backward from row 3 gives row 0
    // first although row 3 matches too.
    struct Case {
        const char* name;
        int column;
        const char* text;
        bool anywhere, backward;
        int focused; // -1: no row has the focus
        bool hideAb99;
        QList<int> found; // rows found by the search and each search again; -1 a "not found" box
        QString box;
    } cases[] = {
        {"from the beginning of the field",
         6,
         "ab",
         false,
         false,
         -1,
         false,
         {0, 3, -1},
         "No further instances of \"ab\" were found in column \"Cart No\"."},
        {"anywhere", 6, "ab", true, false, -1, false, {0, 1, 3, -1}, "No further instances of"},
        {"backward from row 0 begins at the last row", 6, "ab", false, true, -1, false, {3, 0, 3}, ""},
        {"from the focused row", 6, "ab", false, false, 1, false, {3, -1}, "No further instances of"},
        {"backward from the focused row", 6, "ab", false, true, 3, false, {0, 3}, ""},
        {"a match hidden by the filter is skipped", 6, "ab", false, false, -1, true, {0, -1}, ""},
        {"nothing from row 0",
         6,
         "zz",
         false,
         false,
         -1,
         false,
         {-1},
         "No instances of \"zz\" were found in column \"Cart No\"."},
        {"relay or customer number", 10, "5557", false, false, -1, false, {5, -1}, ""},
        {"description anywhere", 7, "<&>", true, false, -1, false, {0, -1}, ""},
        {"log time as the item keeps it", 1, "06:03", false, false, -1, false, {3, -1}, ""},
    };
    for (const auto& c : cases) {
        // A new window for each case, so that neither the focus nor a filter carries over from the
        // case before.
        Viewer v;
        Answers answers;
        // The filter hides row 3, whose cart is ab99, so the search has to stop after row 0. Rows
        // without a cart still pass, since an empty cart differs from AB99 as well.
        if (c.hideAb99)
            v.form.applyFilter({true, {{FilterField::CartNo, FilterOp::NotEquals, "AB99"}}});
        if (c.focused >= 0)
            v.form.grid()->setCurrentIndex(v.form.gridModel()->index(c.focused, 6));
        QList<int> found;
        for (int i = 0; i < c.found.size(); ++i) {
            // A search that finds nothing shows a box, so a grown seen list is what marks it. The
            // focused row alone could not tell, as it may still be the row of the last match.
            const int boxes = int(answers.seen.size());
            if (i == 0)
                v.form.searchFor(c.column, c.text, c.anywhere, c.backward);
            else
                v.form.SearchAgain();
            found << (answers.seen.size() > boxes ? -1 : v.form.focusedRow());
        }
        EXPECT_EQ(found, c.found) << c.name;
        // Compared by its start because seen adds the reply to the text. The wording depends on
        // the history: "No instances" when the first search fails, "No further instances" once a
        // row has been found.
        if (!c.box.isEmpty()) {
            ASSERT_FALSE(answers.seen.isEmpty()) << c.name;
            EXPECT_TRUE(answers.seen.last().startsWith(c.box))
                << c.name << ": " << answers.seen.last().toStdString();
        }
        // Searching must leave the grid able to hold a selection of several rows.
        EXPECT_EQ(v.form.grid()->selectionMode(), QAbstractItemView::ExtendedSelection);
    }
}

TEST(LogDisplay, SearchDialogOffersTheVisibleColumnsButAiredOk) {
    Viewer v;
    QStringList offered;
    // Prepared before Search is called, because that call does not return until the dialog is
    // closed. The offered names are collected by reference and compared afterwards.
    uitest::whenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TfrmLogViewSearch*>(d);
        ASSERT_TRUE(dlg);
        for (int i = 0; i < dlg->fieldBox()->count(); ++i)
            offered << dlg->fieldBox()->itemText(i);
        EXPECT_TRUE(dlg->backwardBox()->isVisibleTo(dlg));
        EXPECT_FALSE(dlg->searchButton()->isEnabled());
        // The box's item data is the grid column, which is not its position in the list. Cart No
        // is column 6 but the fifth entry, as the id and Aired OK columns are left out. A field
        // alone does not enable the button; a text is needed as well.
        dlg->fieldBox()->setCurrentIndex(dlg->fieldBox()->findData(6));
        EXPECT_FALSE(dlg->searchButton()->isEnabled());
        dlg->textBox()->setEditText("cd");
        EXPECT_TRUE(dlg->searchButton()->isEnabled());
        dlg->searchButton()->click();
    });
    v.form.Search();
    EXPECT_EQ(offered, QStringList({"Log Time", "Time Aired", "Line Type", "Dir Type", "Cart No",
                                    "Description", "Length", "Type Code", "Relay / Cust#", "Prod Code",
                                    "Title", "Artist", "Record ID"}));
    // "cd" finds the cart CD34 in row 5, so case is ignored.
    EXPECT_EQ(v.form.focusedRow(), 5);
    EXPECT_EQ(v.form.recentSearches(), QStringList({"cd"}));
}

TEST(LogDisplay, RecentSearchesKeepFifteenInTheSettingsFile) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Corvane.ini");
    {
        Viewer v;
        // Takes the "not found" boxes, since none of the texts searched for below occurs in a cart
        // name.
        Answers answers;
        v.form.SettingsFile = ini;
        v.form.SearchSection = "LogSearchMRU";
        v.form.show();
        // Sixteen texts for fifteen places, so the oldest, T1, drops out and T16 is on top.
        // Searching for T5 again moves it up without adding an entry, which gives T5, T16, T15 and
        // so on down to T2.
        for (int i = 1; i <= 16; ++i)
            v.form.searchFor(6, QStringLiteral("T%1").arg(i), false, false);
        v.form.searchFor(6, "T5", true, true); // an old text moves to the top
        const QStringList recent = v.form.recentSearches();
        ASSERT_EQ(recent.size(), 15);
        EXPECT_EQ(recent.first(), "T5");
        EXPECT_EQ(recent[1], "T16");
        EXPECT_FALSE(recent.contains("T1"));
        EXPECT_EQ(recent.last(), "T2");
        // Closing the window is what writes the searches and the last search's options to the
        // settings file.
        v.form.close();
        // Entry 0 is the message from the load in Viewer, so showing the window gives entry 1.
        EXPECT_EQ(v.events.mid(1, 1), QStringList({"frmLogDisplay: Starting."}));
        EXPECT_EQ(v.events.last(), "frmLogDisplay: Closing.");
    }
    EXPECT_EQ(iniValue(ini, "LogSearchMRU", "Count"), "15");
    EXPECT_EQ(iniValue(ini, "LogSearchMRU", "ST1"), "T5");
    EXPECT_EQ(iniValue(ini, "LogSearchMRU", "ST15"), "T2");
    // The field is stored as the grid column, 6 for Cart No, and not as its position in the search
    // dialog.
    EXPECT_EQ(iniValue(ini, "LogSearchMRU", "FieldIdx"), "6");
    EXPECT_EQ(iniValue(ini, "LogSearchMRU", "LookFor"), "T5");
    EXPECT_EQ(iniValue(ini, "LogSearchMRU", "SearchAnywhere"), "1");
    EXPECT_EQ(iniValue(ini, "LogSearchMRU", "BackwardSearch"), "1");

    // A new window reads them back (empty entries are skipped).
    settings::TpvIniFile(ini).WriteString("LogSearchMRU", "ST3", "");
    Viewer next;
    next.form.SettingsFile = ini;
    next.form.SearchSection = "LogSearchMRU";
    // Setting the file and section reads nothing yet; the stored search arrives when the window is
    // shown. Both names therefore have to be set before show.
    EXPECT_EQ(next.form.searchColumn(), -1);
    next.form.show();
    EXPECT_EQ(next.form.searchColumn(), 6);
    EXPECT_EQ(next.form.searchText(), "T5");
    EXPECT_TRUE(next.form.searchAnywhere());
    EXPECT_TRUE(next.form.searchBackward());
    EXPECT_EQ(next.form.recentSearches().size(), 14);
    EXPECT_FALSE(next.form.recentSearches().contains("T15"));
}

TEST(LogDisplay, SaveAndOpenBinaryLogFiles) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Corvane.ini");
    const QString blf = dir.filePath("saved.BLF");
    Viewer v;
    v.form.SettingsFile = ini;
    v.form.FolderSection = "BLF";
    {
        Answers answers({{"Save As", "saved"}});
        // The reply is the bare name "saved", so the folder has to come from LastSaveFolder and
        // the extension from the save itself.
        settings::TpvIniFile(ini).WriteString("BLF", "LastSaveFolder", dir.path());
        v.form.SaveBLF();
        // Four bytes come first, then 172 bytes for each record, with the header record counted
        // beside the seven rows: 4 + 172 * 8 = 1380.
        EXPECT_EQ(QFileInfo(blf).size(), 4 + 172 * (7 + 1));
        // Equal to the bytes that were loaded, so a log that goes through the viewer unchanged is
        // saved unchanged.
        EXPECT_EQ(fixtures::readFile(blf), blfOf(sampleRecords()));
        EXPECT_EQ(answers.seen.last(), "Log saved to: " + blf + ".=OK");
        EXPECT_EQ(v.events.last(), "frmLogDisplay: Log saved to: " + blf + ".");
    }
    {
        Answers answers({{"Save As", dir.filePath("no/dir/x.BLF")}});
        v.form.SaveBLF();
        EXPECT_TRUE(answers.seen.last().startsWith("Save log to " + dir.filePath("no/dir/x.BLF") +
                                                   " failed!\nError: Error saving log data to stream."))
            << answers.seen.last().toStdString();
    }

    // A plain form instead of a Viewer, so the rows it shows can only come from the opened file.
    // Its handler keeps the message texts without the sender's name.
    TfrmLogDisplay other;
    other.SettingsFile = ini;
    other.FolderSection = "BLF";
    QStringList events;
    other.OnLogEvent = [&](QObject*, const QString&, const QString& t) { events << t; };
    {
        Answers answers({{"Open", blf}});
        other.OpenBLF();
        EXPECT_EQ(other.windowTitle(), "Viewing: " + blf);
        EXPECT_EQ(other.totalPanel()->text(), "  Total Records: 7");
        // Opening remembers its folder under its own key, separate from LastSaveFolder.
        EXPECT_EQ(iniValue(ini, "BLF", "LastOpenFolder"), dir.path());
    }
    {
        fixtures::writeFile(dir.filePath("corrupt.BLF"), QByteArray("\x02\x00\x00\x00short", 9));
        Answers answers({{"Open", dir.filePath("corrupt.BLF")}});
        other.OpenBLF();
        EXPECT_EQ(answers.seen.last(), "Unable to load: " + dir.filePath("corrupt.BLF") + ".=OK");
        EXPECT_EQ(events.last(), "Error loading log data from stream.");
        // The title names the last file that loaded, so a failed open must not change it.
        EXPECT_EQ(other.windowTitle(), "Viewing: " + blf);
    }
}

namespace {

// The texts of every element of the given name, in order.
QStringList elementTexts(const QByteArray& xml, const QString& name) {
    // Reading with an XML parser checks the escaping and the structure together. The HTML export
    // has to be well-formed XML for this to work, and an element nested inside a wanted one counts
    // as an error.
    QXmlStreamReader r(xml);
    QStringList out;
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            out << r.readElementText();
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

} // namespace

TEST(LogDisplay, ExportsReadBack) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Corvane.ini");
    Viewer v;
    v.form.SettingsFile = ini;
    v.form.ExportSection = "cvLogGridExport";

    // The two flags are whether to export all rows and whether to expand groups, as the SaveAll
    // and ExpandGroups keys below show. The name "log" has no extension and becomes log.HTM.
    ASSERT_TRUE(v.form.exportDisplayed(ekHTML, dir.filePath("log"), true, false));
    const QByteArray html = fixtures::readFile(dir.filePath("log.HTM"));
    const QStringList cells = elementTexts(html, "td");
    // Seven rows of fourteen visible columns give 98 cells; the hidden id column is not exported.
    EXPECT_EQ(cells.size(), 7 * 14);
    EXPECT_TRUE(cells.contains("First <&> spot")) << cells.join('|').toStdString();
    EXPECT_EQ(elementTexts(html, "th").value(0), "Log Time");
    EXPECT_TRUE(html.contains("\r\n"));
    EXPECT_EQ(v.events.last(), "frmLogDisplay: HTML export: " + dir.filePath("log.HTM") + ".");
    EXPECT_EQ(iniValue(ini, "cvLogGridExport", "LastHTMLFile"), dir.filePath("log.HTM"));
    EXPECT_EQ(iniValue(ini, "cvLogGridExport", "HTMLSaveAll"), "1");
    EXPECT_EQ(iniValue(ini, "cvLogGridExport", "HTMLExpandGroups"), "0");

    ASSERT_TRUE(v.form.exportDisplayed(ekXML, dir.filePath("log.XML"), true, true));
    const QByteArray xml = fixtures::readFile(dir.filePath("log.XML"));
    EXPECT_EQ(xml.count("<Row>"), 7);
    // A row without a cart still writes an empty element, so the list keeps one entry per row. The
    // cart given as ab99 comes out as AB99.
    EXPECT_EQ(elementTexts(xml, "CartNo"), QStringList({"AB12", "XAB1", "", "AB99", "", "CD34", ""}));
    EXPECT_EQ(elementTexts(xml, "Description").value(0), "First <&> spot");
    EXPECT_EQ(elementTexts(xml, "AiredOK").value(0), "True");
    EXPECT_EQ(iniValue(ini, "cvLogGridExport", "XMLExpandGroups"), "1");

    ASSERT_TRUE(v.form.exportDisplayed(ekExcel, dir.filePath("log.XLS"), true, false));
    const QByteArray xls = fixtures::readFile(dir.filePath("log.XLS"));
    const QStringList data = elementTexts(xls, "Data");
    // The caption row counts here too: eight rows of fourteen cells make 112.
    EXPECT_EQ(data.size(), 8 * 14);
    // The description starting with "=" must reach the spreadsheet as text and not as a formula.
    // That is why every cell has to be typed as a string.
    EXPECT_TRUE(data.contains("=SUM(A1)"));
    EXPECT_FALSE(xls.contains("Formula"));
    EXPECT_EQ(xls.count("ss:Type=\"String\""), 8 * 14);

    // Only the selected rows, when not all go out; the filter's hidden rows never do.
    v.form.applyFilter({true, {{FilterField::LineType, FilterOp::Equals, "C"}}});
    EXPECT_EQ(v.form.displayedPanel()->text(), "  Displayed Records: 4");
    // Four cart rows pass the filter but one is selected, so with the first flag false only XAB1
    // may be written.
    v.form.grid()->selectRow(1);
    ASSERT_TRUE(v.form.exportDisplayed(ekText, dir.filePath("sel.TXT"), false, false));
    const QList<QByteArray> lines = fixtures::readFile(dir.filePath("sel.TXT")).split('\n');
    ASSERT_EQ(lines.size(), 3); // header, one row, the end after the last CR LF
    EXPECT_TRUE(lines[0].startsWith("Log Time"));
    // The text export uses fixed columns, so a value starts at the same offset as its caption.
    EXPECT_EQ(lines[0].indexOf("Cart No"), lines[1].indexOf("XAB1"));
    EXPECT_EQ(lines[0].indexOf("Description"), lines[1].indexOf("Second"));
    EXPECT_TRUE(lines[1].endsWith("\r"));
    EXPECT_EQ(iniValue(ini, "cvLogGridExport", "TextSaveAll"), "0");

    // A file that cannot be written is reported and the panel comes back.
    Answers answers;
    // The folder does not exist, so the export returns false after showing the error.
    EXPECT_FALSE(v.form.exportDisplayed(ekText, dir.filePath("no/such/x.TXT"), true, false));
    EXPECT_TRUE(answers.seen.last().startsWith("Unable to export to " + dir.filePath("no/such/x.TXT")));
    EXPECT_EQ(v.form.totalPanel()->text(), "  Total Records: 7");
}

TEST(LogDisplay, ExportDialogNeedsAFileAndRemembersItsKeys) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Corvane.ini");
    // Stored before the viewer exists, so the dialog should open with this name and with "all"
    // switched off.
    settings::TpvIniFile(ini).WriteString("cvLogGridExport", "LastXMLFile", dir.filePath("before.XML"));
    settings::TpvIniFile(ini).WriteString("cvLogGridExport", "XMLSaveAll", "0");
    Viewer v;
    v.form.SettingsFile = ini;
    v.form.ExportSection = "cvLogGridExport";
    Answers answers({{"Save Current Extended Inventory", dir.filePath("chosen")}});
    QString preset;
    // Starts as true so that the false expected later can only have come from the stored "0".
    bool presetAll = true;
    uitest::whenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TfrmQGridExportProperties*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), "Data Export Properties");
        preset = dlg->fileName();
        presetAll = dlg->exportAll();
        dlg->setFileName("");
        // The refusal shows a message and leaves the dialog open, so the same callback can carry
        // on, browse for a file and press OK again.
        dlg->okButton()->click(); // refused: no file
        EXPECT_TRUE(dlg->isVisible());
        dlg->Browse();
        dlg->setExportAll(true);
        dlg->okButton()->click();
    });
    v.form.Export(ekXML);
    EXPECT_EQ(preset, dir.filePath("before.XML"));
    EXPECT_FALSE(presetAll);
    EXPECT_EQ(answers.seen.value(0), "You must select a target file name for exported data.=OK");
    // Browse has added the extension: "chosen" came back as chosen.XML.
    EXPECT_EQ(answers.seen.value(1), "Save Current Extended Inventory=" + dir.filePath("chosen.XML"));
    EXPECT_TRUE(QFile::exists(dir.filePath("chosen.XML")));
    EXPECT_EQ(iniValue(ini, "cvLogGridExport", "LastXMLFile"), dir.filePath("chosen.XML"));
    EXPECT_EQ(iniValue(ini, "cvLogGridExport", "XMLSaveAll"), "1");
}

TEST(LogDisplay, CustomFilterConditionsAndTheirFile) {
    uitest::app();
    formats::TRiboLogItem cart;
    cart.Decode(cartRec("0600", "AB12", "x", "000123", true));
    formats::TRiboLogItem note;
    note.Decode(fixtures::recordOfLine(fixtures::logLine('L', "0602", "NOTE")));
    // The first value of a set is true when all conditions must hold and false when one is enough.
    // In the last set but one the cart is not line type L but AB12 contains B1, so it passes, and
    // the note passes by its type. A set without conditions lets everything through, and "c"
    // matches type C regardless of case.
    struct Case {
        FilterSet set;
        bool cart, note;
    } cases[] = {
        {{}, true, true},
        {{true, {{FilterField::AiredOK, FilterOp::Equals, "True"}}}, true, false},
        {{true,
          {{FilterField::LineType, FilterOp::Equals, "c"},
           {FilterField::CartNo, FilterOp::BeginsWith, "ab"}}},
         true,
         false},
        {{true,
          {{FilterField::LineType, FilterOp::Equals, "C"}, {FilterField::CartNo, FilterOp::Contains, "9"}}},
         false,
         false},
        {{false,
          {{FilterField::LineType, FilterOp::Equals, "L"}, {FilterField::CartNo, FilterOp::Contains, "B1"}}},
         true,
         true},
        {{true, {{FilterField::CartNo, FilterOp::NotEquals, "AB12"}}}, false, true},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(filterMatches(c.set, cart), c.cart) << filterDescription(c.set).toStdString();
        EXPECT_EQ(filterMatches(c.set, note), c.note) << filterDescription(c.set).toStdString();
        // The same file is overwritten in every round, so after the loop it holds the last set.
        // The exact content check further down depends on that.
        const QString path = dir.filePath("f.FLT");
        ASSERT_TRUE(saveFilterSet(path, c.set));
        FilterSet back;
        ASSERT_TRUE(loadFilterSet(path, back));
        EXPECT_EQ(back, c.set);
        // The set also has to survive a trip through the dialog's controls, without the dialog
        // being shown.
        TfrmLogFilter dlg;
        dlg.setFilterSet(c.set);
        EXPECT_EQ(dlg.filterSet(), c.set);
    }
    EXPECT_EQ(filterDescription(cases[2].set), "Line Type equals c and Cart No begins with ab");
    EXPECT_EQ(fixtures::readFile(dir.filePath("f.FLT")),
              QByteArray(
                  "[Filter]\r\nMatch=All\r\nCount=1\r\n[Condition1]\r\nField=CartNo\r\nOperator=NotEquals\r\n"
                  "Value=AB12\r\n"));

    QString error;
    // Holds a known set, so the failed loads can be seen to leave the caller's filter alone.
    FilterSet kept = cases[1].set;
    // The section is right but no field is called Colour, which is a different error from a file
    // without a [Filter] section, as plain.FLT is.
    fixtures::writeFile(dir.filePath("bad.FLT"), "[Filter]\r\nCount=1\r\n[Condition1]\r\nField=Colour\r\n");
    EXPECT_FALSE(loadFilterSet(dir.filePath("bad.FLT"), kept, &error));
    EXPECT_EQ(kept, cases[1].set);
    EXPECT_TRUE(error.contains("not understood"));
    EXPECT_FALSE(loadFilterSet(dir.filePath("none.FLT"), kept, &error));
    fixtures::writeFile(dir.filePath("plain.FLT"), "hello\r\n");
    EXPECT_FALSE(loadFilterSet(dir.filePath("plain.FLT"), kept, &error));
    EXPECT_EQ(error, dir.filePath("plain.FLT") + " is not a filter file.");

    // The dialog's files start in the program folder and come back as they went.
    platform::setProgramHomeVariable("CORVANE_HOME");
    // Points the program folder at the temporary one, so the bare reply "kept" is saved and found
    // there as kept.FLT.
    qputenv("CORVANE_HOME", dir.path().toLocal8Bit());
    {
        Answers answers({{"Save Filter As", "kept"}, {"Open Filter", "kept"}});
        TfrmLogFilter dlg;
        dlg.setFilterSet(cases[4].set);
        dlg.SaveFilter();
        // Emptied in between, so the conditions found afterwards must have come from the file.
        dlg.clearConditions();
        EXPECT_EQ(dlg.conditionCount(), 0);
        dlg.OpenFilter();
        EXPECT_EQ(dlg.filterSet(), cases[4].set);
        EXPECT_TRUE(QFile::exists(dir.filePath("kept.FLT")));
    }
    // Removed so that later tests do not look for a folder that is deleted with this test.
    qunsetenv("CORVANE_HOME");
}

TEST(LogDisplay, AboutShowsTheCallersTextsLarge) {
    Viewer v;
    v.form.AboutName = "Log Viewer";
    v.form.AboutVersion = "2.0";
    v.form.AboutNotice = "Station notice";
    QString title, version;
    int size = 0;
    // The values are copied out while the window is open and compared once About has returned.
    uitest::whenModal([&](QDialog* d) {
        auto* about = qobject_cast<TfrmAboutDX*>(d);
        ASSERT_TRUE(about);
        title = about->windowTitle();
        version = about->versionLabel()->text();
        size = about->signatureLabel()->font().pointSize();
        about->accept();
    });
    v.form.About();
    EXPECT_EQ(title, "About Log Viewer");
    EXPECT_EQ(version, "2.0");
    EXPECT_EQ(size, 26);
}

TEST(LogDisplay, CustomFilterCommandAndNavigator) {
    Viewer v;
    uitest::whenModal([](QDialog* d) {
        auto* dlg = qobject_cast<TfrmLogFilter*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), "Custom Filter");
        EXPECT_EQ(dlg->conditionCount(), 0);
        // Rows 0 and 3 are the aired ones, so two rows stay displayed while the total remains 7.
        dlg->addCondition({FilterField::AiredOK, FilterOp::Equals, "True"});
        dlg->accept();
    });
    v.form.CustomFilter();
    EXPECT_EQ(v.form.displayedPanel()->text(), "  Displayed Records: 2");
    EXPECT_EQ(v.form.totalPanel()->text(), "  Total Records: 7");

    // A cancelled dialog keeps the filter in force.
    uitest::whenModal([](QDialog* d) {
        auto* dlg = qobject_cast<TfrmLogFilter*>(d);
        ASSERT_TRUE(dlg);
        // The dialog opens with the filter in force. Clearing it and then cancelling must change
        // only the dialog's own copy.
        EXPECT_EQ(dlg->conditionCount(), 1);
        dlg->clearConditions();
        dlg->reject();
    });
    v.form.CustomFilter();
    EXPECT_EQ(v.form.displayedPanel()->text(), "  Displayed Records: 2");

    // The navigator moves through the displayed rows only.
    auto* navigator = v.form.findChild<QToolBar*>("Navigator");
    ASSERT_NE(navigator, nullptr);
    const QList<QAction*> moves = navigator->actions();
    // The moves are taken by position, so their number is checked before any index is used.
    ASSERT_EQ(moves.size(), 4);
    moves[3]->trigger(); // last
    EXPECT_EQ(v.form.focusedRow(), 3);
    moves[1]->trigger(); // prior
    // From row 3 the prior displayed row is 0, as rows 1 and 2 are hidden. focusedRow counts
    // hidden rows too, which is why the values are 0 and 3 and not 0 and 1.
    EXPECT_EQ(v.form.focusedRow(), 0);
    moves[1]->trigger();
    // Already on the first displayed row, so another step back stays there and does not go round
    // to the end.
    EXPECT_EQ(v.form.focusedRow(), 0);
    moves[2]->trigger(); // next
    EXPECT_EQ(v.form.focusedRow(), 3);
}
