/*
 * Shows one station as a two-column grid and writes each change straight into the shared list
 * through the data source. The first change to a record takes a copy of its fields; from then on
 * the edit is open until it is posted, which checks the record and sorts the list, or cancelled,
 * which puts the copy back. Moving, inserting and setting the default post an open edit first and
 * stop if it is refused. Because a post can reorder the list, positions are found anew afterwards,
 * and show() then redraws all views from the current index.
 */
#include "corvane/admin/prefStationsPage.h"

#include "common/settings/generalDataSet.h"
#include "common/settings/stations.h"
#include "corvane/admin/prefStations.h"
#include "corvane/admin/recordNavigator.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <array>

namespace admin {

using settings::TGeneralDataRecord;
using settings::TGeneralDataSet;

namespace {

// Counts columns from zero up to stnInvFile, which has to stay the last one shown; the row table,
// the snapshot and the restore all run over this count.
constexpr int kFieldCount = settings::stnInvFile + 1;
constexpr int kColumnRole = Qt::UserRole + 1;

struct TStationRow {
    int column;
    const char* caption;
    int maxLength; // 0: no limit
};

constexpr TStationRow kGeneralRows[] = {
    {settings::stnGUID, "Station GUID", 0},         {settings::stnName, "Station Name", 30},
    {settings::stnID, "Call Letters (XXXX-XX)", 7}, {settings::stnNo, "Station Number", 2},
    {settings::stnLogPath, "Log Path", 0},
};
constexpr TStationRow kInventoryRows[] = {
    {settings::stnUseInv, "Use External Inventory File", 0},
    {settings::stnInvFile, "Inventory File", 0},
};

// The station number as it is typed: letters and digits only, two at most, upper case.
class TStationNumberValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Changes the input itself, so a typed "b" appears as "B" and passes the range test below. A
    // third character or a sign is Invalid, which makes the line edit reject the keystroke.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        if (input.size() > 2)
            return Invalid;
        for (const QChar c : input)
            if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                  (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
                return Invalid;
        return Acceptable; // an empty number is refused by the check before the post
    }
};

// The editors of the value column: a text with the row's length limit.
class TStationRowEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Editors that are not line edits are not handed out. The validator is a child of the editor
    // and is deleted with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        auto* editor = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!editor)
            return nullptr;
        // The field number is stored on the caption cell only, so it is read from column 0 of the
        // row and not from the cell being edited.
        const int column = index.siblingAtColumn(0).data(kColumnRole).toInt();
        for (const TStationRow& row : kGeneralRows)
            if (row.column == column && row.maxLength > 0)
                editor->setMaxLength(row.maxLength);
        if (column == settings::stnNo)
            editor->setValidator(new TStationNumberValidator(editor));
        return editor;
    }
};

} // namespace

