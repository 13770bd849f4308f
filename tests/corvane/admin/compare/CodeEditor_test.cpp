/*
 * Drives TCodeEdit, a text view with a gutter, by filling its lines, sending it keys and clicks,
 * and reading back the caret, selection, scroll position and painted pixels. Tests of the line
 * list, the view colour and the gutter width use a bare edit; those that need layout, focus or a
 * pointer go through View, which shows one at a fixed size. View turns text columns into pixels
 * with the edit's own measurements, so the expected values do not depend on the font. Keys go to
 * the edit itself and mouse events to its viewport.
 */
#include "corvane/admin/compare/CodeEditor.h"

#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"

#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using compare::TCodeEdit;

namespace {

// Holds a shown, read-only edit of 400 by 300 pixels for one test. The constructor waits until the
// window is exposed, since sizes, focus and clicks count on that; it uses EXPECT because ASSERT
// cannot return from a constructor.
struct View {
    View() {
        edit.setReadOnly(true);
        edit.resize(400, 300);
        edit.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }
    void fill(const QStringList& lines) {
        // The lines are added as one update, which matters for the test that adds 40000 of them.
        edit.BeginUpdate();
        for (const QString& l : lines)
            edit.Lines().Add(l);
        edit.EndUpdate();
    }
    // Gives a viewport point one pixel inside a character cell and halfway down its row, past the
    // gutter and a margin of 4 pixels. The column is a visual one, so a tab counts as four. The
    // row is counted from TopLine(), so the line has to be in view when the point is worked out.
    QPoint at(int visualColumn, int line) const {
        return QPoint(edit.GutterWidth() + 4 + visualColumn * edit.charWidth() + 1,
                      4 + (line - edit.TopLine()) * edit.lineHeight() + edit.lineHeight() / 2);
    }
    // Declared before the edit, so that the application exists when the widget is constructed.
    admintest::AppFirst app;
    TCodeEdit edit;
};

} // namespace

TEST(CodeEditLines, KeepOffsetsAndRefuseOutsideObjects) {
    uitest::app();
    TCodeEdit edit;
    auto& lines = edit.Lines();
    lines.Add(QStringLiteral("abc"));
    lines.Add(QStringLiteral("de"));
    lines.Add(QStringLiteral(""));
    lines.Add(QStringLiteral("fghi"));
    auto offsets = [&] {
        std::vector<int> o;
        for (int i = 0; i < lines.Count(); ++i)
            o.push_back(lines.GetLineObj(i).offset);
        return o;
    };
    // Each offset is the one before plus the line's length and 2 for its line end: "abc" gives 0 +
    // 3 + 2 = 5, "de" gives 9, and the empty line still adds 2, giving 11.
    EXPECT_EQ(offsets(), (std::vector<int>{0, 5, 9, 11}));
    // "XYZW" takes 4 + 2 = 6, so every line after it moves by 6: 5, 9 and 11 become 11, 15 and 17.
    // Replacing "abc" by "a" then moves the followers back by 2, and deleting the inserted line by
    // 6.
    lines.Insert(1, QStringLiteral("XYZW"));
    EXPECT_EQ(offsets(), (std::vector<int>{0, 5, 11, 15, 17}));
    lines.Put(0, QStringLiteral("a"));
    EXPECT_EQ(offsets(), (std::vector<int>{0, 3, 9, 13, 15}));
    lines.Delete(1);
    EXPECT_EQ(offsets(), (std::vector<int>{0, 3, 7, 9}));
    EXPECT_EQ(lines.GetLineObj(3).length, 4);
    EXPECT_EQ(lines.GetLineObj(3).number, 0);

    // The list makes its line objects itself and throws when handed one from outside. The count of
    // 4 at the end shows that the refused calls added nothing.
    compare::TLineObj own;
    try {
        lines.AddObject(QStringLiteral("x"), &own);
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "TLines.AddObject - invalid method");
    }
    try {
        lines.InsertObject(0, QStringLiteral("x"), &own);
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "TLines.InsertObject - invalid method");
    }
    // One below the first index and one past the last, as there are four lines at this point.
    for (int bad : {-1, 4}) {
        try {
            lines.GetLineObj(bad);
            ADD_FAILURE() << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "TLines.GetLineObj() - index out of bounds.");
        }
    }
    EXPECT_EQ(lines.Count(), 4);
}

