/*
 * Shows and edits a wall of hot buttons, laid out on tabbed pages, and keeps it in a button file.
 * Loading checks the file before it changes the wall, then fills tabs, default deck, buttons and
 * fonts in that order. Later edits go into the current file one value or one section at a time,
 * while saving under another name or creating a file builds the whole text in memory and replaces
 * the target in one step. Window place, colours and the recent list live in a separate settings
 * file, and the toolbar layout in two state files. Clicks and drops are passed to callbacks the
 * owner must assign.
 */
#include "corvane/onair/cvHotBtns.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/monitors.h"
#include "corvane/admin/cvDM_Graphics.h"
#include "corvane/onair/hotBtnCfg.h"
#include "corvane/onair/hotButton.h"
#include "platform/dialogservice.h"
#include "platform/files.h"
#include "platform/textcodec.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMoveEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace onair {

namespace {

// The section that identifies a button file. Loading refuses a file without it, so the routines
// that write to a button file put it in first when it is missing.
const QString kMarker = QStringLiteral("tarnTools Button Configuration File");
const QString kProps = QStringLiteral("Button Dialog Properties");
const QString kPages = QStringLiteral("Pages");
// The bar layout as the constructor builds it, rewritten at each creation and read by the reset
// command.
const QString kDefBars = QStringLiteral("cvBtnDefBarSettings.dat");
// The operator's own bar layout, written with the wall settings when the caller asks for it and
// restored by the constructor.
const QString kBars = QStringLiteral("cvBtnBarSettings.dat");

// Pairs the text shown in a size box, which is also the text stored in the button file, with its
// point size. Changing a text makes files that hold the old one fall back to the first entry.
struct SizeText {
    const char* text;
    int points;
};
// The two tables differ on purpose of lookup: "Largest" is 20 points for buttons but 18 for tabs,
// and "18 Points" exists only here. The first entry must remain the fallback size, because unknown
// texts select index 0 on loading.
const SizeText kButtonSizes[] = {{"Default", 8},    {"10 Points", 10}, {"12 Points", 12},
                                 {"14 Points", 14}, {"18 Points", 18}, {"Largest", 20}};
const SizeText kTabSizes[] = {
    {"Default", 8}, {"10 Points", 10}, {"12 Points", 12}, {"14 Points", 14}, {"Largest", 18}};

// The id is padded with zeros to four digits, so 203 gives "B0203" and 1203 gives "B1203". Reading
// and writing a button both go through here, which keeps the section names equal.
QString sectionOf(int id) {
    return QStringLiteral("B%1").arg(id, 4, 10, QChar('0'));
}

// Splits at commas outside quotes; spaces do not split, and the quotes themselves are dropped. For
// example a,"b, c" gives two items, "a" and "b, c".
QStringList commaTextItems(const QString& text) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (QChar c : text) {
        // A quote only switches the state, so a doubled quote switches it twice and leaves no
        // character behind.
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted) {
            out << cur.trimmed();
            cur.clear();
        } else
            cur += c;
    }
    // The last item has no comma after it and is added here. An empty text gives an empty list,
    // but "a," gives "a" and an empty item, because a comma has already produced an entry.
    if (!cur.trimmed().isEmpty() || !out.isEmpty())
        out << cur.trimmed();
    return out;
}

// A whole hot-button file built in memory and written at once: the old content of the target
// is not taken over, and the target is replaced only by the rename of a complete file.
class TWallFile {
public:
    explicit TWallFile(QString path) : path_(std::move(path)), ini_(QString()) {}
    void setValue(const QString& section, const QString& key, const QString& value) {
        ini_.WriteString(section, key, value);
    }
    // Turns the collected sections into text with CRLF line ends and hands it over in a single
    // call. On failure it returns false and the reason is passed through error.
    bool write(QString* error) {
        QString text;
        for (const QString& section : ini_.ReadSections()) {
            text += '[' + section + "]\r\n";
            for (const QString& line : ini_.ReadSectionValues(section))
                text += line + "\r\n";
        }
        return platform::writeFileAtomically(path_, platform::toStationText(text), error);
    }

private:
    QString path_;
    settings::TpvMemIniFile ini_;
};

