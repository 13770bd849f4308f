/*
 * Builds the two-column property grid and the editor widgets that fill its second column. Owners
 * add categories, then rows; addRow hands back a TPropertyEditor, whose add functions put widgets
 * side by side and wire the value widgets to changed(), which the grid passes on as
 * valueChanged(). Keyboard movement rests on an event filter: showEvent and focusRow install it on
 * the editors' widgets, eventFilter traces a widget back to its row, and focusNextRow picks the
 * next one. Radio groups and lookup lists hold their value by number or ID, so a value with
 * nothing to match it shows as no choice.
 */
#include "corvane/admin/propertyGrid.h"

#include "common/ui/colorPicker.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

namespace admin {

namespace {

// Both roles are stored on column 0 of category items: the first tells a category from a row, the
// second holds the expansion asked for until a row exists.
constexpr int kCategoryRole = Qt::UserRole + 1;
constexpr int kStartExpandedRole = Qt::UserRole + 2;

} // namespace

// ---- TRadioGroup

TRadioGroup::TRadioGroup(const QStringList& items, int columns, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setVerticalSpacing(0);
    // At least one column, as the count is a divisor below. With 2 columns, item 3 lands in row 1,
    // column 1.
    const int cols = std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        group_->addButton(b, i);
        grid->addWidget(b, i / cols, i % cols);
    }
    // Switching buttons toggles the old one off and the new one on; ignoring the off half gives
    // one changed() per switch.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        value_ = id;
        emit changed();
    });
}

int TRadioGroup::value() const {
    return value_;
}

// value_ is set first, so value() is right even when no button has the number. Checking a button
// that was not checked runs the handler above, so setting a value from code also emits changed().
void TRadioGroup::setValue(int value) {
    value_ = value;
    if (QAbstractButton* b = group_->button(value)) {
        b->setChecked(true);
        return;
    }
    // A value without a button (a newer file) shows none checked and is kept as it is.
    group_->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, hence the switch around this loop.
    // The handler ignores toggles to off, so value_ survives and changed() is not emitted.
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(true);
}

// ---- TLookupList

TLookupList::TLookupList(const QStringList& headers, QList<int> hiddenColumns, QWidget* parent)
    : QComboBox(parent), model_(new QStandardItemModel(0, int(headers.size()), this)),
      hidden_(std::move(hiddenColumns)) {
    model_->setHorizontalHeaderLabels(headers);
    // A tree view lets the popup show several columns with headers; with no decoration and no
    // expanding it behaves as a flat table.
    auto* view = new QTreeView(this);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    setView(view);
    setModel(model_);
    setModelColumn(0);
    // Hiding comes after setModel, because the view has these columns only once it has the model.
    for (int c : hidden_)
        view->setColumnHidden(c, true);
    setCurrentIndex(-1);
}

// Replaces all rows but keeps the selection by ID, so it holds even if the row has moved; an ID
// that is gone leaves nothing selected. A row shorter than the headers is filled up with empty
// cells.
void TLookupList::setRows(const QList<QStringList>& rows, const QList<int>& ids) {
    const int keep = currentId();
    model_->removeRows(0, model_->rowCount());
    for (int r = 0; r < rows.size(); ++r) {
        QList<QStandardItem*> cells;
        for (int c = 0; c < model_->columnCount(); ++c)
            cells << new QStandardItem(rows.at(r).value(c));
        // The ID sits on the first column's item, so the list needs at least one header. A row
        // without a matching entry in ids gets ID 0, which setCurrentId cannot select.
        cells.first()->setData(ids.value(r), Qt::UserRole);
        model_->appendRow(cells);
    }
    if (auto* view = qobject_cast<QTreeView*>(this->view()))
        for (int c : hidden_)
            view->setColumnHidden(c, true);
    const QSignalBlocker block(this);
    // QComboBox selects the first row by itself when an empty list is filled; this puts back the
    // kept row, or none.
    setCurrentId(keep);
}

int TLookupList::currentId() const {
    const int row = currentIndex();
    return row < 0 ? 0 : model_->item(row, 0)->data(Qt::UserRole).toInt();
}

