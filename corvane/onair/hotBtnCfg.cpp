/*
 * Builds the dialog that edits one hot button and carries the values in and out of it.
 * fConfigureHotButton copies the button and the caller's colors into the dialog, has it run by the
 * function it is given, and writes back only when the result is Accepted. Inside the dialog the
 * chosen kind decides, through layOut, which fields are enabled and how long the name may be.
 * Apply and Cancel both end in done, which refuses to close on an incomplete entry unless the
 * button was cleared. The last-used and default colors are working copies that reach the caller
 * together with the button.
 */
#include "corvane/onair/hotBtnCfg.h"

#include "common/ui/colorPicker.h"
#include "common/ui/monitors.h"
#include "corvane/onair/hotButton.h"
#include "platform/dialogservice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace onair {

namespace {} // namespace

// The keys are the object names given in the constructor, and showEvent finds the widgets by them.
// A widget renamed in one place only is passed over silently and gets no help context.
const std::vector<std::pair<const char*, int>>& TfrmHotBtnCfg::helpContexts() {
    static const std::vector<std::pair<const char*, int>> table = {
        {"rgActionType", 25102},
        {"cbDeck", 25103},
        {"lcbAction", 25104},
        {"edCartNo", 25105},
        {"edCaption", 25106},
        {"cbBGColor", 25107},
        {"cbFGColor", 25108},
        {"btnClear", 25109},
        {"btnApply", 25110},
        {"btnCancel", 25111},
        {"btnLastColors", 25209},
        {"btnDefaultColors", 25210},
        {"btnSetDefaultColors", 25211},
    };
    return table;
}

