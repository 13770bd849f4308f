#pragma once
// The main window's status bar: nine numbered panels, each with a text and a picture from the
// status bar's image list. Panel 0 is the general message line (it takes the free width); the
// others are the indicators that the on-air control, the logs and the link set: 1 the log state,
// 2 the element count of the log, 3 the inventory count, 4 Play Through Directives, 5 tomorrow's
// log (or the log wrap in Emergency mode), 6 the engine link, 7 the Caps Lock and Num Lock state,
// 8 a filler. Panels 1 and 4-6 show only their picture; their text is their hint.
//
// The image list: 0 no log (grey), 1 log not modified (green), 2 log modified (red), 3 none,
// 4 neutral (grey), 5 normal (green), 6 off (red), 7 warning (yellow).
//
// The bar tells the window what happens over it: a click on a panel, a drag entering, moving over
// or leaving it; it keeps the panel last under the mouse for its hint.

#include <QObject>
#include <QString>

#include <array>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;
class QPoint;

namespace onair {

class TStatusPanels : public QObject {
    Q_OBJECT
public:
    static constexpr int PanelCount = 9;
    static constexpr int ImageCount = 8;
    // The bar's own hint, shown over the panels without a hint of their own.
    static constexpr const char* BarHint = "System status information";

    // Puts the panels into the status bar.
    explicit TStatusPanels(QStatusBar* bar);

    // Panels outside 0-8 and images outside the list are ignored (an image of -1 clears it).
    void setText(int panel, const QString& text);
    void setImage(int panel, int image);
    QString text(int panel) const;
    int image(int panel) const;
    // The panel's hint (tool tip).
    void setHint(int panel, const QString& hint);

    // The panel at a position of the bar; -1 over none.
    int panelAt(const QPoint& barPos) const;
    // The panel last under the mouse (-1: none).
    int hoveredPanel() const { return hovered_; }
    void setHoveredPanel(int panel) { hovered_ = panel; }
    // The hint for the bar while the panel is remembered: 1, 4, 5, 6 their own text, 2 and 3 what
    // they count; any other panel (or none) keeps the given hint.
    QString hintFor(int panel, const QString& hint) const;

    // Panel 7 from the Caps Lock and Num Lock lights: "CAPS" and "NUM" while they are lit.
    void setKeyboardState(bool caps, bool num);
    // Reads the lights from the LED class folder (the system's "/sys/class/leds"): true for a lit
    // "*::capslock" or "*::numlock"; both false where there are none.
    static void readKeyboardLights(const QString& ledFolder, bool& caps, bool& num);
    // Reads them from the system and shows them.
    void updateKeyboardState();
    QStatusBar* bar() const { return bar_; }

    // Panel 0 as the container of the progress bar of a log load or save: shown at the position
    // with its hint; moved; hidden again with panel 0 a text panel reading the text.
    void beginProgress(int position, const QString& hint);
    void setProgress(int position);
    void endProgress(int position, const QString& text);
    QProgressBar* progressBar() const { return progress_; }

signals:
    void panelClicked(int panel);
    // A drag entered or moves over the bar (true), or left it (false).
    void dragOverBar(bool over);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Panel {
        QWidget* box = nullptr;
        QLabel* picture = nullptr;
        QLabel* text = nullptr;
        int image = -1;
    };
    QStatusBar* bar_;
    std::array<Panel, PanelCount> panels_;
    int hovered_ = -1;
    QProgressBar* progress_ = nullptr;
};

} // namespace onair
