/*
 * Shows the time of day in a small window on top and keeps its look and place in an ini section. A
 * single-shot timer drives it: each timeout redraws the label and then works out the wait to the
 * next whole second. The place lives in a variable shared by every clock in the process; it is
 * written on construction, on loading and on hiding, and applied on showing. Load the settings
 * after construction and before showing, or the stored place won't be the one the window takes.
 */
#include "corvane/admin/dxClock.h"
#include "corvane/admin/dxCntDnClk.h"

#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "common/ui/monitors.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/dialogservice.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace admin {

namespace {

// Outlives the window, so a clock that is hidden and shown again returns to where it was.
QPoint gClockPlace;
const QColor kBack(Qt::black);
const QColor kText(0x00, 0xFF, 0xFF); // aqua

QColor colorKey(const settings::TCustomIniFile& ini, const QString& section, const QString& key,
                const QColor& def) {
    QColor c = def;
    // On failure c is set back to def, so the result doesn't depend on what a failed conversion
    // leaves in it.
    if (!settings::colorFromText(ini.ReadString(section, key, QString()), c))
        c = def;
    return c;
}

} // namespace

Tfrm_dxClock::Tfrm_dxClock(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), text_(kText), back_(kBack) {
    setObjectName(QStringLiteral("frm_dxClock"));
    setWindowTitle(QStringLiteral("Clock"));
    setToolTip(QStringLiteral("[Right-Click] to Configure"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This text gives the window its first width, since adjustSize runs in the constructor before
    // any time has been drawn.
    label_ = new QLabel(QStringLiteral("hh:mm:ss AM"), this);
    label_->setAlignment(Qt::AlignCenter);
    QFont f = label_->font();
    f.setBold(true);
    f.setPointSize(20);
    label_->setFont(f);
    layout->addWidget(label_);
    applyLook();

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("--- Clock Options ---"))->setEnabled(false);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Enlarge")), &QAction::triggered, this, &Tfrm_dxClock::enlarge);
    connect(menu_->addAction(QStringLiteral("Reduce")), &QAction::triggered, this, &Tfrm_dxClock::reduce);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Change Text Color")), &QAction::triggered, this,
            [this] { changeColor(true); });
    connect(menu_->addAction(QStringLiteral("Change Background Color")), &QAction::triggered, this,
            [this] { changeColor(false); });
    connect(menu_->addAction(QStringLiteral("Reset Colors to Default")), &QAction::triggered, this,
            &Tfrm_dxClock::resetColors);
    menu_->addSeparator();
    militaryItem_ = menu_->addAction(QStringLiteral("Military Time"));
    militaryItem_->setCheckable(true);
    connect(militaryItem_, &QAction::triggered, this, [this](bool on) { setMilitaryTime(on); });
    // The mark is set at each opening because setMilitaryTime can also be called from outside the
    // menu, as loading the settings does.
    connect(menu_, &QMenu::aboutToShow, this, [this] { militaryItem_->setChecked(military_); });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Close")), &QAction::triggered, this, &QWidget::close);

    timer_ = new QTimer(this);
    // Each shot is timed afresh from the clock, so lateness in one tick doesn't add up over the
    // following ones.
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        timerTick();
        scheduleTick();
    });
    scheduleTick();
    adjustSize();
    // Constructing a clock replaces the remembered place, which is why pLoadClockSettings has to
    // come afterwards.
    gClockPlace = pos();
}

Tfrm_dxClock::~Tfrm_dxClock() = default;

// The next tick comes just after the next whole second of the clock.
void Tfrm_dxClock::scheduleTick() {
    const double ms = std::fmod(platform::Time() * platform::MSecsPerDay, 1000.0);
    // At 250 ms into a second the wait is 750 + 5 = 755 ms. The extra 5 ms puts the tick past the
    // boundary, so the label doesn't repeat the second that is just ending.
    timer_->start(std::max(1, int(1000.0 - ms) + 5));
}

QString Tfrm_dxClock::timeText(const QTime& time) const {
    if (military_)
        return QStringLiteral(" %1 ").arg(time.toString(QStringLiteral("HH:mm:ss")));
    return QStringLiteral(" %1 ").arg(QLocale::system().toString(time, QLocale::LongFormat));
}

void Tfrm_dxClock::timerTick() {
    const double t = platform::Time();
    // Time() is used as a fraction of a day: 0.75 gives 64800000 ms, or 18:00:00. Rounding just
    // before midnight can reach 86400000, which QTime doesn't accept, so the remainder brings it
    // back to 0.
    const int ms = int(std::llround(t * platform::MSecsPerDay)) % 86400000;
    label_->setText(timeText(QTime::fromMSecsSinceStartOfDay(std::max(0, ms))));
}

void Tfrm_dxClock::setMilitaryTime(bool on) {
    military_ = on;
    // Redrawn at once instead of at the next tick, so that adjustSize measures the text in its new
    // format.
    timerTick();
    adjustSize();
}