TfrmHotBtnCfg::TfrmHotBtnCfg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Configure Button"));
    auto* top = new QVBoxLayout(this);

    auto* kindBox = new QGroupBox(QStringLiteral(" Action Type "), this);
    kindBox->setObjectName(QStringLiteral("rgActionType"));
    auto* kl = new QHBoxLayout(kindBox);
    kindGroup_ = new QButtonGroup(this);
    const char* kindTexts[] = {"Play Cart", "Ribo Function", "Corvane Action"};
    // The loop index becomes the button id, which kind() returns and layOut uses as its row
    // number, so these texts, the layout rows and the hk constants must stay in the same order.
    for (int i = 0; i < 3; ++i) {
        kinds_[size_t(i)] = new QRadioButton(QString::fromLatin1(kindTexts[i]), kindBox);
        kindGroup_->addButton(kinds_[size_t(i)], i);
        kl->addWidget(kinds_[size_t(i)]);
    }
    // idClicked comes only from a user's click, not from setChecked, which is why setKind calls
    // layOut itself.
    connect(kindGroup_, &QButtonGroup::idClicked, this, [this] { layOut(); });
    top->addWidget(kindBox);

    auto* deckBox = new QGroupBox(QStringLiteral(" Playback Deck "), this);
    auto* dl = new QVBoxLayout(deckBox);
    deck_ = new QComboBox(deckBox);
    deck_->setObjectName(QStringLiteral("cbDeck"));
    dl->addWidget(deck_);
    top->addWidget(deckBox);

    auto* actionBox = new QGroupBox(QStringLiteral(" Select Corvane Action "), this);
    auto* al = new QVBoxLayout(actionBox);
    action_ = new QComboBox(actionBox);
    action_->setObjectName(QStringLiteral("lcbAction"));
    al->addWidget(action_);
    // activated fires only for a user's choice, so selecting an action from code leaves the name
    // field alone. The name comes from the second data role because the visible text also holds a
    // tab and the id.
    connect(action_, &QComboBox::activated, this, [this] {
        if (kind() == hkAction && action_->currentIndex() >= 0)
            name_->setText(action_->currentData(Qt::UserRole + 1).toString());
    });
    top->addWidget(actionBox);

    auto* info = new QGroupBox(QStringLiteral(" Button Info "), this);
    auto* il = new QGridLayout(info);
    nameLabel_ = new QLabel(QStringLiteral("Cart No:"), info);
    name_ = new QLineEdit(info);
    name_->setObjectName(QStringLiteral("edCartNo"));
    caption_ = new QLineEdit(info);
    caption_->setObjectName(QStringLiteral("edCaption"));
    il->addWidget(nameLabel_, 0, 0);
    il->addWidget(name_, 0, 1);
    il->addWidget(new QLabel(QStringLiteral("Caption:"), info), 1, 0);
    il->addWidget(caption_, 1, 1);
    top->addWidget(info);

    auto* colors = new QGroupBox(QStringLiteral(" Button Colors "), this);
    auto* cl = new QGridLayout(colors);
    preview_ = new QLabel(QStringLiteral("Button Display Colors"), colors);
    QFont bold = preview_->font();
    bold.setBold(true);
    preview_->setFont(bold);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setAutoFillBackground(true);
    back_ = new ui::TColorPicker(colors);
    back_->setObjectName(QStringLiteral("cbBGColor"));
    text_ = new ui::TColorPicker(colors);
    text_->setObjectName(QStringLiteral("cbFGColor"));
    connect(back_, &ui::TColorPicker::colorChanged, this, [this] { updatePreview(); });
    connect(text_, &ui::TColorPicker::colorChanged, this, [this] { updatePreview(); });
    cl->addWidget(preview_, 0, 0, 1, 3);
    cl->addWidget(new QLabel(QStringLiteral("Background"), colors), 1, 0);
    cl->addWidget(back_, 1, 1);
    cl->addWidget(new QLabel(QStringLiteral("Text"), colors), 2, 0);
    cl->addWidget(text_, 2, 1);
    auto addButton = [this](QWidget* parent, const char* text, const char* name, const char* hint) {
        auto* b = new QPushButton(QString::fromLatin1(text), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(hint));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press whichever has the focus; with this off, Enter goes to Apply.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* useLast = addButton(colors, "Use Last Colors", "btnLastColors", "Apply last-used colors");
    QPushButton* useDefault =
        addButton(colors, "Use Default Colors", "btnDefaultColors", "Apply default colors");
    QPushButton* setDefault = addButton(colors, "Set Default Colors", "btnSetDefaultColors",
                                        "Set current colors as the default colors");
    cl->addWidget(useLast, 3, 0);
    cl->addWidget(useDefault, 3, 1);
    cl->addWidget(setDefault, 3, 2);
    // The color members are read at the click, so values assigned after construction are the ones
    // applied.
    connect(useLast, &QPushButton::clicked, this, [this] {
        back_->setColorText(lastBG);
        text_->setColorText(lastFG);
    });
    connect(useDefault, &QPushButton::clicked, this, [this] {
        back_->setColorText(defaultBG);
        text_->setColorText(defaultFG);
    });
    // Changes the dialog's copy only; if the dialog is cancelled, the new defaults are dropped.
    connect(setDefault, &QPushButton::clicked, this, [this] {
        defaultBG = back_->colorText();
        defaultFG = text_->colorText();
    });
    top->addWidget(colors);

    auto* buttons = new QHBoxLayout;
    QPushButton* clear = addButton(this, "Cl&ear", "btnClear", "Clear the button contents");
    QPushButton* apply = addButton(this, "&Apply", "btnApply", "Save changes to the button");
    QPushButton* cancel = addButton(this, "&Cancel", "btnCancel", "Cancel changes to the button");
    apply->setDefault(true);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    connect(clear, &QPushButton::clicked, this, &TfrmHotBtnCfg::clearClick);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    top->addLayout(buttons);

    back_->setColorText(kDefaultBtnBG);
    text_->setColorText(kDefaultBtnFG);
    // Has to come after the widgets are built, since layOut touches the name field, the deck list
    // and the action list.
    setKind(hkPlayCart);
}

