#pragma once
// TfrmAddTask: the chooser of a new task's kind. A fixed list of the offered kinds, sorted by
// name, each item carrying its kind number; the group below shows the chosen kind's name and its
// description. Apply needs a chosen kind.

#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace admintasks {

class TfrmAddTask : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddTask(QWidget* owner = nullptr);

    // Fills the list with the kinds 0 to 16 whose bit is set, each item carrying its kind.
    void pFillKinds(std::uint32_t kinds);
    // The chosen item's kind; -1 when none is chosen.
    int chosenKind() const;
    void pMarkModified();
    bool Loading() const { return loading_; }

    QComboBox* kindCombo() const { return combo_; }
    QGroupBox* kindGroup() const { return group_; }
    QLabel* descriptionLabel() const { return description_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void kindChosen();

    bool loading_ = true;
    QComboBox* combo_;
    QGroupBox* group_;
    QLabel* description_;
    QPushButton* apply_;
    QPushButton* cancel_;
};

} // namespace admintasks
