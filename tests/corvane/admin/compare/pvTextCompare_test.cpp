/*
 * Drives the comparison window from outside, through its actions, views and settings. The Window
 * fixture fills in two logs, shows the window and handles events until the comparison, which
 * starts by itself, has finished. Tests then read both views row by row or trigger actions and
 * look at the caret and at the messages collected by dialogs. Content may be examined only once
 * compared() is true. The last two tests run the window modally and act from a callback inside
 * that call.
 */
#include "corvane/admin/compare/pvTextCompare.h"

#include "corvane/admin/compare/CodeEditor.h"
#include "corvane/admin/compare/DiffUnit.h"

#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"
#include "platform/datetime.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <random>

using compare::TCodeEdit;
using compare::TfrmTextCompare;

namespace {

QStringList logLines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines)
        out << QString::fromLatin1(l);
    return out;
}

// One row of a view: its text, its number and whether it is coloured (and how).
struct Row {
    QString text;
    int number;
    QColor colour;
};

// Takes a snapshot of a view, so that it can be compared after the view has been refilled. A
// filler row, opposite a line that exists on the other side only, has number 0 and empty text.
std::vector<Row> rows(const TCodeEdit* view) {
    std::vector<Row> out;
    for (int i = 0; i < view->Lines().Count(); ++i) {
        const auto& obj = view->Lines().GetLineObj(i);
        out.push_back({view->Lines().Strings(i), obj.number, obj.colour});
    }
    return out;
}

struct Window {
    // Lines and captions are set before show(), because the comparison begins once the window is
    // up.
    Window(const QStringList& original, const QStringList& changed) {
        w.OriginalLines = original;
        w.NewLines = changed;
        w.LeftCaption = QStringLiteral("   12/19/2026 - Original Log");
        w.RightCaption = QStringLiteral("   12/19/2026 - New Log");
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // A widget has keyboard focus only in the active window, and the navigation and search
        // commands work on the focused view.
        QApplication::setActiveWindow(&w);
        // Waits up to 200 times 5 ms. With an empty side the loop is skipped, as compared() stays
        // false there and the wait would run its full length.
        for (int i = 0; i < 200 && !w.compared() && !original.isEmpty() && !changed.isEmpty(); ++i)
            QTest::qWait(5);
    }
    // Rows without a difference carry the view's own background colour.
    QColor plain() const { return w.LeftView->Color(); }
    // Members are constructed in this order and destroyed in reverse. A widget needs an
    // application object before it is created and until it is gone, so w has to stay last.
    admintest::AppFirst app;
    admintest::Dialogs dialogs;
    TfrmTextCompare w;
};

// The tests address these seven lines by index and expect exact row numbers, so a line added or
// moved here changes their expectations.
const QStringList baseLog =
    logLines({"00:00:00 LEGAL ID", "00:00:10 SPOT 1001", "00:01:00 SONG A", "00:04:00 SONG B",
              "00:07:30 SPOT 1002", "00:08:00 SONG C", "00:11:00 NEWS"});

} // namespace

TEST(TextCompareWindow, IdenticalLogsShowNoDifferences) {
    Window t(baseLog, baseLog);
    ASSERT_TRUE(t.w.compared());
    EXPECT_EQ(t.w.summary(), QStringLiteral("  No differences.  "));
    EXPECT_EQ(t.w.StatusText->text(), t.w.summary());
    EXPECT_EQ(t.w.LeftCaptionBar->text(), QStringLiteral("   12/19/2026 - Original Log"));
    EXPECT_EQ(t.w.RightCaptionBar->text(), QStringLiteral("   12/19/2026 - New Log"));
    const auto left = rows(t.w.LeftView), right = rows(t.w.RightView);
    ASSERT_EQ(left.size(), std::size_t(7));
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].colour, t.plain());
        EXPECT_EQ(right[i].colour, t.plain());
        EXPECT_EQ(left[i].number, int(i) + 1);
        EXPECT_EQ(right[i].text, baseLog[int(i)]);
    }
    // The command is enabled by a finished comparison, not by the presence of differences.
    EXPECT_TRUE(t.w.NextDiffAction->isEnabled());
    EXPECT_TRUE(t.w.LeftView->hasFocus());
}

