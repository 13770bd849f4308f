/*
 * Checks the check-list dialog from filling its lines to reading them back. Lines go in with a
 * caption, a check mark and an enabled flag, and come out as one set of text lines shared by
 * print, save and copy. Disabled lines must keep their mark whatever is done to the rest. The last
 * test runs the dialog through the column chooser, which writes captions and marks back into the
 * caller's items after OK. Message boxes, prompts and file choices are answered by a recording
 * object that must exist while the dialog is used.
 */
#include "corvane/admin/frmGenItemChkList.h"

#include "common/ui/printTestSupport.h"
#include "common/ui/pvPrintStrings.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/adminTestDialogs.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using admin::TfrmGenItemChkList;

namespace {

struct Fixture {
    Fixture() {
        dlg.setWindowTitle(QStringLiteral("Select Log Columns"));
        dlg.setTopText(QStringLiteral("Checked items are displayed"));
        dlg.addItem(QStringLiteral("A"), true);
        dlg.addItem(QStringLiteral("B"), false);
        dlg.addItem(QStringLiteral("Locked"), false, false);
        dlg.addItem(QStringLiteral("LockedOn"), true, false);
    }
    admintest::AppFirst app;
    admintest::Dialogs dialogs;
    TfrmGenItemChkList dlg;
};

} // namespace

TEST(ItemCheckList, OutputLinesAndCheckAllKeepDisabledLines) {
    Fixture t;
    EXPECT_EQ(t.dlg.windowTitle(), QStringLiteral("Select Log Columns"));
    // A checked line starts with "X " and an unchecked one with two blanks, so the captions line
    // up.
    EXPECT_EQ(t.dlg.outputLines(), (QStringList{"X A", "  B", "  Locked", "X LockedOn"}));
    t.dlg.checkAll(true);
    EXPECT_EQ(t.dlg.outputLines(), (QStringList{"X A", "X B", "  Locked", "X LockedOn"}));
    t.dlg.checkAll(false);
    EXPECT_EQ(t.dlg.outputLines(), (QStringList{"  A", "  B", "  Locked", "X LockedOn"}));
    // The operator cannot change a disabled line either.
    EXPECT_FALSE(t.dlg.itemEnabled(2));
    EXPECT_FALSE(t.dlg.List->item(2)->flags() & Qt::ItemIsEnabled);
}

TEST(ItemCheckList, ButtonsEndTheDialogWithTheirResult) {
    for (auto [button, result] : {std::pair{0, platform::mrOk}, std::pair{1, platform::mrCancel}}) {
        Fixture t;
        // Registered before exec, which blocks until a button is clicked. The explicit button =
        // button is needed because C++17 lambdas cannot capture a structured binding by name.
        uitest::whenModal(
            [&, button = button](QDialog*) { (button == 0 ? t.dlg.OKButton : t.dlg.CancelButton)->click(); });
        EXPECT_EQ(t.dlg.exec(), result);
        EXPECT_FALSE(t.dlg.isVisible());
    }
    Fixture t;
    t.dlg.resize(300, 240);
    t.dlg.show();
    QApplication::processEvents();
    const QRect ok = t.dlg.OKButton->geometry(), cancel = t.dlg.CancelButton->geometry();
    // QRect::right() is the last pixel inside the rectangle, so the extra 1 is taken off to get
    // the true gap of 7.
    EXPECT_EQ(cancel.left() - ok.right() - 1, 7);
    const int pairCentre = (ok.left() + cancel.right()) / 2;
    // Halving whole pixels can round either way, so one pixel of difference is allowed.
    EXPECT_LE(std::abs(pairCentre - t.dlg.OKButton->parentWidget()->width() / 2), 1);
}