// The spelling used for the yes/no values this form writes to button files.
QString bool2Text(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// Looks the text up by exact match, case included. A text that is not in the table gives 8 points,
// the same as "Default".
int Tfrm_cvHotBtns::buttonPoints(const QString& sizeText) {
    for (const SizeText& s : kButtonSizes)
        if (sizeText == QLatin1String(s.text))
            return s.points;
    return 8;
}

// Works as the button lookup does but on the tab table, so "18 Points" is unknown here and gives
// 8.
int Tfrm_cvHotBtns::tabPoints(const QString& sizeText) {
    for (const SizeText& s : kTabSizes)
        if (sizeText == QLatin1String(s.text))
            return s.points;
    return 8;
}

// Builds the pages, bars and menus first, then restores the bar layout and sets starting values,
// and connects the preference controls last. The child widgets are owned through their Qt parents,
// so the destructor has nothing to release.
Tfrm_cvHotBtns::Tfrm_cvHotBtns(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frm_cvHotBtns"));
    setWindowTitle(QStringLiteral("Corvane Hot Buttons"));
    resize(385, 448);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    barHost_ = new QMainWindow(this);
    barHost_->setWindowFlags(Qt::Widget); // the bars' dock area inside the wall, not a window of its own
    barHost_->setObjectName(QStringLiteral("HotBtnBars"));
    outer->addWidget(barHost_);
    pages_ = new QTabWidget(barHost_);
    pages_->tabBar()->setExpanding(false);
    pages_->setUsesScrollButtons(false); // the tabs wrap into rows rather than scroll
    barHost_->setCentralWidget(pages_);
    for (int p = 0; p < HotPages; ++p) {
        auto* page = new QWidget(pages_);
        for (int r = 0; r < HotRows; ++r)
            for (int c = 0; c < HotColumns; ++c) {
                // The id carries page, row and column, and both the layout and the file section
                // are derived from it later. The button needs it from the start.
                auto* b = new TTarn_cxHotButton(hotButtonId(p, r, c), page);
                b->setFlat(true);
                // Only these two kinds of drag data are accepted; a null pointer is refused before
                // its formats are asked for.
                b->acceptsDrag = [](const QMimeData* d) {
                    return d && (d->hasFormat(QStringLiteral("application/x-corvane-log-row")) ||
                                 d->hasFormat(QStringLiteral("application/x-corvane-inventory-cart")));
                };
                b->onDrop = [this](TTarn_cxHotButton* btn, const QMimeData* d) { buttonDrop(btn, d); };
                b->onConfigure = [this](TTarn_cxHotButton* btn, const QPoint& at) {
                    buttonConfigure(btn, at);
                };
                connect(b, &QPushButton::clicked, this, [this, b] { buttonClick(b); });
                // Stored row by row within the page. The same index formula is used in buttonAt
                // and the two must stay alike.
                buttons_[size_t(p)][size_t(r * HotColumns + c)] = b;
            }
        pages_->addTab(page, QStringLiteral("Page %1").arg(p + 1));
        // The filter sees the page's resize events, which is how the buttons follow the window
        // size without a layout object.
        page->installEventFilter(this);
    }
    pages_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);

    // The toolbars.
    const char* barNames[] = {"Hot Button Files", "Utilities", "Button Settings", "Tab Settings"};
    for (int i = 0; i < 4; ++i) {
        bars_[size_t(i)] = new QToolBar(QString::fromLatin1(barNames[i]), barHost_);
        // QMainWindow identifies bars by object name when it saves and restores its state, so each
        // needs a stable and distinct one. "Hot Button Files" becomes "HotButtonFiles"; renaming a
        // bar would detach it from layouts already saved.
        bars_[size_t(i)]->setObjectName(QString::fromLatin1(barNames[i]).remove(' '));
    }
    const admin::Tdm_cvGaphics& images = admin::Tdm_cvGaphics::instance();
    // Adds one action with its tooltip to a bar. An image of -1, the default, leaves the action
    // without an icon.
    auto add = [&images](QToolBar* bar, const char* text, const char* hint, int image = -1) {
        QAction* a = bar->addAction(QString::fromLatin1(text));
        a->setToolTip(QString::fromLatin1(hint));
        if (image >= 0)
            a->setIcon(images.icon(admin::TcvImage(image)));
        return a;
    };
    connect(add(bars_[0], "Open", "Open an Existing Button File", admin::ciOpen), &QAction::triggered, this,
            &Tfrm_cvHotBtns::openClick);
    QAction* recent = add(bars_[0], "Recent", "Open a recently-used button file", admin::ciRecent);
    recentMenu_ = new QMenu(this);
    recent->setMenu(recentMenu_);
    // The menu is rebuilt each time it opens, so it follows the current list. Each entry holds its
    // own copy of the name, because choosing it reorders or shortens the list while the name is
    // still in use.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] {
        recentMenu_->clear();
        for (const QString& f : recent_)
            recentMenu_->addAction(f, this, [this, f] { recentClick(f); });
    });
    connect(add(bars_[0], "Save As", "Save Button Configuration to a Different File", admin::ciSaveAs),
            &QAction::triggered, this, &Tfrm_cvHotBtns::saveAsClick);
    connect(add(bars_[0], "New", "Create a new button file", admin::ciNew), &QAction::triggered, this,
            &Tfrm_cvHotBtns::newClick);
    buttonsToggle_ = add(bars_[1], "Buttons", "Show Button Preferences Toolbar", admin::ciButtons);
    tabsToggle_ = add(bars_[1], "Tabs", "Show Tab Preferences Toolbar", admin::ciTabs);
    buttonsToggle_->setCheckable(true);
    tabsToggle_->setCheckable(true);
    // The toggled signal also fires when code calls setChecked, so setting the check mark always
    // brings the bar to the same state.
    connect(buttonsToggle_, &QAction::toggled, bars_[2], &QToolBar::setVisible);
    connect(tabsToggle_, &QAction::toggled, bars_[3], &QToolBar::setVisible);
    auto* l1 = new QLabel(QStringLiteral("Button Settings"), bars_[2]);
    l1->setToolTip(QStringLiteral("Button Settings (per button file)"));
    bars_[2]->addWidget(l1);
    font_ = new QFontComboBox(bars_[2]);
    font_->setToolTip(QStringLiteral("Button Font Name"));
    bars_[2]->addWidget(font_);
    btnSize_ = new QComboBox(bars_[2]);
    btnSize_->setToolTip(QStringLiteral("Button Font Size"));
    for (const SizeText& s : kButtonSizes)
        btnSize_->addItem(QString::fromLatin1(s.text));
    bars_[2]->addWidget(btnSize_);
    btnBold_ = add(bars_[2], "Bold", "Set Button Font Bold", admin::ciBold);
    btnBold_->setCheckable(true);
    deckBox_ = new QComboBox(bars_[2]);
    deckBox_->setToolTip(QStringLiteral("The default playback deck for this button file"));
    bars_[2]->addWidget(deckBox_);
    auto* l2 = new QLabel(QStringLiteral("Tab Settings"), bars_[3]);
    l2->setToolTip(QStringLiteral("Tab Settings (per button file)"));
    bars_[3]->addWidget(l2);
    tabSize_ = new QComboBox(bars_[3]);
    tabSize_->setToolTip(QStringLiteral("Tab Font Size"));
    for (const SizeText& s : kTabSizes)
        tabSize_->addItem(QString::fromLatin1(s.text));
    bars_[3]->addWidget(tabSize_);
    tabBold_ = add(bars_[3], "Bold", "Set Tab Font Bold", admin::ciBold);
    tabBold_->setCheckable(true);
    connect(add(bars_[3], "Rename", "Rename the active tab", admin::ciRename), &QAction::triggered, this,
            &Tfrm_cvHotBtns::renameActivePageClick);
    barHost_->addToolBar(Qt::TopToolBarArea, bars_[0]);
    barHost_->addToolBar(Qt::TopToolBarArea, bars_[1]);
    barHost_->addToolBarBreak();
    barHost_->addToolBar(Qt::TopToolBarArea, bars_[2]);
    barHost_->addToolBarBreak();
    barHost_->addToolBar(Qt::TopToolBarArea, bars_[3]);
    bars_[2]->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bars_[3]->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);

    // The page tabs' pop-up menu.
    auto* tabMenu = new QMenu(this);
    connect(tabMenu->addAction(QStringLiteral("Rename Active Page")), &QAction::triggered, this,
            &Tfrm_cvHotBtns::renameActivePageClick);
    tabMenu->addSeparator();
    QMenu* barsMenu = tabMenu->addMenu(QStringLiteral("Toolbars"));
    const char* itemNames[] = {"Button Files", "Utilities", "Button Settings", "Tab Settings"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = barsMenu->addAction(QString::fromLatin1(itemNames[i]));
        a->setCheckable(true);
        // The triggered signal comes from the operator's choice and not from setChecked, so
        // refreshing the marks when the menu opens does not show or hide a bar.
        connect(a, &QAction::triggered, bars_[size_t(i)], &QToolBar::setVisible);
        connect(barsMenu, &QMenu::aboutToShow, a,
                [this, a, i] { a->setChecked(bars_[size_t(i)]->isVisible()); });
    }
    connect(tabMenu->addAction(QStringLiteral("Reset Toolbars to Default")), &QAction::triggered, this,
            &Tfrm_cvHotBtns::pRestoreDefaultToolbars);
    connect(pages_->tabBar(), &QWidget::customContextMenuRequested, this,
            [this, tabMenu](const QPoint& at) { tabMenu->popup(pages_->tabBar()->mapToGlobal(at)); });

    // Creation: the design layout saved, the operator's layout loaded or the bars reset.
    lastFolder_ = platform::programFolder();
    // The state must be saved before the operator's layout is restored below; otherwise the reset
    // command would bring back that layout instead of the built-in one.
    platform::writeFileAtomically(settingsDir() + kDefBars, barHost_->saveState());
    place_ = pos();
    // Without a readable layout file, the bars start with the two upper ones shown and the two
    // settings bars hidden.
    QFile bars(settingsDir() + kBars);
    if (bars.exists() && bars.open(QIODevice::ReadOnly))
        barHost_->restoreState(bars.readAll());
    else
        pResetToolbars();
    pages_->setCurrentIndex(0);
    btnSize_->setCurrentIndex(0);
    tabSize_->setCurrentIndex(0);
    font_->setCurrentFont(QFont(QStringLiteral("MS Sans Serif")));
    // This only names the file to start with; no button is read until fLoadButtonFile is called.
    buttonFile_ = platform::programFolder() + QStringLiteral("cvHotButtons.btn");
    // The stored text is cleared first so that pSetDeckNames cannot take the names as unchanged
    // and leave the box empty. The quoted list gives three entries.
    deckNames_.clear();
    pSetDeckNames(QStringLiteral("\"Deck 1 - Air\",\"Deck 2 - Aux\",\"Deck 3 - Aux\""));

    // Connected after the starting values are set. The font box reports changes made by code as
    // well, and an earlier connection would write the starting font into the button file named
    // above.
    connect(btnSize_, &QComboBox::textActivated, this, &Tfrm_cvHotBtns::buttonSizeChanged);
    connect(font_, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { buttonFontChanged(f.family()); });
    connect(btnBold_, &QAction::triggered, this, &Tfrm_cvHotBtns::buttonBoldChanged);
    connect(tabSize_, &QComboBox::textActivated, this, &Tfrm_cvHotBtns::tabSizeChanged);
    connect(tabBold_, &QAction::triggered, this, &Tfrm_cvHotBtns::tabBoldChanged);
    connect(deckBox_, &QComboBox::activated, this, &Tfrm_cvHotBtns::deckChanged);
    updateCaption();
}