TEST(TextCompareWindow, ColoursNumbersAndFillersOfEachKind) {
    // The indexes refer to the list as it stands after each step: the two insertions at 5 and 6
    // move NEWS from 6 to 8, where it is removed. Eight lines remain.
    QStringList changed = baseLog;
    changed[2] = QStringLiteral("00:01:00 SONG X");        // modified
    changed.insert(5, QStringLiteral("00:07:45 PROMO 1")); // added
    changed.insert(6, QStringLiteral("00:07:50 PROMO 2")); // added
    changed.removeAt(8);                                   // "00:11:00 NEWS" deleted
    Window t(baseLog, changed);
    ASSERT_TRUE(t.w.compared());
    EXPECT_EQ(t.w.summary(), QStringLiteral("  2 lines added, 1 lines modified, 1 lines deleted.  "));
    struct Expected {
        int leftNumber, rightNumber;
        QColor colour;
    };
    const QColor plain = t.plain();
    const Expected expected[] = {
        {1, 1, plain},
        {2, 2, plain},
        {3, 3, TfrmTextCompare::ModifiedColour},
        {4, 4, plain},
        {5, 5, plain},
        {0, 6, TfrmTextCompare::AddedColour},
        {0, 7, TfrmTextCompare::AddedColour},
        {6, 8, plain},
        {7, 0, TfrmTextCompare::DeletedColour},
    };
    const auto left = rows(t.w.LeftView), right = rows(t.w.RightView);
    ASSERT_EQ(left.size(), std::size(expected));
    ASSERT_EQ(right.size(), std::size(expected));
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].number, expected[i].leftNumber) << i;
        EXPECT_EQ(right[i].number, expected[i].rightNumber) << i;
        EXPECT_EQ(left[i].colour, expected[i].colour) << i;
        EXPECT_EQ(right[i].colour, expected[i].colour) << i;
        // Line numbers start at 1 and list indexes at 0; number 0 marks a filler, which must be
        // empty.
        EXPECT_EQ(left[i].text, expected[i].leftNumber ? baseLog[expected[i].leftNumber - 1] : QString())
            << i;
        EXPECT_EQ(right[i].text, expected[i].rightNumber ? changed[expected[i].rightNumber - 1] : QString())
            << i;
    }
    // Each gutter holds the digits of its own log's count and one more.
    EXPECT_EQ(t.w.LeftView->GutterWidth(), 2 * t.w.LeftView->charWidth());

    // Differences only: the coloured lines alone, with their own numbers.
    t.w.DiffsOnlyAction->trigger();
    const auto onlyLeft = rows(t.w.LeftView), onlyRight = rows(t.w.RightView);
    ASSERT_EQ(onlyLeft.size(), std::size_t(4));
    // Of the nine rows five are plain, so four remain: the modified line, two additions and the
    // deletion. Fillers stay, which keeps the views level.
    const int leftNumbers[] = {3, 0, 0, 7}, rightNumbers[] = {3, 6, 7, 0};
    for (std::size_t i = 0; i < onlyLeft.size(); ++i) {
        EXPECT_NE(onlyLeft[i].colour, plain);
        EXPECT_EQ(onlyLeft[i].number, leftNumbers[i]) << i;
        EXPECT_EQ(onlyRight[i].number, rightNumbers[i]) << i;
    }
    // The action is a toggle; the second trigger brings the plain rows back.
    t.w.DiffsOnlyAction->trigger();
    EXPECT_EQ(rows(t.w.LeftView).size(), std::size(expected));
}

