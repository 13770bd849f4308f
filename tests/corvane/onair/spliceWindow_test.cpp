// The main window's side of the log splice thread, in the test's own process with the station's
// embedded database: the splice asked for when today's file changed, the spliced log taken into
// today's log, the snapshot asked for by each aired cart, and the snapshot restored when today's
// log loads again.

#include "corvane/automation/cvLogSpliceThread.h"
#include "corvane/logedit/logGridModel.h"
#include "onAirWindowTest.h"

#include <gtest/gtest.h>

using namespace onair;
using namespace onairtest;
using automation::TcvLogSpliceThread;
using automation::TLogSpliceNotify;
using logedit::TLogDay;

namespace {

// Today's log rewritten: the same up to the load directive at 06:01 (record 4), then carts of
// its own.
QByteArray rewrittenLog() {
    QByteArray b;
    b += infoLine();
    b += noteLine("0600", "Top of the hour");
    b += cartLine("0600", "01", "1001", "FIRST CART");
    b += cartLine("0600", "02", "1002", "SECOND CART");
    b += loadDirectiveLine("0601");
    b += cartLine("0601", "01", "2001", "NEW ONE");
    b += cartLine("0601", "02", "2002", "NEW TWO");
    b += noteLine("0604", "End of the new log");
    return b;
}

class SpliceWindow : public OnAirWindowTest {
protected:
    TcvLogSpliceThread* spliceThread() {
        auto* list = form->ThreadList();
        if (!list)
            return nullptr;
        for (const auto& t : *list)
            if (t->ThreadKind() == automation::TcvAppThread::Kind::LogSplice)
                return static_cast<TcvLogSpliceThread*>(t.get());
        return nullptr;
    }
    formats::TRiboLogArray& today() { return *logs().arrays().today(); }
    QString todayFile() const { return logFile(QStringLiteral("030524S1.LOG")); }
    void post(std::unique_ptr<platform::MessageRecord> rec, unsigned msg) {
        platform::postMessage(form.get(), msg, std::move(rec));
        settle();
    }
    void postNotify(int code, const QString& text, const QString& time = {}) {
        auto rec = std::make_unique<TLogSpliceNotify>();
        rec->Code = std::uint8_t(code);
        rec->Text = text;
        rec->SpliceTime = time;
        post(std::move(rec), platform::msg::WM_CV_LSDATA);
    }
    // The audit thread's message of a played cart.
    void postAudit(int code, int recordId, platform::TDateTime start, const QString& text) {
        auto rec = std::make_unique<formats::TWM_AuditMsgRec>();
        rec->Code = std::uint8_t(code);
        rec->RecordID = std::uint32_t(recordId);
        std::uint64_t bits;
        std::memcpy(&bits, &start, sizeof bits);
        rec->QueuedTimeLo = std::uint32_t(bits);
        rec->QueuedTimeHi = std::uint32_t(bits >> 32);
        rec->Text = text;
        post(std::move(rec), platform::msg::WM_AUDITMSG);
    }
};

bool has(const QStringList& lines, const QString& text) {
    for (const QString& l : lines)
        if (l.contains(text))
            return true;
    return false;
}

} // namespace

TEST_F(SpliceWindow, AChangedFileIsSplicedFromTheSpliceIndexIntoTodaysLog) {
    start(omLive);
    ASSERT_NE(spliceThread(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return spliceThread()->ThreadID() != 0; }, 5000));
    const formats::TRiboLogArray before = today();
    ASSERT_EQ(before.size(), 10u);
    TLogTrackObj& track = session().LogTrack();

    // Nothing to splice from: no next directive, no active cart, no Next-To-Play.
    session().DirectiveTrack().SetNextIndex(-1);
    session().NextToPlay = -1;
    EXPECT_FALSE(form->fCallSplice(todayFile(), track.L1LogDate));

    // Next-To-Play at the second cart: the splice runs from the load directive after it.
    write(todayFile(), rewrittenLog());
    session().NextToPlay = 3;
    ASSERT_TRUE(form->fCallSplice(todayFile(), track.L1LogDate));
    EXPECT_EQ(form->StatusPanels()->text(0), "Updating log ...");
    ASSERT_TRUE(waitUntil([&] { return today().size() == 8u; }, 10000));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(today()[size_t(i)], before[size_t(i)]) << i;
    EXPECT_EQ(today()[5].bodyField(4, 7), "2001");
    EXPECT_EQ(today()[7].RecordID, 4000007); // the splice's own record ids
    EXPECT_EQ(track.L1NextRecID, 4000008);
    EXPECT_EQ(logs().gridModel(TLogDay::Today).rowCount(), 7); // the elements after the header
    EXPECT_TRUE(form->StatusPanels()->text(0).startsWith("Log updated from disk "));
    EXPECT_EQ(logs().logLabel(TLogDay::Today), "Current Log: Tuesday Mar 05, 2024 for Station One");

    const QStringList log = eventLog();
    EXPECT_TRUE(has(log, "No valid log splice point was found. [fCallSplice]"));
    EXPECT_TRUE(has(log, "SpliceLog successfully called. [fCallSplice]"));
    EXPECT_TRUE(has(log, "Spliced log is ready. Splice time: 06:01"));
    EXPECT_TRUE(has(log, "Spliced log loaded."));
    EXPECT_TRUE(has(log, "NextRecID updated to 4000008 from "));
}

