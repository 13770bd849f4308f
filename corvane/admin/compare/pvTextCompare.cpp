/*
 * Shows two lists of lines side by side with their differences coloured. Compare hashes both lists
 * and has the engine produce change records, which BuildViews turns into rows. Each row goes into
 * both views at once, with an empty filler where one side has no line, so row i on the left
 * belongs to row i on the right; coupled scrolling and the carrying over of the caret rest on
 * this. The engine handles window messages during a run, so the toolbar is off and closing waits
 * until the run ends.
 */
#include "corvane/admin/compare/pvTextCompare.h"

#include "corvane/admin/compare/CodeEditor.h"
#include "corvane/admin/compare/DiffUnit.h"
#include "corvane/admin/compare/HashUnit.h"
#include "corvane/admin/compare/Searches.h"
#include "platform/datetime.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <vector>

namespace compare {

// The rows carry these colours, and NextDiff and PrevDiff tell blocks apart by them alone, so the
// three must differ from one another and from the views' plain colour.
const QColor TfrmTextCompare::AddedColour(168, 204, 240);
const QColor TfrmTextCompare::ModifiedColour(138, 251, 111);
const QColor TfrmTextCompare::DeletedColour(255, 119, 187);

namespace {

const char* const noMoreDifferences = "There are no more differences.";

QLabel* colourPanel(const QString& sign, const QColor& colour, QWidget* parent) {
    auto* panel = new QLabel(sign, parent);
    panel->setFixedWidth(18);
    panel->setIndent(4);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
    return panel;
}

QWidget* pane(QLabel*& caption, TCodeEdit*& view, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption = new QLabel(widget);
    caption->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view = new TCodeEdit(widget);
    view->setReadOnly(true);
    layout->addWidget(caption);
    layout->addWidget(view, 1);
    return widget;
}

// Only ASCII letters and digits count, so an underscore or an accented letter next to a match does
// not stop it from being a whole word.
bool wordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

} // namespace

TfrmTextCompare::TfrmTextCompare(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Compare"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(800, 560);

    Engine = new TDiff(this);
    Engine->OnProgress = [this](TDiff*, int percent) {
        StatusText->setText(QString::asprintf("Approx. %d%% complete", percent));
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new QToolBar(this);
    auto addAction = [this](const QString& hint, bool toggle) {
        QAction* action = ToolBar->addAction(hint);
        action->setToolTip(hint);
        action->setCheckable(toggle);
        return action;
    };
    NextDiffAction = addAction(QStringLiteral("Next Diff"), false);
    PrevDiffAction = addAction(QStringLiteral("Prev Diff"), false);
    DiffsOnlyAction = addAction(QStringLiteral("Show Differences Only"), true);
    FindAction = addAction(QStringLiteral("Find"), false);
    FindNextAction = addAction(QStringLiteral("Find Next"), false);
    RotateAction = addAction(QStringLiteral("Rotate"), true);
    NextDiffAction->setEnabled(false);
    PrevDiffAction->setEnabled(false);
    connect(NextDiffAction, &QAction::triggered, this, [this] { NextDiff(); });
    connect(PrevDiffAction, &QAction::triggered, this, [this] { PrevDiff(); });
    connect(DiffsOnlyAction, &QAction::toggled, this, [this](bool down) { ShowDifferencesOnly(down); });
    connect(FindAction, &QAction::triggered, this, [this] { Find(); });
    connect(FindNextAction, &QAction::triggered, this, [this] { FindNext(); });
    connect(RotateAction, &QAction::toggled, this, [this](bool down) { Rotate(down); });
    layout->addWidget(ToolBar);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(pane(LeftCaptionBar, LeftView, Splitter));
    Splitter->addWidget(pane(RightCaptionBar, RightView, Splitter));
    layout->addWidget(Splitter, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(colourPanel(QStringLiteral("+"), AddedColour, status));
    status->addWidget(colourPanel(QStringLiteral("~"), ModifiedColour, status));
    status->addWidget(colourPanel(QStringLiteral("-"), DeletedColour, status));
    StatusText = new QLabel(status);
    status->addWidget(StatusText, 1);
    layout->addWidget(status);

    for (TCodeEdit* view : {LeftView, RightView}) {
        view->setAutoLineNum(false);
        view->OnPaintLeftMargin = [this](TCodeEdit* v, QPainter& p, const QRect& r, int, int tag) {
            paintMargin(v, p, r, tag);
        };
        view->OnScroll = [this](TCodeEdit* v) { coupleScroll(v); };
        view->OnEnter = [this](TCodeEdit* v) { viewEnter(v); };
        view->OnExit = [this](TCodeEdit* v) { viewExit(v); };
    }
    search_ = new TSearch(this);
}

TfrmTextCompare::~TfrmTextCompare() {
    // The views outlive this part of the window by a little: their focus and scroll events must
    // not reach it any more.
    for (TCodeEdit* view : {LeftView, RightView}) {
        view->OnPaintLeftMargin = nullptr;
        view->OnScroll = nullptr;
        view->OnEnter = nullptr;
        view->OnExit = nullptr;
    }
}

void TfrmTextCompare::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    halveSplitter();
    // The zero timer starts the run after showEvent has returned, not inside it. If either list is
    // empty, no comparison starts.
    if (!OriginalLines.isEmpty() && !NewLines.isEmpty())
        QTimer::singleShot(0, this, [this] { Compare(); });
}

void TfrmTextCompare::done(int result) {
    // Window messages run inside a comparison: closing now would free the engine under it.
    if (Engine->running()) {
        // The run goes on; Compare closes the window with this result once the engine has
        // returned.
        closePending_ = true;
        closeResult_ = result;
        return;
    }
    QDialog::done(result);
}

void TfrmTextCompare::Compare() {
    LeftCaptionBar->setText(LeftCaption);
    RightCaptionBar->setText(RightCaption);
    // BuildViews marks unchanged rows on both sides with LeftView's colour, while NextDiff and
    // PrevDiff compare with the colour of the focused view, so both views must get the same one.
    const QColor window = palette().color(QPalette::Base);
    LeftView->setColor(window);
    RightView->setColor(window);

    // The engine is given raw pointers, so both vectors have to stay in place until RunCompare
    // returns. The records index the two line lists, which must not change before BuildViews has
    // used them.
    std::vector<std::uint32_t> original, changed;
    original.reserve(std::size_t(OriginalLines.size()));
    changed.reserve(std::size_t(NewLines.size()));
    for (const QString& line : OriginalLines)
        original.push_back(CalcLineHash(line, false, false));
    for (const QString& line : NewLines)
        changed.push_back(CalcLineHash(line, false, false));

    // In a repeated Compare, Show Differences Only could otherwise rebuild the views from an
    // unfinished change list.
    ToolBar->setEnabled(false);
    const bool ok =
        Engine->RunCompare(original.data(), changed.data(), int(original.size()), int(changed.size()));
    ToolBar->setEnabled(true);
    if (ok) {
        compared_ = true;
        BuildViews();
        couplingOn_ = true;
        // NextDiff and PrevDiff work on the focused view and do nothing without one, so the left
        // view gets the focus.
        LeftView->setFocus();
        NextDiffAction->setEnabled(true);
        PrevDiffAction->setEnabled(true);
    }
    if (closePending_) {
        closePending_ = false;
        QDialog::done(closeResult_);
    }
}

void TfrmTextCompare::BuildViews() {
    const bool diffsOnly = DiffsOnlyAction->isChecked();
    LeftView->BeginUpdate();
    RightView->BeginUpdate();
    LeftView->Lines().Clear();
    RightView->Lines().Clear();
    LeftView->setAutoLineNum(false);
    RightView->setAutoLineNum(false);
    // The widths follow the full line counts, since rows carry the numbers of the source lines
    // even when just the differences are shown.
    LeftView->setGutterWidth((digitsOf(int(OriginalLines.size())) + 1) * LeftView->charWidth());
    RightView->setGutterWidth((digitsOf(int(NewLines.size())) + 1) * RightView->charWidth());

    const QColor window = LeftView->Color();
    auto append = [](TCodeEdit* view, const QString& text, const QColor& colour, int number) {
        const int index = view->Lines().Add(text);
        TLineObj& obj = view->Lines().GetLineObj(index);
        obj.colour = colour;
        obj.number = number;
    };
    const int originalCount = int(OriginalLines.size()), newCount = int(NewLines.size());
    // o must be a valid index, which the callers check; an n past the end gives an empty right row
    // with number 0 instead.
    auto pair = [&](int o, int n, const QColor& colour) {
        append(LeftView, OriginalLines.at(o), colour, o + 1);
        append(RightView, n < newCount ? NewLines.at(n) : QString(), colour, n < newCount ? n + 1 : 0);
    };

    int o = 0, n = 0, added = 0, modified = 0, deleted = 0;
    for (int i = 0; i < Engine->ChangeCount(); ++i) {
        const TLineChange c = Engine->GetChange(i);
        if (diffsOnly) {
            if (c.Line1 > o) {
                n += c.Line1 - o;
                o = c.Line1;
            }
        } else {
            while (o < c.Line1 && o < originalCount)
                pair(o++, n++, window);
        }
        switch (c.Kind) {
        case ckAdded:
            for (int k = 0; k < c.Count && n + k < newCount; ++k) {
                append(LeftView, QString(), AddedColour, 0);
                append(RightView, NewLines.at(n + k), AddedColour, n + k + 1);
                ++added;
            }
            o = c.Line1;
            n = c.Line2 + c.Count;
            break;
        case ckModified:
            for (int k = 0; k < c.Count && c.Line1 + k < originalCount; ++k) {
                pair(c.Line1 + k, n + k, ModifiedColour);
                ++modified;
            }
            o = c.Line1 + c.Count;
            n = c.Line2 + c.Count;
            break;
        case ckDeleted:
            for (int k = 0; k < c.Count && c.Line1 + k < originalCount; ++k) {
                append(LeftView, OriginalLines.at(c.Line1 + k), DeletedColour, c.Line1 + k + 1);
                append(RightView, QString(), DeletedColour, 0);
                ++deleted;
            }
            // A Deleted record has 0 in Line2, so n must not be set from it; it stays where it is.
            o = c.Line1 + c.Count;
            break;
        default:
            break;
        }
    }
    if (!diffsOnly)
        while (o < originalCount)
            pair(o++, n++, window);
    LeftView->EndUpdate();
    RightView->EndUpdate();

    if (added > 0 || modified > 0 || deleted > 0)
        summary_ = QString::asprintf("  %d lines added, %d lines modified, %d lines deleted.  %s", added,
                                     modified, deleted, "");
    else
        summary_ = QString::asprintf("  No differences.  %s", "");
    StatusText->setText(summary_);
}

void TfrmTextCompare::paintMargin(TCodeEdit* view, QPainter& painter, const QRect& rect, int tag) {
    if (tag == 0)
        return;
    const QRect numberRect(0, rect.top(), view->GutterWidth() - 4, rect.height());
    painter.drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(tag));
}

void TfrmTextCompare::coupleScroll(TCodeEdit* from) {
    if (!couplingOn_ || coupling_)
        return;
    // Setting the top line can make the other view report a scroll of its own; the flag stops that
    // from coming back to the first view.
    coupling_ = true;
    TCodeEdit* other = from == LeftView ? RightView : LeftView;
    other->setTopLine(from->TopLine());
    coupling_ = false;
}

// A value of -1 means that the caret was out of sight, and viewEnter then leaves the other view's
// caret alone. Otherwise the caret goes to the matching row there.
void TfrmTextCompare::viewExit(TCodeEdit* view) {
    const int line = view->CaretPt().y();
    rememberedLine_ = line >= view->TopLine() && line <= view->TopLine() + view->VisibleLines() ? line : -1;
}

void TfrmTextCompare::viewEnter(TCodeEdit* view) {
    if (compared_ && rememberedLine_ != -1)
        view->setCaretPt(QPoint(0, rememberedLine_));
}

TCodeEdit* TfrmTextCompare::focusedView() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == LeftView)
        return LeftView;
    if (focus == RightView)
        return RightView;
    return nullptr;
}