QString TLookupList::currentName() const {
    return columnText(0);
}

// Zero and negative IDs skip the search and clear the selection. If two rows share an ID, the
// first is chosen.
void TLookupList::setCurrentId(int id) {
    for (int r = 0; id > 0 && r < model_->rowCount(); ++r)
        if (model_->item(r, 0)->data(Qt::UserRole).toInt() == id) {
            setCurrentIndex(r);
            return;
        }
    setCurrentIndex(-1);
}

QString TLookupList::columnText(int column) const {
    const int row = currentIndex();
    if (row < 0 || column < 0 || column >= model_->columnCount())
        return {};
    return model_->item(row, column)->text();
}

// ---- TPropertyEditor

TPropertyEditor::TPropertyEditor(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    // The editor lies over the item's cell, so it paints its own background to cover what is
    // beneath.
    setAutoFillBackground(true);
}

// Defined here and not in the header, so it can be used only by the functions of this source file.
template <class W> W* TPropertyEditor::add(W* w) {
    layout_->addWidget(w);
    return w;
}

QCheckBox* TPropertyEditor::addCheck(const QString& fixedLabel) {
    auto* box = add(new QCheckBox(this));
    connect(box, &QCheckBox::toggled, this, &TPropertyEditor::changed);
    if (!fixedLabel.isEmpty()) {
        addLabel(fixedLabel);
        // The stretch keeps the box and its label together at the left. Without a label none is
        // added, so the caller can put more widgets beside the box.
        addStretch();
    }
    return box;
}

QLabel* TPropertyEditor::addLabel(const QString& text, const QString& hint) {
    auto* label = add(new QLabel(text, this));
    if (!hint.isEmpty())
        label->setToolTip(hint);
    return label;
}

QSpinBox* TPropertyEditor::addSpin(int minimum, int maximum, int step) {
    auto* spin = add(new QSpinBox(this));
    // The range is set before connecting, because it can move the value: a range of 1 to 8 lifts
    // the starting 0 to 1, which must not count as a change.
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    connect(spin, &QSpinBox::valueChanged, this, &TPropertyEditor::changed);
    return spin;
}

QComboBox* TPropertyEditor::addList(const QStringList& items) {
    auto* list = add(new QComboBox(this));
    list->addItems(items);
    // Filling the list selects its first item, so the selection is cleared again, before the
    // connection, and building the row reports no change.
    list->setCurrentIndex(-1);
    connect(list, &QComboBox::currentIndexChanged, this, &TPropertyEditor::changed);
    layout_->setStretchFactor(list, 1);
    return list;
}

QComboBox* TPropertyEditor::addEditableList(const QStringList& items) {
    auto* list = add(new QComboBox(this));
    list->setEditable(true);
    list->addItems(items);
    // The text signal covers both typing and picking from the list; an index signal would miss
    // typed text.
    connect(list, &QComboBox::currentTextChanged, this, &TPropertyEditor::changed);
    layout_->setStretchFactor(list, 1);
    return list;
}

QLineEdit* TPropertyEditor::addText(QValidator* validator) {
    auto* edit = add(new QLineEdit(this));
    if (validator) {
        // The edit becomes the validator's parent and deletes it, so each edit needs a validator
        // of its own.
        validator->setParent(edit);
        edit->setValidator(validator);
    }
    connect(edit, &QLineEdit::textChanged, this, &TPropertyEditor::changed);
    layout_->setStretchFactor(edit, 1);
    return edit;
}

// Buttons do not report changed(); the caller connects the click and updates the row's value
// widgets.
QToolButton* TPropertyEditor::addButton(const QString& text, const QString& hint) {
    auto* b = add(new QToolButton(this));
    b->setText(text);
    b->setToolTip(hint.isEmpty() ? text : hint);
    return b;
}

TRadioGroup* TPropertyEditor::addRadio(const QStringList& items, int columns) {
    auto* radio = add(new TRadioGroup(items, columns, this));
    connect(radio, &TRadioGroup::changed, this, &TPropertyEditor::changed);
    layout_->setStretchFactor(radio, 1);
    return radio;
}

