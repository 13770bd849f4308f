#pragma once
// TRecordNavigator: the row of buttons under a list page's grid that moves through the records
// and starts, posts or cancels an edit. The page owning it does the work when a button is
// pressed and tells the navigator its state (records, position, editing) so that the buttons
// enable as the state allows. The navigator asks nothing itself (no delete question of its own).

#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>

class QToolButton;

namespace admin {

// What the buttons do: the four moves go to a record index the navigator works out from its state.
struct TRecordCommands {
    std::function<void(int index)> moveTo;
    std::function<void()> insert, remove, edit, post, cancel, refresh;
};

class TRecordNavigator : public QWidget {
public:
    enum TButton : int {
        nbFirst,
        nbPrior,
        nbNext,
        nbLast,
        nbInsert,
        nbDelete,
        nbEdit,
        nbPost,
        nbCancel,
        nbRefresh,
    };
    static constexpr int ButtonCount = nbRefresh + 1;

    // Only the given buttons are shown, in the order above.
    TRecordNavigator(std::initializer_list<TButton> buttons, TRecordCommands commands,
                     QWidget* parent = nullptr);

    // The state the buttons follow: the number of records, the focused one (-1: none) and
    // whether an edit is in progress.
    void setState(int recordCount, int current, bool editing);
    QToolButton* button(TButton which) const { return buttons_[which]; }

private:
    void pressed(TButton which);
    std::array<QToolButton*, ButtonCount> buttons_{};
    TRecordCommands commands_;
    int count_ = 0;
    int current_ = -1;
};

} // namespace admin
