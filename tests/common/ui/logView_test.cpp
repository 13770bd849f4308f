/*
 * Drives TfrmLogView over small files in a temporary folder and reads the outcome back from its
 * widgets: caret, status label, check boxes and actions. Each test calls uitest::app() before it
 * builds a view, and loads a file before it searches, refreshes or saves. Where dialogs are
 * expected, an Answers object stays alive in the test, supplies the replies and records each
 * dialog in seen as question=answer.
 */
#include "common/ui/logView.h"
#include "platform/dialogservice.h"
#include "uiTestApp.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace ui;
using uitest::Answers;

namespace {

// WriteOnly truncates, so a second call for the same path replaces the content. The file is closed
// when f goes out of scope, so the bytes are written out before the caller loads them. A failed
// ASSERT leaves this function but not the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray logText = "alpha start\r\n"
                           "Play cart 1234\r\n"
                           "beta play cart 9999\r\n"
                           "gamma PLAY cart 5678\r\n"
                           "last line\r\n";

} // namespace

TEST(LogView, LoadsAFileOrSaysItCannot) {
    uitest::app();
    QTemporaryDir dir;
    TfrmLogView view;
    EXPECT_FALSE(view.LoadFile(dir.filePath("missing.log"), false));
    EXPECT_FALSE(view.refreshAction()->isEnabled());
    EXPECT_FALSE(view.saveAsAction()->isEnabled());

    // The lone byte 0xE9 is not valid UTF-8, yet it must show as an accented e. The file now has
    // six ended lines, and the last line break must not add a seventh block.
    writeFile(dir.filePath("a.log"), logText + "caf\xe9\r\n");
    ASSERT_TRUE(view.LoadFile(dir.filePath("a.log"), true));
    EXPECT_EQ(view.viewer()->blockCount(), 6);
    EXPECT_EQ(view.caretLine(), 6);
    EXPECT_EQ(view.caretColumn(), 1);
    EXPECT_TRUE(view.backwardBox()->isChecked());
    EXPECT_TRUE(view.viewer()->toPlainText().endsWith(QStringLiteral("caf\u00e9")));
    EXPECT_TRUE(view.refreshAction()->isEnabled());
    // The second argument decides both the caret and the backward box, so loading again with false
    // must reset both.
    ASSERT_TRUE(view.LoadFile(dir.filePath("a.log"), false));
    EXPECT_EQ(view.caretLine(), 1);
    EXPECT_FALSE(view.backwardBox()->isChecked());

    const QFontInfo font(view.viewer()->font());
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(view.viewer()->isReadOnly());
}

TEST(LogView, FindReportsLineAndColumnFromOne) {
    uitest::app();
    QTemporaryDir dir;
    writeFile(dir.filePath("a.log"), logText);
    struct Case {
        bool goToEnd, global, backward, caseSensitive;
        const char* text;
        QStringList expected; // the status after each Find in turn
    } cases[] = {
        {false,
         false,
         false,
         false,
         "play",
         {"Found at Line: 2 Col: 1", "Found at Line: 3 Col: 6", "Found at Line: 4 Col: 7",
          "Text not found!"}},
        {false, true, false, true, "play", {"Found at Line: 3 Col: 6", "Found at Line: 3 Col: 6"}},
        {true,
         false,
         true,
         false,
         "play",
         {"Found at Line: 4 Col: 7", "Found at Line: 3 Col: 6", "Found at Line: 2 Col: 1",
          "Text not found!"}},
        {true, true, true, true, "Play", {"Found at Line: 2 Col: 1"}},
        {false, false, false, true, "PLAY", {"Found at Line: 4 Col: 7", "Text not found!"}},
        {false, true, false, false, "nowhere", {"Text not found!"}},
    };
    for (const auto& c : cases) {
        TfrmLogView view;
        ASSERT_TRUE(view.LoadFile(dir.filePath("a.log"), c.goToEnd));
        // Set after the load, because LoadFile itself changes the backward box.
        view.SetSearchOptions(c.global, c.backward, c.text, c.caseSensitive);
        QStringList got;
        for (int i = 0; i < c.expected.size(); ++i) {
            view.Find();
            got << view.statusLabel()->text();
            const bool found = got.last().startsWith("Found");
            EXPECT_TRUE(view.statusLabel()->styleSheet().contains(found ? "green" : "red")) << c.text;
            if (found) {
                // The selection keeps the file's spelling, so a search for "play" may select
                // "PLAY".
                EXPECT_EQ(view.viewer()->textCursor().selectedText().compare(c.text, Qt::CaseInsensitive), 0);
            }
        }
        EXPECT_EQ(got, c.expected) << c.text << " global " << c.global << " backward " << c.backward;
    }
}