TLookupList* TPropertyEditor::addLookup(const QStringList& headers, const QList<int>& hiddenColumns) {
    auto* list = add(new TLookupList(headers, hiddenColumns, this));
    connect(list, &QComboBox::currentIndexChanged, this, &TPropertyEditor::changed);
    layout_->setStretchFactor(list, 1);
    return list;
}

ui::TColorPicker* TPropertyEditor::addColor() {
    auto* picker = add(new ui::TColorPicker(this));
    connect(picker, &ui::TColorPicker::colorChanged, this, &TPropertyEditor::changed);
    layout_->setStretchFactor(picker, 1);
    return picker;
}

QLabel* TPropertyEditor::addSample(const QString& text) {
    auto* sample = add(new QLabel(text, this));
    // Needed for a background colour set in the label's palette to show.
    sample->setAutoFillBackground(true);
    sample->setFocusPolicy(Qt::NoFocus);
    layout_->setStretchFactor(sample, 1);
    return sample;
}

void TPropertyEditor::addStretch() {
    layout_->addStretch(1);
}

// Looks at direct children only, in the order they were added, so the inner line edit of a spin
// box is not taken for a widget of the row. Labels and tool buttons are passed over; a row with
// nothing else gives null and is skipped by focusNextRow.
QWidget* TPropertyEditor::focusTarget() const {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<QToolButton*>(w) && !qobject_cast<QLabel*>(w)) {
            if (auto* radio = qobject_cast<TRadioGroup*>(w)) {
                QAbstractButton* b = radio->group()->checkedButton();
                return b ? b : radio->group()->button(0);
            }
            return w;
        }
    return nullptr;
}

// ---- TPropertyGrid

TPropertyGrid::TPropertyGrid(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setColumnWidth(0, CaptionWidth);
    // Nothing is ever selected; the current item alone marks the row in use, and focusRow and
    // eventFilter keep it in step with the focus.
    setSelectionMode(QAbstractItemView::NoSelection);
    setAllColumnsShowFocus(false);
    setIndentation(12);
    ContextMenu = new QMenu(this);
    ExpandAllAction = ContextMenu->addAction(QStringLiteral("Expand All"), this, [this] { expandAllRows(); });
    CollapseAllAction =
        ContextMenu->addAction(QStringLiteral("Collapse All"), this, [this] { collapseAllRows(); });
}

QTreeWidgetItem* TPropertyGrid::addCategory(const QString& caption, bool expanded) {
    auto* item = new QTreeWidgetItem(this, QStringList{caption});
    item->setData(0, kCategoryRole, true);
    QFont f = font();
    f.setBold(true);
    item->setFont(0, f);
    // Spanning works only on an item that is already in the tree, which the constructor call above
    // has seen to.
    item->setFirstColumnSpanned(true);
    item->setData(0, kStartExpandedRole, expanded); // applied when its first row is added
    return item;
}

// The parent must already be in the grid, since a widget can be set only on an item that is in the
// tree.
TPropertyEditor* TPropertyGrid::addRow(QTreeWidgetItem* parent, const QString& caption,
                                       QTreeWidgetItem** out) {
    auto* item = new QTreeWidgetItem(parent, QStringList{caption});
    item->setToolTip(0, caption); // the caption column may cut it
    auto* editor = new TPropertyEditor;
    // The editor is created without a parent; the grid owns it from here on.
    setItemWidget(item, 1, editor);
    connect(editor, &TPropertyEditor::changed, this, &TPropertyGrid::valueChanged);
    if (out)
        *out = item;
    // Only the first row opens the category, so adding rows later does not reopen one that the
    // operator has collapsed. Rows under another row never expand it.
    if (isCategory(parent) && parent->childCount() == 1 && parent->data(0, kStartExpandedRole).toBool())
        parent->setExpanded(true);
    return editor;
}

