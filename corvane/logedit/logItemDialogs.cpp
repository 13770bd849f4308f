/*
 * Builds the dialogs that choose a log item's kind and edit its fields, with the checks and type
 * tables behind them. The checks are free functions on plain values, so they need no window. On OK
 * the shared dialog base calls the dialog's okCheck, shows a failure and asks fieldWidget where to
 * put the focus. The cart dialogs also take a cart by drop or by typed number, and both ways end
 * in fillFromCart.
 */
#include "corvane/logedit/logItemDialogs.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/cartCategories.h"
#include "common/ui/messageForm.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/logItemRecords.h"
#include "platform/dialogservice.h"

#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace logedit {

const std::array<TLogTypeRow, 16> kProgramTypes = {{
    {"Agriculture", "AGR", "Agriculture"},
    {"Commercial", "CM", "Commercial"},
    {"Editorial", "EDIT", "Editorial"},
    {"Educational", "EDUC", "Educational"},
    {"Entertainment", "E", "Entertainment"},
    {"Instructional", "I", "Instructional"},
    {"Music", "M", "Music"},
    {"News", "N", "News"},
    {"Other", "O", "Other"},
    {"Political", "POL", "Political"},
    {"Promotional - Promo", "PRO", "Promotional - Promo"},
    {"Public Affairs", "PA", "Public Affairs"},
    {"Public Service Ann.", "PSA", "Public Service Ann."},
    {"Religious", "R", "Religious"},
    {"Sponsor", "SPN", "Sponsor"},
    {"Sports", "S", "Sports"},
}};

// The row order carries meaning. TfrmDirective uses the combo index as the row number, so the list
// must stay unsorted. LP and LR stand in several rows, told apart by the mark that starts the
// short description. The unmarked row must come first, because fSelectDirectiveType takes the
// first match for an unmarked description.
const std::array<TLogTypeRow, 13> kDirectiveTypes = {{
    {"LP - Load Play Stopset", "LP", "Load Play"},
    {"LR - Load Required Stopset", "LR", "Load Required Brk"},
    {"LS - Load Optional Stopset", "LS", "Load Optional Brk"},
    {"Time Approximate Load Play", "LP", "~ Load Play"},
    {"Time Approximate Load Required", "LR", "~ Load Required Brk"},
    {"Time Offset Load Play", "LP", ":xx Load Play"},
    {"Time Offset Load Required", "LR", ":xx Load Required"},
    {"$ Cast-Off Load Play", "LP", "$ Load Play"},
    {"$ Cast-Off Load Required", "LR", "$ Load Required"},
    {"^ Suspend Automation", "LR", "^ Suspend Automation"},
    {"@ Resume Automation", "LR", "@ Resume Automation"},
    {"! Hard Sync Load Required", "LR", "! Hard Sync Load Required"},
    {"! Hard Sync Load Play", "LP", "! Hard Sync Load Play"},
}};

// These are the leading marks used by the short descriptions in kDirectiveTypes. A row with a new
// mark needs it added here, or its descriptions would be taken as unmarked.
bool fIsMarkChar(QChar c) {
    return QStringLiteral("!$:@^~").contains(c);
}

// Letters and digits are compared as ASCII ranges, so accented letters are refused, which QChar's
// own letter test would let through. The asterisk is not in the set, so **** needs its own test in
// fCartOkCheck.
bool fIsCartChar(QChar c) {
    const ushort u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    return QStringLiteral("!#%+=@^{}").contains(c);
}

// ---- checks

TOkCheck fControlCharCheck(const QStringList& texts, TCheckField field) {
    // Stops at the first control character, such as a tab or a line break. The one field passed in
    // is reported for all the texts, and an empty text passes.
    for (const QString& t : texts)
        for (QChar c : t)
            if (c.category() == QChar::Other_Control)
                return {QStringLiteral("A log field cannot hold a control character."), field};
    return {};
}

TOkCheck fDescriptionOkCheck(const QString& description) {
    if (description.isEmpty())
        return {QStringLiteral("You must enter a description."), cfDescription};
    return fControlCharCheck({description}, cfDescription);
}

TOkCheck fDirectiveOkCheck(bool typeSelected, const QString& description) {
    if (!typeSelected)
        return {QStringLiteral("You must select a directive type."), cfType};
    return fDescriptionOkCheck(description);
}

