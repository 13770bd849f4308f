#pragma once
// The clock window: the time of day, large, in the operator's colours and size, in the system's
// long time format or in 24-hour form. Its tick is aligned to the whole second, so each second
// shows as it begins.

#include "corvane/admin/clockWindowBase.h"
#include <QColor>
#include <QPoint>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QTime;

namespace admin {

class Tfrm_dxClock : public TClockWindowBase {
    Q_OBJECT
public:
    static constexpr int MinTextSize = 13;
    static constexpr int MaxTextSize = 54;

    explicit Tfrm_dxClock(QWidget* owner = nullptr);
    ~Tfrm_dxClock() override;

    void pLoadClockSettings(const QString& iniFileName, const QString& section, int defTop, int defRight,
                            int defMonitor);
    void pSaveClockSettings(const QString& iniFileName, const QString& section);
    void pSetClockCaption(const QString& name);

    bool militaryTime() const { return military_; }
    void setMilitaryTime(bool on);
    QColor textColor() const { return text_; }
    QColor backColor() const { return back_; }
    void setColors(const QColor& text, const QColor& back);
    static QPoint rememberedPlace();

    // The label's text for a time of day in the current format.
    QString timeText(const QTime& time) const;
    void changeColor(bool text);
    void resetColors();
    void timerTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyLook();
    void scheduleTick();

    QTimer* timer_;
    QAction* militaryItem_;
    QColor text_;
    QColor back_;
    bool military_ = false;
};

} // namespace admin
