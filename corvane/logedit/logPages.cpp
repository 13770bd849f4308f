#include "corvane/logedit/logPages.h"

#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/mainLogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace logedit {

TLogPages::TLogPages(TMainLogs& logs, QWidget* parent)
    : QWidget(parent), logs_(logs), tabs_(new QTabWidget(this)), hourList_(new QListView(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_, 1);
    layout->addWidget(hourList_);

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
        top->addWidget(hourLabels_[d]);
        top->addWidget(labels_[d], 1);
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
    hourList_->setFixedWidth(hourList_->fontMetrics().horizontalAdvance(QStringLiteral(" 00 - 00:00:00 ")) +
                             24);

    connect(&logs_, &TMainLogs::logLabelChanged, this,
            [this](TLogDay day, const QString& text) { labels_[size_t(day)]->setText(text); });
    connect(&logs_, &TMainLogs::gridFocusRequested, this,
            [this](TLogDay day) { grids_[size_t(day)]->setFocus(); });
}

bool TLogPages::todayTabShown() const {
    return tabs_->currentIndex() == 0;
}

void TLogPages::showTab(TLogDay day) {
    tabs_->setCurrentIndex(int(day));
}

} // namespace logedit
