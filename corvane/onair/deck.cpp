/*
 * Builds one deck's row of labels and buttons and changes what they show. The labels themselves
 * hold the cart, time and description texts, so the getters read back what is on screen; only the
 * light is also kept as a value, which setLight updates together with its colour. Button clicks
 * are not handled here: the buttons are handed out through the header for others to connect.
 */
#include "corvane/onair/deck.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace onair {

namespace {

QString lightStyle(TDeckLight light) {
    const char* colour = light == TDeckLight::Lime     ? "#00ff00"
                         : light == TDeckLight::Yellow ? "#ffff00"
                                                       : "#c0c0c0";
    // A radius of 7 on the 14 by 14 label draws the light as a round lamp.
    return QStringLiteral("background:%1; border:1px solid #404040; border-radius:7px;")
        .arg(QLatin1String(colour));
}

} // namespace

// Channels count from 0 and decks from 1, so channel 0 is named Deck1.
TDeck::TDeck(int channel, QWidget* parent) : QFrame(parent), channel_(channel) {
    setObjectName(QStringLiteral("Deck%1").arg(channel + 1));
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* number = new QLabel(QStringLiteral("Deck %1").arg(channel + 1), this);
    QFont bold = number->font();
    bold.setBold(true);
    number->setFont(bold);
    lightLabel_ = new QLabel(this);
    lightLabel_->setFixedSize(14, 14);
    cart_ = new QLabel(this);
    cart_->setObjectName(QStringLiteral("DeckCart"));
    cart_->setMinimumWidth(70);
    cart_->setFont(bold);
    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("DeckTime"));
    time_->setMinimumWidth(60);
    time_->setFont(bold);
    desc_ = new QLabel(this);
    desc_->setObjectName(QStringLiteral("DeckDesc"));
    desc_->setMinimumWidth(200);
    play_ = new QPushButton(QStringLiteral("Play"), this);
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    // Both buttons start disabled, and nothing in this class enables them.
    play_->setEnabled(false);
    stop_->setEnabled(false);
    grid->addWidget(lightLabel_, 0, 0);
    grid->addWidget(number, 0, 1);
    grid->addWidget(cart_, 0, 2);
    grid->addWidget(time_, 0, 3);
    grid->addWidget(desc_, 1, 0, 1, 4);
    grid->addWidget(play_, 0, 4);
    grid->addWidget(stop_, 1, 4);
    // Channel 0 gets no log button and log_ stays null there, so users of logButton() must test
    // it.
    if (channel > 0) {
        log_ = new QPushButton(QStringLiteral("Log"), this);
        log_->setCheckable(true);
        grid->addWidget(log_, 0, 5);
    }
    grid->setColumnStretch(3, 1);
    // Has to come after lightLabel_ is created, because it sets that label's style.
    setLight(TDeckLight::Silver);
}

QString TDeck::cartText() const {
    return cart_->text();
}
void TDeck::setCartText(const QString& text) {
    cart_->setText(text);
}
QString TDeck::timeText() const {
    return time_->text();
}
void TDeck::setTimeText(const QString& text) {
    time_->setText(text);
}
QString TDeck::description() const {
    return desc_->text();
}
void TDeck::setDescription(const QString& text) {
    desc_->setText(text);
}

void TDeck::setLight(TDeckLight light) {
    light_ = light;
    lightLabel_->setStyleSheet(lightStyle(light));
}

// Leaves the light and the buttons as they are, unlike showIdle.
void TDeck::clearLabels() {
    cart_->clear();
    time_->clear();
    desc_->clear();
}

void TDeck::showIdle() {
    cart_->setText(QStringLiteral("-------"));
    time_->setText(QStringLiteral("00:00"));
    desc_->clear();
    // Only Stop is switched off; Play keeps its state.
    stop_->setEnabled(false);
    setLight(TDeckLight::Silver);
}

bool TDeck::playsFromLog() const {
    // The null test covers the first deck, which therefore answers false.
    return log_ && log_->isChecked();
}

} // namespace onair