// Compares the whole caption including the mnemonic mark, so the clear button is found as
// "Cl&ear", not "Clear". Gives null when nothing matches.
QPushButton* TfrmHotBtnCfg::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Sorted by name for display. The id goes into the item's user data and the bare name into the
// next role: id 12 named "Next" is shown as "Next", a tab and "12".
void TfrmHotBtnCfg::setActions(std::vector<std::pair<int, QString>> actions) {
    std::sort(actions.begin(), actions.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    action_->clear();
    for (const auto& [id, name] : actions) {
        action_->addItem(name + "\t" + QString::number(id), id);
        action_->setItemData(action_->count() - 1, name, Qt::UserRole + 1);
    }
    // A combo box selects its first item when it is filled; without this reset actionId() would
    // report an action nobody chose.
    action_->setCurrentIndex(-1);
}

void TfrmHotBtnCfg::setDeckNames(const QStringList& names) {
    deck_->clear();
    deck_->addItems(names);
}

// A kind outside 0 to 2 keeps the current choice and only refreshes the fields.
void TfrmHotBtnCfg::setKind(int kind) {
    if (kind >= 0 && kind < 3)
        kinds_[size_t(kind)]->setChecked(true);
    layOut();
}

int TfrmHotBtnCfg::kind() const {
    // checkedId() is -1 while no radio button is checked; raising it to 0 keeps the index into the
    // layout table valid.
    return std::max(0, kindGroup_->checkedId());
}

// Id and name must both match. When no item does, nothing is selected, and Apply is refused until
// the user picks an action.
void TfrmHotBtnCfg::selectAction(int id, const QString& name) {
    action_->setCurrentIndex(-1);
    for (int i = 0; i < action_->count(); ++i)
        if (action_->itemData(i).toInt() == id && action_->itemData(i, Qt::UserRole + 1).toString() == name)
            action_->setCurrentIndex(i);
}

int TfrmHotBtnCfg::actionId() const {
    return action_->currentIndex() >= 0 ? action_->currentData().toInt() : -1;
}

// Adapts the name label, the enabled fields and the name's length limit to the current kind. For
// an action the name field is locked, because its text is filled in from the chosen list entry.
void TfrmHotBtnCfg::layOut() {
    struct Layout {
        const char* label;
        bool nameOn;
        int maxLength;
        bool deckOn;
        bool actionOn;
    };
    static const Layout layouts[] = {{"Cart No:", true, 4, true, false},
                                     {"Function Name:", true, 25, false, false},
                                     {"Action Name:", false, 30, false, true}};
    const Layout& l = layouts[kind()];
    nameLabel_->setText(QString::fromLatin1(l.label));
    name_->setEnabled(l.nameOn);
    // Lowering the limit also cuts text already in the field: switching from a 10-letter function
    // name to a cart leaves its first 4 characters.
    name_->setMaxLength(l.maxLength);
    deck_->setEnabled(l.deckOn);
    action_->setEnabled(l.actionOn);
}

void TfrmHotBtnCfg::updatePreview() {
    preview_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; }")
                                .arg(back_->color().name(), text_->color().name()));
}

void TfrmHotBtnCfg::clearClick() {
    setKind(hkPlayCart);
    // Falls back to the first deck when the default lies beyond the list.
    deck_->setCurrentIndex(defaultDeck < deck_->count() ? defaultDeck : 0);
    name_->clear();
    caption_->setText(kBlankCaption);
    back_->setColorText(defaultBG);
    text_->setColorText(defaultFG);
    action_->setCurrentIndex(-1);
    updatePreview();
    // Lets done() skip its checks, which the emptied name would fail, and makes
    // fConfigureHotButton store the button as not configured.
    cleared_ = true;
}

// Shows the message first and then moves the focus to the field to correct. The result is false in
// every case; done() discards it.
bool TfrmHotBtnCfg::warn(const QString& text, QWidget* focus) {
    platform::MessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK);
    focus->setFocus();
    return false;
}

// Accept and reject both pass through here. Returning before QDialog::done keeps the dialog open
// with its entries intact, so each failed check leaves the user at the field concerned. A
// cancelled dialog is not checked. A cart number must have exactly 4 characters once fTrimControls
// has been applied, a function name must not be empty, an action must be selected, and each kind
// needs a caption.
void TfrmHotBtnCfg::done(int result) {
    if (result == QDialog::Accepted && !cleared_) {
        const QString name = fTrimControls(name_->text());
        switch (kind()) {
        case hkPlayCart:
            if (name.size() != 4)
                return void(warn(QStringLiteral("The cart number is invalid."), name_));
            break;
        case hkFunction:
            if (name.isEmpty())
                return void(warn(QStringLiteral("You must enter a valid function name."), name_));
            break;
        default:
            if (actionId() < 0)
                return void(warn(QStringLiteral("You must select an Action."), action_));
            break;
        }
        if (fTrimControls(caption_->text()).isEmpty())
            return void(warn(QStringLiteral("You must enter a button label."), caption_));
    }
    QDialog::done(result);
}

void TfrmHotBtnCfg::showEvent(QShowEvent* event) {
    for (const auto& [name, context] : helpContexts())
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setProperty("helpContext", context);
    QDialog::showEvent(event);
}

// Works in coordinates relative to the monitor's top. With a dialog 400 high on a monitor of 1080,
// the mouse at 300 gives 250, while at 800 the dialog would reach 1200, so it goes to 1080 - 400 -
// 30 = 650. Near the top edge, at 50 or less, it starts level with the mouse.
int fHotBtnCfgTop(int mouseY, int dialogHeight, int monitorHeight) {
    if (mouseY <= 50)
        return mouseY;
    if (dialogHeight + mouseY > monitorHeight)
        return monitorHeight - dialogHeight - 30;
    return mouseY - 50;
}

