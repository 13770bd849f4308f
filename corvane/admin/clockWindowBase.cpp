/*
 * Gives the clock windows their shared text sizing, right-click menu and stored position. Keys
 * pass through fSizeKey to enlarge or reduce, which step the label's font and refit the window.
 * The label and menu must exist before these methods run, as they are used without a null check.
 */
#include "corvane/admin/clockWindowBase.h"

#include "common/settings/pvIniFile.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace admin {

// True means the key was recognized, even if the callback changed nothing, so a size key at its
// bound is still consumed.
bool fSizeKey(int key, const std::function<void()>& enlarge, const std::function<void()>& reduce) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Plus:
        enlarge();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        reduce();
        return true;
    default:
        return false;
    }
}

TClockWindowBase::TClockWindowBase(QWidget* owner, int minTextSize, int maxTextSize)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), minTextSize_(minTextSize),
      maxTextSize_(maxTextSize) {}

int TClockWindowBase::textSize() const {
    return label_->font().pointSize();
}

// Applies the size as given; the bounds are tested only in enlarge and reduce.
void TClockWindowBase::setTextSize(int points) {
    QFont f = label_->font();
    f.setPointSize(points);
    label_->setFont(f);
    adjustSize();
}

void TClockWindowBase::enlarge() {
    if (textSize() < maxTextSize_)
        setTextSize(textSize() + 2);
}

void TClockWindowBase::reduce() {
    if (textSize() > minTextSize_)
        setTextSize(textSize() - 2);
}

void TClockWindowBase::keyPressEvent(QKeyEvent* event) {
    if (!fSizeKey(
            event->key(), [this] { enlarge(); }, [this] { reduce(); }))
        QWidget::keyPressEvent(event);
}

void TClockWindowBase::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
}

// The present frame size goes into the placement, so set the text size first. Top's existence is
// asked separately because its fallback of 0 is also a valid position.
ui::StoredWindowPlace TClockWindowBase::storedPlace(const settings::TpvIniFile& ini, const QString& section,
                                                    int defTop, int defRight, int defMonitor) const {
    const int monitor = ini.ReadInteger(section, QStringLiteral("MonitorNum"), defMonitor);
    const bool hasTop = ini.ValueExists(section, QStringLiteral("Top"));
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), 0);
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), 0);
    return ui::fStoredWindowPlace(monitor, hasTop, top, left, defMonitor, defTop, defRight,
                                  frameGeometry().size());
}

// On a monitor whose left edge is at 1920, a window at x = 2000 is stored as Left 80, so the place
// still fits if that monitor's origin moves.
void TClockWindowBase::writePlace(settings::TpvIniFile& ini, const QString& section, int monitor,
                                  const QPoint& at) {
    const QRect m = ui::monitorRect(monitor);
    ini.WriteInteger(section, QStringLiteral("MonitorNum"), monitor);
    ini.WriteInteger(section, QStringLiteral("Top"), at.y() - m.y());
    ini.WriteInteger(section, QStringLiteral("Left"), at.x() - m.x());
}

} // namespace admin
