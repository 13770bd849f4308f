/*
 * Checks the message boxes from two sides: by building TMessageForm directly and measuring it, and
 * by calling MsgDlg and its relatives through the installed dialog service. Those calls block
 * until the dialog is closed, so a uitest::whenModal callback is set up beforehand to look at the
 * dialog or press its buttons. Positions are compared with values worked out from a faked monitor
 * list, which keeps them independent of the real screen. The placement rules themselves are also
 * tested as a plain calculation, without a window.
 */
#include "common/ui/messageForm.h"
#include "common/ui/monitors.h"
#include "common/ui/widgetDialogService.h"
#include "uiTestApp.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using namespace ui;

namespace {

// Installs the process-wide dialog service and monitor list for one test and takes them out again.
// The service member is constructed with the fixture, so before SetUp calls uitest::app().
class MessageDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::app();
        setMonitorProvider([] { return QList<MonitorInfo>{{QRect(0, 0, 1600, 900), true}}; });
        setDialogService(&service);
    }
    // The globals are cleared while service still exists, so none of them points to a destroyed
    // object. The observer goes too, because a test's lambda may refer to locals that are gone by
    // now.
    void TearDown() override {
        setDialogService(nullptr);
        setMonitorProvider(nullptr);
        setDialogObserver(nullptr);
    }
    WidgetDialogService service;
};

// Gives one string in list order, such as "Yes=&Yes No=&No", so a single comparison covers which
// buttons exist, their order and their captions.
QString names(const QList<QPushButton*>& buttons) {
    QStringList l;
    for (auto* b : buttons)
        l << b->objectName() + "=" + b->text();
    return l.join(' ');
}

} // namespace

TEST_F(MessageDialogs, ButtonsDefaultAndCancelPerSet) {
    // The default is Yes or OK where the set has one, and Retry for the Abort set. The cancel
    // button is Cancel if present, otherwise No, otherwise OK. The last set has Yes but neither
    // No, OK nor Cancel, so it has no cancel button; NoToAll does not count as one.
    struct Case {
        MsgDlgButtons set;
        const char* buttons;
        const char* def;
        const char* cancel; // empty: none
    } cases[] = {
        {mbYesNo, "Yes=&Yes No=&No", "Yes", "No"},
        {mbOKOnly, "OK=OK", "OK", "OK"},
        {mbYesNoCancel, "Yes=&Yes No=&No Cancel=Cancel", "Yes", "Cancel"},
        {mbOKCancel, "OK=OK Cancel=Cancel", "OK", "Cancel"},
        {mbAbortRetryIgnore, "Abort=&Abort Retry=&Retry Ignore=&Ignore", "Retry", ""},
        {mbYes | mbNoToAll | mbYesToAll | mbHelp,
         "Yes=&Yes NoToAll=N&o to All YesToAll=Yes to &All Help=&Help", "Yes", ""},
    };
    for (const auto& c : cases) {
        TMessageForm f("Question?", MsgDlgType::mtConfirmation, c.set);
        EXPECT_EQ(names(f.buttons()), c.buttons) << c.set;
        ASSERT_TRUE(f.defaultButton()) << c.set;
        EXPECT_EQ(f.defaultButton()->objectName(), c.def) << c.set;
        EXPECT_TRUE(f.defaultButton()->isDefault());
        // A missing cancel button becomes a null QString, which compares equal to the empty string
        // in the table.
        EXPECT_EQ(f.cancelButton() ? f.cancelButton()->objectName() : QString(), c.cancel) << c.set;
        // Laid out left to right in bit order.
        for (int i = 1; i < f.buttons().size(); ++i)
            EXPECT_LT(f.buttons()[i - 1]->x(), f.buttons()[i]->x());
    }
}

