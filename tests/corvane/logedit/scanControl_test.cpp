// The audio-folder scan run by the real main window on a folder of Kub fixtures: the inventory
// file written, loaded and copied; the manual update during a scan and after a failed save; a
// folder change queueing a scan; the polling watcher on a network file system; the header
// dialog kept inside the audio folder.
// The Kub fixtures bring a QString printer of their own; the log fixtures' one is used here.
#define PrintTo kubFixturePrintTo
#include "common/formats/kubFixture.h"
#undef PrintTo
#include "common/scan/cvTaskQueue.h"
#include "common/scan/pvDirWatcherExt.h"
#include "common/scan/scanThreadMsgs.h"
#include "corvane/admin/frmKubRecord.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/scanControl.h"
#include "logToolsTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace logedit;
using namespace logfix;
using namespace kubtest;

namespace {

// Drives the window's scan and watch calls and judges them by three traces: the questions put to
// the dialog service, the event log and the state of the scan object. Tests that need audio write
// the carts first, then pass params() to makeWindow, since the settings name the folder. Results
// of the scan and the watch arrive through the event loop, so a test has to pump it before
// checking them.
class ScanControl : public MainWindowTest {
protected:
    QString audio() const { return home.file("audio"); }
    // Writes three carts, one with a lower-case extension; the inventory size of 3 in the first
    // test covers both spellings. A failed ASSERT_TRUE leaves this helper alone, not the calling
    // test.
    void makeAudio() {
        QDir().mkpath(audio());
        ASSERT_TRUE(singleCart(V13, "Single one", 14110).write(audio() + "/1000.Kub"));
        ASSERT_TRUE(singleCart(V14, "Single two", 1411).write(audio() + "/1001.Kub"));
        ASSERT_TRUE(singleCart(V13, "Single three", 2822).write(audio() + "/1002.kub"));
    }
    // Extra text lands directly after the folder key, so keys in it belong to [Params] unless it
    // opens a section of its own.
    QByteArray params(const QByteArray& more = "") const {
        return "[Params]\r\nTarnAudioDir=" + audio().toUtf8() + "\r\n" + more;
    }
    // Handles events in slices of up to 20 ms until the condition holds or the time is up, then
    // asks the condition once more, so a change made in the last slice still counts. A condition
    // that is never true turns it into a plain wait.
    bool pump(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    TScanControl& scan() { return *form->ScanControl(); }
    // Compares the whole text, not a part. The questions pile up over a test, so a test clears
    // them before the step it wants to judge.
    bool messageShown(const QString& text) const {
        for (const auto& q : dialogs.questions)
            if (q.message == text)
                return true;
        return false;
    }
};

TEST_F(ScanControl, AScanWritesTheInventoryLoadsItAndCopiesIt) {
    makeAudio();
    const QString copy = home.file("transfer/RBINVCV.DAT");
    QDir().mkpath(home.file("transfer"));
    makeWindow(params("GenLocalInv=True\r\nCopyRBInvFileTo=" + copy.toUtf8() + "\r\n"));
    showWindow();
    // Started at showing, with the notification watcher of a local folder.
    EXPECT_TRUE(scan().notificationWatcherRunning());
    // Two conditions, because a finished scan and a written copy are separate results, and the
    // checks below read both the copy and the loaded inventory.
    ASSERT_TRUE(pump([&] { return !scan().scanRunning() && QFileInfo::exists(copy); }));
    const QString inv = home.file("RBINVCV.DAT");
    ASSERT_TRUE(QFileInfo::exists(inv));
    EXPECT_EQ(readFile(copy), readFile(inv));
    ASSERT_TRUE(logs().arrays().inventory());
    EXPECT_EQ(logs().arrays().inventory()->size(), 3u);
    EXPECT_TRUE(form->LogSession()->useInventoryLengths());
    // The manual update now starts a new scan.
    dialogs.questions.clear();
    // The test processes no events between this call and the next one, so the second request comes
    // while the first scan still counts as running.
    form->pForceInvUpdate();
    EXPECT_TRUE(scan().scanRunning());
    EXPECT_FALSE(messageShown("An inventory update is already in-progess."));
    // ... and a second one while it runs is refused.
    form->pForceInvUpdate();
    EXPECT_TRUE(messageShown("An inventory update is already in-progess."));
    ASSERT_TRUE(pump([&] { return !scan().scanRunning(); }));
    const QString log = eventLog();
    EXPECT_TRUE(log.contains("Kub file scan process starting."));
    EXPECT_TRUE(log.contains("User forced manual inventory update."));
    EXPECT_TRUE(log.contains("User advised manual inventory update in-progress."));
    EXPECT_TRUE(log.contains("Audio folder is a local drive: " + audio()));
    EXPECT_TRUE(log.contains("FileCopy: "));
}

TEST_F(ScanControl, AFailedSaveStopsTheScannerSoTheNextUpdateRuns) {
    makeAudio();
    makeWindow(params());
    // The save fails: the program folder's inventory name is a folder.
    QDir().mkpath(home.file("RBINVCV.DAT"));
    form->pRunKubScanThread();
    ASSERT_TRUE(pump([&] { return !scan().scanRunning(); }));
    // The scan ended without a file to load, so the window still has no inventory. The pump above
    // would run into its time limit if a failed save left the scanner marked as running.
    EXPECT_FALSE(logs().arrays().inventory());
    dialogs.questions.clear();
    form->pForceInvUpdate();
    EXPECT_FALSE(messageShown("An inventory update is already in-progess."));
    EXPECT_TRUE(scan().scanRunning());
    ASSERT_TRUE(pump([&] { return !scan().scanRunning(); }));
    const QString log = eventLog();
    EXPECT_TRUE(log.contains("[OnWM_KubTHREADMSG]"));
    // One stop request per failed run: the folder still occupies the file's name during the second
    // scan, so that one fails to save too.
    EXPECT_EQ(log.count("Kub file scan thread stop request."), 2);
}

TEST_F(ScanControl, WithoutAnAudioFolderNothingStarts) {
    makeWindow();
    form->pRunKubScanThread();
    form->pRunDirWatchThread();
    EXPECT_FALSE(scan().scanRunning());
    EXPECT_FALSE(scan().notificationWatcherRunning());
    const QString log = eventLog();
    EXPECT_TRUE(log.contains("No audio directory is specified. Scan aborted. [pRunKubScanThread]"));
    EXPECT_TRUE(log.contains(
        "ERROR: No audio folder is specified. Directory watch not started. [pRunDirWatchThread]"));
}

TEST_F(ScanControl, AFolderChangeQueuesAScanItem) {
    makeAudio();
    makeWindow(params());
    form->pRunDirWatchThread();
    ASSERT_TRUE(scan().notificationWatcherRunning());
    const int before = form->TaskQueue()->fQueueCount();
    // The watcher reports "Watching folder" once its watch is in place.
    pump([] { return false; }, 300);
    // The cart is written after the pause because a change made before the watch is in place could
    // go unnoticed.
    ASSERT_TRUE(singleCart(V13, "New one", 1411).write(audio() + "/1003.Kub"));
    ASSERT_TRUE(pump([&] { return form->TaskQueue()->fQueueCount() > before; }, 10000));
    form->pShutDownWatchThread();
    EXPECT_FALSE(scan().notificationWatcherRunning());
    const QString log = eventLog();
    EXPECT_TRUE(log.contains("Audio scan task added to the task queue. [OnWM_DIRWATCHTHREADMSG]"));
    EXPECT_TRUE(log.contains("Directory watch thread shut down. [pShutDownWatchThread]"));
}

TEST_F(ScanControl, ANetworkFolderGetsThePollingWatcherWithItsInterval) {
    makeAudio();
    makeWindow(params("FileScanInterval=120\r\n"));
    // Makes the local test folder count as a network drive. The hook has to be in place before the
    // watch is started, as the choice of watcher depends on it.
    scan().hooks().driveKind = [](const QString&) { return scan::TDriveKind::Network; };
    form->pRunDirWatchThread();
    EXPECT_FALSE(scan().notificationWatcherRunning());
    ASSERT_TRUE(scan().pollingWatcher());
    // The interval is kept as a fraction of a day: 120 seconds over 86400 gives about 0.00139.
    EXPECT_DOUBLE_EQ(scan().pollingWatcher()->ScanInterval, 120.0 / 86400);
    EXPECT_EQ(scan().pollingWatcher()->FileMask, "*.Kub");
    // A committed header edit queues no scan while the polling watcher runs.
    scan().hooks().editKubHeader = [](const QString&, const QString&, bool) {
        return TKubHeaderEdit::Committed;
    };
    const int before = form->TaskQueue()->fQueueCount();
    scan().puMnuEditCartHdrClick("1000");
    // Gives a posted message the chance to arrive; without it the unchanged count would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->TaskQueue()->fQueueCount(), before);
    form->pShutDownWatchThread();
    const QString log = eventLog();
    EXPECT_TRUE(log.contains("Audio folder is a network drive: " + audio() + " [pRunDirWatchThread]"));
    EXPECT_TRUE(log.contains("Ext directory watch thread created for : " + audio()));
    EXPECT_TRUE(log.contains("Ext directory watch thread shut down. [pShutDownWatchThread]"));
}

TEST_F(ScanControl, TheHeaderDialogOfTheToolsWindowsOpensOnTheCart) {
    makeAudio();
    makeWindow(params());
    QString title;
    // Registered ahead of the click, which opens the dialog modally. Rejecting it ends the click
    // without a committed edit, hence no log entry; an empty title afterwards would mean that the
    // dialog never came up.
    onModal<admin::TfrmKubRecord>([&](admin::TfrmKubRecord* d) {
        title = d->windowTitle();
        d->reject();
    });
    dialogs.questions.clear();
    scan().puMnuEditCartHdrClick("1000");
    EXPECT_EQ(title, "View/Edit Cart Properties");
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_FALSE(eventLog().contains("User edited audio file header"));
}

TEST_F(ScanControl, TheHeaderDialogOpensOnlyFilesOfTheAudioFolder) {
    makeAudio();
    ASSERT_TRUE(singleCart(V13, "Outside", 1411).write(home.file("x.Kub")));
    // x.Kub lies one level above the audio folder, reachable by the path ../x and by this link
    // inside the folder, so two cases name a file that exists and must still be refused.
    ASSERT_TRUE(QFile::link(home.file("x.Kub"), audio() + "/LINK.Kub"));
    makeWindow(params());
    form->pRunDirWatchThread();
    QStringList opened;
    scan().hooks().editKubHeader = [&](const QString& file, const QString& caption, bool allow) {
        opened << file;
        EXPECT_EQ(caption, "View/Edit Cart Properties");
        EXPECT_TRUE(allow);
        return TKubHeaderEdit::Committed;
    };
    // Cart names and whether they may open: an existing cart, a path upwards, a link leading out,
    // a name with a line break, a cart with no file and a path into a subfolder.
    const struct {
        const char* cart;
        bool opens;
    } cases[] = {{"1000", true},    {"../x", false}, {"LINK", false},
                 {"10\n00", false}, {"9999", false}, {"sub/1000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cart);
        opened.clear();
        dialogs.questions.clear();
        scan().puMnuEditCartHdrClick(QString::fromLatin1(c.cart));
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        if (!c.opens) {
            ASSERT_EQ(dialogs.questions.size(), 1u);
            EXPECT_TRUE(dialogs.questions[0].message.startsWith("pEditKubHeader Failed: File "));
            EXPECT_TRUE(dialogs.questions[0].message.endsWith(" does not exist."));
        }
    }
    // The committed edit of a real cart queued a scan through the notification watcher's message.
    ASSERT_TRUE(pump([&] { return form->TaskQueue()->fQueueCount() > 0; }, 5000));
    // An unreadable header says so.
    scan().hooks().editKubHeader = [](const QString&, const QString&, bool) {
        return TKubHeaderEdit::Unreadable;
    };
    dialogs.questions.clear();
    scan().puMnuEditCartHdrClick("1001");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message, "Unable to retrieve Kub properties:\r\n" + audio() + "/1001.Kub");
    form->pShutDownWatchThread();
    const QString log = eventLog();
    EXPECT_TRUE(log.contains("User edited audio file header: " + audio() + "/1000.Kub [pEditKubHeader]"));
    EXPECT_TRUE(log.contains("Changes made to audio file header: " + audio() + "/1000.Kub"));
}

} // namespace
