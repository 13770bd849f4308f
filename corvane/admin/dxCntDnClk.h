#pragma once
// The count-down window: the seconds left of the intro of the cart on air, a second apart, in
// lime, then yellow, then red as zero comes near. The caller sets the cart it belongs to and the
// seconds; the window may hide itself while nothing counts.

#include "corvane/admin/clockWindowBase.h"
#include <QPoint>
#include <QString>

class QLabel;
class QMenu;
class QTimer;
class QAction;

namespace admin {

class Tfrm_dxCntDnClk : public TClockWindowBase {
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
    bool counting() const;
    QString labelText() const;
    QColor labelColor() const { return color_; }
    // The place kept for the window kind: the one it takes whenever it is shown.
    static QPoint rememberedPlace();
    static int rememberedMonitor();

    void timerTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void showValue();
    void remember();

    QTimer* timer_;
    QAction* hideItem_;
    QColor color_;
    int secondsLeft_ = 0;
    bool hideInactive_ = false;
    bool firstShowing_ = true;
};

} // namespace admin