TEST(TextCompareWindow, NextAndPreviousDifference) {
    QStringList changed = baseLog;
    // Both changes are modifications, so no filler shifts the rows and the view rows equal the log
    // indexes 1 and 5.
    changed[1] = QStringLiteral("00:00:10 SPOT 2001");
    changed[5] = QStringLiteral("00:08:00 SONG Z");
    Window t(baseLog, changed);
    ASSERT_TRUE(t.w.compared());
    t.w.LeftView->setFocus();
    // Points hold column and row. Starting in column 3 shows that a jump also returns the caret to
    // column 0.
    t.w.LeftView->setCaretPt(QPoint(3, 0));
    t.w.NextDiffAction->trigger();
    EXPECT_EQ(t.w.LeftView->CaretPt(), QPoint(0, 1));
    t.w.NextDiffAction->trigger();
    EXPECT_EQ(t.w.LeftView->CaretPt(), QPoint(0, 5));
    t.w.NextDiffAction->trigger();
    EXPECT_EQ(t.dialogs.messages, QStringList{QStringLiteral("There are no more differences.")});
    // A search without result reports it and leaves the caret where it was.
    EXPECT_EQ(t.w.LeftView->CaretPt(), QPoint(0, 5));
    t.w.LeftView->setCaretPt(QPoint(4, 6));
    t.w.PrevDiffAction->trigger();
    EXPECT_EQ(t.w.LeftView->CaretPt(), QPoint(0, 5));
    t.w.PrevDiffAction->trigger();
    EXPECT_EQ(t.w.LeftView->CaretPt(), QPoint(0, 1));
    t.w.PrevDiffAction->trigger();
    // The list of messages grows through the test: one from the end going forwards, one from the
    // start going backwards.
    EXPECT_EQ(t.dialogs.messages.size(), 2);
    // Without a focused view the commands do nothing.
    t.w.LeftView->clearFocus();
    t.w.NextDiffAction->trigger();
    // The count still being 2 shows that the command ended without even a message.
    EXPECT_EQ(t.dialogs.messages.size(), 2);
}

TEST(TextCompareWindow, FindsForwardsAndBackwardsWithWholeWords) {
    const QStringList log = logLines({"SPOT SPOTS spot", "SONG", "xSPOT SPOT", "end"});
    Window t(log, log);
    ASSERT_TRUE(t.w.compared());
    t.w.SearchSettings.pattern = QStringLiteral("spot");
    t.w.SearchSettings.ignoreCase = true;
    t.w.SearchSettings.wholeWords = true;
    t.w.SearchSettings.forwards = true;
    // Find runs the dialog; its OK sets the search and runs Find Next.
    uitest::whenModal([](QDialog* dlg) {
        auto* form = qobject_cast<compare::TFindForm*>(dlg);
        form->wholeWordsCheck->setChecked(true);
        form->replaceOneButton->click();
    });
    t.w.LeftView->setFocus();
    // The callback has to be registered before this line, since the action does not return until
    // the dialog is closed.
    t.w.FindAction->trigger();
    // The caret is put behind the match: "SPOT" fills columns 0 to 3, so it lands in column 4.
    EXPECT_EQ(t.w.LeftView->CaretPt(), QPoint(4, 0));
    EXPECT_EQ(t.w.LeftView->SelectedText(), QStringLiteral("SPOT"));
    // "SPOTS" is passed over as a longer word, so the next match is "spot" in columns 11 to 14. In
    // row 2 "xSPOT" is passed over too, and "SPOT" in columns 6 to 9 ends at 10.
    const QPoint forwards[] = {{15, 0}, {10, 2}};
    for (const QPoint& p : forwards) {
        t.w.FindNextAction->trigger();
        EXPECT_EQ(t.w.LeftView->CaretPt(), p);
    }
    t.w.FindNextAction->trigger();
    EXPECT_EQ(t.dialogs.messages.last(), QStringLiteral("There are no more instances of:\r\n\"spot\"."));
    // Backwards from after the last match: the earlier matches, never "xSPOT" or "SPOTS".
    t.w.SearchSettings.forwards = false;
    // The caret stands behind the match in row 2, and that match is not reported again. Going
    // backwards the caret is still placed at the end of a match, hence 15 and 4.
    const QPoint backwards[] = {{15, 0}, {4, 0}};
    for (const QPoint& p : backwards) {
        t.w.FindNextAction->trigger();
        EXPECT_EQ(t.w.LeftView->CaretPt(), p);
    }
    // A fresh search backwards finds an earlier match on the caret line itself.
    t.w.LeftView->setCaretPt(QPoint(12, 0));
    // Column 12 lies inside the last "spot", which ends behind the caret and does not count.
    // Without whole words the nearest earlier match is the start of "SPOTS", columns 5 to 8, so
    // the caret goes to 9.
    t.w.SearchSettings.wholeWords = false;
    t.w.FindNextAction->trigger();
    EXPECT_EQ(t.w.LeftView->CaretPt(), QPoint(9, 0)); // "SPOTS" now counts
    // The right view is searched when it is the active control.
    t.w.SearchSettings.forwards = true;
    t.w.RightView->setFocus();
    t.w.RightView->setCaretPt(QPoint(0, 1));
    t.w.FindNextAction->trigger();
    // Row 1 has no match, and with whole words still off "xSPOT" matches in columns 1 to 4.
    EXPECT_EQ(t.w.RightView->CaretPt(), QPoint(5, 2));
}

