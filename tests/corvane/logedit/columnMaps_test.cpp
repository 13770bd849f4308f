// The log grids' column maps kept in the settings file, the visibility window, the log font's
// row height, the hour labels and the hour list's font, in the real main window.
#include "corvane/admin/frmGenItemChkList.h"
#include "corvane/logedit/columnMaps.h"
#include "corvane/logedit/logGridView.h"
#include "logToolsTest.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>

using namespace logedit;
using namespace logfix;

namespace {

// Runs the column maps, the hour labels, the hour list and the split bar through the real main
// window. For the maps the path is a circle: changes made on the grid's header go to the settings
// file by pSaveColumnMaps, savedMaps cuts them out as text, and a second makeWindow has to bring
// them back from that text alone. view() and maps() go through form on each call, so they need
// makeWindow first and follow the window made last.
class ColumnMaps : public LogToolsTest {
protected:
    TLogGridView* view(TLogDay day = TLogDay::Today) { return form->LogPages()->grid(day); }
    TColumnMaps& maps() { return *form->ColumnMaps(); }
    // The column-map sections of the settings file as saved.
    QByteArray savedMaps() {
        // All text from the first map section's heading to the end of the file is taken, so
        // sections written after it come along. Without the heading the result is empty, which the
        // caller asserts against before it builds a window from it.
        const QByteArray ini = readFile(home.file("Corvane.ini"));
        const int at = ini.indexOf("[MainTableColMap]");
        return at < 0 ? QByteArray() : ini.mid(at);
    }
};

TEST_F(ColumnMaps, AnExchangeIsSavedAndRestored) {
    makeWindow();
    loadFixture();
    // A header drag exchanges the two columns' fields; their headings and widths go with them.
    view()->setColumnWidth(5, 91);
    // Two widths that differ, 91 and 231, show whether a width moved with its field: after the
    // exchange column 5 must be 231 wide.
    view()->setColumnWidth(6, 231);
    view()->horizontalHeader()->moveSection(5, 6);
    // The header's own move must not last: section 5 is back at place 5 and the exchange lives
    // only in the field map. Were both kept, the columns would be exchanged twice and look
    // unmoved.
    EXPECT_EQ(view()->horizontalHeader()->visualIndex(5), 5);
    EXPECT_EQ(grid().fieldOfColumn(5), lcDescription);
    EXPECT_EQ(grid().fieldOfColumn(6), lcCartNo);
    // Read through column 6, the cart number shows that the cells follow the map and not just the
    // headings.
    EXPECT_EQ(grid().data(grid().indexOfRecord(3, 6)).toString(), "1001");
    EXPECT_EQ(view()->columnWidth(5), 231);
    EXPECT_EQ(grid().headerData(6, Qt::Horizontal).toString(), logColumnHeading(lcCartNo));
    // The caption is set after the exchange, so it belongs to the cart number now in column 6.
    // With the hidden column 9 the saved text then carries fields, widths, a caption and a
    // visibility.
    grid().setColumnCaption(6, "Cart #");
    view()->setColumnHidden(9, true);
    form->pSaveColumnMaps();
    const QByteArray saved = savedMaps();
    ASSERT_FALSE(saved.isEmpty());

    // The new window gets nothing but the saved sections, so whatever comes back below was in the
    // settings text.
    makeWindow(saved);
    loadFixture();
    EXPECT_EQ(grid().fieldOfColumn(5), lcDescription);
    EXPECT_EQ(grid().fieldOfColumn(6), lcCartNo);
    EXPECT_EQ(grid().data(grid().indexOfRecord(3, 6)).toString(), "1001");
    EXPECT_EQ(grid().headerData(6, Qt::Horizontal).toString(), "Cart #");
    EXPECT_EQ(view()->columnWidth(5), 231);
    EXPECT_EQ(view()->columnWidth(6), 91);
    EXPECT_TRUE(view()->isColumnHidden(9));
}

TEST_F(ColumnMaps, StoredMapsAreCheckedBeforeUse) {
    // A count of another grid is ignored whole.
    makeWindow("[MainTableColMap]\r\nCount=3\r\nCN0=5\r\n");
    // Had the section been applied in spite of its count of 3, column 0 would show field 5.
    EXPECT_EQ(grid().fieldOfColumn(0), 0);
    // Keys out of range: no field, the current width; the first columns always shown on today's
    // grid, only the first on tomorrow's.
    QByteArray map = "[MainTableColMap]\r\nCount=15\r\n";
    QByteArray tomorrow = "[TomorrowTableColMap]\r\nCount=15\r\n";
    // Both maps name each column's own field, except that today's columns 4 and 7 get 99 and -2.
    // CH=True asks for a column to be hidden, and it is asked of all 15, so the columns that stay
    // visible below are those that may not be hidden.
    for (int i = 0; i < 15; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray field = i == 4 ? "99" : i == 7 ? "-2" : n;
        map += "CN" + n + "=" + field + "\r\nCH" + n + "=True\r\n";
        tomorrow += "CN" + n + "=" + n + "\r\nCH" + n + "=True\r\n";
    }
    map += "CW0=-5\r\n";
    makeWindow(map + tomorrow);
    loadFixture();
    EXPECT_EQ(grid().fieldOfColumn(4), -1);
    EXPECT_EQ(grid().fieldOfColumn(7), -1);
    // A column without a field gives an empty text for a record instead of failing.
    EXPECT_EQ(grid().data(grid().indexOfRecord(3, 7)).toString(), "");
    // One bad entry does not spoil the map: column 5, between the two bad ones, keeps its field.
    EXPECT_EQ(grid().fieldOfColumn(5), lcCartNo);
    EXPECT_EQ(view()->columnWidth(0), 70);
    EXPECT_FALSE(view()->isColumnHidden(0));
    EXPECT_FALSE(view()->isColumnHidden(1));
    EXPECT_TRUE(view()->isColumnHidden(2));
    EXPECT_FALSE(view(TLogDay::Tomorrow)->isColumnHidden(0));
    EXPECT_TRUE(view(TLogDay::Tomorrow)->isColumnHidden(1));
    const QString log = eventLog();
    // Each refused value is reported with its key, so the log tells which line of the settings was
    // passed over.
    EXPECT_TRUE(log.contains("CN4=99 names no field"));
    EXPECT_TRUE(log.contains("CW0=-5 is no width"));
}

TEST_F(ColumnMaps, TheVisibilityWindowShowsAndRenamesColumns) {
    makeWindow();
    std::vector<TLogColumnItem> offered;
    // This callback takes the place of the window: it changes the items through the reference and
    // returns true for OK. The copy in offered is made before the changes, so the enabled flags
    // checked later are those the menu handler supplied.
    maps().chooseLogColumns = [&](const QString& caption, const QString& top,
                                  std::vector<TLogColumnItem>& items) {
        EXPECT_EQ(caption, "Select Log Columns");
        EXPECT_EQ(top, "Checked items are displayed");
        offered = items;
        // Even the locked columns are unchecked here. The handler has to keep them visible itself:
        // columns 0 and 1 on today's grid, only column 0 on tomorrow's.
        for (auto& i : items)
            i.visible = false;
        items[1].caption = "Aired";
        return true;
    };
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        SCOPED_TRACE(int(day));
        maps().mnuSetLogColumnVisibilityClick(day);
        ASSERT_EQ(offered.size(), 15u);
        EXPECT_FALSE(offered[0].enabled);
        EXPECT_EQ(offered[1].enabled, day == TLogDay::Tomorrow);
        EXPECT_TRUE(offered[2].enabled);
        EXPECT_FALSE(view(day)->isColumnHidden(0));
        EXPECT_EQ(view(day)->isColumnHidden(1), day == TLogDay::Tomorrow);
        EXPECT_TRUE(view(day)->isColumnHidden(14));
        // A new caption does not depend on visibility: on tomorrow's grid column 1 is hidden by
        // the same answer and still takes the heading.
        EXPECT_EQ(logs().gridModel(day).headerData(1, Qt::Horizontal).toString(), "Aired");
        // This also brings today's column 5 back, which the cancel check after the loop needs, as
        // it expects that column to be visible still.
        maps().mnuMakeAllLogColumnsVisibleClick(day);
        EXPECT_FALSE(view(day)->isColumnHidden(14));
    }
    // Cancel changes nothing.
    maps().chooseLogColumns = [](const QString&, const QString&, std::vector<TLogColumnItem>& items) {
        // The list is changed before the refusal, so the check fails if the handler applies the
        // items without looking at the result.
        items[5].visible = false;
        return false;
    };
    maps().mnuSetLogColumnVisibilityClick(TLogDay::Today);
    EXPECT_FALSE(view()->isColumnHidden(5));
}

