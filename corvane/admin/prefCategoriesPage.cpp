/*
 * Shows the category list in a grid and takes a record through an edit that is posted or
 * cancelled. TImpl holds that state: current is the focused record, original its values before the
 * edit, and editing and inserting tell cancel() how to undo it. Cell editors call cellEdited()
 * twice, before the change for the snapshot and after it; the masks cell goes through openMasks()
 * and masksClosed() instead. Leaving a row under edit, inserting, importing and exporting go
 * through post() first, which may refuse. Since post() sorts the list, records are found again by
 * pointer, not by row.
 */
#include "corvane/admin/prefCategoriesPage.h"

#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/colorPicker.h"
#include "corvane/admin/prefCategories.h"
#include "corvane/admin/prefListFiles.h"
#include "corvane/admin/recordNavigator.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace admin {

using settings::TGeneralDataRecord;
using settings::TGeneralDataSet;

namespace {

// The edit snapshot covers fields 0 to catMasks. A field numbered above catMasks would not be put
// back by cancel().
constexpr int kFieldCount = settings::catMasks + 1;

// A value that does not convert to a number reads as 0 here.
QColor cellColor(const QVariant& value) {
    return settings::intToColor(value.toInt());
}

} // namespace

// The drop-down list of a category's masks. It works on a copy of the list; closing it in any
// way hands the copy to closed().
class TMaskPanel : public QDialog {
public:
    TMaskPanel(const QStringList& masks, QWidget* owner) : QDialog(owner), masks_(masks) {
        setObjectName(QStringLiteral("MaskPanel"));
        setWindowTitle(QStringLiteral("Cart Masks"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Add, Edit, Delete Cart Masks"), this));
        List = new QListWidget(this);
        List->installEventFilter(this);
        layout->addWidget(List, 1);
        auto* buttons = new QHBoxLayout;
        const auto button = [&](const char* caption) {
            auto* b = new QPushButton(QString::fromLatin1(caption), this);
            // Push buttons in a dialog are auto-default, so without this Enter could press one of
            // them.
            b->setAutoDefault(false);
            buttons->addWidget(b);
            return b;
        };
        AddButton = button("&Add Mask");
        EditButton = button("&Edit Mask");
        DeleteButton = button("&Delete Mask");
        DoneButton = button("Do&ne");
        layout->addLayout(buttons);
        connect(AddButton, &QPushButton::clicked, this, [this] { addMask(); });
        connect(EditButton, &QPushButton::clicked, this, [this] { editMask(); });
        connect(DeleteButton, &QPushButton::clicked, this, [this] { deleteMask(); });
        // Done, Escape and the window's close button all end in finished(), so each of them hands
        // over the list; none discards the changes.
        connect(DoneButton, &QPushButton::clicked, this, &QDialog::accept);
        connect(List, &QListWidget::itemDoubleClicked, this, [this] { editMask(); });
        fill();
    }

    const QStringList& masks() const { return masks_; }

    QListWidget* List;
    QPushButton* AddButton;
    QPushButton* EditButton;
    QPushButton* DeleteButton;
    QPushButton* DoneButton;

protected:
    // Runs before the list handles the key. Returning true ends the event here, so Enter opens the
    // mask editor and does not reach the dialog as well.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == List && event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Insert:
                addMask();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                editMask();
                return true;
            case Qt::Key_Delete:
                deleteMask();
                return true;
            default:
                break;
            }
        }
        return QDialog::eventFilter(object, event);
    }

