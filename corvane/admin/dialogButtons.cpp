/*
 * Adds a closing button row below whatever the layout already holds and ties its buttons to the
 * dialog's outcome.
 */
#include "corvane/admin/dialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace admin {

TDialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& okCaption,
                                const QString& cancelCaption) {
    auto* row = new QHBoxLayout;
    TDialogButtons b{new QPushButton(okCaption, dialog), new QPushButton(cancelCaption, dialog)};
    b.ok->setDefault(true);
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    // accept is virtual, so a dialog that overrides it gets its own checks run by this click.
    QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

} // namespace admin
