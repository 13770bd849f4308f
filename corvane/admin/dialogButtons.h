#pragma once
// The closing row of the administration's small dialogs: a right-aligned default button that
// accepts and a button that rejects.

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace admin {

struct TDialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
};

TDialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& okCaption,
                                const QString& cancelCaption = QStringLiteral("&Cancel"));

} // namespace admin