Tfrm_cvHotBtns::~Tfrm_cvHotBtns() = default;

// File names are appended to this without a separator, so the folder must end with one.
QString Tfrm_cvHotBtns::settingsDir() const {
    return platform::programFolder();
}

// Does nothing unless logGiven_ is set, so callers need not check whether a log is in use.
void Tfrm_cvHotBtns::log(const QString& text) const {
    if (logGiven_)
        eventlog::pLogEvent(QStringLiteral("cvHotBtns"), text, 0);
}

void Tfrm_cvHotBtns::warn(const QString& text) const {
    platform::MessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK);
}

// Gives null for a page, row or column outside the wall; callers with unchecked numbers must test
// the result. All three count from 0.
TTarn_cxHotButton* Tfrm_cvHotBtns::buttonAt(int page, int row, int column) const {
    if (page < 0 || page >= HotPages || row < 0 || row >= HotRows || column < 0 || column >= HotColumns)
        return nullptr;
    return buttons_[size_t(page)][size_t(row * HotColumns + column)];
}

// The thousands of the id are the page, counted from 0: 1203 lies on page 1. Row and column come
// from the shared id helpers, and buttonAt checks the ranges.
TTarn_cxHotButton* Tfrm_cvHotBtns::button(int id) const {
    return buttonAt(id / 1000, hotButtonRow(id), hotButtonColumn(id));
}

// ---- Layout, caption, place

void Tfrm_cvHotBtns::layOutPage(int p) {
    // Divides the page, less its margins and gaps, into fifths across and sixths down. A page 368
    // wide gives (368 - 18) / 5 = 70, so column 0 starts at 5, column 1 at 77 and column 4 at 293,
    // ending at 363.
    QWidget* page = pages_->widget(p);
    // A button never gets smaller than 50 by 25. On a very small page the outer buttons therefore
    // run past the edge instead of shrinking further.
    const int w = std::max(50, (page->width() - 18) / 5);
    const int h = std::max(25, (page->height() - 20) / 6);
    for (TTarn_cxHotButton* b : buttons_[size_t(p)]) {
        const int r = hotButtonRow(b->hbBtnID), c = hotButtonColumn(b->hbBtnID);
        b->setGeometry(c * (w + 2) + 5, r * (h + 2) + 5, w, h);
    }
}

