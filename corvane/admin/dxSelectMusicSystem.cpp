/*
 * Shows the music scheduling systems from MusicImportKinds in a list and hands back the index of
 * the chosen one. Each list line keeps that index in Qt::UserRole, because sorting by name
 * separates row numbers from kinds; selectedKind reads it back and selectKind searches for it. A
 * change of the current row refreshes the description and OK, and accept refuses to close without
 * a choice.
 */
#include "corvane/admin/dxSelectMusicSystem.h"

#include "corvane/admin/dialogButtons.h"
#include "corvane/automation/musicExport.h"
#include "platform/dialogservice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

TfrmSelectMusicSystemCX::TfrmSelectMusicSystemCX(int preselectedKind, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSelectMusicSystemCX"));
    setWindowTitle(QStringLiteral("Music System Selection"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Music System"), this));
    SystemList = new QListWidget(this);
    layout->addWidget(SystemList);
    DescriptionGroup = new QGroupBox(QStringLiteral(" Description "), this);
    auto* groupLayout = new QVBoxLayout(DescriptionGroup);
    DescriptionLabel = new QLabel(DescriptionGroup);
    DescriptionLabel->setWordWrap(true);
    groupLayout->addWidget(DescriptionLabel);
    layout->addWidget(DescriptionGroup);
    const TDialogButtons buttons = addDialogButtons(this, layout, QStringLiteral("&OK"));
    OKButton = buttons.ok;
    OKButton->setEnabled(false);
    CancelButton = buttons.cancel;

    const auto& kinds = automation::MusicImportKinds();
    std::vector<int> order(kinds.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Only the indices are sorted, so kinds keeps its own order and an index still names the same
    // entry. With the names "b", "A", "c" the order becomes 1, 0, 2.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return kinds[std::size_t(a)].Name.compare(kinds[std::size_t(b)].Name, Qt::CaseInsensitive) < 0;
    });
    for (int kind : order) {
        auto* item = new QListWidgetItem(kinds[std::size_t(kind)].Name, SystemList);
        item->setData(Qt::UserRole, kind);
    }
    connect(SystemList, &QListWidget::currentRowChanged, this, [this, &kinds] {
        const int kind = selectedKind();
        DescriptionLabel->setText(kind >= 0 ? kinds[std::size_t(kind)].Description : QString());
        OKButton->setEnabled(kind >= 0);
    });
    // accept is virtual, so a double click runs the override below and passes the same check as
    // OK.
    connect(SystemList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    if (preselectedKind >= 0)
        selectKind(preselectedKind);
}

int TfrmSelectMusicSystemCX::selectedKind() const {
    const QListWidgetItem* item = SystemList->currentItem();
    // A current line need not be selected, for Qt can make a line current when the list merely
    // gains focus; both are required before a kind counts as chosen.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

void TfrmSelectMusicSystemCX::selectKind(int kind) {
    for (int row = 0; row < SystemList->count(); ++row)
        if (SystemList->item(row)->data(Qt::UserRole).toInt() == kind) {
            SystemList->setCurrentRow(row);
            SystemList->item(row)->setSelected(true);
        }
}

void TfrmSelectMusicSystemCX::accept() {
    if (selectedKind() < 0) {
        platform::ShowWarning(QStringLiteral("Select a Music Scheduling System."), this);
        return;
    }
    QDialog::accept();
}

} // namespace admin
