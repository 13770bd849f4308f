#pragma once
// TGridGroupModel: a grid's rows grouped by the shown text of one column. Each distinct text is
// a group row (ascending, the column's caption and the text), holding the data rows that show
// it in their source order. Group rows carry no record: the commands of a grid ask
// IsGroupRow before they act on the focused row.

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <functional>

class QMenu;
class QTreeView;

namespace admin {

class TGridGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TGridGroupModel(QAbstractItemModel* source, QObject* parent = nullptr);

    // The source column the rows are grouped by; -1 leaves them ungrouped (no group rows).
    void SetGroupColumn(int column);
    int GroupColumn() const { return groupColumn_; }
    static bool IsGroupRow(const QModelIndex& index);
    // The source row's index of a data row; invalid for a group row.
    QModelIndex mapToSource(const QModelIndex& index) const;
    QModelIndex mapFromSource(const QModelIndex& index) const;
    QAbstractItemModel* sourceModel() const { return source_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Group {
        QString text;
        QList<int> rows;
    };
    void rebuild();

    QPointer<QAbstractItemModel> source_;
    int groupColumn_ = -1;
    QList<Group> groups_;
};

// Shows a grouped grid's group rows across the grid and its groups open, again whenever the
// groups are rebuilt.
void ShowGroupRows(QTreeView* grid, TGridGroupModel* groups);

// The pop-up menu of a grid's column headers: "Group By This Column" calls group with the column
// under the mouse, "Remove Grouping" with -1. Nothing shows outside the columns or while allowed
// (when given) says no. The menu is the header's.
QMenu* AddGroupMenu(QTreeView* grid, std::function<void(int column)> group,
                    std::function<bool()> allowed = nullptr);

} // namespace admin