TEST_F(ColumnMaps, RowHeightsAndHourLabels) {
    // The pairs fit the text height plus 6 with 23 as the least: 16 would give 22 and is raised,
    // 17 gives exactly 23, and 20 gives 26.
    const std::pair<int, int> heights[] = {{10, 23}, {16, 23}, {17, 23}, {20, 26}};
    for (auto [text, row] : heights)
        EXPECT_EQ(logRowHeight(text), row) << text;

    QByteArray b = info();
    for (const char* t : {"0000", "0500", "1100", "1200", "1300", "2300", "2400", "ab00"})
        b += note(t, "NOTE");
    const formats::TRiboLogArray log = [&] {
        formats::TRiboLogArray a;
        // A record is 69 bytes long, so the joined text is cut at multiples of 69. The info record
        // takes index 0 and the eight notes take 1 to 8, hence the i + 1 below.
        for (int i = 0; i < b.size() / 69; ++i)
            a.push_back(fixtures::recordOfLine(b.mid(i * 69, 69)));
        return a;
    }();
    // The labels stand in the order of the notes. 2400 is past the last hour and clears the label,
    // while ab00 is no number and leaves the text that was passed in.
    const char* const labels[] = {"12 am", "5 am", "11 am", "12 Noon", "1 pm", "11 pm", "", "kept"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(hourLabelText(&log, i + 1, "kept"), labels[i]) << i;
    // An index past the end gives an empty label, not the kept text; so does the info record when
    // it is the whole log.
    EXPECT_EQ(hourLabelText(&log, 99, "kept"), "");
    const formats::TRiboLogArray onlyInfo{log[0]};
    EXPECT_EQ(hourLabelText(&onlyInfo, 0, "kept"), "");

    // The label follows the grid's top row.
    makeWindow();
    form->show();
    loadFixture();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->LogPages()->hourLabel(TLogDay::Today)->text(), "6 am");
    EXPECT_EQ(form->LogPages()->hourLabel(TLogDay::Today)->objectName(), "LabelHour");
}

