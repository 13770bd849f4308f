/*
 * Lets the user pick one task kind and stays open on Apply until a kind is chosen. pFillKinds
 * loads the list, a choice runs kindChosen to show the texts of that kind, and done checks the
 * choice before accepting. loading_ is true until the first show, and until then pMarkModified
 * leaves Apply disabled. After the dialog closes, chosenKind still gives the result.
 */
#include "corvane/admin/tasks/frmAddTask.h"

#include "common/ui/messageForm.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace admintasks {

TfrmAddTask::TfrmAddTask(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAddTask"));
    setWindowTitle(QStringLiteral("Add Task"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* label = new QLabel(QStringLiteral("Select Task Type"));
    combo_ = new QComboBox;
    combo_->setEditable(false);
    label->setBuddy(combo_);
    group_ = new QGroupBox;
    description_ = new QLabel;
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setMinimumSize(300, 60);
    auto* groupLayout = new QVBoxLayout(group_);
    groupLayout->addWidget(description_);

    apply_ = new QPushButton(QStringLiteral("&Apply"));
    apply_->setEnabled(false);
    apply_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"));
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(combo_, &QComboBox::currentIndexChanged, this, &TfrmAddTask::kindChosen);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(combo_);
    layout->addWidget(group_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// kinds is a bit mask: 5 (binary 101) offers kinds 0 and 2. Bits at or above TaskTypeCount are
// ignored.
void TfrmAddTask::pFillKinds(std::uint32_t kinds) {
    std::vector<std::pair<QString, int>> items;
    for (int kind = 0; kind < automation::TaskTypeCount; ++kind)
        if (kinds & (1u << kind))
            items.emplace_back(automation::TaskTypeDisplayName(kind), kind);
    // Pairs compare by name first and by kind second, so equal names still get a fixed order.
    std::sort(items.begin(), items.end());
    // Adding the first item to an empty combo box makes it current and would run kindChosen; the
    // blocker holds that back until the index is reset to -1.
    const QSignalBlocker block(combo_);
    combo_->clear();
    for (const auto& [name, kind] : items)
        combo_->addItem(name, kind);
    combo_->setCurrentIndex(-1);
}

int TfrmAddTask::chosenKind() const {
    return combo_->currentIndex() < 0 ? -1 : combo_->currentData().toInt();
}

void TfrmAddTask::kindChosen() {
    const int kind = chosenKind();
    if (kind < 0)
        return;
    group_->setTitle(QStringLiteral(" %1 ").arg(automation::TaskTypeDisplayName(kind)));
    description_->setText(automation::TaskTypeDescriptions().value(kind));
    pMarkModified();
}

void TfrmAddTask::pMarkModified() {
    if (!loading_)
        apply_->setEnabled(true);
}

// QDialog::accept and reject both end here. Returning without the base call keeps the dialog open,
// while Cancel passes without a check.
void TfrmAddTask::done(int result) {
    if (result == QDialog::Accepted && chosenKind() < 0) {
        platform::ShowWarning(QStringLiteral("Select a Task."), this);
        combo_->setFocus();
        return;
    }
    QDialog::done(result);
}

void TfrmAddTask::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (loading_) {
        if (parentWidget())
            ui::CenterOverForm(parentWidget(), this);
        loading_ = false;
    }
}

} // namespace admintasks
