/*
 * Edits a playback task that uses either the log or a list of carts, with the log box deciding
 * which controls are live. pUpdateControls holds that rule and has to run after each change of the
 * box or of the number of carts, which is why the box's handler, pAddCart and pDeleteCart call it.
 * The cart list is held as list widget lines and stored in the task as one comma text. Buttons and
 * the list's Insert and Delete keys lead to the same two methods.
 */
#include "corvane/admin/tasks/frmTaskEditStartPlay.h"

#include "common/settings/cartCategories.h"
#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace admintasks {

// clang-format off
const char* const StartPlayNote = "Check \"Play from Log\" to play the item on the log that is \"NextToPlay\".\r\n\r\nIf \"Play from Log\" is selected, the Play Channel is always set to -1-.\r\n\r\nTo play from a list of carts, uncheck \"Play from Log\" and add carts to the list.\r\n\r\nYou can select the play back channel when playing from a list of carts.\r\n\r\nTo play all carts in the cart list, check \"Play Entire List\".";
// clang-format on

TfrmTaskEditStartPlay::TfrmTaskEditStartPlay(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditStartPlay"));
    setWindowTitle(QStringLiteral("Update StartPlay Properties"));
    auto* grid = new QGridLayout(editorArea(*this));
    fromLog_ = new QCheckBox(QStringLiteral("&Play from Log"));
    fromLog_->setChecked(true);
    auto* channelLabel = new QLabel(QStringLiteral("Play Channel"));
    channel_ = new QSpinBox;
    channel_->setRange(1, 3);
    channel_->setValue(1);
    channelLabel->setBuddy(channel_);
    auto* listLabel = new QLabel(QStringLiteral("Cart List"));
    carts_ = new QListWidget;
    // The filter lets this form see the list's key presses before the list handles them.
    carts_->installEventFilter(this);
    listLabel->setBuddy(carts_);
    add_ = new QPushButton(QStringLiteral("&Add Cart"));
    delete_ = new QPushButton(QStringLiteral("&Delete Cart"));
    entire_ = new QCheckBox(QStringLiteral("Play Entire List"));
    grid->addWidget(fromLog_, 0, 0, 1, 2);
    grid->addWidget(channelLabel, 1, 0);
    grid->addWidget(channel_, 1, 1);
    grid->addWidget(listLabel, 2, 0);
    grid->addWidget(carts_, 3, 0, 3, 1);
    grid->addWidget(add_, 3, 1);
    grid->addWidget(delete_, 4, 1);
    grid->addWidget(entire_, 6, 0, 1, 2);
    grid->addWidget(noteGroup(QStringLiteral(" Start Play Properties "), QString::fromUtf8(StartPlayNote)), 0,
                    2, 7, 1);
    // The controls are brought in line first, then the form is marked, so both happen on a single
    // click.
    connect(fromLog_, &QCheckBox::toggled, this, [this] {
        pUpdateControls();
        pMarkModified();
    });
    connect(channel_, &QSpinBox::valueChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(entire_, &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
    connect(add_, &QPushButton::clicked, this, &TfrmTaskEditStartPlay::pAddCart);
    connect(delete_, &QPushButton::clicked, this, &TfrmTaskEditStartPlay::pDeleteCart);
}

void TfrmTaskEditStartPlay::pUpdateControls() {
    const bool fromLog = fromLog_->isChecked();
    // The log plays on channel 1 only. A chosen channel 3 becomes 1 when the box is checked and
    // stays 1 when it is cleared again.
    if (fromLog)
        channel_->setValue(1);
    for (QWidget* w : std::initializer_list<QWidget*>{channel_, add_, carts_, entire_})
        w->setEnabled(!fromLog);
    // Deleting also needs a line to delete, so this depends on the count and is worked out after
    // the loop has set the list's own state.
    delete_->setEnabled(!fromLog && carts_->isEnabled() && carts_->count() > 0);
}

void TfrmTaskEditStartPlay::pAddCart() {
    platform::InputRequest request;
    request.caption = QStringLiteral("Add Cart");
    request.prompt = QStringLiteral("4 Characters Only");
    // A cancelled input leaves the list and the modified state untouched.
    if (!platform::dialogs().inputQuery(request))
        return;
    // A cart of the wrong length is dropped after the warning; the input is not reopened, so the
    // user has to choose Add again.
    if (request.value.size() != 4) {
        platform::ShowWarning(QStringLiteral("Cart must be 4 characters long."), this);
        return;
    }
    // Carts are kept in upper case: "ab12" is listed as "AB12". Duplicates are accepted.
    carts_->addItem(request.value.toUpper());
    pMarkModified();
    pUpdateControls();
}

void TfrmTaskEditStartPlay::pDeleteCart() {
    if (carts_->count() == 0)
        return;
    QListWidgetItem* item = carts_->currentItem();
    // A list can have a current item that is not selected, so both are tested before anything is
    // removed.
    if (!item || !item->isSelected()) {
        platform::ShowInformation(QStringLiteral("You must select an item to delete."), this);
        return;
    }
    // takeItem hands the item's ownership to the caller, so it has to be deleted here.
    delete carts_->takeItem(carts_->row(item));
    pMarkModified();
    pUpdateControls();
}

bool TfrmTaskEditStartPlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == carts_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true ends the handling of the key, so the list does not act on it too.
        if (key == Qt::Key_Insert) {
            pAddCart();
            return true;
        }
        if (key == Qt::Key_Delete) {
            pDeleteCart();
            return true;
        }
    }
    return TfrmTaskEditBase::eventFilter(watched, event);
}

void TfrmTaskEditStartPlay::showEvent(QShowEvent* event) {
    TfrmTaskEditBase::showEvent(event);
    // Runs once, on the first show, so the enabled states match whatever was loaded before the
    // form appeared. Later shows leave them alone.
    if (!shown_) {
        shown_ = true;
        pUpdateControls();
    }
}

void TfrmTaskEditStartPlay::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    if (auto* t = dynamic_cast<const automation::TpvStartPlay*>(&task)) {
        // A changed value fires the toggled handler at once, which may set the channel to 1, so
        // the stored channel is put in afterwards.
        fromLog_->setChecked(t->PlayFromLog);
        channel_->setValue(t->Channel);
        entire_->setChecked(t->PlayEntireList);
        // Clearing first keeps a second load from appending to the carts of the one before.
        carts_->clear();
        carts_->addItems(settings::fromCommaText(t->CartMasks));
    }
}

void TfrmTaskEditStartPlay::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvStartPlay*>(&task)) {
        // All fields are stored whichever source is chosen, so the cart list is kept even while
        // the log is played.
        t->PlayFromLog = fromLog_->isChecked();
        t->Channel = channel_->value();
        t->PlayEntireList = entire_->isChecked();
        QStringList lines;
        for (int i = 0; i < carts_->count(); ++i)
            lines << carts_->item(i)->text();
        t->CartMasks = settings::toCommaText(lines);
    }
}

bool TfrmTaskEditStartPlay::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    // An empty list is accepted when the log is the source, since no cart is needed then.
    if (!fromLog_->isChecked() && carts_->count() == 0)
        return refuseEntry(*this, RefuseBox::Warning,
                           QStringLiteral("You must have at least one cart in the list."), carts_);
    return true;
}

} // namespace admintasks
