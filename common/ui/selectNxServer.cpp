/*
 * Lets the user pick one item of a list, with an optional check box and an optional time limit.
 * showChooseItem builds the window from the request, starts the time limit, places the window and
 * runs it, then copies the answer back into the request. OK and a double click both go through
 * tryAccept, which closes only with a selected item. Cancel, Escape and the timer end with
 * mrCancel, so exec has one result for every way of giving up.
 */
#include "common/ui/selectNxServer.h"

#include "common/ui/messageForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace ui {

using namespace platform;

namespace {
// Layout in dialog units.
constexpr int clientWidth = 160;
constexpr int clientHeight = 142;
constexpr int margin = 8;
constexpr int listTop = 19;
constexpr int listHeight = 80;
constexpr int boxTop = 103;
constexpr int buttonTop = 120;
constexpr int buttonWidth = 50;
constexpr int buttonHeight = 14;
constexpr int buttonSpacing = 4;
} // namespace

TfrmSelectNxServer::TfrmSelectNxServer(const ChoiceRequest& r, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      emptySelectionText_(r.emptySelectionText) {
    setObjectName(QStringLiteral("frmSelectNxServer"));
    setFont(QApplication::font());
    setWindowTitle(r.caption);
    // The units are derived from the font, so the font must be set first; all positions below then
    // scale with it.
    const DialogUnits du = dialogUnits(font());
    setFixedSize(du.h(clientWidth), du.v(clientHeight));
    const int left = du.h(margin), width = du.h(clientWidth - 2 * margin);

    prompt_ = new QLabel(r.prompt, this);
    prompt_->setObjectName(QStringLiteral("lblSelect"));
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->move(left, du.v(margin));
    prompt_->adjustSize();

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("cxLBServers"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setGeometry(left, du.v(listTop), width, du.v(listHeight));
    list_->addItems(r.items);
    // An index outside the list, such as -1 or 5 for five items, preselects nothing, and OK then
    // asks for a selection.
    if (r.selected >= 0 && r.selected < list_->count())
        list_->setCurrentRow(r.selected);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { tryAccept(); });

    box_ = new QCheckBox(r.checkText, this);
    box_->setObjectName(QStringLiteral("cxChkBoxDefServer"));
    box_->move(left, du.v(boxTop));
    box_->adjustSize();
    box_->setChecked(r.checked);
    box_->setVisible(!r.checkText.isEmpty());

    // Centres the two buttons as a pair. In dialog units: (160 - 2 * 50 - 4) / 2 = 28, so OK
    // starts at 28, Cancel at 82 and ends at 132, which leaves 28 on the right.
    const int buttonsLeft = (du.h(clientWidth) - 2 * du.h(buttonWidth) - du.h(buttonSpacing)) / 2;
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setGeometry(buttonsLeft, du.v(buttonTop), du.h(buttonWidth), du.v(buttonHeight));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    cancel_->setGeometry(buttonsLeft + du.h(buttonWidth) + du.h(buttonSpacing), du.v(buttonTop),
                         du.h(buttonWidth), du.v(buttonHeight));
    connect(ok_, &QPushButton::clicked, this, [this] { tryAccept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(mrCancel); });
    list_->setFocus();
}

// Reads the selection and not the current row, because a Qt list can have a current item that is
// not selected.
int TfrmSelectNxServer::selectedIndex() const {
    const auto selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

bool TfrmSelectNxServer::defaultServerChecked() const {
    return box_->isChecked();
}

// Replaces any earlier limit, and zero or less leaves none. The time counts from this call, not
// from the showing of the window. The timer closes the window, while deadline_ tells tryAccept how
// much time is left.
void TfrmSelectNxServer::setTimeOut(int milliseconds) {
    delete timer_;
    timer_ = nullptr;
    deadline_ = QDeadlineTimer(QDeadlineTimer::Forever);
    if (milliseconds <= 0)
        return;
    deadline_ = QDeadlineTimer(milliseconds);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(milliseconds);
    connect(timer_, &QTimer::timeout, this, [this] { done(mrCancel); });
    timer_->start();
}

// Replaces the base version so that exec returns mrCancel here too, as it does for the Cancel
// button.
void TfrmSelectNxServer::reject() {
    done(mrCancel);
}

// With a limit of 5000 ms and OK pressed without a selection after 4000 ms, the information gets
// the remaining 1000 ms. At least 1 ms is passed, so the time stays positive when the deadline has
// just passed.
void TfrmSelectNxServer::tryAccept() {
    if (selectedIndex() >= 0) {
        done(mrOk);
        return;
    }
    // The information closes itself with the list's own time-out, so that the window never
    // waits longer than its time.
    if (deadline_.isForever())
        MsgDlgOverForm(emptySelectionText_, MsgDlgType::mtInformation, mbOK, this);
    else
        TimedMessageDlg(emptySelectionText_, MsgDlgType::mtInformation, mbOK, 0, mrOk, this,
                        int(std::max<qint64>(1, deadline_.remainingTime())));
}

bool showChooseItem(ChoiceRequest& r) {
    TfrmSelectNxServer dlg(r);
    dlg.setTimeOut(r.timeoutMs);
    placeDialogOver(&dlg, qobject_cast<QWidget*>(r.owner));
    const bool chosen = dlg.exec() == mrOk && dlg.selectedIndex() >= 0;
    if (chosen) {
        r.selected = dlg.selectedIndex();
        // A hidden box can still be checked from the request, so without a check text the answer
        // is false.
        r.checked = !r.checkText.isEmpty() && dlg.defaultServerChecked();
    }
    // Reported after the request was updated, so the answer text is built from the new selection.
    // When nothing was chosen the request keeps its old values.
    notifyDialogAnswered(choiceQuestion(r), choiceAnswerText(r, chosen));
    return chosen;
}

} // namespace ui
