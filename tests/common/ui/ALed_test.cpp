/*
 * The tests check the lamp control by its pixels: its pictures in each style, its colours, its
 * blinking and its mouse signals. A style picture has a lime face, and filling that face with the
 * lit or the dark colour gives the two pictures the control switches between. The blink tests wait
 * for the timer signal and then look at the centre pixel, so the picture must already have changed
 * when the signal arrives.
 */
#include "common/ui/ALed.h"
#include "uiTestApp.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ui;

namespace {

QColor centreOf(TALed& led) {
    // Grabbing renders the widget without showing it on a screen.
    const QImage img = led.grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

const QColor silver(192, 192, 192);
const QColor lime(0, 255, 0);

} // namespace

TEST(ALed, EachStyleHasItsSizeAndFillsOnlyTheConnectedFace) {
    // A widget can't be built before the application object exists, so this comes first.
    uitest::app();
    struct Case {
        TLEDStyle style;
        QSize size;
    } cases[] = {{TLEDStyle::LEDSmall, {16, 16}},    {TLEDStyle::LEDLarge, {22, 22}},
                 {TLEDStyle::LEDSqSmall, {16, 16}},  {TLEDStyle::LEDSqLarge, {22, 22}},
                 {TLEDStyle::LEDVertical, {14, 22}}, {TLEDStyle::LEDHorizontal, {22, 14}}};
    for (const auto& c : cases) {
        const QImage picture = ledStylePicture(c.style);
        EXPECT_EQ(picture.size(), c.size);
        const QPoint centre(c.size.width() / 2, c.size.height() / 2);
        EXPECT_EQ(picture.pixelColor(centre), lime);

        TALed led;
        // The colour is set before the style, so changing the style has to rebuild the pictures
        // with the colour already chosen.
        led.setTrueColor(Qt::red);
        led.setLEDStyle(c.style);
        EXPECT_EQ(led.size(), c.size);
        // Every lime pixel of the picture is the face (the fill reaches all of it), and nothing
        // else changes: the rim, the highlight and the transparent corners stay.
        int face = 0;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const QColor was = picture.pixelColor(x, y);
                const QColor lit = led.litPicture().pixelColor(x, y);
                const QColor dark = led.darkPicture().pixelColor(x, y);
                if (was == lime) {
                    ++face;
                    EXPECT_EQ(lit, QColor(Qt::red)) << x << "," << y;
                    EXPECT_EQ(dark, silver) << x << "," << y;
                } else {
                    EXPECT_EQ(lit, was);
                    EXPECT_EQ(dark, was);
                }
            }
        // The checks above would also pass for a picture with hardly any lime, so the face must
        // cover over a third of it.
        EXPECT_GT(face, c.size.width() * c.size.height() / 3);
        EXPECT_EQ(led.litPicture().pixelColor(0, 0).alpha(), 0);
    }

    // A fill stops at another colour: the separate island of lime keeps its colour.
    QImage two(9, 3, QImage::Format_ARGB32);
    two.fill(lime);
    // The black column 4 cuts the image in two. Filling from (1,1) reaches columns 0 to 3, and
    // columns 5 to 8 stay lime.
    for (int y = 0; y < 3; ++y)
        two.setPixelColor(4, y, Qt::black);
    floodFill(two, {1, 1}, Qt::blue);
    EXPECT_EQ(two.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(two.pixelColor(8, 2), lime);
}

TEST(ALed, NewControlIsSmallAndDark) {
    uitest::app();
    TALed led;
    EXPECT_EQ(led.size(), QSize(16, 16));
    EXPECT_FALSE(led.Value());
    EXPECT_TRUE(led.Blink());
    EXPECT_EQ(led.Interval(), 1000);
    EXPECT_EQ(led.TrueColor(), lime);
    EXPECT_EQ(led.FalseColor(), silver);
    EXPECT_EQ(centreOf(led), silver);
    // Blinking is on by default, so it is switched off first; otherwise lighting the lamp would
    // start the timer.
    led.setBlink(false);
    led.setValue(true);
    EXPECT_EQ(centreOf(led), lime);
    EXPECT_FALSE(led.blinking());
}

TEST(ALed, BlinksWhileLitAndStopsDark) {
    uitest::app();
    TALed led;
    led.setInterval(40);
    QSignalSpy ticks(&led, &TALed::OnTimer);
    led.setValue(true);
    EXPECT_EQ(centreOf(led), lime);
    EXPECT_TRUE(led.blinking());
    // The wait ends at the first tick, and 2000 ms is just the limit for a slow machine. Each tick
    // swaps the picture: lit, dark, lit.
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_EQ(centreOf(led), silver);
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_EQ(centreOf(led), lime);

    // A new lit colour keeps it blinking, in the new colour.
    led.setTrueColor(Qt::red);
    EXPECT_TRUE(led.blinking());
    EXPECT_EQ(centreOf(led), QColor(Qt::red));
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_EQ(centreOf(led), silver);
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_EQ(centreOf(led), QColor(Qt::red));

    led.setValue(false);
    EXPECT_FALSE(led.blinking());
    const int count = int(ticks.count());
    // This is more than three intervals of 40 ms, so a timer still running would have added to the
    // count.
    QTest::qWait(150);
    EXPECT_EQ(int(ticks.count()), count);
    EXPECT_EQ(centreOf(led), silver);
}

TEST(ALed, BlinkAndIntervalChanges) {
    uitest::app();
    // Blinking needs all three: a lit value, blink switched on and an interval above 0. If one is
    // missing, the lamp shows its value steadily.
    struct Case {
        bool value, blink;
        int interval;
        bool blinking;
    } cases[] = {{true, true, 30, true},
                 {true, false, 30, false},
                 {false, true, 30, false},
                 {true, true, 0, false},
                 {true, true, -5, false}};
    for (const auto& c : cases) {
        TALed led;
        led.setInterval(c.interval);
        led.setBlink(c.blink);
        led.setValue(c.value);
        EXPECT_EQ(led.blinking(), c.blinking) << c.value << c.blink << c.interval;
        EXPECT_EQ(centreOf(led), c.value ? lime : silver);
    }
    // Blink switched off while dark-shown mid-blink shows the lit picture of the value again.
    TALed led;
    led.setInterval(30);
    QSignalSpy ticks(&led, &TALed::OnTimer);
    led.setValue(true);
    // After one tick the dark picture is showing, the state in which switching off matters.
    ASSERT_TRUE(ticks.wait(2000));
    led.setBlink(false);
    EXPECT_EQ(centreOf(led), lime);
    EXPECT_FALSE(led.blinking());
    // An interval of 0 stops a running timer; a positive one starts it again.
    led.setBlink(true);
    led.setInterval(0);
    EXPECT_FALSE(led.blinking());
    // Neither value nor blink is set again, so the new interval alone has to restart the timer.
    led.setInterval(25);
    EXPECT_TRUE(led.blinking());
}

TEST(ALed, MouseEventsAreSignals) {
    uitest::app();
    TALed led;
    led.show();
    QSignalSpy clicks(&led, &TALed::OnClick);
    // The point is the middle of the 16 by 16 control.
    QTest::mouseClick(&led, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(clicks.count(), 1);
    QSignalSpy enter(&led, &TALed::OnMouseEnter);
    QSignalSpy leave(&led, &TALed::OnMouseLeave);
    // The events are made by hand and delivered at once, so the test doesn't depend on where the
    // real pointer is.
    QEnterEvent in(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&led, &in);
    QEvent out(QEvent::Leave);
    QCoreApplication::sendEvent(&led, &out);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(leave.count(), 1);
}
