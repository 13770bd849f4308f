#pragma once
// Bitmap resources of the program. A resource is a device-independent bitmap as the program
// carries it: the information header, the colour table and the pixels, without the file header.
// Resources are looked up in the Qt resource system as ":/bitmaps/" + name, then among the
// pictures the program draws itself ("SPLASH01", the splash picture; "BUSYBACK", the busy
// window's background).

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ui {

// The resource's bytes; empty when the program has no resource of that name.
QByteArray bitmapResourceBytes(const QString& name);

// Loads the bitmap resource into the bitmap: a 14-byte file header of "BM" and twelve zero bytes
// followed by the resource's bytes, read as a bitmap file. False, and the bitmap left alone, when
// there is no such resource or it cannot be read.
bool fLoadBitmapResource(const QString& name, QImage& bitmap);

// Reads a bitmap file whose header may give 0 for the size and the offset of the pixels (they
// then follow the information header and the colour table).
bool readBitmapFile(const QByteArray& file, QImage& bitmap);

// The device-independent bitmap of an image (its bitmap file without the file header).
QByteArray imageToDib(const QImage& image);

// The pictures the program draws itself.
QImage drawSplashPicture();
QImage drawBusyBackground(int width, int height);

} // namespace ui