TEST_F(MessageDialogs, LayoutFollowsDialogUnits) {
    TMessageForm f("Do you want to close the audio engine?", MsgDlgType::mtConfirmation, mbYesNo);
    // The expected sizes are given in dialog units and converted with the form's own font, so the
    // test holds for whatever font the machine supplies. The icon alone is a fixed 32 pixels.
    const DialogUnits du = dialogUnits(f.font());
    ASSERT_GT(du.cx, 0);
    EXPECT_EQ(f.windowTitle(), "Confirm");
    ASSERT_TRUE(f.image());
    EXPECT_EQ(f.image()->objectName(), "Image");
    EXPECT_EQ(f.image()->geometry(), QRect(du.h(8), du.v(8), 32, 32));
    QLabel* msg = f.message();
    EXPECT_EQ(msg->objectName(), "Message");
    // The label follows the icon and the spacing.
    EXPECT_EQ(msg->x(), du.h(8) + 32 + du.h(10));
    EXPECT_EQ(msg->y(), du.v(8));
    // The upper row is icon, gap and text, and it is as high as the taller of icon and text. A
    // one-line message therefore still takes 32 pixels if its text is lower than that.
    const int iconTextWidth = msg->width() + 32 + du.h(10);
    const int iconTextHeight = std::max(msg->height(), 32);
    // Two buttons of 50 units with 4 between them, 104 units in all. The form is as wide as the
    // wider of this group and the upper row, plus a margin of 8 units on each side.
    const int group = 2 * du.h(50) + du.h(4);
    EXPECT_EQ(f.width(), std::max(iconTextWidth, group) + 2 * du.h(8));
    EXPECT_EQ(f.height(), iconTextHeight + du.v(14) + du.v(10) + 2 * du.v(8));
    QPushButton* yes = f.button(mbYes);
    ASSERT_TRUE(yes);
    // The button group is centred in the form. If the group is the wider part, this x comes down
    // to the left margin.
    EXPECT_EQ(yes->geometry(),
              QRect((f.width() - group) / 2, du.v(8) + iconTextHeight + du.v(10), du.h(50), du.v(14)));
    EXPECT_EQ(f.button(mbNo)->x(), yes->x() + du.h(50) + du.h(4));
}

TEST_F(MessageDialogs, CustomTypeHasNoIconAndLongTextWraps) {
    TMessageForm custom("One line.", MsgDlgType::mtCustom, mbOK);
    // A custom box has no kind to name, so the program's title is used, and without an icon the
    // text starts right at the margin.
    EXPECT_EQ(custom.windowTitle(), "Corvane 2");
    EXPECT_EQ(custom.image(), nullptr);
    EXPECT_EQ(custom.message()->x(), dialogUnits(custom.font()).h(8));

    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += "word" + QString::number(i) + " ";
    // The text is 410 characters long: ten words of 6 and fifty of 7, counting the blanks. That is
    // too long for one line, so the label must grow in height instead of width.
    TMessageForm wide(longText, MsgDlgType::mtWarning, mbOK);
    EXPECT_LE(wide.message()->width(), 800); // half the 1600-pixel screen
    EXPECT_GT(wide.message()->height(), 2 * QFontMetrics(wide.font()).height());
    EXPECT_EQ(wide.windowTitle(), "Warning");
    EXPECT_EQ(TMessageForm("x", MsgDlgType::mtError, mbOK).windowTitle(), "Error");
    EXPECT_EQ(TMessageForm("x", MsgDlgType::mtInformation, mbOK).windowTitle(), "Information");
}

TEST_F(MessageDialogs, AnswersByButtonEscapeAndClose) {
    QStringList observed;
    setDialogObserver([&](const QString& m, const QString& a) { observed << m + "->" + a; });

    // Set up before MsgDlg, which does not return until the dialog has closed.
    uitest::whenModal(
        [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("No"), Qt::LeftButton); });
    EXPECT_EQ(MsgDlg("Save it?", MsgDlgType::mtConfirmation, mbYesNoCancel), mrNo);

    uitest::whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(MsgDlg("Save it?", MsgDlgType::mtConfirmation, mbYesNoCancel), mrCancel);

    // This set has no Cancel button, so Escape answers No.
    uitest::whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(MessageDlg("Yes or no?", MsgDlgType::mtConfirmation, mbYesNo), mrNo);

    uitest::whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    EXPECT_EQ(MsgDlgStd("Yes or no?", MsgDlgType::mtConfirmation, mbYesNo), mrYes);

    // Without a cancel button Escape does nothing; closing the window gives the cancel result.
    uitest::whenModal([](QDialog* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        d->close();
    });
    // The result is mrCancel although the set offers no Cancel button, so callers must expect it
    // even from Abort, Retry, Ignore.
    EXPECT_EQ(MsgDlg("Disk error.", MsgDlgType::mtError, mbAbortRetryIgnore), mrCancel);

    // The help button keeps the dialog open.
    int helped = 0;
    setHelpHandler([&](int context) { helped = context; });
    uitest::whenModal([](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>("Help"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->findChild<QPushButton*>("OK"), Qt::LeftButton);
    });
    EXPECT_EQ(MsgDlg("Read the help.", MsgDlgType::mtInformation, mbOK | mbHelp, 77), mrOk);
    EXPECT_EQ(helped, 77);
    // The handler holds a reference to the local variable helped and must not outlive this test.
    setHelpHandler(nullptr);

    EXPECT_EQ(observed.first(), "Save it?->No");
    // One entry for each of the six dialogs. The click on Help adds none, because it gives no
    // answer.
    EXPECT_EQ(observed.size(), 6);
}

