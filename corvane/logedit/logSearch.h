#pragma once
// Moving around the two day-log grids: the search of a log by cart number or description
// (TfrmSearchDlg, made once and reused, with Find and Find Again), the jump to a time of day
// (TfrmJmpToTime), the steps to the next or previous directive and open avail, the jump to an
// hour of the hour list and to the current time. Each works on the visible tab's grid and log.
// Main thread only.

#include "corvane/logedit/logArrays.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace logedit {

class TMainLogs;
class TLogPages;

class TfrmSearchDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSearchDlg(QWidget* owner = nullptr);
    // 0 "Cart Number", 1 "Description"; -1 none chosen.
    int searchField() const;
    void setSearchField(int field);
    QLineEdit* textEdit() const { return edit_; }
    QString lastSearchText() const { return lastText_; }
    int lastFoundIndex() const { return lastIndex_; }
    void setLastFoundIndex(int index) { lastIndex_ = index; }
    // The field and text kept in the settings between runs.
    void setLastSearchText(const QString& text);
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* fields_;
    QLineEdit* edit_;
    QLabel* signature_;
    QString lastText_;
    int lastIndex_ = 0;
};

class TfrmJmpToTime : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJmpToTime(QWidget* owner = nullptr);
    QTimeEdit* timeEdit() const { return time_; }
    // The entered time as seconds since midnight.
    int seconds() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTimeEdit* time_;
};

class TLogSearch {
public:
    TLogSearch(TMainLogs& logs, TLogPages& pages, QWidget* owner);
    ~TLogSearch();

    TfrmSearchDlg& searchDialog() { return *search_; }
    // The day of the visible tab.
    TLogDay visibleDay() const;

    void MIFindClick();
    void MIFindAgainClick();
    void pJumpToTimeDialog(TLogDay day);
    // Direction 0 forward, 1 backward.
    void pGotoNextDirective(int direction, TLogDay day);
    void pGotoNextOpenAvail(int direction, TLogDay day);
    void pJumpToHour(int hour);
    void abcTBBtnTimeJumpClick();

    // The active row of a day's grid (0 when none) and its top row.
    int activeRow(TLogDay day) const;
    int topRow(TLogDay day) const;

private:
    void search(int field, const QString& text, int start);
    void setActiveRow(TLogDay day, int row, bool firstColumn);
    void setTopRow(TLogDay day, int row);
    void gotoKind(int kind, int direction, TLogDay day);

    TMainLogs& logs_;
    TLogPages& pages_;
    QWidget* owner_;
    TfrmSearchDlg* search_;
};

} // namespace logedit