void Tfrm_cvHotBtns::layOutButtons() {
    for (int p = 0; p < HotPages; ++p)
        layOutPage(p);
}

bool Tfrm_cvHotBtns::eventFilter(QObject* watched, QEvent* event) {
    // Every resize of a page lays its buttons out again.
    if (event->type() == QEvent::Resize)
        for (int p = 0; p < HotPages; ++p)
            if (watched == pages_->widget(p))
                layOutPage(p);
    // The event is passed on after the buttons are placed, so the page still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

// The file name appears only when a caption base is set. With the base "Studio Cart Wall" and
// cvHotButtons.btn the title is "Studio Cart Wall : cvHotButtons". Anything that changes
// buttonFile_ has to call this afterwards.
void Tfrm_cvHotBtns::updateCaption() {
    const QString suffix =
        buttonFile_.isEmpty() ? QString() : QStringLiteral(" : ") + QFileInfo(buttonFile_).completeBaseName();
    setWindowTitle(captionBase_.isEmpty() ? QStringLiteral("Corvane Hot Buttons") : captionBase_ + suffix);
}

void Tfrm_cvHotBtns::pSetCaptionBase(const QString& text, bool addCartWall) {
    captionBase_ = addCartWall ? text + QStringLiteral(" Cart Wall") : text;
    updateCaption();
}

// Records where the window is, for the next show and for saving. A negative monitor index is
// turned into 0, so monitor_ can be used as an index later.
void Tfrm_cvHotBtns::remember() {
    place_ = pos();
    monitor_ = std::max(0, ui::monitorIndexOf(frameGeometry()));
}

void Tfrm_cvHotBtns::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window may come up somewhere other than the recorded place, so it is moved back there.
    if (pos() != place_)
        move(place_);
    // Cleared only after the move above, so moves during the show are not taken for the operator's
    // while the flag is set.
    loading_ = false;
    // The bars may have been changed while the wall was hidden, so the check marks are taken from
    // them again.
    buttonsToggle_->setChecked(bars_[2]->isVisibleTo(this));
    tabsToggle_->setChecked(bars_[3]->isVisibleTo(this));
    layOutButtons();
}

void Tfrm_cvHotBtns::hideEvent(QHideEvent* event) {
    // Saving the settings of a hidden wall does not read the position again, so the last visible
    // place must be recorded here.
    remember();
    QWidget::hideEvent(event);
}

void Tfrm_cvHotBtns::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves of a hidden window, or during loading, must not overwrite the place still to be
    // restored.
    if (isVisible() && !loading_)
        remember();
}

// ---- Decks

void Tfrm_cvHotBtns::pSetDeckNames(const QString& commaText) {
    // An unchanged list returns early and leaves the box and its selection alone.
    if (commaText == deckNames_)
        return;
    deckNames_ = commaText;
    deckBox_->clear();
    deckBox_->addItems(commaTextItems(commaText));
    // Filling the box loses the selection, so the default deck is selected again. If the new list
    // is too short for it, the first entry is shown while defaultDeck_ keeps its value.
    deckBox_->setCurrentIndex(defaultDeck_ < deckBox_->count() ? defaultDeck_ : 0);
}

// Takes a default from outside the button file. It applies only when the file holds no
// Default_Deck, and it is not written to the file; deckChanged is the one that stores the
// operator's choice.
void Tfrm_cvHotBtns::pSetDefaultDeck(int deck) {
    if (deck == defaultDeck_)
        return;
    if (!buttonFile_.isEmpty() && QFileInfo::exists(buttonFile_) &&
        settings::TpvIniFile(buttonFile_).ValueExists(kProps, QStringLiteral("Default_Deck")))
        return; // the file's own setting wins
    defaultDeck_ = deck;
    if (deck < deckBox_->count() && deck != deckBox_->currentIndex()) {
        // The flag makes deckChanged ignore this selection, so a default given by the program does
        // not end up in the button file as the operator's.
        deckChange_ = false;
        deckBox_->setCurrentIndex(deck);
        deckChange_ = true;
    }
    // Configured buttons keep the deck they were given; only the others follow the default.
    for (auto& page : buttons_)
        for (TTarn_cxHotButton* b : page)
            if (!b->hbConfigured)
                b->hbPlayChannel = deck;
}

void Tfrm_cvHotBtns::deckChanged(int deck) {
    // Ignores an empty selection, an unchanged deck, and selections made while loading or by the
    // program itself.
    if (deck < 0 || deck == defaultDeck_ || loading_ || !deckChange_)
        return;
    defaultDeck_ = deck;
    for (auto& page : buttons_)
        for (TTarn_cxHotButton* b : page)
            if (!b->hbConfigured)
                b->hbPlayChannel = deck;
    pWriteFileValue(QStringLiteral("Default_Deck"), QString::number(deck));
}

// ---- Fonts

void Tfrm_cvHotBtns::applyButtonFont() {
    // Reads all three font controls and sets the result on each button, so callers must update the
    // controls before calling.
    QFont f(font_->currentFont().family(), buttonPoints(btnSize_->currentText()));
    f.setBold(btnBold_->isChecked());
    for (auto& page : buttons_)
        for (TTarn_cxHotButton* b : page)
            b->setFont(f);
}

void Tfrm_cvHotBtns::applyTabFont() {
    // Starts from the tab bar's current font, because only size and weight are configurable for
    // tabs; the family stays.
    QFont f = pages_->tabBar()->font();
    f.setPointSize(tabPoints(tabSize_->currentText()));
    f.setBold(tabBold_->isChecked());
    pages_->tabBar()->setFont(f);
}

void Tfrm_cvHotBtns::buttonSizeChanged(const QString& sizeText) {
    // Refuses a text that is not in the box, and stops when the buttons already have that size,
    // which avoids a needless write.
    if (btnSize_->findText(sizeText) < 0 || buttons_[0][0]->font().pointSize() == buttonPoints(sizeText))
        return;
    btnSize_->setCurrentText(sizeText);
    applyButtonFont();
    pWriteFileValue(QStringLiteral("BtnFontSize"), sizeText);
}

void Tfrm_cvHotBtns::buttonFontChanged(const QString& family) {
    applyButtonFont();
    pWriteFileValue(QStringLiteral("BtnFontName"), family);
}