TEST(LogView, SearchPanelAndItsKeys) {
    uitest::app();
    QTemporaryDir dir;
    writeFile(dir.filePath("a.log"), logText);
    Answers answers;
    TfrmLogView view;
    view.show();
    ASSERT_TRUE(view.LoadFile(dir.filePath("a.log"), false));
    EXPECT_FALSE(view.searchPanel()->isVisible());
    view.enableSearchBox()->click();
    EXPECT_TRUE(view.searchPanel()->isVisible());
    view.ShowSearch(false);
    EXPECT_FALSE(view.enableSearchBox()->isChecked());
    EXPECT_FALSE(view.searchPanel()->isVisible());
    view.ShowSearch(true);
    EXPECT_TRUE(view.enableSearchBox()->isChecked());

    // Empty text: a box, and the focus back in the field.
    view.viewer()->setFocus();
    view.Find();
    EXPECT_EQ(answers.seen, QStringList({"Enter text to search for=OK"}));

    // Enter in the field finds.
    view.searchField()->setText("gamma");
    QTest::keyClick(view.searchField(), Qt::Key_Return);
    EXPECT_EQ(view.statusLabel()->text(), "Found at Line: 4 Col: 1");
    // Return in the search field must not close the window as well.
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.closeButton()->toolTip(), "Close this dialog");
}

TEST(LogView, RefreshAndSaveACopy) {
    uitest::app();
    QTemporaryDir dir;
    const QString shown = dir.filePath("2026-12-19.log");
    writeFile(shown, logText);
    writeFile(dir.filePath("copy.txt"), "old content");
    // The target already exists, so saving asks twice: first for the file name, then whether to
    // overwrite it.
    Answers answers({{"Save Log File As", dir.filePath("copy.txt")},
                     {platform::overwriteQuestion(dir.filePath("copy.txt")), "Yes"}});
    TfrmLogView view;
    ASSERT_TRUE(view.LoadFile(shown, false));

    writeFile(shown, logText + "new line\r\n");
    view.RefreshFromDisk();
    EXPECT_TRUE(view.viewer()->toPlainText().endsWith("new line"));

    view.SaveLogFileAs();
    QFile copy(dir.filePath("copy.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), logText + "new line\r\n");
    copy.close();

    // A copy to a folder that does not exist fails with the system's code.
    Answers bad({{"Save Log File As", dir.filePath("nowhere/copy.txt")}});
    view.SaveLogFileAs();
    // Two entries: the file dialog, then the failure box. The newest Answers object gets the
    // questions although the earlier one is still alive.
    ASSERT_EQ(bad.seen.size(), 2);
    EXPECT_EQ(bad.seen[1], "Copy of " + shown + " to \n" + dir.filePath("nowhere/copy.txt") +
                               " failed.\n[Error Code: 2]=OK");

    // The shown file deleted: a warning and nothing written.
    QFile::remove(shown);
    Answers gone({{"Save Log File As", dir.filePath("second.txt")}});
    // The missing source is reported only after the target has been chosen, which is why the file
    // dialog comes first in seen.
    view.SaveLogFileAs();
    EXPECT_EQ(gone.seen, QStringList({"Save Log File As=" + dir.filePath("second.txt"),
                                      "Source file " + shown + " does not exist.=OK"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("second.txt")));
}
