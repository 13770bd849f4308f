#pragma once
// A general modal list of lines with check boxes: the operator checks or clears lines (one by
// one or all at once), may rename lines when the caller allows it, and prints, saves or copies
// the list with its check marks. The caller fills it, shows it and reads the marks back on OK.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace admin {

class TfrmGenItemChkList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGenItemChkList(QWidget* owner = nullptr);

    // Filled by the caller.
    void addItem(const QString& text, bool checked, bool enabled = true);
    void setTopText(const QString& text);
    bool ItemEditAllowed = false;
    QString PrintTitlePrefix;

    int count() const;
    QString itemText(int index) const;
    bool itemChecked(int index) const;
    bool itemEnabled(int index) const;

    // Fits the list's horizontal range and, with widen, the window to the widest line.
    void pFitListWidth(bool widen);
    int scrollRange() const { return scrollRange_; }

    // One line per list line: "X " + text when checked, two blanks + text when not.
    QStringList outputLines() const;

    // The pop-up's commands.
    void checkAll(bool checked);
    void printList();
    void saveList();
    void copyList();
    void editItemText();
    // Sets the pop-up's items as it opens.
    void updatePopup();

    QLabel* TopPanel;
    QListWidget* List;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QMenu* Popup;
    QAction* CheckAllAction;
    QAction* UncheckAllAction;
    QAction* PrintAction;
    QAction* SaveAction;
    QAction* CopyAction;
    QAction* EditSeparator;
    QAction* EditAction;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();
    QWidget* bottom_;
    int scrollRange_ = 0;
};

// One line of a column chooser: its text, its check and whether the operator may change it.
struct TCheckListItem {
    QString caption;
    bool checked = false;
    bool enabled = true;
};

// The log grids' column chooser: the list with the caption, "Checked items are displayed" above
// it, renaming allowed, "Corvane 2" before the printed title, fitted to its lines and centred over
// the owner; true on OK with the items' new texts and checks.
bool pvChooseColumns(QWidget* owner, const QString& caption, std::vector<TCheckListItem>& items);

} // namespace admin
