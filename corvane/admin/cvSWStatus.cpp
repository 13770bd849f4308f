/*
 * Keeps what is displayed apart from what is commanded: pSetRowStatus lights the LEDs from
 * reported states, while a click or a refresh just sends text through SendText and leaves the LEDs
 * alone. The constructor builds four rows of sixteen LEDs once, and pSetLayout later hides the
 * ones not wanted and fixes the window size. An LED click runs through ledClicked to pSetChannel,
 * which reads the row and channel back out of the LED's id. Model, Commands and SendText are read
 * anew for each command. The show and hide handlers carry the window's position from one showing
 * to the next.
 */
#include "corvane/admin/cvSWStatus.h"

#include "common/eventlog/pvAppEventLog.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace admin {

namespace {

// Width and height of an LED in pixels; the header labels and the width sum in pSizeToLayout use
// it too, so the columns stay aligned.
constexpr int ledSize = 14;

// These models get the channel number without a leading zero, and pSetChannel appends no status
// request for them.
bool plainChannelNumbers(int model) {
    return model == 3 || model == 4;
}

} // namespace

TSwitcherLed::TSwitcherLed(int id, QWidget* parent) : QWidget(parent), id_(id) {
    setFixedSize(ledSize, ledSize);
    setCursor(Qt::PointingHandCursor);
}

// Repaints only on a change, so a report that repeats the present states causes no redraw.
void TSwitcherLed::setLit(bool lit) {
    if (lit_ == lit)
        return;
    lit_ = lit;
    update();
}

void TSwitcherLed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
    p.fillRect(rect().adjusted(2, 2, -2, -2), lit_ ? QColor(0x00, 0xFF, 0x00) : QColor(0x00, 0x40, 0x00));
}

// The press reports the id and leaves lit_ unchanged; a right press emits nothing, which leaves
// that button to the window's menu.
void TSwitcherLed::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked(id_);
}

TfrmSwitcherStatus::TfrmSwitcherStatus(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Switcher Status"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);
    // Keeps the layout from imposing a minimum size of its own on the dialog; pSizeToLayout sets
    // the size instead.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    header_ = new QWidget(this);
    QWidget* header = header_;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    auto* rc = new QLabel(QStringLiteral("R/C"), header);
    rc->setFixedWidth(24);
    headerLayout->addWidget(rc);
    for (int c = 1; c <= 16; ++c) {
        auto* label = new QLabel(QString::number(c), header);
        label->setObjectName(QString::number(c));
        label->setFixedWidth(ledSize);
        label->setAlignment(Qt::AlignCenter);
        channelLabels_[std::size_t(c - 1)] = label;
        headerLayout->addWidget(label);
    }
    headerLayout->addStretch(1);
    layout->addWidget(header);

    for (int r = 1; r <= 4; ++r) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->setSpacing(4);
        auto* label = new QLabel(QString::number(r), row);
        label->setFixedWidth(24);
        rowLayout->addWidget(label);
        for (int c = 1; c <= 16; ++c) {
            // The id is row * 100 + channel, so row 3, channel 12 is 312.
            auto* led = new TSwitcherLed(r * 100 + c, row);
            leds_[std::size_t(r - 1)][std::size_t(c - 1)] = led;
            connect(led, &TSwitcherLed::clicked, this, [this](int id) { ledClicked(id); });
            rowLayout->addWidget(led);
        }
        rowLayout->addStretch(1);
        rows_[std::size_t(r - 1)] = row;
        layout->addWidget(row);
    }
    layout->addStretch(1);

    Popup = new QMenu(this);
    QAction* caption = Popup->addAction(QStringLiteral("--- Switcher Status Options ---"));
    caption->setEnabled(false);
    Popup->addSeparator();
    RefreshAction =
        Popup->addAction(QStringLiteral("Refresh Channel Status"), this, [this] { pRefreshChannelStatus(); });
    ToggleAction = Popup->addAction(QStringLiteral("Enable Channel On/Off Toggle"));
    ToggleAction->setCheckable(true);
    // Starts unchecked, so clicking an LED sends nothing until the user ticks this item.
    ToggleAction->setChecked(false);
    Popup->addSeparator();
    CloseAction = Popup->addAction(QStringLiteral("Close"), this, [this] { close(); });
    // Gives showEvent a position to compare with before the window has ever been hidden.
    hiddenAt_ = pos();
}

bool TfrmSwitcherStatus::answersStatusRequest(int model) {
    return model == 0 || model == 1 || model == 2 || model == 5 || model == 6;
}

// Both numbers count from 1; outside 1 to 4 and 1 to 16 the result is null, which pSetChannel
// relies on to reject an unknown id.
TSwitcherLed* TfrmSwitcherStatus::led(int row, int channel) const {
    if (row < 1 || row > 4 || channel < 1 || channel > 16)
        return nullptr;
    return leds_[std::size_t(row - 1)][std::size_t(channel - 1)];
}

void TfrmSwitcherStatus::contextMenuEvent(QContextMenuEvent* event) {
    Popup->exec(event->globalPos());
}

void TfrmSwitcherStatus::pLogStatusMsg(const QString& text) {
    if (LogWriter)
        LogWriter(eventlog::logEventText(QStringLiteral("SwitcherStatusDlg"), text));
}

void TfrmSwitcherStatus::warn(const QString& text) {
    platform::TimedMessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrNone,
                              this, 0);
}

