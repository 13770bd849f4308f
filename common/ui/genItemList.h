#pragma once
// TfrmGenItemList: a small modal window that shows a list of texts (an action's task list, a
// lock-out list) with commands to print it, save it to a text file and copy it. The caller sets
// the caption and the top panel's caption, fills the items, calls AdjustWidthToItems(true), sets
// the top text and shows it modally.

#include <QDialog>
#include <QStringList>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace ui {

class TfrmGenItemList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGenItemList(QWidget* owner = nullptr);

    // Fits the list to its widest item: the list scrolls sideways to it, or, growing the window,
    // the window widens to it (to the screen's width less 20 at most, the list scrolling then).
    void AdjustWidthToItems(bool growWindow);
    // The text put before the caption in a printed list's title.
    void SetTopText(const QString& text);
    QString TopText() const { return topText_; }

    void setTopPanelCaption(const QString& caption);
    void setItems(const QStringList& items);
    QStringList items() const;

    // The list box's sideways scroll width (0: none) and the widget itself.
    int scrollWidth() const { return scrollWidth_; }
    QListWidget* list() const { return list_; }
    QLabel* topPanel() const { return top_; }
    QPushButton* okButton() const { return ok_; }
    QMenu* popupMenu() const { return popup_; }
    QAction* printAction() const { return print_; }
    QAction* saveAction() const { return save_; }
    QAction* copyAction() const { return copy_; }

    // The pop-up menu's commands.
    void printList();
    void saveList();
    void copyList();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int listClientWidth() const;
    void setScrollWidth(int width);

    QLabel* top_;
    QListWidget* list_;
    QPushButton* ok_;
    QWidget* bottom_;
    QMenu* popup_;
    QAction* print_;
    QAction* save_;
    QAction* copy_;
    QString topText_;
    int scrollWidth_ = 0;
};

} // namespace ui
