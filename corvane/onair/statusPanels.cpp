/*
 * Builds the numbered panels inside a given QStatusBar and watches that bar through an event
 * filter, so the bar itself needs no subclass. Each panel is a box with a picture label and a text
 * label; setters change the labels, and the filter uses panelAt to turn mouse positions into panel
 * numbers for clicks and hints. hovered_ carries the last panel under the mouse between events.
 * Panel 0 also holds the progress bar, which beginProgress and endProgress swap with its text.
 */
#include "corvane/onair/statusPanels.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolTip>

namespace onair {

namespace {

// An image outside the list, such as the -1 that clears a panel, gives a fully transparent pixmap
// and never indexes the colour table.
QPixmap imageOf(int image) {
    static const QColor colours[TStatusPanels::ImageCount] = {
        QColor(96, 96, 96),    QColor(0, 160, 0), QColor(208, 0, 0), QColor(0, 0, 0, 0),
        QColor(160, 160, 160), QColor(0, 192, 0), QColor(192, 0, 0), QColor(232, 200, 0)};
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    if (image < 0 || image >= TStatusPanels::ImageCount)
        return p;
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(colours[image]);
    // The pen would still draw an outline around a transparent fill, so image 3 stays blank only
    // because the ellipse is skipped.
    if (colours[image].alpha() > 0)
        painter.drawEllipse(1, 1, 10, 10);
    return p;
}

// The text label of these panels stays hidden but still holds the text that hintFor returns.
bool isPicturePanel(int panel) {
    return panel == 1 || (panel >= 4 && panel <= 6);
}

} // namespace

TStatusPanels::TStatusPanels(QStatusBar* bar) : QObject(bar), bar_(bar) {
    // Widths in pixels; the picture panels have no bevel.
    const int widths[PanelCount] = {0, 15, 120, 120, 18, 18, 18, 80, 1};
    bar->setToolTip(QString::fromLatin1(BarHint));
    bar->setMouseTracking(true);
    bar->setAcceptDrops(true);
    bar->installEventFilter(this);
    for (int i = 0; i < PanelCount; ++i) {
        Panel& p = panels_[size_t(i)];
        p.box = new QWidget(bar);
        p.box->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        auto* layout = new QHBoxLayout(p.box);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(3);
        p.picture = new QLabel(p.box);
        p.picture->setFixedSize(12, 12);
        p.picture->hide();
        p.text = new QLabel(p.box);
        // Without tracking, moves arrive only while a button is down. The children need it too:
        // they cover the bar, and the moves they ignore travel up to it.
        p.box->setMouseTracking(true);
        p.text->setMouseTracking(true);
        p.picture->setMouseTracking(true);
        if (isPicturePanel(i)) {
            layout->setContentsMargins(1, 0, 1, 0);
            p.text->hide();
        }
        layout->addWidget(p.picture);
        layout->addWidget(p.text, 1);
        if (i == 0) {
            progress_ = new QProgressBar(p.box);
            progress_->setObjectName(QStringLiteral("LogProgressBar"));
            progress_->setRange(0, 100);
            progress_->setTextVisible(false);
            progress_->hide();
            layout->addWidget(progress_, 1);
            // Panel 0 takes the stretch on the left; the others are permanent widgets, which the
            // bar keeps at its right end.
            bar->addWidget(p.box, 1);
        } else {
            // Picture panels and the filler are fixed; text panels may grow beyond their width, so
            // a long count is not cut off.
            if (isPicturePanel(i) || i == 8)
                p.box->setFixedWidth(widths[i]);
            else
                p.box->setMinimumWidth(widths[i]);
            bar->addPermanentWidget(p.box);
        }
        // The label is hidden, so this is the starting hint of panel 6.
        if (i == 6)
            p.text->setText(QStringLiteral("Host connection status"));
    }
}

void TStatusPanels::setText(int panel, const QString& text) {
    if (panel >= 0 && panel < PanelCount)
        panels_[size_t(panel)].text->setText(text);
}

// An image outside the list keeps the previous one, while -1 stores -1 and hides the picture
// label.
void TStatusPanels::setImage(int panel, int image) {
    if (panel < 0 || panel >= PanelCount || image < -1 || image >= ImageCount)
        return;
    Panel& p = panels_[size_t(panel)];
    p.image = image;
    p.picture->setPixmap(imageOf(image));
    p.picture->setVisible(image >= 0);
}

QString TStatusPanels::text(int panel) const {
    return panel >= 0 && panel < PanelCount ? panels_[size_t(panel)].text->text() : QString();
}

int TStatusPanels::image(int panel) const {
    return panel >= 0 && panel < PanelCount ? panels_[size_t(panel)].image : -1;
}

// Set on the box, so Qt shows it there and the tool tip event does not travel up to the bar's
// filter.
void TStatusPanels::setHint(int panel, const QString& hint) {
    if (panel >= 0 && panel < PanelCount)
        panels_[size_t(panel)].box->setToolTip(hint);
}

// The boxes are children of the bar, so their geometry is in the bar's coordinates. A position
// between two boxes gives -1.
int TStatusPanels::panelAt(const QPoint& barPos) const {
    for (int i = 0; i < PanelCount; ++i) {
        const QWidget* box = panels_[size_t(i)].box;
        if (box->isVisible() && box->geometry().contains(barPos))
            return i;
    }
    return -1;
}

// A picture panel with no text gives an empty hint, and the filter then hides the tool tip instead
// of showing the bar's.
QString TStatusPanels::hintFor(int panel, const QString& hint) const {
    if (isPicturePanel(panel))
        return text(panel);
    if (panel == 2)
        return QStringLiteral("Count of elements in the log");
    if (panel == 3)
        return QStringLiteral("Count of carts in the inventory");
    return hint;
}

// Both lit give "CAPS NUM"; neither gives an empty text, which clears the panel.
void TStatusPanels::setKeyboardState(bool caps, bool num) {
    QStringList parts;
    if (caps)
        parts << QStringLiteral("CAPS");
    if (num)
        parts << QStringLiteral("NUM");
    setText(7, parts.join(' '));
}

void TStatusPanels::readKeyboardLights(const QString& ledFolder, bool& caps, bool& num) {
    caps = num = false;
    const QDir dir(ledFolder);
    const auto lit = [&](const QString& pattern) {
        for (const QString& name :
             dir.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
            // One lit keyboard among several is enough. A file that cannot be opened or holds no
            // number counts as unlit.
            QFile f(dir.filePath(name) + QStringLiteral("/brightness"));
            if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0)
                return true;
        }
        return false;
    };
    caps = lit(QStringLiteral("*::capslock"));
    num = lit(QStringLiteral("*::numlock"));
}

