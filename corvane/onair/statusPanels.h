#pragma once
// The main window's status bar: nine numbered panels, each with a text and a picture from the
// status bar's image list. Panel 0 is the general message line (it takes the free width); the
// others are the indicators that the on-air control, the logs and the link set: 1 the log state,
// 2 the element count of the log, 3 the inventory count, 4 Play Through Directives, 5 tomorrow's
// log (or the log wrap in Emergency mode), 6 the engine link.
//
// The image list: 0 no log (grey), 1 log not modified (green), 2 log modified (red), 3 none,
// 4 neutral (grey), 5 normal (green), 6 off (red), 7 warning (yellow).

#include <QObject>
#include <QString>

#include <array>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace onair {

class TStatusPanels : public QObject {
    Q_OBJECT
public:
    static constexpr int PanelCount = 9;
    static constexpr int ImageCount = 8;

    // Puts the panels into the status bar.
    explicit TStatusPanels(QStatusBar* bar);

    // Panels outside 0-8 and images outside the list are ignored (an image of -1 clears it).
    void setText(int panel, const QString& text);
    void setImage(int panel, int image);
    QString text(int panel) const;
    int image(int panel) const;
    // The panel's hint (tool tip).
    void setHint(int panel, const QString& hint);

    // Panel 0 as the container of the progress bar of a log load or save: shown at the position
    // with its hint; moved; hidden again with panel 0 a text panel reading the text.
    void beginProgress(int position, const QString& hint);
    void setProgress(int position);
    void endProgress(int position, const QString& text);
    QProgressBar* progressBar() const { return progress_; }

private:
    struct Panel {
        QWidget* box = nullptr;
        QLabel* picture = nullptr;
        QLabel* text = nullptr;
        int image = -1;
    };
    std::array<Panel, PanelCount> panels_;
    QProgressBar* progress_ = nullptr;
};

} // namespace onair
