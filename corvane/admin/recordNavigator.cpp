#include "corvane/admin/recordNavigator.h"

#include <QHBoxLayout>
#include <QString>
#include <QToolButton>

#include <algorithm>

namespace admin {

namespace {

struct TButtonLook {
    const char* text;
    const char* hint;
};

constexpr TButtonLook kLooks[TRecordNavigator::ButtonCount] = {
    {"|<", "First record"}, {"<", "Prior record"},      {">", "Next record"}, {">|", "Last record"},
    {"+", "Insert record"}, {"-", "Delete record"},     {"^", "Edit record"}, {"\u2714", "Post edit"},
    {"X", "Cancel edit"},   {"\u21BB", "Refresh data"},
};

} // namespace

TRecordNavigator::TRecordNavigator(std::initializer_list<TButton> buttons, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        if (std::find(buttons.begin(), buttons.end(), TButton(i)) == buttons.end())
            continue;
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kLooks[i].text));
        b->setToolTip(QString::fromLatin1(kLooks[i].hint));
        b->setAutoRaise(false);
        b->setMinimumWidth(28);
        connect(b, &QToolButton::clicked, this, [this, i] { emit clicked(TButton(i)); });
        row->addWidget(b);
        buttons_[i] = b;
    }
    row->addStretch();
    setState(0, -1, false);
}

void TRecordNavigator::setState(int recordCount, int current, bool editing) {
    const bool any = recordCount > 0 && current >= 0;
    const bool atFirst = !any || current == 0, atLast = !any || current >= recordCount - 1;
    const bool enabled[ButtonCount] = {
        !atFirst, !atFirst, !atLast, !atLast, !editing, any, any && !editing, editing, editing, !editing,
    };
    for (int i = 0; i < ButtonCount; ++i)
        if (buttons_[i])
            buttons_[i]->setEnabled(enabled[i]);
}

} // namespace admin
