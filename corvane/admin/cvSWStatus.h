#pragma once
// The switcher status window: a grid of LEDs, one per input channel of each output row of the
// studio's audio switcher, lit where the switcher reports the channel on. A click on an LED (with
// the toggle item checked) switches that channel; "Refresh Channel Status" asks the switcher for
// a fresh report. The main window feeds the reports back through pSetRowStatus.

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace admin {

// The commands of the switcher's model: the prefix, the ON and OFF codes of rows 1 to 4 and the
// status-request template ("%s" is filled with "0").
struct TSwitcherStatusCommands {
    QString prefix;
    std::array<QString, 4> onCodes;
    std::array<QString, 4> offCodes;
    QString statusRequest;
};

// One LED of the grid: lit or dark; a click is reported to the window.
class TSwitcherLed : public QWidget {
    Q_OBJECT
public:
    TSwitcherLed(int id, QWidget* parent);
    int id() const { return id_; }
    bool lit() const { return lit_; }
    void setLit(bool lit);

signals:
    void clicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int id_;
    bool lit_ = false;
};

class TfrmSwitcherStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSwitcherStatus(QWidget* owner = nullptr);

    // Set by the main window before showing.
    int Model = 0;
    TSwitcherStatusCommands Commands;
    // The switcher's serial link (its SendText); empty when there is none.
    std::function<void(const QString& text)> SendText;
    // The program's event-log writer; empty when there is none.
    std::function<void(const QString& line)> LogWriter;
    // Where the window shows; an owner that moves the hidden window sets them so.
    int Top = 0;
    int Left = 0;

    void pSetLayout(int channels, int rows);
    void pSizeToLayout(int channels, int rows);
    // Item i is channel i + 1: lit exactly when it is "1".
    void pSetRowStatus(int row, const QStringList& states);
    // Switches the LED's channel to the opposite of its present state.
    void pSetChannel(int ledId);
    void pRefreshChannelStatus();
    void pLogStatusMsg(const QString& text);

    // A click on an LED: switches only while the toggle item is checked.
    void ledClicked(int ledId);

    TSwitcherLed* led(int row, int channel) const;
    QWidget* rowPanel(int row) const { return rows_[std::size_t(row - 1)]; }
    QLabel* channelLabel(int channel) const { return channelLabels_[std::size_t(channel - 1)]; }

    QMenu* Popup;
    QAction* RefreshAction;
    QAction* ToggleAction;
    QAction* CloseAction;

    // Models that answer a status request.
    static bool answersStatusRequest(int model);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString statusRequest() const;
    void warn(const QString& text);

    // Where the window stood when it was last hidden (made: where it was made).
    QPoint hiddenAt_;
    QWidget* header_ = nullptr;
    std::array<QWidget*, 4> rows_{};
    std::array<std::array<TSwitcherLed*, 16>, 4> leds_{};
    std::array<QLabel*, 16> channelLabels_{};
};

} // namespace admin
