/*
 * Finds records in a day's log and moves that day's grid to them. The dialogs collect and check
 * input; TLogSearch asks the log component for a record index and turns it into a current cell or
 * a scroll position. One search dialog is kept and carries the field, the last accepted text and
 * the last found index from Find to Find Again, whereas the jump-to-time dialog is built for each
 * use. Text, kind and entered-time searches move the current cell; the hour and present-time jumps
 * only scroll.
 */
#include "corvane/logedit/logSearch.h"

#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/logSession.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace logedit {

namespace {

// These values are the radio buttons' ids, given out in the order of creation, and also the field
// number handed to fSearchLog, so all three must change together.
constexpr int kCartNumber = 0;
constexpr int kDescription = 1;

void information(const QString& text) {
    platform::MessageDlg(text, platform::MsgDlgType::mtInformation, platform::mbOK);
}

} // namespace

// ---- the search dialog

TfrmSearchDlg::TfrmSearchDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TfrmSearchDlg"));
    setWindowTitle(QStringLiteral("Search Log"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral(" Search Field "), this);
    auto* boxLayout = new QVBoxLayout(box);
    fields_ = new QButtonGroup(this);
    int id = 0;
    for (const char* name : {"Cart Number", "Description"}) {
        auto* b = new QRadioButton(QLatin1String(name), box);
        b->setWhatsThis(QString::number(19078));
        fields_->addButton(b, id++);
        boxLayout->addWidget(b);
    }
    layout->addWidget(box);
    layout->addWidget(new QLabel(QStringLiteral("Text to Find"), this));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("SearchText"));
    edit_->installEventFilter(this);
    layout->addWidget(edit_);
    signature_ = new QLabel(this);
    signature_->clear();
    layout->addWidget(signature_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // idClicked reports clicks only, so setSearchField can check a button without being called
    // again by its own change.
    connect(fields_, &QButtonGroup::idClicked, this, [this](int field) { setSearchField(field); });
    setSearchField(kCartNumber);
}

int TfrmSearchDlg::searchField() const {
    return fields_->checkedId();
}

void TfrmSearchDlg::setSearchField(int field) {
    if (QAbstractButton* b = fields_->button(field))
        b->setChecked(true);
    // Lowering the limit also cuts text already typed: "MORNING" becomes "MORN" on a switch to
    // Cart Number.
    edit_->setMaxLength(field == kCartNumber ? 4 : 25);
}

void TfrmSearchDlg::setLastSearchText(const QString& text) {
    lastText_ = text;
    edit_->setText(text);
}

void TfrmSearchDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edit_->setFocus();
}

bool TfrmSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Empty text is swallowed without a message, and returning true keeps the key from also
        // reaching the dialog's default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!edit_->text().isEmpty())
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// OK and Enter both arrive here through accept(). Returning without the base call keeps the dialog
// open until a field is chosen and text is entered; Cancel skips the checks and leaves the last
// search text as it was.
void TfrmSearchDlg::done(int result) {
    if (result == QDialog::Accepted) {
        if (searchField() < 0) {
            information(QStringLiteral("You must select a search type."));
            if (fields_->button(0))
                fields_->button(0)->setFocus();
            return;
        }
        if (edit_->text().isEmpty()) {
            information(QStringLiteral("You must enter search text."));
            edit_->setFocus();
            return;
        }
        lastText_ = edit_->text();
    }
    QDialog::done(result);
}

// ---- the jump-to-time dialog

