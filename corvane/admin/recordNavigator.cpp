/*
 * Shows a row of record buttons and hands each press on to the owner's callbacks. The constructor
 * builds the requested buttons from a look table, setState stores the record count and position
 * and enables the buttons to match, and pressed works out a move target from those stored numbers.
 * The position changes only through setState, so the owner has to call it again after a move,
 * insert, delete or edit.
 */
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

// Indexed by the TButton value, so the rows must stay in the order of the enum.
constexpr TButtonLook kLooks[TRecordNavigator::ButtonCount] = {
    {"|<", "First record"}, {"<", "Prior record"},      {">", "Next record"}, {">|", "Last record"},
    {"+", "Insert record"}, {"-", "Delete record"},     {"^", "Edit record"}, {"\u2714", "Post edit"},
    {"X", "Cancel edit"},   {"\u21BB", "Refresh data"},
};

} // namespace

TRecordNavigator::TRecordNavigator(std::initializer_list<TButton> buttons, TRecordCommands commands,
                                   QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        // A button not asked for leaves a null slot in buttons_, which setState skips and button()
        // returns as null.
        if (std::find(buttons.begin(), buttons.end(), TButton(i)) == buttons.end())
            continue;
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kLooks[i].text));
        b->setToolTip(QString::fromLatin1(kLooks[i].hint));
        b->setAutoRaise(false);
        b->setMinimumWidth(28);
        connect(b, &QToolButton::clicked, this, [this, i] { pressed(TButton(i)); });
        row->addWidget(b);
        buttons_[i] = b;
    }
    row->addStretch();
    setState(0, -1, false);
}

void TRecordNavigator::setState(int recordCount, int current, bool editing) {
    count_ = recordCount;
    current_ = current;
    // With 5 records and current 4, atLast is true and only the two forward moves are disabled;
    // with no records or no focused one, all four moves are.
    const bool any = recordCount > 0 && current >= 0;
    const bool atFirst = !any || current == 0, atLast = !any || current >= recordCount - 1;
    const bool enabled[ButtonCount] = {
        !atFirst, !atFirst, !atLast, !atLast, !editing, any, any && !editing, editing, editing, !editing,
    };
    for (int i = 0; i < ButtonCount; ++i)
        if (buttons_[i])
            buttons_[i]->setEnabled(enabled[i]);
}

void TRecordNavigator::pressed(TButton which) {
    const auto run = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    // The range check drops a target outside the records: in an empty list nbLast works out index
    // -1, and moveTo is not called.
    const auto move = [this](int index) {
        if (commands_.moveTo && index >= 0 && index < count_)
            commands_.moveTo(index);
    };
    switch (which) {
    case nbFirst:
        move(0);
        break;
    case nbPrior:
        move(current_ - 1);
        break;
    case nbNext:
        move(current_ + 1);
        break;
    case nbLast:
        move(count_ - 1);
        break;
    case nbInsert:
        run(commands_.insert);
        break;
    case nbDelete:
        run(commands_.remove);
        break;
    case nbEdit:
        run(commands_.edit);
        break;
    case nbPost:
        run(commands_.post);
        break;
    case nbCancel:
        run(commands_.cancel);
        break;
    case nbRefresh:
        run(commands_.refresh);
        break;
    }
}

} // namespace admin