bool fConfigureHotButton(TTarn_cxHotButton& b, THotBtnCfgCaller& caller,
                         const std::function<int(TfrmHotBtnCfg&)>& run) {
    TfrmHotBtnCfg dlg;
    dlg.setActions(caller.actions);
    // Settles the size before the placement below reads the height.
    dlg.adjustSize();
    // Placement within the monitor under the mouse: the top by the mouse's height, the caller's
    // left edge, both kept on that monitor.
    const QRect monitor = ui::monitorRect(ui::monitorIndexOf(QRect(caller.mouse, QSize(1, 1))));
    // On a monitor starting at y = 1080 with the mouse at 1380, the relative height is 300; a
    // dialog that fits gets 250 back, and adding the monitor's top gives 1330.
    const int top =
        monitor.y() + fHotBtnCfgTop(caller.mouse.y() - monitor.y(), dlg.height(), monitor.height());
    dlg.move(ui::keptOnMonitor(monitor, QPoint(caller.left, top), dlg.size()));
    dlg.setWindowTitle(dlg.windowTitle() + caller.captionSuffix);
    dlg.setDeckNames(caller.deckNames);
    // An index outside the deck list is not taken over, so the dialog keeps its own initial
    // default.
    if (caller.defaultDeck >= 0 && caller.defaultDeck < caller.deckNames.size())
        dlg.defaultDeck = caller.defaultDeck;
    // The kind must be set before the name: the constructor left the cart limit of 4 in force, and
    // a longer function or action name would be cut on assignment. Two fields of the button encode
    // the three kinds: not a function is a cart, a function with type 0 is a function name,
    // another type is an action.
    if (!b.hbIsFunction) {
        dlg.setKind(hkPlayCart);
    } else if (b.hbActionType == 0) {
        dlg.setKind(hkFunction);
    } else {
        dlg.setKind(hkAction);
        dlg.selectAction(b.hbActionID, b.hbCartNo);
    }
    dlg.deckBox()->setCurrentIndex(b.hbPlayChannel >= 0 && b.hbPlayChannel < caller.deckNames.size()
                                       ? b.hbPlayChannel
                                       : dlg.defaultDeck);
    dlg.nameEdit()->setText(b.hbCartNo);
    dlg.captionEdit()->setText(b.text());
    dlg.backPicker()->setColorText(b.backColorText().isEmpty() ? kDefaultBtnBG : b.backColorText());
    dlg.textPicker()->setColorText(b.textColorText());
    dlg.lastBG = caller.lastBG;
    dlg.lastFG = caller.lastFG;
    dlg.defaultBG = caller.defaultBG;
    dlg.defaultFG = caller.defaultFG;
    // Any other result leaves the button and the caller's colors untouched.
    if (run(dlg) != QDialog::Accepted)
        return false;
    // Pending events are handled before the first change, so handlers running now still see the
    // button's old contents.
    QCoreApplication::processEvents();
    b.setText(dlg.captionEdit()->text());
    switch (dlg.kind()) {
    case hkPlayCart:
        // Only cart numbers are stored in upper case; function and action names keep their
        // spelling.
        b.hbCartNo = dlg.nameEdit()->text().toUpper();
        b.hbIsFunction = false;
        b.hbActionType = 0;
        b.hbActionID = 0;
        break;
    case hkFunction:
        b.hbCartNo = dlg.nameEdit()->text();
        b.hbIsFunction = true;
        b.hbActionType = 0;
        b.hbActionID = 0;
        break;
    default:
        b.hbCartNo = dlg.nameEdit()->text();
        b.hbIsFunction = true;
        b.hbActionType = 1;
        b.hbActionID = dlg.actionId();
        break;
    }
    // With an empty deck list the current index is -1, which is stored as channel 0.
    b.hbPlayChannel = std::max(0, dlg.deckBox()->currentIndex());
    b.setColors(dlg.backPicker()->colorText(), dlg.textPicker()->colorText());
    b.hbConfigured = !dlg.cleared();
    // The colors just applied become the last-used pair, also after a clear, ready for the next
    // dialog opened with this caller record.
    caller.lastBG = dlg.backPicker()->colorText();
    caller.lastFG = dlg.textPicker()->colorText();
    caller.defaultBG = dlg.defaultBG;
    caller.defaultFG = dlg.defaultFG;
    return true;
}

} // namespace onair