// The record grid: the focused station's fields one under the other in their categories.
class TStationGrid : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Hands an open editor's text to its row (commit) or drops it.
    void closeEditors(bool commit) {
        // Rows without an open editor yield null and are skipped. The commit has to come before
        // the close, or the typed text would be lost; NoHint keeps the view from opening an editor
        // on another row.
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            QWidget* editor = indexWidget(indexFromItem(*it, 1));
            if (!editor)
                continue;
            if (commit)
                commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// The page, the list and the state are borrowed and must outlive this object; the data source is
// built over the same list, so both see the same records.
struct TPrefStationsPage::TImpl {
    TImpl(TPrefStationsPage* page, TGeneralDataSet& list, TStationsPage& s)
        : q(page), stations(list), state(s), source(&list) {}

    TPrefStationsPage* q;
    TGeneralDataSet& stations;
    TStationsPage& state;
    settings::TUserDataSource source;

    QToolButton* picker = nullptr;
    QMenu* pickerMenu = nullptr;
    QActionGroup* pickerGroup = nullptr;
    QPushButton* defaultButton = nullptr;
    QLabel* defaultLabel = nullptr;
    TStationGrid* grid = nullptr;
    TRecordNavigator* navigator = nullptr;
    QLabel* countLabel = nullptr;
    // Indexed by field number. The two row tables together must fill each entry, since fillGrid
    // uses them without a null test.
    std::array<QTreeWidgetItem*, kFieldCount> rows{};

    // The position in the list, or -1 for none. It is valid only until the list is sorted or
    // shortened, so each such step sets it again.
    int current = -1;
    bool editing = false;
    // True only together with editing. It decides what a cancel does: remove the new record, or
    // restore the old values.
    bool inserting = false;
    // Set while the code itself writes to grid cells, because those writes raise itemChanged just
    // as the operator's typing does.
    bool filling = false;
    QVariantList original; // the record as it was when its edit began
    QString focusedGUID;   // of the record shown, to find it again when the list changes under the page

    TGeneralDataRecord* record() const { return stations.GetRecord(current); }

    void build();
    void show(); // grid, picker, labels and buttons after any change
    void fillGrid();
    void fillPicker();
    void updateButtons();
    void focusRow(int column);

    void fieldEdited(QTreeWidgetItem* item, int column);
    void beginEdit();
    bool post();
    void cancel();
    void insert();
    void remove();
    bool moveTo(int index);
    void setDefault();
    void edit();
};

void TPrefStationsPage::TImpl::build() {
    auto* top = new QHBoxLayout;
    picker = new QToolButton(q);
    picker->setObjectName(QStringLiteral("StationPicker"));
    picker->setText(QStringLiteral("Select Station"));
    picker->setPopupMode(QToolButton::InstantPopup);
    pickerMenu = new QMenu(picker);
    picker->setMenu(pickerMenu);
    pickerGroup = new QActionGroup(pickerMenu);
    defaultButton = new QPushButton(QStringLiteral("Set Default Station"), q);
    defaultButton->setObjectName(QStringLiteral("SetDefaultStation"));
    defaultButton->setEnabled(false);
    defaultLabel = new QLabel(state.defaultStationLabel(), q);
    defaultLabel->setObjectName(QStringLiteral("DefaultStationLabel"));
    top->addWidget(picker);
    top->addWidget(defaultButton);
    top->addWidget(defaultLabel, 1);

    grid = new TStationGrid(q);
    grid->setObjectName(QStringLiteral("StationGrid"));
    grid->setColumnCount(2);
    grid->setHeaderHidden(true);
    grid->setRootIsDecorated(true);
    grid->setItemDelegateForColumn(1, new TStationRowEditor(grid));
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    grid->header()->resizeSection(0, 200);
    const auto addCategory = [&](const char* caption, const auto& fields) {
        auto* category = new QTreeWidgetItem(grid, QStringList{QString::fromLatin1(caption)});
        category->setFlags(Qt::ItemIsEnabled);
        QFont bold = category->font(0);
        bold.setBold(true);
        category->setFont(0, bold);
        for (const TStationRow& f : fields) {
            auto* item = new QTreeWidgetItem(category, QStringList{QString::fromLatin1(f.caption)});
            item->setData(0, kColumnRole, f.column);
            if (f.column == settings::stnName) {
                item->setFont(0, bold);
                item->setFont(1, bold);
            }
            rows[f.column] = item;
        }
        category->setExpanded(true);
    };
    addCategory("General", kGeneralRows);
    addCategory("External Inventory - Used Only If Local Inventory Is Not Generated", kInventoryRows);
    rows[settings::stnGUID]->setHidden(true);

    auto* bottom = new QHBoxLayout;
    using N = TRecordNavigator;
    TRecordCommands commands;
    commands.moveTo = [this](int index) { moveTo(index); };
    commands.insert = [this] { insert(); };
    commands.remove = [this] { remove(); };
    commands.edit = [this] { edit(); };
    commands.post = [this] { post(); };
    commands.cancel = [this] { cancel(); };
    commands.refresh = [this] { q->refresh(); };
    navigator = new TRecordNavigator({N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbInsert, N::nbDelete,
                                      N::nbEdit, N::nbPost, N::nbCancel, N::nbRefresh},
                                     std::move(commands), q);
    navigator->setObjectName(QStringLiteral("StationNavigator"));
    countLabel = new QLabel(q);
    countLabel->setObjectName(QStringLiteral("StationCount"));
    bottom->addWidget(navigator, 1);
    bottom->addWidget(countLabel);

    auto* layout = new QVBoxLayout(q);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    // Connected after the rows are built, so that filling in captions, fonts and fonts' cells does
    // not reach fieldEdited.
    QObject::connect(grid, &QTreeWidget::itemChanged, q,
                     [this](QTreeWidgetItem* item, int column) { fieldEdited(item, column); });
    QObject::connect(defaultButton, &QPushButton::clicked, q, [this] { setDefault(); });
}

// Expects current to be settled already. The list is read anew on each call, so callers need not
// say what changed.
void TPrefStationsPage::TImpl::show() {
    fillGrid();
    fillPicker();
    countLabel->setText(QStringLiteral("Station Count: ") + QString::number(stations.Count()));
    defaultLabel->setText(state.defaultStationLabel());
    updateButtons();
}

// With no record the cells are emptied and lose their editable and checkable flags. The GUID is
// noted here so that refresh can find the shown station again after the list was reordered from
// outside.
void TPrefStationsPage::TImpl::fillGrid() {
    filling = true;
    const TGeneralDataRecord* r = record();
    focusedGUID = r ? r->text(settings::stnGUID) : QString();
    for (int c = 0; c < kFieldCount; ++c) {
        QTreeWidgetItem* item = rows[c];
        // Editing needs a station to edit; the identity is never edited.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (r && c != settings::stnGUID)
            flags |= c == settings::stnUseInv ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        item->setFlags(flags);
        if (c == settings::stnUseInv)
            item->setCheckState(1, r && r->value(c).toBool() ? Qt::Checked : Qt::Unchecked);
        else
            item->setText(1, r ? r->text(c) : QString());
    }
    filling = false;
}

// Rebuilds the menu only when the names or their order differ. Each entry keeps its position, not
// its station, so entries can stay as long as the names match one for one; moveTo reads the list
// at the moment of the click.
void TPrefStationsPage::TImpl::fillPicker() {
    QStringList names;
    for (int i = 0; i < stations.Count(); ++i)
        names << stations.GetRecord(i)->text(settings::stnName);
    QList<QAction*> actions = pickerMenu->actions();
    QStringList shown;
    for (const QAction* a : actions)
        shown << a->text();
    if (shown != names) {
        // The old entries go later: this may run inside the slot of the one just chosen.
        for (QAction* a : actions) {
            pickerMenu->removeAction(a);
            pickerGroup->removeAction(a);
            a->deleteLater();
        }
        actions.clear();
        for (int i = 0; i < int(names.size()); ++i) {
            auto* a = new QAction(names[i], pickerMenu);
            a->setCheckable(true);
            pickerGroup->addAction(a);
            pickerMenu->addAction(a);
            QObject::connect(a, &QAction::triggered, q, [this, i] { moveTo(i); });
            actions << a;
        }
    }
    for (int i = 0; i < int(actions.size()); ++i)
        actions[i]->setChecked(i == current);
    if (current < 0 && pickerGroup->checkedAction())
        pickerGroup->checkedAction()->setChecked(false);
}

void TPrefStationsPage::TImpl::updateButtons() {
    navigator->setState(stations.Count(), current, editing);
    defaultButton->setEnabled(stations.Count() > 0);
}

void TPrefStationsPage::TImpl::focusRow(int column) {
    if (column < 0 || column >= kFieldCount)
        return;
    grid->setCurrentItem(rows[column], 1);
    grid->setFocus();
}

// Turns a changed cell into a field value and stores it. The caption column and the code's own
// writes are ignored, and a text equal to the stored one starts no edit, so opening and closing an
// editor leaves the station alone.
void TPrefStationsPage::TImpl::fieldEdited(QTreeWidgetItem* item, int column) {
    if (filling || column != 1 || !record())
        return;
    const int field = item->data(0, kColumnRole).toInt();
    QVariant value;
    if (field == settings::stnUseInv)
        value = item->checkState(1) == Qt::Checked;
    else if (field == settings::stnNo)
        value = stationNumberFromText(item->text(1));
    else
        value = item->text(1);
    if (value == record()->value(field) && field != settings::stnUseInv)
        return;
    // The snapshot has to be taken before SetValue, or a cancel would restore the new value.
    beginEdit();
    source.SetValue(current, field, value);
    // The stored number can differ from the typed one, as " 5" is kept as "5". The cell is then
    // corrected under the filling guard, so that this write is not taken for another edit.
    if (field == settings::stnNo && value.toString() != item->text(1)) {
        filling = true;
        item->setText(1, value.toString());
        filling = false;
    }
    updateButtons();
    emit q->modified();
}

// Does nothing when an edit is open, so the snapshot keeps the values from before the first
// change, however many fields follow.
void TPrefStationsPage::TImpl::beginEdit() {
    if (editing || !record())
        return;
    original.clear();
    for (int c = 0; c < kFieldCount; ++c)
        original << record()->value(c);
    editing = true;
    inserting = false;
    updateButtons();
}

// The open editor is committed before editing is tested: the commit runs fieldEdited, which may be
// what starts the edit. On a refusal the edit stays open with its typed values, the row concerned
// gets the focus and the caller must not go on.
bool TPrefStationsPage::TImpl::post() {
    grid->closeEditors(true);
    if (!editing)
        return true;
    int focus = -1;
    if (!record() || !state.checkStation(*record(), focus)) {
        focusRow(focus);
        return false;
    }
    editing = inserting = false;
    // The sort can move the record, so its new index is taken before the views are drawn again.
    current = state.stationPosted(stations, current);
    source.Reset();
    source.SetModified();
    show();
    emit q->modified();
    return true;
}

// The open editor is dropped without a commit, so its text never reaches the list. Unlike a post,
// this resets the source without marking it modified.
void TPrefStationsPage::TImpl::cancel() {
    grid->closeEditors(false);
    if (!editing)
        return;
    if (inserting) {
        stations.Delete(current);
        // Keeps the index inside the shortened list: removing record 2 of three leaves 1, and
        // removing the only record gives -1.
        current = std::min(current, stations.Count() - 1);
    } else if (TGeneralDataRecord* r = record()) {
        for (int c = 0; c < kFieldCount; ++c)
            r->setValue(c, original.value(c));
    }
    editing = inserting = false;
    source.Reset();
    show();
}

// An edit in progress is posted first, since only one record can be open at a time; if it is
// refused, nothing is added.
void TPrefStationsPage::TImpl::insert() {
    if (!post())
        return;
    current = state.insertStation(stations);
    source.Reset();
    source.SetModified();
    original.clear();
    // Set directly and not through beginEdit, which would clear inserting. With editing already
    // true, the later calls from fieldEdited return at once and the flag holds until the post or
    // cancel.
    editing = inserting = true;
    show();
    focusRow(settings::stnName);
    grid->editItem(rows[settings::stnName], 1);
    emit q->modified();
}

// A record not yet posted is simply cancelled, without a question. For any other, the open editor
// is committed first, so the question is asked about the values as typed.
void TPrefStationsPage::TImpl::remove() {
    if (!record())
        return;
    if (editing && inserting) {
        cancel();
        return;
    }
    // A refused delete leaves an edit in progress as it was; an accepted one drops it.
    grid->closeEditors(true);
    if (!state.deleteStation(stations, current))
        return;
    editing = false;
    current = std::min(current, stations.Count() - 1);
    source.Reset();
    source.SetModified();
    show();
    emit q->modified();
}

// Chooses a station by its present index but follows it by GUID. With stations B and C, renaming C
// to A and then choosing B passes index 0; the post sorts the list to A, B, and the loop finds B
// at 1.
bool TPrefStationsPage::TImpl::moveTo(int index) {
    if (index < 0 || index >= stations.Count())
        return false;
    // Choosing the station already shown posts nothing and only redraws, so its edit stays open.
    if (index != current) {
        // The post may sort the list: the station chosen is found again by its identity.
        const QString guid = stations.GetRecord(index)->text(settings::stnGUID);
        if (!post()) {
            fillPicker(); // the check mark stays on the station being edited
            return false;
        }
        for (int i = 0; i < stations.Count(); ++i)
            if (stations.GetRecord(i)->text(settings::stnGUID) == guid)
                current = i;
    }
    show();
    return true;
}

// Opens the edit before anything is typed, so the navigator already shows the editing state while
// the name editor is still unchanged.
void TPrefStationsPage::TImpl::edit() {
    beginEdit();
    focusRow(settings::stnName);
    grid->editItem(rows[settings::stnName], 1);
}

// The post comes first so that the default takes the checked name and current is the index after
// the sort. A refused post leaves the default as it was.
void TPrefStationsPage::TImpl::setDefault() {
    if (!record() || !post())
        return;
    const QString name = state.defaultName, guid = state.defaultGUID;
    state.setDefaultStation(stations, current);
    defaultLabel->setText(state.defaultStationLabel());
    if (name != state.defaultName || guid != state.defaultGUID)
        emit q->modified();
}

TPrefStationsPage::TPrefStationsPage(TGeneralDataSet& stations, TStationsPage& state, QWidget* parent)
    : QWidget(parent), d(std::make_unique<TImpl>(this, stations, state)) {
    d->build();
}

// Left to the QWidget destructor, the children would be deleted only after d, whose state their
// handlers use.
TPrefStationsPage::~TPrefStationsPage() {
    // The views go before the state their signals reach.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

settings::TUserDataSource& TPrefStationsPage::dataSource() {
    return d->source;
}

// Until this runs current is -1 and the grid has no station, as build only creates the widgets.
void TPrefStationsPage::firstShow() {
    d->current = d->stations.Count() > 0 ? 0 : -1;
    d->show();
}

// Text still in an open editor counts as an edit, because the post commits it first.
bool TPrefStationsPage::postPendingEdit() {
    return d->post();
}

// Does nothing during an edit, whose index and snapshot belong to the record being changed. Both
// the navigator's button and outside callers come through here.
void TPrefStationsPage::refresh() {
    if (d->editing)
        return;
    // The focus stays on the same station wherever the list put it.
    const QString guid = d->focusedGUID;
    // The fallback for a station that is gone: index 4 in a list cut to three becomes 2, and an
    // empty list gives -1. The search below overrides it when the GUID is still there.
    d->current = std::min(d->current, d->stations.Count() - 1);
    for (int i = 0; i < d->stations.Count(); ++i)
        if (d->stations.GetRecord(i)->text(settings::stnGUID) == guid)
            d->current = i;
    if (d->current < 0 && d->stations.Count() > 0)
        d->current = 0;
    d->source.Reset();
    d->show();
}

} // namespace admin