TOkCheck fCartOkCheck(const QString& cart, const QString& description, int lengthSecs,
                      bool openAvailAllowed) {
    if (cart.size() != 4)
        return {QStringLiteral("Cart number field is invalid. [ Must be 4 characters ]"), cfCart};
    // Four asterisks are accepted before the character test, which would refuse them. The
    // description and length are not looked at in this case.
    if (openAvailAllowed && cart == QLatin1String("****"))
        return {};
    for (QChar c : cart)
        if (!fIsCartChar(c))
            return {"Cart number is invalid. Invalid Character: [ " + QString(c) + " ]", cfCart};
    // A # needs another one directly beside it: 12## passes, 1#2# is refused.
    if (cart.contains('#') && !cart.contains(QLatin1String("##")))
        return {"Cart number is invalid. Voice Number must be \"##\": [ " + cart + " ]", cfCart};
    if (description.isEmpty())
        return {QStringLiteral("You must enter a description."), cfDescription};
    if (TOkCheck c = fControlCharCheck({description}, cfDescription); !c.ok())
        return c;
    // 999 * 60 + 59 = 59999 seconds, or 16:39:59 in the length field. That field can hold up to
    // 23:59:59, so the limit can be exceeded.
    if (lengthSecs > 59999)
        return {QStringLiteral("The length value is greater than 999 minutes, 59 seconds"), cfLength};
    return {};
}

// Finds the combo row for a code, using the description's first character to choose among rows
// with the same code. LR with "$ News" gives row 8, LR with "News" gives row 1, and LS with "~
// News" gives -1 because no LS row has that mark. The code may be in lower case or have spaces
// around it.
int fSelectDirectiveType(const QString& code, const QString& description) {
    const QString c = code.trimmed().toUpper();
    const bool marked = !description.isEmpty() && fIsMarkChar(description[0]);
    int first = -1;
    for (int i = 0; i < int(kDirectiveTypes.size()); ++i) {
        if (c != QLatin1String(kDirectiveTypes[size_t(i)].code))
            continue;
        if (first < 0)
            first = i;
        if (!marked)
            return i;
        if (QLatin1String(kDirectiveTypes[size_t(i)].shortDesc).startsWith(description[0]))
            return i;
    }
    return marked ? -1 : first;
}

// Makes the description agree with a newly chosen type while keeping its words. For a type marked
// $, both "News" and "~News" become "$News", and "$News" stays; for an unmarked type "~News"
// becomes "News".
QString fDirectiveDescForType(const QString& description, bool shownEmpty, const QString& typeShortDesc) {
    // A description that was empty when shown takes the type's short description even if the field
    // holds text by now, so going from one type to the next replaces the earlier default.
    if (shownEmpty || description.isEmpty())
        return typeShortDesc;
    if (!typeShortDesc.isEmpty() && fIsMarkChar(typeShortDesc[0])) {
        const QChar m = typeShortDesc[0];
        if (description.startsWith(m))
            return description;
        if (fIsMarkChar(description[0]))
            return m + description.mid(1);
        return m + description;
    }
    if (fIsMarkChar(description[0]))
        return description.mid(1);
    return description;
}

namespace {

// The help contexts of the dialogs' controls, by the controls' names.
const std::pair<const char*, int> kHelpContexts[] = {
    {"edLogTime", 19044}, {"edCart", 19045},     {"edDesc", 19046},    {"edNote", 19046},
    {"cbType", 19047},    {"edCustNo", 19048},   {"cbPosFlag", 19049}, {"edProdCode", 19050},
    {"edModID", 19051},   {"btnShowInv", 19052}, {"edLength", 19053},  {"cbDirType", 19054},
    {"edRelay", 19055},   {"cbMask", 19082},     {"cbInvView", 19093}, {"btnCancel", 19028},
    {"btnOK", 19029},     {"lbItemTypes", 19041}};

} // namespace

// One table serves all the dialogs: a name with no control in this dialog is passed over. A
// control renamed without its table entry loses its help context silently.
void fSetHelpContexts(QWidget* dialog) {
    for (const auto& [name, context] : kHelpContexts)
        if (QWidget* w = dialog->findChild<QWidget*>(QLatin1String(name)))
            w->setProperty(kHelpContextProperty, context);
}

