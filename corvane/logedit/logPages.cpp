/*
 * Builds the log part of the main window, a split view with the hour totals at the left and one
 * tab per day at the right, and keeps it in step with TMainLogs. Models and label texts come from
 * TMainLogs, whose signals later change a day's label or move the focus to its grid. The per-day
 * arrays and the tab index both rest on the values of TLogDay, with Today as 0 and Tomorrow as 1.
 * A move of the bar, by hand or through setHoursSplit, ends in abcSplitBarHours_LogSplitMove,
 * which shifts today's hour label along with it.
 */
#include "corvane/logedit/logPages.h"

#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/mainLogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace logedit {

THourLineLook hourLineLook(int seconds, bool selected) {
    // Exactly 3600 seconds is a full hour and stays plain; 3601 is over. A selected line stays
    // plain so that its text keeps the highlight colours.
    const bool over = seconds > 3600 && !selected;
    return {over, over};
}

void THourTotalsDelegate::cxLBHourTotalsDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
    // The seconds come from the item's user role and the text from its display role. An item
    // without seconds counts as 0 and is drawn plainly.
    const bool selected = option.state & QStyle::State_Selected;
    const THourLineLook look = hourLineLook(index.data(Qt::UserRole).toInt(), selected);
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    QFont font = option.font;
    font.setBold(look.bold);
    painter->setFont(font);
    painter->setPen(look.red ? QColor(Qt::red)
                             : option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

TLogPages::TLogPages(TMainLogs& logs, QWidget* parent)
    : QWidget(parent), logs_(logs), splitBarHours_(new QSplitter(Qt::Horizontal, this)) {
    tabs_ = new QTabWidget(splitBarHours_);
    hourList_ = new QListView(splitBarHours_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitBarHours_->setObjectName(QStringLiteral("abcSplitBarHours"));
    // The order of these two calls fixes the indexes used below and in hoursSplit: 0 is the hour
    // list, 1 the tabs. With stretch factors 0 and 1, extra window width goes to the tabs.
    splitBarHours_->addWidget(hourList_);
    splitBarHours_->addWidget(tabs_);
    splitBarHours_->setStretchFactor(0, 0);
    splitBarHours_->setStretchFactor(1, 1);
    splitBarHours_->setCollapsible(0, false);
    splitBarHours_->setCollapsible(1, false);
    layout->addWidget(splitBarHours_);

    const char* const gridNames[2] = {"OvcLogTable", "OvcLogTable2"};
    const char* const tabNames[2] = {"Today", "Tomorrow"};
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        const size_t d = size_t(day);
        auto* page = new QWidget(tabs_);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(2, 2, 2, 2);
        labels_[d] = new QLabel(logs_.logLabel(day), page);
        grids_[d] = new TLogGridView(&logs_.gridModel(day), page);
        grids_[d]->setObjectName(QLatin1String(gridNames[d]));
        hourLabels_[d] = new QLabel(page);
        hourLabels_[d]->setObjectName(QLatin1String(d == 0 ? "LabelHour" : "LabelHour2"));
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->addWidget(hourLabels_[d]);
        top->addWidget(labels_[d], 1);
        // This row must stay the first item of the column, because abcSplitBarHours_LogSplitMove
        // finds it with itemAt(0).
        column->addLayout(top);
        column->addWidget(grids_[d], 1);
        tabs_->addTab(page, QLatin1String(tabNames[d]));
    }
    for (TLogGridView* g : grids_) {
        g->horizontalHeader()->setDefaultSectionSize(70);
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
        g->setColumnWidth(5, 90);
        g->setColumnWidth(6, 230);
        g->setColumnWidth(9, 95);
        g->setColumnWidth(11, 150);
        g->setColumnWidth(12, 150);
        logs_.gridModel(g->logModel()->day()).setBaseFont(g->font());
    }

    hourList_->setObjectName(QStringLiteral("HourTotals"));
    hourList_->setModel(&logs_.hourTotals());
    hourList_->setItemDelegate(new THourTotalsDelegate(hourList_));
    hourList_->setMinimumWidth(20);
    // The starting width fits a sample line of the list plus 24 pixels. It can be set ahead of the
    // splitterMoved connection because setHoursSplit moves the label itself.
    setHoursSplit(hourList_->fontMetrics().horizontalAdvance(QStringLiteral(" 00 - 00:00:00 ")) + 24);
    connect(splitBarHours_, &QSplitter::splitterMoved, this,
            [this](int position, int) { abcSplitBarHours_LogSplitMove(position); });

    connect(&logs_, &TMainLogs::logLabelChanged, this,
            [this](TLogDay day, const QString& text) { labels_[size_t(day)]->setText(text); });
    connect(&logs_, &TMainLogs::gridFocusRequested, this,
            [this](TLogDay day) { grids_[size_t(day)]->setFocus(); });
}

int TLogPages::hoursSplit() const {
    return splitBarHours_->sizes().value(0);
}

void TLogPages::setHoursSplit(int position) {
    position = std::max(position, hourList_->minimumWidth());
    // With a width of 1000, a handle of 5 and position 200, the tabs get 795. The floor of 1 keeps
    // their size positive while the splitter is still narrower than the position asked for.
    const int rest = std::max(splitBarHours_->width() - position - splitBarHours_->handleWidth(), 1);
    splitBarHours_->setSizes({position, rest});
    // QSplitter does not emit splitterMoved for setSizes, so the label has to be moved by hand
    // here.
    abcSplitBarHours_LogSplitMove(position);
}

void TLogPages::abcSplitBarHours_LogSplitMove(int position) {
    // The label stands at the bar's position + 2; it never leaves its page, whose left edge lies
    // right of the bar, so there it stands at the page's own margin.
    QLabel* label = hourLabels_[size_t(TLogDay::Today)];
    QLayout* column = label->parentWidget()->layout();
    QLayout* row = column && column->count() > 0 ? column->itemAt(0)->layout() : nullptr;
    if (!row)
        return;
    // The splitter fills this widget without margins, so the bar's position and rowLeft are
    // measured from the same left edge. With rowLeft 210, position 200 gives 202 - 210, which is
    // cut to an indent of 0.
    const int rowLeft = label->parentWidget()->mapTo(this, QPoint(column->contentsMargins().left(), 0)).x();
    const int indent = std::max(position + 2 - rowLeft, 0);
    QMargins m = row->contentsMargins();
    // The margins are written only when they change, which spares a new layout pass on each step
    // of a drag that leaves the indent alone.
    if (m.left() != indent) {
        m.setLeft(indent);
        row->setContentsMargins(m);
    }
}

bool TLogPages::todayTabShown() const {
    return tabs_->currentIndex() == 0;
}

void TLogPages::showTab(TLogDay day) {
    tabs_->setCurrentIndex(int(day));
}

} // namespace logedit
