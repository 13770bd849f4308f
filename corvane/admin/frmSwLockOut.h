#pragma once
// TfrmSwLockOut: the lock-out of each relay input of a device in whole seconds (0 to 59), with
// commands to set or reset them all and to print them.

#include <QDialog>
#include <QList>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace admin {

class TfrmSwLockOut : public QDialog {
    Q_OBJECT
public:
    // One row per label, its value from values (missing values are 0).
    TfrmSwLockOut(const QString& heading, const QStringList& labels, const QList<int>& values,
                  QWidget* owner = nullptr);
    QList<int> Values() const;
    QString Heading() const { return heading_; }

    // The pop-up menu's commands.
    void ResetAll();
    // Asks for the value and sets every row to it.
    void SetAllValues();
    // The answer of the set-all question applied: false (with its warning) for a bad answer.
    bool applySetAll(const QString& answer);
    void PrintLockOuts();
    // The printed lines: "%2.2d : %s [ %d Seconds ]".
    QStringList printLines() const;

    QTableWidget* table() const { return table_; }
    QSpinBox* valueEditor(int row) const;
    QPushButton* applyButton() const { return apply_; }
    QMenu* popupMenu() const { return menu_; }
    QAction* resetAction() const { return reset_; }
    QAction* printAction() const { return print_; }
    QAction* setAllAction() const { return setAll_; }

private:
    void markModified();
    QString heading_;
    QLabel* headingLabel_;
    QTableWidget* table_;
    QPushButton* apply_;
    QMenu* menu_;
    QAction* reset_;
    QAction* print_;
    QAction* setAll_;
};

} // namespace admin
