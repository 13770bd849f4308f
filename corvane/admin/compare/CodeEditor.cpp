/*
 * Keeps a list of text lines and shows it as a scrollable, selectable view that the user cannot
 * edit. A change to the list calls back into the widget, which then works out the scroll range,
 * the gutter and the caret line again. The caret is a column and line in characters, while the
 * other end of the selection is one offset into the whole text; offsetOf and pointOfOffset convert
 * between the two. Keys and the mouse work out a target point and mostly pass it to moveCaret.
 * Painting reads this state and changes none of it.
 */
#include "corvane/admin/compare/CodeEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <stdexcept>

namespace compare {

namespace {

// textLeft() in the header adds its own literal 4, so the two values have to change together.
constexpr int textMargin = 4; // between the gutter and the text, and above the first line
constexpr int tabWidth = 4;
// The floor for the horizontal scroll range, equal to the starting value of longestLine_ in the
// header.
constexpr int minLongestLine = 60;
const QColor focusGutter(0xEE, 0xEE, 0xAA);
const QColor plainGutter(0xD0, 0xD0, 0xD0);
const QColor silver(0xC0, 0xC0, 0xC0);
const QColor grey(0x80, 0x80, 0x80);

// Everything above the space character counts, punctuation included, so Ctrl+Left and Ctrl+Right
// stop only at blanks. A double click uses the narrower test below.
bool isWordChar(QChar c) {
    return c.unicode() > 32;
}

// An underscore or an accented letter fails this test and so ends a double-click selection.
bool isAlnumAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// A tab becomes four spaces wherever it stands, with no tab stops: in "a<tab>b" the b lands at
// visual column 5. visualColumn and pointAt count tabs the same way, or the caret and selection
// would drift from the drawn text.
QString expandTabs(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\t'))
            out += QString(tabWidth, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}

} // namespace

// Gives 3 for 999 and 4 for 1000; a negative number gives 1.
int digitsOf(int n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// ---- TLines ----

int TLines::Add(const QString& text) {
    Line line{text, {}};
    line.obj.length = std::int32_t(text.size());
    // The line takes the background of the moment; setColor later recolours the lines that still
    // carry it.
    line.obj.colour = owner_->Color();
    if (!lines_.empty()) {
        const TLineObj& last = lines_.back().obj;
        // The 2 stands for the carriage return and line feed that Text() puts between lines. "abc"
        // and "de" start at 0 and 5, and a third line at 9.
        line.obj.offset = last.offset + last.length + 2;
    }
    lines_.push_back(std::move(line));
    // Outside BeginUpdate this rescans the whole list for each added line, so long fills belong
    // between BeginUpdate and EndUpdate.
    owner_->linesChanged();
    return Count() - 1;
}

void TLines::Insert(int index, const QString& text) {
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw std::out_of_range("TLines.Insert - index out of bounds.");
    Line line{text, {}};
    line.obj.length = std::int32_t(text.size());
    line.obj.colour = owner_->Color();
    lines_.insert(lines_.begin() + index, std::move(line));
    // The new line has no offset yet, and the lines after it have moved by its length plus 2.
    renumberFrom(index);
    owner_->linesChanged();
}

void TLines::Put(int index, const QString& text) {
    // A bad index throws std::out_of_range from at(). The line keeps its colour and number; only
    // text, length and offsets change.
    Line& line = lines_.at(std::size_t(index));
    line.text = text;
    line.obj.length = std::int32_t(text.size());
    renumberFrom(index);
    owner_->linesChanged();
}

void TLines::Delete(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TLines.Delete - index out of bounds.");
    lines_.erase(lines_.begin() + index);
    // After the erase, index names the line that followed; if the last line was deleted, the loop
    // has nothing to do.
    renumberFrom(index);
    owner_->linesChanged();
}

void TLines::Clear() {
    lines_.clear();
    // Goes through linesCleared because linesChanged alone lets the longest line grow but never
    // shrink.
    owner_->linesCleared();
}

int TLines::AddObject(const QString&, TLineObj*) {
    throw std::logic_error("TLines.AddObject - invalid method");
}

void TLines::InsertObject(int, const QString&, TLineObj*) {
    throw std::logic_error("TLines.InsertObject - invalid method");
}

TLineObj& TLines::GetLineObj(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TLines.GetLineObj() - index out of bounds.");
    return lines_[std::size_t(index)].obj;
}

const TLineObj& TLines::GetLineObj(int index) const {
    // Borrows the bounds check of the other overload, which itself modifies nothing.
    return const_cast<TLines*>(this)->GetLineObj(index);
}

// Separators stand between lines and not after the last one, so a line's offset is its index in
// this string.
QString TLines::Text() const {
    QString text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += lines_[i].text;
    }
    return text;
}

void TLines::BeginUpdate() {
    owner_->BeginUpdate();
}
void TLines::EndUpdate() {
    owner_->EndUpdate();
}

// Works out each offset from the line before, so the offsets ahead of index must already be right.
// An index past the end changes nothing.
void TLines::renumberFrom(int index) {
    for (std::size_t i = std::size_t(std::max(index, 0)); i < lines_.size(); ++i) {
        if (i == 0) {
            lines_[i].obj.offset = 0;
        } else {
            const TLineObj& prev = lines_[i - 1].obj;
            lines_[i].obj.offset = prev.offset + prev.length + 2;
        }
    }
}

// ---- TCodeEdit ----

TCodeEdit::TCodeEdit(QWidget* owner) : QAbstractScrollArea(owner), lines_(this) {
    color_ = palette().color(QPalette::Base);
    QFont f(QStringLiteral("Courier New"), 10);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // With both bars always shown, the viewport size does not depend on the text, so the scroll
    // ranges computed from it stay valid.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt no longer erases the background, so paintEvent has to fill the whole viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt emits actionTriggered after it has moved the slider position but before the value
    // follows, which lets the handlers put a corrected position back.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { verticalAction(a); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int a) { horizontalAction(a); });
    // Sets the first metrics even if setFont above raised no FontChange event.
    updateMetrics();
}

TCodeEdit::~TCodeEdit() = default;

// Lines with a colour of their own keep it. A line whose colour merely equals the old background
// cannot be told apart and changes too.
void TCodeEdit::setColor(const QColor& color) {
    const QColor old = color_;
    color_ = color;
    for (int i = 0; i < lines_.Count(); ++i) {
        TLineObj& obj = lines_.GetLineObj(i);
        if (obj.colour == old)
            obj.colour = color;
    }
    viewport()->update();
}

void TCodeEdit::setEditFont(const QFont& f) {
    // The new metrics come through the FontChange event in changeEvent.
    setFont(f);
}

void TCodeEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateMetrics();
    QAbstractScrollArea::changeEvent(event);
}

void TCodeEdit::setAutoLineNum(bool value) {
    autoLineNum_ = value;
    // Switching the numbers off leaves the gutter at its last width until setGutterWidth is
    // called.
    updateGutter();
    viewport()->update();
}

void TCodeEdit::setGutterWidth(int width) {
    // While automatic numbers are on, the next updateGutter replaces this width. At 0, paintEvent
    // leaves out the margin contents.
    gutterWidth_ = std::max(width, 0);
    updateScrollBars();
    viewport()->update();
}

void TCodeEdit::updateMetrics() {
    const QFontMetrics fm(font());
    // Both sizes are divisors in the layout code, hence the floor of 1.
    charWidth_ = std::max(1, fm.averageCharWidth());
    lineHeight_ = std::max(1, fm.lineSpacing());
    // The gutter goes first, because the horizontal range depends on the width it leaves for text.
    updateGutter();
    updateScrollBars();
    viewport()->update();
}

// Room for the largest line number plus one spare character: 250 lines at a character width of 8
// give (3 + 1) * 8 = 32 pixels.
void TCodeEdit::updateGutter() {
    if (autoLineNum_)
        gutterWidth_ = (digitsOf(lines_.Count()) + 1) * charWidth_;
}

void TCodeEdit::BeginUpdate() {
    ++updateDepth_;
}

// Calls nest, and the outermost one does the postponed refresh. A call without a matching
// BeginUpdate is ignored.
void TCodeEdit::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        linesChanged();
}