QTreeWidgetItem* TPropertyGrid::findRow(const QString& caption) const {
    const QList<QTreeWidgetItem*> found = findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

TPropertyEditor* TPropertyGrid::editorOf(QTreeWidgetItem* item) const {
    return item ? qobject_cast<TPropertyEditor*>(itemWidget(item, 1)) : nullptr;
}

bool TPropertyGrid::isCategory(QTreeWidgetItem* item) const {
    return item && item->data(0, kCategoryRole).toBool();
}

QList<QTreeWidgetItem*> TPropertyGrid::categories() const {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out << topLevelItem(i);
    return out;
}

// itemBelow follows the rows as displayed, so rows inside a collapsed parent are not visited.
// Categories and rows whose target is missing or disabled are passed over.
bool TPropertyGrid::focusNextRow(QTreeWidgetItem* after) {
    QTreeWidgetItem* item = after ? itemBelow(after) : topLevelItem(0);
    for (; item; item = itemBelow(item)) {
        if (isCategory(item) || item->isHidden())
            continue;
        TPropertyEditor* editor = editorOf(item);
        QWidget* target = editor ? editor->focusTarget() : nullptr;
        if (!target || !target->isEnabled())
            continue;
        focusRow(item);
        return true;
    }
    return false;
}

void TPropertyGrid::focusRow(QTreeWidgetItem* item) {
    // Parents are opened first, as the editor of a row inside a collapsed parent is not visible
    // and could not take the focus.
    for (QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        p->setExpanded(true);
    TPropertyEditor* editor = editorOf(item);
    QWidget* target = editor ? editor->focusTarget() : nullptr;
    if (!target)
        return;
    scrollToItem(item);
    setCurrentItem(item);
    // Covers an editor added since the last showEvent, whose keys would otherwise go unnoticed.
    watchFocus(target);
    // With the Tab reason a line edit selects its whole text, so typing replaces the old value.
    target->setFocus(Qt::TabFocusReason);
}

// Runs many times for the same widget, from each show and each focusRow; the pair of calls leaves
// exactly one filter installed.
void TPropertyGrid::watchFocus(QWidget* w) {
    w->removeEventFilter(this);
    w->installEventFilter(this);
}

// Climbs the parents to the enclosing editor, so inner widgets such as a spin box's line edit also
// find their row. The item is then found by walking the whole tree.
QTreeWidgetItem* TPropertyGrid::rowOfWidget(QObject* widget) const {
    for (QObject* o = widget; o; o = o->parent())
        if (auto* editor = qobject_cast<TPropertyEditor*>(o)) {
            QTreeWidgetItemIterator it(const_cast<TPropertyGrid*>(this));
            for (; *it; ++it)
                if (itemWidget(*it, 1) == editor)
                    return *it;
            return nullptr;
        }
    return nullptr;
}

bool TPropertyGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto* popupOwner = qobject_cast<QComboBox*>(watched);
        const auto* w = qobject_cast<QWidget*>(watched);
        // Keys in a list's open popup (a window of its own) choose there.
        const bool inPopup =
            (w && w->window() != window()) || (popupOwner && popupOwner->view()->isVisible());
        // Shift+Tab arrives as Key_Backtab and keeps Qt's own handling. With no further row the
        // key is not consumed either and goes on to the widget.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) && !inPopup) {
            if (QTreeWidgetItem* row = rowOfWidget(watched))
                if (focusNextRow(row))
                    return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Keeps the current item right when an editor gets the focus by a mouse click and not
        // through focusRow.
        if (QTreeWidgetItem* row = rowOfWidget(watched))
            setCurrentItem(row);
    }
    return QTreeWidget::eventFilter(watched, event);
}

void TPropertyGrid::showEvent(QShowEvent* event) {
    // The editors' widgets report the keys that move to the next row.
    QTreeWidgetItemIterator it(this);
    // Done at each show, so rows added while the grid was hidden are included. The search takes in
    // nested widgets, because the key events may go to an inner one.
    for (; *it; ++it)
        if (TPropertyEditor* editor = editorOf(*it))
            for (QWidget* w : editor->findChildren<QWidget*>())
                watchFocus(w);
    QTreeWidget::showEvent(event);
}

void TPropertyGrid::contextMenuEvent(QContextMenuEvent* event) {
    ContextMenu->popup(event->globalPos());
}

} // namespace admin
