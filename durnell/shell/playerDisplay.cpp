/*
 * Builds the row of widgets for one player and keeps what it is told in those widgets. The
 * constructor makes the labels and meters first and ends with SetStereo, which needs the mode
 * label. Cart, Type and Level read the widgets back; the stereo flag is kept apart because
 * SetLevels needs it to choose what the second meter shows.
 */
#include "durnell/shell/playerDisplay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace durnell {

TPlayerDisplay::TPlayerDisplay(int index, QWidget* parent) : QFrame(parent) {
    // Every three indexes start a new ten: index 4 gives 1 * 10 + 1 + 1 = 12.
    const int number = (index / 3) * 10 + index % 3 + 1;
    const QString suffix = number == 1 ? QString() : QString::number(number);
    setObjectName(QStringLiteral("PlayerDisplay") + QString::number(number));
    setFrameShape(QFrame::Panel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    cart_ = new QLabel(this);
    // Carts count by index, not by player number, so player 11 (index 3) has "Cart4".
    cart_->setObjectName(index == 0 ? QStringLiteral("Cart")
                                    : QStringLiteral("Cart") + QString::number(index + 1));
    cart_->setMinimumWidth(64);
    type_ = new QLabel(this);
    type_->setObjectName(QStringLiteral("AudioType") + suffix);
    type_->setMinimumWidth(28);
    mode_ = new QLabel(this);
    mode_->setObjectName(QStringLiteral("ModeLed") + suffix);
    auto* meters = new QVBoxLayout;
    for (int c = 0; c < 2; ++c) {
        auto* m = new QProgressBar(this);
        m->setObjectName(QStringLiteral("MMLevel") + QString::number(2 * index + c + 1));
        m->setRange(0, 32768);
        m->setTextVisible(false);
        m->setMaximumHeight(6);
        meters->addWidget(m);
        meters_[c] = m;
    }
    layout->addWidget(cart_, 1);
    layout->addWidget(type_);
    layout->addWidget(mode_);
    layout->addLayout(meters, 1);
    SetStereo(false);
}

void TPlayerDisplay::SetCart(const QString& caption) {
    cart_->setText(caption);
}

void TPlayerDisplay::SetType(const QString& caption) {
    type_->setText(caption);
}

void TPlayerDisplay::SetStereo(bool stereo) {
    stereo_ = stereo;
    mode_->setText(stereo ? QStringLiteral("Stereo") : QStringLiteral("Mono"));
    mode_->setStyleSheet(stereo ? QStringLiteral("color: lime") : QStringLiteral("color: gray"));
}

void TPlayerDisplay::SetMetersEnabled(bool enabled) {
    for (QProgressBar* m : meters_)
        m->setEnabled(enabled);
}

void TPlayerDisplay::SetLevels(int left, int right) {
    meters_[0]->setValue(left);
    // In mono the second meter repeats the left level. A new stereo flag reaches the meters with
    // the next levels.
    meters_[1]->setValue(stereo_ ? right : left);
}

QString TPlayerDisplay::Cart() const {
    return cart_->text();
}

QString TPlayerDisplay::Type() const {
    return type_->text();
}

bool TPlayerDisplay::MetersEnabled() const {
    // SetMetersEnabled treats both meters alike, so the first answers for both.
    return meters_[0]->isEnabled();
}

int TPlayerDisplay::Level(int channel) const {
    return meters_[channel == 0 ? 0 : 1]->value();
}

} // namespace durnell
