/*
 * Tests the choice of a server from a list through dialogs().chooseItem, the call that programs
 * use. That call blocks while its window is open, so a test first arms uitest::whenModal with the
 * user's actions, then makes the call, and afterwards checks the request and the recorded answers.
 * The request carries data both ways: selected and checked preset the window and receive the
 * answer, but stay untouched on Cancel. Presets, the time-out and a call from another thread end
 * the question without a user.
 */
#include "common/ui/messageForm.h"
#include "common/ui/monitors.h"
#include "common/ui/selectNxServer.h"
#include "common/ui/widgetDialogService.h"
#include "uiTestApp.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using namespace ui;

namespace {

// Installs the widget service, one monitor of 1600 by 900 and an observer that records
// "question->answer". All three are shared by the whole program, and the service and observer
// refer to this object, so TearDown must remove them before it is destroyed.
class SelectServer : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::app();
        setMonitorProvider([] { return QList<MonitorInfo>{{QRect(0, 0, 1600, 900), true}}; });
        setDialogService(&service);
        setDialogObserver([this](const QString& q, const QString& a) { observed << q + "->" + a; });
    }
    void TearDown() override {
        setDialogService(nullptr);
        setMonitorProvider(nullptr);
        setDialogObserver(nullptr);
    }

    // The request the database module makes.
    static ChoiceRequest serverChoice(int timeoutMs = 0) {
        // Selected and checked are left at their defaults; tests that depend on a preset set it
        // themselves. With nothing chosen, selected is expected to be -1.
        ChoiceRequest r;
        r.caption = "Select DB Server";
        r.prompt = "Select Remote Server";
        r.items = {"db1", "db2:5433", "studio-b"};
        r.checkText = "Set as Default Server";
        r.emptySelectionText = "You must select a server.";
        r.timeoutMs = timeoutMs;
        return r;
    }

    // Gives null for a dialog of another class.
    static TfrmSelectNxServer* window(QDialog* d) { return qobject_cast<TfrmSelectNxServer*>(d); }

    // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // list. The list has to be laid out already, which is why this is called from inside the modal
    // callbacks. A double click is sent after a normal click, as a real mouse does.
    static void clickItem(TfrmSelectNxServer* w, int row, bool twice = false) {
        QListWidget* list = w->serverList();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    WidgetDialogService service;
    QStringList observed;
};

QStringList itemTexts(const QListWidget* list) {
    QStringList l;
    for (int i = 0; i < list->count(); ++i)
        l << list->item(i)->text();
    return l;
}

} // namespace

TEST_F(SelectServer, ShowsTheListThePromptAndTheBoxOverTheMainWindow) {
    QMainWindow main;
    main.setGeometry(200, 100, 1000, 700);
    main.show();
    ChoiceRequest r = serverChoice();
    r.selected = 2;
    r.checked = true;
    // Set inside the callback, so the test fails if the window never came up and its checks never
    // ran.
    bool seen = false;
    uitest::whenModal([&](QDialog* d) {
        TfrmSelectNxServer* w = window(d);
        ASSERT_NE(w, nullptr);
        seen = true;
        EXPECT_EQ(w->windowTitle(), "Select DB Server");
        EXPECT_EQ(w->promptLabel()->text(), "Select Remote Server");
        EXPECT_EQ(itemTexts(w->serverList()), QStringList({"db1", "db2:5433", "studio-b"}));
        EXPECT_EQ(w->serverList()->objectName(), "cxLBServers");
        EXPECT_EQ(w->selectedIndex(), 2);
        EXPECT_TRUE(w->defaultServerBox()->isVisible());
        EXPECT_EQ(w->defaultServerBox()->objectName(), "cxChkBoxDefServer");
        EXPECT_EQ(w->defaultServerBox()->text(), "Set as Default Server");
        EXPECT_TRUE(w->defaultServerBox()->isChecked());
        EXPECT_EQ(w->okButton()->text(), "&OK");
        EXPECT_EQ(w->cancelButton()->text(), "&Cancel");
        // The request names no owner, yet the window is centred over the visible main window.
        EXPECT_EQ(w->pos(), QPoint(200 + (1000 - w->width()) / 2, 100 + (700 - w->height()) / 2));
        w->okButton()->click();
    });
    EXPECT_TRUE(dialogs().chooseItem(r));
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.selected, 2);
    EXPECT_TRUE(r.checked);
    // A ticked box is reported as "|checked" after the item text.
    EXPECT_EQ(observed, QStringList({"Select DB Server->studio-b|checked"}));

    // Without a check text there is no box, and the answer is never checked.
    ChoiceRequest plain = serverChoice();
    plain.checkText.clear();
    // Set to true on purpose: the false expected afterwards shows that the answer clears it.
    plain.checked = true;
    plain.selected = 0;
    uitest::whenModal([&](QDialog* d) {
        EXPECT_FALSE(window(d)->defaultServerBox()->isVisible());
        window(d)->okButton()->click();
    });
    EXPECT_TRUE(dialogs().chooseItem(plain));
    EXPECT_EQ(plain.selected, 0);
    EXPECT_FALSE(plain.checked);
}

