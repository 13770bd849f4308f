// The inventory view of the real main window: filters, colours, the current cart after a
// reload, the type search, the mask combo, the pop-up and the printed report.
#include "common/settings/cartCategories.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/inventoryView.h"
#include "corvane/logedit/logEditor.h"
#include "corvane/logedit/logPrint.h"
#include "logToolsTest.h"

#include <QAction>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace logedit;
using namespace logfix;

namespace {

class InventoryView : public LogToolsTest {
protected:
    // Carts: ended yesterday, ends today, running, begins today, begins tomorrow.
    void makeInventory() {
        ASSERT_TRUE(writeInventory(home.file("RBINVS1.DAT"),
                                   {invRec("1001", "ENDED YESTERDAY", 3000, kDay - 9, kDay - 1),
                                    invRec("1002", "ENDS TODAY", 3000, kDay - 9, kDay),
                                    invRec("2001", "RUNNING", 3000, kDay - 9, kDay + 9),
                                    invRec("2002", "BEGINS TODAY", 3000, kDay, kDay + 9),
                                    invRec("3001", "BEGINS TOMORROW", 3000, kDay + 1, kDay + 9)}));
    }
    TInventoryView& view() { return *form->InventoryView(); }
    QStringList shownCarts() {
        QStringList carts;
        for (int r = 0; r < view().filter().rowCount(); ++r)
            carts << view().filter().index(r, ifCart).data().toString();
        return carts;
    }
    void load() { ASSERT_TRUE(logs().fLoadInv(home.file("RBINVS1.DAT"), true)); }
};

TEST_F(InventoryView, ViewsFilterAndColourTheCarts) {
    makeInventory();
    makeWindow("[Cart Masks]\r\nCount=1\r\nName0=Jingles\r\nMasks0=2###\r\n");
    load();
    EXPECT_EQ(view().title(), " Inventory View ");
    EXPECT_EQ(shownCarts().size(), 5);
    const struct {
        const char* view;
        QStringList carts;
    } views[] = {{"ExpCarts", {"1001", "1002"}},
                 {"FutCarts", {"3001"}},
                 {"AllCarts", {"1001", "1002", "2001", "2002", "3001"}}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        view().selectView(v.view);
        EXPECT_EQ(shownCarts(), v.carts);
        EXPECT_FALSE(view().maskCombo()->isVisibleTo(&view()));
    }
    // Colours compare whole days: only yesterday's end is red, only tomorrow's start green.
    const formats::TRiboInvArray& inv = *logs().arrays().inventory();
    const TInvColour colours[] = {TInvColour::Expired, TInvColour::None, TInvColour::None, TInvColour::None,
                                  TInvColour::Future};
    for (size_t i = 0; i < inv.size(); ++i)
        EXPECT_EQ(OvcDataRptViewInvDrawViewFieldEx(inv[i], platform::Now()), colours[i]) << i;
    EXPECT_EQ(view().model().data(view().model().index(0, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::red));
    // The user view filters by the chosen category's masks.
    view().selectView("UserCarts");
    EXPECT_TRUE(view().maskCombo()->isVisibleTo(&view()));
    EXPECT_EQ(view().maskCombo()->currentText(), "Jingles");
    EXPECT_EQ(shownCarts(), (QStringList{"2001", "2002"}));
    EXPECT_EQ(view().OvcDataRptViewInvGetPrintHeaderFooter(true, 1), "[ User Filters - Jingles ]");
    EXPECT_TRUE(view().OvcDataRptViewInvGetPrintHeaderFooter(true, 0).startsWith(
        "Inventory Report\t03/05/2024 10:00"));
    // An empty mask list hides nothing.
    view().filter().setMasks({});
    EXPECT_EQ(shownCarts().size(), 5);
}

TEST_F(InventoryView, TheCurrentCartStaysAfterAReloadAndTypingFindsACart) {
    makeInventory();
    makeWindow();
    load();
    view().table()->setFocus();
    QTest::keyClicks(view().table(), "20");
    EXPECT_EQ(view().currentCart(), "2001");
    QTest::keyClicks(view().table(), "02");
    EXPECT_EQ(view().currentCart(), "2002");
    load();
    EXPECT_EQ(view().currentCart(), "2002");
    EXPECT_TRUE(form->fInventoryViewHasItems());
    // A file that cannot be read frees the array: the view never reads the freed one.
    ASSERT_TRUE(writeFile(home.file("BAD.DAT"), QByteArray(7, 'x')));
    dialogs.answers = {platform::mrOk};
    EXPECT_FALSE(logs().fLoadInv(home.file("BAD.DAT"), true));
    view().table()->grab();
    EXPECT_TRUE(shownCarts().isEmpty());
    load();
    form->pClearInventoryView();
    EXPECT_FALSE(form->fInventoryViewHasItems());
}

TEST_F(InventoryView, ThePopUpEnablesWhatTheViewAndHooksAllow) {
    makeInventory();
    makeWindow();
    view().puRVPopupPopup();
    EXPECT_FALSE(view().action("Print Inventory")->isEnabled());
    EXPECT_FALSE(view().action("Manually Update Local Inventory")->isVisible());
    load();
    view().table()->setCurrentIndex(view().filter().index(1, 0));
    view().puRVPopupPopup();
    EXPECT_TRUE(view().action("Print Inventory")->isEnabled());
    EXPECT_TRUE(view().action("Edit Cart Information")->isEnabled());
    // The main window fills the play and clipboard hooks with its decks; without them the items
    // are disabled.
    EXPECT_TRUE(view().action("Play Cart (Channel 1)")->isEnabled());
    view().pPlayInvCart = nullptr;
    view().pAddInvCartToClipboard = nullptr;
    view().puRVPopupPopup();
    EXPECT_FALSE(view().action("Play Cart (Channel 1)")->isEnabled());
    EXPECT_FALSE(view().action("Add Cart to Clipboard")->isEnabled());
    std::vector<std::pair<QString, int>> played;
    view().pPlayInvCart = [&](const QString& cart, int channel) { played.push_back({cart, channel}); };
    view().puRVPopupPopup();
    ASSERT_TRUE(view().action("Play Cart (Channel 2)")->isEnabled());
    view().action("Play Cart (Channel 2)")->trigger();
    EXPECT_EQ(played, (std::vector<std::pair<QString, int>>{{"1002", 1}}));
    // A double click plays on channel 1 only when [MainUI] InvDblClick asks for it; Ctrl+A adds
    // the cart to the clipboard; a press starts the drag of the current cart.
    QStringList clipboard, dragged;
    view().pAddInvCartToClipboard = [&](const QString& cart) { clipboard << cart; };
    view().table()->startDrag = [&](const QString& cart) { dragged << cart; };
    view().table()->OvcDataRptViewInvMouseDown(Qt::LeftButton, true);
    EXPECT_TRUE(dragged.isEmpty());
    view().table()->OvcDataRptViewInvMouseDown(Qt::LeftButton, false);
    EXPECT_EQ(dragged, QStringList{"1002"});
    emit view().table()->doubleClicked(view().table()->currentIndex());
    EXPECT_EQ(played.size(), 1u);
    view().playOnDoubleClick = true;
    emit view().table()->doubleClicked(view().table()->currentIndex());
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1], (std::pair<QString, int>{"1002", 0}));
    form->show();
    view().table()->setFocus();
    QTest::keyClick(view().table(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(clipboard, QStringList{"1002"});
}

TEST_F(InventoryView, TheCartDialogsPanelShowsTheInventory) {
    makeInventory();
    makeWindow();
    load();
    QWidget panel;
    ASSERT_TRUE(logs().hooks().inventoryPanel);
    logs().hooks().inventoryPanel(&panel);
    auto* inner = panel.findChild<TInventoryView*>();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->filter().rowCount(), 5);
    EXPECT_TRUE(inner->table()->startDrag);
}

TEST_F(InventoryView, TheReportCarriesItsHeaderAndFooter) {
    makeInventory();
    makeWindow();
    load();
    const QString file = home.file("inv.pdf");
    onModal<TfrmLogPrintSetup>([file](TfrmLogPrintSetup* s) {
        s->setDestination(TfrmLogPrintSetup::File);
        s->setFileName(file);
        s->accept();
    });
    view().pPrintInventory();
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Inventory Report"));
    EXPECT_TRUE(text.contains("[ All Carts ]"));
    EXPECT_TRUE(text.contains("BEGINS TOMORROW"));
    EXPECT_TRUE(text.contains("File: " + home.file("RBINVS1.DAT")));
    EXPECT_TRUE(text.contains("Page: 1"));
    EXPECT_EQ(panel(0), "Print inventory complete.");
    // Without items: the message, nothing printed.
    form->pClearInventoryView();
    dialogs.questions.clear();
    view().pPrintInventory();
    EXPECT_TRUE(asked("There are no items to print"));
}

} // namespace