void TfrmTextCompare::information(const QString& text) {
    platform::TimedMessageDlg(text, platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrNone,
                              this, 0);
}

// Leaves the block under the caret first, then skips plain rows. With rows plain, added, added,
// plain, modified and the caret on row 1, the first loop stops at 3 and the second at 4.
// Neighbouring blocks of one colour, as the differences-only view can produce, count as one block.
void TfrmTextCompare::NextDiff() {
    TCodeEdit* view = focusedView();
    if (!view || view->Lines().Count() == 0)
        return;
    const TLines& lines = view->Lines();
    const int count = lines.Count();
    const QColor plain = view->Color();
    int i = view->CaretPt().y();
    const QColor block = lines.GetLineObj(i).colour;
    while (i < count && lines.GetLineObj(i).colour == block)
        ++i;
    while (i < count && lines.GetLineObj(i).colour == plain)
        ++i;
    if (i >= count) {
        information(QString::fromLatin1(noMoreDifferences));
        return;
    }
    view->setCaretPt(QPoint(0, i));
    int end = i;
    const QColor found = lines.GetLineObj(i).colour;
    while (end < count && lines.GetLineObj(end).colour == found)
        ++end;
    // A block that runs below the visible rows is moved to the top: with top row 10, 20 visible
    // rows and a block on rows 28 to 33, end is 34, past 30, so row 28 becomes the top.
    if (end >= view->TopLine() + view->VisibleLines())
        view->setTopLine(i);
}