private:
    void fill(const QString& select = QString()) {
        // masks_ and the rows of List must have the same order, because editMask() and
        // deleteMask() use a row number as an index into masks_.
        masks_.sort(Qt::CaseInsensitive);
        List->clear();
        List->addItems(masks_);
        const int at = int(masks_.indexOf(select));
        List->setCurrentRow(at >= 0 ? at : std::min(List->currentRow(), int(masks_.size()) - 1));
    }
    void addMask() {
        const QStringList before = masks_;
        if (pAddMask(masks_, this))
            fillSelectingNew(before);
    }
    void editMask() {
        // Without a current item the row is -1, which makes pEditMask() show its message and leave
        // the list alone.
        const int row = List->currentItem() ? List->currentRow() : -1;
        const QStringList before = masks_;
        if (pEditMask(masks_, row, this))
            fillSelectingNew(before);
    }
    // Shows the list with the mask the editor gave selected.
    void fillSelectingNew(const QStringList& before) {
        // Sorting can put the new mask in any row, so it is found as the one the earlier list
        // lacks: A, C becoming A, B, C gives B. If the editor returns a mask that was already
        // there, added stays empty.
        QString added;
        for (const QString& m : masks_)
            if (!before.contains(m))
                added = m;
        fill(added);
    }
    void deleteMask() {
        const int row = List->currentItem() ? List->currentRow() : -1;
        if (row < 0 || row >= masks_.size())
            return;
        masks_.removeAt(row);
        fill();
    }

    QStringList masks_;
};

// The category grid: the masks cell opens its panel instead of an editor in the cell.
class TCategoryGrid : public QTableView {
public:
    using QTableView::edit;
    using QTableView::QTableView;
    // Set by the page. It gets the row whose masks cell was asked to open.
    std::function<void(int row)> openMasks;

    // Goes through the cells because an open editor is reached by its index. With commit the
    // delegate's setModelData() runs before the editor closes, which can start an edit in TImpl;
    // without it the typed value is dropped. NoHint keeps the view from opening a neighbouring
    // cell.
    void closeEditors(bool commit) {
        for (int r = 0; r < model()->rowCount(); ++r)
            for (int c = 0; c < model()->columnCount(); ++c) {
                QWidget* editor = indexWidget(model()->index(r, c));
                if (!editor)
                    continue;
                if (commit)
                    commitData(editor);
                closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
    }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        // Qt also calls this for plain mouse events, with NoEditTriggers, and when the focus
        // moves, with CurrentChanged; neither may open the panel. A call of edit(index) from code
        // arrives as AllEditTriggers and does open it.
        if (index.isValid() && index.column() == settings::catMasks && trigger != NoEditTriggers &&
            trigger != CurrentChanged && (editTriggers() & trigger || trigger == AllEditTriggers)) {
            if (openMasks)
                openMasks(index.row());
            // False tells the view that no cell editor was opened.
            return false;
        }
        return QTableView::edit(index, trigger, event);
    }
};

struct TPrefCategoriesPage::TImpl {
    TImpl(TPrefCategoriesPage* page, TGeneralDataSet& list, const QString& folder)
        : q(page), categories(list), programFolder(folder), source(&list) {}

    TPrefCategoriesPage* q;
    // Borrowed from the caller. The list must outlive the page, as source keeps a pointer to it
    // too.
    TGeneralDataSet& categories;
    QString programFolder;
    settings::TUserDataSource source;

    QLabel* sample = nullptr;
    TCategoryGrid* grid = nullptr;
    TRecordNavigator* navigator = nullptr;
    QAction* importAction = nullptr;
    QAction* exportAction = nullptr;
    // Not null only while the mask panel is open, which limits the page to one panel at a time.
    TMaskPanel* panel = nullptr;

    // Row of the focused record in categories, or -1 when there is none.
    int current = -1;
    bool editing = false;
    // True only together with editing. The record is then already in the list, and cancel() has to
    // take it out again.
    bool inserting = false;
    // Set while focus() moves the grid itself, so that rowChanged() does not take the move for the
    // user's.
    bool moving = false;
    // Field values from before the edit, indexed by field number. It is empty for a new category,
    // which is deleted on cancel and not restored.
    QVariantList original;

    // The callers that test the result rely on null for a current of -1.
    TGeneralDataRecord* record() const { return categories.GetRecord(current); }

    void build();
    void show(); // focus, sample and buttons after a change of the list
    void focus(int row);
    void showSample();
    void updateButtons();

