#pragma once
// TfrmLogView: a text file (in practice an event-log file) shown read-only in a fixed-pitch
// viewer, with an optional search panel, a command that reads the file again from disk and one
// that saves a copy of it. The event-log commands create it, preset the search, load a file and
// show it modally.

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ui {

class TfrmLogView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogView(QWidget* owner = nullptr);

    // Shows the file; with goToEnd the caret goes to the start of the last line and the search
    // runs backward. False when the file cannot be opened.
    bool LoadFile(const QString& fileName, bool goToEnd);
    void SetSearchOptions(bool global, bool backward, const QString& text, bool caseSensitive);
    // Sets "Enable Search" and shows or hides the search panel (the field gets the focus).
    void ShowSearch(bool flag);

    // The commands.
    void Find();
    void RefreshFromDisk();
    void SaveLogFileAs();

    QString fileName() const { return fileName_; }
    // The caret's line and column, both from 1.
    int caretLine() const;
    int caretColumn() const;

    QPlainTextEdit* viewer() const { return viewer_; }
    QWidget* searchPanel() const { return searchPanel_; }
    QLineEdit* searchField() const { return searchEdit_; }
    QLabel* searchLabel() const { return searchLabel_; }
    QLabel* statusLabel() const { return status_; }
    QCheckBox* enableSearchBox() const { return enableSearch_; }
    QCheckBox* globalBox() const { return global_; }
    QCheckBox* backwardBox() const { return backward_; }
    QCheckBox* caseBox() const { return case_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* closeButton() const { return close_; }
    QMenu* popupMenu() const { return popup_; }
    QAction* refreshAction() const { return refresh_; }
    QAction* saveAsAction() const { return saveAs_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool readFile(const QString& fileName);
    void updateCommands();

    QPlainTextEdit* viewer_;
    QWidget* bottom_;
    QPushButton* close_;
    QCheckBox* enableSearch_;
    QWidget* searchPanel_;
    QLabel* searchLabel_;
    QLineEdit* searchEdit_;
    QLabel* status_;
    QCheckBox* global_;
    QCheckBox* backward_;
    QCheckBox* case_;
    QPushButton* find_;
    QMenu* popup_;
    QAction* refresh_;
    QAction* saveAs_;
    QString fileName_;
};

// The viewer's font: "Terminal" 8 points, or the system's fixed-pitch font at 8 points where
// there is no fixed-pitch "Terminal".
QFont logViewFont();

} // namespace ui
