/*
 * Lists the control codes with their hex, decimal and caret forms and lets the user pick one. The
 * Insert button and a double click both accept the dialog; the opener then reads the token through
 * selectedCode, as no text is changed here. Insert follows the selection and is disabled while no
 * row is selected.
 */
#include "corvane/admin/tasks/frmCtrlCodes.h"

#include "common/ui/messageForm.h"
#include "corvane/automation/pvSwitchers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace admintasks {

TfrmCtrlCodes::TfrmCtrlCodes(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCtrlCodes"));
    setWindowTitle(QStringLiteral("Insert Control Code"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    list_ = new QTreeWidget;
    list_->setRootIsDecorated(false);
    // The row number is the code value, so the rows have to stay in token order.
    list_->setSortingEnabled(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels(
        {QStringLiteral("Code"), QStringLiteral("Hex"), QStringLiteral("Dec"), QStringLiteral("Ctrl")});
    const QStringList& tokens = automation::ControlCodeTokens();
    for (int v = 0; v < tokens.size(); ++v) {
        // Value 10 gives "0A" in the hex column, padded to two digits, and "10" in the decimal
        // one.
        auto* item =
            new QTreeWidgetItem({tokens[v], QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(),
                                 QString::number(v), automation::ControlCodeCaretName(v)});
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
        list_->addTopLevelItem(item);
    }
    for (int c = 0; c < 3; ++c)
        list_->setColumnWidth(c, 50);
    insert_ = new QPushButton(QStringLiteral("&Insert"));
    insert_->setEnabled(false);
    insert_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    connect(insert_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { insert_->setEnabled(!list_->selectedItems().isEmpty()); });
    // This path does not go through the Insert button, so the clicked row is made current first;
    // selectedCode then returns its token.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        list_->setCurrentItem(item);
        accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(insert_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    list_->setMinimumSize(260, 300);
}

// Column 0 holds the token, and single selection means the first selected item is the only one.
QString TfrmCtrlCodes::selectedCode() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void TfrmCtrlCodes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget())
        ui::CenterOverForm(parentWidget(), this);
}

} // namespace admintasks