namespace {

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

void fillProgramTypes(QComboBox* cb) {
    for (const TLogTypeRow& t : kProgramTypes)
        cb->addItem(QLatin1String(t.shown), QLatin1String(t.code));
}

// Selects the entry whose code equals the code, else shows the code as the text; true on a match.
bool setTypeOf(QComboBox* cb, const QString& code) {
    if (cb->count() > 0) {
        const int i = cb->findData(code);
        if (i >= 0) {
            cb->setCurrentIndex(i);
            return true;
        }
    }
    // The selection is cleared first because a change of index rewrites the edit text; in the
    // other order the code would be lost when an entry had been selected.
    cb->setCurrentIndex(-1);
    cb->setEditText(code);
    return false;
}

// The index can stay on an entry after other text is typed over it, so it counts only while its
// own text is still shown. Picking News gives N; typing PROMOX gives its first four characters,
// PROM.
QString typeCodeOf(const QComboBox* cb) {
    const int i = cb->currentIndex();
    if (i >= 0 && cb->itemText(i) == cb->currentText())
        return cb->itemData(i).toString();
    return cb->currentText().left(4);
}

} // namespace

// ---- the kind chooser

TfrmLEInsert::TfrmLEInsert(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLEInsert"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the Item Type you wish to insert."), this));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("lbItemTypes"));
    list->installEventFilter(this);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    btnOK = makeButton(this, QString(), "btnOK");
    btnCancel = makeButton(this, QStringLiteral("&Cancel"), "btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOK->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QListWidget::itemClicked, this,
            [this] { btnOK->setEnabled(list->currentItem() != nullptr); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        if (list->currentItem())
            btnOK->click();
    });
    setMask(511);
    setAppendForm(false);
}

void TfrmLEInsert::showEvent(QShowEvent* event) {
    fSetHelpContexts(this);
    QDialog::showEvent(event);
}

// Bit k of the mask lists kind k. The kind is stored on the entry because rows shift when kinds
// are left out: mask 5 lists kinds 0 and 2, so row 1 is kind 2.
void TfrmLEInsert::setMask(int mask) {
    list->clear();
    for (int k = 0; k < int(kLogItemKindNames.size()); ++k)
        if (mask & (1 << k)) {
            auto* item = new QListWidgetItem(QLatin1String(kLogItemKindNames[size_t(k)]), list);
            item->setData(Qt::UserRole, k);
        }
}

void TfrmLEInsert::setAppendForm(bool append) {
    setWindowTitle(append ? QStringLiteral("Append Log Item") : QStringLiteral("Insert Log Item"));
    btnOK->setText(append ? QStringLiteral("&Append") : QStringLiteral("&Insert"));
}

// A current entry that is not selected counts as no choice, which is reported as 9.
int TfrmLEInsert::kind() const {
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 9;
}

bool TfrmLEInsert::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // An entry reached with the arrow keys has had no click to enable the button, and click()
        // does nothing on a disabled button, so it is enabled first.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list->currentItem()) {
            btnOK->setEnabled(true);
            btnOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the item dialogs' base

TLogItemDlg::TLogItemDlg(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* layout = new QVBoxLayout(this);
    fields_ = new QWidget(this);
    auto* column = new QVBoxLayout(fields_);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fields_);
    edTime = new QTimeEdit(this);
    edTime->setObjectName(QStringLiteral("edLogTime"));
    edTime->setDisplayFormat(QStringLiteral("HH:mm"));
    edTime->setToolTip(QStringLiteral("Log time in hours, minutes"));
    edTime->installEventFilter(this);
    btnOK = makeButton(this, QStringLiteral("&OK"), "btnOK");
    btnCancel = makeButton(this, QStringLiteral("&Cancel"), "btnCancel");
    // Return moves between the fields in these dialogs. An auto-default button would be pressed by
    // Return instead, so that behaviour is switched off.
    btnOK->setDefault(false);
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TLogItemDlg::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLogItemDlg::showEvent(QShowEvent* event) {
    // The lookup waits until the dialog is shown because derived constructors create their
    // controls after the base constructor has run.
    fSetHelpContexts(this);
    QDialog::showEvent(event);
}

