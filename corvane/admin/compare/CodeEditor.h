#pragma once
// The read-only line view of the comparison: a list of lines, each with its own background colour
// and a number for the left margin, painted with a gutter, scrolled by lines and columns, with a
// caret, a selection, keys, the mouse and the clipboard.

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace compare {

class TCodeEdit;

// The number of decimal digits of a line count (1 for 0), for gutter widths.
int digitsOf(int n);

struct TLineObj {
    std::int32_t length = 0;
    // Character offset of the line's first character in the whole text, each line end counting
    // two characters.
    std::int32_t offset = 0;
    QColor colour;
    std::int32_t number = 0; // handed to the left-margin painter
};

class TLines {
public:
    explicit TLines(TCodeEdit* owner) : owner_(owner) {}

    int Count() const { return int(lines_.size()); }
    const QString& Strings(int index) const { return lines_.at(std::size_t(index)).text; }
    int Add(const QString& text);
    void Insert(int index, const QString& text);
    void Put(int index, const QString& text);
    void Delete(int index);
    void Clear();
    // The list keeps its own line objects: these two always throw std::logic_error.
    int AddObject(const QString& text, TLineObj* object);
    void InsertObject(int index, const QString& text, TLineObj* object);
    // Throws std::out_of_range for a line that does not exist.
    TLineObj& GetLineObj(int index);
    const TLineObj& GetLineObj(int index) const;
    // The lines joined by carriage return and line feed.
    QString Text() const;
    void BeginUpdate();
    void EndUpdate();

private:
    struct Line {
        QString text;
        TLineObj obj;
    };
    void renumberFrom(int index);
    void changed();

    TCodeEdit* owner_;
    std::vector<Line> lines_;
};

class TCodeEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TCodeEdit(QWidget* owner = nullptr);
    ~TCodeEdit() override;

    TLines& Lines() { return lines_; }
    const TLines& Lines() const { return lines_; }

    QColor Color() const { return color_; }
    void setColor(const QColor& color);
    QFont Font() const { return font(); }
    void setEditFont(const QFont& font);
    bool AutoLineNum() const { return autoLineNum_; }
    void setAutoLineNum(bool value);
    int GutterWidth() const { return gutterWidth_; }
    void setGutterWidth(int width);
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool value) { readOnly_ = value; }

    // (sender, painter, margin rectangle, 1-based line number, the line object's number); the
    // painter's brush holds the gutter colour.
    std::function<void(TCodeEdit*, QPainter&, const QRect&, int, int)> OnPaintLeftMargin;
    std::function<void(TCodeEdit*)> OnScroll;
    std::function<void(TCodeEdit*)> OnCaretPtChange;
    std::function<void(TCodeEdit*)> OnEnter;
    std::function<void(TCodeEdit*)> OnExit;

    void BeginUpdate();
    void EndUpdate();

    // Caret as (column, line) in characters.
    QPoint CaretPt() const { return caret_; }
    void setCaretPt(const QPoint& point); // clears the selection and scrolls the caret into view
    void ScrollCaretIntoView();
    // Selects count characters from the caret; the caret ends after them.
    void SelectChars(int count);
    bool hasSelection() const { return anchor_ != caretOffset(); }
    QString SelectedText() const;
    void CopyToClipboard() const;

    int TopLine() const { return topLine_; }
    void setTopLine(int line);
    int LeftColumn() const { return leftColumn_; }
    void setLeftColumn(int column);
    int VisibleLines() const;
    int VisibleColumns() const;
    int charWidth() const { return charWidth_; }
    int lineHeight() const { return lineHeight_; }
    int scrollShift() const { return scrollShift_; }

    // The character point under a position of the view's viewport.
    QPoint pointAt(const QPoint& pos) const;

    // Called by the list.
    void linesChanged();
    void linesCleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void changeEvent(QEvent* event) override;

private:
    int caretOffset() const { return offsetOf(caret_); }
    int offsetOf(const QPoint& point) const;
    QPoint pointOfOffset(int offset) const;
    int clampLine(int line) const;
    int lineLength(int line) const;
    int textLeft() const { return gutterWidth_ + 4; }
    void moveCaret(const QPoint& point, bool extend, bool keepColumn = false);
    void notifyCaret();
    void updateMetrics();
    void updateScrollBars();
    void updateGutter();
    int maxTopLine() const;
    int maxLeftColumn() const;
    void verticalAction(int action);
    void horizontalAction(int action);
    int visualColumn(int line, int column) const;

    TLines lines_;
    QColor color_;
    bool autoLineNum_ = true;
    int gutterWidth_ = 0;
    bool readOnly_ = false;
    int charWidth_ = 8;
    int lineHeight_ = 16;
    int topLine_ = 0;
    int leftColumn_ = 0;
    int longestLine_ = 60;
    QPoint caret_{0, 0};
    int rememberedColumn_ = 0;
    int anchor_ = 0;
    QPoint notifiedCaret_{0, 0};
    int scrollShift_ = 0;
    int updateDepth_ = 0;
    bool dragging_ = false;  // a press inside the selection
    bool selecting_ = false; // the left button extends the selection
};

} // namespace compare