TEST_F(ColumnMaps, TheHourListFontStepsFromEightToSixteen) {
    makeWindow();
    // The reset comes first so that the steps count from 8, whatever size the window started with.
    maps().pumnuHourTotalsResetClick();
    EXPECT_EQ(maps().hourFontSize(), 8);
    maps().pumnuMakeHourTotalsTextSmallerClick();
    EXPECT_EQ(maps().hourFontSize(), 8);
    // Ten steps from 8 would reach 18, so 16 is the upper limit at work. The single step back then
    // gives 15, which shows that the presses beyond the limit are not stored up.
    for (int i = 0; i < 10; ++i)
        maps().pumnuMakeHourTotalsTextLargerClick();
    EXPECT_EQ(maps().hourFontSize(), 16);
    maps().pumnuMakeHourTotalsTextSmallerClick();
    EXPECT_EQ(maps().hourFontSize(), 15);
    maps().pumnuHourTotalsResetClick();
    EXPECT_EQ(maps().hourFontSize(), 8);
}

} // namespace

namespace {

TEST_F(ColumnMaps, TheLogDisplayMenuNamesTheVisibleLogAndSetsTheDisplay) {
    makeWindow("[General]\r\nEventLogDetail=3\r\n");
    QMenu* display = nullptr;
    for (QMenu* m : form->findChildren<QMenu*>())
        if (m->title() == "Log Display")
            display = m;
    // The lambda below reads through this pointer, so the test has to end here if no menu has the
    // title.
    ASSERT_TRUE(display);
    auto texts = [display] {
        QStringList t;
        for (QAction* a : display->actions())
            t << a->text();
        return t;
    };
    // The handler sets the item texts for the tab in view, so it is called again after the change
    // of tab and the texts are read afresh each time.
    form->mnuLogDisplayClick();
    EXPECT_TRUE(texts().contains("Show/Hide Columns (Today's Log)"));
    EXPECT_TRUE(texts().contains("Show All Log Columns (Today's Log)"));
    form->LogPages()->showTab(TLogDay::Tomorrow);
    form->mnuLogDisplayClick();
    EXPECT_TRUE(texts().contains("Show/Hide Columns (Tomorrow's Log)"));
    EXPECT_TRUE(texts().contains("Show All Log Columns (Tomorrow's Log)"));
    // The spot-time items set the session's mode; the cart-status item toggles its flag.
    form->mnuSTEstAirTImesClick();
    EXPECT_EQ(form->Session().LogTimesDisplayType, 2);
    form->mnuSTLogTimesClick();
    EXPECT_EQ(form->Session().LogTimesDisplayType, 1);
    form->mnuSTNoneClick();
    EXPECT_EQ(form->Session().LogTimesDisplayType, 0);
    // The starting value is read, not assumed, so the toggle and the log line expected at the end
    // hold for either default.
    const bool shown = form->Session().ShowCartStatus;
    form->mnuShowCartStatusClick();
    EXPECT_EQ(form->Session().ShowCartStatus, !shown);
    const QString log = eventLog();
    for (const char* line :
         {"User sets spot times to be hidden.", "User sets spot times to be shown as log times.",
          "User sets spot times to be shown as estimated air times."})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    EXPECT_TRUE(log.contains(shown ? "User sets problem cart information to be hidden."
                                   : "User sets problem cart information to be shown."));
}

} // namespace

