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

// The top left corner that keeps a window of the size on the monitor: moved left and up as far as
// it reaches beyond the right or bottom edge, then right and down onto the left and top edges.
QPoint keptOnMonitor(const QRect& monitor, const QPoint& topLeft, const QSize& size);

// The place of a tool window from its stored keys. The stored monitor when it exists, else the
// default one when that exists, else monitor 0. A stored top is relative to that monitor's top;
// without one the default top is taken. A stored left of 0 means no stored place: the window
// sits 10 pixels inside the default right edge (the caller's window). A stored left or top
// beyond the monitor puts the window flush with that edge; otherwise they are offsets from the
// monitor's corner.
struct StoredWindowPlace {
    int monitor = 0;
    QPoint topLeft;
};
StoredWindowPlace fStoredWindowPlace(int storedMonitor, bool hasTop, int storedTop, int storedLeft,
                                     int defMonitor, int defTop, int defRight, const QSize& size);

} // namespace ui