TEST(ItemCheckList, FitsTheListToItsWidestLine) {
    admintest::AppFirst app;
    const int screenWidth = QApplication::primaryScreen()->geometry().width();
    struct Case {
        const char* name;
        int chars; // length of the long line
        bool widen;
    };
    const Case cases[] = {
        {"every line fits", 3, true},
        {"wider than the list, no widening", 120, false},
        {"wider than the list, the window widens", 40, true},
        {"wider than the screen", 600, true},
    };
    // Text width depends on the font and the screen, so the branches below choose the expectation
    // from measured sizes, not from the case's name.
    for (const Case& c : cases) {
        admintest::Dialogs dialogs;
        TfrmGenItemChkList dlg;
        dlg.resize(200, 300);
        dlg.addItem(QStringLiteral("short"), false);
        dlg.addItem(QString(c.chars, QLatin1Char('W')), false);
        dlg.show();
        // The layout must have run before the list's inner width is read.
        QApplication::processEvents();
        const int before = dlg.width();
        const int textWidth =
            QFontMetrics(dlg.List->font()).horizontalAdvance(QString(c.chars, QLatin1Char('W')));
        const int client = dlg.List->viewport()->width();
        dlg.pFitListWidth(c.widen);
        // A line fits with 15 pixels to spare. A 100 pixel line in a 180 pixel list needs neither
        // scrolling nor widening.
        if (textWidth <= client - 15) {
            EXPECT_EQ(dlg.scrollRange(), 0) << c.name;
            EXPECT_EQ(dlg.width(), before) << c.name;
        } else if (!c.widen) {
            // Without widening the scroll range is the text plus 15: a 300 pixel line gives 315.
            EXPECT_EQ(dlg.scrollRange(), textWidth + 15) << c.name;
            EXPECT_EQ(dlg.width(), before) << c.name;
        } else if (screenWidth >= textWidth + 15 + 45) {
            EXPECT_EQ(dlg.scrollRange(), 0) << c.name;
            // With widening the window itself grows by another 45, so 300 gives 360 and scrolling
            // goes off.
            EXPECT_EQ(dlg.width(), textWidth + 15 + 45) << c.name;
        } else {
            // When even that exceeds the screen, the window stops 20 pixels short of the screen
            // width and the line stays reachable by scrolling.
            EXPECT_EQ(dlg.scrollRange(), textWidth + 15) << c.name;
            EXPECT_EQ(dlg.width(), screenWidth - 20) << c.name;
            EXPECT_EQ(dlg.List->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        }
    }
    // An empty list has nothing to fit.
    TfrmGenItemChkList empty;
    empty.pFitListWidth(true);
    EXPECT_EQ(empty.scrollRange(), 0);
}

TEST(ItemCheckList, PopupItemsFollowTheListAndThePrinter) {
    Fixture t;
    // Without the variable the machine's own printers decide, so the expectation is asked from the
    // same function and holds with or without one.
    qunsetenv("CORVANE_PRINT_DIR");
    const bool printer = ui::fPrinterAvailable();
    t.dlg.updatePopup();
    EXPECT_EQ(t.dlg.PrintAction->isEnabled(), printer);
    EXPECT_TRUE(t.dlg.CheckAllAction->isEnabled());
    EXPECT_FALSE(t.dlg.EditAction->isVisible());
    EXPECT_FALSE(t.dlg.EditSeparator->isVisible());
    uitest::PrintFolder folder; // a printer that writes PDF files
    // The flag controls whether Edit is visible; a current row then controls whether it is
    // enabled.
    t.dlg.ItemEditAllowed = true;
    t.dlg.updatePopup();
    EXPECT_TRUE(t.dlg.PrintAction->isEnabled());
    EXPECT_TRUE(t.dlg.EditAction->isVisible());
    EXPECT_FALSE(t.dlg.EditAction->isEnabled()); // no line selected
    t.dlg.List->setCurrentRow(1);
    t.dlg.updatePopup();
    EXPECT_TRUE(t.dlg.EditAction->isEnabled());

    TfrmGenItemChkList empty;
    empty.updatePopup();
    // The PDF printer is still in place here, so Print is off because the list is empty.
    EXPECT_FALSE(empty.PrintAction->isEnabled());
    EXPECT_FALSE(empty.CheckAllAction->isEnabled());
    EXPECT_FALSE(empty.UncheckAllAction->isEnabled());
}

TEST(ItemCheckList, PrintSaveAndCopyTheOutputLines) {
    Fixture t;
    {
        uitest::PrintFolder folder;
        t.dlg.PrintTitlePrefix = QStringLiteral("Corvane 2");
        t.dlg.printList();
        EXPECT_EQ(t.dialogs.messages.last(), QStringLiteral("Select Log Columns: 1 pages printed"));
        const QStringList pdfs = folder.pdfFiles();
        ASSERT_EQ(pdfs.size(), 1);
        // The text read back without its blanks (the layout may close up the gap after the X).
        QString text = uitest::pdfText(pdfs.first());
        EXPECT_TRUE(text.contains(QStringLiteral("Corvane 2: Select Log Columns"))) << text.toStdString();
        text.remove(QLatin1Char(' '));
        // With blanks removed "X A" becomes "XA" and "  B" becomes "B", which also proves the
        // order of the lines.
        for (const char* part : {"XA\nB\nLocked\nXLockedOn", "Page1"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part << "\n" << text.toStdString();
    }

    QTemporaryDir dir;
    const QString file = dir.path() + "/columns.TXT";
    // Answers the Save As dialog with this path.
    t.dialogs.presets().add(QStringLiteral("Save As"), file);
    t.dlg.saveList();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Read without the Text flag, so the line ends are compared as stored: CR LF after each line,
    // the last included.
    EXPECT_EQ(saved.readAll(), QByteArray("X A\r\n  B\r\n  Locked\r\nX LockedOn\r\n"));
    // A save that cannot be done says so and leaves nothing behind.
    admintest::Dialogs failing;
    // The folder does not exist, so the file cannot be created. The newer recorder receives this
    // message, apart from those of the first.
    failing.presets().add(QStringLiteral("Save As"), dir.path() + "/missing/folder/x.TXT");
    t.dlg.saveList();
    ASSERT_FALSE(failing.messages.isEmpty());
    EXPECT_TRUE(failing.messages.last().startsWith(QStringLiteral("Unable to save the list to ")));

    t.dlg.copyList();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("X A\r\n  B\r\n  Locked\r\nX LockedOn\r\n"));
}

TEST(ItemCheckList, EditItemTextKeepsTheCheckMark) {
    Fixture t;
    t.dlg.ItemEditAllowed = true;
    t.dlg.List->setCurrentRow(0);
    t.dialogs.answer = QStringLiteral("Alpha");
    t.dlg.editItemText();
    // Prompts are recorded as title|prompt|current text, which shows the old caption is offered
    // for editing.
    EXPECT_EQ(t.dialogs.asked, QStringList{QStringLiteral("Edit Item Text|Enter new Text|A")});
    EXPECT_EQ(t.dlg.itemText(0), QStringLiteral("Alpha"));
    EXPECT_TRUE(t.dlg.itemChecked(0));
    // An empty text and no answer at all both leave the caption as it was.
    for (std::optional<QString> answer : {std::optional<QString>(QString()), std::optional<QString>()}) {
        t.dialogs.answer = answer;
        t.dlg.editItemText();
        EXPECT_EQ(t.dlg.itemText(0), QStringLiteral("Alpha"));
    }
    // The flag is checked in the edit itself, not just in the popup, so a direct call changes
    // nothing either.
    t.dlg.ItemEditAllowed = false;
    t.dialogs.answer = QStringLiteral("Nope");
    t.dlg.editItemText();
    EXPECT_EQ(t.dlg.itemText(0), QStringLiteral("Alpha"));
}

TEST(ItemCheckList, ColumnChooserReturnsTheNewTextsAndChecks) {
    admintest::AppFirst app;
    admintest::Dialogs dialogs;
    QWidget main;
    // Each item is caption, checked, enabled. Time is locked on, so the checkAll(false) below must
    // not clear it.
    std::vector<admin::TCheckListItem> items{
        {"Time", true, false}, {"Cart", true, true}, {"Title", false, true}};
    // Runs while pvChooseColumns waits in its modal dialog, the one moment the test can reach the
    // list the function creates.
    uitest::whenModal([](QDialog* dlg) {
        auto* list = qobject_cast<TfrmGenItemChkList*>(dlg);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Select Log Columns"));
        EXPECT_EQ(list->TopPanel->text(), QStringLiteral("Checked items are displayed"));
        EXPECT_TRUE(list->ItemEditAllowed);
        EXPECT_EQ(list->PrintTitlePrefix, QStringLiteral("Corvane 2"));
        list->checkAll(false);
        list->List->item(2)->setText(QStringLiteral("Song Title"));
        list->OKButton->click();
    });
    ASSERT_TRUE(admin::pvChooseColumns(&main, QStringLiteral("Select Log Columns"), items));
    EXPECT_TRUE(items[0].checked); // locked
    EXPECT_FALSE(items[1].checked);
    EXPECT_EQ(items[2].caption, QStringLiteral("Song Title"));
    uitest::whenModal([](QDialog* dlg) { qobject_cast<TfrmGenItemChkList*>(dlg)->CancelButton->click(); });
    auto before = items;
    // Cancel returns false, and the caption must still equal the copy taken before the call.
    EXPECT_FALSE(admin::pvChooseColumns(&main, QStringLiteral("Select Log Columns"), items));
    EXPECT_EQ(items[2].caption, before[2].caption);
}