// Appends the button row below the field panel. Fields added later still appear above it, since
// addField fills the panel's own layout; TfrmSpotDlg depends on this.
void TLogItemDlg::finishLayout() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

void TLogItemDlg::addField(const QString& label, QWidget* field) {
    auto* column = static_cast<QVBoxLayout*>(fields_->layout());
    if (!label.isEmpty())
        column->addWidget(new QLabel(label, fields_));
    field->setParent(fields_);
    column->addWidget(field);
    field->installEventFilter(this);
}

QTimeEdit* TLogItemDlg::makeLength() {
    edLength = new QTimeEdit(this);
    edLength->setObjectName(QStringLiteral("edLength"));
    edLength->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edLength->setToolTip(QStringLiteral("Length in hours, minutes, seconds"));
    return edLength;
}

QLineEdit* TLogItemDlg::makeText(int maxLength) {
    auto* e = new QLineEdit(this);
    e->setMaxLength(maxLength);
    return e;
}

// Integer division drops the seconds: 10:30:45 is 37845 seconds and comes back as 37800.
int TLogItemDlg::logTime() const {
    return edTime->time().msecsSinceStartOfDay() / 1000 / 60 * 60;
}

// The clamp is needed because QTime wraps at midnight: 86400 would turn into 00:00, but is held at
// 86399 and cut to the minute, 86340, shown as 23:59. Negative values become 00:00.
void TLogItemDlg::setLogTime(int secs) {
    edTime->setTime(QTime(0, 0).addSecs(std::clamp(secs, 0, 86399) / 60 * 60));
}

int TLogItemDlg::length() const {
    return edLength ? edLength->time().msecsSinceStartOfDay() / 1000 : 0;
}

// A length of 24 hours or more is held at 23:59:59, since a QTimeEdit holds a time of day; 90000
// seconds become 86399.
void TLogItemDlg::setLength(int secs) {
    if (edLength)
        edLength->setTime(QTime(0, 0).addSecs(std::clamp(secs, 0, 86399)));
}

// Derived dialogs answer for their own fields and pass the rest here. Null means that the check
// names a field without a control, and accept then leaves the focus alone.
QWidget* TLogItemDlg::fieldWidget(TCheckField field) const {
    if (field == cfTime)
        return edTime;
    if (field == cfLength)
        return edLength;
    return nullptr;
}

void TLogItemDlg::accept() {
    const TOkCheck check = okCheck();
    if (!check.ok()) {
        ui::MsgDlgOverForm(check.message, platform::MsgDlgType::mtInformation, platform::mbOK, this);
        if (QWidget* w = fieldWidget(check.field))
            w->setFocus();
        return;
    }
    QDialog::accept();
}

bool TLogItemDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed after the focus moves; passed on, it would reach QDialog's own
            // Return handling.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the dialogs

TfrmBlankRec::TfrmBlankRec(QWidget* parent) : TLogItemDlg(QStringLiteral("Blank Record"), parent) {
    setObjectName(QStringLiteral("frmBlankRec"));
    addField(QStringLiteral("Enter Time for Blank LIne"), edTime);
    finishLayout();
}

TfrmLogNote::TfrmLogNote(QWidget* parent) : TLogItemDlg(QStringLiteral("Log Note"), parent) {
    setObjectName(QStringLiteral("frmLogNote"));
    addField(QStringLiteral("Enter Time for Log Note"), edTime);
    edNote = makeText(24);
    edNote->setObjectName(QStringLiteral("edNote"));
    addField(QStringLiteral("Log Note Text - 24 character limit"), edNote);
    finishLayout();
}

TOkCheck TfrmLogNote::okCheck() const {
    return fDescriptionOkCheck(edNote->text());
}

QWidget* TfrmLogNote::fieldWidget(TCheckField field) const {
    return field == cfDescription ? edNote : TLogItemDlg::fieldWidget(field);
}

