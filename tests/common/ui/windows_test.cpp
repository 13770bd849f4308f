/*
 * Tests the status, busy and splash windows and the bitmap loading. The windows are built directly
 * and not run as modal dialogs, so sizes, texts and clicks can be checked in a straight line. Each
 * test calls uitest::app() first, because widgets cannot exist without an application. The bitmap
 * tests build their files in memory with imageToDib and read them back with readBitmapFile, so the
 * colours to expect are known.
 */
#include "common/ui/bitmapResource.h"
#include "common/ui/dxBusy.h"
#include "common/ui/genericSplash.h"
#include "common/ui/statusDlg.h"
#include "uiTestApp.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace ui;

TEST(StatusDlg, SetupLaysOutBarAndButton) {
    uitest::app();
    TfrmStatusDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Status");
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dlg.Cancelled());

    dlg.Setup(true, true, "Exporting log ...", "Export");
    EXPECT_EQ(dlg.size(), QSize(292, 141));
    EXPECT_EQ(dlg.titleLabel()->text(), "Export");
    EXPECT_EQ(dlg.messageLabel()->text(), "Exporting log ...");
    EXPECT_TRUE(dlg.titleLabel()->font().bold());
    // Kept to compare with the later layout, in which the bar is hidden.
    const int barTop = dlg.progressBar()->y();
    EXPECT_EQ(dlg.messageLabel()->y() + dlg.messageLabel()->height(), barTop - 1);
    EXPECT_EQ(dlg.buttonPanel()->height(), 41);
    EXPECT_EQ(dlg.cancelButton()->text(), "&Cancel");

    // Neither bar nor button: 100 high, the message takes the bar's space; empty texts keep theirs.
    dlg.Setup(false, false, "", "");
    // The 41-high button panel is what goes: 141 less 41 is 100. Hiding the bar does not change
    // the height, as its space goes to the message.
    EXPECT_EQ(dlg.size(), QSize(292, 100));
    // The dialog has not been shown yet, so isVisible would be false in either case; isHidden
    // tells whether Setup hid the part.
    EXPECT_TRUE(dlg.progressBar()->isHidden());
    EXPECT_TRUE(dlg.buttonPanel()->isHidden());
    EXPECT_EQ(dlg.messageLabel()->y() + dlg.messageLabel()->height(),
              barTop - 1 + dlg.progressBar()->height());
    EXPECT_EQ(dlg.titleLabel()->text(), "Export");
    EXPECT_EQ(dlg.messageLabel()->text(), "Exporting log ...");

    // Setup can be called again on the same dialog and brings the button back.
    dlg.Setup(false, true, "Almost done", "");
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(292, 141));
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.Cancelled());
}

TEST(StatusDlg, OwnedByTheActiveWindowAndCentredOverIt) {
    uitest::app();
    QWidget owner;
    owner.setGeometry(300, 200, 600, 400);
    owner.show();
    TfrmStatusDlg dlg(&owner);
    EXPECT_EQ(dlg.parentWidget(), &owner);
    dlg.Setup(true, true, "m", "t");
    dlg.show();
    // Half of the spare room on each side: 300 + 154 = 454 across. Downwards 259 spare rows halve
    // to 129 in whole numbers, so the top is at 329.
    EXPECT_EQ(dlg.pos(), QPoint(300 + (600 - 292) / 2, 200 + (400 - 141) / 2));
}

TEST(BusyWindow, TitleAndMessageOnThePicture) {
    uitest::app();
    TfrmdxBusy busy;
    EXPECT_EQ(busy.windowTitle(), "Please Wait");
    EXPECT_EQ(busy.size(), QSize(300, 51));
    EXPECT_TRUE(busy.titleLabel()->text().isEmpty());
    EXPECT_TRUE(busy.messageLabel()->text().isEmpty());
    busy.SetMessage("Corvane 2", "... Starting Database ...");
    EXPECT_EQ(busy.titleLabel()->text(), "Corvane 2");
    EXPECT_EQ(busy.messageLabel()->text(), "... Starting Database ...");
    EXPECT_EQ(busy.titleLabel()->font().pixelSize(), 13);
    EXPECT_TRUE(busy.titleLabel()->font().bold());
    EXPECT_EQ(busy.messageLabel()->font().pixelSize(), 11);
    EXPECT_EQ(busy.titleLabel()->palette().color(QPalette::WindowText), QColor(255, 255, 241));
    EXPECT_LT(busy.titleLabel()->y(), busy.messageLabel()->y());
    busy.show();
    const QImage shot = busy.grab().toImage();
    // The picture fills the window behind the labels.
    EXPECT_NE(shot.pixelColor(2, 48), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(2, 48), busy.palette().color(QPalette::Window));
}

