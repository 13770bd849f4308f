#pragma once
// The log-splice comparison window: the day log before a splice on the left, after it on the
// right, line against line, with added, changed and removed lines coloured, each log's line
// numbers in the margins, a summary of the counts, moves from difference to difference, a view of
// the differences only, and a text search.
//
// The caller fills the two lists, sets the captions, shows the window modally and frees it.

#include "corvane/admin/compare/FindReplace.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;
class QWidget;

namespace compare {

class TCodeEdit;
class TDiff;
class TSearch;

class TfrmTextCompare : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTextCompare(QWidget* owner = nullptr);
    ~TfrmTextCompare() override;

    // Filled by the caller before the window is shown.
    QStringList OriginalLines; // the left side, sequence 1
    QStringList NewLines;      // the right side, sequence 2
    QString LeftCaption;
    QString RightCaption;

    static const QColor AddedColour;
    static const QColor ModifiedColour;
    static const QColor DeletedColour;

    // Tool-bar commands.
    void NextDiff();
    void PrevDiff();
    void ShowDifferencesOnly(bool down);
    void Find();
    void FindNext();
    void Rotate(bool down);

    bool compared() const { return compared_; }
    const QString& summary() const { return summary_; }

    TCodeEdit* LeftView;
    TCodeEdit* RightView;
    TDiff* Engine;
    TSearchSettings SearchSettings;
    QToolBar* ToolBar;
    QAction* NextDiffAction;
    QAction* PrevDiffAction;
    QAction* DiffsOnlyAction;
    QAction* FindAction;
    QAction* FindNextAction;
    QAction* RotateAction;
    QLabel* LeftCaptionBar;
    QLabel* RightCaptionBar;
    QLabel* StatusText;
    QSplitter* Splitter;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Compare();
    void BuildViews();
    void halveSplitter();
    TCodeEdit* focusedView() const;
    void paintMargin(TCodeEdit* view, class QPainter& painter, const QRect& rect, int tag);
    void coupleScroll(TCodeEdit* from);
    void viewExit(TCodeEdit* view);
    void viewEnter(TCodeEdit* view);
    bool findInView(TCodeEdit* view);
    void information(const QString& text);

    TSearch* search_;
    bool compared_ = false;
    bool shownOnce_ = false;
    bool coupling_ = false;
    bool couplingOn_ = false;
    bool closePending_ = false;
    int closeResult_ = 0;
    int rememberedLine_ = -1;
    QString summary_;
};

// The Log Data page's showing of a stored splice: the log before it on the left, after it on the
// right, the captions from the log's date and the row's activity time; modal.
void pvShowSpliceComparison(QWidget* owner, const QStringList& originalLines, const QStringList& newLines,
                            double logDate, const QString& activityTime);
// The same window with the captions given: the window's title, the left and the right side's.
void pvShowTextComparison(QWidget* owner, const QString& caption, const QString& leftCaption,
                          const QString& rightCaption, const QStringList& originalLines,
                          const QStringList& newLines);
// The lines of a stored text: split at line ends (CR LF or LF), with no empty line after the last.
QStringList pvTextLines(const QString& text);

} // namespace compare