namespace {

// A drag of the mime data over a widget of the inventory side: entering, moving, leaving; what
// the view answered and the drag timer did.
struct DragStep {
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool runningAfterMove = false;
    int tagAfterMove = 0;
    bool runningAfterLeave = false;
    int tagAfterLeave = 0;
};

DragStep dragAcross(QWidget* target, const QMimeData& data, TLogEditor& editor) {
    DragStep step;
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    step.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at + QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    step.moveAccepted = move.isAccepted();
    step.runningAfterMove = editor.dragTimer()->isActive();
    step.tagAfterMove = editor.dragTimerTag();
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    step.runningAfterLeave = editor.dragTimer()->isActive();
    step.tagAfterLeave = editor.dragTimerTag();
    return step;
}

TEST_F(InventoryView, ARowOfTodaysGridDraggedOverTheViewScrollsTheGridDown) {
    makeWindow();
    makeInventory();
    load();
    TLogEditor& editor = *form->LogEditor();
    QWidget* table = view().table()->viewport();
    QWidget* box = &view();
    const auto today = fLogRowMimeData(TLogDay::Today, 3);
    const auto tomorrow = fLogRowMimeData(TLogDay::Tomorrow, 3);
    const auto cart = fInventoryCartMimeData(*logs().arrays().inventory()->begin());

    // Today's row starts the timer scrolling down while it is over the table or the box, takes
    // no drop there, and stops it on leaving; other drags are refused and change nothing.
    const struct {
        const char* what;
        QWidget* target;
        const QMimeData* data;
        bool scrolls;
    } cases[] = {
        {"today over the table", table, today.get(), true},
        {"today over the box", box, today.get(), true},
        {"tomorrow over the table", table, tomorrow.get(), false},
        {"tomorrow over the box", box, tomorrow.get(), false},
        {"a cart over the table", table, cart.get(), false},
    };
    for (const auto& c : cases) {
        const DragStep s = dragAcross(c.target, *c.data, editor);
        EXPECT_EQ(s.enterAccepted, c.scrolls) << c.what;
        EXPECT_FALSE(s.moveAccepted) << c.what;
        EXPECT_EQ(s.runningAfterMove, c.scrolls) << c.what;
        EXPECT_EQ(s.tagAfterMove, c.scrolls ? 1 : 0) << c.what;
        EXPECT_FALSE(s.runningAfterLeave) << c.what;
        EXPECT_EQ(s.tagAfterLeave, 0) << c.what;
    }

    // A timer already running (the grid scrolling up) is left as it runs.
    editor.startDragTimer(-1);
    const QPoint at = table->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, today.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table, &enter);
    EXPECT_TRUE(editor.dragTimer()->isActive());
    EXPECT_EQ(editor.dragTimerTag(), -1);
    // A drop there is refused and ends the scrolling.
    QDropEvent drop(at, Qt::MoveAction, today.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(editor.dragTimer()->isActive());
    EXPECT_EQ(editor.dragTimerTag(), 0);

    // The leave of a refused drag does not stop the timer the grid runs.
    editor.startDragTimer(1);
    dragAcross(table, *tomorrow, editor);
    EXPECT_TRUE(editor.dragTimer()->isActive());
    editor.OvcLogTableEndDrag();
}

} // namespace