void Tfrm_cvHotBtns::buttonBoldChanged(bool bold) {
    btnBold_->setChecked(bold);
    applyButtonFont();
    pWriteFileValue(QStringLiteral("BtnFontBold"), bool2Text(bold));
}

void Tfrm_cvHotBtns::tabSizeChanged(const QString& sizeText) {
    if (pages_->tabBar()->font().pointSize() == tabPoints(sizeText))
        return;
    tabSize_->setCurrentText(sizeText);
    applyTabFont();
    pWriteFileValue(QStringLiteral("TabFontSize"), sizeText);
}

void Tfrm_cvHotBtns::tabBoldChanged(bool bold) {
    tabBold_->setChecked(bold);
    applyTabFont();
    pWriteFileValue(QStringLiteral("TabFontBold"), bool2Text(bold));
}

// ---- The button file

bool Tfrm_cvHotBtns::fLoadButtonFile(const QString& fileName) {
    // Both checks come before any change, so a missing or foreign file leaves the wall and the
    // current file name as they were. Each failure is logged, but a message box appears only if
    // the wall is visible.
    if (!QFileInfo::exists(fileName)) {
        log(QStringLiteral("The button configuration file %1 does not exist.").arg(fileName));
        if (isVisible())
            warn(QStringLiteral("The button configuration file\r\n%1\r\ndoes not exist!").arg(fileName));
        return false;
    }
    settings::TpvMemIniFile ini(fileName);
    if (!ini.SectionExists(kMarker)) {
        log(QStringLiteral("The file %1 is not a valid button configuration file.").arg(fileName));
        if (isVisible())
            warn(
                QStringLiteral("The file:\r\n%1\r\nis not a valid button configuration file!").arg(fileName));
        return false;
    }
    // Tabs count from 0 in the file and from 1 on screen: key P00 belongs to the tab whose default
    // name is "Page 1". A missing name gets the default and does not keep the previous file's
    // name.
    for (int p = 0; p < HotPages; ++p)
        pages_->setTabText(p, ini.ReadString(kPages, QStringLiteral("P%1").arg(p, 2, 10, QChar('0')),
                                             QStringLiteral("Page %1").arg(p + 1)));
    // Decides the deck before the buttons are read, since it is passed to them as their default.
    // Without the value the current deck stays; a number outside 0 to DeckChoices - 1 is logged
    // and replaced by 0.
    if (ini.ValueExists(kProps, QStringLiteral("Default_Deck"))) {
        const int deck = ini.ReadInteger(kProps, QStringLiteral("Default_Deck"), defaultDeck_);
        if (deck >= 0 && deck < DeckChoices) {
            defaultDeck_ = deck;
        } else {
            log(QStringLiteral("Default_Deck %1 of %2 is not a deck, deck 0 used.").arg(deck).arg(fileName));
            defaultDeck_ = 0;
        }
    }
    THotButtonDefaults d;
    d.background = defaultBG;
    d.text = defaultFG;
    d.deck = defaultDeck_;
    for (auto& page : buttons_)
        for (TTarn_cxHotButton* b : page) {
            QString warning;
            // A warning about one button is logged and reading goes on, so a bad section does not
            // stop the rest of the file from loading.
            readHotButton(ini, sectionOf(b->hbBtnID), *b, d, &warning);
            if (!warning.isEmpty())
                log(warning);
        }
    // Set before the font controls below. Changing the font box fires its signal, which writes the
    // family to buttonFile_, and that must already be the new file and not the previous one.
    buttonFile_ = fileName;
    log(QStringLiteral("Button File loaded: ") + fileName);
    if (ini.ValueExists(kProps, QStringLiteral("BtnFontName")))
        font_->setCurrentFont(QFont(ini.ReadString(kProps, QStringLiteral("BtnFontName"), QString())));
    if (ini.ValueExists(kProps, QStringLiteral("BtnFontSize"))) {
        // A size text that is not in the box selects index 0, "Default".
        const int i = btnSize_->findText(ini.ReadString(kProps, QStringLiteral("BtnFontSize"), QString()));
        btnSize_->setCurrentIndex(i < 0 ? 0 : i);
    }
    if (ini.ValueExists(kProps, QStringLiteral("BtnFontBold")))
        btnBold_->setChecked(ini.ReadBool(kProps, QStringLiteral("BtnFontBold"), false));
    if (ini.ValueExists(kProps, QStringLiteral("TabFontSize"))) {
        const int i = tabSize_->findText(ini.ReadString(kProps, QStringLiteral("TabFontSize"), QString()));
        tabSize_->setCurrentIndex(i < 0 ? 0 : i);
    }
    if (ini.ValueExists(kProps, QStringLiteral("TabFontBold")))
        tabBold_->setChecked(ini.ReadBool(kProps, QStringLiteral("TabFontBold"), false));
    // Called directly because setting the size boxes and the Bold marks from code does not fire
    // the signals their handlers are connected to.
    applyButtonFont();
    applyTabFont();
    if (defaultDeck_ < deckBox_->count()) {
        deckChange_ = false;
        deckBox_->setCurrentIndex(defaultDeck_);
        deckChange_ = true;
    }
    pAddRecentFile(fileName);
    updateCaption();
    return true;
}

// Writes one button's section into the current file and logs the text writeHotButton returns.
// Without a current file nothing is stored.
void Tfrm_cvHotBtns::pWriteButton(TTarn_cxHotButton* b) {
    if (buttonFile_.isEmpty())
        return;
    settings::TpvIniFile ini(buttonFile_);
    // A file that does not exist yet, or has no marker, receives it first; otherwise
    // fLoadButtonFile would refuse the file later.
    if (!ini.SectionExists(kMarker))
        ini.WriteInteger(kMarker, QStringLiteral("FileVersion"), 1);
    log(writeHotButton(ini, sectionOf(b->hbBtnID), *b));
}

