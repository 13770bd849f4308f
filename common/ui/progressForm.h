#pragma once
// The progress window of long exports: a borderless box with a label and a bar, centred over the
// main window and staying on top while its owner works.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace ui {

class TProgressForm : public QDialog {
public:
    // Centred over the window when one is given.
    explicit TProgressForm(QWidget* centreOver = nullptr);
    QLabel* Label() const { return label_; }
    QProgressBar* ProgressBar() const { return bar_; }
    // Shows the label text with the bar at 0 of the maximum.
    void Start(const QString& text, int maximum);
    void SetPosition(int position);

private:
    QLabel* label_;
    QProgressBar* bar_;
};

} // namespace ui