TEST(TextCompareWindow, RotateStacksThePanesAndTheViewsScrollTogether) {
    // 300 lines are far more than fit in the window, so the views have room to scroll.
    QStringList log;
    for (int i = 0; i < 300; ++i)
        log << QStringLiteral("%1 LINE").arg(i);
    QStringList changed = log;
    changed[150] = QStringLiteral("changed");
    Window t(log, changed);
    ASSERT_TRUE(t.w.compared());
    t.w.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(t.w.Splitter->orientation(), Qt::Horizontal);
    auto sizes = t.w.Splitter->sizes();
    // One pixel of difference is allowed, as an odd extent cannot be halved evenly.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    t.w.RotateAction->trigger();
    EXPECT_EQ(t.w.Splitter->orientation(), Qt::Vertical);
    sizes = t.w.Splitter->sizes();
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    // Resizing while the panes are stacked checks that the even split is kept, not just set when
    // rotating.
    t.w.resize(700, 640);
    QApplication::processEvents();
    sizes = t.w.Splitter->sizes();
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    t.w.RotateAction->trigger();
    EXPECT_EQ(t.w.Splitter->orientation(), Qt::Horizontal);

    // Vertical scrolling is linked in both directions, so each side is moved once and the other
    // one read.
    t.w.LeftView->setTopLine(120);
    EXPECT_EQ(t.w.RightView->TopLine(), 120);
    t.w.RightView->setTopLine(40);
    EXPECT_EQ(t.w.LeftView->TopLine(), 40);
    t.w.RightView->setLeftColumn(3);
    // Sideways scrolling is not linked: the left view stays at column 0.
    EXPECT_EQ(t.w.LeftView->LeftColumn(), 0);

    // Switching views: the caret line of the view left comes along when it was in sight.
    t.w.LeftView->setFocus();
    // The top line is 40 from the step above, so row 45 is in sight. The right view takes over the
    // row but not the column.
    t.w.LeftView->setCaretPt(QPoint(2, 45));
    t.w.RightView->setFocus();
    EXPECT_EQ(t.w.RightView->CaretPt(), QPoint(0, 45));
}

