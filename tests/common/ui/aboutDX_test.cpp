/*
 * Checks the About window from its input to its outputs. SetInfo supplies product, version and
 * notice, fillSystemInfo rebuilds the tree from an AboutSystemInfo, and treeAsText gives the tree
 * as plain lines; saving and printing are then checked for the same content. An Answers object in
 * scope replies to dialogs by their title and records them in seen as "text=reply", so a test can
 * tell which boxes came up. The fixed clock has to be in place before a save, because the file
 * carries a time stamp.
 */
#include "common/ui/aboutDX.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "printTestSupport.h"
#include "uiTestApp.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ui;
using uitest::Answers;

namespace {

// Gives each of the four system sections at least one line, so that none is left out of the tree.
// colorDepth has no section of its own and ends up under Display Information.
AboutSystemInfo fullInfo() {
    AboutSystemInfo info;
    info.osVersion = "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)";
    info.computerName = "studio1";
    info.userName = "onair";
    info.osDetails = QStringList{"Registered Owner: On Air"};
    info.memory = QStringList{"--- Physical Memory ---", "Total Memory: 1,024"};
    info.display = QStringList{"Monitor Count: 1"};
    info.colorDepth = "16,777,216 Colors - TrueColor (24 Bit)";
    info.processor = QStringList{"Processor ID: 9"};
    return info;
}

// The marker keeps a file that could not be opened apart from an empty one, so a failed comparison
// shows which it was.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(AboutDX, TreeFromTheFactsAndAddedSections) {
    uitest::app();
    TfrmAboutDX about;
    EXPECT_EQ(about.windowTitle(), "About ");
    // The tree already has content before fillSystemInfo is called, so only its first heading is
    // checked here; exact lines need known facts.
    EXPECT_GE(about.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(about.tree()->topLevelItem(0)->text(0), "Operating System");

    about.fillSystemInfo(fullInfo());
    about.AddInfoSection("Database", {"Engine: SQLite"});
    about.AddInfoSection("Empty", {});
    // A section comes out as an empty line, its heading, then its lines indented by five spaces. A
    // section added without lines still gets the empty line and the heading.
    EXPECT_EQ(about.treeAsText(), QStringList({"",
                                               "Operating System",
                                               "     Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)",
                                               "     Computer Name: studio1",
                                               "     User Name: onair",
                                               "     Registered Owner: On Air",
                                               "",
                                               "Memory Information",
                                               "     --- Physical Memory ---",
                                               "     Total Memory: 1,024",
                                               "",
                                               "Display Information",
                                               "     Monitor Count: 1",
                                               "     --- Color Information ---",
                                               "     Depth: 16,777,216 Colors - TrueColor (24 Bit)",
                                               "",
                                               "Processor Information",
                                               "     Processor ID: 9",
                                               "",
                                               "Database",
                                               "     Engine: SQLite",
                                               "",
                                               "Empty"}));
    // Counting from 0, the system sections take 0 to 3, Database is 4 and Empty is 5.
    EXPECT_EQ(about.tree()->topLevelItem(5)->childCount(), 0);

    // What cannot be had is left out; an unknown system says so.
    AboutSystemInfo bare;
    bare.computerName = "c";
    bare.userName = "u";
    // A second fill replaces the whole tree, so the Database and Empty sections go as well. Empty
    // lists in the facts give no heading, unlike an empty section added by hand.
    about.fillSystemInfo(bare);
    EXPECT_EQ(about.treeAsText(), QStringList({"", "Operating System", "     Unknown",
                                               "     Computer Name: c", "     User Name: u"}));

    about.SetInfo("Corvane", "2.0.0.0", "Notice text");
    EXPECT_EQ(about.windowTitle(), "About Corvane");
    EXPECT_EQ(about.signatureLabel()->text(), "Corvane");
    EXPECT_TRUE(about.signatureLabel()->font().bold());
    EXPECT_TRUE(about.signatureLabel()->font().italic());
    about.setSignatureSize(26);
    EXPECT_EQ(about.signatureLabel()->font().pointSize(), 26);
    EXPECT_EQ(about.versionLabel()->text(), "2.0.0.0");
    EXPECT_EQ(about.noticeLabel()->text(), "Notice text");

    // Refilled because the bare facts left a single section, too few to show that the loops below
    // reach the whole tree.
    about.fillSystemInfo(fullInfo());
    about.ExpandAll();
    for (int i = 0; i < about.tree()->topLevelItemCount(); ++i)
        EXPECT_TRUE(about.tree()->topLevelItem(i)->isExpanded());
    about.CollapseAll();
    for (int i = 0; i < about.tree()->topLevelItemCount(); ++i)
        EXPECT_FALSE(about.tree()->topLevelItem(i)->isExpanded());
}

TEST(AboutDX, SavedInfoFileIsExact) {
    uitest::app();
    QTemporaryDir dir;
    // 14:05:09 has to come out as 2:05:09 PM, with the hour unpadded and the minutes and seconds
    // in two digits.
    platform::ManualClock clock(platform::EncodeDate(2026, 12, 19) + platform::EncodeTime(14, 5, 9, 0));
    platform::ScopedClock scoped(clock);
    const QByteArray stars(70, '*');
    const QByteArray head = stars + "\r\n\r\nProduct: Corvane\r\nVersion: 2.1\r\n\r\n" + stars + "\r\n";
    const QByteArray stamp = "\r\nTime Stamp: 12/19/2026 2:05:09 PM\r\n\r\n" + stars + "\r\n";

    TfrmAboutDX about;
    about.SetInfo("Corvane", "2.1", "n");
    // Without tree items the file is the head followed directly by the stamp; the row of stars
    // that closes a tree is absent too.
    about.tree()->clear();
    {
        // The reply has no extension, so the file is expected as empty.TXT. The later reply
        // full.txt keeps its own extension, lower case included.
        Answers answers({{"Save Application Info", dir.filePath("empty")}});
        about.SaveInfoToFile();
        EXPECT_EQ(readAll(dir.filePath("empty.TXT")), head + stamp);
    }
    AboutSystemInfo small;
    small.osVersion = "Linux";
    small.computerName = "c";
    small.userName = "u";
    small.memory = QStringList{"Total Memory: 1,024"};
    about.fillSystemInfo(small);
    {
        // The proposed name is the signature's; the answer names the file.
        Answers answers({{"Save Application Info", dir.filePath("full.txt")}});
        about.SaveInfoToFile();
        EXPECT_EQ(readAll(dir.filePath("full.txt")),
                  head +
                      "\r\nOperating System\r\n     Linux\r\n     Computer Name: c\r\n     User Name: u\r\n"
                      "\r\nMemory Information\r\n     Total Memory: 1,024\r\n\r\n" +
                      stars + "\r\n" + stamp);
    }
    {
        Answers answers({{"Save Application Info", dir.filePath("no/such/Dir.txt")}});
        about.SaveInfoToFile();
        // Entry 0 is the save dialog itself, so the error box is entry 1.
        EXPECT_EQ(answers.seen.value(1),
                  "Unable to save the file.\n\rFilename: " + dir.filePath("no/such/Dir.txt") + "=OK");
    }
}

TEST(AboutDX, PrintsTheInfoWithTitleAndPageCount) {
    uitest::app();
    uitest::PrintFolder printed;
    Answers answers;
    TfrmAboutDX about;
    about.SetInfo("Corvane", "2.1", "n");
    about.fillSystemInfo(fullInfo());
    EXPECT_TRUE(about.printAction()->isEnabled());
    about.PrintInfo();
    const QStringList pdfs = printed.pdfFiles();
    // Has to stop the test on failure, since pdfs[0] is read next.
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = uitest::pdfText(pdfs[0]);
    EXPECT_TRUE(text.contains("About Corvane"));
    EXPECT_TRUE(text.contains("Product: Corvane"));
    EXPECT_TRUE(text.contains("Processor ID: 9"));
    EXPECT_TRUE(text.contains("Time Stamp: "));
    // Comparing the whole list also shows that no other recorded dialog came up while printing.
    EXPECT_EQ(answers.seen, QStringList({"1 pages printed=OK"}));
}
