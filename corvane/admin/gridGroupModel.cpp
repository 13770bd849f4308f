/*
 * Presents a flat source model as a two-level tree and ties that tree to a QTreeView. rebuild()
 * reads the source and fills groups_ with lists of source row numbers inside a model reset; the
 * index methods work from those lists, and cell values are fetched from the source when asked for.
 * ShowGroupRows spans and opens the groups in a grid after each reset. AddGroupMenu only reports
 * the chosen column through its callback, so the caller does the grouping.
 */
#include "corvane/admin/gridGroupModel.h"

#include <QAction>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace admin {

namespace {
// Internal ids: 0 for a group row, the group's number + 1 for its data rows.
constexpr quintptr groupRowId = 0;
} // namespace

TGridGroupModel::TGridGroupModel(QAbstractItemModel* source, QObject* parent)
    : QAbstractItemModel(parent), source_(source) {
    // groups_ holds source row numbers, which go stale when rows come, go or move, and a changed
    // cell may belong to another group. Each of these signals therefore leads to a full rebuild,
    // and attached views see a reset.
    const auto again = [this] { rebuild(); };
    connect(source, &QAbstractItemModel::modelReset, this, again);
    connect(source, &QAbstractItemModel::layoutChanged, this, again);
    connect(source, &QAbstractItemModel::rowsInserted, this, again);
    connect(source, &QAbstractItemModel::rowsRemoved, this, again);
    connect(source, &QAbstractItemModel::rowsMoved, this, again);
    connect(source, &QAbstractItemModel::dataChanged, this, again);
    rebuild();
}

void TGridGroupModel::SetGroupColumn(int column) {
    groupColumn_ = column;
    rebuild();
}

void TGridGroupModel::rebuild() {
    beginResetModel();
    groups_.clear();
    // A column out of range, -1 included, leaves the model with no rows at all, so a grid has to
    // show the source itself while ungrouped.
    if (source_ && groupColumn_ >= 0 && groupColumn_ < source_->columnCount()) {
        QMap<QString, int> byText; // case-blind order, as the grids sort
        QList<Group> found;
        for (int row = 0; row < source_->rowCount(); ++row) {
            const QString text = source_->index(row, groupColumn_).data(Qt::DisplayRole).toString();
            const auto at = byText.constFind(text);
            // The map finds a group's place in found by its exact text: rows showing A, B, A give
            // A with rows 0 and 2, and B with row 1.
            if (at == byText.constEnd()) {
                byText.insert(text, int(found.size()));
                found.append(Group{text, {row}});
            } else {
                found[*at].rows.append(row);
            }
        }
        // Sorting waits until the loop is done because byText holds places in found. Rock and rock
        // are separate groups; they compare equal here, so the stable sort keeps them adjacent in
        // order of first appearance.
        std::stable_sort(found.begin(), found.end(), [](const Group& a, const Group& b) {
            return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
        });
        groups_ = found;
    }
    endResetModel();
}

// Judges by the internal id alone, so pass only indexes of this model: a plain table model's
// indexes usually carry id 0 too.
bool TGridGroupModel::IsGroupRow(const QModelIndex& index) {
    return index.isValid() && index.internalId() == groupRowId;
}

QModelIndex TGridGroupModel::mapToSource(const QModelIndex& index) const {
    if (!index.isValid() || IsGroupRow(index) || !source_)
        return {};
    // The id names the group and the row is a position within it. With group 0 holding source rows
    // 0 and 2, id 1 and row 1 lead to source row 2.
    const Group& group = groups_.at(qsizetype(index.internalId() - 1));
    return source_->index(group.rows.at(index.row()), index.column());
}

QModelIndex TGridGroupModel::mapFromSource(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    // Searches group by group; a source row stands in one group at most, so the first hit is the
    // answer.
    for (qsizetype g = 0; g < groups_.size(); ++g) {
        const qsizetype row = groups_[g].rows.indexOf(index.row());
        if (row >= 0)
            return createIndex(int(row), index.column(), quintptr(g + 1));
    }
    return {};
}

QModelIndex TGridGroupModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < groups_.size() ? createIndex(row, column, groupRowId) : QModelIndex();
    if (!IsGroupRow(parent) || row >= groups_.at(parent.row()).rows.size())
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TGridGroupModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || IsGroupRow(child))
        return {};
    return createIndex(int(child.internalId() - 1), 0, groupRowId);
}

int TGridGroupModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(groups_.size());
    // Only column 0 has children, the usual Qt convention, which matches parent() returning a
    // column 0 index.
    if (IsGroupRow(parent) && parent.column() == 0)
        return int(groups_.at(parent.row()).rows.size());
    return 0;
}

int TGridGroupModel::columnCount(const QModelIndex&) const {
    return source_ ? source_->columnCount() : 0;
}

QVariant TGridGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (!IsGroupRow(index))
        return mapToSource(index).data(role);
    // The group row's text spans the row: every column gives it, whichever shows first.
    if (role != Qt::DisplayRole)
        return {};
    // Grouped by a column captioned Artist, the text Abba gives "Artist : Abba".
    return headerData(groupColumn_, Qt::Horizontal).toString() + QStringLiteral(" : ") +
           groups_.at(index.row()).text;
}

QVariant TGridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return source_ ? source_->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags TGridGroupModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (IsGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Data rows keep the source's flags except editing, so cells cannot be edited in place while
    // grouped.
    return mapToSource(index).flags() & ~Qt::ItemIsEditable;
}

void ShowGroupRows(QTreeView* grid, TGridGroupModel* groups) {
    // A view forgets its spanned rows and open groups on a reset, so both are set again here. Call
    // ShowGroupRows after setModel: slots run in connection order, and the view's own reset must
    // come before this one.
    const auto span = [grid, groups] {
        if (grid->model() != groups)
            return;
        for (int row = 0; row < groups->rowCount(); ++row)
            grid->setFirstColumnSpanned(row, QModelIndex(), true);
        grid->expandAll();
    };
    span();
    // One handler per grid: the previous one goes with its context.
    const QString contextName = QStringLiteral("groupRowsShown");
    delete grid->findChild<QObject*>(contextName, Qt::FindDirectChildrenOnly);
    auto* context = new QObject(grid);
    context->setObjectName(contextName);
    // The context is a child of the grid, so the connection ends with the grid whose bare pointer
    // span holds.
    QObject::connect(groups, &QAbstractItemModel::modelReset, context, span);
}

QMenu* AddGroupMenu(QTreeView* grid, std::function<void(int column)> group, std::function<bool()> allowed) {
    QHeaderView* header = grid->header();
    auto* menu = new QMenu(header);
    QAction* byColumn = menu->addAction(QStringLiteral("Group By This Column"));
    QAction* ungroup = menu->addAction(QStringLiteral("Remove Grouping"));
    // The column the menu was opened on.
    auto column = std::make_shared<int>(-1);
    QObject::connect(byColumn, &QAction::triggered, header, [group, column] { group(*column); });
    QObject::connect(ungroup, &QAction::triggered, header, [group] { group(-1); });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // popup() returns before an item is picked, so the column is kept in shared storage for the
    // later trigger. logicalIndexAt gives the model's column number even when the user has moved
    // columns, and -1 outside them.
    QObject::connect(header, &QWidget::customContextMenuRequested, menu,
                     [header, menu, column, allowed](const QPoint& pos) {
                         *column = header->logicalIndexAt(pos);
                         if (*column < 0 || (allowed && !allowed()))
                             return;
                         menu->popup(header->mapToGlobal(pos));
                     });
    return menu;
}

} // namespace admin
