#pragma once
// What the clock and count-down windows share: one large label whose point size the operator
// steps up and down (size keys or the menu) within the window's bounds, and a menu on right-click.

#include "common/ui/monitors.h"

#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

namespace settings {
class TpvIniFile;
}

namespace admin {

// The size keys of the clock windows: Up or plus enlarges, Down or minus reduces; false for any
// other key.
bool fSizeKey(int key, const std::function<void()>& enlarge, const std::function<void()>& reduce);

class TClockWindowBase : public QWidget {
    Q_OBJECT
public:
    int textSize() const;
    void setTextSize(int points);
    QLabel* label() const { return label_; }
    QMenu* popupMenu() const { return menu_; }

    // Two points larger or smaller, never past the window's bounds.
    void enlarge();
    void reduce();

protected:
    TClockWindowBase(QWidget* owner, int minTextSize, int maxTextSize);

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The place stored in the section for the window at its present size, or the default one
    // (defTop down and defRight in from the right edge of monitor defMonitor).
    ui::StoredWindowPlace storedPlace(const settings::TpvIniFile& ini, const QString& section, int defTop,
                                      int defRight, int defMonitor) const;
    // Stores the monitor and the place at, relative to that monitor's top left.
    static void writePlace(settings::TpvIniFile& ini, const QString& section, int monitor, const QPoint& at);

    // Made by the window's constructor.
    QLabel* label_ = nullptr;
    QMenu* menu_ = nullptr;

private:
    int minTextSize_;
    int maxTextSize_;
};

} // namespace admin