    void beginEdit(int row);
    void cellEdited(int row, int field);
    bool post();
    void cancel();
    void insert();
    void remove();
    void rowChanged(int row);
    void openMasks(int row);
    void masksClosed(int row);
    void importCategories();
    void exportCategories();
    void edit();
};

namespace {

// The cell editors: a text for the name, the colour picker for the two colours; a chosen colour
// is taken at once.
class TCategoryCellEditor : public QStyledItemDelegate {
public:
    // edited is called with the row and -1 before a value changes, then with the row and the field
    // after it.
    TCategoryCellEditor(std::function<void(int, int)> edited, QObject* parent)
        : QStyledItemDelegate(parent), edited_(std::move(edited)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!isColor(index))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* picker = new ui::TColorPicker(parent);
        // Filling the picker can raise colorChanged as well, and the "filling" property keeps that
        // from being committed as a choice. The cast is needed because createEditor() is const
        // while the commitData signal is not.
        connect(picker, &ui::TColorPicker::colorChanged, this, [this, picker] {
            if (!picker->property("filling").toBool())
                emit const_cast<TCategoryCellEditor*>(this)->commitData(picker);
        });
        return picker;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* picker = qobject_cast<ui::TColorPicker*>(editor)) {
            picker->setProperty("filling", true);
            picker->setColorText(settings::colorToText(cellColor(index.data(Qt::EditRole))));
            picker->setProperty("filling", false);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QVariant value;
        if (auto* picker = qobject_cast<ui::TColorPicker*>(editor))
            value = settings::colorToInt(picker->color());
        else if (auto* text = qobject_cast<QLineEdit*>(editor))
            value = text->text();
        // An editor closed with its value unchanged stops here, so just looking at a cell neither
        // starts an edit nor reports a modification.
        if (!value.isValid() || value == index.data(Qt::EditRole))
            return;
        // beginEdit() copies the record's values at this call. After setData() the copy would hold
        // the new value, and cancel() would have nothing to go back to.
        edited_(index.row(), -1); // the edit begins before the value changes
        model->setData(index, value);
        edited_(index.row(), index.column());
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!isColor(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.text.clear();
        QStyledItemDelegate::paint(painter, o, index);
        // The swatch is drawn last and 3 pixels in from each side, so the selection and focus
        // drawing still shows around it: a cell of 80 by 24 gets a swatch of 74 by 18.
        painter->fillRect(option.rect.adjusted(3, 3, -3, -3), cellColor(index.data(Qt::EditRole)));
    }

private:
    static bool isColor(const QModelIndex& index) {
        return index.column() == settings::catTextColor || index.column() == settings::catBackColor;
    }
    std::function<void(int, int)> edited_;
};

} // namespace