// With neither a playing cart nor Next-To-Play, the splice runs from the next directive that the
// directive watch found, but only when that directive lies on the day of the changed file.
TEST_F(SpliceWindow, TheNextDirectiveIsTheSplicePointWhenItIsOnTheFilesDay) {
    struct Case {
        const char* what;
        double dayOffset; // the next directive's day, from the file's
        bool spliced;
    };
    const Case cases[] = {
        {"the next directive on the file's day", 0, true},
        {"the next directive on the next day", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(omLive);
        TLogTrackObj& track = session().LogTrack();
        // At 06:00 the next directive is the load directive at 06:01 (record 4).
        form->fUpdateDirectiveInfo();
        TDirectiveTrackObj& directives = session().DirectiveTrack();
        ASSERT_EQ(directives.NextIndex(), 4);
        ASSERT_EQ(std::floor(directives.NextTime()), std::floor(track.L1LogDate));
        directives.SetNextTime(directives.NextTime() + c.dayOffset);
        session().NextToPlay = -1;
        write(todayFile(), rewrittenLog());
        EXPECT_EQ(form->fCallSplice(todayFile(), track.L1LogDate), c.spliced);
        if (c.spliced) {
            ASSERT_TRUE(waitUntil([&] { return today().size() == 8u; }, 10000));
            EXPECT_EQ(today()[4].bodyField(1, 2), "LR");
            EXPECT_EQ(today()[5].bodyField(4, 7), "2001");
            EXPECT_TRUE(has(eventLog(), "Spliced log is ready. Splice time: 06:01"));
        } else {
            settle();
            EXPECT_EQ(today().size(), 10u);
            EXPECT_TRUE(has(eventLog(), "No valid log splice point was found. [fCallSplice]"));
        }
    }
}

TEST_F(SpliceWindow, TheNextRecordIdentityRisesPastTheSplicedLog) {
    start(omLive);
    TLogTrackObj& track = session().LogTrack();
    write(todayFile(), rewrittenLog());
    // The next record identity already equals the highest identity the spliced log will hold.
    track.L1NextRecID = 4000007;
    session().NextToPlay = 3;
    ASSERT_TRUE(form->fCallSplice(todayFile(), track.L1LogDate));
    ASSERT_TRUE(waitUntil([&] { return today().size() == 8u; }, 10000));
    EXPECT_EQ(track.L1NextRecID, 4000008);
    EXPECT_TRUE(has(eventLog(), "NextRecID updated to 4000008 from 4000007. [OnWM_CV_LSDATA]"));
}

TEST_F(SpliceWindow, OtherNotificationsAreLogged) {
    start(omLive);
    const formats::TRiboLogArray before = today();
    postNotify(3, "Unable to find a directive on the base log to set as splice point.");
    postNotify(4, "Unable to load log: x.LOG");
    postNotify(9, "not for the log");
    EXPECT_EQ(today(), before);
    const QStringList log = eventLog();
    EXPECT_TRUE(has(log, "Error: Unable to find a directive on the base log to set as splice point."));
    EXPECT_TRUE(has(log, "Unable to load log: x.LOG"));
    EXPECT_FALSE(has(log, "not for the log"));
}

TEST_F(SpliceWindow, AnAiredCartIsMarkedAndItsSnapshotRestoredAtTheNextLoad) {
    start(omLive);
    const int id = today()[3].RecordID;
    const platform::TDateTime aired = OnAirWindowTest::kDay + 6.01 / 24;
    postAudit(0, id, aired, "[TpvAuditRptThread: 1] 1002 : Play completed.");
    EXPECT_EQ(today()[3].AiredOK, 1);
    EXPECT_EQ(today()[3].TimeAired, aired);
    // An identity the log does not hold changes nothing, and kinds 1 and 2 are only logged.
    postAudit(0, 999999, aired, "unknown record");
    postAudit(2, id, aired, "kind two");
    ASSERT_TRUE(waitUntil(
        [&] {
            formats::TRiboLogArray stored;
            return spliceThread()->LoadLogSnapShot(todayFile(), stored, 0, session().LogTrack().L1LogDate) &&
                   stored.size() == 10u && stored[3].AiredOK == 1;
        },
        10000));
    QStringList log = eventLog(); // closes the window
    EXPECT_TRUE(
        has(log, "Audit Message: [TpvAuditRptThread: 1] 1002 : Play completed. [Start Time: 06:00:36.000]"));
    EXPECT_TRUE(has(log, "LogSnapShot successfully called."));
    EXPECT_TRUE(has(log, "Audit Message: kind two"));

    // Started again on the same file: the aired flag comes back with the snapshot.
    form = std::make_unique<TfrmCVMainForm>();
    form->show();
    ASSERT_TRUE(waitUntil([&] { return form->StartUpComplete(); }, 60000));
    ASSERT_EQ(today().size(), 10u);
    EXPECT_EQ(today()[3].AiredOK, 1);
    EXPECT_EQ(today()[3].TimeAired, aired);
    EXPECT_EQ(today()[2].AiredOK, 0);
    EXPECT_EQ(session().LogTrack().L1NextRecID, today()[9].RecordID + 1);
    log = eventLog();
    EXPECT_TRUE(has(log, "Log snapshot data loaded from database."));
}