void TfrmTextCompare::PrevDiff() {
    TCodeEdit* view = focusedView();
    if (!view)
        return;
    const TLines& lines = view->Lines();
    if (lines.Count() == 0) {
        information(QString::fromLatin1(noMoreDifferences));
        return;
    }
    const QColor plain = view->Color();
    int i = view->CaretPt().y();
    const QColor block = lines.GetLineObj(i).colour;
    while (i >= 0 && lines.GetLineObj(i).colour == block)
        --i;
    while (i >= 0 && lines.GetLineObj(i).colour == plain)
        --i;
    if (i < 0) {
        information(QString::fromLatin1(noMoreDifferences));
        return;
    }
    // The loops above stop on the last row of the earlier block, so this one climbs to its first
    // row, where NextDiff puts the caret too.
    const QColor found = lines.GetLineObj(i).colour;
    while (i > 0 && lines.GetLineObj(i - 1).colour == found)
        --i;
    view->setCaretPt(QPoint(0, i));
}

// The argument is not needed, since BuildViews reads the action's state itself. Before a finished
// comparison there are no records to show.
void TfrmTextCompare::ShowDifferencesOnly(bool) {
    if (compared_)
        BuildViews();
}

void TfrmTextCompare::halveSplitter() {
    const int total = Splitter->orientation() == Qt::Horizontal ? Splitter->width() : Splitter->height();
    Splitter->setSizes({total / 2, total - total / 2});
}