TfrmJmpToTime::TfrmJmpToTime(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TfrmJmpToTime"));
    setWindowTitle(QStringLiteral("Jump to Time"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter Time to Jump To"), this));
    time_ = new QTimeEdit(this);
    time_->setObjectName(QStringLiteral("JumpTime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    layout->addWidget(time_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmJmpToTime::seconds() const {
    // Whole seconds since midnight, 0 to 86399: 06:30:00 gives 23400.
    return time_->time().msecsSinceStartOfDay() / 1000;
}

void TfrmJmpToTime::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    time_->setFocus();
}

// ---- the operations

TLogSearch::TLogSearch(TMainLogs& logs, TLogPages& pages, QWidget* owner)
    : logs_(logs), pages_(pages), owner_(owner), search_(new TfrmSearchDlg(owner)) {}

TLogSearch::~TLogSearch() = default;

TLogDay TLogSearch::visibleDay() const {
    return pages_.todayTabShown() ? TLogDay::Today : TLogDay::Tomorrow;
}

// The model translates the grid row into a record index. Without a current cell the answer is 0,
// and gotoKind then starts from there.
int TLogSearch::activeRow(TLogDay day) const {
    const QModelIndex i = pages_.grid(day)->currentIndex();
    return i.isValid() ? TLogGridModel::recordOfRow(i.row()) : 0;
}

int TLogSearch::topRow(TLogDay day) const {
    // Asks for the row at the top pixel of the viewport; rowAt gives -1 when no row lies there, as
    // in an empty grid, and that becomes 0.
    const int row = pages_.grid(day)->rowAt(0);
    return row < 0 ? 0 : TLogGridModel::recordOfRow(row);
}

void TLogSearch::setActiveRow(TLogDay day, int row, bool firstColumn) {
    TLogGridView* g = pages_.grid(day);
    // A text search keeps the operator's column, while the other jumps go to column 0. An invalid
    // current index has column -1, so it falls back to 0 as well.
    const int column = firstColumn || !g->currentIndex().isValid() ? 0 : g->currentIndex().column();
    g->setCurrentIndex(g->logModel()->indexOfRecord(row, column));
    g->scrollTo(g->currentIndex());
}

void TLogSearch::setTopRow(TLogDay day, int row) {
    TLogGridView* g = pages_.grid(day);
    // Scrolls only, so the current cell, and with it the start of the next gotoKind, stays where
    // it was.
    g->scrollTo(g->logModel()->indexOfRecord(row, 0), QAbstractItemView::PositionAtTop);
}

void TLogSearch::search(int field, const QString& text, int start) {
    const TLogDay day = visibleDay();
    const formats::TRiboLogArray* log = logs_.arrays().log(day);
    int index = -1;
    // The component's search starts at the index itself.
    if (log && logs_.genLog().fSearchLog(*log, field, start, text, index) && index >= 1) {
        // Kept for Find Again. A miss does not change it, so repeating Find Again then begins at
        // the same record.
        search_->setLastFoundIndex(index);
        setActiveRow(day, index, false);
        return;
    }
    logs_.window().setStatusText(spMessage, "\"" + text + "\" not found.");
    platform::dialogs().beep();
}

void TLogSearch::MIFindClick() {
    int shown = QDialog::Rejected;
    try {
        shown = search_->exec();
    } catch (...) {
        platform::MessageDlg(QStringLiteral("Unable to display search dialog."),
                             platform::MsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    if (shown != QDialog::Accepted)
        return;
    logs_.window().setStatusText(spMessage, QString());
    const int field = search_->searchField();
    if (field != kCartNumber && field != kDescription) {
        platform::MessageDlg(QStringLiteral("Invalid search type selected."), platform::MsgDlgType::mtWarning,
                             platform::mbOK);
        return;
    }
    search(field, search_->lastSearchText().trimmed(), 1);
}

void TLogSearch::MIFindAgainClick() {
    const int field = search_->searchField();
    if (field != kCartNumber && field != kDescription) {
        platform::MessageDlg(QStringLiteral("Invalid search type."), platform::MsgDlgType::mtWarning,
                             platform::mbOK);
        return;
    }
    // The edit box only decides whether to go on; the text searched for is the last accepted one,
    // so typing that was then cancelled is not used.
    if (search_->textEdit()->text().isEmpty())
        return;
    logs_.window().setStatusText(spMessage, QString());
    // The search tests its start index too, so without the + 1 a hit at record 12 would be found
    // over and over; this way it goes on from 13.
    search(field, search_->lastSearchText().trimmed(), search_->lastFoundIndex() + 1);
}

void TLogSearch::pJumpToTimeDialog(TLogDay day) {
    TfrmJmpToTime dialog(owner_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const formats::TRiboLogArray* log = logs_.arrays().log(day);
    int index = -1;
    // Index 0 counts as a hit here, unlike in the text and kind searches, which need 1 or more.
    if (log && logs_.genLog().fFindTime(*log, dialog.seconds(), index) && index >= 0)
        setActiveRow(day, index, true);
}

void TLogSearch::gotoKind(int kind, int direction, TLogDay day) {
    const formats::TRiboLogArray* log = logs_.arrays().log(day);
    int index = -1;
    // Starts from the current cell's record and moves that cell on a hit, so each call builds on
    // the one before. If nothing is found the grid stays put without a message.
    if (log && logs_.genLog().fFindItemType(*log, kind, activeRow(day), direction, index) && index >= 1)
        setActiveRow(day, index, true);
}

void TLogSearch::pGotoNextDirective(int direction, TLogDay day) {
    gotoKind(formats::litDirective, direction, day);
}

void TLogSearch::pGotoNextOpenAvail(int direction, TLogDay day) {
    gotoKind(formats::litOpenAvail, direction, day);
}

// An hour outside 0 to 23 is ignored. Hour 14 looks for 50400 seconds and brings the record found
// to the top of the visible grid.
void TLogSearch::pJumpToHour(int hour) {
    if (hour < 0 || hour > 23)
        return;
    const TLogDay day = visibleDay();
    const formats::TRiboLogArray* log = logs_.arrays().log(day);
    int index = -1;
    if (log && logs_.genLog().fFindTime(*log, hour * 3600, index) && index >= 0)
        setTopRow(day, index);
}

void TLogSearch::abcTBBtnTimeJumpClick() {
    if (visibleDay() != TLogDay::Today || !logs_.session().logLoaded(TLogDay::Today))
        return;
    const formats::TRiboLogArray* log = logs_.arrays().today();
    // Rounded to the nearest second: 0.75 of a day gives 64800. Just before midnight the rounding
    // can reach 86400, which the remainder turns into 0.
    const int now = int(platform::Time() * 86400 + 0.5) % 86400;
    int index = -1;
    // Leaves one record of context above the one found: index 40 puts 39 at the top. Index 1 is
    // used as it is, so record 0 is not scrolled to.
    if (log && logs_.genLog().fFindSchedTime(*log, now, index) && index >= 1)
        setTopRow(TLogDay::Today, index == 1 ? 1 : index - 1);
}

} // namespace logedit
