/*
 * Checks the item list window: how wide it becomes for its items, how its button follows a resize,
 * and how the items leave it as a file, clipboard text or printed page. Dialogs are answered by an
 * Answers object, whose seen list is then compared to prove which boxes appeared and in what
 * order.
 */
#include "common/ui/genItemList.h"
#include "platform/dialogservice.h"
#include "printTestSupport.h"
#include "uiTestApp.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ui;
using uitest::Answers;

TEST(GenItemList, WidthFollowsTheWidestItem) {
    uitest::app();
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // Two things decide the outcome: whether the widest item fits, and whether the window may
    // grow. It scrolls when growing is not allowed, or when even the screen is too narrow, as with
    // 400 characters.
    struct Case {
        const char* name;
        int textChars; // characters of the widest item
        bool grow;
        bool scrolls, grows, screenWide;
    } cases[] = {
        {"fits", 10, true, false, false, false},
        {"wide, kept", 40, false, true, false, false},
        {"wide, grown", 40, true, false, true, false},
        {"wider than the screen", 400, true, true, false, true},
    };
    for (const auto& c : cases) {
        TfrmGenItemList form;
        form.setItems({"short", QString(c.textChars, 'W'), "mid sized item"});
        const QSize before = form.size();
        form.AdjustWidthToItems(c.grow);
        // The widest text plus 15 is the width the list needs, and a grown window adds 45 to that.
        // A scroll width of 0 means the list has nothing to scroll sideways.
        const int needed = form.list()->fontMetrics().horizontalAdvance(QString(c.textChars, 'W')) + 15;
        EXPECT_EQ(form.scrollWidth(), c.scrolls ? needed : 0) << c.name;
        if (c.screenWide)
            EXPECT_EQ(form.width(), screenWidth - 20) << c.name;
        else if (c.grows)
            EXPECT_EQ(form.width(), needed + 45) << c.name;
        else
            EXPECT_EQ(form.size(), before) << c.name;
        EXPECT_EQ(form.list()->horizontalScrollBarPolicy(),
                  c.scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff)
            << c.name;
    }
    TfrmGenItemList empty;
    empty.AdjustWidthToItems(true);
    EXPECT_EQ(empty.scrollWidth(), 0);
    EXPECT_EQ(empty.windowTitle(), "Item List");
}

TEST(GenItemList, OkStaysCentredAndCloses) {
    uitest::app();
    TfrmGenItemList form;
    form.show();
    for (int width : {300, 520}) {
        form.resize(width, 260);
        // The resize has to be processed before the button's position is read, or the old layout
        // could still be in force.
        QCoreApplication::processEvents();
        const QPushButton* ok = form.okButton();
        EXPECT_EQ(ok->x(), (form.width() - ok->width()) / 2) << width;
        EXPECT_EQ(ok->text(), "&OK");
    }
    form.okButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST(GenItemList, SaveCopyAndPrintTheItems) {
    uitest::app();
    QTemporaryDir dir;
    uitest::PrintFolder printed;
    Answers answers({{"Save As", dir.filePath("tasks")}});
    TfrmGenItemList form;
    form.setWindowTitle("Task List");
    form.setTopPanelCaption("Action 12");
    form.setItems({"Play cart 1234", "Caf\u00e9 \u20ac", "Wait 5"});

    form.saveList();
    QFile saved(dir.filePath("tasks.TXT"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("Play cart 1234\r\nCaf\xe9 \x80\r\nWait 5\r\n"));

    form.copyList();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Play cart 1234\r\nCaf\u00e9 \u20ac\r\nWait 5\r\n");

    EXPECT_TRUE(form.printAction()->isEnabled());
    form.printList();
    // The top text is put before the window title in the printed heading, giving "Morning Show:
    // Task List". The message after printing uses the window title alone.
    form.SetTopText("Morning Show");
    form.printList();
    const QStringList pdfs = printed.pdfFiles();
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_TRUE(uitest::pdfText(pdfs[0]).contains("Morning Show: Task List"));
    EXPECT_TRUE(uitest::pdfText(pdfs[1]).contains("Task List"));
    EXPECT_TRUE(uitest::pdfText(pdfs[1]).contains("Play cart 1234"));
    // Entry 0 is the Save As dialog. Just the two print messages follow it, so neither a good save
    // nor a copy shows a box.
    EXPECT_EQ(answers.seen.mid(1),
              QStringList({"Task List: 1 page(s) printed=OK", "Task List: 1 page(s) printed=OK"}));
}

TEST(GenItemList, CancelledOrFailedSaveKeepsWhatIsThere) {
    uitest::app();
    QTemporaryDir dir;
    // The folder missing/sub does not exist, so the file cannot be opened; saving must not create
    // the folder either.
    Answers answers({{"Save As", dir.filePath("missing/sub/list.TXT")}});
    TfrmGenItemList form;
    form.setItems({"a"});
    form.saveList();
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_TRUE(
        answers.seen[1].startsWith("Unable to save the list to " + dir.filePath("missing/sub/list.TXT")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/sub/list.TXT")));

    // Set up while the first Answers object is still alive, and takes the dialogs from here on.
    // The reply "Cancel" dismisses the dialog, and no error box may follow it.
    Answers cancel({{"Save As", "Cancel"}});
    form.saveList();
    EXPECT_EQ(cancel.seen, QStringList({"Save As=Cancel"}));
}
