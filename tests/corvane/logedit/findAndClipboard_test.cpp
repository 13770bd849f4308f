// Find and Find Again per tab, the jumps (time, directive, open avail, hour, current time) and
// the spot clipboard, in the real main window.
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logSearch.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/spotClipboard.h"
#include "logToolsTest.h"

#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

using namespace logedit;
using namespace logfix;

namespace {

// Drives the search, the jumps and the spot clipboard with a log loaded on each tab. The tests act
// on one day and then read the active row, the top row or the records, often of the other day as
// well, to see that it was left alone. Answers to modal windows must be set with onModal before
// the call that opens the window, as find() does.
class FindAndClipboard : public LogToolsTest {
protected:
    void SetUp() override {
        LogToolsTest::SetUp();
        makeWindow();
        loadFixture(TLogDay::Today);
        loadFixture(TLogDay::Tomorrow, dayLog(), "030624S1.LOG");
        // The clipboard asks this hook about the focus; a fixed yes lets its tests run without
        // showing the window.
        form->SpotClipboard()->hooks().gridHasFocus = [](TLogDay) { return true; };
    }
    TLogSearch& nav() { return *form->LogSearch(); }
    void find(int field, const char* text) {
        onModal<TfrmSearchDlg>([field, text](TfrmSearchDlg* d) {
            d->setSearchField(field);
            d->textEdit()->setText(QString::fromLatin1(text));
            d->accept();
        });
        nav().MIFindClick();
    }
    formats::TRiboLogArray& log(TLogDay day) { return *logs().arrays().log(day); }
};

TEST_F(FindAndClipboard, FindAndFindAgainWorkOnTheVisibleTabWithoutWrapping) {
    form->LogPages()->showTab(TLogDay::Tomorrow);
    find(1, "spot");
    EXPECT_EQ(nav().activeRow(TLogDay::Tomorrow), 6);
    EXPECT_EQ(nav().activeRow(TLogDay::Today), 0);
    nav().MIFindAgainClick();
    EXPECT_EQ(nav().activeRow(TLogDay::Tomorrow), 7);
    // The count is cleared here so that the one beep expected below belongs to the failed search.
    dialogs.beeps = 0;
    nav().MIFindAgainClick();
    EXPECT_EQ(nav().activeRow(TLogDay::Tomorrow), 7);
    EXPECT_EQ(panel(0), "\"spot\" not found.");
    EXPECT_EQ(dialogs.beeps, 1);
    // A cart named only by a play-cart directive; the cart field takes four characters.
    form->LogPages()->showTab(TLogDay::Today);
    // The line edit cuts the five characters to its limit of four, so the search runs for 3001.
    find(0, "30019");
    EXPECT_EQ(nav().activeRow(TLogDay::Today), 8);
    EXPECT_EQ(nav().searchDialog().textEdit()->maxLength(), 4);
    // OK needs a text.
    onModal<TfrmSearchDlg>([this](TfrmSearchDlg* d) {
        d->textEdit()->clear();
        dialogs.questions.clear();
        d->accept();
        EXPECT_TRUE(asked("You must enter search text."));
        // With an empty text accept only asks and leaves the window open, so it has to be rejected
        // or MIFindClick would not return.
        d->reject();
    });
    nav().MIFindClick();
}

TEST_F(FindAndClipboard, JumpsMoveTheActiveOrTopRow) {
    onModal<TfrmJmpToTime>([](TfrmJmpToTime* d) {
        d->timeEdit()->setTime(QTime(6, 10, 0));
        d->accept();
    });
    nav().pJumpToTimeDialog(TLogDay::Today);
    EXPECT_EQ(nav().activeRow(TLogDay::Today), 8);
    // Directives after and before the row: 5, 8, 9, 10.
    const struct {
        // Direction 0 goes forward and 1 back. From row 10 no directive follows, so the row stays
        // at 10; the open avail at row 12 is reached from both sides, from 1 and from 13.
        int from;
        bool directive;
        int direction;
        int to;
    } steps[] = {{1, true, 0, 5},   {5, true, 0, 8},   {10, true, 1, 9},
                 {10, true, 0, 10}, {1, false, 0, 12}, {13, false, 1, 12}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.from);
        TLogGridView* g = form->LogPages()->grid(TLogDay::Today);
        g->setCurrentIndex(g->logModel()->indexOfRecord(s.from, 3));
        if (s.directive)
            nav().pGotoNextDirective(s.direction, TLogDay::Today);
        else
            nav().pGotoNextOpenAvail(s.direction, TLogDay::Today);
        EXPECT_EQ(nav().activeRow(TLogDay::Today), s.to);
        // A jump that finds a row also goes to its first column. One that finds nothing leaves the
        // starting column 3 untouched.
        EXPECT_EQ(g->currentIndex().column(), s.to == s.from ? 3 : 0);
    }
    // Hour 24 and the current time on the Tomorrow tab do nothing.
    form->show();
    TLogGridView* g = form->LogPages()->grid(TLogDay::Today);
    // The grid is made too low for its rows so that it can scroll. The assertion on the top row
    // proves that it did; otherwise the checks that nothing moved would mean little.
    g->setFixedHeight(120);
    QCoreApplication::processEvents();
    g->scrollToBottom();
    const int bottom = nav().topRow(TLogDay::Today);
    ASSERT_GT(bottom, 1);
    nav().pJumpToHour(6);
    EXPECT_EQ(nav().topRow(TLogDay::Today), 1);
    g->scrollToBottom();
    nav().pJumpToHour(24);
    EXPECT_EQ(nav().topRow(TLogDay::Today), bottom);
    form->LogPages()->showTab(TLogDay::Tomorrow);
    // With today's log marked as loaded, a missing log cannot be the reason that the time jump
    // does nothing.
    form->LogSession()->setLogLoaded(TLogDay::Today, true);
    nav().abcTBBtnTimeJumpClick();
    EXPECT_EQ(nav().topRow(TLogDay::Today), bottom);
}