// Stores one of the wall's own properties in the current file, with the same marker rule as for a
// button.
void Tfrm_cvHotBtns::pWriteFileValue(const QString& key, const QString& value) {
    if (buttonFile_.isEmpty())
        return;
    settings::TpvIniFile ini(buttonFile_);
    if (!ini.SectionExists(kMarker))
        ini.WriteInteger(kMarker, QStringLiteral("FileVersion"), 1);
    ini.WriteString(kProps, key, value);
}

void Tfrm_cvHotBtns::renamePage(int index, const QString& caption) {
    pages_->setTabText(index, caption);
    if (!buttonFile_.isEmpty()) {
        settings::TpvIniFile ini(buttonFile_);
        if (!ini.SectionExists(kMarker))
            ini.WriteInteger(kMarker, QStringLiteral("FileVersion"), 1);
        // The key is built as in fLoadButtonFile: page index 3 is stored as P03. The tab text
        // changes even when there is no file to store it in.
        ini.WriteString(kPages, QStringLiteral("P%1").arg(index, 2, 10, QChar('0')), caption);
    }
    log(QStringLiteral("Page %1 renamed to %2").arg(index).arg(caption));
}

void Tfrm_cvHotBtns::renameActivePageClick() {
    platform::InputRequest r;
    r.caption = QStringLiteral("Rename Active Page");
    r.prompt = QStringLiteral("Enter new page name");
    r.value = pages_->tabText(pages_->currentIndex());
    const QPoint at = QCursor::pos();
    r.x = at.x();
    r.y = at.y();
    // A cancelled input leaves the name alone.
    if (platform::dialogs().inputQuery(r))
        renamePage(pages_->currentIndex(), r.value);
}

// The whole wall written to a new file: a temporary file renamed into place, so a failed write
// keeps the target and the current file as they were.
bool Tfrm_cvHotBtns::pSaveButtonFileAs(const QString& fileName) {
    TWallFile doc(fileName);
    doc.setValue(kMarker, QStringLiteral("FileVersion"), QStringLiteral("1"));
    doc.setValue(kProps, QStringLiteral("BtnFontName"), font_->currentFont().family());
    doc.setValue(kProps, QStringLiteral("BtnFontSize"), btnSize_->currentText());
    doc.setValue(kProps, QStringLiteral("BtnFontBold"), bool2Text(btnBold_->isChecked()));
    doc.setValue(kProps, QStringLiteral("TabFontSize"), tabSize_->currentText());
    doc.setValue(kProps, QStringLiteral("TabFontBold"), bool2Text(tabBold_->isChecked()));
    doc.setValue(kProps, QStringLiteral("Default_Deck"), QString::number(defaultDeck_));
    for (int p = 0; p < HotPages; ++p)
        doc.setValue(kPages, QStringLiteral("P%1").arg(p, 2, 10, QChar('0')), pages_->tabText(p));
    for (auto& page : buttons_)
        for (TTarn_cxHotButton* b : page) {
            // Buttons that are not configured get no section, so the new file holds only those in
            // use.
            if (!b->hbConfigured)
                continue;
            const QString s = sectionOf(b->hbBtnID);
            doc.setValue(s, QStringLiteral("CartNo"), b->hbCartNo);
            doc.setValue(s, QStringLiteral("IsFunction"), bool2Text(b->hbIsFunction));
            doc.setValue(s, QStringLiteral("Caption"), b->text());
            doc.setValue(s, QStringLiteral("BGColor"), b->backColorText());
            doc.setValue(s, QStringLiteral("FGColor"), b->textColorText());
            doc.setValue(s, QStringLiteral("PlayChannel"), QString::number(b->hbPlayChannel));
            doc.setValue(s, QStringLiteral("ActionType"), QString::number(b->hbActionType));
            doc.setValue(s, QStringLiteral("ActionID"), QString::number(b->hbActionID));
            // The key is left out when there is no file name, instead of being written empty.
            if (!b->hbFileName.isEmpty())
                doc.setValue(s, QStringLiteral("FileName"), b->hbFileName);
        }
    QString error;
    // The current file changes only after a successful write. On failure later edits still go to
    // the old file.
    if (!doc.write(&error)) {
        log("Button File " + buttonFile_ + " could not be saved as: " + fileName + " (" + error + ")");
        warn("The button file could not be saved as\r\n" + fileName + "\r\n" + error);
        return false;
    }
    log("Button File " + buttonFile_ + " saved as: " + fileName);
    buttonFile_ = fileName;
    pAddRecentFile(fileName);
    updateCaption();
    return true;
}

// Writes a file with default settings into the program folder and loads it, so success means that
// both steps worked. The fonts are reset, but the current default deck is carried over.
bool Tfrm_cvHotBtns::pCreateButtonFile(const QString& name) {
    QString clean = name;
    // Removes every occurrence of these characters, so the typed name "a/b?" becomes "ab.btn".
    for (QChar c : QStringLiteral("\"*/<>?\\|"))
        clean.remove(c);
    const QString file = platform::programFolder() + clean + QStringLiteral(".btn");
    // Any answer except Yes, closing with Cancel included, leaves the existing file untouched.
    if (QFileInfo::exists(file) &&
        platform::MessageDlg(QStringLiteral("The file\r\n%1\r\nalready exists. Overwrite?").arg(file),
                             platform::MsgDlgType::mtConfirmation,
                             platform::mbYes | platform::mbNo | platform::mbCancel) != platform::mrYes)
        return false;
    TWallFile doc(file);
    doc.setValue(kMarker, QStringLiteral("FileVersion"), QStringLiteral("1"));
    doc.setValue(kProps, QStringLiteral("BtnFontName"), QStringLiteral("MS Sans Serif"));
    doc.setValue(kProps, QStringLiteral("BtnFontSize"), QStringLiteral("Default"));
    doc.setValue(kProps, QStringLiteral("BtnFontBold"), QStringLiteral("False"));
    doc.setValue(kProps, QStringLiteral("TabFontSize"), QStringLiteral("Default"));
    doc.setValue(kProps, QStringLiteral("TabFontBold"), QStringLiteral("False"));
    doc.setValue(kProps, QStringLiteral("Default_Deck"), QString::number(defaultDeck_));
    QString error;
    if (!doc.write(&error)) {
        log("New button file " + file + " could not be written (" + error + ")");
        warn("The button file\r\n" + file + "\r\ncould not be written.\r\n" + error);
        return false;
    }
    log("New button file created: " + file);
    return fLoadButtonFile(file);
}

