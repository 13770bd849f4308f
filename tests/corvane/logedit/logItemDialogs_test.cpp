// The log item dialogs: their OK checks, the directive type rules, the kind chooser and the
// spot dialog's use of an inventory cart.
#include "common/formats/logFixtures.h"
#include "common/settings/cartCategories.h"
#include "common/ui/uiTestApp.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/logItemDialogs.h"
#include "corvane/logedit/logItemRecords.h"
#include "logEditFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace logedit;

// Each row feeds one check and names the message and the field it must answer. An empty message
// with cfNone means that the input passes.
TEST(LogItemDialogs, OkChecks) {
    struct Case {
        const char* name;
        TOkCheck check;
        const char* message;
        TCheckField field;
    };
    const QString cr = QStringLiteral("TWO\rLINES");
    // The last argument of fCartOkCheck decides about the open avail "****": with true it passes
    // even without a description, with false its first "*" is reported as an invalid character.
    // Lengths are in seconds: 59999 is 999 * 60 + 59 and still passes, while 60000 would be 1000
    // minutes and is refused. A "#" is accepted only as a pair, so "1##4" passes and "12#4" does
    // not.
    const std::vector<Case> cases = {
        {"note without text", fDescriptionOkCheck(""), "You must enter a description.", cfDescription},
        {"note", fDescriptionOkCheck("NEWS"), "", cfNone},
        {"note with a line feed", fDescriptionOkCheck("NEWS\nMORE"),
         "A log field cannot hold a control character.", cfDescription},
        {"directive without type", fDirectiveOkCheck(false, "LOAD"), "You must select a directive type.",
         cfType},
        {"directive without text", fDirectiveOkCheck(true, ""), "You must enter a description.",
         cfDescription},
        {"directive with a carriage return", fDirectiveOkCheck(true, cr),
         "A log field cannot hold a control character.", cfDescription},
        {"spot cart too short", fCartOkCheck("123", "X", 60, true),
         "Cart number field is invalid. [ Must be 4 characters ]", cfCart},
        {"spot open avail without text", fCartOkCheck("****", "", 60, true), "", cfNone},
        {"play cart open avail", fCartOkCheck("****", "X", 60, false),
         "Cart number is invalid. Invalid Character: [ * ]", cfCart},
        {"spot cart with a blank", fCartOkCheck("12 4", "X", 60, true),
         "Cart number is invalid. Invalid Character: [   ]", cfCart},
        {"single voice mark", fCartOkCheck("12#4", "X", 60, true),
         "Cart number is invalid. Voice Number must be \"##\": [ 12#4 ]", cfCart},
        {"voice number", fCartOkCheck("1##4", "X", 60, true), "", cfNone},
        {"macro characters", fCartOkCheck("%^@}", "X", 60, true), "", cfNone},
        {"spot without text", fCartOkCheck("1001", "", 60, true), "You must enter a description.",
         cfDescription},
        {"spot with a tab", fCartOkCheck("1001", "A\tB", 60, true),
         "A log field cannot hold a control character.", cfDescription},
        {"spot too long", fCartOkCheck("1001", "X", 60000, true),
         "The length value is greater than 999 minutes, 59 seconds", cfLength},
        {"spot at the longest length", fCartOkCheck("1001", "X", 59999, true), "", cfNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.check.message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(c.check.field, c.field) << c.name;
    }
}

// Several directive types share one code, and the mark at the start of the description tells them
// apart. This pins the lookup by both values together.
TEST(LogItemDialogs, DirectiveTypeFromCodeAndMark) {
    struct Case {
        const char* code;
        const char* description;
        const char* shown; // nullptr: none selected
    };
    // "LP" with "$" gives the cast-off type, while "LP" with unmarked text gives the plain
    // stopset. The code is matched in either case, as the "lp" row shows. A mark that has no type
    // for the code gives -1 and does not fall back to the plain type: "LS" with "^" selects
    // nothing, although "LS" alone is known.
    const std::vector<Case> cases = {
        {"LP", "LOAD PLAY", "LP - Load Play Stopset"},
        {"LP", "$ CAST OFF", "$ Cast-Off Load Play"},
        {"LR", "~ APPROX", "Time Approximate Load Required"},
        {"LR", "@ RESUME", "@ Resume Automation"},
        {"LS", "", "LS - Load Optional Stopset"},
        {"lp", "! SYNC", "! Hard Sync Load Play"},
        {"XX", "ANY", nullptr},
        {"LS", "^ SUSPEND", nullptr},
    };
    for (const Case& c : cases) {
        const int i = fSelectDirectiveType(c.code, c.description);
        if (c.shown) {
            // A failed lookup is turned into "none" before the table is indexed, so it is reported
            // as a plain mismatch instead of reading the table at -1.
            EXPECT_EQ(i >= 0 ? QLatin1String(kDirectiveTypes[size_t(i)].shown) : QLatin1String("none"),
                      QLatin1String(c.shown))
                << c.code << " " << c.description;
        } else {
            EXPECT_EQ(i, -1) << c.code << " " << c.description;
        }
    }
}

TEST(LogItemDialogs, DirectiveTypeChangesRewriteTheMark) {
    uitest::app();
    fixtures::RecordingDialogs dialogs;
    // Finds the row by its shown text, so the steps below don't depend on numbers. This works only
    // while the combo box lists the types in the order of kDirectiveTypes. An unknown text gives
    // -1, which clears the selection in a QComboBox.
    auto typeIndex = [](const char* shown) {
        for (size_t i = 0; i < kDirectiveTypes.size(); ++i)
            if (QLatin1String(kDirectiveTypes[i].shown) == QLatin1String(shown))
                return int(i);
        return -1;
    };
    // Shown empty: each type puts its short description.
    {
        TfrmDirective d;
        d.setShownDescription(QString());
        d.cbType->setCurrentIndex(typeIndex("LR - Load Required Stopset"));
        EXPECT_EQ(d.edDesc->text(), "Load Required Brk");
        // The second pick replaces the whole text the first one put in. Had that text counted as
        // the user's own, the result would be "~Load Required Brk".
        d.cbType->setCurrentIndex(typeIndex("Time Approximate Load Play"));
        EXPECT_EQ(d.edDesc->text(), "~ Load Play");
    }
    // Shown with a text: a mark goes in front, another mark replaces it, a plain type removes it.
    TfrmDirective d;
    d.setShownDescription(QStringLiteral("Load Play"));
    // The steps build on each other, so their order matters: "$" has to replace the "~" left by
    // the step before. Going from one "$" type to another must leave a single mark. The mark is
    // joined to the user's text without a blank, unlike the "~ Load Play" that a type fills in by
    // itself.
    const std::vector<std::pair<const char*, const char*>> steps = {
        {"Time Approximate Load Play", "~Load Play"}, {"$ Cast-Off Load Play", "$Load Play"},
        {"$ Cast-Off Load Required", "$Load Play"},   {"LP - Load Play Stopset", "Load Play"},
        {"LS - Load Optional Stopset", "Load Play"},
    };
    for (const auto& [type, expected] : steps) {
        d.cbType->setCurrentIndex(typeIndex(type));
        EXPECT_EQ(d.edDesc->text(), QLatin1String(expected)) << type;
    }
    // Emptied, the next type fills it again.
    d.edDesc->clear();
    d.cbType->setCurrentIndex(typeIndex("@ Resume Automation"));
    EXPECT_EQ(d.edDesc->text(), "@ Resume Automation");
    // Picking by code keeps the text it was picked by.
    TfrmDirective e;
    // The text has to be set before the type is picked, because selectType gets only the code and
    // needs the "$" of the shown text to choose between the "LP" types.
    e.setShownDescription(QStringLiteral("$ OFF"));
    e.selectType(QStringLiteral("LP"));
    EXPECT_EQ(e.cbType->currentText(), "$ Cast-Off Load Play");
    EXPECT_EQ(e.edDesc->text(), "$ OFF");
    QString code;
    EXPECT_TRUE(e.getCode(code));
    // The cast-off type gives back the same "LP" as the plain one, so the difference survives only
    // in the description's mark.
    EXPECT_EQ(code, "LP");
}

// Follows the chooser from its unmasked start, with no kind picked and OK disabled, through a mask
// and a changed caption to a pick by mouse and keyboard.
TEST(LogItemDialogs, TheKindChooser) {
    uitest::app();
    TfrmLEInsert chooser;
    EXPECT_EQ(chooser.list->count(), 9);
    EXPECT_EQ(chooser.kind(), kNoKind);
    EXPECT_FALSE(chooser.btnOK->isEnabled());
    // With the mask the rows no longer match the full list, so a kind can't be taken from the row
    // number alone. The click below on row 1 must give ikOpenAvail.
    chooser.setMask(kCartsOnlyMask);
    ASSERT_EQ(chooser.list->count(), 2);
    EXPECT_EQ(chooser.list->item(0)->text(), "Cart");
    EXPECT_EQ(chooser.list->item(1)->text(), "Open Avail");
    chooser.setAppendForm(true);
    EXPECT_EQ(chooser.windowTitle(), "Append Log Item");
    EXPECT_EQ(chooser.btnOK->text(), "&Append");
    // Shown before the click, since the item's rectangle and the mouse event need a list that has
    // been laid out.
    chooser.show();
    const QRect second = chooser.list->visualItemRect(chooser.list->item(1));
    QTest::mouseClick(chooser.list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(chooser.btnOK->isEnabled());
    EXPECT_EQ(chooser.kind(), ikOpenAvail);
    // Return inside the list accepts the dialog, without a click on OK.
    QTest::keyClick(chooser.list, Qt::Key_Return);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
}

// Runs the spot dialog by keyboard: Return in the cart field must move on to the description and
// not press OK. A refused OK then has to leave the dialog open for another try.
TEST(LogItemDialogs, EnterMovesToTheNextFieldAndOkChecksKeepTheDialogOpen) {
    uitest::app();
    fixtures::RecordingDialogs dialogs;
    TfrmSpotDlg d;
    d.show();
    d.edCart->setFocus();
    QTest::keyClicks(d.edCart, "12#4");
    QTest::keyClick(d.edCart, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.edDesc);
    QTest::keyClicks(d.edDesc, "A SPOT THAT IS FAR TOO LONG FOR ITS FIELD");
    // The description field stops at 24 characters, so the typed text ends after the "L" of
    // "LONG".
    EXPECT_EQ(d.edDesc->text(), "A SPOT THAT IS FAR TOO L");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message, "Cart number is invalid. Voice Number must be \"##\": [ 12#4 ]");
    EXPECT_EQ(dialogs.questions[0].type, platform::MsgDlgType::mtInformation);
    EXPECT_TRUE(d.isVisible());
    // The check's field is turned into focus: the cart is at fault, so the cursor goes back there
    // from the description.
    EXPECT_EQ(d.focusWidget(), d.edCart);
    d.edCart->setText("1##4");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The program title takes a type that is not in its list and the play-cart dialog doesn't.
TEST(LogItemDialogs, ProgramTypesByCodeOrAsTypedText) {
    uitest::app();
    TfrmProgramTitle t;
    t.setType(QStringLiteral("PSA"));
    EXPECT_EQ(t.cbType->currentText(), "Public Service Ann.");
    EXPECT_EQ(t.typeCode(), "PSA");
    t.setType(QStringLiteral("LOCALSHOW"));
    // An unknown type is kept as typed text and cut to four characters, so "LOCALSHOW" gives
    // "LOCA". A known one is shown by its name and gives back its code.
    EXPECT_EQ(t.typeCode(), "LOCA");
    TfrmPCDlg pc;
    EXPECT_FALSE(pc.setType(QStringLiteral("ZZ")));
    EXPECT_TRUE(pc.setType(QStringLiteral("CM")));
    EXPECT_EQ(pc.cbType->itemText(0), "Agriculture");
    EXPECT_EQ(pc.cbType->itemText(15), "Sports");
}

TEST(LogItemDialogs, AnInventoryCartOutsideTheLogDateAsks) {
    uitest::app();
    fixtures::RecordingDialogs dialogs;
    // Dates are day numbers, so day - 1 is the day before the log date.
    const double day = 45356;
    TfrmSpotDlg d;
    d.logDate = day;
    EXPECT_FALSE(d.btnShowInv->isEnabled());
    d.enableInventory();
    EXPECT_TRUE(d.btnShowInv->isEnabled());
    d.ShowInvClick();
    EXPECT_EQ(d.btnShowInv->text(), "&Hide Inv");
    d.ShowInvClick();
    EXPECT_EQ(d.btnShowInv->text(), "&Show Inv");

    // Holds the one answer for the expired cart. The current cart further down must be taken
    // without a question.
    dialogs.answers = {platform::mrNo};
    EXPECT_FALSE(d.takeCart(logfix::invRec("2001", "EXPIRED SPOT", 20550, day - 20, day - 1)));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].message, "Cart \"2001 EXPIRED SPOT\" is not valid for this log date. [" +
                                                platform::DateToStr(day) + "] Use it anyway?");
    // Answering No must leave the fields as they were, so the cart number is still empty.
    EXPECT_TRUE(d.edCart->text().isEmpty());
    EXPECT_TRUE(d.takeCart(logfix::invRec("2002", "CURRENT SPOT", 20550, day - 1, day + 1)));
    EXPECT_EQ(d.edCart->text(), "2002");
    EXPECT_EQ(d.edDesc->text(), "CURRENT SPOT");
    // The aux mark is in centiseconds: 20550 is 205.5 seconds, and the half second is dropped.
    EXPECT_EQ(d.length(), 205);
}

