// The progress window of the exports: its size and parts, centred over the window it belongs to,
// and its bar following the export.

#include "common/ui/progressForm.h"
#include "uiTestApp.h"

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

#include <gtest/gtest.h>

// The window is centred when it is constructed, before Start shows it, so position is checked
// first. The one-pixel tolerance covers rounding: a 65-high form in an 800 by 600 window leaves
// 535 spare rows, which cannot be halved evenly.
TEST(ProgressForm, LaidOutCentredAndFollowingTheExport) {
    uitest::app();
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();
    ui::TProgressForm form(&main);
    EXPECT_EQ(form.size(), QSize(292, 65));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.Label()->geometry(), QRect(4, 11, 285, 13));
    EXPECT_EQ(form.ProgressBar()->geometry(), QRect(10, 35, 273, 16));
    const QPoint centre = main.frameGeometry().center();
    EXPECT_LE(std::abs(form.geometry().center().x() - centre.x()), 1);
    EXPECT_LE(std::abs(form.geometry().center().y() - centre.y()), 1);

    // Start makes the window visible itself; the test never calls show. The total becomes the
    // bar's maximum, so SetPosition takes a count of records, not a percentage.
    form.Start("Exporting 1200 records.", 1200);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Label()->text(), "Exporting 1200 records.");
    EXPECT_EQ(form.ProgressBar()->maximum(), 1200);
    EXPECT_EQ(form.ProgressBar()->value(), 0);
    form.SetPosition(100);
    EXPECT_EQ(form.ProgressBar()->value(), 100);
}
