// Hot buttons: a button's section read and written (the wall's file and the quick buttons
// share it), the place of a wall button from its id, the intro and length texts, and the main
// window's side against a peer in the engine's place: the three kinds of button run, the seven
// quick buttons loaded, filled by drops and saved, and the count-down window started, stopped and
// kept across a close.

#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/colorPicker.h"
#include "common/ui/monitors.h"
#include "corvane/admin/dxCntDnClk.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/onair/cvHotBtns.h"
#include "corvane/onair/engineReply.h"
#include "corvane/onair/hotBtnCfg.h"
#include "corvane/onair/hotButton.h"
#include "onAirWindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <functional>

using namespace onair;
using namespace onairtest;

// ---- Sections, ids, texts

namespace {

// A button file in a temporary folder of its own, written and read as raw bytes so that tests see
// the exact text, not what the ini class makes of it. A missing file reads as empty.
struct IniRig {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("cvHotButtons.btn"); }
    void write(const QByteArray& text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST(HotButtonSection, ReadWithItsDefaults) {
    onAirApp();
    IniRig rig;
    // The sections cover a fully set button, two spellings of true for IsFunction ("yes" and "1"),
    // an action, and a deck above and one below the range 0 to 2.
    rig.write("[B0100]\r\nCartNo=AB12\r\nCaption=Morning\r\nBGColor=clRed\r\nFGColor=$00FFFFFF\r\n"
              "PlayChannel=1\r\nFileName=extra.txt\r\n"
              "[B0101]\r\nCartNo=Station_ID\r\nIsFunction=yes\r\nPlayChannel=2\r\n"
              "[B0102]\r\nCartNo=Rain\r\nIsFunction=1\r\nActionType=1\r\nActionID=17\r\n"
              "[B0103]\r\nCartNo=XY99\r\nPlayChannel=5\r\n"
              "[B0104]\r\nCartNo=XY98\r\nPlayChannel=-1\r\n");
    settings::TpvIniFile ini(rig.path());
    THotButtonDefaults d;
    // Deck and background are set to values unlike the button's starting deck 0 and the usual
    // clBtnFace, so a result of 2 or clSilver can be traced to these defaults. The text colour is
    // left as the struct has it.
    d.deck = 2;
    d.background = "clSilver";
    struct Case {
        const char* section;
        bool configured;
        const char* cart;
        const char* caption;
        bool function;
        int type;
        int id;
        int deck;
        const char* bg;
        const char* fg;
        const char* fileName;
        bool warned;
    };
    // B9604 has no section: the button is not configured, yet it still receives the blank caption,
    // the default deck and the default colours. A missing PlayChannel, as in B0102, takes the
    // default without a warning; a value outside the decks takes it with one.
    const Case cases[] = {
        {"B0100", true, "AB12", "Morning", false, 0, 0, 1, "clRed", "$00FFFFFF", "extra.txt", false},
        {"B0101", true, "Station_ID", "<Blank>", true, 0, 0, 2, "clSilver", "clWindowText", "", false},
        {"B0102", true, "Rain", "<Blank>", true, 1, 17, 2, "clSilver", "clWindowText", "", false},
        {"B0103", true, "XY99", "<Blank>", false, 0, 0, 2, "clSilver", "clWindowText", "", true},
        {"B0104", true, "XY98", "<Blank>", false, 0, 0, 2, "clSilver", "clWindowText", "", true},
        {"B9604", false, "", "<Blank>", false, 0, 0, 2, "clSilver", "clWindowText", "", false},
    };
    for (const Case& c : cases) {
        TTarn_cxHotButton b(100);
        // Set to 0 first, so the default deck 2 must come from readHotButton and not from an
        // earlier value.
        b.hbPlayChannel = 0;
        QString warning;
        readHotButton(ini, c.section, b, d, &warning);
        EXPECT_EQ(b.hbConfigured, c.configured) << c.section;
        EXPECT_EQ(b.hbCartNo, c.cart) << c.section;
        EXPECT_EQ(b.text(), c.caption) << c.section;
        EXPECT_EQ(b.hbIsFunction, c.function) << c.section;
        EXPECT_EQ(b.hbActionType, c.type) << c.section;
        EXPECT_EQ(b.hbActionID, c.id) << c.section;
        EXPECT_EQ(b.hbPlayChannel, c.deck) << c.section;
        EXPECT_EQ(b.backColorText(), c.bg) << c.section;
        EXPECT_EQ(b.textColorText(), c.fg) << c.section;
        EXPECT_EQ(b.hbFileName, c.fileName) << c.section;
        EXPECT_EQ(!warning.isEmpty(), c.warned) << c.section;
    }
    TTarn_cxHotButton b(100);
    // The warning pointer may be null; the read then does the same work and reports nothing.
    readHotButton(ini, "B0103", b, d, nullptr);
    QString warning;
    readHotButton(ini, "B0103", b, d, &warning);
    // The text names the button by its id, 100, and not by the section B0103 it was read from.
    EXPECT_EQ(warning, "Button 100: PlayChannel 5 is not a deck, deck 2 used.");
    EXPECT_EQ(b.backColor(), QColor(0xC0, 0xC0, 0xC0));
}

TEST(HotButtonSection, WrittenInKeyOrderAndErasedWhenCleared) {
    onAirApp();
    IniRig rig;
    // B0205 exists beforehand so that clearing has something to erase, and [Other] shows that
    // foreign sections survive.
    rig.write("[Other]\r\nKey=1\r\n[B0205]\r\nCartNo=OLD1\r\n");
    {
        // The writing object lives in this inner block alone, so it is gone before the raw bytes
        // are compared.
        settings::TpvIniFile ini(rig.path());
        TTarn_cxHotButton b(200);
        b.hbConfigured = true;
        b.hbCartNo = "AB12";
        b.setText("News Open");
        b.hbPlayChannel = 1;
        b.setColors("clLime", "clBlack");
        EXPECT_EQ(writeHotButton(ini, "B0200", b), "Button 200 updated. (News Open)");
        // A button that is not configured means "clear": writeHotButton removes its section and
        // does not write an empty one.
        TTarn_cxHotButton cleared(205);
        EXPECT_EQ(writeHotButton(ini, "B0205", cleared), "Button 205 cleared.");
    }
    const QByteArray text = rig.read();
    // Compared as one run of bytes, so the order of the keys counts as well as their values.
    EXPECT_TRUE(
        text.contains("[B0200]\r\nCartNo=AB12\r\nIsFunction=False\r\nCaption=News Open\r\nBGColor=clLime\r\n"
                      "FGColor=clBlack\r\nPlayChannel=1\r\nActionType=0\r\nActionID=0\r\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("FileName")); // only when not empty
    EXPECT_FALSE(text.contains("B0205"));
    EXPECT_TRUE(text.contains("[Other]\r\nKey=1")); // the other sections stay
    // Read back: the same button.
    settings::TpvIniFile ini(rig.path());
    // A fresh button with the same id, so what it holds afterwards came from the file.
    TTarn_cxHotButton back(200);
    readHotButton(ini, "B0200", back, THotButtonDefaults{});
    EXPECT_TRUE(back.hbConfigured);
    EXPECT_EQ(back.hbCartNo, "AB12");
    EXPECT_EQ(back.text(), "News Open");
    EXPECT_EQ(back.hbPlayChannel, 1);
    EXPECT_EQ(back.backColorText(), "clLime");
}

TEST(HotButtonIds, PlaceFromTheId) {
    struct Case {
        int page, row, column, id;
    };
    // The ids follow page * 1000 + (row + 1) * 100 + column: page 1, row 2, column 3 gives 1000 +
    // 300 + 3 = 1303. Rows are stored from 1 in the id, so 1303 has to give row 2 again, whatever
    // its page.
    for (const Case& c : {Case{0, 0, 0, 100}, Case{0, 0, 4, 104}, Case{0, 5, 4, 604}, Case{1, 2, 3, 1303},
                          Case{9, 0, 0, 9100}, Case{9, 5, 4, 9604}}) {
        EXPECT_EQ(hotButtonId(c.page, c.row, c.column), c.id);
        EXPECT_EQ(hotButtonRow(c.id), c.row) << c.id;
        EXPECT_EQ(hotButtonColumn(c.id), c.column) << c.id;
    }
}

TEST(HotButtonTexts, IntroAndLengthTexts) {
    struct Intro {
        const char* text;
        int seconds;
        const char* valueLine;
        bool failLine;
    };
    // Seconds alone count: "1:05" gives 5, its minute is dropped. Blanks and tabs around the
    // digits go, and "SPOT" is cut to its first two characters before it fails as a number. A
    // failure returns 0, the same as a real zero, and is told apart by its second log line.
    const Intro intros[] = {
        {":08", 8, "\"08\"", false}, {"15", 15, "\"15\"", false}, {"1:05", 5, "\"05\"", false},
        {" 7", 7, "\"7\"", false},   {"xx", 0, "\"xx\"", true},   {"", 0, "\"\"", true},
        {"SPOT", 0, "\"SP\"", true}, {":5 ", 5, "\"5\"", false},  {"\t12", 12, "\"12\"", false},
    };
    for (const Intro& c : intros) {
        QStringList lines;
        std::vector<int> levels;
        // Lines and levels are collected side by side, so the same index belongs to the same
        // message.
        const int s = fGetIntroTime(QString::fromLatin1(c.text), [&](const QString& l, int level) {
            lines << l;
            levels.push_back(level);
        });
        EXPECT_EQ(s, c.seconds) << c.text;
        ASSERT_GE(lines.size(), 1) << c.text;
        EXPECT_EQ(lines[0], QString("fGetIntroTime : String value ") + c.valueLine + ".") << c.text;
        // The value line is logged at level 3, the failure at level 2.
        EXPECT_EQ(levels[0], 3);
        EXPECT_EQ(lines.size(), c.failLine ? 2 : 1) << c.text;
        if (c.failLine) {
            EXPECT_EQ(lines[1],
                      QString("fGetIntroTime : String ") + c.valueLine + " did not evaluate to a number.");
            EXPECT_EQ(levels[1], 2);
        }
    }
    struct Length {
        const char* text;
        int seconds;
    };
    // "3:25" is 3 * 60 + 25 = 205. Bad text gives -1 and not 0, because "0:00" is a real length of
    // 0. Without a colon, "325" is refused too.
    for (const Length& c : {Length{"3:25", 205}, Length{"325", -1}, Length{"3:2x", -1}, Length{"0:00", 0},
                            Length{"10:05", 605}, Length{":", -1}}) {
        EXPECT_EQ(fMinSecToSeconds(QString::fromLatin1(c.text)), c.seconds) << c.text;
    }
}

// ---- The main window's side

namespace {

// Helpers for the tests that run the main window. Buttons made on the stack are handed to the
// window's methods directly, while quick() reaches the seven buttons the window owns.
class HotButtons : public OnAirWindowTest {
protected:
    QStringList engineCommands() {
        settle();
        return commands();
    }
    // Counts from 1 like the sections B001 and up; the window's own index starts at 0.
    TTarn_cxHotButton& quick(int n) { return *form->QuickButton(n - 1); }
    // Opens the file anew for each call, so a check after a save does not look through an older
    // object.
    settings::TpvIniFile settingsFile() { return settings::TpvIniFile(station.file("Corvane.ini")); }
    // Sends the enter and then the drop, as a real drag does. The drop is sent even when the enter
    // was refused, so the button's handling of unsuitable data is tested as well. The data is
    // freed on return; a button must have taken what it needs by then.
    void drop(TTarn_cxHotButton& b, std::unique_ptr<QMimeData> data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&b, &enter);
        QDropEvent ev(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&b, &ev);
    }
    // Counts the play records for this cart that still wait in the audit thread.
    int pendingPlays(const QString& cart) {
        int n = 0;
        for (const formats::TAdtObject& o : form->AuditThread()->PendingRecords())
            n += o.Rec.Kind == formats::akPlayCart && o.Rec.cartText() == cart ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(HotButtons, EachKindOfButtonRuns) {
    start(omLive);
    // One button serves all the cases; the loop sets its caption, name, kind, type and deck anew
    // each time, so nothing carries over from the case before.
    TTarn_cxHotButton b(104);
    struct Case {
        const char* what;
        const char* caption;
        const char* name;
        bool function;
        int type;
        int deck;
        const char* command; // null: nothing sent
        const char* line;
    };
    // A play is sent as 5P, the cart, then L and the deck: AB12 on deck 1 becomes 5PAB12L1. A name
    // is trimmed first, and a cut such as EF56-03 passes as it is. A function goes out as 5X---
    // and its name, without a deck. Where line is null, the log is not checked.
    const Case cases[] = {
        {"a cart on deck 2", "Play", "AB12", false, 0, 1, "5PAB12L1", "PlayCart AB12."},
        {"blanks around the name", "Play", " CD34 ", false, 0, 2, "5PCD34L2", "PlayCart CD34."},
        {"a cut", "Cut", "EF56-03", false, 0, 0, "5PEF56-03L0", "PlayCart EF56-03."},
        {"three characters", "Short", "AB1", false, 0, 0, nullptr, "Invalid cart number, play ignored."},
        {"an empty name", "Empty", "   ", false, 0, 0, nullptr,
         "Invalid button configuration, execute ignored."},
        {"a function, whatever its deck", "ID", "Station_ID", true, 0, 2, "5X---Station_ID",
         "Ribo Function started."},
        {"a function of another type", "Odd", "Thing", true, 4, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The command list keeps growing, so its length before the run marks where this case's
        // commands start.
        const int before = int(commands().size());
        b.setText(c.caption);
        b.hbCartNo = c.name;
        b.hbIsFunction = c.function;
        b.hbActionType = c.type;
        b.hbPlayChannel = c.deck;
        form->pExecuteHotButton(&b);
        const QStringList sent = engineCommands().mid(before);
        if (c.command) {
            EXPECT_EQ(sent, QStringList{c.command}) << c.what;
        } else {
            EXPECT_TRUE(sent.isEmpty()) << c.what;
        }
        if (c.line) {
            EXPECT_TRUE(appLogged(station, "Button \"" + QString(c.caption) + "\" (104) : " + c.line))
                << c.what;
        }
    }
    // A five-character cart would put the wrong cart on the air: refused with a line.
    b.setText("Long");
    b.hbCartNo = "ABCDE";
    b.hbIsFunction = false;
    // Counted again, because the refusal must add no command to those of the loop above.
    const int before = int(commands().size());
    form->pExecuteHotButton(&b);
    EXPECT_EQ(engineCommands().size(), before);
    EXPECT_TRUE(appLogged(
        station, "Cart \"ABCDE\" is not a four-character cart number, play refused. [pExecuteHotButton]"));
    // The plays took the hot button as their source; no count-down, Next-To-Play unmoved.
    EXPECT_EQ(session().NextToPlay, 2);
    int fromButtons = 0;
    for (const auto& e : form->ActiveCarts().entries())
        fromButtons += e->Source == psBTN ? 1 : 0;
    // AB12, CD34 and EF56-03: the three accepted plays. The function and the refused buttons leave
    // no cart with this source.
    EXPECT_EQ(fromButtons, 3);
    // An accepted play is audited once; the refused AB1 must leave no record.
    EXPECT_EQ(pendingPlays("AB12"), 1);
    EXPECT_EQ(pendingPlays("AB1"), 0);
}

TEST_F(HotButtons, AnActionButtonWhoseActionIsGoneStartsNothing) {
    start(omAutomation);
    TTarn_cxHotButton b(5);
    b.setText("Rain");
    b.hbCartNo = "Rain";
    b.hbIsFunction = true;
    b.hbActionType = 1;
    // No action with this id is set up here, so the lookup has to fail.
    b.hbActionID = 4242;
    const size_t threads = form->ThreadList()->size();
    form->pExecuteHotButton(&b);
    settle();
    EXPECT_EQ(form->ThreadList()->size(), threads);
    // The log line shows the button's stored name, Rain, where it says ID, not the number 4242.
    EXPECT_TRUE(appLogged(station, "Button \"Rain\" (5) : Action ID Rain not found, ignored."))
        << station.appLines().join('\n').toStdString();
}

TEST_F(HotButtons, QuickButtonsLoadFromTheSettingsAndRunOnAClick) {
    // The default deck 2 differs from B001's own deck 1, so the two sources can be told apart.
    // B002 has a deck outside the range, and B003 has no section.
    start(omLive, "",
          "[HotButtonDialog]\r\nDefault_Deck=2\r\n"
          "[B001]\r\nCartNo=AB12\r\nCaption=Promo\r\nPlayChannel=1\r\nBGColor=clYellow\r\n"
          "[B002]\r\nCartNo=CD34\r\nCaption=Bad deck\r\nPlayChannel=9\r\n");
    EXPECT_EQ(form->DefaultHotButtonDeck(), 2);
    EXPECT_TRUE(quick(1).hbConfigured);
    EXPECT_EQ(quick(1).text(), "Promo");
    EXPECT_EQ(quick(1).hbPlayChannel, 1);
    EXPECT_EQ(quick(1).backColor(), QColor(Qt::yellow));
    EXPECT_EQ(quick(2).hbPlayChannel, 2); // outside the decks: the default deck, with a line
    EXPECT_TRUE(appLogged(station, "Button 2: PlayChannel 9 is not a deck, deck 2 used. [pLoadHotButton]"));
    EXPECT_FALSE(quick(3).hbConfigured);
    EXPECT_EQ(quick(3).text(), "<Blank>");
    // A button that is not programmed stands on the default deck as well.
    EXPECT_EQ(quick(3).hbPlayChannel, 2);
    EXPECT_EQ(quick(1).objectName(), "B001");
    quick(1).click();
    // Filtered, so commands sent while starting do not matter, yet one click must give exactly one
    // play.
    EXPECT_EQ(engineCommands().filter("PAB12"), QStringList{"5PAB12L1"});
}

TEST_F(HotButtons, ADefaultDeckOutsideTheDecksIsDeckZero) {
    // Decks run from 0 to 2, so 3 is the first value outside; the fallback is deck 0 and is
    // logged.
    start(omLive, "", "[HotButtonDialog]\r\nDefault_Deck=3\r\n");
    EXPECT_EQ(form->DefaultHotButtonDeck(), 0);
    EXPECT_TRUE(appLogged(station, "HotButtonDialog Default_Deck 3 is not a deck, deck 0 used."));
}

TEST_F(HotButtons, DropsFillAndSaveAQuickButton) {
    start(omLive, "",
          "[HotButtonDialog]\r\nDefault_Deck=1\r\n[B004]\r\nCartNo=Station_ID\r\nIsFunction=True\r\n");
    // Today's log element of record 2 onto B003.
    EXPECT_TRUE(form->B001DragOver(logedit::fLogRowMimeData(logedit::TLogDay::Today, 2).get()));
    // The drop both fills the button and saves it: the checks below read the settings file, with
    // no save call in between.
    drop(quick(3), logedit::fLogRowMimeData(logedit::TLogDay::Today, 2));
    {
        settings::TpvIniFile ini = settingsFile();
        EXPECT_EQ(ini.ReadString("B003", "CartNo", ""), "1001");
        EXPECT_EQ(ini.ReadString("B003", "Caption", ""), "FIRST CART");
        EXPECT_EQ(ini.ReadString("B003", "IsFunction", ""), "False");
        // The log row brings no deck of its own to the button; 1 is the Default_Deck set at the
        // start.
        EXPECT_EQ(ini.ReadInteger("B003", "PlayChannel", -1), 1);
        EXPECT_EQ(ini.ReadString("B003", "BGColor", ""), "clBtnFace");
        EXPECT_EQ(ini.ReadString("B003", "FGColor", ""), "clWindowText");
    }
    EXPECT_TRUE(appLogged(station, "Button 3 updated. (FIRST CART)"));
    // An inventory cart: padded to four characters, the description trimmed.
    formats::TRiboInvRec inv;
    // Two of the cart number's four characters are written, and the button must show the blanks
    // that fill up the rest.
    std::memcpy(inv.CartNo.data(), "Z9", 2);
    // Nine bytes: two blanks, the six letters and a tab; the caption must lose both ends.
    std::memcpy(inv.Desc.data(), "  JINGLE\t", 9);
    drop(quick(5), logedit::fInventoryCartMimeData(inv));
    EXPECT_EQ(quick(5).hbCartNo, "Z9  ");
    EXPECT_EQ(quick(5).text(), "JINGLE");
    // Something else: nothing filled, nothing saved.
    auto other = std::make_unique<QMimeData>();
    // Plain text that looks like a cart number: the kind of data decides, not what it says.
    other->setText("1002");
    EXPECT_FALSE(form->B001DragOver(other.get()));
    drop(quick(6), std::move(other));
    EXPECT_FALSE(quick(6).hbConfigured);
    EXPECT_FALSE(settingsFile().SectionExists("B006"));
    // A function button asks first; No keeps it and its section.
    dialogs.presets.add("This button is now programmed as a FUNCTION.", "No");
    // The preset No answers the question, so neither the button nor its section may change.
    drop(quick(4), logedit::fLogRowMimeData(logedit::TLogDay::Today, 2));
    EXPECT_TRUE(quick(4).hbIsFunction);
    EXPECT_EQ(settingsFile().ReadString("B004", "CartNo", ""), "Station_ID");
    EXPECT_GE(dialogs.askedFor("This button is now programmed as a FUNCTION."), 0);
}

TEST_F(HotButtons, ColourMemoryWithoutTheWall) {
    start(omLive);
    // The order is last background, last text, default text, default background, so the defaults
    // stand the other way round from the last colours.
    form->pSetHotButtonColors("clRed", "clWindowText", "clWindowText", "clBtnFace");
    QString lastBG, lastFG, defFG, defBG;
    form->pGetHotButtonColors(lastBG, lastFG, defFG, defBG);
    EXPECT_EQ(lastBG, "clRed");
    // Reading still gives a colour although the key was not written, because a missing last colour
    // falls back to its default.
    EXPECT_EQ(lastFG, "clWindowText"); // equal to its default: not written
    EXPECT_FALSE(settingsFile().ValueExists("HotButtonDialog", "Last_Btn_FG_Color"));
    EXPECT_EQ(settingsFile().ReadString("HotButtonDialog", "Default_Btn_BG_Color", ""), "clBtnFace");
}

// Follows one window through its states in order; each step relies on the one before, such as the
// count-down of ab12 that must survive two stops before the third one ends it.
TEST_F(HotButtons, CountDownStartedAndStoppedByItsCartOnly) {
    start(omLive);
    form->pStartCountDown(":08", "ab12", 0); // no window yet: nothing
    ASSERT_EQ(form->CountDown(), nullptr);
    form->pOpenCountDown(true);
    admin::Tfrm_dxCntDnClk* w = form->CountDown();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Corvane 2");
    EXPECT_TRUE(w->isVisible());
    form->pStartCountDown(":08", "ab12", 3); // not a deck
    EXPECT_FALSE(w->counting());
    form->pStartCountDown(":08", "ab12", 0);
    EXPECT_TRUE(w->counting());
    EXPECT_EQ(w->secondsLeft(), 8);
    form->pStopCountDown("CD34", 0); // another cart
    EXPECT_TRUE(w->counting());
    form->pStopCountDown("AB12-03", 3); // not a deck
    EXPECT_TRUE(w->counting());
    // The cart is matched without regard to case and without its cut, so AB12-03 stops the
    // count-down of ab12. The deck must be a real one but need not be the one it started on:
    // started on 0, stopped with 1.
    form->pStopCountDown("AB12-03", 1);
    EXPECT_FALSE(w->counting());
    EXPECT_TRUE(w->CartText.isEmpty());
    // An intro that is no number stops a running count-down; an empty one starts nothing.
    form->pStartCountDown("15", "ab12", 2);
    EXPECT_TRUE(w->counting());
    // The running count-down belongs to another cart, yet a start with bad text still ends it.
    form->pStartCountDown("xx", "cd34", 0);
    EXPECT_FALSE(w->counting());
    form->pStartCountDown("", "cd34", 0);
    EXPECT_FALSE(w->counting());
}

TEST_F(HotButtons, TheCountDownComesBackAfterAClose) {
    // Enabled decides whether the window is made at the start, wasVisible whether it is shown, so
    // this pair gives a hidden window that exists.
    start(omLive, "", "[CountDownClock01]\r\nEnabled=True\r\nwasVisible=False\r\n");
    ASSERT_NE(form->CountDown(), nullptr);
    EXPECT_FALSE(form->CountDown()->isVisible());
    // Hidden by hide-when-inactive: Enabled stays on so that it comes back.
    form->CountDown()->setHideWhenInactive(true);
    form->close();
    settle();
    // The window is destroyed before the settings are read, so whatever it saves on its way out is
    // in the file too.
    form.reset();
    settings::TpvIniFile ini = settingsFile();
    EXPECT_TRUE(ini.ReadBool("CountDownClock01", "Enabled", false));
    EXPECT_FALSE(ini.ReadBool("CountDownClock01", "wasVisible", true));
    EXPECT_TRUE(ini.ReadBool("CountDownClock01", "HideInactive", false));
}

TEST_F(HotButtons, TheCountDownMenuItemFollowsTheWindow) {
    start(omLive);
    QAction* item = form->ShowCountdownAction();
    // setChecked changes the item's state without triggering it, so the handler is called by hand,
    // as a click on the menu would do it.
    item->setChecked(true);
    form->mnuShowCountdownTimerClick();
    ASSERT_NE(form->CountDown(), nullptr);
    EXPECT_TRUE(form->CountDown()->isVisible());
    // Unchecking hides the window but does not destroy it, and Enabled is saved as False on close.
    // A window hidden by hide-when-inactive keeps it True, as the test before shows.
    item->setChecked(false);
    form->mnuShowCountdownTimerClick();
    EXPECT_FALSE(form->CountDown()->isVisible());
    form->close();
    settle();
    form.reset();
    settings::TpvIniFile ini = settingsFile();
    EXPECT_FALSE(ini.ReadBool("CountDownClock01", "Enabled", true));
}

TEST_F(HotButtons, TheViewMenuChecksTheCountDownAndTheWallWhenTheyExistAndAreShown) {
    start(omLive);
    QAction* countDown = form->ShowCountdownAction();
    QAction* wall = form->ShowCartWallAction();
    // A stale check is cleared when the menu opens on windows never made.
    countDown->setChecked(true);
    wall->setChecked(true);
    form->mnuViewClick();
    EXPECT_FALSE(countDown->isChecked());
    EXPECT_FALSE(wall->isChecked());

    struct Case {
        const char* what;
        std::function<void()> act;
        bool countDownChecked, wallChecked;
    };
    // The cases run in order on the same two windows, so each starts from the state the last one
    // left. Reordering them changes what they test.
    const Case cases[] = {
        {"made but not shown",
         [&] {
             form->pOpenCountDown(false);
             form->pOpenHotButtonWall(false);
         },
         false, false},
        {"the count-down shown", [&] { form->CountDown()->show(); }, true, false},
        {"both shown", [&] { form->HotButtonWall()->show(); }, true, true},
        {"the count-down closed by its own frame", [&] { form->CountDown()->hide(); }, false, true},
        {"the wall closed by its own frame", [&] { form->HotButtonWall()->hide(); }, false, false},
    };
    for (const Case& c : cases) {
        // Both items are set to the opposite of what is expected, so mnuViewClick has to set each
        // one; an item it left alone would fail.
        countDown->setChecked(!c.countDownChecked);
        wall->setChecked(!c.wallChecked);
        c.act();
        form->mnuViewClick();
        EXPECT_EQ(countDown->isChecked(), c.countDownChecked) << c.what;
        EXPECT_EQ(wall->isChecked(), c.wallChecked) << c.what;
    }
    form->close();
    settle();
}

// ---- The configuration dialog

namespace {

// Puts recorded dialogs in place of real message boxes for the rig's lifetime. The service is a
// plain pointer to a member, so the destructor takes it back before that member goes.
struct CfgRig {
    CfgRig() {
        onAirApp();
        platform::setDialogService(&dialogs);
    }
    ~CfgRig() { platform::setDialogService(nullptr); }
    AskedDialogs dialogs;
    // What the owner of a button hands to the dialog. The last colours differ from the defaults so
    // that tests can tell which were applied, and the actions are out of name order so that
    // sorting shows.
    THotBtnCfgCaller caller() {
        THotBtnCfgCaller c;
        c.captionSuffix = " : 3";
        c.deckNames = {"Playback Deck 1 - Air", "Playback Deck 2 - Aux", "Playback Deck 3 - Aux"};
        c.defaultDeck = 2;
        c.lastBG = "clRed";
        c.lastFG = "clWhite";
        c.defaultBG = "clBtnFace";
        c.defaultFG = "clWindowText";
        c.actions = {{7, "Weather"}, {3, "Rain Delay"}};
        c.mouse = QPoint(300, 40);
        c.left = 375;
        return c;
    }
};

} // namespace

TEST(HotBtnCfg, LayoutByKind) {
    CfgRig rig;
    TfrmHotBtnCfg d;
    EXPECT_EQ(d.windowTitle(), "Configure Button");
    struct Case {
        int kind;
        const char* label;
        bool name;
        int maxLength;
        bool deck;
        bool action;
    };
    for (const Case& c : {Case{hkPlayCart, "Cart No:", true, 4, true, false},
                          Case{hkFunction, "Function Name:", true, 25, false, false},
                          Case{hkAction, "Action Name:", false, 30, false, true}}) {
        // Clicked rather than set, so the switch between kinds runs as it does for a user. The
        // name's length limit follows the kind: 4 for a cart, 25 for a function, 30 for an action.
        d.kindButton(c.kind)->click();
        EXPECT_EQ(d.nameLabel()->text(), c.label);
        EXPECT_EQ(d.nameEdit()->isEnabled(), c.name) << c.label;
        EXPECT_EQ(d.nameEdit()->maxLength(), c.maxLength) << c.label;
        EXPECT_EQ(d.deckBox()->isEnabled(), c.deck) << c.label;
        EXPECT_EQ(d.actionBox()->isEnabled(), c.action) << c.label;
    }
    // Actions listed by name; choosing one while the kind is an action fills the name.
    d.setActions({{7, "Weather"}, {3, "Rain Delay"}});
    // Rain Delay sorts ahead of Weather, so entry 0 carries id 3 and entry 1 id 7. The id travels
    // as item data, since the position says nothing about it.
    EXPECT_EQ(d.actionBox()->itemData(0).toInt(), 3);
    d.actionBox()->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is sent by hand.
    emit d.actionBox()->activated(1);
    EXPECT_EQ(d.nameEdit()->text(), "Weather");
    EXPECT_EQ(d.actionId(), 7);
    d.show();
    EXPECT_EQ(d.findChild<QWidget*>("btnSetDefaultColors")->property("helpContext").toInt(), 25211);
    EXPECT_EQ(d.findChild<QWidget*>("rgActionType")->property("helpContext").toInt(), 25102);
    EXPECT_EQ(d.button("Use Last Colors")->toolTip(), "Apply last-used colors");
    d.hide();
}

TEST(HotBtnCfg, ChecksWhenClosingWithOK) {
    CfgRig rig;
    struct Case {
        const char* what;
        int kind;
        const char* name;
        const char* caption;
        bool chooseAction;
        const char* refusal; // null: closes
    };
    // One problem is reported at a time: "ab" with an empty caption is refused for its cart
    // number, not its label. Names and captions made of blanks count as empty.
    const Case cases[] = {
        {"a cart of three characters", hkPlayCart, "ab1", "Promo", false, "The cart number is invalid."},
        {"a cart of four", hkPlayCart, "ab12", "Promo", false, nullptr},
        {"the kind's own check first", hkPlayCart, "ab", "", false, "The cart number is invalid."},
        {"no function name", hkFunction, "  ", "ID", false, "You must enter a valid function name."},
        {"a function", hkFunction, "Station_ID", "ID", false, nullptr},
        {"no action chosen", hkAction, "", "Rain", false, "You must select an Action."},
        {"an action", hkAction, "", "Rain", true, nullptr},
        {"no caption", hkFunction, "Station_ID", " \t", false, "You must enter a button label."},
    };
    for (const Case& c : cases) {
        TfrmHotBtnCfg d;
        d.setActions({{3, "Rain Delay"}});
        d.setKind(c.kind);
        d.nameEdit()->setText(c.name);
        d.captionEdit()->setText(c.caption);
        if (c.chooseAction)
            d.selectAction(3, "Rain Delay");
        // Emptied for each case, so the count of one question below belongs to this refusal.
        rig.dialogs.questions.clear();
        // A refused accept must leave the result alone; from 0, it can be told from Accepted.
        d.setResult(0);
        d.accept();
        if (c.refusal) {
            EXPECT_EQ(d.result(), 0) << c.what;
            ASSERT_EQ(rig.dialogs.questions.size(), 1u) << c.what;
            EXPECT_EQ(rig.dialogs.questions[0].message, c.refusal) << c.what;
        } else {
            EXPECT_EQ(d.result(), int(QDialog::Accepted)) << c.what;
            EXPECT_TRUE(rig.dialogs.questions.empty()) << c.what;
        }
    }
}

TEST(HotBtnCfg, TheCallersSequence) {
    CfgRig rig;
    // Builds the function that stands in for running the dialog modally: it fills the dialog as a
    // user would, then returns how it was closed. The fill function is copied into it, so the
    // temporary lambdas passed in may go.
    auto answer = [](std::function<void(TfrmHotBtnCfg&)> fill, int result = QDialog::Accepted) {
        return [fill, result](TfrmHotBtnCfg& d) {
            fill(d);
            return result;
        };
    };
    // A play button of ab12: stored upper case on the chosen deck, colours handed back.
    TTarn_cxHotButton b(3);
    THotBtnCfgCaller c = rig.caller();
    QString title;
    ASSERT_TRUE(fConfigureHotButton(b, c, answer([&](TfrmHotBtnCfg& d) {
                                        title = d.windowTitle();
                                        EXPECT_EQ(d.kind(), hkPlayCart);
                                        EXPECT_EQ(d.deckBox()->count(), 3);
                                        EXPECT_EQ(d.pos().y(), 40); // 40 from the top: the top is 40
                                        EXPECT_EQ(d.pos().x(), 375);
                                        d.nameEdit()->setText("ab12");
                                        d.captionEdit()->setText("Promo");
                                        d.deckBox()->setCurrentIndex(1);
                                        // Takes the caller's last colours, so clRed must end up on
                                        // the button and also come back in the caller's record.
                                        d.button("Use Last Colors")->click();
                                    })));
    EXPECT_EQ(title, "Configure Button : 3");
    EXPECT_TRUE(b.hbConfigured);
    EXPECT_EQ(b.hbCartNo, "AB12");
    EXPECT_FALSE(b.hbIsFunction);
    EXPECT_EQ(b.hbPlayChannel, 1);
    EXPECT_EQ(b.text(), "Promo");
    EXPECT_EQ(b.backColorText(), "clRed");
    EXPECT_EQ(c.lastBG, "clRed");

    // A function button keeps its deck through the disabled selector.
    TTarn_cxHotButton f(4);
    f.hbIsFunction = true;
    f.hbCartNo = "Station_ID";
    f.setText("ID");
    // A deck unlike the default fonts of this value: the selector is disabled for a function, but
    // it still shows 2 and hands it back on OK.
    f.hbPlayChannel = 2;
    ASSERT_TRUE(fConfigureHotButton(f, c, answer([](TfrmHotBtnCfg& d) {
                                        EXPECT_EQ(d.kind(), hkFunction);
                                        EXPECT_FALSE(d.deckBox()->isEnabled());
                                        EXPECT_EQ(d.deckBox()->currentIndex(), 2);
                                    })));
    EXPECT_EQ(f.hbPlayChannel, 2);
    EXPECT_TRUE(f.hbIsFunction);
    EXPECT_EQ(f.hbActionType, 0);

    // An action renamed since: no action chosen.
    TTarn_cxHotButton a(5);
    a.hbIsFunction = true;
    a.hbActionType = 1;
    // Id 7 is in the caller's list under the name Weather. With Old Weather stored, the dialog
    // must choose no action, -1; once the names agree, it chooses 7. Id and name both have to fit.
    a.hbActionID = 7;
    a.hbCartNo = "Old Weather";
    fConfigureHotButton(a, c,
                        answer([](TfrmHotBtnCfg& d) { EXPECT_EQ(d.actionId(), -1); }, QDialog::Rejected));
    a.hbCartNo = "Weather";
    ASSERT_TRUE(fConfigureHotButton(a, c, answer([](TfrmHotBtnCfg& d) { EXPECT_EQ(d.actionId(), 7); })));
    EXPECT_EQ(a.hbActionID, 7);
    EXPECT_EQ(a.hbActionType, 1);

    // Clear then Apply: unprogrammed on the default deck; Clear then Cancel: unchanged.
    ASSERT_TRUE(fConfigureHotButton(b, c, answer([](TfrmHotBtnCfg& d) {
                                        // Clear wins over what is typed afterwards: b held AB12 on
                                        // deck 1 and ends unprogrammed on the caller's default
                                        // deck 2.
                                        d.button("Cl&ear")->click();
                                        d.nameEdit()->setText("XY"); // typed after clearing: no check
                                    })));
    EXPECT_FALSE(b.hbConfigured);
    EXPECT_EQ(b.text(), "<Blank>");
    EXPECT_EQ(b.hbPlayChannel, 2);
    // Programmed again by hand, so that Clear followed by Cancel has something to lose.
    b.hbConfigured = true;
    b.setText("Kept");
    EXPECT_FALSE(fConfigureHotButton(
        b, c, answer([](TfrmHotBtnCfg& d) { d.button("Cl&ear")->click(); }, QDialog::Rejected)));
    EXPECT_TRUE(b.hbConfigured);
    EXPECT_EQ(b.text(), "Kept");
}

TEST(HotBtnCfg, TopByTheMousesHeight) {
    struct Case {
        int mouseY, dialogHeight, monitorHeight, top;
    };
    // Up to 50 the top is the mouse's height; beyond that it is 50 less, so 51 gives 1 and 500
    // gives 450. Near the bottom, 680 gives 630, and 630 + 400 = 1030 still passes. One more would
    // end at 1031, and the top becomes 1080 - 400 - 30 = 650.
    for (const Case& c :
         {Case{40, 400, 1080, 40}, Case{50, 400, 1080, 50}, Case{51, 400, 1080, 1}, Case{500, 400, 1080, 450},
          Case{1000, 400, 1080, 1080 - 400 - 30}, Case{680, 400, 1080, 630}, Case{681, 400, 1080, 650}}) {
        EXPECT_EQ(fHotBtnCfgTop(c.mouseY, c.dialogHeight, c.monitorHeight), c.top) << c.mouseY;
    }
}

TEST_F(HotButtons, AQuickButtonConfiguredOnARightButtonRelease) {
    start(omLive, "", "[HotButtonDialog]\r\nDefault_Deck=1\r\n");
    // Replaces the modal run, so the test fills the dialog itself and no window waits for input.
    form->runHotBtnCfg = [](TfrmHotBtnCfg& d) {
        EXPECT_EQ(d.windowTitle(), "Configure Button : 2");
        EXPECT_EQ(d.deckBox()->currentIndex(), 1); // an unprogrammed button plays on the default deck
        d.kindButton(hkFunction)->click();
        d.nameEdit()->setText("Station_ID");
        d.captionEdit()->setText("ID");
        d.backPicker()->setColorText("clYellow");
        // Makes the yellow just picked the default background. That is why the chosen colour
        // equals the default when the last colours are about to be saved.
        d.button("Set Default Colors")->click();
        return int(QDialog::Accepted);
    };
    // On a release the button that changed is the right one, while the set of buttons still held
    // is empty; hence RightButton followed by NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&quick(2), &release);
    settings::TpvIniFile ini = settingsFile();
    EXPECT_EQ(ini.ReadString("B002", "CartNo", ""), "Station_ID");
    EXPECT_EQ(ini.ReadString("B002", "IsFunction", ""), "True");
    EXPECT_EQ(ini.ReadString("B002", "BGColor", ""), "clYellow");
    EXPECT_EQ(ini.ReadString("HotButtonDialog", "Default_Btn_BG_Color", ""), "clYellow");
    // The chosen colours equal the new defaults: no last colours written.
    EXPECT_FALSE(ini.ValueExists("HotButtonDialog", "Last_Btn_BG_Color"));
    // The new setup works at once, without the settings being loaded again.
    quick(2).click();
    EXPECT_TRUE(engineCommands().contains("5X---Station_ID"));
}

TEST_F(HotButtons, AQuickButtonsContextMenuNeverOpens) {
    start(omLive);
    int configured = 0;
    form->runHotBtnCfg = [&](TfrmHotBtnCfg&) {
        ++configured;
        return int(QDialog::Rejected);
    };
    // A request that got past the button would go on to the left notebook's dock and the window,
    // which opens its own menu of bars and docks there; the filter counts (and eats) it.
    struct Reached : QObject {
        int count = 0;
        // Returning true stops a context menu event here, so the window's own menu cannot open and
        // block the test. Other events pass through.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::ContextMenu)
                return false;
            ++count;
            return true;
        }
    } reached;
    auto* dock = form->findChild<QDockWidget*>(QStringLiteral("NBLeftDock"));
    ASSERT_NE(dock, nullptr);
    // Without this the filter would prove nothing: an ignored event climbs from the button through
    // its parents, so the dock has to be one of them.
    ASSERT_TRUE(dock->isAncestorOf(&quick(3)));
    dock->installEventFilter(&reached);
    form->installEventFilter(&reached);
    // The request can come from the mouse or from the menu key, and the button has to take both.
    for (QContextMenuEvent::Reason reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        QContextMenuEvent ev(reason, QPoint(5, 5), quick(3).mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&quick(3), &ev);
        // An accepted event is not passed on to the parent widget.
        EXPECT_TRUE(ev.isAccepted()) << int(reason);
    }
    EXPECT_EQ(reached.count, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(configured, 0) << "only the right button's release configures";
    form->removeEventFilter(&reached);
    dock->removeEventFilter(&reached);
}

// ---- The wall on real files

namespace {

// The wall alone, without a main window, on files in a temporary folder. What the main window
// would supply, such as the handlers and the default deck, is set by the tests.
class Wall : public ::testing::Test {
protected:
    void SetUp() override {
        onAirApp();
        // Set before the wall is made, because its constructor takes the default button file from
        // this folder and already leaves a bar settings file there.
        qputenv("CORVANE_HOME", dir.path().toLocal8Bit());
        platform::setDialogService(&dialogs);
        // One monitor of fixed size, so that positions do not depend on the machine running the
        // tests.
        ui::setMonitorProvider([] { return QList<ui::MonitorInfo>{{QRect(0, 0, 1920, 1080), true}}; });
        wall = std::make_unique<Tfrm_cvHotBtns>();
    }
    void TearDown() override {
        // The wall goes first, while the dialogs, the monitors and the folder it may still use are
        // in place.
        wall.reset();
        ui::setMonitorProvider(nullptr);
        platform::setDialogService(nullptr);
        qunsetenv("CORVANE_HOME");
    }
    QString file(const QString& name) const { return dir.path() + '/' + name; }
    void write(const QString& name, const QByteArray& text) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The section a button file must have to be loaded; buttons without it are not enough.
    static QByteArray marker() { return "[tarnTools Button Configuration File]\r\nFileVersion=1\r\n"; }

    QTemporaryDir dir;
    AskedDialogs dialogs;
    std::unique_ptr<Tfrm_cvHotBtns> wall;
};

} // namespace

TEST_F(Wall, CreatedInItsFirstState) {
    EXPECT_EQ(wall->windowTitle(), "Corvane Hot Buttons");
    EXPECT_EQ(wall->size(), QSize(385, 448));
    EXPECT_EQ(wall->pages()->count(), 10);
    EXPECT_EQ(wall->pages()->tabText(9), "Page 10");
    EXPECT_EQ(wall->buttonFile(), file("cvHotButtons.btn"));
    EXPECT_EQ(wall->button(9604)->text(), "<Blank>");
    EXPECT_EQ(wall->deckBox()->count(), 3);
    EXPECT_EQ(wall->deckBox()->itemText(0), "Deck 1 - Air");
    EXPECT_TRUE(QFile::exists(file("cvBtnDefBarSettings.dat")));
    wall->pSetCaptionBase("Corvane 2", true);
    EXPECT_EQ(wall->windowTitle(), "Corvane 2 Cart Wall : cvHotButtons");
    struct Size {
        const char* text;
        int buttons, tabs;
    };
    // Buttons and tabs have separate size lists: "18 Points" is known for buttons but gives the
    // tabs 8, and "Largest" is 20 for buttons and 18 for tabs. An unknown text such as "16 Points"
    // falls back to 8 in both.
    for (const Size& s : {Size{"Default", 8, 8}, Size{"10 Points", 10, 10}, Size{"18 Points", 18, 8},
                          Size{"Largest", 20, 18}, Size{"16 Points", 8, 8}}) {
        EXPECT_EQ(Tfrm_cvHotBtns::buttonPoints(s.text), s.buttons) << s.text;
        EXPECT_EQ(Tfrm_cvHotBtns::tabPoints(s.text), s.tabs) << s.text;
    }
}

TEST_F(Wall, LoadingFiles) {
    struct Case {
        const char* what;
        QByteArray text;
        bool loads;
    };
    const Case cases[] = {
        {"no marker, though buttons", "[B0100]\r\nCartNo=AB12\r\n", false},
        {"the marker only", marker(), true},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for both cases, so only its content decides whether it loads.
        write("w.btn", c.text);
        EXPECT_EQ(wall->fLoadButtonFile(file("w.btn")), c.loads) << c.what;
    }
    EXPECT_FALSE(wall->fLoadButtonFile(file("missing.btn")));
    EXPECT_EQ(wall->buttonFile(), file("w.btn")); // a refused file changes nothing
    // A full file, hand-edited with a deck that does not exist.
    write("full.btn", marker() +
                          "[Button Dialog Properties]\r\nBtnFontSize=16 Points\r\nTabFontSize=Largest\r\n"
                          "BtnFontBold=yes\r\nDefault_Deck=1\r\n[Pages]\r\nP00=Morning\r\nP09=Spots\r\n"
                          "[B0100]\r\nCartNo=AB12\r\nCaption=Promo\r\nPlayChannel=2\r\n"
                          "[B9604]\r\nCartNo=CD34\r\nPlayChannel=7\r\n");
    ASSERT_TRUE(wall->fLoadButtonFile(file("full.btn")));
    EXPECT_EQ(wall->pages()->tabText(0), "Morning");
    EXPECT_EQ(wall->pages()->tabText(1), "Page 2");
    EXPECT_EQ(wall->pages()->tabText(9), "Spots");
    // The file says "16 Points", which is not one of the sizes, so the box shows Default.
    EXPECT_EQ(wall->buttonSizeBox()->currentText(), "Default");
    EXPECT_EQ(wall->tabSizeBox()->currentText(), "Largest");
    EXPECT_EQ(wall->pages()->tabBar()->font().pointSize(), 18);
    EXPECT_TRUE(wall->button(100)->font().bold());
    EXPECT_EQ(wall->defaultDeck(), 1);
    EXPECT_EQ(wall->button(100)->hbPlayChannel, 2);
    EXPECT_EQ(wall->button(9604)->hbPlayChannel, 1); // outside the decks: the default deck
    EXPECT_EQ(wall->button(101)->text(), "<Blank>");
    EXPECT_EQ(wall->button(101)->hbPlayChannel, 1);
    EXPECT_EQ(wall->button(101)->backColorText(), "clBtnFace");
    EXPECT_EQ(wall->recentFiles().first(), file("full.btn"));
    // The file's own default deck wins over the main window's.
    wall->pSetDefaultDeck(2);
    EXPECT_EQ(wall->defaultDeck(), 1);
    // Without it in the file, the unprogrammed buttons, and only those, move.
    write("plain.btn", marker() + "[B0100]\r\nCartNo=AB12\r\nPlayChannel=0\r\n");
    ASSERT_TRUE(wall->fLoadButtonFile(file("plain.btn")));
    // This file names no default deck, so the one from outside is taken. Button 100 is programmed
    // and keeps its deck 0; button 101 is not and moves to 2.
    wall->pSetDefaultDeck(2);
    EXPECT_EQ(wall->defaultDeck(), 2);
    EXPECT_EQ(wall->button(100)->hbPlayChannel, 0);
    EXPECT_EQ(wall->button(101)->hbPlayChannel, 2);
    EXPECT_EQ(wall->deckBox()->currentIndex(), 2);
    EXPECT_FALSE(read("plain.btn").contains("Default_Deck")); // set from outside: nothing written
}

TEST_F(Wall, ButtonsWrittenAtOnceAndCleared) {
    write("w.btn", marker());
    ASSERT_TRUE(wall->fLoadButtonFile(file("w.btn")));
    // Id 1302 is page 1, row 2, column 2, all counted from 0, and its section is B1302.
    TTarn_cxHotButton* b = wall->button(1302);
    b->hbConfigured = true;
    b->hbCartNo = "AB12";
    b->setText("Promo");
    wall->pWriteButton(b);
    EXPECT_TRUE(read("w.btn").contains("[B1302]\r\nCartNo=AB12\r\n"));
    // Writing a button that is no longer configured erases its section; there is no separate call
    // for clearing.
    b->hbConfigured = false;
    wall->pWriteButton(b);
    EXPECT_FALSE(read("w.btn").contains("B1302"));
    // Loaded again, so the cleared state is shown to come from the file and not just from the
    // button in memory.
    ASSERT_TRUE(wall->fLoadButtonFile(file("w.btn")));
    EXPECT_FALSE(wall->button(1302)->hbConfigured);
    // The page index counts from 0 and is the number in the key: 3 writes P03, the tab that is
    // Page 4 by default.
    wall->renamePage(3, "News");
    EXPECT_TRUE(read("w.btn").contains("P03=News"));
    // A file without its marker gets it back on the first write.
    write("w.btn", "");
    wall->pWriteFileValue("BtnFontBold", "True");
    EXPECT_TRUE(read("w.btn").contains("[tarnTools Button Configuration File]"));
}

TEST_F(Wall, SaveAsAndNewLoseNothing) {
    write("w.btn", marker() + "[B0100]\r\nCartNo=AB12\r\nCaption=Promo\r\n");
    ASSERT_TRUE(wall->fLoadButtonFile(file("w.btn")));
    // Over an existing file: replaced whole, none of its old sections kept.
    write("other.btn", marker() + "[B0200]\r\nCartNo=OLD1\r\n");
    ASSERT_TRUE(wall->pSaveButtonFileAs(file("other.btn")));
    const QByteArray saved = read("other.btn");
    // IsFunction was not in the source file. Saving under a new name writes the full set of keys
    // from the buttons in memory, it does not copy the old text.
    EXPECT_TRUE(saved.contains("[B0100]\r\nCartNo=AB12\r\nIsFunction=False\r\nCaption=Promo\r\n"));
    EXPECT_FALSE(saved.contains("OLD1"));
    // The default deck and the page names are written out too, even where the source file left
    // them to their defaults.
    EXPECT_TRUE(saved.contains("Default_Deck=0"));
    EXPECT_TRUE(saved.contains("P09=Page 10"));
    EXPECT_EQ(wall->buttonFile(), file("other.btn"));
    // A target that cannot be written (a folder): both files and the current file stay.
    QDir(dir.path()).mkdir("folder.btn");
    // A folder already has this name, so the file cannot be put there, whatever rights the user
    // has.
    EXPECT_FALSE(wall->pSaveButtonFileAs(file("folder.btn")));
    EXPECT_EQ(wall->buttonFile(), file("other.btn"));
    EXPECT_EQ(read("other.btn"), saved);
    EXPECT_FALSE(dialogs.questions.empty());
    EXPECT_TRUE(QFileInfo(file("folder.btn")).isDir());
    // New: the forbidden characters dropped; an existing name asks, No keeps it.
    ASSERT_TRUE(wall->pCreateButtonFile("Morning*Show|1"));
    EXPECT_EQ(wall->buttonFile(), file("MorningShow1.btn"));
    EXPECT_EQ(read("MorningShow1.btn"),
              marker() +
                  "[Button Dialog Properties]\r\nBtnFontName=MS Sans Serif\r\nBtnFontSize=Default\r\n"
                  "BtnFontBold=False\r\nTabFontSize=Default\r\nTabFontBold=False\r\nDefault_Deck=0\r\n");
    // Given a button to lose, so the No below can be seen to keep the content.
    write("MorningShow1.btn", marker() + "[B0100]\r\nCartNo=KEEP\r\n");
    dialogs.presets.add("The file", "No");
    EXPECT_FALSE(wall->pCreateButtonFile("MorningShow1"));
    EXPECT_TRUE(read("MorningShow1.btn").contains("KEEP"));
    EXPECT_GE(dialogs.askedFor("The file\r\n" + file("MorningShow1.btn") + "\r\nalready exists. Overwrite?"),
              0);
}

TEST_F(Wall, RecentFilesAndSettingsKeys) {
    for (int i = 0; i < 12; ++i)
        wall->pAddRecentFile(QString("/x/%1.btn").arg(i));
    // Twelve added, ten kept, newest first: 11 down to 2, with 0 and 1 dropped off the end.
    EXPECT_EQ(wall->recentFiles().size(), 10);
    EXPECT_EQ(wall->recentFiles().first(), "/x/11.btn");
    // A file already in the list moves to the front and is not entered twice.
    wall->pAddRecentFile("/x/5.btn");
    EXPECT_EQ(wall->recentFiles().first(), "/x/5.btn");
    EXPECT_EQ(wall->recentFiles().count("/x/5.btn"), 1);
    // Left 0: 10 pixels left of the main window's right edge, whatever the stored monitor.
    write("Corvane.ini",
          "[HotButtonDialog]\r\nMonitorNum=4\r\nLeft=0\r\nTop=30\r\nWidth=400\r\nHeight=500\r\n"
          "ButtonFile=/x/a.btn\r\nLast_Btn_BG_Color=clRed\r\n"
          "[HotButtonMRU]\r\nCount=2\r\nMRU01=/x/a.btn\r\nMRU02=/x/b.btn\r\n");
    wall->pLoadWallSettings(file("Corvane.ini"), "HotButtonDialog", 0, 1500, 60, "HotButtonMRU");
    EXPECT_EQ(wall->size(), QSize(400, 500));
    // Left=0 is not used as a position: the place is 1500, the right edge passed in, less the
    // wall's frame width and 10. The stored Top of 30 is used as it stands, not the 60 passed in.
    EXPECT_EQ(wall->rememberedPlace(), QPoint(1500 - wall->frameGeometry().width() - 10, 30));
    EXPECT_EQ(wall->buttonFile(), "/x/a.btn");
    EXPECT_EQ(wall->lastBG, "clRed");
    EXPECT_EQ(wall->recentFiles(), QStringList({"/x/a.btn", "/x/b.btn"}));
    // Saved to a different file, so the keys found there were written now and not left over from
    // the one loaded.
    wall->pSaveWallSettings(file("Out.ini"), "HotButtonDialog", true, "HotButtonMRU");
    settings::TpvIniFile out(file("Out.ini"));
    EXPECT_EQ(out.ReadInteger("HotButtonDialog", "Top", -1), 30);
    EXPECT_EQ(out.ReadString("HotButtonDialog", "Last_Btn_BG_Color", ""), "clRed");
    EXPECT_EQ(out.ReadInteger("HotButtonMRU", "Count", -1), 2);
    EXPECT_EQ(out.ReadString("HotButtonMRU", "MRU02", ""), "/x/b.btn");
    EXPECT_TRUE(QFile::exists(file("cvBtnBarSettings.dat")));
}

TEST_F(Wall, ClicksDropsAndTheButtonsPlace) {
    write("w.btn", marker() + "[B0101]\r\nCartNo=Station_ID\r\nIsFunction=True\r\n");
    ASSERT_TRUE(wall->fLoadButtonFile(file("w.btn")));
    wall->buttonClick(wall->button(100)); // no handler: the warning
    EXPECT_GE(dialogs.askedFor("Hot button execution event handler not assigned!"), 0);
    std::vector<int> executed;
    // Collects the ids in the order they are run, so a click that ran twice would show as well.
    wall->OnHotButtonExecute = [&](Tfrm_cvHotBtns*, TTarn_cxHotButton* b) { executed.push_back(b->hbBtnID); };
    wall->button(604)->click();
    EXPECT_EQ(executed, std::vector<int>{604});
    int filled = 0;
    // Plays the main window's part: it fills the button and returns true, which tells the wall to
    // write it. It sets no deck, so the one saved must come from the wall.
    wall->OnDropLogItem = [&](TTarn_cxHotButton*, const QMimeData*, TTarn_cxHotButton* b) {
        ++filled;
        b->hbCartNo = "ZZ99";
        b->hbIsFunction = false;
        b->hbConfigured = true;
        return true;
    };
    // A function button answered No: untouched, file untouched.
    dialogs.presets.add("This button is now programmed as a FUNCTION.", "No");
    const QByteArray before = read("w.btn");
    QMimeData data;
    wall->buttonDrop(wall->button(101), &data);
    // The question is asked before the handler is called, so after No the handler has not run at
    // all.
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(read("w.btn"), before);
    wall->pSetDefaultDeck(2);
    wall->buttonDrop(wall->button(102), &data);
    EXPECT_EQ(filled, 1);
    EXPECT_TRUE(read("w.btn").contains("[B0102]\r\nCartNo=ZZ99\r\nIsFunction=False\r\nCaption=<Blank>\r\n"));
    // The deck is the default set just above, given to the button by the wall.
    EXPECT_TRUE(read("w.btn").contains("PlayChannel=2"));
    // The place of button 9604: left 4·(w+2)+5, top 5·(h+2)+5.
    wall->resize(600, 900);
    wall->show();
    // The last page is brought to the front, then the wait gives its layout time to settle before
    // the page is measured.
    wall->pages()->setCurrentIndex(9);
    waitUntil([&] { return wall->pages()->widget(9)->width() > 300; }, 2000);
    QWidget* page = wall->pages()->widget(9);
    // 18 is two margins of 5 and four gaps of 2; 20 is two margins and five gaps. A page 590 wide
    // gives (590 - 18) / 5 = 114 per button, and the fifth column starts at 4 * 116 + 5 = 469.
    const int w = (page->width() - 18) / 5, h = (page->height() - 20) / 6;

    ASSERT_GE(w, 50);
    ASSERT_GE(h, 25);
    EXPECT_EQ(wall->button(9604)->geometry(), QRect(4 * (w + 2) + 5, 5 * (h + 2) + 5, w, h));
    wall->hide();
}

TEST_F(HotButtons, TheWallOpensFromTheMenuAndComesBack) {
    start(omLive, "", "[HotButtonDialog]\r\nDefault_Deck=1\r\n");
    // The file is put in the station folder before the wall is made, since the wall loads it when
    // it opens.
    QFile btn(station.file("cvHotButtons.btn"));
    ASSERT_TRUE(btn.open(QIODevice::WriteOnly));
    btn.write("[tarnTools Button Configuration "
              "File]\r\nFileVersion=1\r\n[B0100]\r\nCartNo=AB12\r\nPlayChannel=2\r\n");
    // Closed here so that the text is on disk before the wall reads it.
    btn.close();
    form->ShowCartWallAction()->setChecked(true);
    form->mnuShowHotBtnsClick();
    Tfrm_cvHotBtns* wall = form->HotButtonWall();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->windowTitle(), "Corvane 2 Cart Wall : cvHotButtons");
    // The main window's deck names replace the wall's own "Deck 2" texts.
    EXPECT_EQ(wall->deckBox()->itemText(1), "Playback Deck 2 - Aux");
    // The file has no default deck, so the main window's 1 applies to this unprogrammed button.
    EXPECT_EQ(wall->button(101)->hbPlayChannel, 1);
    // The click passes from the wall through its handler to the main window, which sends the play
    // to the engine.
    wall->button(100)->click();
    EXPECT_TRUE(engineCommands().contains("5PAB12L2"));
    // A log row dropped on a wall button fills it and the wall writes it on its default deck.
    auto data = logedit::fLogRowMimeData(logedit::TLogDay::Today, 3);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The drop takes the whole chain: the main window's handler fills the button from log record
    // 3, then the wall saves it in its own file, not in Corvane.ini.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wall->button(103), &enter);
    QCoreApplication::sendEvent(wall->button(103), &drop);
    EXPECT_EQ(wall->button(103)->hbCartNo, "1002");
    EXPECT_EQ(settings::TpvIniFile(station.file("cvHotButtons.btn")).ReadString("B0103", "Caption", ""),
              "SECOND CART");
    form->close();
    settle();
    // The main window and its wall are gone before the settings are read, so the checks see what a
    // next start would find.
    form.reset();
    settings::TpvIniFile ini = settingsFile();
    EXPECT_TRUE(ini.ReadBool("HotButtonDialog", "Enabled", false));
    EXPECT_TRUE(ini.ReadBool("HotButtonDialog", "wasVisible", false));
    EXPECT_EQ(ini.ReadString("HotButtonMRU", "MRU01", ""), station.file("cvHotButtons.btn"));
}
