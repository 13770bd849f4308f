#pragma once
// TLogPages: the log part of the main window: the day tabs "Today" and "Tomorrow", each with the
// label above its log grid (OvcLogTable, OvcLogTable2), and the hour list at their left behind a
// split bar (abcSplitBarHours). The main window places it and shows the tabs' changes to the logs;
// the widgets show what TMainLogs holds.

#include "corvane/logedit/logArrays.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <array>

class QLabel;
class QListView;
class QSplitter;
class QTabWidget;

namespace logedit {

class TMainLogs;
class TLogGridView;

// How a line of the hour list is drawn: an hour above 3600 seconds that is not selected in bold
// red, any other line plainly.
struct THourLineLook {
    bool bold = false;
    bool red = false;
    bool operator==(const THourLineLook&) const = default;
};
THourLineLook hourLineLook(int seconds, bool selected);

// The hour list's drawing: the background filled, the text on one line in the line's look.
class THourTotalsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        cxLBHourTotalsDrawItem(painter, option, index);
    }
    void cxLBHourTotalsDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const;
};

class TLogPages : public QWidget {
    Q_OBJECT
public:
    explicit TLogPages(TMainLogs& logs, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    TLogGridView* grid(TLogDay day) const { return grids_[size_t(day)]; }
    QLabel* label(TLogDay day) const { return labels_[size_t(day)]; }
    // The hour of the grid's top row (LabelHour, LabelHour2).
    QLabel* hourLabel(TLogDay day) const { return hourLabels_[size_t(day)]; }
    QListView* hourList() const { return hourList_; }
    QSplitter* splitBarHours() const { return splitBarHours_; }
    // The split bar's position: the width of the hour list ([MainUI] HoursSplit of the main
    // window's view settings). Setting it moves the bar as the operator would.
    int hoursSplit() const;
    void setHoursSplit(int position);
    // The bar moved: today's hour label stands at the bar's position + 2.
    void abcSplitBarHours_LogSplitMove(int position);
    bool todayTabShown() const;
    void showTab(TLogDay day);

private:
    TMainLogs& logs_;
    QTabWidget* tabs_;
    std::array<TLogGridView*, 2> grids_{};
    std::array<QLabel*, 2> labels_{};
    std::array<QLabel*, 2> hourLabels_{};
    QListView* hourList_;
    QSplitter* splitBarHours_;
};

} // namespace logedit