namespace {

TEST_F(ColumnMaps, TheCheckListWindowHidesAndRenamesColumns) {
    makeWindow();
    // The answer is set up before the menu handler runs, because a modal window returns control
    // only once it is closed. The click on OK at its end closes it.
    onModal<admin::TfrmGenItemChkList>([](admin::TfrmGenItemChkList* list) {
        EXPECT_EQ(list->windowTitle(), "Select Log Columns");
        EXPECT_EQ(list->TopPanel->text(), "Checked items are displayed");
        EXPECT_FALSE(list->itemEnabled(0));
        EXPECT_FALSE(list->itemEnabled(1));
        EXPECT_TRUE(list->itemEnabled(2));
        // Items have the numbers of their columns. Column 14 is unchecked and column 13 only
        // renamed, so a rename that also hid its column would be noticed.
        list->List->item(14)->setCheckState(Qt::Unchecked);
        list->List->item(13)->setText("Aired At");
        list->OKButton->click();
    });
    form->mnuLogDisplayClick();
    maps().mnuSetLogColumnVisibilityClick(TLogDay::Today);
    EXPECT_TRUE(view()->isColumnHidden(14));
    EXPECT_FALSE(view()->isColumnHidden(13));
    EXPECT_EQ(grid().headerData(13, Qt::Horizontal).toString(), "Aired At");
}

} // namespace