void TPrefCategoriesPage::TImpl::build() {
    // The page uses field numbers as grid columns, for instance in isColor() and when placing the
    // mask panel, so the order here has to match the field numbers.
    source.setColumns({settings::catName, settings::catTextColor, settings::catBackColor, settings::catMasks},
                      {QStringLiteral("Category Name"), QStringLiteral("Text Color"),
                       QStringLiteral("BackGround"), QStringLiteral("Cart Masks")});
    sample = new QLabel(QStringLiteral("Sample Log Text"), q);
    sample->setObjectName(QStringLiteral("SampleLabel"));
    sample->setAlignment(Qt::AlignCenter);
    sample->setAutoFillBackground(true);
    sample->setMinimumHeight(28);
    QPalette p = sample->palette();
    // The starting text colour, the same navy a new category gets. showSample() replaces it once a
    // record has the focus.
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    sample->setPalette(p);

    grid = new TCategoryGrid(q);
    grid->setObjectName(QStringLiteral("CategoryGrid"));
    grid->setModel(&source);
    // The view does not take ownership of a delegate, so the grid is given as its parent.
    grid->setItemDelegate(
        new TCategoryCellEditor([this](int row, int field) { cellEdited(row, field); }, grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The arrow is for display. The order itself comes from SortBy() in firstShow() and post().
    grid->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->verticalHeader()->hide();
    grid->openMasks = [this](int row) { openMasks(row); };

    importAction = new QAction(QStringLiteral("Import Cart Categories"), grid);
    importAction->setObjectName(QStringLiteral("ImportCategories"));
    exportAction = new QAction(QStringLiteral("Export Cart Categories"), grid);
    exportAction->setObjectName(QStringLiteral("ExportCategories"));
    grid->addAction(importAction);
    grid->addAction(exportAction);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);

    using N = TRecordNavigator;
    TRecordCommands commands;
    // Moving goes through the grid's focus, which posts the record left.
    commands.moveTo = [this](int index) {
        // An invalid current index has column -1, hence the lower limit of 0.
        grid->setCurrentIndex(source.index(index, std::max(grid->currentIndex().column(), 0)));
    };
    commands.insert = [this] { insert(); };
    commands.remove = [this] { remove(); };
    commands.edit = [this] { edit(); };
    // The result can be dropped, as a refused post has already shown its message and put the focus
    // back.
    commands.post = [this] { post(); };
    commands.cancel = [this] { cancel(); };
    commands.refresh = [this] { q->refresh(); };
    navigator = new TRecordNavigator(
        {N::nbPrior, N::nbNext, N::nbInsert, N::nbDelete, N::nbEdit, N::nbPost, N::nbCancel, N::nbRefresh},
        std::move(commands), q);
    navigator->setObjectName(QStringLiteral("CategoryNavigator"));

    auto* layout = new QVBoxLayout(q);
    layout->addWidget(sample);
    layout->addWidget(grid, 1);
    layout->addWidget(navigator);

    // Has to come after setModel(), which creates the selection model this connects to.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, q,
                     [this](const QModelIndex& now) { rowChanged(now.row()); });
    QObject::connect(importAction, &QAction::triggered, q, [this] { importCategories(); });
    QObject::connect(exportAction, &QAction::triggered, q, [this] { exportCategories(); });
    updateButtons();
}

// Brings current back into range before anything uses it. With the last of three rows deleted,
// current 2 becomes 1; with an empty list it becomes -1; and -1 becomes 0 once there are records.
// Call it after source.Reset(), since focus() asks the source for an index.
void TPrefCategoriesPage::TImpl::show() {
    current = std::min(current, categories.Count() - 1);
    if (current < 0 && categories.Count() > 0)
        current = 0;
    focus(current);
    showSample();
    updateButtons();
}

void TPrefCategoriesPage::TImpl::focus(int row) {
    // setCurrentIndex() emits currentRowChanged before it returns, so the flag covers the whole
    // call. Without it rowChanged() could post an edit in the middle of a refresh.
    moving = true;
    const int column = std::max(grid->currentIndex().column(), 0);
    if (row >= 0)
        grid->setCurrentIndex(source.index(row, column));
    else
        grid->setCurrentIndex({});
    moving = false;
}

void TPrefCategoriesPage::TImpl::showSample() {
    QPalette p = sample->palette();
    // With no record the sample keeps the colours it had.
    if (const TGeneralDataRecord* r = record()) {
        p.setColor(QPalette::WindowText, cellColor(r->value(settings::catTextColor)));
        p.setColor(QPalette::Window, cellColor(r->value(settings::catBackColor)));
    }
    sample->setPalette(p);
}

void TPrefCategoriesPage::TImpl::updateButtons() {
    navigator->setState(categories.Count(), current, editing);
    exportAction->setEnabled(categories.Count() > 0);
}

// Does nothing while an edit is open, so original keeps the values from before the first of
// several changes, and a new category keeps its inserting flag.
void TPrefCategoriesPage::TImpl::beginEdit(int row) {
    if (editing || row < 0 || row >= categories.Count())
        return;
    current = row;
    original.clear();
    for (int c = 0; c < kFieldCount; ++c)
        original << record()->value(c);
    editing = true;
    inserting = false;
    updateButtons();
}

void TPrefCategoriesPage::TImpl::cellEdited(int row, int field) {
    if (field < 0) {
        beginEdit(row);
        return;
    }
    // The sample shows current, which beginEdit() has already set to this row.
    if (field == settings::catTextColor || field == settings::catBackColor)
        showSample();
    emit q->modified();
}