// Puts the newest file first. Removing the name before adding it keeps a reopened file from
// appearing twice, and the list is cut to ten entries.
void Tfrm_cvHotBtns::pAddRecentFile(const QString& fileName) {
    recent_.removeAll(fileName);
    recent_.prepend(fileName);
    while (recent_.size() > 10)
        recent_.removeLast();
}

void Tfrm_cvHotBtns::openClick() {
    platform::FileRequest r;
    r.kind = platform::FileRequestKind::Open;
    r.title = QStringLiteral("Open a Button File");
    r.filter = QStringLiteral("Hot Button Files (*.btn)|*.btn|All Files (*.*)|*.*");
    r.defaultExtension = QStringLiteral("btn");
    r.folder = lastFolder_;
    r.owner = this;
    if (!platform::dialogs().chooseFile(r))
        return;
    // Remembered even if the chosen file then fails to load, so the next dialog opens in the same
    // folder. The slash is added because absolutePath returns none at the end.
    lastFolder_ = QFileInfo(r.fileName).absolutePath() + '/';
    fLoadButtonFile(r.fileName);
}

void Tfrm_cvHotBtns::saveAsClick() {
    platform::FileRequest r;
    r.kind = platform::FileRequestKind::Save;
    r.title = QStringLiteral("Save Current Button File As ..");
    r.filter = QStringLiteral("Hot Button Files (*.btn)|*.btn|All Files (*.*)|*.*");
    r.defaultExtension = QStringLiteral("btn");
    r.folder = lastFolder_;
    // The dialog asks about overwriting, since pSaveButtonFileAs replaces the target without a
    // question.
    r.overwritePrompt = true;
    r.owner = this;
    if (!platform::dialogs().chooseFile(r))
        return;
    lastFolder_ = QFileInfo(r.fileName).absolutePath() + '/';
    pSaveButtonFileAs(r.fileName);
}

void Tfrm_cvHotBtns::newClick() {
    platform::InputRequest r;
    r.caption = QStringLiteral("Create New Button File");
    r.prompt = QStringLiteral("Enter a new name (no extension):");
    const QPoint at = QCursor::pos();
    r.x = at.x();
    r.y = at.y();
    // An empty name is treated like a cancelled input.
    if (platform::dialogs().inputQuery(r) && !r.value.isEmpty())
        pCreateButtonFile(r.value);
}

// A file that has disappeared stays in the list unless the operator agrees to remove it, as it may
// only be out of reach for a while.
void Tfrm_cvHotBtns::recentClick(const QString& fileName) {
    if (QFileInfo::exists(fileName)) {
        fLoadButtonFile(fileName);
        return;
    }
    if (platform::MessageDlg("File " + fileName + " cannot be found.\r\nRemove the item from the list?",
                             platform::MsgDlgType::mtWarning,
                             platform::mbYes | platform::mbNo) == platform::mrYes)
        recent_.removeAll(fileName);
}

// ---- Toolbars

void Tfrm_cvHotBtns::pResetToolbars() {
    // Painting is held back while the bars are hidden and shown again, so the steps in between are
    // not seen.
    setUpdatesEnabled(false);
    for (int i : {3, 2, 1, 0})
        bars_[size_t(i)]->hide();
    bars_[1]->show();
    bars_[0]->show();
    // isVisibleTo tells whether a bar would show with the wall. This also runs in the constructor,
    // where isVisible would be false for every bar because the wall itself is not shown yet.
    buttonsToggle_->setChecked(bars_[2]->isVisibleTo(this));
    tabsToggle_->setChecked(bars_[3]->isVisibleTo(this));
    setUpdatesEnabled(true);
}

void Tfrm_cvHotBtns::pRestoreDefaultToolbars() {
    const QString file = settingsDir() + kDefBars;
    QFile f(file);
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
        barHost_->restoreState(f.readAll());
        log("Default bar settings restored from: " + file);
    } else {
        warn("The default settings file " + file +
             " does not exist.\r\nRestore default bar settings failed.");
    }
    // Runs even when the layout file could not be read, so the operator at least gets the standard
    // choice of visible bars.
    pResetToolbars();
}

// ---- Settings of the wall

void Tfrm_cvHotBtns::pLoadWallSettings(const QString& iniFile, const QString& section, int defMonitor,
                                       int defRight, int defTop, const QString& mruSection) {
    // Restores size, place, colours and the recent list. It sets the name of the button file but
    // does not read it; loading the buttons is left to fLoadButtonFile.
    settings::TpvIniFile ini(iniFile);
    const int count = int(ui::monitorList().size());
    int monitor = ini.ReadInteger(section, QStringLiteral("MonitorNum"), defMonitor);
    // A monitor that is no longer there falls back to defMonitor, and to 0 if that is missing too.
    // With two monitors, a stored 2 and a default of 1 give 1; a default of 3 gives 0.
    if (monitor < 0 || monitor >= count)
        monitor = defMonitor >= 0 && defMonitor < count ? defMonitor : 0;
    // The size is set first because the place below is worked out from the frame size. A missing
    // value keeps the present size.
    resize(ini.ReadInteger(section, QStringLiteral("Width"), width()),
           ini.ReadInteger(section, QStringLiteral("Height"), height()));
    const ui::StoredWindowPlace place =
        ui::fStoredWindowPlace(monitor, ini.ValueExists(section, QStringLiteral("Top")),
                               ini.ReadInteger(section, QStringLiteral("Top"), 0),
                               ini.ReadInteger(section, QStringLiteral("Left"), 0), defMonitor,
                               ui::monitorRect(monitor).y() + defTop, defRight, frameGeometry().size());
    buttonFile_ = ini.ReadString(section, QStringLiteral("ButtonFile"), buttonFile_);
    lastFolder_ = ini.ReadString(section, QStringLiteral("LastFolder"), lastFolder_);
    lastBG = ini.ReadString(section, QStringLiteral("Last_Btn_BG_Color"), kDefaultBtnBG);
    lastFG = ini.ReadString(section, QStringLiteral("Last_Btn_FG_Color"), kDefaultBtnFG);
    defaultBG = ini.ReadString(section, QStringLiteral("Default_Btn_BG_Color"), kDefaultBtnBG);
    defaultFG = ini.ReadString(section, QStringLiteral("Default_Btn_FG_Color"), kDefaultBtnFG);
    recent_.clear();
    const int n = ini.ReadInteger(mruSection, QStringLiteral("Count"), 0);
    // Entries are numbered from 1 with two digits, MRU01 onwards, and keep their order, newest
    // first.
    for (int i = 1; i <= n; ++i)
        recent_ << ini.ReadString(mruSection, QStringLiteral("MRU%1").arg(i, 2, 10, QChar('0')), QString());
    // Recorded as well as applied, because showEvent moves the window to place_ again.
    place_ = place.topLeft;
    monitor_ = place.monitor;
    if (pos() != place_)
        move(place_);
    updateCaption();
}

