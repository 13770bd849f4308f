/*
 * Counts seconds down in a small window on top, with the colour following the value. pSetCountDown
 * starts, restarts or stops the run, a one-second timer calls timerTick, and both draw through
 * showValue. When hiding is switched on, a start shows the window and the end hides it. Place and
 * monitor are shared by all windows of this class, kept up to date as the window moves or hides,
 * and taken up again on showing. Settings should be loaded after construction, since the
 * constructor overwrites the shared place.
 */
#include "corvane/admin/dxCntDnClk.h"

#include "common/settings/pvIniFile.h"
#include "common/ui/monitors.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

namespace {

// Set together in remember and on loading, so the monitor is the one the place was found on.
QPoint gPlace;
int gMonitor = 0;

// The limits are inclusive: 9 is still lime, 8 to 5 are yellow, and 4 down to 0 are red. An idle
// window is therefore red as well.
QColor colorFor(int seconds) {
    if (seconds <= 4)
        return QColor(Qt::red);
    if (seconds <= 8)
        return QColor(Qt::yellow);
    return QColor(0x00, 0xFF, 0x00); // lime
}

} // namespace

// Only the key is looked at, not its modifiers, and the size limits are left to the two functions
// passed in. On false the caller should hand the event to its base class.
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

Tfrm_dxCntDnClk::Tfrm_dxCntDnClk(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frm_dxCntDnClk"));
    setWindowTitle(QStringLiteral("Countdown"));
    setToolTip(QStringLiteral("[Right-Click] to Configure"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setAutoFillBackground(true);
    QFont f = label_->font();
    f.setBold(true);
    f.setPointSize(54);
    label_->setFont(f);
    layout->addWidget(label_);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &Tfrm_dxCntDnClk::timerTick);
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("--- CountDown Options ---"))->setEnabled(false);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Enlarge Size ( + )")), &QAction::triggered, this,
            &Tfrm_dxCntDnClk::enlarge);
    connect(menu_->addAction(QStringLiteral("Reduce Size ( - )")), &QAction::triggered, this,
            &Tfrm_dxCntDnClk::reduce);
    menu_->addSeparator();
    hideItem_ = menu_->addAction(QStringLiteral("Hide When Inactive"));
    hideItem_->setCheckable(true);
    connect(hideItem_, &QAction::triggered, this, [this](bool on) { hideInactive_ = on; });
    // The mark is refreshed at each opening because the setting can also change through
    // setHideWhenInactive or loading.
    connect(menu_, &QMenu::aboutToShow, this, [this] { hideItem_->setChecked(hideInactive_); });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Close")), &QAction::triggered, this, &QWidget::close);
    color_ = colorFor(0);
    showValue();
    adjustSize();
    remember();
}

Tfrm_dxCntDnClk::~Tfrm_dxCntDnClk() = default;

int Tfrm_dxCntDnClk::textSize() const {
    return label_->font().pointSize();
}

void Tfrm_dxCntDnClk::setTextSize(int points) {
    QFont f = label_->font();
    f.setPointSize(points);
    label_->setFont(f);
    adjustSize();
}

bool Tfrm_dxCntDnClk::counting() const {
    return timer_->isActive();
}

QString Tfrm_dxCntDnClk::labelText() const {
    return label_->text();
}

QPoint Tfrm_dxCntDnClk::rememberedPlace() {
    return gPlace;
}
int Tfrm_dxCntDnClk::rememberedMonitor() {
    return gMonitor;
}

void Tfrm_dxCntDnClk::showValue() {
    color_ = colorFor(secondsLeft_);
    // Padded to two digits, so 7 shows as ":07"; 120 shows in full as ":120", and a negative value
    // shows as ":00".
    label_->setText(QStringLiteral(" :%1 ").arg(std::max(secondsLeft_, 0), 2, 10, QChar('0')));
    label_->setStyleSheet(QStringLiteral("QLabel { background: black; color: %1; }").arg(color_.name()));
}

void Tfrm_dxCntDnClk::remember() {
    gPlace = pos();
    // A negative index, for a frame on no known monitor, falls back to monitor 0, so the value can
    // be given to monitorRect when saving.
    gMonitor = std::max(0, ui::monitorIndexOf(frameGeometry()));
}