TEST(TextCompareWindow, AnEmptySideLeavesBothViewsEmpty) {
    for (const auto& [original, changed] :
         {std::pair{QStringList{}, baseLog}, std::pair{baseLog, QStringList{}}}) {
        Window t(original, changed);
        // The fixture does not wait when a side is empty; this gives a comparison started by
        // mistake time to show itself.
        QTest::qWait(20);
        EXPECT_FALSE(t.w.compared());
        EXPECT_EQ(t.w.LeftView->Lines().Count(), 0);
        EXPECT_EQ(t.w.RightView->Lines().Count(), 0);
        EXPECT_FALSE(t.w.NextDiffAction->isEnabled());
        t.w.LeftView->setFocus();
        // The methods are called directly, because a disabled action emits nothing when triggered.
        // Both must cope with empty views and still give their message.
        t.w.PrevDiff();
        t.w.SearchSettings.pattern = QStringLiteral("SPOT");
        t.w.FindNext();
        EXPECT_EQ(t.dialogs.messages,
                  (QStringList{QStringLiteral("There are no more differences."),
                               QStringLiteral("There are no more instances of:\r\n\"SPOT\".")}));
    }
}

TEST(TextCompareWindow, ACloseDuringTheComparisonWaitsForItsEnd) {
    uitest::app();
    admintest::Dialogs dialogs;
    std::mt19937 rng(3);
    TfrmTextCompare w;
    for (int i = 0; i < 3000; ++i) {
        // The prefixes A and B rule out any equal pair of lines, which makes the search long
        // enough to be caught while running.
        w.OriginalLines << QStringLiteral("A %1").arg(rng() % 100000);
        w.NewLines << QStringLiteral("B %1").arg(rng() % 100000);
    }
    bool sawRun = false, toolBarHeld = false, stillOpen = false;
    uitest::whenModal([&](QDialog* dlg) {
        sawRun = w.Engine->running();
        toolBarHeld = !w.ToolBar->isEnabled();
        // The window is asked to close in the middle of the run. It must stay visible for now, yet
        // exec() returns later without a second request, so the first one has to be remembered.
        dlg->reject();
        stillOpen = dlg->isVisible();
    });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_TRUE(sawRun);
    EXPECT_TRUE(toolBarHeld);
    EXPECT_TRUE(stillOpen);
    // The run came to its end before the window closed.
    EXPECT_TRUE(w.compared());
    // No line is shared and both logs have 3000 lines, so each line pairs up as modified and
    // nothing is left to add or delete.
    EXPECT_EQ(w.summary(), QStringLiteral("  0 lines added, 3000 lines modified, 0 lines deleted.  "));
}

TEST(TextCompareWindow, ShownForAStoredSplice) {
    uitest::app();
    admintest::Dialogs dialogs;
    QStringList changed = baseLog;
    changed[3] = QStringLiteral("00:04:00 SONG Q");
    bool seen = false;
    uitest::whenModal([&](QDialog* dlg) {
        auto* w = qobject_cast<TfrmTextCompare*>(dlg);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Log Splice Comparison - 12/19/2026 10:15:00 AM"));
        // The comparison may still be under way: look once it is done.
        auto* poll = new QTimer(w);
        // The timer is a child of the window and the window is also the context of the connection,
        // so neither outlives it.
        QObject::connect(poll, &QTimer::timeout, w, [w, poll, &seen] {
            // Both conditions are needed: the result must be there and the engine must have come
            // to rest before the window is closed.
            if (!w->compared() || w->Engine->running())
                return;
            poll->stop();
            seen = true;
            EXPECT_EQ(w->LeftCaptionBar->text(), QStringLiteral("   12/19/2026 - Original Log"));
            EXPECT_EQ(w->RightCaptionBar->text(), QStringLiteral("   12/19/2026 - New Log"));
            EXPECT_EQ(w->summary(), QStringLiteral("  0 lines added, 1 lines modified, 0 lines deleted.  "));
            // Closing the window ends the modal call below; without it the test would not return.
            w->reject();
        });
        poll->start(5);
    });
    // Blocks until the window is closed. The date goes into the two captions, the text into the
    // window title as it is given.
    compare::pvShowSpliceComparison(nullptr, baseLog, changed, platform::EncodeDate(2026, 12, 19),
                                    QStringLiteral("12/19/2026 10:15:00 AM"));
    // Shows that the checks in the timer callback were really reached.
    EXPECT_TRUE(seen);
}
