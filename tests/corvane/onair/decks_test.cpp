// Decks 2 and 3 and the audio clipboard against a peer in the engine's place: the source buttons
// and the Play buttons that follow deck 1 or the clipboard, the clipboard's drops, moves and
// Delete, its plays (kept while the link is down), carts and log rows dropped on the decks, the
// inventory's plays, the decks' settings written at the close, and a drag over the log labels.

#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/pvIniFile.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/inventoryView.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logPages.h"
#include "corvane/onair/audioClipboard.h"
#include "onAirWindowTest.h"

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>

using namespace onair;
using namespace onairtest;
using logedit::TLogDay;

namespace {

class Decks : public OnAirWindowTest {
protected:
    TAudioClipboard& clip() { return *form->AudioClipboard(); }
    static std::unique_ptr<QMimeData> invCart(const char* cart, const char* desc) {
        formats::TRiboInvRec inv;
        std::memcpy(inv.CartNo.data(), cart, std::strlen(cart));
        std::memcpy(inv.Desc.data(), desc, std::strlen(desc));
        return logedit::fInventoryCartMimeData(inv);
    }
    // A drag entering and dropping on a widget; false when the drag was refused.
    static bool dropOn(QWidget* target, const QMimeData* data, QPoint at = QPoint(2, 2)) {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return true;
    }
    // A drop on the clipboard at the row (-1: below the last row).
    void dropOnClipboard(const QMimeData* data, int row = -1) {
        const QPoint at = row < 0 ? QPoint(5, clip().viewport()->height() - 2)
                                  : clip().visualItemRect(clip().item(row)).center();
        dropOn(clip().viewport(), data, at);
    }
    QStringList playCommands() {
        settle();
        return plays();
    }
    const TCartObj* lastEntry() {
        const auto& e = form->ActiveCarts().entries();
        return e.empty() ? nullptr : e.back().get();
    }
    int pendingAudits() {
        int n = 0;
        for (const formats::TAdtObject& o : form->AuditThread()->PendingRecords())
            n += o.Rec.Kind == formats::akPlayCart ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(Decks, SourceButtonsAndThePlayButtonsTheyFollow) {
    start(omLive);
    QPushButton* log2 = deck(1).logButton();
    EXPECT_EQ(log2->objectName(), "fcBtnD2Log");
    EXPECT_EQ(log2->text(), "Que");
    EXPECT_EQ(log2->toolTip(), "Playback from audio clipboard enabled - Click to enable play from log.");
    // "Que" with an empty clipboard: disabled; a line enables it.
    EXPECT_FALSE(deck(1).playButton()->isEnabled());
    clip().addLine("AB12 PROMO");
    EXPECT_TRUE(deck(1).playButton()->isEnabled());
    EXPECT_TRUE(deck(2).playButton()->isEnabled());
    // "Log": deck 1's Play button rules, also with Next-To-Play beyond the log's end.
    log2->click();
    EXPECT_EQ(log2->text(), "Log");
    EXPECT_EQ(log2->toolTip(), "Play from log enabled.");
    EXPECT_EQ(deck(1).playButton()->isEnabled(), deck(0).playButton()->isEnabled());
    session().NextToPlay = 99;
    form->pUpdateDeckPlayButtons();
    deck(0).playButton()->setEnabled(false);
    form->pUpdateDeckPlayButtons();
    EXPECT_FALSE(deck(1).playButton()->isEnabled());
    EXPECT_TRUE(deck(2).playButton()->isEnabled()); // deck 3 still on the clipboard
}

TEST_F(Decks, TheClipboardTakesDropsMovesAndDeletes) {
    start(omLive);
    EXPECT_TRUE(clip().D2QueueDragOver(invCart("AB1", "PROMO").get()));
    dropOnClipboard(invCart("AB1", "PROMO").get());
    dropOnClipboard(logedit::fLogRowMimeData(TLogDay::Today, 2).get());
    dropOnClipboard(logedit::fLogRowMimeData(TLogDay::Today, 4).get()); // a directive: nothing
    dropOnClipboard(logedit::fLogRowMimeData(TLogDay::Today, 1).get()); // a note: nothing
    ASSERT_EQ(clip().count(), 2);
    EXPECT_EQ(clip().item(0)->text(), "AB1  PROMO");
    EXPECT_EQ(clip().item(1)->text(), "1001 FIRST CART              ");
    // An inventory cart dropped on row 0 goes before it.
    dropOnClipboard(invCart("CD34", "JINGLE").get(), 0);
    EXPECT_EQ(clip().lines(), QStringList({"CD34 JINGLE", "AB1  PROMO", "1001 FIRST CART              "}));
    // A line of the list dragged from row 0 to the end, then from row 2 onto row 0.
    clip().D2QueueMouseDown(Qt::LeftButton, clip().visualItemRect(clip().item(0)).center());
    EXPECT_EQ(clip().dragSourceIndex(), 0);
    dropOnClipboard(clip().rowMimeData(0).get());
    EXPECT_EQ(clip().item(2)->text(), "CD34 JINGLE");
    clip().D2QueueMouseDown(Qt::LeftButton, clip().visualItemRect(clip().item(2)).center());
    dropOnClipboard(clip().rowMimeData(2).get(), 0);
    EXPECT_EQ(clip().item(0)->text(), "CD34 JINGLE");
    // The right button sets no drag source: the last one stays.
    clip().D2QueueMouseDown(Qt::RightButton, clip().visualItemRect(clip().item(1)).center());
    EXPECT_EQ(clip().dragSourceIndex(), 2);
    // Delete: the selection stays on the row, or moves to the new last row.
    clip().setCurrentRow(1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&clip(), &del);
    EXPECT_EQ(clip().lines(), QStringList({"CD34 JINGLE", "1001 FIRST CART              "}));
    EXPECT_EQ(clip().currentRow(), 1);
    QCoreApplication::sendEvent(&clip(), &del);
    EXPECT_EQ(clip().lines(), QStringList{"CD34 JINGLE"});
    EXPECT_EQ(clip().currentRow(), 0);
    // Ctrl+A of the inventory view: the cart and its description appended.
    form->pAddInvCartToClipboard("ZZ1");
    EXPECT_EQ(clip().item(1)->text(), "ZZ1  ");
}

TEST_F(Decks, ClipboardPlaysAndTheLinkDown) {
    start(omLive);
    clip().addLine("ab12 PROMO");
    clip().addLine("CD34 JINGLE");
    form->D2PlayBtnClick();
    EXPECT_EQ(playCommands(), QStringList{"5PAB12L1"});
    EXPECT_EQ(clip().lines(), QStringList{"CD34 JINGLE"});
    ASSERT_NE(lastEntry(), nullptr);
    EXPECT_EQ(lastEntry()->Source, psQQQ);
    EXPECT_EQ(lastEntry()->Channel, 1);
    EXPECT_EQ(pendingAudits(), 1);
    // The link down: the line stays, no entry, no audit record.
    form->mnuDisConTCPServerClick();
    settle();
    const std::size_t entries = form->ActiveCarts().entries().size();
    form->D3PlayBtnClick();
    settle();
    EXPECT_EQ(clip().lines(), QStringList{"CD34 JINGLE"});
    EXPECT_EQ(form->ActiveCarts().entries().size(), entries);
    EXPECT_EQ(pendingAudits(), 1);
    EXPECT_TRUE(appLogged(station, "User clicked on Ch 2 Play button. Play source = Queue"));
    EXPECT_TRUE(appLogged(station, "User clicked on Ch 3 Play button. Play source = Queue"));
}

TEST_F(Decks, DeckThreeOnTheLogStopsAutoSegue) {
    start(omAutomation);
    ASSERT_TRUE(form->fAutoSegueDown());
    deck(2).logButton()->click();
    form->D3PlayBtnClick();
    EXPECT_EQ(playCommands(), QStringList{"5P10012"});
    EXPECT_FALSE(form->fAutoSegueDown());
    EXPECT_TRUE(appLogged(station, "AutoSeg Update from Deck 3: Auto-Segue DISABLED"));
    form->D3StopBtnClick();
    EXPECT_TRUE(appLogged(station, "User clicked Ch 3 stop button."));
}

TEST_F(Decks, CartsDroppedOnTheDecks) {
    start(omLive);
    // An inventory cart on deck 2, a three-character cart padded to four.
    EXPECT_TRUE(dropOn(&deck(1), invCart("AB1", "PROMO").get()));
    EXPECT_EQ(playCommands(), QStringList{"5PAB1 L1"});
    ASSERT_NE(lastEntry(), nullptr);
    EXPECT_EQ(lastEntry()->Source, psDRP);
    EXPECT_EQ(session().Channels[1].LastPlaySource, psDRP);
    // A seven-character inventory cart that is no cut would be the wrong cart: refused.
    dropOn(&deck(1), invCart("ABCDEFG", "LONG").get());
    EXPECT_EQ(playCommands().size(), 1);
    // Today's row 2 on deck 3 (source "Que": no record ID); the row is its log index.
    EXPECT_TRUE(dropOn(&deck(2), logedit::fLogRowMimeData(TLogDay::Today, 2).get()));
    EXPECT_EQ(playCommands(), QStringList({"5PAB1 L1", "5P1001L2"}));
    EXPECT_EQ(lastEntry()->LogIndex, 2);
    EXPECT_EQ(lastEntry()->LengthMs, 3000u);
    // A directive row on deck 1: nothing.
    dropOn(&deck(0), logedit::fLogRowMimeData(TLogDay::Today, 6).get());
    EXPECT_EQ(playCommands().size(), 2);
    // A clipboard line dragged onto deck 1 plays there and leaves the clipboard.
    clip().addLine("CD34 JINGLE");
    clip().D2QueueMouseDown(Qt::LeftButton, clip().visualItemRect(clip().item(0)).center());
    EXPECT_TRUE(dropOn(&deck(0), clip().rowMimeData(0).get()));
    EXPECT_EQ(playCommands().back(), "5PCD34L0");
    EXPECT_TRUE(clip().isEmpty());
    // Something else is refused.
    QMimeData text;
    text.setText("1001");
    EXPECT_FALSE(dropOn(&deck(1), &text));
    EXPECT_TRUE(appLogged(station, "User dropped cart on Deck 2."));
    EXPECT_TRUE(appLogged(station, "User dropped cart on Deck 3."));
    EXPECT_TRUE(appLogged(station, "User dropped cart on Deck 1."));
    EXPECT_TRUE(appLogged(
        station, "Cart \"ABCDEFG\" is not a four-character cart number, play refused. [pPlayDroppedItem]"));
}

TEST_F(Decks, InventoryPlaysOnAChannel) {
    start(omLive);
    form->pPlayInvCart("", 1);
    EXPECT_EQ(dialogs.askedFor("You must select an item to play it."), 5000);
    form->pPlayInvCart("AB1", 2);
    EXPECT_EQ(playCommands(), QStringList{"5PAB1 L2"});
    EXPECT_EQ(lastEntry()->Source, psINV);
    EXPECT_EQ(session().Channels[2].LastPlaySource, psINV);
    // The inventory pop-up's "Play Cart (Channel 1)" to "(Channel 3)" reach their own channels.
    logedit::TInventoryView* view = form->InventoryView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->pPlayInvCart);
    for (int channel : {0, 1, 2})
        view->pPlayInvCart("CD34", channel);
    EXPECT_EQ(playCommands(), QStringList({"5PAB1 L2", "5PCD34L0", "5PCD34L1", "5PCD34L2"}));
}

TEST_F(Decks, DeckSettingsRestoredAndSaved) {
    start(omLive, "",
          "[AudioPrefs]\r\nDeck2LogEnable=True\r\nShowDeck3=False\r\nShowQueue2=True\r\n"
          "[MainUI]\r\nInvDblClick=True\r\n");
    EXPECT_TRUE(deck(1).playsFromLog());
    EXPECT_EQ(deck(1).logButton()->text(), "Log");
    EXPECT_FALSE(deck(2).playsFromLog());
    EXPECT_TRUE(deck(2).isHidden());
    EXPECT_FALSE(form->ShowDeckAction(2)->isChecked());
    EXPECT_TRUE(form->InvDoubleClickPlays());
    // "Show Play Deck 3" shows the deck again.
    form->ShowDeckAction(2)->trigger();
    EXPECT_FALSE(deck(2).isHidden());
    deck(2).logButton()->click();
    form->close();
    settle();
    form.reset();
    settings::TpvIniFile ini(station.file("Corvane.ini"));
    EXPECT_TRUE(ini.ReadBool("AudioPrefs", "Deck2LogEnable", false));
    EXPECT_TRUE(ini.ReadBool("AudioPrefs", "Deck3LogEnable", false));
    EXPECT_TRUE(ini.ReadBool("AudioPrefs", "ShowDeck2", false));
    EXPECT_TRUE(ini.ReadBool("AudioPrefs", "ShowDeck3", false));
    EXPECT_TRUE(ini.ReadBool("AudioPrefs", "ShowQueue2", false));
    EXPECT_TRUE(ini.ValueExists("AudioPrefs", "QueueWidth"));
    EXPECT_TRUE(ini.ReadBool("MainUI", "InvDblClick", false));
}

TEST_F(Decks, ADragOverALogLabelIsRefusedAndStopsTheGridsScrolling) {
    start(omLive);
    logedit::TLogEditor& editor = *form->LogEditor();
    const std::unique_ptr<QMimeData> row = logedit::fLogRowMimeData(TLogDay::Today, 2);
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        QLabel* label = form->LogPages()->label(day);
        EXPECT_TRUE(label->acceptDrops()); // a real drag reaches the label, not the page behind it
        // A row dragged up out of its grid: the grid scrolls up until the drag comes over the
        // label, and stays still while it moves on over it.
        editor.startDragTimer(-1);
        ASSERT_TRUE(editor.dragTimer()->isActive());
        QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, row.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &enter);
        EXPECT_FALSE(editor.dragTimer()->isActive()) << int(day);
        EXPECT_EQ(editor.dragTimerTag(), 0);
        editor.startDragTimer(1);
        QDragMoveEvent move(QPoint(4, 2), Qt::MoveAction, row.get(), Qt::LeftButton, Qt::NoModifier);
        move.accept();
        form->LogInfoLabelDragOver(&move);
        EXPECT_FALSE(move.isAccepted()) << int(day);
        EXPECT_FALSE(editor.dragTimer()->isActive()) << int(day);
    }
}