void TCodeEdit::linesChanged() {
    if (updateDepth_ > 0)
        return;
    // The longest line is kept as a running maximum, so shortening or deleting lines does not
    // narrow the horizontal range; linesCleared resets it.
    for (int i = 0; i < lines_.Count(); ++i)
        longestLine_ = std::max(longestLine_, int(lines_.GetLineObj(i).length));
    // Halves the count until it is at most 32766, which keeps the bar's range small. 100000 lines
    // give 50000, then 25000, so the shift is 2 and one bar unit stands for 4 lines.
    scrollShift_ = 0;
    while ((lines_.Count() >> scrollShift_) > 32766)
        ++scrollShift_;
    updateGutter();
    updateScrollBars();
    // Only the line is brought back into range here; offsetOf clamps the column when it is read.
    caret_.setY(clampLine(caret_.y()));
    viewport()->update();
}

// The fields are reset before linesChanged because the scroll bars are laid out from them. Inside
// BeginUpdate the reset still happens at once and only the refresh waits.
void TCodeEdit::linesCleared() {
    caret_ = QPoint(0, 0);
    anchor_ = 0;
    topLine_ = 0;
    leftColumn_ = 0;
    rememberedColumn_ = 0;
    longestLine_ = minLongestLine;
    linesChanged();
}