TfrmProgramTitle::TfrmProgramTitle(QWidget* parent) : TLogItemDlg(QStringLiteral("Program Title"), parent) {
    setObjectName(QStringLiteral("frmProgramTitle"));
    addField(QStringLiteral("Log Time"), edTime);
    edDesc = makeText(31);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    addField(QStringLiteral("Description - 31 characters max."), edDesc);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(true);
    cbType->setToolTip(QStringLiteral("Select program type from drop-down list"));
    fillProgramTypes(cbType);
    // Filling an empty combo selects its first entry; this clears it so that no type is preset.
    cbType->setCurrentIndex(-1);
    addField(QStringLiteral("Program Type"), cbType);
    addField(QStringLiteral("Length (Duration)"), makeLength());
    finishLayout();
}

TOkCheck TfrmProgramTitle::okCheck() const {
    if (TOkCheck c = fDescriptionOkCheck(edDesc->text()); !c.ok())
        return c;
    return fControlCharCheck({cbType->currentText()}, cfType);
}

void TfrmProgramTitle::setType(const QString& code) {
    setTypeOf(cbType, code);
}

QString TfrmProgramTitle::typeCode() const {
    return typeCodeOf(cbType);
}

QWidget* TfrmProgramTitle::fieldWidget(TCheckField field) const {
    if (field == cfDescription)
        return edDesc;
    if (field == cfType)
        return cbType;
    return TLogItemDlg::fieldWidget(field);
}

TfrmDirective::TfrmDirective(QWidget* parent) : TLogItemDlg(QStringLiteral("Log Directive"), parent) {
    setObjectName(QStringLiteral("frmDirective"));
    addField(QStringLiteral("Log Time"), edTime);
    edDesc = makeText(29);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    addField(QStringLiteral("Description - 29 characters max."), edDesc);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbDirType"));
    cbType->setToolTip(QStringLiteral("Select a directive type from the drop-down list"));
    for (const TLogTypeRow& t : kDirectiveTypes)
        cbType->addItem(QLatin1String(t.shown), QLatin1String(t.code));
    // With no type selected okCheck fails, so one has to be chosen. The signal is connected
    // further down, so this setup does not run typeChanged.
    cbType->setCurrentIndex(-1);
    addField(QStringLiteral("Directive Type"), cbType);
    addField(QStringLiteral("Length (Duration)"), makeLength());
    finishLayout();
    connect(cbType, &QComboBox::currentIndexChanged, this, &TfrmDirective::typeChanged);
}

// Load the text through this method: shownEmpty_ records whether the loaded text was empty and
// does not follow later typing, and typeChanged relies on it.
void TfrmDirective::setShownDescription(const QString& text) {
    edDesc->setText(text);
    shownEmpty_ = text.isEmpty();
}

void TfrmDirective::typeChanged(int index) {
    if (index < 0 || index >= int(kDirectiveTypes.size()))
        return;
    // The field keeps 29 characters, so a mark put before a full description pushes out its last
    // character.
    edDesc->setText(fDirectiveDescForType(edDesc->text(), shownEmpty_,
                                          QLatin1String(kDirectiveTypes[size_t(index)].shortDesc)));
}

TOkCheck TfrmDirective::okCheck() const {
    QString code;
    return fDirectiveOkCheck(getCode(code), edDesc->text());
}

bool TfrmDirective::getCode(QString& code) const {
    const int i = cbType->currentIndex();
    if (i < 0) {
        code.clear();
        return false;
    }
    code = cbType->itemData(i).toString();
    return true;
}

// Set the description first, because its leading mark decides which row of the code is chosen. If
// no row fits, -1 leaves the combo without a selection.
void TfrmDirective::selectType(const QString& code) {
    // Selecting by code must not rewrite the description it was chosen by.
    const QSignalBlocker block(cbType);
    cbType->setCurrentIndex(fSelectDirectiveType(code, edDesc->text()));
}

QWidget* TfrmDirective::fieldWidget(TCheckField field) const {
    if (field == cfDescription)
        return edDesc;
    if (field == cfType)
        return cbType;
    return TLogItemDlg::fieldWidget(field);
}

TfrmXFLWDlg::TfrmXFLWDlg(QWidget* parent)
    : TLogItemDlg(QStringLiteral("Execute Function Directive"), parent) {
    setObjectName(QStringLiteral("frmXFLWDlg"));
    addField(QStringLiteral("Log Time"), edTime);
    edDesc = makeText(29);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    addField(QStringLiteral("Description - 29 characters max."), edDesc);
    edRelay = new QSpinBox(this);
    edRelay->setObjectName(QStringLiteral("edRelay"));
    // The spin box keeps the number in this range itself, so okCheck looks at the description
    // alone.
    edRelay->setRange(1, 9999);
    edRelay->setValue(1);
    edRelay->setToolTip(QStringLiteral("1 - 9999 are valid relay numbers"));
    addField(QStringLiteral("Relay No."), edRelay);
    finishLayout();
}