TEST(CodeEdit, ViewColourFollowsTheLinesThatHadIt) {
    uitest::app();
    TCodeEdit edit;
    edit.setColor(Qt::white);
    edit.Lines().Add(QStringLiteral("plain"));
    edit.Lines().Add(QStringLiteral("marked"));
    // This line no longer has the view's colour, so the next setColor() passes it over. Only lines
    // still in the old view colour take the new one.
    edit.Lines().GetLineObj(1).colour = Qt::red;
    edit.setColor(Qt::yellow);
    EXPECT_EQ(edit.Lines().GetLineObj(0).colour, QColor(Qt::yellow));
    EXPECT_EQ(edit.Lines().GetLineObj(1).colour, QColor(Qt::red));
    edit.Lines().Add(QStringLiteral("new"));
    EXPECT_EQ(edit.Lines().GetLineObj(2).colour, QColor(Qt::yellow));
}

TEST(CodeEdit, GutterFollowsTheLineCountOrTheOwner) {
    uitest::app();
    TCodeEdit edit;
    const int cw = edit.charWidth();
    // The width is the number of digits in the line count plus one character: ten lines need two
    // digits and so three widths.
    EXPECT_EQ(edit.GutterWidth(), 2 * cw); // no lines: one digit
    for (int i = 0; i < 10; ++i)
        edit.Lines().Add(QString::number(i));
    EXPECT_EQ(edit.GutterWidth(), 3 * cw);
    // From here on the width is the owner's: a negative value becomes 0, and adding a line no
    // longer changes it.
    edit.setAutoLineNum(false);
    edit.setGutterWidth(-5);
    EXPECT_EQ(edit.GutterWidth(), 0);
    edit.setGutterWidth(37);
    edit.Lines().Add(QStringLiteral("more"));
    EXPECT_EQ(edit.GutterWidth(), 37);
}

TEST(CodeEdit, LongTextScrollsWithAShiftedBar) {
    View v;
    QStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("line %1").arg(i + 1);
    v.fill(lines);
    EXPECT_EQ(v.edit.scrollShift(), 1);
    int scrolls = 0;
    v.edit.OnScroll = [&](TCodeEdit*) { ++scrolls; };
    QScrollBar* bar = v.edit.verticalScrollBar();
    bar->setSliderPosition(bar->maximum() / 2);
    // The tolerance of 20 lines leaves room for the visible rows and for the bar's coarser steps
    // at this length.
    EXPECT_NEAR(v.edit.TopLine(), 20000, 20);
    EXPECT_EQ(scrolls, 1);
    // One line down, one page up; the top stays inside the lines.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const int afterStep = v.edit.TopLine();
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A page is one line more than VisibleLines(). The single step before it moves by one line
    // even though the bar is shifted.
    EXPECT_EQ(v.edit.TopLine(), afterStep - (v.edit.VisibleLines() + 1));
    bar->setSliderPosition(bar->maximum());
    // At the very end the last line does not sit on the bottom row: the top goes one line further
    // than a full page would need.
    EXPECT_EQ(v.edit.TopLine(), 40000 - v.edit.VisibleLines() + 1);
    v.edit.setTopLine(-10);
    EXPECT_EQ(v.edit.TopLine(), 0);
}

TEST(CodeEdit, TabsShowAsFourColumnsAndAClickAfterThemLandsAfterTheTab) {
    View v;
    // The tabs fill visual columns 0 to 7 and the X stands in column 8. A click at 9 therefore
    // gives character 3, one at 1 falls in the first half of the first tab and gives 0, and one
    // far to the right gives the end of the line.
    v.fill({QStringLiteral("\t\tX"), QStringLiteral("abc")});
    // Past the eight columns of the two tabs: the caret stands after the second tab.
    QTest::mouseClick(v.edit.viewport(), Qt::LeftButton, {}, v.at(8, 0));
    EXPECT_EQ(v.edit.CaretPt(), QPoint(2, 0));
    QTest::mouseClick(v.edit.viewport(), Qt::LeftButton, {}, v.at(9, 0));
    EXPECT_EQ(v.edit.CaretPt(), QPoint(3, 0));
    QTest::mouseClick(v.edit.viewport(), Qt::LeftButton, {}, v.at(1, 0));
    EXPECT_EQ(v.edit.CaretPt(), QPoint(0, 0));
    QTest::mouseClick(v.edit.viewport(), Qt::LeftButton, {}, v.at(30, 1));
    EXPECT_EQ(v.edit.CaretPt(), QPoint(3, 1));
    EXPECT_TRUE(v.edit.hasFocus());
}