void TStatusPanels::updateKeyboardState() {
    bool caps = false, num = false;
    readKeyboardLights(QStringLiteral("/sys/class/leds"), caps, num);
    setKeyboardState(caps, num);
}

// Returning true ends an event here; mouse moves, leaves and presses are only noted and still
// reach the bar.
bool TStatusPanels::eventFilter(QObject* watched, QEvent* event) {
    if (watched != bar_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        hovered_ = panelAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        hovered_ = -1;
        break;
    case QEvent::MouseButtonPress: {
        // Any mouse button counts, and the signal comes on press, not on release.
        const int panel = panelAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (panel >= 0)
            emit panelClicked(panel);
        break;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        // Worked out afresh from the event's own position, so the hint does not depend on an
        // earlier move. Returning true below keeps the bar from showing its own tool tip as well.
        hovered_ = panelAt(help->pos());
        const QString hint = hintFor(hovered_, bar_->toolTip());
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, bar_);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // The enter event must be accepted, or Qt sends no further move or leave events for this
        // drag.
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        emit dragOverBar(true);
        return true;
    case QEvent::DragLeave:
        emit dragOverBar(false);
        return true;
    case QEvent::Drop:
        // A drop on the bar does nothing.
        event->ignore();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TStatusPanels::beginProgress(int position, const QString& hint) {
    Panel& p = panels_[0];
    p.text->hide();
    progress_->setValue(position);
    progress_->setToolTip(hint);
    progress_->show();
    // Painted at once, because a load or save that keeps the event loop busy would otherwise leave
    // the bar unpainted.
    progress_->repaint();
}

// The range is 0 to 100, and QProgressBar ignores a value outside it: 150 leaves the bar where it
// was.
void TStatusPanels::setProgress(int position) {
    progress_->setValue(position);
    progress_->repaint();
}

// The new text is set before the label is shown, so the old text does not reappear.
void TStatusPanels::endProgress(int position, const QString& text) {
    Panel& p = panels_[0];
    progress_->setValue(position);
    progress_->hide();
    p.text->setText(text);
    p.text->show();
    p.box->repaint();
}

} // namespace onair
