#pragma once
// The monitors of the desktop as the windows place themselves on them: their rectangles in
// desktop coordinates and which one is primary. Tests install monitors of their own.

#include <QList>
#include <QRect>

class QWidget;

#include <functional>

namespace ui {

struct MonitorInfo {
    QRect geometry;
    bool primary = false;
};

// The monitors in the platform's order: the installed provider's, else the screens of the
// application (none without a GUI application).
QList<MonitorInfo> monitorList();
using MonitorProvider = std::function<QList<MonitorInfo>()>;
// Replaces the screens of the application (tests); null restores them.
void setMonitorProvider(MonitorProvider provider);

// The index of the first monitor marked primary; 0 when there is only one or none is marked.
int primaryMonitorIndex();
// The monitor a window lies on: the one its rectangle overlaps most, else the one nearest to
// its centre, else the primary monitor. -1 only when there are no monitors at all.
int monitorIndexOf(const QRect& rect);
// The rectangle of that monitor; the primary monitor's for an index out of range, an empty
// rectangle when there are no monitors.
QRect monitorRect(int index);

// The top left corner that centres a window of the size over the rectangle (halves dropped).
QPoint centredIn(const QRect& over, const QSize& size);
// Centres the window over its parent's window, else over the primary monitor (it stays where it
// is when there is neither).
void centreOverParentWindow(QWidget* window);

} // namespace ui
