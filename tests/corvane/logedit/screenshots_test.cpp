// Pictures of the real main window holding the fixture logs, and of its two log grids, saved
// under the build folder for review ("screenshots/"); "main-window.png" is the README's picture.
#include "corvane/logedit/logGridView.h"
#include "mainWindowTest.h"

#include <QDir>
#include <QImage>

using namespace logedit;
using namespace logfix;

namespace {

class Screenshots : public MainWindowTest {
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

TEST_F(Screenshots, TheMainWindowWithTheFixtureLogs) {
    makeWindow("[Cart Masks]\r\nCount=2\r\nName0=Jingles\r\nColor0=clWhite\r\nBkColor0=clPurple\r\n"
               "Masks0=1###\r\nName1=Spots\r\nColor1=clBlack\r\nBkColor1=$00C0FFC0\r\nMasks1=2###\r\n"
               "[General]\r\nDefaultMode=2\r\n");
    ASSERT_TRUE(
        writeInventory(home.file("RBINVS1.DAT"), {invRec("1001", "OPEN", 3000, kDay - 10, kDay + 10),
                                                  invRec("1002", "TRAFFIC", 6000, kDay - 10, kDay - 1),
                                                  invRec("2002", "SPOT", 4500, kDay - 10, kDay + 10),
                                                  invRec("3001", "JINGLE", 3000, kDay - 10, kDay + 10),
                                                  invRec("4001", "HOUR", 24000, kDay - 10, kDay + 10)}));
    showWindow();
    loadFixture();
    loadFixture(TLogDay::Tomorrow, dayLog(), "030624S1.LOG");
    onair::TCorvaneSessionObj& s = session();
    s.LogTrack().L1LogDate = kDay;
    s.LogTrack().L2LogDate = kDay + 1;
    ASSERT_TRUE(logs().fLoadInv(s.LogTrack().InvFileName, false));
    s.InventoryAvailable = true;
    s.ShowCartStatus = true;
    s.L1Valid = true;
    s.L2Valid = true;
    s.LogTimesDisplayType = 2;
    s.NextToPlay = 6;
    playing("1001", 500003);
    s.DirectiveTrack().SetActiveIndex(5);
    s.DirectiveTrack().SetActiveLogDate(kDay);
    s.DirectiveTrack().SetNextIndex(10);
    s.DirectiveTrack().SetNextLogDate(kDay);
    formats::TRiboLogRec& opener = logs().arrays().today()->at(3);
    opener.AiredOK = 1;
    opener.TimeAired = kDay + 0.25;
    opener.setTitleText("Morning Theme");
    opener.setArtistText("The House Band");
    logs().pGetHourTotals(TLogDay::Today);
    form->pUpdateStatusLED();
    // The engine's replies for the cart on air: its start and a status line.
    form->pHandleSerData(QStringLiteral("SP1001000000:30 0 [000:30] [] [MORNING OPEN] []"));
    form->pHandleSerData(QStringLiteral("ST1001000:21-------000:00-------000:00"));
    logs().setLogLabel(TLogDay::Today, "Current Log: Tuesday Mar 05, 2024 for Station One");
    logs().setLogLabel(TLogDay::Tomorrow, "Tomorrow Log: Wednesday Mar 06, 2024 for Station One");
    // Room for the log grids below the three decks and above the inventory view.
    form->resize(1600, 1000);
    QCoreApplication::processEvents();

    const QImage window = form->grab().toImage();
    const QImage today = form->LogPages()->grid(TLogDay::Today)->grab().toImage();
    form->LogPages()->showTab(TLogDay::Tomorrow);
    logs().pGetHourTotals(TLogDay::Tomorrow);
    QCoreApplication::processEvents();
    const QImage tomorrow = form->LogPages()->grid(TLogDay::Tomorrow)->grab().toImage();

    // Every kind's colours reach the screen: directives aqua, notes yellow, titles lime, masks.
    for (const QImage* image : {&window, &today, &tomorrow}) {
        ASSERT_FALSE(image->isNull());
        EXPECT_GT(pixelsOf(*image, named("clAqua")), 100);
        EXPECT_GT(pixelsOf(*image, named("clYellow")), 100);
        EXPECT_GT(pixelsOf(*image, named("clLime")), 100);
        EXPECT_GT(pixelsOf(*image, named("clPurple")), 100);
    }
    EXPECT_EQ(window.size(), form->size());
    EXPECT_TRUE(today.save(folder() + "logedit-today-grid.png"));
    EXPECT_TRUE(tomorrow.save(folder() + "logedit-tomorrow-grid.png"));
    EXPECT_TRUE(window.save(folder() + "main-window.png"));
}