// Ends the edit if the record passes fCheckCartCategory(); otherwise the edit stays open and the
// focus returns to the record. True also means there was nothing to post, so callers can use it as
// leave to go on.
bool TPrefCategoriesPage::TImpl::post() {
    // Must come before the test of editing: committing a cell still being typed in may be what
    // starts the edit.
    grid->closeEditors(true);
    if (!editing)
        return true;
    TGeneralDataRecord* posted = record();
    if (posted && !fCheckCartCategory(*posted)) {
        focus(current);
        return false;
    }
    editing = inserting = false;
    categories.SortBy(settings::catName, settings::sortAsciiNoCase);
    // The name decides the row, so the record is looked up by its pointer. With Alpha, Mike,
    // Oscar, renaming Alpha to Zulu takes current from 0 to 2. This needs SortBy() to reorder the
    // record objects without replacing them.
    for (int i = 0; i < categories.Count(); ++i)
        if (categories.GetRecord(i) == posted)
            current = i;
    source.Reset();
    source.SetModified();
    show();
    emit q->modified();
    return true;
}

// Undoes the edit in one of two ways: a new category is deleted, an existing one gets the values
// in original back. With no edit open it just closes the cell editors.
void TPrefCategoriesPage::TImpl::cancel() {
    grid->closeEditors(false);
    if (!editing)
        return;
    if (inserting)
        categories.Delete(current);
    else if (TGeneralDataRecord* r = record())
        for (int c = 0; c < kFieldCount; ++c)
            r->setValue(c, original.value(c));
    editing = inserting = false;
    // The values were written to the record directly, past the source, so the grid has to be told
    // to read them again.
    source.Reset();
    show();
}

void TPrefCategoriesPage::TImpl::insert() {
    // There is one snapshot and one inserting flag, so an open edit must be finished before the
    // next one starts.
    if (!post())
        return;
    const int at = pNewCartCategory(categories, q);
    if (at < 0)
        return;
    source.Reset();
    source.SetModified();
    current = at;
    original.clear();
    // The new category is in the list but counts as being edited, so Cancel removes it and Post
    // checks and sorts it. Until then it stays at the index pNewCartCategory() returned.
    editing = inserting = true;
    show();
    emit q->modified();
}

void TPrefCategoriesPage::TImpl::remove() {
    if (!record())
        return;
    // For a new category cancel() is already the deletion; going on would delete a second one.
    if (editing && inserting) {
        cancel();
        return;
    }
    // Closes the editors and ends an open edit first, so that no edit state is left for a record
    // that is gone.
    cancel();
    categories.Delete(current);
    source.Reset();
    source.SetModified();
    show();
    emit q->modified();
}

// Takes the focus to another record. The target is held by pointer because posting can move it:
// with Alpha, Bravo, Delta, renaming Alpha to Zulu and clicking Delta in row 2 leaves Delta in row
// 1, and current becomes 1.
void TPrefCategoriesPage::TImpl::rowChanged(int row) {
    if (moving || row == current)
        return;
    // Leaving a record posts its edit (which may sort the list); a refused post keeps the focus.
    const TGeneralDataRecord* target = categories.GetRecord(row);
    if (editing && !post()) {
        focus(current);
        return;
    }
    for (int i = 0; i < categories.Count(); ++i)
        if (categories.GetRecord(i) == target)
            current = i;
    focus(current);
    showSample();
    updateButtons();
}

void TPrefCategoriesPage::TImpl::openMasks(int row) {
    if (panel || row < 0 || row >= categories.Count())
        return;
    if (row != current) {
        // Leaves the old record in the usual way. If its post is refused, current stays where it
        // was and the panel does not open.
        rowChanged(row);
        if (row != current)
            return;
    }
    panel = new TMaskPanel(settings::fromCommaText(record()->text(settings::catMasks)), q);
    const QRect cell = grid->visualRect(source.index(row, settings::catMasks));
    // The panel is a window of its own, so the cell's place in the viewport is turned into screen
    // coordinates.
    panel->move(grid->viewport()->mapToGlobal(cell.bottomLeft()));
    // show() returns at once, so the result arrives later through this signal.
    QObject::connect(panel, &QDialog::finished, q, [this, row] { masksClosed(row); });
    panel->show();
}