void Tfrm_dxCntDnClk::pSetCountDown(int seconds) {
    secondsLeft_ = seconds;
    // Zero or less ends a running count at once, without the last second at ":00" that a count
    // running out by itself gets.
    if (seconds <= 0) {
        timer_->stop();
        showValue();
        CartText.clear();
        // hide leads to hideEvent, which remembers the place for the next start.
        if (hideInactive_ && isVisible())
            hide();
        return;
    }
    // Stopping first means a new value during a running count also gets its whole first second.
    timer_->stop();
    showValue();
    timer_->start(); // the first second goes by in full before the first decrement
    if (hideInactive_ && isHidden())
        show();
}

void Tfrm_dxCntDnClk::timerTick() {
    // Zero stays in view for one full interval. A count from 3 shows 03 at the start, 02, 01 and
    // 00 after one, two and three seconds, and stops and hides at the fourth.
    if (secondsLeft_ <= 0) {
        timer_->stop();
        secondsLeft_ = 0;
        showValue();
        if (hideInactive_ && isVisible())
            hide();
        return;
    }
    --secondsLeft_;
    showValue();
}

void Tfrm_dxCntDnClk::enlarge() {
    // From the default 54, steps of 2 end exactly on 120.
    if (textSize() < MaxTextSize)
        setTextSize(textSize() + 2);
}

void Tfrm_dxCntDnClk::reduce() {
    if (textSize() > MinTextSize)
        setTextSize(textSize() - 2);
}

void Tfrm_dxCntDnClk::keyPressEvent(QKeyEvent* event) {
    if (!fSizeKey(
            event->key(), [this] { enlarge(); }, [this] { reduce(); }))
        QWidget::keyPressEvent(event);
}

void Tfrm_dxCntDnClk::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
}

void Tfrm_dxCntDnClk::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Cleared before the move below, so from here on moveEvent keeps the shared place current.
    firstShowing_ = false;
    if (pos() != gPlace)
        move(gPlace);
}

void Tfrm_dxCntDnClk::hideEvent(QHideEvent* event) {
    remember();
    QWidget::hideEvent(event);
}

void Tfrm_dxCntDnClk::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves made before the first showing or while hidden are left out, so they can't replace a
    // loaded place with a passing position.
    if (!firstShowing_ && isVisible())
        remember();
}

void Tfrm_dxCntDnClk::pSetCountDownCaption(const QString& name, bool addWord) {
    setWindowTitle(addWord ? name + QStringLiteral(" Countdown") : name);
}

void Tfrm_dxCntDnClk::pLoadCountDownSettings(const QString& iniFileName, const QString& section, int defTop,
                                             int defRight, int defMonitor) {
    settings::TpvIniFile ini(iniFileName);
    const int monitor = ini.ReadInteger(section, QStringLiteral("MonitorNum"), defMonitor);
    const bool hasTop = ini.ValueExists(section, QStringLiteral("Top"));
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), 0);
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), 0);
    // Applied before the place is worked out, because fStoredWindowPlace is given the frame's size
    // and this call changes it.
    setTextSize(ini.ReadInteger(section, QStringLiteral("TextSize"), 54));
    // The current value is the default, so a section without this key leaves an earlier
    // setHideWhenInactive in force.
    hideInactive_ = ini.ReadBool(section, QStringLiteral("HideInactive"), hideInactive_);
    const ui::StoredWindowPlace place = ui::fStoredWindowPlace(monitor, hasTop, top, left, defMonitor, defTop,
                                                               defRight, frameGeometry().size());
    gPlace = place.topLeft;
    gMonitor = place.monitor;
    if (pos() != gPlace)
        move(gPlace);
}

void Tfrm_dxCntDnClk::pSaveCountDownSettings(const QString& iniFileName, const QString& section) {
    // A hidden window keeps the place noted when it was hidden or loaded; only a visible one is
    // measured again.
    if (isVisible())
        remember();
    settings::TpvIniFile ini(iniFileName);
    const QRect m = ui::monitorRect(gMonitor);
    ini.WriteInteger(section, QStringLiteral("MonitorNum"), gMonitor);
    // Stored from the monitor's corner, as pLoadCountDownSettings reads it back, so the place
    // still fits if the monitor's position on the desktop changes.
    ini.WriteInteger(section, QStringLiteral("Top"), gPlace.y() - m.y());
    ini.WriteInteger(section, QStringLiteral("Left"), gPlace.x() - m.x());
    ini.WriteInteger(section, QStringLiteral("TextSize"), textSize());
    ini.WriteBool(section, QStringLiteral("HideInactive"), hideInactive_);
}

} // namespace admin