void Tfrm_dxClock::applyLook() {
    label_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; }").arg(back_.name(), text_.name()));
}

void Tfrm_dxClock::setColors(const QColor& text, const QColor& back) {
    text_ = text;
    back_ = back;
    applyLook();
}

int Tfrm_dxClock::textSize() const {
    return label_->font().pointSize();
}

void Tfrm_dxClock::setTextSize(int points) {
    QFont f = label_->font();
    f.setPointSize(points);
    label_->setFont(f);
    adjustSize();
}

void Tfrm_dxClock::enlarge() {
    // From the default 20, steps of 2 end exactly on 54.
    if (textSize() < MaxTextSize)
        setTextSize(textSize() + 2);
}

void Tfrm_dxClock::reduce() {
    if (textSize() > MinTextSize)
        setTextSize(textSize() - 2);
}

void Tfrm_dxClock::changeColor(bool text) {
    platform::ColorRequest r;
    r.title = text ? QStringLiteral("Change Text Color") : QStringLiteral("Change Background Color");
    r.color = (text ? text_ : back_).name();
    r.owner = this;
    if (!platform::dialogs().chooseColor(r))
        return;
    // The answer is tried as a Qt colour name first and then in the settings' own text form; if
    // neither reads, the old colour stays.
    QColor c(r.color);
    if (!c.isValid() && !settings::colorFromText(r.color, c))
        return;
    if (text)
        text_ = c;
    else
        back_ = c;
    applyLook();
}

void Tfrm_dxClock::resetColors() {
    setColors(kText, kBack);
}

QPoint Tfrm_dxClock::rememberedPlace() {
    return gClockPlace;
}

void Tfrm_dxClock::keyPressEvent(QKeyEvent* event) {
    if (!fSizeKey(
            event->key(), [this] { enlarge(); }, [this] { reduce(); }))
        QWidget::keyPressEvent(event);
}

void Tfrm_dxClock::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
}

void Tfrm_dxClock::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (pos() != gClockPlace)
        move(gClockPlace);
    // A clock shown before its first tick would otherwise still carry the placeholder text.
    timerTick();
}

void Tfrm_dxClock::hideEvent(QHideEvent* event) {
    gClockPlace = pos();
    QWidget::hideEvent(event);
}

void Tfrm_dxClock::pSetClockCaption(const QString& name) {
    setWindowTitle(name + QStringLiteral(" Clock"));
}

void Tfrm_dxClock::pLoadClockSettings(const QString& iniFileName, const QString& section, int defTop,
                                      int defRight, int defMonitor) {
    settings::TpvIniFile ini(iniFileName);
    const int monitor = ini.ReadInteger(section, QStringLiteral("MonitorNum"), defMonitor);
    // Tells a stored Top of 0 from a missing one, which ReadInteger alone would both return as 0.
    const bool hasTop = ini.ValueExists(section, QStringLiteral("Top"));
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), 0);
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), 0);
    setColors(colorKey(ini, section, QStringLiteral("TextColor"), kText),
              colorKey(ini, section, QStringLiteral("BGColor"), kBack));
    // Size and time format are applied before the place is worked out, because that step uses the
    // frame's size and both calls change it.
    setTextSize(ini.ReadInteger(section, QStringLiteral("TextSize"), 20));
    setMilitaryTime(ini.ReadBool(section, QStringLiteral("MilTime"), false));
    // The clock takes its place at its next showing.
    gClockPlace = ui::fStoredWindowPlace(monitor, hasTop, top, left, defMonitor, defTop, defRight,
                                         frameGeometry().size())
                      .topLeft;
}

void Tfrm_dxClock::pSaveClockSettings(const QString& iniFileName, const QString& section) {
    settings::TpvIniFile ini(iniFileName);
    // A hidden clock is saved at its remembered place, which may have been loaded but not yet
    // applied to the window.
    const QPoint at = isVisible() ? pos() : gClockPlace;
    const int monitor = std::max(0, ui::monitorIndexOf(QRect(at, frameGeometry().size())));
    const QRect m = ui::monitorRect(monitor);
    ini.WriteInteger(section, QStringLiteral("MonitorNum"), monitor);
    // Offsets are kept from the monitor's corner: a window at x 2000 on a monitor that begins at
    // 1920 is stored with Left 80. The keys must match those read in pLoadClockSettings.
    ini.WriteInteger(section, QStringLiteral("Top"), at.y() - m.y());
    ini.WriteInteger(section, QStringLiteral("Left"), at.x() - m.x());
    ini.WriteString(section, QStringLiteral("BGColor"), settings::colorToText(back_));
    ini.WriteString(section, QStringLiteral("TextColor"), settings::colorToText(text_));
    ini.WriteInteger(section, QStringLiteral("TextSize"), textSize());
    ini.WriteBool(section, QStringLiteral("MilTime"), military_);
}

} // namespace admin