// The distance from the top line to the last line that fits whole, not the number of lines. A
// height of 324 with lines of 16 holds 20 lines and gives 19. It is negative in a very small
// viewport, so code that steps or scrolls by it applies a floor.
int TCodeEdit::VisibleLines() const {
    return (viewport()->height() - textMargin) / lineHeight_ - 1;
}

int TCodeEdit::VisibleColumns() const {
    return (viewport()->width() - gutterWidth_ - textMargin) / charWidth_ - 1;
}

int TCodeEdit::maxTopLine() const {
    // Lets the text scroll a little past its end: 100 lines with VisibleLines() at 19 give 82,
    // which leaves two blank rows under the last line.
    return std::max(0, lines_.Count() - VisibleLines() + 1);
}

int TCodeEdit::maxLeftColumn() const {
    // A longest line of 60 with VisibleColumns() at 49 gives 14, leaving four blank columns after
    // its end.
    return std::max(0, longestLine_ - VisibleColumns() + 3);
}

void TCodeEdit::updateScrollBars() {
    const int fit = std::max(1, (viewport()->height() - textMargin) / lineHeight_);
    {
        QScrollBar* bar = verticalScrollBar();
        // topLine_ and leftColumn_ hold the true position and the bars only mirror it, so their
        // signals are held back while they are set.
        const QSignalBlocker block(bar);
        bar->setRange(0, maxTopLine() >> scrollShift_);
        bar->setPageStep(std::max(1, fit >> scrollShift_));
        bar->setValue(topLine_ >> scrollShift_);
    }
    {
        QScrollBar* bar = horizontalScrollBar();
        const QSignalBlocker block(bar);
        bar->setRange(0, maxLeftColumn());
        bar->setPageStep(std::max(1, VisibleColumns()));
        bar->setValue(leftColumn_);
    }
}

void TCodeEdit::setTopLine(int line) {
    line = std::clamp(line, 0, maxTopLine());
    // OnScroll fires only on a real move, so a handler that sets the same line again ends here.
    if (line == topLine_)
        return;
    topLine_ = line;
    // The position and the bars are up to date before OnScroll runs, so a handler reads the new
    // state.
    updateScrollBars();
    if (OnScroll)
        OnScroll(this);
    viewport()->update();
}

void TCodeEdit::setLeftColumn(int column) {
    column = std::max(0, std::min(column, maxLeftColumn()));
    if (column == leftColumn_)
        return;
    leftColumn_ = column;
    updateScrollBars();
    if (OnScroll)
        OnScroll(this);
    viewport()->update();
}

