#pragma once
// TListCellEditor: a grid cell edited through a fixed list of texts, each standing for a value
// (a port's name for its number, a work station's name for its ID). The Delete key in the list
// chooses the value given for "none".

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>

#include <functional>

namespace admin {

class TListCellEditor : public QStyledItemDelegate {
public:
    // items gives the (text, value) pairs each time an edit starts.
    TListCellEditor(std::function<QList<QPair<QString, QVariant>>()> items, QVariant noneValue,
                    QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<QList<QPair<QString, QVariant>>()> items_;
    QVariant none_;
};

} // namespace admin