TEST(CodeEdit, SelectAllAndCopyJoinsTheLinesWithLineEnds) {
    View v;
    v.fill({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    v.edit.setFocus();
    QTest::keyClick(&v.edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&v.edit, Qt::Key_C, Qt::ControlModifier);
    // The line end stands between lines only; none follows the last one.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one\r\ntwo\r\nthree"));
    // Typing, pasting and cutting leave the lines as they are.
    QTest::keyClicks(&v.edit, QStringLiteral("zz"));
    // The clipboard holds the copied text by now, so a paste would have something to insert.
    QTest::keyClick(&v.edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&v.edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&v.edit, Qt::Key_Delete);
    EXPECT_EQ(v.edit.Lines().Text(), QStringLiteral("one\r\ntwo\r\nthree"));
}

TEST(CodeEdit, KeysMoveTheCaret) {
    View v;
    v.fill({QStringLiteral("alpha beta  gamma"), QStringLiteral("xy"), QStringLiteral("long line here")});
    v.edit.setFocus();
    // Each step starts from the caret the one before it left, so their order matters.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QPoint caret;
    };
    // The words of the first line start at 0, 6 and 12. Ctrl+Right goes from 6 to 12, over both
    // blanks, and from the end of a word on to the next start. Page up keeps column 14, as the
    // first line is 17 long.
    const Step steps[] = {
        {Qt::Key_End, {}, {17, 0}},
        {Qt::Key_Down, {}, {2, 1}},  // the line is shorter
        {Qt::Key_Down, {}, {14, 2}}, // the remembered column comes back
        {Qt::Key_Home, {}, {0, 2}},
        {Qt::Key_Left, {}, {2, 1}},  // to the end of the line before
        {Qt::Key_Right, {}, {0, 2}}, // to the start of the next one
        {Qt::Key_Right, Qt::ControlModifier, {5, 2}},
        {Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {Qt::Key_Right, Qt::ControlModifier, {6, 0}},
        {Qt::Key_Right, Qt::ControlModifier, {12, 0}},
        {Qt::Key_Left, Qt::ControlModifier, {6, 0}},
        {Qt::Key_End, Qt::ControlModifier, {14, 2}},
        {Qt::Key_PageUp, {}, {14, 0}},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&v.edit, s.key, s.mods);
        EXPECT_EQ(v.edit.CaretPt(), s.caret) << "key " << s.key;
        EXPECT_FALSE(v.edit.hasSelection());
    }
    // The caret is at column 14, on the first m. Shift+Right takes that letter, and with Ctrl the
    // selection runs over "ma" and the line end to the start of the next line.
    QTest::keyClick(&v.edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&v.edit, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(v.edit.SelectedText(), QStringLiteral("mma\r\n"));
}

TEST(CodeEdit, MouseSelectsWordsAndDragsCollapseTheSelection) {
    View v;
    v.fill({QStringLiteral("SPOT-01 legal id"), QStringLiteral("next")});
    QTest::mouseDClick(v.edit.viewport(), Qt::LeftButton, {}, v.at(9, 0));
    EXPECT_EQ(v.edit.SelectedText(), QStringLiteral("legal"));
    // The hyphen ends a word, so only "SPOT" is taken and not "SPOT-01".
    QTest::mouseDClick(v.edit.viewport(), Qt::LeftButton, {}, v.at(1, 0));
    EXPECT_EQ(v.edit.SelectedText(), QStringLiteral("SPOT"));
    // A press inside the selection starts a drag; its release leaves the caret at the drop point.
    QTest::mousePress(v.edit.viewport(), Qt::LeftButton, {}, v.at(2, 0));
    EXPECT_TRUE(v.edit.hasSelection());
    QTest::mouseRelease(v.edit.viewport(), Qt::LeftButton, {}, v.at(2, 1));
    EXPECT_FALSE(v.edit.hasSelection());
    EXPECT_EQ(v.edit.CaretPt(), QPoint(2, 1));
    // Press and move: the selection follows the pointer.
    QTest::mousePress(v.edit.viewport(), Qt::LeftButton, {}, v.at(8, 0));
    // Built by hand to state that the left button is held: a move has no button of its own, hence
    // NoButton, while the held ones go in the next argument.
    QMouseEvent move(QEvent::MouseMove, v.at(13, 0), v.edit.viewport()->mapToGlobal(v.at(13, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.edit.viewport(), &move);
    EXPECT_EQ(v.edit.SelectedText(), QStringLiteral("legal"));
}

TEST(CodeEdit, CaretEventsAndScrollingTheCaretIntoView) {
    View v;
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QString(i == 50 ? 200 : 10, QLatin1Char('x'));
    v.fill(lines);
    int caretEvents = 0;
    v.edit.OnCaretPtChange = [&](TCodeEdit*) { ++caretEvents; };
    v.edit.setCaretPt(QPoint(150, 50));
    EXPECT_EQ(caretEvents, 1);
    EXPECT_EQ(v.edit.TopLine(), 50 - v.edit.VisibleLines());
    EXPECT_EQ(v.edit.LeftColumn(), 150 - v.edit.VisibleColumns());
    v.edit.setCaretPt(QPoint(150, 50));
    EXPECT_EQ(caretEvents, 1); // the same point: no event
    v.edit.setCaretPt(QPoint(0, 3));
    EXPECT_EQ(v.edit.TopLine(), 3);
    EXPECT_EQ(v.edit.LeftColumn(), 0);
    // Out of range points are kept inside the lines.
    v.edit.setCaretPt(QPoint(99, 500));
    EXPECT_EQ(v.edit.CaretPt(), QPoint(10, 99));
    v.edit.SelectChars(0);
    EXPECT_FALSE(v.edit.hasSelection());
    v.edit.setCaretPt(QPoint(2, 1));
    v.edit.SelectChars(3);
    EXPECT_EQ(v.edit.CaretPt(), QPoint(5, 1));
    EXPECT_EQ(v.edit.SelectedText(), QStringLiteral("xxx"));
}

TEST(CodeEdit, ClearResetsCaretAndScroll) {
    View v;
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString(300, QLatin1Char('y'));
    v.fill(lines);
    v.edit.setCaretPt(QPoint(280, 150));
    ASSERT_GT(v.edit.TopLine(), 0);
    ASSERT_GT(v.edit.LeftColumn(), 0);
    v.edit.Lines().Clear();
    EXPECT_EQ(v.edit.TopLine(), 0);
    EXPECT_EQ(v.edit.LeftColumn(), 0);
    EXPECT_EQ(v.edit.CaretPt(), QPoint(0, 0));
    // With no lines left, the range is worked out from 60 columns instead of the 300 of the
    // removed text, and it never goes below 0.
    EXPECT_EQ(v.edit.horizontalScrollBar()->maximum(), std::max(0, 60 - v.edit.VisibleColumns() + 3));
}

TEST(CodeEdit, PaintsLinesInTheirColoursAndHandsTheMarginToTheOwner) {
    View v;
    v.edit.setAutoLineNum(false);
    v.edit.setGutterWidth(30);
    v.edit.setColor(Qt::white);
    v.fill({QStringLiteral("a"), QStringLiteral("b")});
    v.edit.Lines().GetLineObj(1).colour = QColor(0xA8, 0xCC, 0xF0);
    v.edit.Lines().GetLineObj(1).number = 7;
    std::vector<std::pair<int, int>> painted;
    QRect margin;
    v.edit.OnPaintLeftMargin = [&](TCodeEdit*, QPainter&, const QRect& r, int line, int tag) {
        // The callback gets line numbers counted from 1 and, as tag, the number stored in the line
        // object: 0 unless set, 7 for the second line. The margin it may paint is 3 pixels
        // narrower than the gutter of 30.
        painted.emplace_back(line, tag);
        margin = r;
    };
    v.edit.setFocus();
    const QImage image = v.edit.viewport()->grab().toImage();
    EXPECT_EQ(painted, (std::vector<std::pair<int, int>>{{1, 0}, {2, 7}}));
    EXPECT_EQ(margin.left(), 0);
    EXPECT_EQ(margin.width(), 27);
    const int y1 = 4 + v.edit.lineHeight() + v.edit.lineHeight() / 2;
    // Near the right edge, well past the single letter, so the pixel shows that a line's colour
    // fills its whole row and not just the text.
    EXPECT_EQ(image.pixelColor(v.edit.viewport()->width() - 5, y1), QColor(0xA8, 0xCC, 0xF0));
    EXPECT_EQ(image.pixelColor(v.edit.viewport()->width() - 5, 4 + v.edit.lineHeight() / 2),
              QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, y1), QColor(0xEE, 0xEE, 0xAA)); // the gutter of the focused view
    v.edit.clearFocus();
    EXPECT_EQ(v.edit.viewport()->grab().toImage().pixelColor(5, y1), QColor(0xD0, 0xD0, 0xD0));
}