TOkCheck TfrmXFLWDlg::okCheck() const {
    return fDescriptionOkCheck(edDesc->text());
}

QWidget* TfrmXFLWDlg::fieldWidget(TCheckField field) const {
    return field == cfDescription ? edDesc : TLogItemDlg::fieldWidget(field);
}

// ---- the spot and play-cart dialogs

TCartItemDlg::TCartItemDlg(const QString& caption, bool playCart, QWidget* parent)
    : TLogItemDlg(caption, parent), playCart_(playCart) {
    addField(QStringLiteral("Log Time"), edTime);
    // A spot's log time can be read here but not typed over; a play cart's can be edited.
    edTime->setReadOnly(!playCart);
    edCart = makeText(4);
    edCart->setObjectName(QStringLiteral("edCart"));
    addField(QStringLiteral("Cart No."), edCart);
    edDesc = makeText(playCart ? 29 : 24);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    addField(playCart ? QStringLiteral("Description - 29 characters max.")
                      : QStringLiteral("Description - 24 characters max."),
             edDesc);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(true);
    fillProgramTypes(cbType);
    if (playCart) {
        // Sorting moves each code along with its text. The type helpers read the entry's own data,
        // so they do not depend on the row order of kProgramTypes.
        cbType->model()->sort(0);
        cbType->setToolTip(QStringLiteral("Select a program type from drop-down list"));
    }
    cbType->setCurrentIndex(-1);
    addField(QStringLiteral("Commercial Type"), cbType);
    addField(QStringLiteral("Length (Duration)"), makeLength());
    edCustNo = makeText(6);
    edCustNo->setObjectName(QStringLiteral("edCustNo"));
    addField(QStringLiteral("Cust No."), edCustNo);
    edProdCode = makeText(4);
    edProdCode->setObjectName(QStringLiteral("edProdCode"));
    addField(QStringLiteral("Prod Code"), edProdCode);
    btnShowInv = makeButton(this, QStringLiteral("&Show Inv"), "btnShowInv");
    btnShowInv->setEnabled(false);
    btnShowInv->setAutoDefault(false);
    connect(btnShowInv, &QPushButton::clicked, this, &TCartItemDlg::ShowInvClick);
    invPanel = new QWidget(this);
    invPanel->setObjectName(QStringLiteral("pnlInventory"));
    auto* invLayout = new QVBoxLayout(invPanel);
    cbView = new QComboBox(invPanel);
    cbView->setObjectName(QStringLiteral("cbInvView"));
    cbView->addItems({QStringLiteral("All Carts"), QStringLiteral("Expired Carts"),
                      QStringLiteral("Future Carts"), QStringLiteral("User Filters")});
    cbMask = new QComboBox(invPanel);
    cbMask->setObjectName(QStringLiteral("cbMask"));
    cbMask->setVisible(false);
    invLayout->addWidget(new QLabel(QStringLiteral("Inventory View"), invPanel));
    invLayout->addWidget(cbView);
    invLayout->addWidget(new QLabel(QStringLiteral("Cart Filters"), invPanel));
    invLayout->addWidget(cbMask);
    connect(cbMask, &QComboBox::currentIndexChanged, this, [this] { LoadMaskIt(); });
    // The filter list shows for entry 3, User Filters, while the panel is open. isHidden is used
    // because isVisible is also false while the dialog itself is not on the screen.
    connect(cbView, &QComboBox::currentIndexChanged, this,
            [this](int i) { cbMask->setVisible(i == 3 && !invPanel->isHidden()); });
    invPanel->hide();
    topPanel = fieldsPanel();
    finishLayout();
    // Index 1 lies between the field panel at 0 and the button row, so this must follow
    // finishLayout. The inventory panel then goes below the buttons.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, btnShowInv, 0, Qt::AlignLeft);
    static_cast<QVBoxLayout*>(layout())->addWidget(invPanel);
    // These widgets must accept drops to receive drag events at all, and the filter lets
    // eventFilter take a cart before a text field handles the drop itself.
    for (QWidget* w : {topPanel, static_cast<QWidget*>(edCart), static_cast<QWidget*>(edDesc),
                       static_cast<QWidget*>(edLength)}) {
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }
    // textEdited fires for typing but not for setText, so a cart put in by code or by a drop does
    // not count as edited.
    connect(edCart, &QLineEdit::textEdited, this, [this] { cartEdited_ = true; });
    connect(edCart, &QLineEdit::editingFinished, this, &TCartItemDlg::cartNumberLeft);
    edCart->setFocus();
}

