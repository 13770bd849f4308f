#pragma once
// TRecordNavigator: the row of buttons under a list page's grid that moves through the records
// and starts, posts or cancels an edit. The page owning it does the work when a button is
// pressed and tells the navigator its state (records, position, editing) so that the buttons
// enable as the state allows. The navigator asks nothing itself (no delete question of its own).

#include <QWidget>

#include <array>
#include <initializer_list>

class QToolButton;

namespace admin {

class TRecordNavigator : public QWidget {
    Q_OBJECT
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
    TRecordNavigator(std::initializer_list<TButton> buttons, QWidget* parent = nullptr);

    // The state the buttons follow: the number of records, the focused one (-1: none) and
    // whether an edit is in progress.
    void setState(int recordCount, int current, bool editing);
    QToolButton* button(TButton which) const { return buttons_[which]; }

signals:
    void clicked(admin::TRecordNavigator::TButton which);

private:
    std::array<QToolButton*, ButtonCount> buttons_{};
};

} // namespace admin
