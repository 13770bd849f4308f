// The main window's placement in [MainUI].

#include "corvane/onair/windowPlacement.h"

#include "common/settings/iniEditor.h"

#include <QRect>

namespace onair {

namespace {

const QString kMainUI = QStringLiteral("MainUI");

// A missing key reads as an empty string, which toInt rejects, so missing, blank and non-numeric
// values all give nullopt. A stored 0 stays distinct from no value.
std::optional<int> readOptionalInt(const settings::TIniEditor& ini, const QString& key) {
    bool ok = false;
    const int value = ini.ReadStr(kMainUI, key, QString()).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Answers 0 for an empty list too, so callers check that the list has entries before they index
// with the result.
int primaryOf(const QList<ui::MonitorInfo>& monitors) {
    for (int i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return i;
    return 0;
}

// The monitor with the largest shared area wins. With two 1920 wide monitors side by side, a
// window at x 1800 and 800 wide has 120 columns on the first and 680 on the second, so the second
// is chosen. Equal areas keep the earlier monitor, and a window on no monitor counts as on the
// primary one.
int monitorHolding(const QList<ui::MonitorInfo>& monitors, const QRect& rect) {
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect overlap = monitors[i].geometry.intersected(rect);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best >= 0 ? best : primaryOf(monitors);
}

} // namespace

// Only MonitorNum and Left can come back absent; the other values fall back to defaults.
// fRestorePlacement takes a missing Left as the sign that nothing was stored, whatever the other
// keys hold.
TStoredPlacement fReadPlacement(const settings::TIniEditor& ini) {
    TStoredPlacement p;
    p.monitorNum = readOptionalInt(ini, QStringLiteral("MonitorNum"));
    p.left = readOptionalInt(ini, QStringLiteral("Left"));
    p.top = ini.ReadInt(kMainUI, QStringLiteral("Top"), 0);
    p.width = ini.ReadInt(kMainUI, QStringLiteral("Width"), kDesignedClientWidth);
    p.height = ini.ReadInt(kMainUI, QStringLiteral("Height"), kDesignedClientHeight);
    p.state = ini.ReadStr(kMainUI, QStringLiteral("State"), QStringLiteral("wsNormal"));
    return p;
}

TPlacement fRestorePlacement(const QList<ui::MonitorInfo>& monitors, const TStoredPlacement& stored,
                             QSize currentClient, QSize frame) {
    TPlacement r;
    r.logLines << QStringLiteral("Restoring UI") << "Monitor Count: " + QString::number(monitors.size());
    const int primary = primaryOf(monitors);
    int monitor = stored.monitorNum.value_or(primary);
    // A monitor no longer attached, or a number below 0, is the primary monitor.
    if (monitor < 0 || monitor >= monitors.size())
        monitor = primary;
    r.monitor = monitor;
    r.logLines << "Target Monitor: " + QString::number(monitor);
    const QRect m = monitors.isEmpty() ? QRect(0, 0, 0, 0) : monitors[monitor].geometry;

    // The stored position is relative to the monitor, so the monitor's origin is added back below.
    // The stored size is the client's, so the frame is added before fitting.
    if (stored.left) {
        r.clientSize = QSize(stored.width, stored.height);
        const int w = r.clientSize.width() + frame.width();
        const int h = r.clientSize.height() + frame.height();
        // A window left of its monitor would have its title bar out of reach: it starts at the edge.
        const int left = std::max(0, *stored.left);
        r.logLines << "Initial Left Value: " + QString::number(*stored.left);
        // A window that would pass the right edge is moved back to end at it. On a monitor
        // starting at x 1920 and 1920 wide, a stored left of 1500 with an outer width of 900
        // reaches 2400, so x becomes 1920 + 1920 - 900 = 2940.
        const int x = left + w < m.width() ? m.left() + left : m.left() + m.width() - w;
        r.logLines << "Final Left Value: " + QString::number(x);
        // The same for a title bar above the monitor or below its bottom edge.
        int top = stored.top;
        const int titleBar = std::max(frame.height(), 1);
        // The bottom of the window may hang below the monitor as long as the title bar fits. With
        // a monitor 1080 high, a frame of 30 and an outer height of 640, a top of 1000 stays, 1060
        // becomes 440 and -20 becomes 0.
        if (top < 0 || top > m.height() - titleBar)
            top = std::max(0, std::min(top, m.height() - h));
        r.windowPos = QPoint(x, m.top() + top);
        r.maximized = stored.state.compare(QStringLiteral("wsMaximized"), Qt::CaseInsensitive) == 0;
        return r;
    }

    // First start or reset: the designed size where the monitor is large enough, centred.
    const QRect p = monitors.isEmpty() ? QRect(0, 0, 0, 0) : monitors[primary].geometry;
    // Replaces the target monitor set above: without a stored Left, a stored monitor number is not
    // used.
    r.monitor = primary;
    // Each axis is decided by itself: on a 1366 x 600 monitor the width is the designed 878 while
    // the height stays the current one.
    r.clientSize = QSize(p.width() > kDesignedClientWidth ? kDesignedClientWidth : currentClient.width(),
                         p.height() > kDesignedClientHeight ? kDesignedClientHeight : currentClient.height());
    const QSize outer = r.clientSize + frame;
    r.windowPos =
        QPoint(p.left() + (p.width() - outer.width()) / 2, p.top() + (p.height() - outer.height()) / 2);
    return r;
}

void pWritePlacement(settings::TIniEditor& ini, const QList<ui::MonitorInfo>& monitors, QPoint framePos,
                     QSize frameSize, QSize client, bool maximized, bool minimized) {
    const int monitor = monitorHolding(monitors, QRect(framePos, frameSize));
    ini.WriteInt(kMainUI, QStringLiteral("MonitorNum"), monitor);
    // A maximized window leaves the stored normal bounds alone, so they survive for a later
    // restore. Its monitor number is still updated, and those bounds then apply relative to that
    // monitor.
    if (!maximized) {
        const QPoint origin = monitors.isEmpty() ? QPoint() : monitors[monitor].geometry.topLeft();
        ini.WriteInt(kMainUI, QStringLiteral("Left"), framePos.x() - origin.x());
        ini.WriteInt(kMainUI, QStringLiteral("Top"), framePos.y() - origin.y());
        ini.WriteInt(kMainUI, QStringLiteral("Width"), client.width());
        ini.WriteInt(kMainUI, QStringLiteral("Height"), client.height());
    }
    // A minimized window keeps the State written earlier, so the next start does not depend on it
    // having been minimized.
    if (!minimized)
        ini.WriteStr(kMainUI, QStringLiteral("State"),
                     maximized ? QStringLiteral("wsMaximized") : QStringLiteral("wsNormal"));
}

// Seven rows have six gaps between them. For a panel 300 high with margins of 10 and gaps of 5,
// each button is (300 - 20 - 30) / 7 = 35 high and button 6 starts at 10 + 6 * 40 = 250. The 5
// pixels lost in the division stay free below it.
QRect fQuickButtonRect(QSize panel, int index, int horizontalMargin, int verticalMargin, int rowGap) {
    const int height = (panel.height() - 2 * verticalMargin - 6 * rowGap) / 7;
    const int width = panel.width() - 2 * horizontalMargin;
    return QRect(horizontalMargin, verticalMargin + index * (height + rowGap), width, height);
}

} // namespace onair
