#pragma once
// The count-down window: the seconds left of the intro of the cart on air, a second apart, in
// lime, then yellow, then red as zero comes near. The caller sets the cart it belongs to and the
// seconds; the window may hide itself while nothing counts.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QTimer;
class QAction;

namespace admin {

// The size keys of the clock windows: Up or plus enlarges, Down or minus reduces; false for any
// other key.
bool fSizeKey(int key, const std::function<void()>& enlarge, const std::function<void()>& reduce);

class Tfrm_dxCntDnClk : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinTextSize = 23;
    static constexpr int MaxTextSize = 120;

    explicit Tfrm_dxCntDnClk(QWidget* owner = nullptr);
    ~Tfrm_dxCntDnClk() override;

    void pLoadCountDownSettings(const QString& iniFileName, const QString& section, int defTop, int defRight,
                                int defMonitor);
    void pSaveCountDownSettings(const QString& iniFileName, const QString& section);
    void pSetCountDownCaption(const QString& name, bool addWord);
    void pSetCountDown(int seconds);

    // The cart the count-down belongs to (set by the caller, cleared when the count-down stops).
    QString CartText;

    int secondsLeft() const { return secondsLeft_; }
    bool hideWhenInactive() const { return hideInactive_; }
    void setHideWhenInactive(bool on) { hideInactive_ = on; }
    int textSize() const;
    void setTextSize(int points);
    bool counting() const;
    QLabel* label() const { return label_; }
    QString labelText() const;
    QColor labelColor() const { return color_; }
    QMenu* popupMenu() const { return menu_; }
    // The place kept for the window kind: the one it takes whenever it is shown.
    static QPoint rememberedPlace();
    static int rememberedMonitor();

    void enlarge();
    void reduce();
    void timerTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showValue();
    void remember();

    QLabel* label_;
    QTimer* timer_;
    QMenu* menu_;
    QAction* hideItem_;
    QColor color_;
    int secondsLeft_ = 0;
    bool hideInactive_ = false;
    bool firstShowing_ = true;
};

} // namespace admin
