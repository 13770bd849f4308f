#pragma once
// TfrmAssignAction: the action a relay input's closure runs, chosen by name.

#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QLabel;
class QPushButton;

namespace admin {

class TfrmAssignAction : public QDialog {
    Q_OBJECT
public:
    // actions: (name, ID) pairs; the list shows them sorted by name.
    TfrmAssignAction(const QList<QPair<QString, int>>& actions, int currentID, const QString& relayLabel,
                     QWidget* owner = nullptr);
    int ActionID() const;
    QString ActionName() const;
    QComboBox* actionCombo() const { return combo_; }
    QLabel* relayLabel() const { return relay_; }
    QPushButton* applyButton() const { return apply_; }

private:
    void chosen();
    QComboBox* combo_;
    QLabel* relay_;
    QPushButton* apply_;
};

} // namespace admin
