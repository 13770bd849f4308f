#pragma once
// What the engine's window shows of one player: its cart LED (the cart it plays), its type label
// ("PCM", "MP2"), its mode LED (mono or stereo) and its two level meters. The players tell the
// window what changed; the display holds no state of the players.

#include <QFrame>

class QLabel;
class QProgressBar;

namespace durnell {

class TPlayerDisplay : public QFrame {
    Q_OBJECT
public:
    // The display of the player at that index (0 .. 8: players 1, 2, 3, 11, ..., 23); its parts
    // carry the names of the players' components ("Cart", "Cart2", "AudioType11", "ModeLed23",
    // "MMLevel17").
    explicit TPlayerDisplay(int index, QWidget* parent = nullptr);

    void SetCart(const QString& caption);
    void SetType(const QString& caption);
    void SetStereo(bool stereo);
    void SetMetersEnabled(bool enabled);
    // Peak levels 0 .. 32768 of the two channels.
    void SetLevels(int left, int right);

    QString Cart() const;
    QString Type() const;
    bool Stereo() const { return stereo_; }
    bool MetersEnabled() const;
    int Level(int channel) const;

private:
    QLabel* cart_ = nullptr;
    QLabel* type_ = nullptr;
    QLabel* mode_ = nullptr;
    QProgressBar* meters_[2] = {};
    bool stereo_ = false;
};

} // namespace durnell