// Zero for both hides the rows but leaves the header labels and the window size as they are. With
// 8 channels and 2 rows, rows 1 and 2 stay, each with LEDs 1 to 8 under labels 1 to 8, and the
// window is then sized to match.
void TfrmSwitcherStatus::pSetLayout(int channels, int rows) {
    if (channels == 0 && rows == 0) {
        for (QWidget* row : rows_)
            row->hide();
        return;
    }
    if (rows >= 1 && rows <= 4)
        for (int r = 1; r <= 4; ++r)
            rows_[std::size_t(r - 1)]->setVisible(r <= rows);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 16; ++c)
            led(r, c)->setVisible(r <= rows && c <= channels);
    for (int c = 1; c <= 16; ++c)
        channelLabels_[std::size_t(c - 1)]->setVisible(c <= channels);
    pSizeToLayout(channels, rows);
}

// Each dimension is recomputed only when its count is in range; otherwise the current width or
// height is kept.
void TfrmSwitcherStatus::pSizeToLayout(int channels, int rows) {
    int w = width(), h = height();
    if (rows >= 1 && rows <= 4) {
        h = layout()->contentsMargins().top() + header_->sizeHint().height();
        for (int r = 1; r <= rows; ++r)
            h += rows_[std::size_t(r - 1)]->sizeHint().height();
        h += 10;
    }
    // The width moves in steps of 8, 12 or 16 columns, so 10 channels get the width for 12.
    int edgeChannel = 0;
    if (channels >= 1 && channels <= 8)
        edgeChannel = 8;
    else if (channels >= 9 && channels <= 12)
        edgeChannel = 12;
    else if (channels >= 13 && channels <= 16)
        edgeChannel = 16;
    // For column 8 the right edge is 5 + 24 + 4 + 7 * 18 + 14 = 173, and the 15 added below makes
    // the window 188 wide. The 24 and the 4s repeat the label width and spacing set in the
    // constructor and must change with them.
    if (edgeChannel) {
        TSwitcherLed* edge = led(1, edgeChannel);
        // The LED's right edge as it stands in its row (hidden LEDs keep their layout place).
        const int x =
            layout()->contentsMargins().left() + 24 + 4 + (edgeChannel - 1) * (ledSize + 4) + edge->width();
        w = x + 15;
    }
    setFixedSize(w, h);
}

void TfrmSwitcherStatus::pSetRowStatus(int row, const QStringList& states) {
    if (row < 1 || row > 4)
        return;
    // A list shorter than 16 leaves the remaining LEDs as they were, and items past the sixteenth
    // are ignored.
    for (int i = 0; i < states.size() && i < 16; ++i)
        led(row, i + 1)->setLit(states[i] == QStringLiteral("1"));
}

QString TfrmSwitcherStatus::statusRequest() const {
    // Works on a copy, so the template in Commands keeps its placeholder for the next request.
    QString request = Commands.statusRequest;
    return request.replace(QStringLiteral("%s"), QStringLiteral("0"));
}

void TfrmSwitcherStatus::ledClicked(int ledId) {
    if (ToggleAction->isChecked())
        pSetChannel(ledId);
}

// The new state is the opposite of what the LED shows, so it rests on the last report. The LED is
// not changed here; that waits for the next pSetRowStatus.
void TfrmSwitcherStatus::pSetChannel(int ledId) {
    if (!SendText) {
        warn(QStringLiteral("There is no COM thread, update aborted."));
        return;
    }
    const int channel = ledId % 100, row = ledId / 100;
    TSwitcherLed* target = led(row, channel);
    if (!target)
        return;
    const bool on = !target->lit();
    const QString channelText =
        plainChannelNumbers(Model) ? QString::number(channel) : QString::asprintf("%2.2d", channel);
    // Id 205 is row 2, channel 5: the prefix, then "05" (or "5" for models 3 and 4), then the
    // second code of the chosen array. The index is in range because led() has already rejected
    // other rows.
    QString command =
        Commands.prefix + channelText + (on ? Commands.onCodes : Commands.offCodes)[std::size_t(row - 1)];
    // Asking in the same text lets the switcher's report bring the LEDs into line with the change.
    if (!plainChannelNumbers(Model))
        command += statusRequest();
    pLogStatusMsg((on ? QStringLiteral("Channel ON: User manually set switcher channel ")
                      : QStringLiteral("Channel OFF: User manually set switcher channel ")) +
                  channelText + " on row " + QString::number(row) + ".");
    SendText(command);
}

void TfrmSwitcherStatus::pRefreshChannelStatus() {
    if (!SendText) {
        warn(QStringLiteral("There is no COM thread, refresh aborted."));
        return;
    }
    if (!answersStatusRequest(Model)) {
        platform::TimedMessageDlg(QStringLiteral("Switcher does not support channel status updates."),
                                  platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrNone,
                                  this, 0);
        return;
    }
    pLogStatusMsg(QStringLiteral("Channel Status Refresh: Switcher channel status refreshed by user."));
    SendText(statusRequest());
}

// An owner's move of the hidden window wins and is copied to Top and Left; otherwise those two
// decide. WA_Moved alone cannot tell, as it stays set after the move() below, hence the comparison
// with hiddenAt_.
void TfrmSwitcherStatus::showEvent(QShowEvent* event) {
    if (testAttribute(Qt::WA_Moved) && pos() != hiddenAt_) {
        // Placed by the owner while hidden (the dialog's own centring does not count).
        Top = y();
        Left = x();
    } else {
        // Comes before the base handler, because an explicit move keeps QDialog from centring the
        // window.
        move(Left, Top);
    }
    QDialog::showEvent(event);
}

// hiddenAt_ holds the same place as Top and Left but separately, so those two can be changed while
// the window is hidden without it looking like a move.
void TfrmSwitcherStatus::hideEvent(QHideEvent* event) {
    Top = y();
    Left = x();
    hiddenAt_ = pos();
    QDialog::hideEvent(event);
}

} // namespace admin
