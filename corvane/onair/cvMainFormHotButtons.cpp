// The main window's hot buttons: the seven quick buttons on the "Hot Keys" page, the road on
// which any hot button runs (a cart on a deck, an engine function, an automation action), the
// filling of a button from a dropped log element or inventory cart, the colour memory of the
// configuration, and the count-down window with its start and stop for started carts.

#include "corvane/onair/cvMainForm.h"

#include "common/database/DMNexus.h"
#include "common/settings/cartCategories.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/monitors.h"
#include "corvane/admin/dxClock.h"
#include "corvane/admin/dxCntDnClk.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/cvHotBtns.h"
#include "corvane/onair/hotBtnCfg.h"
#include "corvane/onair/hotButton.h"
#include "corvane/onair/logElement.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QVBoxLayout>

namespace onair {

namespace {

// Settings section shared by the wall, the colour memory and the default deck. pCloseToolWindows
// writes the keys here that pOpenStartUpWindows reads at the next start, so both must keep using
// the same names.
const QString kHotButtonDialog = QStringLiteral("HotButtonDialog");
const QString kCountDownSection = QStringLiteral("CountDownClock01");

// Puts the button's caption and number before the text, as in: Button "Jingle" (3) : Action
// started.
QString buttonLine(const TTarn_cxHotButton* b, const QString& text) {
    return "Button \"" + b->text() + "\" (" + QString::number(b->hbBtnID) + ") : " + text;
}

} // namespace

// Builds the dock with the quick buttons and the two View menu entries, so the View menu must
// already exist. The buttons come out unconfigured; pRestoreHotButtonSettings fills them later and
// relies on the pointers stored here.
void TfrmCVMainForm::createHotKeys() {
    auto* dock = new QDockWidget(this);
    dock->setObjectName(QStringLiteral("NBLeftDock"));
    // Without features the dock can't be closed, moved or floated. Qt would still draw a title
    // bar, which the empty widget set next replaces.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setTitleBarWidget(new QWidget(dock));
    NBLeft_ = new QTabWidget(dock);
    NBLeft_->setObjectName(QStringLiteral("NBLeft"));
    auto* page = new QWidget(NBLeft_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < int(quickButtons_.size()); ++i) {
        // The button's number starts at 1 while its place in quickButtons_ starts at 0. The page
        // owns the button as its parent, and the array only refers to it.
        auto* b = new TTarn_cxHotButton(i + 1, page);
        b->setMinimumSize(70, 50);
        b->acceptsDrag = [this](const QMimeData* data) { return B001DragOver(data); };
        b->onDrop = [this](TTarn_cxHotButton* button, const QMimeData* data) { B001DragDrop(button, data); };
        b->onConfigure = [this](TTarn_cxHotButton* button, const QPoint& at) { B001MouseUp(button, at); };
        // The handler writes its answer into the button's own handled flag, so that argument has
        // to stay a reference all the way through.
        b->onContextPopup = [this](TTarn_cxHotButton* button, const QPoint& at, bool& handled) {
            B001ContextPopup(button, at, handled);
        };
        // The button pointer is captured by value, so each connection keeps its own button after
        // the loop has moved on.
        connect(b, &QPushButton::clicked, this, [this, b] { B001Click(b); });
        layout->addWidget(b);
        quickButtons_[size_t(i)] = b;
    }
    layout->addStretch(1);
    NBLeft_->addTab(page, QStringLiteral("Hot Keys"));
    dock->setWidget(NBLeft_);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    mnuShowHotBtns_ = mnuView_->addAction(QStringLiteral("Show Cart Wall"));
    mnuShowHotBtns_->setCheckable(true);
    mnuShowHotBtns_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // triggered comes only from the user's choice and not from setChecked, so code may correct the
    // check mark without running the handler.
    connect(mnuShowHotBtns_, &QAction::triggered, this, [this] { mnuShowHotBtnsClick(); });
    mnuShowCountdownTimer_ = mnuView_->addAction(QStringLiteral("Show Countdown Timer"));
    mnuShowCountdownTimer_->setCheckable(true);
    connect(mnuShowCountdownTimer_, &QAction::triggered, this, [this] { mnuShowCountdownTimerClick(); });
}

// The index counts from 0, so QuickButton(0) is the button numbered 1. An index outside the array
// gives a null pointer, which the caller has to test.
TTarn_cxHotButton* TfrmCVMainForm::QuickButton(int index) const {
    return index >= 0 && index < int(quickButtons_.size()) ? quickButtons_[size_t(index)] : nullptr;
}

// ---- Running a hot button

void TfrmCVMainForm::pExecuteHotButton(TTarn_cxHotButton* b) {
    // Every hot button, quick or on the wall, runs through here. hbCartNo holds a cart number or,
    // on a function button, the function's text; when it is blank the button counts as not
    // configured and nothing runs, even if an action ID is set.
    const QString name = b->hbCartNo.trimmed();
    if (name.isEmpty()) {
        logLine(buttonLine(b, QStringLiteral("Invalid button configuration, execute ignored.")));
        return;
    }
    // Type 0 sends a function command to the engine and type 1 starts an automation action. Any
    // other type ends here without a message.
    if (b->hbIsFunction) {
        if (b->hbActionType == 0) {
            logLine(buttonLine(b, QStringLiteral("Ribo Function started.")));
            fSerialCmd('X', 0, "X---" + name, QString());
        } else if (b->hbActionType == 1) {
            QString actionName;
            // Stays false without an active database, so that case is logged and audited just like
            // an action that does not exist.
            bool found = false;
            if (dmNexus_ && fDatabaseActive()) {
                database::TDbTable& actions = dmNexus_->nxTblActionsSearch;
                actions.Refresh();
                const QVariant v =
                    actions.Lookup(QStringLiteral("ActionID"), b->hbActionID, QStringLiteral("ActionName"));
                // Existence is judged by the name here, so an action whose name is null counts as
                // missing.
                found = !v.isNull();
                actionName = v.toString();
            }
            if (found) {
                logLine(buttonLine(b, QStringLiteral("Action started.")));
                pAuditActionEvent(1, 0, b->hbActionID, 9, QString(), actionName, false);
                pCreateActionThread(b->hbActionID);
            } else {
                logLine(buttonLine(b, "Action ID " + b->hbCartNo + " not found, ignored."));
                pAuditActionEvent(1, 0, b->hbActionID, 9, QString(), QStringLiteral("<Missing Action>"),
                                  true);
            }
        }
        return;
    }
    // A cart number needs at least four characters once blanks are trimmed: "123" is turned away,
    // "1234" goes on.
    if (name.size() <= 3) {
        logLine(buttonLine(b, QStringLiteral("Invalid cart number, play ignored.")));
        return;
    }
    if (!fValidPlayCart(name, QStringLiteral("pExecuteHotButton")))
        return;
    logLine(buttonLine(b, "PlayCart " + name + "."));
    const int channel = b->hbPlayChannel;
    // A refused command ends the method here, so that no play source, active cart or audit entry
    // is recorded for a cart that never started.
    if (!fSerialCmd('P', channel, "P" + name + "L" + QString::number(channel), name))
        return;
    session_->pSetLastPlaySource(channel, psBTN);
    auto entry = std::make_unique<TCartObj>();
    entry->CartNo = name;
    entry->Channel = channel;
    entry->Source = psBTN;
    // Starting at -1 separates a lookup that gave no usable length from a real length of 0. In
    // that case the audit gets 0 and the entry keeps its initial LengthMs.
    std::int32_t lengthCs = -1;
    QString description;
    if (fLookupInvCart(name, lengthCs, description) && lengthCs >= 0)
        entry->LengthMs = std::uint32_t(lengthCs) * 10;
    else
        lengthCs = 0;
    activeCarts_.Add(std::move(entry));
    // No log line stands behind a button play: the record ID is 0 and the time text empty, where a
    // cart directive passes both from its line.
    pAuditCartPlay(name, QString(), lengthCs, 0, channel, true, QString(), QString());
}

void TfrmCVMainForm::B001Click(TTarn_cxHotButton* button) {
    pExecuteHotButton(button);
}

void TfrmCVMainForm::B001ContextPopup(TTarn_cxHotButton*, const QPoint&, bool& handled) {
    // A right-button release configures the button; its context menu never opens.
    handled = true;
}

// ---- Filling a button from a drop

bool TfrmCVMainForm::B001DragOver(const QMimeData* data) const {
    // Only the kind of data is tested while dragging. Its content is read at the drop, so
    // fFillHotButton may still refuse what was accepted here.
    return data && (data->hasFormat(QLatin1String(logedit::kLogRowMimeType)) ||
                    data->hasFormat(QLatin1String(logedit::kInventoryCartMimeType)));
}

// Turns the button into a plain cart button from a dropped inventory cart or log element.
// Everything that can fail comes before the first change to the button, so a false result means it
// is untouched. The deck and the saving are left to the caller: B001DragDrop does both, the wall's
// drop handler neither.
bool TfrmCVMainForm::fFillHotButton(TTarn_cxHotButton* b, const QMimeData* data) {
    QString cart, caption;
    formats::TRiboInvRec inv;
    logedit::TLogDay day = logedit::TLogDay::Today;
    int row = -1;
    if (logedit::fReadInventoryCartMimeData(data, inv)) {
        // The field is a fixed array that need not end in a zero when it is full, so the length is
        // limited to the array's size.
        cart =
            QString::fromLatin1(inv.CartNo.data(), qsizetype(qstrnlen(inv.CartNo.data(), inv.CartNo.size())));
        // Short numbers are filled with blanks to four characters, "12" becoming "12  ", before
        // the colours are looked up with the same text.
        cart = cart.leftJustified(4, ' ');
        caption = fTrimControls(
            QString::fromLatin1(inv.Desc.data(), qsizetype(qstrnlen(inv.Desc.data(), inv.Desc.size()))));
    } else if (logedit::fReadLogRowMimeData(data, day, row)) {
        // The drag carries only the day and the row, and the element is read now. The log may have
        // changed since the drag began, so the row is checked against its present size.
        formats::TRiboLogArray* log =
            logs_ ? (day == logedit::TLogDay::Today ? logs_->arrays().today() : logs_->arrays().tomorrow())
                  : nullptr;
        if (!log || row < 0 || row >= int(log->size()))
            return false;
        const TLogElementFields f = fElementFields((*log)[size_t(row)]);
        cart = f.cart;
        caption = fTrimControls(f.description);
    } else {
        return false; // a drop of anything else changes nothing
    }
    QString lastBG, lastFG, defFG, defBG;
    pGetHotButtonColors(lastBG, lastFG, defFG, defBG);
    QColor text, back;
    QString fg = defFG, bg = defBG;
    // The cart's own colours replace both defaults together; if none are found the button gets the
    // default pair and not the last colours used.
    if (settings::fGetCartColors(cart, text, back)) {
        fg = settings::colorToText(text);
        bg = settings::colorToText(back);
    }
    b->hbCartNo = cart;
    b->setText(caption);
    // The function fields must be cleared too, or a button that used to run an action would go on
    // doing so with a cart's caption.
    b->hbIsFunction = false;
    b->hbActionType = 0;
    b->hbActionID = 0;
    b->setColors(bg, fg);
    b->hbConfigured = true;
    return true;
}

void TfrmCVMainForm::B001DragDrop(TTarn_cxHotButton* b, const QMimeData* data) {
    // A function button asks first, because the drop would wipe its function; a refusal leaves it
    // as it is. Plain cart buttons are overwritten without a question.
    if (b->hbIsFunction && !fConfirmCartPlay())
        return;
    if (!fFillHotButton(b, data))
        return;
    b->hbPlayChannel = defaultHotButtonDeck_;
    b->hbConfigured = true;
    pSaveHotButton(b);
}

// Opens the configuration dialog for a quick button, with the stored colours, the deck names and
// the actions gathered in caller. The colours are read before the dialog and stored after it, and
// both the button and the colours are saved only when fConfigureHotButton returns true.
void TfrmCVMainForm::B001MouseUp(TTarn_cxHotButton* b, const QPoint& globalPos) {
    THotBtnCfgCaller caller;
    caller.captionSuffix = " : " + QString::number(b->hbBtnID);
    caller.deckNames = {QStringLiteral("Playback Deck 1 - Air"), QStringLiteral("Playback Deck 2 - Aux"),
                        QStringLiteral("Playback Deck 3 - Aux")};
    caller.defaultDeck = defaultHotButtonDeck_;
    pGetHotButtonColors(caller.lastBG, caller.lastFG, caller.defaultFG, caller.defaultBG);
    caller.mouse = globalPos;
    caller.left = globalPos.x() + 75;
    caller.actions = fActionList();
    // When runHotBtnCfg is set it takes the place of the dialog's modal exec, so the dialog can be
    // driven without a user.
    const auto run = runHotBtnCfg ? runHotBtnCfg : [](TfrmHotBtnCfg& dlg) { return dlg.exec(); };
    if (!fConfigureHotButton(*b, caller, run))
        return;
    pSaveHotButton(b);
    pSetHotButtonColors(caller.lastBG, caller.lastFG, caller.defaultFG, caller.defaultBG);
}

// Pairs of action ID and name in the order the table gives them, or an empty list without an
// active database. It walks nxTblActions and not the search table, so the position of the one used
// for lookups is not moved.
std::vector<std::pair<int, QString>> TfrmCVMainForm::fActionList() {
    std::vector<std::pair<int, QString>> out;
    if (dmNexus_ && fDatabaseActive()) {
        database::TDbTable& actions = dmNexus_->nxTblActions;
        actions.Refresh();
        for (actions.First(); !actions.Eof(); actions.Next())
            out.emplace_back(actions.AsInteger(QStringLiteral("ActionID")),
                             actions.FieldValue(QStringLiteral("ActionName")).toString());
    }
    return out;
}

// ---- The wall

void TfrmCVMainForm::HotBtnsExecute(Tfrm_cvHotBtns*, TTarn_cxHotButton* button) {
    pExecuteHotButton(button);
}

bool TfrmCVMainForm::HotBtnsDropLogItem(TTarn_cxHotButton*, const QMimeData* data,
                                        TTarn_cxHotButton* button) {
    // Only the result is passed back. Nothing is saved here, so a button of the wall keeps its
    // drop only through the wall's own handling.
    return fFillHotButton(button, data);
}

void TfrmCVMainForm::pOpenHotButtonWall(bool show) {
    // The wall is created once, set up in full and shown last. With show false it is created
    // hidden. For a wall that already exists show is not looked at: a hidden one is always brought
    // back.
    if (!hotBtns_) {
        hotBtns_ = new Tfrm_cvHotBtns(this);
        hotBtns_->setLogThread(true);
        hotBtns_->pSetDefaultDeck(defaultHotButtonDeck_);
        hotBtns_->pSetDeckNames(
            QStringLiteral("\"Playback Deck 1 - Air\",\"Playback Deck 2 - Aux\",\"Playback Deck 3 - Aux\""));
        hotBtns_->pSetCaptionBase(QString::fromLatin1(AppTitle), true);
        // A negative index, for a window that lies on no known monitor, is raised to the first
        // monitor.
        const int monitor = std::max(0, ui::monitorIndexOf(frameGeometry()));
        hotBtns_->pLoadWallSettings(ini_.AppendFilePath(), kHotButtonDialog, monitor, x() + width(), y(),
                                    QStringLiteral("HotButtonMRU"));
        // The file name is asked for after the settings are loaded, since it is the wall itself
        // that supplies it. A file that can't be loaded is only logged, and the wall still opens.
        if (!hotBtns_->fLoadButtonFile(hotBtns_->buttonFile()))
            logLine("Unable to load hot button file: " + hotBtns_->buttonFile());
        hotBtns_->OnHotButtonExecute = [this](Tfrm_cvHotBtns* w, TTarn_cxHotButton* b) {
            HotBtnsExecute(w, b);
        };
        hotBtns_->OnDropLogItem = [this](TTarn_cxHotButton* s, const QMimeData* d, TTarn_cxHotButton* b) {
            return HotBtnsDropLogItem(s, d, b);
        };
        hotBtns_->actionsFor = [this] { return fActionList(); };
        if (show) {
            hotBtns_->show();
            activateWindow();
        }
    } else if (hotBtns_->isHidden()) {
        hotBtns_->show();
        activateWindow();
    }
}

void TfrmCVMainForm::mnuShowHotBtnsClick() {
    // Qt has already flipped the check mark when this runs, so it shows the wanted state.
    // Unchecking only hides the wall; it keeps its buttons until the main window closes.
    if (mnuShowHotBtns_->isChecked())
        pOpenHotButtonWall(true);
    else if (hotBtns_ && hotBtns_->isVisible())
        hotBtns_->hide();
}

// ---- The quick buttons' sections in the main settings file

void TfrmCVMainForm::pLoadHotButton(TTarn_cxHotButton* b) {
    settings::TpvIniFile ini(ini_.AppendFilePath());
    THotButtonDefaults d;
    // The default deck goes in with the defaults for reading, so defaultHotButtonDeck_ has to be
    // set before any button is loaded.
    d.deck = defaultHotButtonDeck_;
    QString warning;
    readHotButton(ini, b->objectName(), *b, d, &warning);
    if (!warning.isEmpty())
        logLine(warning + " [pLoadHotButton]");
}

void TfrmCVMainForm::pSaveHotButton(TTarn_cxHotButton* b) {
    settings::TpvIniFile ini(ini_.AppendFilePath());
    logLine(writeHotButton(ini, b->objectName(), *b));
}

void TfrmCVMainForm::pGetHotButtonColors(QString& lastBG, QString& lastFG, QString& defaultFG,
                                         QString& defaultBG) {
    // Mind the order of the parameters: the last colours come as background, foreground, but the
    // defaults as foreground, background. All four are strings, so the compiler would not notice a
    // swap.
    lastBG = ini_.ReadStr(kHotButtonDialog, QStringLiteral("Last_Btn_BG_Color"), kDefaultBtnBG);
    lastFG = ini_.ReadStr(kHotButtonDialog, QStringLiteral("Last_Btn_FG_Color"), kDefaultBtnFG);
    defaultFG = ini_.ReadStr(kHotButtonDialog, QStringLiteral("Default_Btn_FG_Color"), kDefaultBtnFG);
    defaultBG = ini_.ReadStr(kHotButtonDialog, QStringLiteral("Default_Btn_BG_Color"), kDefaultBtnBG);
}

void TfrmCVMainForm::pSetHotButtonColors(const QString& bg, const QString& fg, const QString& defaultFG,
                                         const QString& defaultBG) {
    // While the wall exists the colours go into its fields and nothing is written here; without it
    // they go straight to the settings file.
    if (hotBtns_) {
        if (bg != defaultBG)
            hotBtns_->lastBG = bg;
        if (fg != defaultFG)
            hotBtns_->lastFG = fg;
        hotBtns_->defaultBG = defaultBG;
        hotBtns_->defaultFG = defaultFG;
        return;
    }
    // A colour equal to the default is not stored as the last one, so choosing the default does
    // not overwrite the last colour picked apart from it.
    if (bg != defaultBG)
        ini_.WriteStr(kHotButtonDialog, QStringLiteral("Last_Btn_BG_Color"), bg);
    if (fg != defaultFG)
        ini_.WriteStr(kHotButtonDialog, QStringLiteral("Last_Btn_FG_Color"), fg);
    ini_.WriteStr(kHotButtonDialog, QStringLiteral("Default_Btn_BG_Color"), defaultBG);
    ini_.WriteStr(kHotButtonDialog, QStringLiteral("Default_Btn_FG_Color"), defaultFG);
}

// The result lies between 0 and DeckChoices - 1. A stored value outside that range, such as -1, is
// logged and replaced by 0, so callers can use it without a check.
int TfrmCVMainForm::fReadDefaultDeck() {
    const int deck = ini_.ReadInt(kHotButtonDialog, QStringLiteral("Default_Deck"), 0);
    if (deck >= 0 && deck < DeckChoices)
        return deck;
    logLine("HotButtonDialog Default_Deck " + QString::number(deck) + " is not a deck, deck 0 used.");
    return 0;
}

void TfrmCVMainForm::pRestoreHotButtonSettings() {
    // The deck is read first because each pLoadHotButton call below hands it on as a default.
    // createHotKeys must have run, as the pointers are used untested.
    defaultHotButtonDeck_ = fReadDefaultDeck();
    for (TTarn_cxHotButton* b : quickButtons_)
        pLoadHotButton(b);
}

void TfrmCVMainForm::applyDefaultDeck() {
    // The new deck is compared before anything is reloaded, so an unchanged setting costs nothing.
    // When it differs, the member is set first, since the buttons are read again with it, and an
    // existing wall is told last.
    const int deck = fReadDefaultDeck();
    if (deck == defaultHotButtonDeck_)
        return;
    defaultHotButtonDeck_ = deck;
    for (TTarn_cxHotButton* b : quickButtons_)
        pLoadHotButton(b);
    if (hotBtns_)
        hotBtns_->pSetDefaultDeck(deck);
}

// ---- The count-down window

int TfrmCVMainForm::fGetIntroTime(const QString& text) const {
    // The namespace is needed: the member has the same name and would otherwise hide the free
    // function that does the work.
    return onair::fGetIntroTime(text, [this](const QString& line, int level) { logLine(line, level); });
}

void TfrmCVMainForm::pOpenCountDown(bool show) {
    // As with the wall, show counts only when the window is created. A later call brings a hidden
    // window back, and activateWindow returns the focus to the main window.
    if (!countDown_) {
        countDown_ = new admin::Tfrm_dxCntDnClk(this);
        const int monitor = std::max(0, ui::monitorIndexOf(frameGeometry()));
        countDown_->pLoadCountDownSettings(ini_.AppendFilePath(), kCountDownSection, y(), x() + width(),
                                           monitor);
        countDown_->pSetCountDownCaption(QString::fromLatin1(AppTitle), false);
        if (show) {
            countDown_->show();
            activateWindow();
        }
    } else if (countDown_->isHidden()) {
        countDown_->show();
        activateWindow();
    }
}

void TfrmCVMainForm::mnuShowCountdownTimerClick() {
    // Unchecking hides the window but keeps it, so pStartCountDown goes on setting it while it is
    // hidden.
    if (mnuShowCountdownTimer_->isChecked()) {
        if (!countDown_) {
            pOpenCountDown(true);
        } else if (countDown_->isHidden()) {
            countDown_->show();
            activateWindow();
        }
    } else if (countDown_ && countDown_->isVisible()) {
        countDown_->hide();
    }
}

void TfrmCVMainForm::pStartCountDown(const QString& typeCode, const QString& cart, int channel) {
    // Without a count-down window nothing is opened, and an empty type code leaves a running
    // count-down alone.
    if (channel < 0 || channel > 2 || !countDown_ || typeCode.isEmpty())
        return;
    const int seconds = fGetIntroTime(typeCode);
    // A cart without an intro clears the window, so that the count-down of the cart before it does
    // not run on under the new one.
    if (seconds < 1) {
        countDown_->CartText.clear();
        countDown_->pSetCountDown(0);
        return;
    }
    // The cart is noted with the count-down because pStopCountDown compares it to tell whose
    // count-down is running.
    countDown_->CartText = cart;
    countDown_->pSetCountDown(seconds);
    activateWindow();
}

void TfrmCVMainForm::pStopCountDown(const QString& cart, int channel) {
    if (channel < 0 || channel > 2 || !countDown_)
        return;
    // Only the cart being counted down may stop it. If cart 1234 ends after 5678 has started, the
    // texts differ and the count for 5678 goes on. The first four characters are compared, without
    // regard to case.
    if (countDown_->CartText.compare(cart.left(4), Qt::CaseInsensitive) == 0)
        countDown_->pSetCountDown(0);
}

// ---- The start-up windows and the tool windows of the close

// The clock window the shell's View menu shows, and the tool windows activation keeps on top.
void TfrmCVMainForm::createClockHooks() {
    shellHooks.clockWindow = [this](bool create) -> QWidget* {
        // With create false the caller just gets the present window or null, so asking about the
        // clock does not bring it into being.
        if (!clock_ && create) {
            clock_ = new admin::Tfrm_dxClock(this);
            // By default just right of the main window, at its top, on its monitor.
            const QRect frame = frameGeometry();
            // QRect's right edge is the last column inside the frame: from 100 with a width of 800
            // it is 899, so one is added to start at 900, just outside.
            clock_->pLoadClockSettings(ini_.AppendFilePath(), QStringLiteral("ClockDlg"), frame.top(),
                                       frame.right() + 1, ui::monitorIndexOf(frame));
            clock_->pSetClockCaption(QStringLiteral("Corvane"));
        }
        return clock_;
    };
    // Functions and not pointers are stored, because both windows are created later and deleted at
    // the close; each call returns the pointer of that moment, null included.
    shellHooks.floatingWindows.push_back([this]() -> QWidget* { return countDown_; });
    shellHooks.floatingWindows.push_back([this]() -> QWidget* { return hotBtns_; });
}

void TfrmCVMainForm::pOpenStartUpWindows() {
    if (mnuShowClock_ && mnuShowClock_->isChecked())
        pOpenClockWindow();
    // Enabled decides whether the window is created, wasVisible whether it is also shown. With
    // neither key stored it is not created at all.
    if (ini_.ReadBool(kCountDownSection, QStringLiteral("Enabled"), false))
        pOpenCountDown(ini_.ReadBool(kCountDownSection, QStringLiteral("wasVisible"), true));
    if (ini_.ReadBool(kHotButtonDialog, QStringLiteral("Enabled"), false))
        pOpenHotButtonWall(ini_.ReadBool(kHotButtonDialog, QStringLiteral("wasVisible"), true));
}

void TfrmCVMainForm::pCloseToolWindows() {
    // 7. The switcher status window.
    pCloseSwitcherStatus();
    // 8. The clock window writes its settings and goes.
    if (clock_) {
        // Each window writes its settings while it still exists, is then deleted, and has its
        // pointer set to null, because the menu handlers and the shell hooks test that pointer.
        clock_->pSaveClockSettings(ini_.AppendFilePath(), QStringLiteral("ClockDlg"));
        delete clock_;
        clock_ = nullptr;
        QCoreApplication::processEvents();
    }
    // The count-down window: it comes back at the next start when it was visible or hid
    // itself only for want of a count-down.
    if (countDown_) {
        // Visibility is read once and serves both keys. A window that hid itself stores Enabled as
        // true and wasVisible as false, so the next start creates it hidden, ready for the next
        // cart.
        const bool visible = countDown_->isVisible();
        ini_.WriteBool(kCountDownSection, QStringLiteral("Enabled"),
                       visible || countDown_->hideWhenInactive());
        ini_.WriteBool(kCountDownSection, QStringLiteral("wasVisible"), visible);
        countDown_->pSaveCountDownSettings(ini_.AppendFilePath(), kCountDownSection);
        delete countDown_;
        countDown_ = nullptr;
    }
    // 9, 10. The wall: its settings, then it goes once pending messages have run.
    ini_.WriteBool(kHotButtonDialog, QStringLiteral("Enabled"), hotBtns_ != nullptr);
    if (hotBtns_) {
        // This has to be read before hide() below, or it would always be stored as false.
        ini_.WriteBool(kHotButtonDialog, QStringLiteral("wasVisible"), hotBtns_->isVisible());
        hotBtns_->pSaveWallSettings(ini_.AppendFilePath(), kHotButtonDialog, true,
                                    QStringLiteral("HotButtonMRU"));
        hotBtns_->hide();
        // Events still waiting are handled while the wall exists, so that none of them reaches it
        // after the delete.
        QCoreApplication::processEvents();
        delete hotBtns_;
        hotBtns_ = nullptr;
    }
}

} // namespace onair