TEST(Splash, SizesToTheImageAndHidesOnClick) {
    uitest::app();
    QImage picture;
    // Stops here if the picture cannot be loaded, as the size check below would compare with an
    // empty image.
    ASSERT_TRUE(fLoadBitmapResource("SPLASH01", picture));
    TfrmGenericSplash splash;
    EXPECT_EQ(splash.windowTitle(), "Program Starting");
    splash.SetImage(picture);
    splash.SetNotice("Starting ...");
    EXPECT_EQ(splash.size(), picture.size());
    EXPECT_EQ(splash.noticeLabel()->pos(), QPoint(15, 15));
    EXPECT_EQ(splash.noticeLabel()->text(), "Starting ...");
    splash.show();
    ASSERT_TRUE(splash.isVisible());
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_FALSE(splash.isVisible());
    // The click only hides the window, so the same object can be shown again.
    splash.show();
    EXPECT_TRUE(splash.isVisible());
    // A click on the notice hides it too.
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(splash.isVisible());
}

TEST(BitmapResource, MissingNameLeavesTheBitmapEmpty) {
    uitest::app();
    QImage bitmap;
    EXPECT_FALSE(fLoadBitmapResource("NOSUCHBMP", bitmap));
    EXPECT_TRUE(bitmap.isNull());
    EXPECT_FALSE(fLoadBitmapResource("", bitmap));
}

TEST(BitmapResource, ReadsFileHeadersWithZeroSizeAndOffset) {
    uitest::app();
    // An 8-bit bitmap with a colour table: the offset matters.
    QImage img(7, 3, QImage::Format_Indexed8);
    img.setColorTable({qRgb(0, 0, 0), qRgb(10, 200, 30), qRgb(250, 5, 5)});
    img.fill(1);
    // The last pixel of the last row gets a colour of its own. Bitmap rows are padded to four
    // bytes, here from 7 to 8, so a wrong row length or a wrong start would put another colour
    // there.
    img.setPixel(6, 2, 2);
    const QByteArray dib = imageToDib(img);
    ASSERT_FALSE(dib.isEmpty());
    QByteArray file("BM");
    // With "BM" these twelve zero bytes make up the 14-byte file header, leaving its size and
    // pixel offset at 0. The reader therefore has to work out where the pixels start from the
    // bitmap header and the colour table.
    file.append(QByteArray(12, '\0'));
    file.append(dib);
    QImage read;
    ASSERT_TRUE(readBitmapFile(file, read));
    EXPECT_EQ(read.size(), QSize(7, 3));
    EXPECT_EQ(read.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(read.pixelColor(6, 2), QColor(250, 5, 5));

    // A 24-bit one.
    QImage rgb(5, 4, QImage::Format_RGB32);
    rgb.fill(QColor(1, 2, 3));
    QByteArray file24("BM");
    file24.append(QByteArray(12, '\0'));
    // There is no colour table to skip this time, so the start of the pixels is worked out
    // differently from the first bitmap.
    file24.append(imageToDib(rgb));
    ASSERT_TRUE(readBitmapFile(file24, read));
    EXPECT_EQ(read.pixelColor(4, 3), QColor(1, 2, 3));

    // The length is given because the text holds zero bytes, where a plain C string would end. Its
    // 11 bytes are fewer than the 14 of a file header, so reading has to fail.
    EXPECT_FALSE(readBitmapFile(QByteArray("BM\0\0garbage", 11), read));
}