void TfrmTextCompare::Rotate(bool down) {
    // Has to come before halveSplitter, which measures along the current orientation.
    Splitter->setOrientation(down ? Qt::Vertical : Qt::Horizontal);
    halveSplitter();
    if (TCodeEdit* view = focusedView())
        view->ScrollCaretIntoView();
}

// Every resize sets the views back to equal halves, wherever the user had dragged the splitter.
void TfrmTextCompare::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    halveSplitter();
}

void TfrmTextCompare::Find() {
    if (!fRunFindDialog(this, SearchSettings))
        return;
    search_->setPattern(SearchSettings.pattern);
    search_->setCaseSensitive(!SearchSettings.ignoreCase);
    FindNext();
}

void TfrmTextCompare::FindNext() {
    // The dialog keeps OK disabled while its find field is empty, so Find does not come back here
    // with an empty pattern and the two cannot call each other without end.
    if (SearchSettings.pattern.isEmpty()) {
        Find();
        return;
    }
    // Unlike focusedView this yields a view in every case: unless the right one has the focus, the
    // left is searched.
    TCodeEdit* target = focusWidget() == RightView ? RightView : LeftView;
    if (!findInView(target))
        information(QStringLiteral("There are no more instances of:\r\n\"") + SearchSettings.pattern +
                    QStringLiteral("\"."));
}