void TPrefCategoriesPage::TImpl::masksClosed(int row) {
    TMaskPanel* closed = panel;
    panel = nullptr;
    // deleteLater() waits for the event loop, so closed->masks() can still be read below, and the
    // dialog is not destroyed inside its own signal.
    closed->deleteLater();
    QString cell =
        categories.GetRecord(row) ? categories.GetRecord(row)->text(settings::catMasks) : QString();
    if (!categories.GetRecord(row) || !pCloseMaskPanel(closed->masks(), cell))
        return;
    // The snapshot has to be taken before SetValue() writes the new masks. For a category still
    // being inserted this call changes nothing.
    beginEdit(row);
    source.SetValue(row, settings::catMasks, cell);
    emit q->modified();
    // A change of masks is posted at once. If the check refuses it, for example over an empty
    // name, the edit stays open with the new masks in it.
    post();
}

void TPrefCategoriesPage::TImpl::importCategories() {
    // An open edit is finished first, because the import may replace the record it belongs to.
    if (!post())
        return;
    // The import works on settings::CategoriesDataSet(), not on the page's own reference, so the
    // result shows here when both are the same list.
    if (!pImportCartCategories(programFolder, q))
        return;
    source.Reset();
    source.SetModified();
    // The old row number means nothing after an import. show() turns 0 into -1 if the list is
    // empty.
    current = 0;
    show();
    emit q->modified();
}

void TPrefCategoriesPage::TImpl::exportCategories() {
    // Posting first puts a value still being typed into the exported list; a refused post cancels
    // the export.
    if (post())
        pExportCartCategories(programFolder, q);
}

void TPrefCategoriesPage::TImpl::edit() {
    // The edit starts even before a value changes, so Post and Cancel apply at once. On the masks
    // cell the next step opens the panel.
    beginEdit(current);
    if (grid->currentIndex().isValid())
        grid->edit(grid->currentIndex());
}

TPrefCategoriesPage::TPrefCategoriesPage(TGeneralDataSet& categories, const QString& programFolder,
                                         QWidget* parent)
    : QWidget(parent), d(std::make_unique<TImpl>(this, categories, programFolder)) {
    d->build();
}

// Members are destroyed before the QWidget base deletes its children, so without this the grid
// would outlive d.
TPrefCategoriesPage::~TPrefCategoriesPage() {
    // The views go before the data source they show and the state their signals reach.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

settings::TUserDataSource& TPrefCategoriesPage::dataSource() {
    return d->source;
}

void TPrefCategoriesPage::firstShow() {
    // The grid lists the categories by name.
    d->categories.SortBy(settings::catName, settings::sortAsciiNoCase);
    d->source.Reset();
    // Until this runs current is -1 and no record has the focus.
    d->current = d->categories.Count() > 0 ? 0 : -1;
    d->show();
}

void TPrefCategoriesPage::setSampleFont(const QString& name, bool bold) {
    // Starts from the label's own font, so its size stays as it is.
    QFont f = d->sample->font();
    f.setFamily(name);
    f.setBold(bold);
    d->sample->setFont(f);
}

void TPrefCategoriesPage::refresh() {
    // An open edit is left alone: current and original belong to it.
    if (d->editing)
        return;
    // The list may have been sorted since, so the focused record is found by pointer. If it is
    // gone, current keeps its number and show() brings it into range.
    const TGeneralDataRecord* focused = d->record();
    d->source.Reset();
    for (int i = 0; i < d->categories.Count(); ++i)
        if (d->categories.GetRecord(i) == focused)
            d->current = i;
    d->show();
}

bool TPrefCategoriesPage::postPendingEdit() {
    return d->post();
}

} // namespace admin
