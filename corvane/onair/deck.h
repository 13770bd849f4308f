#pragma once
// TDeck: one play channel's deck on the main window: its number, its light (silver idle, lime
// playing, yellow past the segue point), the cart and the remaining time the engine reports, the
// cart's description, and its Play and Stop buttons. Decks 2 and 3 also have the log button that
// lets them play log elements. The three decks are one class; the window makes DeckCount of them.

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace onair {

constexpr int DeckCount = 3;

enum class TDeckLight { Silver, Lime, Yellow };

class TDeck : public QFrame {
    Q_OBJECT
public:
    // channel 0-2; the deck's number is channel + 1.
    explicit TDeck(int channel, QWidget* parent = nullptr);

    int channel() const { return channel_; }
    QString cartText() const;
    void setCartText(const QString& text);
    QString timeText() const;
    void setTimeText(const QString& text);
    QString description() const;
    void setDescription(const QString& text);
    TDeckLight light() const { return light_; }
    void setLight(TDeckLight light);
    // Clears the cart, time and description labels (the link dropped).
    void clearLabels();
    // Shows the idle labels: "-------" and "00:00", no description, the light silver, Stop off.
    void showIdle();

    QPushButton* playButton() const { return play_; }
    QPushButton* stopButton() const { return stop_; }
    // Decks 2 and 3: down while the deck plays log elements (deck 1 has none).
    QPushButton* logButton() const { return log_; }
    bool playsFromLog() const;

private:
    int channel_;
    TDeckLight light_ = TDeckLight::Silver;
    QLabel* lightLabel_;
    QLabel* cart_;
    QLabel* time_;
    QLabel* desc_;
    QPushButton* play_;
    QPushButton* stop_;
    QPushButton* log_ = nullptr;
};

} // namespace onair