// Selects the next match in the chosen direction and returns false at the end of the text, without
// wrapping round. The search starts from the caret and keeps no place of its own between calls.
bool TfrmTextCompare::findInView(TCodeEdit* view) {
    const TLines& lines = view->Lines();
    const int length = int(search_->Pattern().size());
    const QPoint caret = view->CaretPt();
    if (caret.y() >= lines.Count() || length == 0)
        return false;

    // The matches of one line that count: with whole words, only those with no letter or digit
    // next to them.
    auto matchesOf = [&](int line) {
        const QString& text = lines.Strings(line);
        search_->SetData(text.constData(), int(text.size()));
        std::vector<int> found;
        for (int at = search_->FindFirst(); at >= 0; at = search_->FindNext()) {
            if (SearchSettings.wholeWords) {
                // With "cat" in "concat cat" the match at 3 is dropped for the n before it, and
                // the one at 7 stays.
                if (at > 0 && wordChar(text[at - 1]))
                    continue;
                if (at + length < text.size() && wordChar(text[at + length]))
                    continue;
            }
            found.push_back(at);
        }
        // The search holds a bare pointer to this line's characters and does not own them, so it
        // is cleared before the text can go away.
        search_->SetData(nullptr, 0);
        return found;
    };
    auto select = [&](int line, int at) {
        view->setCaretPt(QPoint(at, line));
        view->SelectChars(length);
        view->ScrollCaretIntoView();
        return true;
    };

    if (SearchSettings.forwards) {
        for (int at : matchesOf(caret.y()))
            if (at >= caret.x())
                return select(caret.y(), at);
        for (int line = caret.y() + 1; line < lines.Count(); ++line) {
            const auto found = matchesOf(line);
            if (!found.empty())
                return select(line, found.front());
        }
        return false;
    }
    const auto onCaretLine = matchesOf(caret.y());
    // Taken from the right, for the match nearest the caret. With the caret at 13, just behind a
    // three-letter match at 10, the limit is 10, so that match is not found again.
    for (auto it = onCaretLine.rbegin(); it != onCaretLine.rend(); ++it)
        if (*it < caret.x() - length)
            return select(caret.y(), *it);
    for (int line = caret.y() - 1; line >= 0; --line) {
        const auto found = matchesOf(line);
        if (!found.empty())
            return select(line, found.back());
    }
    return false;
}

void pvShowTextComparison(QWidget* owner, const QString& caption, const QString& leftCaption,
                          const QString& rightCaption, const QStringList& originalLines,
                          const QStringList& newLines) {
    // The fields must be set before exec, because the first show event tests both lists and
    // schedules the comparison.
    TfrmTextCompare window(owner);
    window.OriginalLines = originalLines;
    window.NewLines = newLines;
    window.LeftCaption = leftCaption;
    window.RightCaption = rightCaption;
    window.setWindowTitle(caption);
    window.exec();
}

void pvShowSpliceComparison(QWidget* owner, const QStringList& originalLines, const QStringList& newLines,
                            double logDate, const QString& activityTime) {
    const QString date = platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), logDate);
    pvShowTextComparison(owner, "Log Splice Comparison - " + activityTime, "   " + date + " - Original Log",
                         "   " + date + " - New Log", originalLines, newLines);
}

// Takes both \n and \r\n as line ends. One empty piece after a final line break is dropped:
// "a\r\nb\r\n" gives a and b, while "a\n\n" keeps its blank second line. An empty text gives an
// empty list, for which the window starts no comparison.
QStringList pvTextLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace compare