TEST(LogItemDialogs, TheMaskListOfTheCartDialogs) {
    uitest::app();
    // The categories are shared by the whole process, so any left over are freed first. Without
    // them the dialog must cope with a mask name and end up with an empty list.
    settings::freeCategoriesDataSet();
    TfrmPCDlg withoutCategories;
    withoutCategories.setMaskNames({QStringLiteral("Spots")});
    EXPECT_TRUE(withoutCategories.maskList.isEmpty());

    settings::TGeneralDataSet& categories = settings::createCategoriesDataSet();
    categories.Add({"Spots", "clNavy", "clBtnFace", "2###,3###"});
    categories.Add({"Music", "clRed", "clBtnFace", "M???"});
    TfrmSpotDlg d;
    d.setMaskNames({QStringLiteral("Spots"), QStringLiteral("Music")});
    EXPECT_EQ(d.cbMask->currentText(), "Spots");
    // The first name given is selected at once, and its category's mask text is split at the comma
    // into two masks.
    EXPECT_EQ(d.maskList, QStringList({"2###", "3###"}));
    d.cbMask->setCurrentIndex(1);
    EXPECT_EQ(d.maskList, QStringList({"M???"}));
    // The mask list shows with "User Filters" only.
    d.enableInventory();
    d.ShowInvClick();
    // The dialog is never shown here, so isVisible would be false in both checks. isVisibleTo asks
    // whether the list would show if the dialog did.
    EXPECT_FALSE(d.cbMask->isVisibleTo(&d));
    d.cbView->setCurrentIndex(3);
    EXPECT_TRUE(d.cbMask->isVisibleTo(&d));
    // Freed again so that later tests don't find these categories.
    settings::freeCategoriesDataSet();
}

