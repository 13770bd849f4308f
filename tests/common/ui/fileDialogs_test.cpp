/*
 * Drives the widget dialog service through dialogs() with real Qt windows. A callback handed to
 * whenModal plays the user: it is set up first, runs while chooseFile or chooseColor waits on its
 * dialog, and closes that dialog. The request object carries the question in and the answer back
 * out.
 */
#include "common/ui/widgetDialogService.h"
#include "uiTestApp.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The destructor body runs before the service member is destroyed, so the global pointer is
// cleared while the service still exists.
struct Installed {
    Installed() { setDialogService(&service); }
    ~Installed() { setDialogService(nullptr); }
    ui::WidgetDialogService service;
};

} // namespace

TEST(FileDialogs, WithoutAPresetQtsOwnFileDialogAsks) {
    uitest::app();
    QTemporaryDir dir;
    Installed installed;
    // An empty typed name makes the callback cancel, and chooseFile then has to return false.
    // "list" gains the default extension and becomes list.TXT, while copy.log keeps its own.
    struct Case {
        FileRequestKind kind;
        QString title, typed, expected;
        QFileDialog::AcceptMode mode;
    } cases[] = {
        {FileRequestKind::Save, "", "list", dir.filePath("list.TXT"), QFileDialog::AcceptSave},
        {FileRequestKind::Save, "Save Log File As", "copy.log", dir.filePath("copy.log"),
         QFileDialog::AcceptSave},
        {FileRequestKind::Open, "", "", "", QFileDialog::AcceptOpen},
    };
    for (const auto& c : cases) {
        QString title;
        QStringList filters;
        bool nonNative = false;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        uitest::whenModal([&](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            ASSERT_TRUE(fd);
            title = fd->windowTitle();
            filters = fd->nameFilters();
            nonNative = fd->testOption(QFileDialog::DontUseNativeDialog);
            mode = fd->acceptMode();
            if (c.typed.isEmpty()) {
                fd->reject();
                return;
            }
            fd->selectFile(dir.filePath(c.typed));
            d->accept();
        });
        FileRequest r;
        r.kind = c.kind;
        r.title = c.title;
        r.filter = "Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*";
        r.defaultExtension = "TXT";
        r.folder = dir.path();
        const bool chosen = dialogs().chooseFile(r);
        EXPECT_EQ(chosen, !c.expected.isEmpty());
        if (chosen) {
            EXPECT_EQ(r.fileName, c.expected);
        }
        EXPECT_EQ(title, fileRequestTitle(r));
        EXPECT_TRUE(nonNative);
        EXPECT_EQ(mode, c.mode);
        // The filter string alternates description and pattern, so its four parts make two entries
        // in the dialog.
        EXPECT_EQ(filters, QStringList({"Text Files (*.TXT)", "All Files (*.*)"}));
    }
}

TEST(FileDialogs, ColourDialogStartsAtTheColourAndAnswersItsText) {
    uitest::app();
    Installed installed;
    QColor start;
    uitest::whenModal([&](QDialog* d) {
        auto* cd = qobject_cast<QColorDialog*>(d);
        ASSERT_TRUE(cd);
        // Read before the colour is changed, so it shows that "lime" reached the dialog as (0,
        // 255, 0).
        start = cd->currentColor();
        cd->setCurrentColor(QColor(0x12, 0x34, 0x56));
        cd->accept();
    });
    ColorRequest r;
    r.title = "Button Colour";
    r.color = "lime";
    ASSERT_TRUE(dialogs().chooseColor(r));
    EXPECT_EQ(start, QColor(0, 255, 0));
    EXPECT_EQ(r.color, "#123456");

    // A preset answers without a window.
    installed.service.presets().add("Button Colour", "#abcdef");
    // No whenModal callback is waiting this time; the preset is found by the request's title.
    ColorRequest preset;
    preset.title = "Button Colour";
    ASSERT_TRUE(dialogs().chooseColor(preset));
    EXPECT_EQ(preset.color, "#abcdef");
}
