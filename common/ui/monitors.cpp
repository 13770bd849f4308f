/*
 * Answers where windows belong on the desktop. Each query goes through monitorList, which asks the
 * installed provider or else reads the application's screens, and nothing is cached, so a changed
 * monitor layout takes effect at the next call. An index is therefore good only for the layout it
 * was computed from; monitorRect replaces one that has gone out of range by the primary monitor.
 * The placement helpers below are arithmetic on these rectangles.
 */
#include "common/ui/monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <mutex>

namespace ui {

namespace {
// Guards installedProvider, which is copied or replaced only while this is held.
std::mutex providerMutex;
MonitorProvider installedProvider;

QList<MonitorInfo> screenMonitors() {
    QList<MonitorInfo> list;
    // The screens can be read only with a GUI application, so without one the list stays empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens())
        list.append(MonitorInfo{s->geometry(), s == primary});
    return list;
}
} // namespace

QList<MonitorInfo> monitorList() {
    // The provider runs on a copy outside the lock, so it may itself call setMonitorProvider
    // without deadlocking.
    MonitorProvider p;
    {
        std::lock_guard lock(providerMutex);
        p = installedProvider;
    }
    return p ? p() : screenMonitors();
}

void setMonitorProvider(MonitorProvider provider) {
    std::lock_guard lock(providerMutex);
    installedProvider = std::move(provider);
}

int primaryMonitorIndex() {
    const QList<MonitorInfo> list = monitorList();
    if (list.size() <= 1)
        return 0;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].primary)
            return i;
    return 0;
}

int monitorIndexOf(const QRect& rect) {
    const QList<MonitorInfo> list = monitorList();
    if (list.isEmpty())
        return -1;
    int best = -1;
    long long bestArea = 0;
    for (int i = 0; i < list.size(); ++i) {
        QRect common = list[i].geometry.intersected(rect);
        long long area = common.isEmpty() ? 0 : (long long)common.width() * common.height();
        // The strict comparison lets the earlier monitor win when a window is split evenly, and
        // keeps best at -1 when nothing overlaps.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0)
        return best;
    // Off every monitor: the nearest one to the window's centre.
    const QPoint c = rect.center();
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < list.size(); ++i) {
        const QRect& g = list[i].geometry;
        // The distance along an axis is 0 while the centre lies within the monitor's span.
        // Example: a centre at x 2019, level with a monitor whose right() is 1919, gives dx 100,
        // dy 0 and d 10000. Squares suffice because distances are only compared.
        long long dx = c.x() < g.left() ? g.left() - c.x() : (c.x() > g.right() ? c.x() - g.right() : 0);
        long long dy = c.y() < g.top() ? g.top() - c.y() : (c.y() > g.bottom() ? c.y() - g.bottom() : 0);
        long long d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best >= 0 ? best : primaryMonitorIndex();
}

QRect monitorRect(int index) {
    const QList<MonitorInfo> list = monitorList();
    if (list.isEmpty())
        return QRect();
    if (index < 0 || index >= list.size())
        index = primaryMonitorIndex();
    return list[index].geometry;
}

QPoint centredIn(const QRect& over, const QSize& size) {
    return QPoint(over.left() + (over.width() - size.width()) / 2,
                  over.top() + (over.height() - size.height()) / 2);
}

void centreOverParentWindow(QWidget* w) {
    const QRect over =
        w->parentWidget() ? w->parentWidget()->window()->frameGeometry() : monitorRect(primaryMonitorIndex());
    // With neither parent nor monitor the rectangle is invalid, and centring over it would move
    // the window to a meaningless place.
    if (over.isValid())
        w->move(centredIn(over, w->size()));
}

QPoint keptOnMonitor(const QRect& m, const QPoint& topLeft, const QSize& size) {
    QPoint p = topLeft;
    if (p.x() + size.width() > m.x() + m.width())
        p.setX(m.x() + m.width() - size.width());
    if (p.y() + size.height() > m.y() + m.height())
        p.setY(m.y() + m.height() - size.height());
    // Done after the right and bottom edges, so a window larger than the monitor ends with its top
    // left corner visible: 1200 wide on a monitor 1000 wide at 0 goes to -200, then back to 0.
    p.setX(std::max(p.x(), m.x()));
    p.setY(std::max(p.y(), m.y()));
    return p;
}

// Top and left are settled separately, so one may come from the stored place and the other from
// the defaults.
StoredWindowPlace fStoredWindowPlace(int storedMonitor, bool hasTop, int storedTop, int storedLeft,
                                     int defMonitor, int defTop, int defRight, const QSize& size) {
    const int count = int(monitorList().size());
    StoredWindowPlace place;
    place.monitor = storedMonitor >= 0 && storedMonitor < count ? storedMonitor
                    : defMonitor >= 0 && defMonitor < count     ? defMonitor
                                                                : 0;
    const QRect m = monitorRect(place.monitor);
    int top = hasTop ? m.y() + storedTop : defTop;
    if (hasTop && storedTop > m.height())
        top = m.y() + m.height() - size.height();
    int left = 0;
    // With a default right edge of 1000 and a window 200 wide, left becomes 790. For other values
    // the offset counts from the monitor's corner: 100 on a monitor starting at 1920 gives 2020.
    if (storedLeft == 0)
        left = defRight - size.width() - 10;
    else if (storedLeft > m.width())
        left = m.x() + m.width() - size.width();
    else
        left = m.x() + storedLeft;
    place.topLeft = QPoint(left, top);
    return place;
}

} // namespace ui