TEST_F(MessageDialogs, TimedDialogAnswersItselfAfterItsTime) {
    QElapsedTimer t;
    t.start();
    // The time-out answer is mrYes, whereas Escape on the same set would give mrNo, so the two
    // ways out cannot be mixed up.
    EXPECT_EQ(TimedMessageDlg("Exit Corvane?", MsgDlgType::mtConfirmation, mbYesNo, 0, mrYes, nullptr, 400),
              mrYes);
    const qint64 elapsed = t.elapsed();
    EXPECT_GE(elapsed, 400);
    // The upper limit is wide so that a slow machine does not fail the test.
    EXPECT_LT(elapsed, 10000);

    // A button pressed in time wins over the time-out answer.
    uitest::whenModal(
        [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("No"), Qt::LeftButton); });
    // With a limit of a minute, mrNo can only come from the button.
    EXPECT_EQ(TimedMessageDlg("Exit Corvane?", MsgDlgType::mtConfirmation, mbYesNo, 0, mrYes, nullptr, 60000),
              mrNo);

    // Placed over its owner by the owner's monitor.
    QWidget owner;
    // The owner's centre is at x 1600, the right edge of the faked screen, so a dialog centred on
    // it always sticks out and the edge rule applies.
    owner.setGeometry(1400, 700, 400, 300);
    owner.show();
    QPoint shownAt;
    QSize shownSize;
    // Only records the place and leaves the dialog open, so that the time-out has to close it. The
    // dialog is gone once the call returns, so its size is taken here.
    uitest::whenModal([&](QDialog* d) {
        shownAt = d->pos();
        shownSize = d->size();
    });
    EXPECT_EQ(TimedMessageDlg("Cart 1234 does not exist.", MsgDlgType::mtWarning, mbOK, 0, mrOk, &owner, 300),
              mrOk);
    EXPECT_EQ(shownAt, centerOverFormPos(owner.frameGeometry(), shownSize, QRect(0, 0, 1600, 900)));
}

TEST_F(MessageDialogs, PresetAnswersComeFirstAndShowNoWindow) {
    // Part of the question is enough for a match and letter case does not matter: this entry also
    // answers "log is modified too".
    service.presets().add("Log is modified", "No");
    service.presets().add("Station name", "WXYZ-FM");
    bool windowShown = false;
    // A trap: if a dialog does open, it is noted and closed, so the test fails instead of hanging.
    uitest::whenModal([&](QDialog* d) {
        windowShown = true;
        d->done(mrCancel);
    });
    EXPECT_EQ(MsgDlgOverForm("Log is modified. [ today.log ]\r\nSave it?", MsgDlgType::mtConfirmation,
                             mbYesNoCancel, nullptr),
              mrNo);
    EXPECT_EQ(
        TimedMessageDlg("log is modified too", MsgDlgType::mtConfirmation, mbYesNo, 0, mrYes, nullptr, 60000),
        mrNo);
    QString value = "old";
    // For an input box the preset is the text entered, and it replaces the old value.
    EXPECT_TRUE(InputQueryPos("Station", "Station name", -1, -1, value));
    EXPECT_EQ(value, "WXYZ-FM");
    // Runs the event loop for a moment, so that a window opened late would still be caught.
    QTest::qWait(30);
    EXPECT_FALSE(windowShown);
    // Clear the pending watcher.
    MsgDlg("Other question", MsgDlgType::mtInformation, mbOK);
    // This question has no preset, so its window opens and sets off the trap. That also proves the
    // trap was working during the checks above.
    EXPECT_TRUE(windowShown);
}

TEST_F(MessageDialogs, AskedOutsideTheMainThreadAnswersWithoutWindow) {
    int result = -1;
    // The answer is that of the default button, Yes. The main thread is blocked in join(), so a
    // call that waited for it would never return.
    std::thread t([&] { result = MsgDlg("From a worker", MsgDlgType::mtConfirmation, mbYesNo); });
    t.join();
    EXPECT_EQ(result, mrYes);
}

