#pragma once
// The clock window: the time of day, large, in the operator's colours and size, in the system's
// long time format or in 24-hour form. Its tick is aligned to the whole second, so each second
// shows as it begins.

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QTime;

namespace admin {

class Tfrm_dxClock : public QWidget {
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
    int textSize() const;
    void setTextSize(int points);
    QLabel* label() const { return label_; }
    QMenu* popupMenu() const { return menu_; }
    static QPoint rememberedPlace();

    // The label's text for a time of day in the current format.
    QString timeText(const QTime& time) const;
    void enlarge();
    void reduce();
    void changeColor(bool text);
    void resetColors();
    void timerTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyLook();
    void scheduleTick();

    QLabel* label_;
    QTimer* timer_;
    QMenu* menu_;
    QAction* militaryItem_;
    QColor text_;
    QColor back_;
    bool military_ = false;
};

} // namespace admin
