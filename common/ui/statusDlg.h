#pragma once
// TfrmStatusDlg: a borderless window that stays on top of its owner during a longer operation
// (an export, for example) with a title, a message, an optional progress bar and an optional
// Cancel button whose flag the working caller polls.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace ui {

class TfrmStatusDlg : public QDialog {
    Q_OBJECT
public:
    // Owned by the owner when it is a window, else by the window active at this moment (none
    // when there is none), so that it stays above that window.
    explicit TfrmStatusDlg(QWidget* owner = nullptr);

    // Lays the dialog out: with the button the client is 141 high and the button panel shows,
    // without it the panel hides and the client loses the panel's height; with the progress bar
    // the message ends one pixel above it, without it the message takes the bar's space. The
    // title and the message are set only when not empty.
    void Setup(bool showProgress, bool showButton, const QString& message, const QString& title);

    bool Cancelled() const { return cancelled_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QProgressBar* progressBar() const { return progress_; }
    QWidget* buttonPanel() const { return panel_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* title_;
    QLabel* message_;
    QProgressBar* progress_;
    QWidget* panel_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

} // namespace ui