// Needs no fixture, since the monitor is passed in and no window is made.
TEST(CenterOverForm, PlacementOnGivenMonitors) {
    const QRect primary(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    const QRect above(0, -1200, 1600, 1200);
    const QSize dlg(300, 150);
    // In the first case x is 100 + (800 - 300) / 2 = 350 and y is 100 + (600 - 150) / 2 = 325. At
    // the right edge, 1700 + 50 = 1750 would end at 2050, past 1920, so x becomes 1600. At the
    // bottom, 1025 would end at 1175, past 1080, so y goes up by 150 + 20 to 855.
    struct Case {
        const char* what;
        QRect form;
        QRect monitor;
        QPoint expected;
    } cases[] = {
        {"centred", QRect(100, 100, 800, 600), primary, QPoint(350, 325)},
        {"odd difference truncates", QRect(0, 0, 301, 151), primary, QPoint(0, 0)},
        {"right edge: 20 inside", QRect(1700, 300, 400, 300), primary, QPoint(1920 - 300 - 20, 375)},
        {"bottom edge: up by height + 20", QRect(500, 1000, 400, 200), primary, QPoint(550, 1025 - 170)},
        {"left of 0: 20", QRect(-500, 100, 400, 300), primary, QPoint(20, 175)},
        {"above 0: 20", QRect(100, -400, 400, 300), primary, QPoint(150, 20)},
        {"second monitor right edge", QRect(3000, 100, 400, 300), second, QPoint(3200 - 320, 175)},
        {"second monitor centred", QRect(2200, 200, 600, 400), second, QPoint(2350, 325)},
        // The rules would leave the monitor: the dialog moves only as far as needed.
        {"moved up off a short monitor", QRect(0, 100, 1600, 200), QRect(0, 0, 1600, 250), QPoint(650, 0)},
        {"left monitor: 20 is off it", QRect(-1500, 100, 400, 300), QRect(-1600, 0, 1600, 900),
         QPoint(-300, 175)},
        {"upper monitor: 20 is off it", QRect(100, -1100, 400, 300), above, QPoint(150, -150)},
    };
    // In the last three cases the first rule's result is off the monitor and is corrected. On the
    // short monitor 125 goes up by 170 to -45 and is then held at 0. On the left monitor, which
    // ends at x 0, 20 becomes -300, and on the upper one y 20 becomes -150.
    for (const auto& c : cases)
        EXPECT_EQ(centerOverFormPos(c.form, dlg, c.monitor), c.expected) << c.what;
}

TEST_F(MessageDialogs, MsgDlgOverFormPlacesOverTheOwnersMonitor) {
    setMonitorProvider([] {
        return QList<MonitorInfo>{{QRect(0, 0, 1920, 1080), false}, {QRect(1920, 0, 1280, 1024), true}};
    });
    QWidget owner;
    // The owner's centre is at x 3200, the right edge of the second monitor, so a dialog of any
    // width would stick out there. Vertically it fits and stays centred.
    owner.setGeometry(3000, 200, 400, 300);
    owner.show();
    QPoint at;
    QSize size;
    uitest::whenModal([&](QDialog* d) {
        at = d->pos();
        size = d->size();
        d->done(mrOk);
    });
    EXPECT_EQ(MsgDlgOverForm("Unable to halt cart.", MsgDlgType::mtWarning, mbOK, &owner), mrOk);
    EXPECT_EQ(at.x(), 1920 + 1280 - size.width() - 20);
    EXPECT_EQ(at.y(), 200 + (300 - size.height()) / 2);

    // Without an owner: centred over the main window.
    QMainWindow main;
    main.setGeometry(100, 100, 1000, 800);
    main.show();
    uitest::whenModal([&](QDialog* d) {
        at = d->pos();
        size = d->size();
        d->done(mrOk);
    });
    MsgDlg("Centred.", MsgDlgType::mtInformation, mbOK);
    EXPECT_EQ(at, QPoint(100 + (1000 - size.width()) / 2, 100 + (800 - size.height()) / 2));
}

TEST_F(MessageDialogs, InputQueryPosPlacesAndKeepsTheValueOnCancel) {
    QMainWindow main;
    main.setGeometry(200, 100, 1000, 700);
    main.show();
    QString value = "WXYZ";
    QPoint at;
    QSize size;
    uitest::whenModal([&](QDialog* d) {
        at = d->pos();
        size = d->size();
        auto* edit = d->findChild<QLineEdit*>("Edit");
        EXPECT_EQ(edit->text(), "WXYZ");
        // The old text is selected, so typing replaces it instead of adding to it.
        EXPECT_EQ(edit->selectedText(), "WXYZ");
        EXPECT_EQ(edit->maxLength(), 255);
        QTest::keyClicks(edit, "KQRS");
        QTest::mouseClick(d->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
    });
    // A single -1 is enough to centre the box over the main window in both directions; the 50
    // given for y has no effect.
    EXPECT_FALSE(InputQueryPos("Station", "Call letters:", -1, 50, value));
    EXPECT_EQ(value, "WXYZ");
    EXPECT_EQ(at, QPoint(200 + (1000 - size.width()) / 2, 100 + (700 - size.height()) / 2));
    const DialogUnits du = dialogUnits(QApplication::font());
    EXPECT_EQ(size, QSize(du.h(180), du.v(63)));

    uitest::whenModal([&](QDialog* d) {
        at = d->pos();
        auto* edit = d->findChild<QLineEdit*>("Edit");
        QTest::keyClicks(edit, "KQRS");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(InputQueryPos("Station", "Call letters:", 40, 60, value));
    EXPECT_EQ(value, "KQRS");
    // Given coordinates are taken as a screen position, not as an offset from the main window.
    EXPECT_EQ(at, QPoint(40, 60));
}
