/*
 * Edits a cell with a combo box whose entries carry the values to store. The view asks for the
 * editor, fills it from the model and writes it back; a combo index of -1 stands for "none"
 * throughout.
 */
#include "corvane/admin/listCellEditor.h"

#include <QComboBox>
#include <QKeyEvent>

namespace admin {

TListCellEditor::TListCellEditor(std::function<QList<QPair<QString, QVariant>>()> items, QVariant noneValue,
                                 QObject* parent)
    : QStyledItemDelegate(parent), items_(std::move(items)), none_(std::move(noneValue)) {}

QWidget* TListCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    for (const auto& [text, value] : items_())
        combo->addItem(text, value);
    combo->installEventFilter(const_cast<TListCellEditor*>(this));
    return combo;
}

void TListCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // findData gives -1 for a value not in the list, so the combo shows no choice, and committing
    // it that way stores none_.
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole)));
}

void TListCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    model->setData(index, combo->currentIndex() < 0 ? none_ : combo->currentData(), Qt::EditRole);
}

bool TListCellEditor::eventFilter(QObject* object, QEvent* event) {
    auto* combo = qobject_cast<QComboBox*>(object);
    if (combo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Clearing the index first makes the commit write none_. The commit must come before the
        // close, which gives up the editor. Returning true keeps the key from the combo.
        combo->setCurrentIndex(-1);
        emit commitData(combo);
        emit closeEditor(combo);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace admin
