/*
 * Lays out a fixed-size progress box by absolute coordinates and drives it from the caller's own
 * loop. Start resets the bar and shows the box, SetPosition moves the bar, and both run pending
 * events so that the box repaints while the caller keeps the thread busy.
 */
#include "common/ui/progressForm.h"

#include "common/ui/monitors.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

namespace ui {

TProgressForm::TProgressForm(QWidget* centreOver)
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(292, 65);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(0, 0, 292, 65);
    label_ = new QLabel(panel);
    label_->setGeometry(4, 11, 285, 13);
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(QStringLiteral("color: navy;"));
    bar_ = new QProgressBar(panel);
    bar_->setGeometry(10, 35, 273, 16);
    bar_->setTextVisible(false);
    if (centreOver)
        move(centredIn(centreOver->frameGeometry(), size()));
}

void TProgressForm::Start(const QString& text, int maximum) {
    label_->setText(text);
    bar_->setRange(0, maximum);
    bar_->setValue(0);
    show();
    // Handlers of other windows can also run here, before Start returns.
    QApplication::processEvents();
}

void TProgressForm::SetPosition(int position) {
    bar_->setValue(position);
    QApplication::processEvents();
}

} // namespace ui
