/*
 * Ties a table view to the log model: the constructor fixes the look and links the enabled state,
 * while the two overrides pass paint and focus events on to the model.
 */
#include "corvane/logedit/logGridView.h"

#include "corvane/logedit/logGridModel.h"

#include <QHeaderView>

namespace logedit {

TLogGridView::TLogGridView(TLogGridModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(model);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // The signal reports only later changes, so the present state is copied first.
    setEnabled(model->gridEnabled());
    connect(model, &TLogGridModel::gridEnabledChanged, this, &QWidget::setEnabled);
}

void TLogGridView::paintEvent(QPaintEvent* event) {
    model_->invalidateRowCache();
    QTableView::paintEvent(event);
}

void TLogGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Focus on row 0 reports record 1; a cleared focus reports -1.
    model_->setActiveRecord(current.isValid() ? TLogGridModel::recordOfRow(current.row()) : -1);
}

} // namespace logedit
