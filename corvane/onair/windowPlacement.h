#pragma once
// Where the main window opens and what it remembers of its place: its monitor, its position
// relative to that monitor, its client size and its state, kept in [MainUI] of the settings.

#include "common/ui/monitors.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace settings {
class TIniEditor;
}

namespace onair {

// The designed client size, used at the first start and after the display defaults were reset.
constexpr int kDesignedClientWidth = 878;
constexpr int kDesignedClientHeight = 610;

// The placement as the settings hold it.
struct TStoredPlacement {
    std::optional<int> monitorNum;
    std::optional<int> left; // absent: no placement stored
    int top = 0;
    int width = kDesignedClientWidth;
    int height = kDesignedClientHeight;
    QString state = QStringLiteral("wsNormal");
};

// Where the window goes.
struct TPlacement {
    int monitor = 0;
    QPoint windowPos; // the frame's top left corner, in desktop coordinates
    QSize clientSize;
    bool maximized = false;
    QStringList logLines; // the restore's event-log lines (detail level 2)
};

TStoredPlacement fReadPlacement(const settings::TIniEditor& ini);

// The placement of a window whose frame adds `frame` to its client size; `currentClient` is the
// client size kept when the monitor is too small for the designed size.
TPlacement fRestorePlacement(const QList<ui::MonitorInfo>& monitors, const TStoredPlacement& stored,
                             QSize currentClient, QSize frame);

// Writes the placement of a window whose frame lies at `framePos` (desktop coordinates).
void pWritePlacement(settings::TIniEditor& ini, const QList<ui::MonitorInfo>& monitors, QPoint framePos,
                     QSize frameSize, QSize client, bool maximized, bool minimized);

// The quick hot-button panel holds its seven buttons in one column: the rectangle of button
// `index` (0-6) in a panel of the size, with the margins and the gap between rows.
QRect fQuickButtonRect(QSize panel, int index, int horizontalMargin, int verticalMargin, int rowGap);

} // namespace onair