void Tfrm_cvHotBtns::pSaveWallSettings(const QString& iniFile, const QString& section, bool saveLayout,
                                       const QString& mruSection) {
    // A hidden wall keeps the place recorded when it was hidden.
    if (isVisible())
        remember();
    settings::TpvIniFile ini(iniFile);
    const QRect m = ui::monitorRect(monitor_);
    ini.WriteInteger(section, QStringLiteral("MonitorNum"), monitor_);
    // Top and Left are stored relative to the monitor's corner. A wall at (2020, 140) on a monitor
    // starting at (1920, 0) is stored as Left 100 and Top 140, and so stays in place on that
    // monitor if the monitors are rearranged.
    ini.WriteInteger(section, QStringLiteral("Top"), place_.y() - m.y());
    ini.WriteInteger(section, QStringLiteral("Left"), place_.x() - m.x());
    ini.WriteInteger(section, QStringLiteral("Height"), height());
    ini.WriteInteger(section, QStringLiteral("Width"), width());
    ini.WriteString(section, QStringLiteral("ButtonFile"), buttonFile_);
    ini.WriteString(section, QStringLiteral("LastFolder"), lastFolder_);
    ini.WriteString(section, QStringLiteral("Last_Btn_BG_Color"), lastBG);
    ini.WriteString(section, QStringLiteral("Last_Btn_FG_Color"), lastFG);
    ini.WriteString(section, QStringLiteral("Default_Btn_BG_Color"), defaultBG);
    ini.WriteString(section, QStringLiteral("Default_Btn_FG_Color"), defaultFG);
    // The section is erased first so that a shorter list leaves no old entries behind. An empty
    // list leaves no Count, which reads back as 0.
    ini.EraseSection(mruSection);
    if (!recent_.isEmpty()) {
        ini.WriteInteger(mruSection, QStringLiteral("Count"), int(recent_.size()));
        for (int i = 0; i < recent_.size(); ++i)
            ini.WriteString(mruSection, QStringLiteral("MRU%1").arg(i + 1, 2, 10, QChar('0')), recent_[i]);
    }
    if (saveLayout)
        platform::writeFileAtomically(settingsDir() + kBars, barHost_->saveState());
}

// ---- The buttons

void Tfrm_cvHotBtns::buttonClick(TTarn_cxHotButton* b) {
    // The wall does not run buttons itself. Without a callback the click is logged and the
    // operator is told.
    if (OnHotButtonExecute) {
        OnHotButtonExecute(this, b);
        return;
    }
    log(QStringLiteral("Hot button execution aborted: event handler not assigned."));
    warn(QStringLiteral("Hot button execution event handler not assigned!"));
}

void Tfrm_cvHotBtns::buttonDrop(TTarn_cxHotButton* b, const QMimeData* data) {
    if (!OnDropLogItem) {
        log(QStringLiteral("DragDrop failed: event handler not assigned."));
        warn(QStringLiteral("Hot button drag && drop event handler not assigned!"));
        return;
    }
    // A function button would be overwritten by the dropped item, so this has to be confirmed
    // first.
    if (b->hbIsFunction && !fConfirmCartPlay())
        return;
    if (!OnDropLogItem(b, data, b))
        return; // nothing was filled
    // Set after the callback has filled the button, so the default deck replaces whatever deck it
    // had, and before the button is written to the file.
    b->hbPlayChannel = defaultDeck_;
    pWriteButton(b);
}

void Tfrm_cvHotBtns::buttonConfigure(TTarn_cxHotButton* b, const QPoint& globalPos) {
    // The structure works in both directions: it brings deck names, colours and position to the
    // dialog and carries the chosen colours back.
    THotBtnCfgCaller caller;
    caller.captionSuffix =
        " : Page \"" + pages_->tabText(pages_->currentIndex()) + "\" Button " + QString::number(b->hbBtnID);
    caller.deckNames = commaTextItems(deckNames_);
    caller.defaultDeck = defaultDeck_;
    caller.lastBG = lastBG;
    caller.lastFG = lastFG;
    caller.defaultBG = defaultBG;
    caller.defaultFG = defaultFG;
    caller.mouse = globalPos;
    caller.left = globalPos.x() + 75;
    if (actionsFor)
        caller.actions = actionsFor();
    // An assigned runHotBtnCfg replaces the way the dialog is run; otherwise it runs modally.
    const auto run = runHotBtnCfg ? runHotBtnCfg : [](TfrmHotBtnCfg& dlg) { return dlg.exec(); };
    // When the configuration is not accepted, neither the file nor the remembered colours change.
    if (!fConfigureHotButton(*b, caller, run))
        return;
    pWriteButton(b);
    // A colour equal to the default is not remembered as the last one used, so choosing the
    // default keeps the previous special colour on offer. The comparison uses the defaults as they
    // came back from the dialog.
    if (caller.lastBG != caller.defaultBG)
        lastBG = caller.lastBG;
    if (caller.lastFG != caller.defaultFG)
        lastFG = caller.lastFG;
    defaultBG = caller.defaultBG;
    defaultFG = caller.defaultFG;
}

} // namespace onair
