#pragma once
// TALed: a small indicator lamp in one of six shapes, lit in one colour and dark in another,
// blinking while lit when asked. The lamp pictures are drawn here with the face in pure lime;
// the lit and the dark picture are made from them by filling the connected lime face around the
// centre with the two colours.

#include <QColor>
#include <QImage>
#include <QWidget>

class QTimer;

namespace ui {

enum class TLEDStyle { LEDSmall, LEDLarge, LEDSqSmall, LEDSqLarge, LEDVertical, LEDHorizontal };

// The size of a style's picture: 16 x 16, 22 x 22, 16 x 16, 22 x 22, 14 x 22, 22 x 14.
QSize ledStyleSize(TLEDStyle style);
// The style's picture as drawn, its face in pure lime (0, 255, 0).
QImage ledStylePicture(TLEDStyle style);
// The 4-connected area of the colour at the start point filled with another colour.
void floodFill(QImage& image, QPoint start, QColor color);

class TALed : public QWidget {
    Q_OBJECT
public:
    explicit TALed(QWidget* parent = nullptr);

    QColor TrueColor() const { return trueColor_; }
    void setTrueColor(const QColor& color);
    QColor FalseColor() const { return falseColor_; }
    void setFalseColor(const QColor& color);
    bool Blink() const { return blink_; }
    void setBlink(bool blink);
    bool Value() const { return value_; }
    void setValue(bool value);
    int Interval() const { return interval_; }
    // Takes effect at once on a running timer; 0 or less never ticks.
    void setInterval(int ms);
    TLEDStyle LEDStyle() const { return style_; }
    void setLEDStyle(TLEDStyle style);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool show) { showHint_ = show; }

    const QImage& litPicture() const { return lit_; }
    const QImage& darkPicture() const { return dark_; }
    // Whether the lit picture is the one shown.
    bool showsLit() const { return showsLit_; }
    bool blinking() const;

signals:
    void OnTimer();
    void OnMouseEnter();
    void OnMouseLeave();
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildPictures();
    void colorChanged();
    void tick();
    void updateTimer();

    QColor trueColor_{0, 255, 0};
    QColor falseColor_{192, 192, 192};
    bool blink_ = true;
    bool value_ = false;
    int interval_ = 1000;
    TLEDStyle style_ = TLEDStyle::LEDSmall;
    bool showHint_ = false;
    bool showsLit_ = false;
    QImage lit_, dark_;
    QTimer* timer_;
};

} // namespace ui
