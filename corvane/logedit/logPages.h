#pragma once
// TLogPages: the log part of the main window: the day tabs "Today" and "Tomorrow", each with the
// label above its log grid (OvcLogTable, OvcLogTable2), and the hour list beside them. The main
// window places it and shows the tabs' changes to the logs; the widgets show what TMainLogs holds.

#include "corvane/logedit/logArrays.h"

#include <QWidget>

#include <array>

class QLabel;
class QListView;
class QTabWidget;

namespace logedit {

class TMainLogs;
class TLogGridView;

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
    bool todayTabShown() const;
    void showTab(TLogDay day);

private:
    TMainLogs& logs_;
    QTabWidget* tabs_;
    std::array<TLogGridView*, 2> grids_{};
    std::array<QLabel*, 2> labels_{};
    std::array<QLabel*, 2> hourLabels_{};
    QListView* hourList_;
};

} // namespace logedit