void TCartItemDlg::setMaskNames(const QStringList& names) {
    {
        // Signals are held back while the list is rebuilt, as an index change would otherwise run
        // LoadMaskIt.
        const QSignalBlocker block(cbMask);
        cbMask->clear();
        cbMask->addItems(names);
    }
    if (!names.isEmpty()) {
        cbMask->setCurrentIndex(0);
        // Adding the names has already made index 0 current, so setCurrentIndex(0) reports no
        // change and the masks have to be loaded by this direct call.
        LoadMaskIt();
    }
}

void TCartItemDlg::LoadMaskIt() {
    const QString source = QStringLiteral("LoadMaskIt");
    if (!settings::CategoriesDataSet()) {
        eventlog::pLogEvent(
            source,
            playCart_
                ? QStringLiteral("lePCDlg Cart mask items combo box not loaded. Dataset not assigned.")
                : QStringLiteral("leSpotDlg Cart mask items combo box not loaded. Dataset not assigned."),
            eventlog::llNormal);
        // Without a categories dataset the former maskList stays in place.
        return;
    }
    maskList = settings::fromCommaText(settings::fGetCategoryMasks(cbMask->currentText()));
    eventlog::pLogEvent(source,
                        playCart_ ? QStringLiteral("lePCDlg Cart mask items combo box loaded.")
                                  : QStringLiteral("leSpotDlg Cart mask items combo box loaded."),
                        eventlog::llNormal);
}

int TCartItemDlg::topPanelHeight() const {
    return sizeHint().height() - (invPanel->isHidden() ? 0 : invPanel->sizeHint().height());
}

void TCartItemDlg::enableInventory() {
    btnShowInv->setEnabled(true);
    invPanel->hide();
}

// The dialog grows and shrinks about its middle: with a panel hint of 200, opening moves it up by
// 100 and closing moves it down by 100.
void TCartItemDlg::ShowInvClick() {
    const int half = invPanel->sizeHint().height() / 2;
    if (invPanel->isHidden()) {
        invPanel->show();
        btnShowInv->setText(QStringLiteral("&Hide Inv"));
        move(x(), y() - half);
    } else {
        invPanel->hide();
        btnShowInv->setText(QStringLiteral("&Show Inv"));
        move(x(), y() + half);
    }
    cbMask->setVisible(cbView->currentIndex() == 3 && !invPanel->isHidden());
    adjustSize();
}

// True means that the cart may be used. A logDate of 0 or less switches the check off. With ask
// the user decides; without it an invalid date brings a warning and the result is still true.
bool TCartItemDlg::cartDateAllowed(const formats::TRiboInvRec& rec, bool ask) {
    if (logDate <= 0 ||
        formats::TpvRiboInventory::ftarnValidDateDT(formats::pvTarnCalcBegDate(rec.BegDate),
                                                    formats::pvTarnCalcEndDate(rec.EndDate), logDate))
        return true;
    const QString text = QStringLiteral("Cart \"%1 %2\" is not valid for this log date. [%3] ")
                             .arg(rec.cartText(), rec.descText().trimmed(), platform::DateToStr(logDate));
    if (!ask) {
        ui::MsgDlgOverForm(text, platform::MsgDlgType::mtWarning, platform::mbOK, this);
        return true;
    }
    return ui::MsgDlgOverForm(text + QStringLiteral("Use it anyway?"), platform::MsgDlgType::mtWarning,
                              platform::mbYesNo, this) == platform::mrYes;
}

