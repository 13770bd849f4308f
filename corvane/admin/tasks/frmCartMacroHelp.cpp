/*
 * Shows the fixed table of cart number macro characters as a two-column help dialog with one OK
 * button. The constructor makes one row of labels for each pair from MacroDefinitions, so a pair
 * added there appears without further layout work. No macro is replaced here; the texts only
 * describe the rules.
 */
#include "corvane/admin/tasks/frmCartMacroHelp.h"

#include "common/ui/messageForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace admintasks {

// The list is built on the first call and kept from then on, so the returned reference stays
// valid. By these texts a time of 13:30 gives 1 for "^", 2 for "@", D for "=" and E for "+".
const QList<QPair<QString, QString>>& TfrmCartMacroHelp::MacroDefinitions() {
    // clang-format off
    static const QList<QPair<QString, QString>> rows{
        {QStringLiteral("##"), QStringLiteral("Current Voice Number (2-character string)\r\nWhenever these characters are encountered in a cart number, they are replaced by the current global Voice Number value.")},
        {QStringLiteral("%"), QStringLiteral("Current Day of Week (1=Monday, 7=Sunday)\r\nThis character is replaced by the numeric value for the current day of the week.")},
        {QStringLiteral("^"), QStringLiteral("Current Hour (12-hour format)\r\nHours 1 through 9 = 1..9, 10 = A, 11 = B, 12 = C")},
        {QStringLiteral("@"), QStringLiteral("Nearest Hour (12-hour format)\r\nIf current minute of hour >= 30, then increment the hour by 1\r\nHours 1 through 9 = 1..9, 10 = A, 11 = B, 12 = C")},
        {QStringLiteral("="), QStringLiteral("Current Hour (24-hour format)\r\nHours 0 (midnight) through 9 = 0..9, 10 = A, 11 = B, 12 (noon) = C, 13 = D, through 23 = N")},
        {QStringLiteral("+"), QStringLiteral("Nearest Hour (24-hour format)\r\nIf current minute of hour >= 30, then increment the hour by 1\r\nHours 0 (midnight) through 9 = 0..9, 10 = A, 11 = B, 12 (noon) = C, 13 = D, through 23 = N")},
    };
    // clang-format on
    return rows;
}

TfrmCartMacroHelp::TfrmCartMacroHelp(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCartMacroHelp"));
    setWindowTitle(QStringLiteral("Macro Character Help"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* group = new QGroupBox(QStringLiteral(" Cart Number Macro Character Definitions "));
    // A font set on the group passes to its title and to the labels placed in it.
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const auto& [character, description] : MacroDefinitions()) {
        auto* c = new QLabel(character);
        auto* d = new QLabel(description);
        d->setWordWrap(true);
        // Clearing bold on the label itself keeps the description plain once it joins the bold
        // group; the character label is left to inherit the bold.
        QFont plain = d->font();
        plain.setBold(false);
        d->setFont(plain);
        grid->addWidget(c, row, 0, Qt::AlignTop);
        grid->addWidget(d, row, 1);
        ++row;
    }
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Centres the dialog at each show, not just the first; without a parent the position is left as it
// is.
void TfrmCartMacroHelp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget())
        ui::CenterOverForm(parentWidget(), this);
}

} // namespace admintasks