void TCodeEdit::verticalAction(int action) {
    QScrollBar* bar = verticalScrollBar();
    const int fit = std::max(1, (viewport()->height() - textMargin) / lineHeight_);
    // Starts from topLine_ and not from the bar, so that one step moves one line even when a bar
    // unit stands for several.
    int top = topLine_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ++top;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        --top;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        top += fit;
        break;
    case QAbstractSlider::SliderPageStepSub:
        top -= fit;
        break;
    case QAbstractSlider::SliderMove:
        top = bar->sliderPosition() << scrollShift_;
        break;
    default:
        break;
    }
    setTopLine(top);
    bar->setSliderPosition(topLine_ >> scrollShift_);
}

void TCodeEdit::horizontalAction(int action) {
    QScrollBar* bar = horizontalScrollBar();
    // As in verticalAction, but a bar unit is one column here, so nothing is shifted.
    int left = leftColumn_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ++left;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        --left;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        left += std::max(1, VisibleColumns());
        break;
    case QAbstractSlider::SliderPageStepSub:
        left -= std::max(1, VisibleColumns());
        break;
    case QAbstractSlider::SliderMove:
        left = bar->sliderPosition();
        break;
    default:
        break;
    }
    setLeftColumn(left);
    bar->setSliderPosition(leftColumn_);
}

void TCodeEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Gives 0 for an empty list too, so callers check Count() before reading that line.
int TCodeEdit::clampLine(int line) const {
    return std::clamp(line, 0, std::max(0, lines_.Count() - 1));
}

// A line that does not exist has length 0; Ctrl+End in an empty list relies on this when it asks
// for line -1.
int TCodeEdit::lineLength(int line) const {
    return line >= 0 && line < lines_.Count() ? int(lines_.GetLineObj(line).length) : 0;
}

int TCodeEdit::offsetOf(const QPoint& point) const {
    if (lines_.Count() == 0)
        return 0;
    const int line = clampLine(point.y());
    return lines_.GetLineObj(line).offset + std::clamp(point.x(), 0, lineLength(line));
}

