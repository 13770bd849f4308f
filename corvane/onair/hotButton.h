#pragma once
// TTarn_cxHotButton: one hot button, on the wall or among the main window's quick buttons. It
// plays a cart on a deck, sends a named function to the engine, or starts an automation action;
// a click is handled by the window that owns it. A button's section (the wall's ".btn" file, the
// main settings file for the quick buttons) is read and written here for both.

#include <QColor>
#include <QPushButton>
#include <QString>

#include <functional>

class QMimeData;

namespace settings {
class TCustomIniFile;
}

namespace onair {

constexpr int DeckChoices = 3;
inline const QString kBlankCaption = QStringLiteral("<Blank>");
inline const QString kDefaultBtnBG = QStringLiteral("clBtnFace");
inline const QString kDefaultBtnFG = QStringLiteral("clWindowText");

class TTarn_cxHotButton : public QPushButton {
    Q_OBJECT
public:
    explicit TTarn_cxHotButton(int btnId, QWidget* parent = nullptr);

    QString hbCartNo;
    bool hbIsFunction = false;
    int hbPlayChannel = 0;
    int hbActionType = 0;
    int hbActionID = 0;
    int hbBtnID = 0;
    QString hbFileName;
    bool hbConfigured = false;

    // Colours as colour text of the settings files; the background fills both colour slots
    // (normal and pressed), the text colour is the font's.
    const QString& backColorText() const { return bg_; }
    const QString& textColorText() const { return fg_; }
    void setColors(const QString& background, const QString& text);
    QColor backColor() const;
    QColor textColor() const;

    // A right-button release (configure) and a drop of a log element or cart; a left click is
    // the ordinary clicked signal.
    std::function<void(TTarn_cxHotButton*, const QPoint& globalPos)> onConfigure;
    std::function<bool(const QMimeData*)> acceptsDrag;
    std::function<void(TTarn_cxHotButton*, const QMimeData*)> onDrop;
    // A request for the context menu (right button or menu key): the handler sets handled to
    // keep it from going on to the button's parents. Without a handler no menu opens either.
    std::function<void(TTarn_cxHotButton*, const QPoint& mousePos, bool& handled)> onContextPopup;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyStyle();
    QString bg_ = kDefaultBtnBG;
    QString fg_ = kDefaultBtnFG;
};

// Defaults of a button without (or with part of) its section.
struct THotButtonDefaults {
    QString background = kDefaultBtnBG;
    QString text = kDefaultBtnFG;
    int deck = 0;
};

// Reads the button from its section: programmed exactly when the section exists. A PlayChannel
// outside the decks takes the default deck, and the reason comes back in warning.
void readHotButton(const settings::TCustomIniFile& ini, const QString& section, TTarn_cxHotButton& button,
                   const THotButtonDefaults& defaults, QString* warning = nullptr);
// Writes a programmed button's keys in their order, or erases an unprogrammed one's section.
// Returns the event-log text: "Button <id> updated. (<caption>)" or "Button <id> cleared.".
QString writeHotButton(settings::TCustomIniFile& ini, const QString& section,
                       const TTarn_cxHotButton& button);

// The place of a wall button taken back from its id (1000·page + 100·(row+1) + column).
inline int hotButtonId(int page, int row, int column) {
    return 1000 * page + 100 * (row + 1) + column;
}
inline int hotButtonColumn(int id) {
    return (id % 1000) % 100;
}
inline int hotButtonRow(int id) {
    return (id % 1000) / 100 - 1;
}

// The text without blanks and control characters at both ends.
QString fTrimControls(const QString& text);
// Asked before a drop turns a function or action button into a cart play: true for Yes.
bool fConfirmCartPlay();

// Intro seconds of an intro text: the two characters after the first colon, else the first two;
// 0 (with a line) when they are no number.
int fGetIntroTime(const QString& text, const std::function<void(const QString&, int level)>& log = {});

} // namespace onair
