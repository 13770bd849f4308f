#pragma once
// The find and replace dialog, built in code; the comparison window shows it as a find dialog.

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace compare {

struct TSearchSettings {
    QString pattern;
    bool forwards = true;
    bool ignoreCase = true;
    bool wholeWords = false;
};

class TFindForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindForm(QWidget* owner);

    QLabel* findLabel;
    QLineEdit* findEdit;
    QLabel* replaceLabel;
    QLineEdit* replaceEdit;
    QGroupBox* optionsGroup;
    QCheckBox* caseSensitiveCheck;
    QCheckBox* wholeWordsCheck;
    QCheckBox* promptCheck;
    QGroupBox* directionGroup;
    QRadioButton* forwardsRadio;
    QRadioButton* backwardsRadio;
    QPushButton* replaceOneButton;
    QPushButton* replaceAllButton;
    QPushButton* cancelButton;

private:
    void updateButtons();
};

// Shows the owner's find dialog (made on first use, a child of the owner) for the settings: on
// OK the settings take the find text and the options, and the result is true; otherwise they stay
// as they were.
bool fRunFindDialog(QWidget* owner, TSearchSettings& settings);

} // namespace compare
