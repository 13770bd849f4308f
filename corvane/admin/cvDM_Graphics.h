#pragma once
// Tdm_cvGaphics: the images shared by the preferences and the hot-button wall. Six image lists
// (16- and 24-pixel images, each in a normal, a disabled and a highlighted set) and the 26 x 16
// picture of the active item. The images are drawn in code once, at the first use, and the module
// has no behaviour of its own.

#include <QList>
#include <QPixmap>

namespace admin {

// The images of the lists, in list order.
enum TcvImage { ciOpen = 0, ciRecent, ciSaveAs, ciNew, ciButtons, ciTabs, ciBold, ciRename, ciImageCount };

class Tdm_cvGaphics {
public:
    // The one module of the program (made on the first call, on the main thread).
    static const Tdm_cvGaphics& instance();

    QList<QPixmap> Images16, Images16Disabled, Images16Hot;
    QList<QPixmap> Images24, Images24Disabled, Images24Hot;
    QPixmap ActiveItem; // 26 x 16

    // An icon of the image with its disabled and highlighted forms, at 16 or 24 pixels.
    QIcon icon(TcvImage image, int size = 16) const;

private:
    Tdm_cvGaphics();
};

} // namespace admin
