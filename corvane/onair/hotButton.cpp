/*
 * Keeps one hot button's content, look and stored section in step. readHotButton fills the public
 * fields and hands the colour texts to setColors, which rebuilds the style sheet; writeHotButton
 * stores the same fields or erases the section, with hbConfigured deciding which. Mouse, drag and
 * menu events do nothing to the button's content themselves: they go to the callbacks of the
 * owning window, and an unset callback is skipped. The free functions at the top and the end trim
 * text, ask before a change to cart play and read intro seconds.
 */
#include "corvane/onair/hotButton.h"

#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "platform/dialogservice.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>

namespace onair {

// Strips every character up to and including the space, so tabs and line ends go too, while a
// no-break space stays, which QString::trimmed would remove. Blanks inside the text are kept.
QString fTrimControls(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    // Stopping at b matters for a text of blanks alone: b has already reached the end, so the
    // length is 0 and the result is empty.
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

bool fConfirmCartPlay() {
    return platform::MessageDlg(QStringLiteral("This button is now programmed as a FUNCTION.\r\nAre you sure "
                                               "you want to make it a Cart Play?"),
                                platform::MsgDlgType::mtConfirmation,
                                platform::mbYes | platform::mbNo) == platform::mrYes;
}

namespace {} // namespace

TTarn_cxHotButton::TTarn_cxHotButton(int btnId, QWidget* parent)
    : QPushButton(kBlankCaption, parent), hbBtnID(btnId) {
    // Ids below 1000 are padded to three digits, so 7 becomes "B007"; page 1, row 1, column 3 has
    // the id 1203 and becomes "B1203".
    setObjectName(btnId < 1000 ? QStringLiteral("B%1").arg(btnId, 3, 10, QChar('0'))
                               : QStringLiteral("B%1").arg(btnId, 4, 10, QChar('0')));
    setMinimumSize(50, 25);
    setAcceptDrops(true);
    applyStyle();
}

void TTarn_cxHotButton::setColors(const QString& background, const QString& text) {
    bg_ = background;
    fg_ = text;
    applyStyle();
}

QColor TTarn_cxHotButton::backColor() const {
    // This grey is what the button shows if colorFromText leaves c as it is.
    QColor c(0xF0, 0xF0, 0xF0);
    settings::colorFromText(bg_, c);
    return c;
}

QColor TTarn_cxHotButton::textColor() const {
    QColor c(Qt::black);
    settings::colorFromText(fg_, c);
    return c;
}

// Must run after each change of bg_ or fg_, since the style sheet holds a copy of the colours as
// "#rrggbb" and does not follow the fields.
void TTarn_cxHotButton::applyStyle() {
    // The normal and the pressed slot hold the same colour.
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; } QPushButton:pressed { background: %1; }")
            .arg(backColor().name(), textColor().name()));
}

void TTarn_cxHotButton::mouseReleaseEvent(QMouseEvent* event) {
    // A right release ends here and does not reach QPushButton; other buttons must go on to the
    // base class, or clicked would not be emitted.
    if (event->button() == Qt::RightButton) {
        if (onConfigure)
            onConfigure(this, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void TTarn_cxHotButton::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag && acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Asks acceptsDrag again on each move, with the same answer rule as on entry; Qt delivers a drop
// only where the last of these events was accepted.
void TTarn_cxHotButton::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrag && acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTarn_cxHotButton::dropEvent(QDropEvent* event) {
    if (onDrop)
        onDrop(this, event->mimeData());
    event->acceptProposedAction();
}

void TTarn_cxHotButton::contextMenuEvent(QContextMenuEvent* event) {
    bool handled = true; // the context menu of a hot button never opens
    if (onContextPopup) {
        // With a handler the default turns round: unless it sets handled, the event is ignored and
        // Qt offers it to the parent widget.
        handled = false;
        onContextPopup(this, event->pos(), handled);
    }
    event->setAccepted(handled);
}

void readHotButton(const settings::TCustomIniFile& ini, const QString& section, TTarn_cxHotButton& b,
                   const THotButtonDefaults& d, QString* warning) {
    // The remaining reads run even without a section, so an unprogrammed button is reset to the
    // defaults and keeps nothing of its former content.
    b.hbConfigured = ini.SectionExists(section);
    b.setText(ini.ReadString(section, QStringLiteral("Caption"), kBlankCaption));
    b.hbCartNo = ini.ReadString(section, QStringLiteral("CartNo"), QString());
    b.hbFileName = ini.ReadString(section, QStringLiteral("FileName"), QString());
    b.hbIsFunction = ini.ReadBool(section, QStringLiteral("IsFunction"), false);
    int deck = ini.ReadInteger(section, QStringLiteral("PlayChannel"), d.deck);
    // Decks run from 0 to 2, so a stored 3 or -1 gives way to d.deck. That default is not checked
    // itself, so the caller must pass one in range. The warning text is touched in this case only.
    if (deck < 0 || deck >= DeckChoices) {
        if (warning)
            *warning = QStringLiteral("Button %1: PlayChannel %2 is not a deck, deck %3 used.")
                           .arg(b.hbBtnID)
                           .arg(deck)
                           .arg(d.deck);
        deck = d.deck;
    }
    b.hbPlayChannel = deck;
    b.hbActionType = ini.ReadInteger(section, QStringLiteral("ActionType"), 0);
    b.hbActionID = ini.ReadInteger(section, QStringLiteral("ActionID"), 0);
    b.setColors(ini.ReadString(section, QStringLiteral("BGColor"), d.background),
                ini.ReadString(section, QStringLiteral("FGColor"), d.text));
}

QString writeHotButton(settings::TCustomIniFile& ini, const QString& section, const TTarn_cxHotButton& b) {
    if (!b.hbConfigured) {
        ini.EraseSection(section);
        return QStringLiteral("Button %1 cleared.").arg(b.hbBtnID);
    }
    ini.WriteString(section, QStringLiteral("CartNo"), b.hbCartNo);
    ini.WriteBool(section, QStringLiteral("IsFunction"), b.hbIsFunction);
    ini.WriteString(section, QStringLiteral("Caption"), b.text());
    ini.WriteString(section, QStringLiteral("BGColor"), b.backColorText());
    ini.WriteString(section, QStringLiteral("FGColor"), b.textColorText());
    ini.WriteInteger(section, QStringLiteral("PlayChannel"), b.hbPlayChannel);
    ini.WriteInteger(section, QStringLiteral("ActionType"), b.hbActionType);
    ini.WriteInteger(section, QStringLiteral("ActionID"), b.hbActionID);
    if (!b.hbFileName.isEmpty())
        ini.WriteString(section, QStringLiteral("FileName"), b.hbFileName);
    return QStringLiteral("Button %1 updated. (%2)").arg(b.hbBtnID).arg(b.text());
}

// Takes "15" from "0:15.3", and "12" from " 12 sec", where the text is trimmed before its first
// two characters are cut. The second trim lets ":5 " read as 5.
int fGetIntroTime(const QString& text, const std::function<void(const QString&, int)>& log) {
    const qsizetype colon = text.indexOf(':');
    const QString part = fTrimControls(colon >= 0 ? text.mid(colon + 1, 2) : fTrimControls(text).left(2));
    if (log)
        log("fGetIntroTime : String value \"" + part + "\".", 3);
    // A colon at the very end leaves an empty part, which fails the conversion like letters do and
    // returns 0.
    bool ok = false;
    const int seconds = part.toInt(&ok);
    if (!ok) {
        if (log)
            log("fGetIntroTime : String \"" + part + "\" did not evaluate to a number.", 2);
        return 0;
    }
    return seconds;
}

} // namespace onair
