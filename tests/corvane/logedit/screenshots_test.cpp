// Pictures of the two log grids and of the window holding them, with the fixture log, saved under
// the build folder for review ("screenshots/").
#include "corvane/logedit/logGridView.h"
#include "logViewTest.h"

#include <QImage>
#include <QTabWidget>

using namespace logedit;
using namespace logfix;

namespace {

class Screenshots : public LogViewTest {
protected:
    QString folder() const {
        const QString build = qEnvironmentVariable("CV_BINARY_DIR", QDir::currentPath());
        QDir().mkpath(build + "/screenshots");
        return build + "/screenshots/";
    }
    // How many pixels of the image have exactly this colour.
    static int pixelsOf(const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).rgb() == colour.rgb();
        return n;
    }
};

} // namespace

TEST_F(Screenshots, BothGridsWithTheFixtureLog) {
    writeSettings("[Cart Masks]\r\nCount=2\r\nName0=Jingles\r\nColor0=clWhite\r\nBkColor0=clPurple\r\n"
                  "Masks0=1###\r\nName1=Spots\r\nColor1=clBlack\r\nBkColor1=$00C0FFC0\r\nMasks1=2###\r\n");
    const QString inventory = home.file("RBINVS1.DAT");
    ASSERT_TRUE(writeInventory(inventory, {invRec("1001", "OPEN", 3000, kDay - 10, kDay + 10),
                                           invRec("1002", "TRAFFIC", 6000, kDay - 10, kDay - 1),
                                           invRec("2002", "SPOT", 4500, kDay - 10, kDay + 10),
                                           invRec("3001", "JINGLE", 3000, kDay - 10, kDay + 10),
                                           invRec("4001", "HOUR", 24000, kDay - 10, kDay + 10)}));
    loadFixture();
    loadFixture(TLogDay::Tomorrow, dayLog(), "030624S1.LOG");
    TLogSessionState& s = host->session;
    s.track(TLogDay::Tomorrow).logDate = kDay + 1;
    ASSERT_TRUE(host->logs.fLoadInv(inventory, true));
    s.InventoryAvailable = true;
    s.ShowCartStatus = true;
    s.track(TLogDay::Today).loaded = true;
    s.track(TLogDay::Tomorrow).loaded = true;
    s.LogTimesDisplayType = 2;
    s.NextToPlay = 6;
    host->activeRecordIds = {500003};
    s.ActiveDirectiveIndex = 5;
    s.ActiveDirectiveLogDate = kDay;
    s.NextDirectiveIndex = 10;
    s.NextDirectiveLogDate = kDay;
    host->logs.arrays().today()->at(3).AiredOK = 1;
    host->logs.arrays().today()->at(3).TimeAired = kDay + 0.25;
    host->logs.arrays().today()->at(3).setTitleText("Morning Theme");
    host->logs.arrays().today()->at(3).setArtistText("The House Band");
    host->logs.pGetHourTotals(TLogDay::Today);
    host->logs.pUpdateStatusLED();
    host->logs.setLogLabel(TLogDay::Today, "Current Log: Tuesday Mar 05, 2024 for Station One");
    host->logs.setLogLabel(TLogDay::Tomorrow, "Tomorrow Log: Wednesday Mar 06, 2024 for Station One");
    host->show();
    QCoreApplication::processEvents();

    const QImage today = host->pages->grid(TLogDay::Today)->grab().toImage();
    const QImage window = host->grab().toImage();
    host->pages->showTab(TLogDay::Tomorrow);
    host->logs.pGetHourTotals(TLogDay::Tomorrow);
    QCoreApplication::processEvents();
    const QImage tomorrow = host->pages->grid(TLogDay::Tomorrow)->grab().toImage();
    host->hide();

    // Every kind's colours reach the screen: directives aqua, notes yellow, titles lime.
    for (const QImage* image : {&today, &tomorrow}) {
        ASSERT_FALSE(image->isNull());
        EXPECT_GT(pixelsOf(*image, named("clAqua")), 100);
        EXPECT_GT(pixelsOf(*image, named("clYellow")), 100);
        EXPECT_GT(pixelsOf(*image, named("clLime")), 100);
        EXPECT_GT(pixelsOf(*image, named("clPurple")), 100);
    }
    EXPECT_TRUE(today.save(folder() + "logedit-today-grid.png"));
    EXPECT_TRUE(tomorrow.save(folder() + "logedit-tomorrow-grid.png"));
    EXPECT_TRUE(window.save(folder() + "logedit-main-window.png"));
}