// Overwrites the description and length but not the cart number, which the callers deal with. The
// text is cut to the field's limit, 24 for a spot and 29 for a play cart. An AuxMark of 3050 gives
// 30 seconds; zero or a negative mark gives 0.
void TCartItemDlg::fillFromCart(const formats::TRiboInvRec& rec) {
    edDesc->setText(rec.descText().trimmed().left(edDesc->maxLength()));
    // The aux mark's centiseconds in whole seconds.
    setLength(rec.AuxMark > 0 ? rec.AuxMark / 100 : 0);
}

// The date question comes first, so a refusal leaves the fields as they were.
bool TCartItemDlg::takeCart(const formats::TRiboInvRec& rec) {
    if (!cartDateAllowed(rec, true))
        return false;
    edCart->setText(rec.cartText());
    fillFromCart(rec);
    return true;
}

// The counterpart of takeCart for a typed number. The lookup needs an edit by the user and a
// findViewCart that has been set; a number it does not find leaves the fields alone. The date
// check only warns here, as the number is already in the field.
void TCartItemDlg::cartNumberLeft() {
    formats::TRiboInvRec rec;
    if (!cartEdited_ || !findViewCart || !findViewCart(edCart->text(), rec))
        return;
    cartDateAllowed(rec, false);
    fillFromCart(rec);
}

void TCartItemDlg::showEvent(QShowEvent* event) {
    // Each showing starts as unedited, so passing through a loaded cart number does not overwrite
    // the description and length.
    cartEdited_ = false;
    TLogItemDlg::showEvent(event);
}

bool TCartItemDlg::eventFilter(QObject* watched, QEvent* event) {
    const bool target = watched == topPanel || watched == edCart || watched == edDesc || watched == edLength;
    if (target && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                   event->type() == QEvent::Drop)) {
        // Enter and move events derive from QDropEvent, so one cast serves all three.
        auto* d = static_cast<QDropEvent*>(event);
        formats::TRiboInvRec rec;
        if (!fReadInventoryCartMimeData(d->mimeData(), rec)) {
            // Other data is refused and the event consumed, so a line edit does not insert dragged
            // text.
            d->ignore();
            return true;
        }
        d->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            takeCart(rec);
        return true;
    }
    return TLogItemDlg::eventFilter(watched, event);
}

TOkCheck TCartItemDlg::okCheck() const {
    // Only a spot may have **** as its cart number, since playCart_ is passed inverted.
    if (TOkCheck c = fCartOkCheck(edCart->text(), edDesc->text(), length(), !playCart_); !c.ok())
        return c;
    // These texts share cfOther, for which fieldWidget finds no control, so a failure shows its
    // message without moving the focus to a field.
    return fControlCharCheck({cbType->currentText(), edCustNo->text(), edProdCode->text()}, cfOther);
}

bool TCartItemDlg::setType(const QString& code) {
    return setTypeOf(cbType, code);
}

QString TCartItemDlg::typeCode() const {
    return typeCodeOf(cbType);
}

QWidget* TCartItemDlg::fieldWidget(TCheckField field) const {
    if (field == cfCart)
        return edCart;
    if (field == cfDescription)
        return edDesc;
    return TLogItemDlg::fieldWidget(field);
}

TfrmSpotDlg::TfrmSpotDlg(QWidget* parent) : TCartItemDlg(QStringLiteral("Spot Record"), false, parent) {
    setObjectName(QStringLiteral("frmSpotDlg"));
    edModId = makeText(8);
    edModId->setObjectName(QStringLiteral("edModID"));
    edModId->setReadOnly(true);
    addField(QStringLiteral("Mod ID"), edModId);
    cbPosFlag = new QComboBox(this);
    cbPosFlag->setObjectName(QStringLiteral("cbPosFlag"));
    // The blank entry comes first, so it is the one selected at the start.
    cbPosFlag->addItems({QStringLiteral(" "), QStringLiteral("L"), QStringLiteral("F")});
    addField(QStringLiteral("Position Flag"), cbPosFlag);
}

TfrmPCDlg::TfrmPCDlg(QWidget* parent) : TCartItemDlg(QStringLiteral("Play Cart Directive"), true, parent) {
    setObjectName(QStringLiteral("frmPCDlg"));
    // Replaces the focus the base constructor gave to the cart number: the time can be edited
    // here, so entry starts with it.
    edTime->setFocus();
}

} // namespace logedit