QPoint TCodeEdit::pointOfOffset(int offset) const {
    int lo = 0, hi = lines_.Count() - 1;
    if (hi < 0)
        return {0, 0};
    while (lo < hi) {
        // Rounding up makes lo = mid advance when only two lines are left; rounding down would
        // loop forever.
        const int mid = (lo + hi + 1) / 2;
        if (lines_.GetLineObj(mid).offset <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {std::clamp(offset - lines_.GetLineObj(lo).offset, 0, lineLength(lo)), lo};
}

// Turns a character column into a column on screen: in "a<tab>b", column 2 becomes 5.
int TCodeEdit::visualColumn(int line, int column) const {
    if (line < 0 || line >= lines_.Count())
        return column;
    const QString& text = lines_.Strings(line);
    int visual = 0;
    for (int i = 0; i < column && i < text.size(); ++i)
        visual += text[i] == QLatin1Char('\t') ? tabWidth : 1;
    return visual;
}

QPoint TCodeEdit::pointAt(const QPoint& pos) const {
    const int line = clampLine(topLine_ + std::max(0, pos.y() - textMargin) / lineHeight_);
    // Half a character is added so that the nearest gap between characters wins: at a width of 8,
    // 5 pixels into the text already mean column 1.
    const int visual = std::max(0, (pos.x() - textLeft() + charWidth_ / 2) / charWidth_ + leftColumn_);
    if (lines_.Count() == 0)
        return {0, 0};
    const QString& text = lines_.Strings(line);
    int at = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int width = text[i] == QLatin1Char('\t') ? tabWidth : 1;
        if (visual <= at)
            return {i, line};
        // Only a tab gets here with a position inside it. At visual column 1 of a leading tab the
        // point goes before it, from 2 on after it.
        if (visual < at + width)
            return {(visual - at) * 2 < width ? i : i + 1, line};
        at += width;
    }
    return {int(text.size()), line};
}

void TCodeEdit::moveCaret(const QPoint& point, bool extend, bool keepColumn) {
    const int line = clampLine(point.y());
    // Clamping here lets callers pass a point outside the text.
    caret_ = QPoint(std::clamp(point.x(), 0, lineLength(line)), lines_.Count() == 0 ? 0 : line);
    // Runs after caret_ is set, so both ends meet and the selection is empty.
    if (!extend)
        anchor_ = caretOffset();
    // Vertical moves keep the old column, so going from column 30 through a line of 5 characters
    // comes back to column 30.
    if (!keepColumn)
        rememberedColumn_ = caret_.x();
    notifyCaret();
    viewport()->update();
}

void TCodeEdit::notifyCaret() {
    if (caret_ == notifiedCaret_)
        return;
    // Stored before the call, so a handler that sets the same caret again does not cause a second
    // notice.
    notifiedCaret_ = caret_;
    if (OnCaretPtChange)
        OnCaretPtChange(this);
}

void TCodeEdit::setCaretPt(const QPoint& point) {
    moveCaret(point, false);
    ScrollCaretIntoView();
}

void TCodeEdit::ScrollCaretIntoView() {
    const int visibleColumns = std::max(0, VisibleColumns());
    if (caret_.x() < leftColumn_)
        setLeftColumn(caret_.x());
    else if (caret_.x() > leftColumn_ + visibleColumns)
        setLeftColumn(caret_.x() - visibleColumns);
    const int visibleLines = std::max(0, VisibleLines());
    if (caret_.y() < topLine_)
        setTopLine(caret_.y());
    else if (caret_.y() > topLine_ + visibleLines)
        setTopLine(caret_.y() - visibleLines);
}

void TCodeEdit::SelectChars(int count) {
    anchor_ = caretOffset();
    const QPoint end = pointOfOffset(anchor_ + std::max(count, 0));
    caret_ = end;
    rememberedColumn_ = caret_.x();
    notifyCaret();
    viewport()->update();
}

QString TCodeEdit::SelectedText() const {
    // The caret may lie before or after the anchor, so the ends are put in order first.
    const int from = std::min(anchor_, caretOffset()), to = std::max(anchor_, caretOffset());
    if (from == to || lines_.Count() == 0)
        return {};
    const QPoint a = pointOfOffset(from), b = pointOfOffset(to);
    if (a.y() == b.y())
        return lines_.Strings(a.y()).mid(a.x(), b.x() - a.x());
    QString text = lines_.Strings(a.y()).mid(a.x());
    for (int line = a.y() + 1; line < b.y(); ++line)
        text += QStringLiteral("\r\n") + lines_.Strings(line);
    text += QStringLiteral("\r\n") + lines_.Strings(b.y()).left(b.x());
    return text;
}

void TCodeEdit::CopyToClipboard() const {
    // With nothing selected the clipboard keeps what it has.
    if (hasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void TCodeEdit::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int count = lines_.Count();
    const int line = caret_.y();
    const int column = caret_.x();
    QPoint target = caret_;
    bool keepColumn = false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A page is one line less than fits, or at least one line.
        const int step =
            (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) ? 1 : std::max(1, VisibleLines());
        const int dir = (event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp) ? -1 : 1;
        const int to = clampLine(line + dir * step);
        target = QPoint(std::min(rememberedColumn_, lineLength(to)), to);
        keepColumn = true;
        break;
    }
    case Qt::Key_Home:
        target = ctrl ? QPoint(0, 0) : QPoint(0, line);
        break;
    case Qt::Key_End:
        // In an empty list this gives (0, 0), because lineLength(-1) is 0.
        target =
            ctrl ? QPoint(lineLength(count - 1), std::max(0, count - 1)) : QPoint(lineLength(line), line);
        break;
    case Qt::Key_Left:
        if (ctrl) {
            int l = line, c = column;
            // Continues from the end of the previous line. Then blanks and the word before them
            // are skipped: in "foo bar", column 7 goes to 4, and 4 goes to 0.
            if (c == 0 && l > 0) {
                --l;
                c = lineLength(l);
            }
            // The conditional yields a temporary, which the reference keeps alive to the end of
            // the block.
            const QString& text = count ? lines_.Strings(l) : QString();
            while (c > 0 && !isWordChar(text[c - 1]))
                --c;
            while (c > 0 && isWordChar(text[c - 1]))
                --c;
            target = QPoint(c, l);
        } else if (column > 0) {
            target = QPoint(column - 1, line);
        } else if (line > 0) {
            target = QPoint(lineLength(line - 1), line - 1);
        }
        break;
    case Qt::Key_Right:
        if (ctrl) {
            int l = line, c = column;
            const QString* text = count ? &lines_.Strings(l) : nullptr;
            if (text) {
                // Passes the rest of the word and the blanks after it, so "foo bar" goes from 0 to
                // 4. On reaching the line's end it moves to the first non-blank of the next line;
                // on the last line it stays at the end.
                while (c < text->size() && isWordChar((*text)[c]))
                    ++c;
                while (c < text->size() && !isWordChar((*text)[c]))
                    ++c;
                if (c >= text->size() && l + 1 < count) {
                    ++l;
                    c = 0;
                    text = &lines_.Strings(l);
                    while (c < text->size() && !isWordChar((*text)[c]))
                        ++c;
                }
            }
            target = QPoint(c, l);
        } else if (column < lineLength(line)) {
            target = QPoint(column + 1, line);
        } else if (line + 1 < count) {
            target = QPoint(0, line + 1);
        }
        break;
    case Qt::Key_A:
        if (ctrl && count > 0) {
            anchor_ = 0;
            caret_ = QPoint(lineLength(count - 1), count - 1);
            rememberedColumn_ = caret_.x();
            notifyCaret();
            ScrollCaretIntoView();
            viewport()->update();
        }
        return;
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_Insert:
        // Ctrl+X copies just as Ctrl+C does and removes nothing.
        if (ctrl)
            CopyToClipboard();
        return;
    default:
        // A read-only view: typing, pasting and deleting change nothing.
        return;
    }
    moveCaret(target, shift, keepColumn);
    ScrollCaretIntoView();
}

void TCodeEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // A press in the gutter takes the focus but leaves the caret and selection alone.
    if (event->position().x() < gutterWidth_)
        return;
    const QPoint point = pointAt(event->position().toPoint());
    const int offset = offsetOf(point);
    const int from = std::min(anchor_, caretOffset()), to = std::max(anchor_, caretOffset());
    // A press inside the selection must not clear it, so the caret move waits for the release. The
    // position just after the last selected character counts as outside.
    if (from != to && offset >= from && offset < to) {
        dragging_ = true;
        return;
    }
    moveCaret(point, false);
    selecting_ = true;
}

void TCodeEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lines_.Count() == 0)
        return;
    const QPoint point = pointAt(event->position().toPoint());
    const QString& text = lines_.Strings(point.y());
    int start = std::min(point.x(), int(text.size())), end = start;
    while (start > 0 && isAlnumAscii(text[start - 1]))
        --start;
    while (end < text.size() && isAlnumAscii(text[end]))
        ++end;
    // The first call sets the anchor at the word's start and the second extends to its end. Off a
    // word both points are equal, and only the caret moves.
    moveCaret(QPoint(start, point.y()), false);
    moveCaret(QPoint(end, point.y()), true);
    // Moving the mouse with the button still down then leaves the word selected.
    selecting_ = false;
}

void TCodeEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::LeftButton || !selecting_)
        return;
    const QPoint pos = event->position().toPoint();
    // Near an edge each move event scrolls by one line or column; with no timer behind it,
    // scrolling stops when the mouse does.
    if (pos.y() < lineHeight_)
        setTopLine(topLine_ - 1);
    else if (pos.y() > viewport()->height() - lineHeight_)
        setTopLine(topLine_ + 1);
    if (pos.x() < textLeft() + charWidth_)
        setLeftColumn(leftColumn_ - 1);
    else if (pos.x() > viewport()->width() - charWidth_)
        setLeftColumn(leftColumn_ + 1);
    // Comes after the scrolling, since pointAt depends on the new top line and left column.
    moveCaret(pointAt(pos), true);
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (dragging_) {
        // The text cannot move in a read-only view: the caret stays where it would have gone in.
        moveCaret(pointAt(event->position().toPoint()), false);
        dragging_ = false;
    }
    selecting_ = false;
}

void TCodeEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (OnEnter)
        OnEnter(this);
    // The gutter colour, the selection colour and the caret depend on the focus.
    viewport()->update();
}

void TCodeEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (OnExit)
        OnExit(this);
    viewport()->update();
}