TEST_F(FindAndClipboard, TheGridKeysJump) {
    form->LogSession()->setLogLoaded(TLogDay::Today, true);
    form->show();
    TLogGridView* g = form->LogPages()->grid(TLogDay::Today);
    g->setFocus();
    g->setCurrentIndex(g->logModel()->indexOfRecord(1, 0));
    // Each key starts where the one before it ended: F4 goes from 1 to 5 and 8, F8 on to 12,
    // Shift+F4 back to 10. No open avail lies before row 10, so Shift+F8 stays there.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    } keys[] = {{Qt::Key_F4, Qt::NoModifier, 5},
                {Qt::Key_F4, Qt::NoModifier, 8},
                {Qt::Key_F8, Qt::NoModifier, 12},
                {Qt::Key_F4, Qt::ShiftModifier, 10},
                {Qt::Key_F8, Qt::ShiftModifier, 10}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.to);
        QTest::keyClick(g, k.key, k.mods);
        EXPECT_EQ(nav().activeRow(TLogDay::Today), k.to);
    }
    onModal<TfrmJmpToTime>([](TfrmJmpToTime* d) {
        d->timeEdit()->setTime(QTime(6, 3, 0));
        d->accept();
    });
    QTest::keyClick(g, Qt::Key_F2);
    EXPECT_EQ(nav().activeRow(TLogDay::Today), 5);
}