namespace {

// Drags the split bar's handle by dx pixels as the operator's mouse would.
void dragSplitHandle(QSplitter* splitter, int dx) {
    // In a QSplitter handle 1 lies between the first and second widgets; handle 0 is never
    // visible.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint local = handle->rect().center();
    const QPoint global = handle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press has to come first: the handle remembers where inside itself it was taken, and the
    // move is measured from there.
    QApplication::sendEvent(handle, &press);
    const QPoint to = local + QPoint(dx, 0);
    // A move names no button of its own but reports the left one as held; without that the handle
    // ignores it.
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    QCoreApplication::processEvents();
}

TEST_F(ColumnMaps, TheSplitBarSetsTheHourListsWidthAndKeepsTheHourLabelRightOfIt) {
    // Restored from the settings before the window shows ([MainUI] HoursSplit), the position
    // holds once it is laid out.
    makeWindow("[MainUI]\r\nHoursSplit=120\r\n");
    TLogPages* pages = form->LogPages();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
    // 120 differs from the default of 85, so this cannot pass on a setting that was never read.
    EXPECT_EQ(pages->hoursSplit(), 120);
    QSplitter* bar = pages->splitBarHours();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), "abcSplitBarHours");
    // The hour list stands left of the logs.
    EXPECT_LT(pages->hourList()->mapTo(pages, QPoint(0, 0)).x(),
              pages->tabs()->mapTo(pages, QPoint(0, 0)).x());
    QLabel* label = pages->hourLabel(TLogDay::Today);
    // Mapped to the pages, the label's left edge is in the same coordinates as the split position.
    const auto labelLeft = [&] { return label->mapTo(pages, QPoint(0, 0)).x(); };

    // Set as the view settings do ([MainUI] HoursSplit, 85 when never written), then moved by
    // the operator both ways; the logs keep the rest of the width.
    const int tabsAndList = pages->tabs()->width() + pages->hourList()->width();
    for (int position : {85, 160, 40}) {
        pages->setHoursSplit(position);
        QCoreApplication::processEvents();
        EXPECT_EQ(pages->hoursSplit(), position);
        EXPECT_EQ(pages->hourList()->width(), position);
        EXPECT_EQ(pages->tabs()->width() + pages->hourList()->width(), tabsAndList) << position;
        EXPECT_GE(labelLeft(), position + 2) << position;
    }
    // The loop above ends at 40, so the drags lead to 110 and then to 80. Each is measured from
    // the position just before it.
    for (int dx : {70, -30}) {
        const int before = pages->hoursSplit();
        dragSplitHandle(bar, dx);
        EXPECT_EQ(pages->hoursSplit(), before + dx) << dx;
        EXPECT_GE(labelLeft(), pages->hoursSplit() + 2) << dx;
        // The upper bound catches a label that clears the bar but stays behind when the bar moves
        // left.
        EXPECT_LE(labelLeft(), pages->hoursSplit() + bar->handleWidth() + 12) << dx;
    }
}

} // namespace

namespace {

// Whether the hour list shows red text on its line of the hour.
bool hourLineHasRed(QListView* hours, int hour) {
    const QImage image = hours->viewport()->grab().toImage();
    // The row number in the hour list's model is the hour itself.
    const QRect line = hours->visualRect(hours->model()->index(hour, 0));
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            // On a scaled screen the grabbed image has more pixels than the widget has units. At a
            // ratio of 2 a viewport 100 wide gives an image 200 wide, and x = 30 is read at 60.
            const QColor c = image.pixelColor(x * image.width() / hours->viewport()->width(),
                                              y * image.height() / hours->viewport()->height());
            // The limits are loose so that the softened edges of letters still count; one such
            // pixel is enough.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    return false;
}

TEST_F(ColumnMaps, AnHourAboveAnHourIsDrawnInBoldRedUnlessSelected) {
    // Exactly 3600 seconds is still plain and 3601 is the first to stand out. A selected line
    // keeps the default look however long the hour, even at 7200.
    const struct {
        int seconds;
        bool selected;
        THourLineLook look;
    } cases[] = {
        {0, false, {}}, {3600, false, {}}, {3601, false, {true, true}}, {3601, true, {}}, {7200, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hourLineLook(c.seconds, c.selected), c.look) << c.seconds << " " << c.selected;

    makeWindow();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
    QListView* hours = form->LogPages()->hourList();
    THourTotals totals;
    totals.seconds[2] = 3601;
    totals.seconds[3] = 3600;
    logs().hourTotals().setTotals(totals);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hourLineHasRed(hours, 2));
    EXPECT_FALSE(hourLineHasRed(hours, 3));
    // The totals stay as they are; only the selection changes, so it alone must take the red away.
    hours->setCurrentIndex(hours->model()->index(2, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hourLineHasRed(hours, 2));
}

} // namespace