void TCodeEdit::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setFont(font());
    const QFontMetrics fm(font());
    const int width = viewport()->width(), height = viewport()->height();
    const bool focused = hasFocus();
    const QColor gutter = focused ? focusGutter : plainGutter;

    p.fillRect(QRect(gutterWidth_, 0, width - gutterWidth_, height), color_);
    p.fillRect(QRect(0, 0, gutterWidth_, height), gutter);
    p.setPen(grey);
    p.drawLine(gutterWidth_ - 1, 0, gutterWidth_ - 1, height);
    p.setPen(silver);
    p.drawLine(gutterWidth_ - 2, 0, gutterWidth_ - 2, height);

    // The strip above the first line takes the colour of the line just scrolled off, so a coloured
    // block runs on to the top edge.
    const QColor above =
        topLine_ > 0 && topLine_ - 1 < lines_.Count() ? lines_.GetLineObj(topLine_ - 1).colour : color_;
    p.fillRect(QRect(gutterWidth_, 0, width - gutterWidth_, textMargin), above);

    const int selFrom = std::min(anchor_, caretOffset()), selTo = std::max(anchor_, caretOffset());
    const QColor highlight = focused ? palette().color(QPalette::Highlight) : silver;
    const QColor highlightText = palette().color(QPalette::HighlightedText);
    const QColor textColour = palette().color(QPalette::Text);
    // One more than fits whole, to draw the cut-off line at the bottom.
    const int fit = (height - textMargin) / lineHeight_ + 1;
    // Falls left of the gutter once the view is scrolled sideways; the clip rectangle below keeps
    // the text out of the margin.
    const int x0 = textLeft() - leftColumn_ * charWidth_;
    for (int i = 0; i < fit && topLine_ + i < lines_.Count(); ++i) {
        const int index = topLine_ + i;
        const TLineObj& obj = lines_.GetLineObj(index);
        const int y = textMargin + i * lineHeight_;
        if (gutterWidth_ > 0) {
            if (autoLineNum_) {
                p.setPen(textColour);
                p.drawText(QRect(0, y, gutterWidth_ - 4, lineHeight_), Qt::AlignRight | Qt::AlignVCenter,
                           QString::number(index + 1));
            } else if (OnPaintLeftMargin) {
                // The handler may change the painter, so its state is saved and restored around
                // the call.
                p.save();
                p.setBrush(gutter);
                p.setPen(textColour);
                OnPaintLeftMargin(this, p, QRect(0, y, gutterWidth_ - 3, lineHeight_), index + 1, obj.number);
                p.restore();
            }
        }
        p.save();
        p.setClipRect(QRect(gutterWidth_, y, width - gutterWidth_, lineHeight_));
        p.fillRect(QRect(gutterWidth_, y, width - gutterWidth_, lineHeight_), obj.colour);
        const QString& text = lines_.Strings(index);
        p.setPen(textColour);
        p.drawText(x0, y + fm.ascent(), expandTabs(text));
        // Cuts the selection down to this line. With "abc" and "de", a selection from 2 to 7
        // covers 2 to 3 on the first line and 0 to 2 on the second.
        const int from = std::clamp(selFrom - obj.offset, 0, int(obj.length));
        const int to = std::clamp(selTo - obj.offset, 0, int(obj.length));
        if (selFrom != selTo && from < to) {
            const int vx = visualColumn(index, from), vw = visualColumn(index, to) - vx;
            const QRect sel(x0 + vx * charWidth_, y, vw * charWidth_, lineHeight_);
            // Painted over the normal text, and the selected part is then drawn again on top. Its
            // position is columns times charWidth_, which relies on a fixed-pitch font.
            p.fillRect(sel, highlight);
            p.setPen(highlightText);
            p.drawText(sel.left(), y + fm.ascent(), expandTabs(text.mid(from, to - from)));
        }
        // readOnly_ decides only whether the caret is drawn; the key and mouse handlers do not
        // consult it.
        if (!readOnly_ && focused && index == caret_.y()) {
            const int cx = x0 + visualColumn(index, caret_.x()) * charWidth_;
            p.setPen(textColour);
            p.drawLine(cx, y, cx, y + lineHeight_ - 1);
        }
        p.restore();
    }
}

} // namespace compare