TEST_F(FindAndClipboard, TheClipboardStartsClearedAndPastesNewItems) {
    TSpotClipboard& clip = *form->SpotClipboard();
    // The record begins at byte 1, so the offsets are written as 1 plus the place in the record.
    // The carriage return and line feed at 67 and 68 end its 69-byte text.
    QByteArray cleared(TSpotClipboard::Size, '\0');
    cleared[1] = 'C';
    cleared[1 + 67] = '\r';
    cleared[1 + 68] = '\n';
    for (int i = 0; i < 4; ++i)
        cleared[1 + 152 + i] = char(0xFF); // record ID -1
    EXPECT_EQ(clip.bytes(), cleared);
    // Copy on a directive does nothing.
    clip.pCopySpotRecord(5, TLogDay::Today);
    EXPECT_FALSE(clip.valid());
    clip.pCopySpotRecord(6, TLogDay::Today);
    ASSERT_TRUE(clip.valid());
    std::vector<int> audited;
    clip.hooks().pAuditLogChange = [&](int index, int kind) {
        EXPECT_EQ(kind, 30);
        audited.push_back(index);
    };
    // Row 10 lies behind the place of the pastes, so each of the two moves Next-To-Play down by
    // one, to 12.
    form->Session().NextToPlay = 10;
    const int firstId = form->LogSession()->nextRecordID(TLogDay::Today);
    ASSERT_TRUE(clip.fPasteSpotRecord(8, TLogDay::Today));
    ASSERT_TRUE(clip.fPasteSpotRecord(8, TLogDay::Today));
    EXPECT_TRUE(clip.valid());
    // Both pastes go in at row 8, so the second pushes the first down to 9: a is the older, with
    // the first ID, and b the newer. The references are taken only now because an insert shifts
    // the records.
    const formats::TRiboLogRec& a = log(TLogDay::Today)[9];
    const formats::TRiboLogRec& b = log(TLogDay::Today)[8];
    EXPECT_EQ(a.RecordID, firstId);
    EXPECT_EQ(b.RecordID, firstId + 1);
    EXPECT_EQ(b.bodyField(4, 7), "2001");
    // After the cart at 06:03:01 comes 06:03:02.
    EXPECT_EQ(b.logTimeText() + b.bodyField(1, 3), "0603:02");
    EXPECT_EQ(audited, (std::vector<int>{8, 8}));
    EXPECT_EQ(form->Session().NextToPlay, 12);
    EXPECT_TRUE(form->LogSession()->logModified(TLogDay::Today));
    // Tomorrow's log: no audit, no Next-To-Play change.
    ASSERT_TRUE(clip.fPasteSpotRecord(1, TLogDay::Tomorrow));
    EXPECT_EQ(audited.size(), 2u);
    EXPECT_TRUE(form->LogSession()->logModified(TLogDay::Tomorrow));
    // A copy of no record leaves no spot.
    clip.pCopySpotRecord(99, TLogDay::Today);
    EXPECT_FALSE(clip.valid());
    // A spot is copied again so that the clearing has something to remove.
    clip.pCopySpotRecord(6, TLogDay::Today);
    // Clear empties it.
    clip.pInitializeClpRec();
    EXPECT_EQ(clip.bytes(), cleared);
    EXPECT_FALSE(clip.fPasteSpotRecord(1, TLogDay::Today));
}

TEST_F(FindAndClipboard, APasteKeepsToTheDay) {
    TSpotClipboard& clip = *form->SpotClipboard();
    // A log that opens with a title at midnight refuses a paste before it; a last cart at
    // 23:59:59 is followed by 23:59:59, not by the next day.
    const QByteArray late = info() + title("0000", "MIDNIGHT", "06000", "PROG") +
                            cart("2359", "59", "5001", "LAST SPOT", "00030");
    // The header is index 0, the title 1 and the cart 2. A paste at 1 would come before midnight,
    // while one at 3 goes after the last cart.
    loadFixture(TLogDay::Today, late, "030724S1.LOG");
    clip.pCopySpotRecord(2, TLogDay::Today);
    ASSERT_TRUE(clip.valid());
    // Older messages are dropped so that the one found below comes from this paste.
    dialogs.questions.clear();
    EXPECT_FALSE(clip.fPasteSpotRecord(1, TLogDay::Today));
    EXPECT_TRUE(asked("You cannot insert an item before Midnight. [00:00]"));
    ASSERT_TRUE(clip.fPasteSpotRecord(3, TLogDay::Today));
    const formats::TRiboLogRec& r = log(TLogDay::Today)[3];
    EXPECT_EQ(r.logTimeText() + r.bodyField(1, 3), "2359:59");
    // A log of only its header takes the paste.
    loadFixture(TLogDay::Today, info(), "030824S1.LOG");
    // Row 1 is just past the only record, so this is an append. The spot copied from the former
    // log is still held after another log is loaded.
    EXPECT_TRUE(clip.fPasteSpotRecord(1, TLogDay::Today));
    EXPECT_EQ(log(TLogDay::Today).size(), 2u);
}

} // namespace