TEST_F(SelectServer, PickByClickAndOkByDoubleClickAndByReturn) {
    QWidget owner;
    // The owner reaches from 1300 to 1700, past the right edge of the 1600-wide monitor, so the
    // position depends on the monitor as well as on the owner.
    owner.setGeometry(1300, 600, 400, 300);
    owner.show();
    ChoiceRequest r = serverChoice();
    r.owner = &owner;
    QPoint at;
    QSize size;
    uitest::whenModal([&](QDialog* d) {
        // Position and size are read while the window is open, for the comparison made after
        // chooseItem has returned.
        at = d->pos();
        size = d->size();
        clickItem(window(d), 1);
        QTest::mouseClick(window(d)->defaultServerBox(), Qt::LeftButton);
        QTest::mouseClick(window(d)->okButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs().chooseItem(r));
    EXPECT_EQ(r.selected, 1);
    EXPECT_TRUE(r.checked);
    // Over its owner by the owner's monitor.
    EXPECT_EQ(at, centerOverFormPos(owner.frameGeometry(), size, QRect(0, 0, 1600, 900)));

    ChoiceRequest twice = serverChoice();
    // The double click both selects the row and accepts the window; OK is never pressed. The box
    // is left alone, so no "|checked" is reported.
    uitest::whenModal([&](QDialog* d) { clickItem(window(d), 2, true); });
    EXPECT_TRUE(dialogs().chooseItem(twice));
    EXPECT_EQ(twice.selected, 2);
    EXPECT_FALSE(twice.checked);

    ChoiceRequest keys = serverChoice();
    uitest::whenModal([&](QDialog* d) {
        QListWidget* list = window(d)->serverList();
        // Starts on row 0, so Down moves to row 1 and Return accepts "db2:5433".
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_TRUE(dialogs().chooseItem(keys));
    EXPECT_EQ(keys.selected, 1);
    EXPECT_EQ(observed, QStringList({"Select DB Server->db2:5433|checked", "Select DB Server->studio-b",
                                     "Select DB Server->db2:5433"}));
}

TEST_F(SelectServer, OkWithoutSelectionSaysSoAndKeepsTheListOpen) {
    ChoiceRequest r = serverChoice();
    QString information;
    bool stillOpen = false;
    uitest::whenModal([&](QDialog* d) {
        TfrmSelectNxServer* w = window(d);
        // The second watcher has to be armed before OK is clicked, because the click opens the
        // information and does not return until that is closed.
        uitest::whenModal([&](QDialog* info) {
            if (auto* label = info->findChild<QLabel*>("Message"))
                information = label->text();
            info->done(mrOk);
        });
        w->okButton()->click(); // returns once the information is answered
        stillOpen = w->isVisible();
        clickItem(w, 0);
        w->okButton()->click();
    });
    EXPECT_TRUE(dialogs().chooseItem(r));
    EXPECT_EQ(information, "You must select a server.");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(r.selected, 0);
    // Both windows report to the observer, in the order in which they were answered.
    EXPECT_EQ(observed, QStringList({"You must select a server.->OK", "Select DB Server->db1"}));
}

TEST_F(SelectServer, CancelEscapeAndCloseCancel) {
    struct Case {
        const char* what;
        std::function<void(TfrmSelectNxServer*)> answer;
    } cases[] = {
        {"Cancel button",
         [](TfrmSelectNxServer* w) { QTest::mouseClick(w->cancelButton(), Qt::LeftButton); }},
        {"Escape", [](TfrmSelectNxServer* w) { QTest::keyClick(w->serverList(), Qt::Key_Escape); }},
        {"window closed", [](TfrmSelectNxServer* w) { w->close(); }},
    };
    for (const auto& c : cases) {
        ChoiceRequest r = serverChoice();
        r.selected = 1;
        r.checked = false;
        // The user changes both the row and the box before leaving. Each way out must throw these
        // changes away, so the request keeps row 1 and an unticked box.
        uitest::whenModal([&](QDialog* d) {
            clickItem(window(d), 2);
            window(d)->defaultServerBox()->setChecked(true);
            c.answer(window(d));
        });
        EXPECT_FALSE(dialogs().chooseItem(r)) << c.what;
        EXPECT_EQ(r.selected, 1) << c.what;
        EXPECT_FALSE(r.checked) << c.what;
        // Taking the entry out keeps the rounds apart: each one checks the report of its own call.
        EXPECT_EQ(observed.takeLast(), "Select DB Server->Cancel") << c.what;
    }
}

TEST_F(SelectServer, TimeOutCancelsEvenWithTheInformationOpen) {
    // No watcher is armed, so only the time-out can end the call. The preset row does not count as
    // an answer: the result is still Cancel. The upper limit is wide so that a slow machine does
    // not fail the test.
    ChoiceRequest r = serverChoice(400);
    r.selected = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(dialogs().chooseItem(r));
    EXPECT_GE(t.elapsed(), 400);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(observed, QStringList({"Select DB Server->Cancel"}));

    // A person pressed OK without a selection and walked away: the information closes with the
    // list's own time.
    ChoiceRequest left = serverChoice(500);
    // The watcher is used up by the list, so nobody answers the information it opens. The list's
    // time-out has to end both windows, or chooseItem would not return.
    uitest::whenModal([&](QDialog* d) { window(d)->okButton()->click(); });
    t.restart();
    EXPECT_FALSE(dialogs().chooseItem(left));
    EXPECT_GE(t.elapsed(), 500);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(observed.last(), "Select DB Server->Cancel");
}

TEST_F(SelectServer, PresetsAnswerWithoutWindow) {
    // A preset may be the item text in any case, with "|checked" to tick the box, or the item's
    // number counted from 1, so "1" picks index 0. "Cancel" and a text that is not in the list,
    // such as "db9", cancel. The report uses the list's own spelling: "STUDIO-B" is recorded as
    // "studio-b".
    struct Case {
        const char* preset;
        bool chosen;
        int selected;
        bool checked;
        const char* reported;
    } cases[] = {
        {"db2:5433|checked", true, 1, true, "db2:5433|checked"},
        {"STUDIO-B", true, 2, false, "studio-b"},
        {"1", true, 0, false, "db1"},
        {"Cancel", false, -1, false, "Cancel"},
        {"db9", false, -1, false, "Cancel"},
    };
    bool windowShown = false;
    // One watcher stays armed through all the preset calls. It would note and close a window that
    // came up by mistake.
    uitest::whenModal([&](QDialog* d) {
        windowShown = true;
        d->done(mrCancel);
    });
    for (const auto& c : cases) {
        WidgetDialogService presetService;
        presetService.presets().add("Select DB Server", c.preset);
        setDialogService(&presetService);
        ChoiceRequest r = serverChoice(60000);
        EXPECT_EQ(dialogs().chooseItem(r), c.chosen) << c.preset;
        EXPECT_EQ(r.selected, c.selected) << c.preset;
        EXPECT_EQ(r.checked, c.checked) << c.preset;
        EXPECT_EQ(observed.takeLast(), QString("Select DB Server->") + c.reported) << c.preset;
    }
    // Each presetService ends with its round, so the fixture's service must be installed again
    // before the next question.
    setDialogService(&service);
    // Matched by the prompt when the caption has no preset.
    service.presets().add("Select Remote", "db1");
    ChoiceRequest byPrompt = serverChoice(60000);
    EXPECT_TRUE(dialogs().chooseItem(byPrompt));
    EXPECT_EQ(byPrompt.selected, 0);
    // Gives the watcher, which polls every 5 ms, time to notice a window before the test says
    // there was none.
    QTest::qWait(30);
    EXPECT_FALSE(windowShown);
    // The watcher still holds references to locals of this test. This message gives it a window to
    // act on, so it is finished before the test returns.
    MsgDlg("Clears the pending watcher", MsgDlgType::mtInformation, mbOK);
    EXPECT_TRUE(windowShown);
}

TEST_F(SelectServer, AskedOutsideTheMainThreadCancelsWithoutWindow) {
    ChoiceRequest r = serverChoice();
    // Starts as true, so the false afterwards really comes from the call.
    bool chosen = true;
    // Qt allows widgets only in the main thread, so a call from another thread has to give Cancel
    // without opening a window. The join comes before the result is read.
    std::thread t([&] { chosen = dialogs().chooseItem(r); });
    t.join();
    EXPECT_FALSE(chosen);
    EXPECT_EQ(r.selected, -1);
}