TEST(LogItemDialogs, ATypedOrDroppedCartFillsTheFields) {
    uitest::app();
    fixtures::RecordingDialogs dialogs;
    const double day = 45356;
    TfrmSpotDlg d;
    d.logDate = day;
    const formats::TRiboInvArray view = {logfix::invRec("2001", "CURRENT SPOT", 3000, day - 1, day + 1),
                                         logfix::invRec("2002", "OLD SPOT", 4500, day - 9, day - 1)};
    // Stands in for the inventory view's search. It ignores case and writes rec only when a cart
    // is found. It holds view by reference, so view must exist whenever the dialog looks a cart
    // up.
    d.findViewCart = [&](const QString& cart, formats::TRiboInvRec& rec) {
        for (const auto& r : view)
            if (r.cartText().compare(cart, Qt::CaseInsensitive) == 0) {
                rec = r;
                return true;
            }
        return false;
    };
    d.show();
    EXPECT_EQ(d.edCart->property(kHelpContextProperty).toInt(), 19045);
    EXPECT_EQ(d.btnOK->property(kHelpContextProperty).toInt(), 19029);
    // Left unchanged: nothing is looked up.
    d.edCart->setText("2001");
    d.cartNumberLeft();
    EXPECT_TRUE(d.edDesc->text().isEmpty());
    // Typed: the view's cart fills the fields; one outside the log date is only told.
    d.edCart->clear();
    QTest::keyClicks(d.edCart, "2002");
    d.cartNumberLeft();
    EXPECT_EQ(d.edDesc->text(), "OLD SPOT");
    EXPECT_EQ(d.length(), 45);
    // The cart's last day is day - 1, so a message appears, but it has only an OK button and the
    // fields are filled all the same. takeCart in the inventory test asks instead and can be
    // answered No.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].buttons, platform::mbOK);
    EXPECT_TRUE(
        dialogs.questions[0].message.startsWith("Cart \"2002 OLD SPOT\" is not valid for this log date."));

    // An inventory cart dropped on the description field.
    const std::unique_ptr<QMimeData> data = fInventoryCartMimeData(view[0]);
    const QPoint at = d.edDesc->rect().center();
    // The drag enter comes first and must be accepted, as in a real drag, where a widget that
    // refuses it gets no drop.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(d.edDesc, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(d.edDesc, &dropped);
    // The drop lands on the description but replaces the number and length too, so nothing of cart
    // 2002 stays.
    EXPECT_EQ(d.edCart->text(), "2001");
    EXPECT_EQ(d.edDesc->text(), "CURRENT SPOT");
    EXPECT_EQ(d.length(), 30);
}
