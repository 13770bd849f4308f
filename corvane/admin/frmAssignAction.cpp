/*
 * Lets the user pick one action by name for a relay input and returns its ID and name. The combo
 * carries the IDs as item data, and Apply is enabled only while the selected ID is above 0.
 */
#include "corvane/admin/frmAssignAction.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

TfrmAssignAction::TfrmAssignAction(const QList<QPair<QString, int>>& actions, int currentID,
                                   const QString& relayLabel, QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmAssignAction"));
    setWindowTitle(QStringLiteral("Assign Action to Relay Input"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    relay_ = new QLabel(QStringLiteral("Relay: ") + relayLabel);
    combo_ = new QComboBox;
    QList<QPair<QString, int>> sorted = actions;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [name, id] : sorted)
        combo_->addItem(name, id);
    // findData gives -1 for an ID that is not in the list, which leaves nothing selected instead
    // of proposing the first action.
    combo_->setCurrentIndex(combo_->findData(currentID));
    apply_ = new QPushButton(QStringLiteral("&Apply"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(relay_);
    layout->addWidget(combo_);
    layout->addLayout(buttons);
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(combo_, &QComboBox::currentIndexChanged, this, &TfrmAssignAction::chosen);
    // The signal was connected after the first selection, so Apply's starting state is set by
    // hand.
    chosen();
}

int TfrmAssignAction::ActionID() const {
    // 0 stands for no selection and keeps Apply disabled.
    return combo_->currentIndex() < 0 ? 0 : combo_->currentData().toInt();
}

QString TfrmAssignAction::ActionName() const {
    return combo_->currentText();
}

void TfrmAssignAction::chosen() {
    apply_->setEnabled(ActionID() > 0);
}

} // namespace admin
