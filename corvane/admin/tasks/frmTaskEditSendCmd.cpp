/*
 * Edits a command string for an external device and previews what will be sent, as hex or as
 * control codes. A change to the text or a click on an option runs pUpdatePreview, which has
 * previewTexts build both forms and shows the one selected. The task stores the text as typed
 * together with its three flags, not the converted bytes.
 */
#include "corvane/admin/tasks/frmTaskEditSendCmd.h"

#include "corvane/admin/tasks/frmCtrlCodes.h"
#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvSwitchers.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"
#include "platform/textcodec.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace admintasks {

namespace {

// Shared by the line edit and pInsertCtrlCode, so typed and inserted text obey the same length.
constexpr int commandLimit = 255;

// Writes each byte as "$" and two hex digits, so 0x41 and 0x0D become "$41, $0D". The cast to
// unsigned char keeps bytes from 0x80 up from turning negative where char is signed.
QString hexOfBytes(const QByteArray& bytes) {
    QStringList entries;
    for (char c : bytes)
        entries << QStringLiteral("$%1")
                       .arg(int(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0'))
                       .toUpper();
    return entries.join(QStringLiteral(", "));
}

} // namespace

TfrmTaskEditSendCmd::TfrmTaskEditSendCmd(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditSendCmd"));
    setWindowTitle(QStringLiteral("Update Send Command Properties"));
    auto* grid = new QGridLayout(editorArea(*this));
    auto* label = new QLabel(QStringLiteral("Command String"));
    command_ = new QLineEdit;
    command_->setMaxLength(commandLimit);
    command_->setToolTip(
        QStringLiteral("Enter the command string that is to be sent to the external device"));
    label->setBuddy(command_);
    asIs_ = new QCheckBox(QStringLiteral("Send Text \"As-Is\""));
    asIs_->setToolTip(QStringLiteral(
        "If checked, the command string is sent \"as-is\" with no control code interpretation"));
    addReturn_ = new QCheckBox(QStringLiteral("Append <CR>"));
    addReturn_->setToolTip(
        QStringLiteral("If checked, appends a carriage return to the command string when sent"));
    addLineFeed_ = new QCheckBox(QStringLiteral("Append <LF>"));
    addLineFeed_->setToolTip(
        QStringLiteral("If checked, appends a line feed to the command string when sent"));
    insertCode_ = new QPushButton(QStringLiteral("Insert Control Code"));
    insertCode_->setToolTip(QStringLiteral("Click to insert a control code in the Command String"));
    auto* preview = new QGroupBox(QStringLiteral(" Command String Preview "));
    auto* pv = new QGridLayout(preview);
    hex_ = new QRadioButton(QStringLiteral("Hex"));
    ctrl_ = new QRadioButton(QStringLiteral("Ctrl Codes"));
    hex_->setChecked(true);
    memo_ = new QPlainTextEdit;
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pv->addWidget(hex_, 0, 0);
    pv->addWidget(ctrl_, 0, 1);
    pv->addWidget(memo_, 1, 0, 1, 2);
    grid->addWidget(label, 0, 0);
    grid->addWidget(command_, 1, 0, 1, 3);
    grid->addWidget(asIs_, 2, 0);
    grid->addWidget(addReturn_, 2, 1);
    grid->addWidget(addLineFeed_, 2, 2);
    grid->addWidget(insertCode_, 3, 0);
    grid->addWidget(preview, 4, 0, 1, 3);

    connect(command_, &QLineEdit::textChanged, this, [this] {
        pUpdatePreview();
        pMarkModified();
    });
    // The clicked signal comes from the user and not from setChecked, so loading the flags does
    // not refresh the preview once per box. It also fires once per radio choice, where toggled
    // would fire for both buttons.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{asIs_, addReturn_, addLineFeed_, hex_, ctrl_})
        connect(b, &QAbstractButton::clicked, this, &TfrmTaskEditSendCmd::pUpdatePreview);
    // The Hex and Ctrl Codes buttons are left out because they only change the view and nothing in
    // the task.
    for (QCheckBox* b : {asIs_, addReturn_, addLineFeed_})
        connect(b, &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
    connect(insertCode_, &QPushButton::clicked, this, &TfrmTaskEditSendCmd::pInsertCtrlCode);
}

// Fills hex and ctrl from the same command and returns false, with both untouched, when its
// control tokens cannot be converted. As-is text always succeeds: "AB" with both appends gives
// "$41, $42, $0D, $0A" and "AB^M^J".
bool TfrmTaskEditSendCmd::previewTexts(const QString& command, bool asIs, bool addReturn, bool addLineFeed,
                                       QString& hex, QString& ctrl) {
    if (asIs) {
        // The characters go out as the station's bytes, one each ("?" for one it cannot hold).
        hex = hexOfBytes(platform::toStationText(command));
        ctrl = command;
        if (addReturn) {
            hex += QStringLiteral(", $0D");
            ctrl += QStringLiteral("^M");
        }
        if (addLineFeed) {
            hex += QStringLiteral(", $0A");
            ctrl += QStringLiteral("^J");
        }
        return true;
    }
    automation::TExtCmdArray bytes;
    // The conversion receives the two append flags itself, so unlike the as-is branch nothing is
    // added afterwards.
    if (!automation::TextToExtCmd(command, bytes, addReturn, addLineFeed))
        return false;
    hex = hexOfBytes(bytes);
    ctrl.clear();
    for (char c : bytes) {
        const int v = static_cast<unsigned char>(c);
        // Bytes 0 to 31 have no printable form and get their caret name; the others are turned
        // back into text one at a time, so 65 shows as "A".
        ctrl += v <= 31 ? automation::ControlCodeCaretName(v) : platform::fromStationText(QByteArray(1, c));
    }
    return true;
}

void TfrmTaskEditSendCmd::pUpdatePreview() {
    const QString command = command_->text();
    // Stopping here also keeps the as-is branch from starting its hex list with a comma when a
    // return or line feed is appended.
    if (command.isEmpty())
        return;
    QString hex, ctrl;
    if (!previewTexts(command, asIs_->isChecked(), addReturn_->isChecked(), addLineFeed_->isChecked(), hex,
                      ctrl)) {
        platform::MessageDlg(QStringLiteral("Control token processing failed!"),
                             platform::MsgDlgType::mtCustom, platform::mbOK);
        // The memo keeps the preview of the last command that could be converted.
        return;
    }
    memo_->setPlainText(hex_->isChecked() ? hex : ctrl);
    // Moves the view back to the top so that a long preview shows its first bytes.
    QTextCursor start = memo_->textCursor();
    start.movePosition(QTextCursor::Start);
    memo_->setTextCursor(start);
    memo_->ensureCursorVisible();
}

void TfrmTaskEditSendCmd::pInsertCtrlCode() {
    TfrmCtrlCodes picker(this);
    if (picker.exec() != QDialog::Accepted)
        return;
    const QString code = picker.selectedCode();
    if (code.isEmpty())
        return;
    // The position is read before setText, which moves the cursor to the end.
    const int caret = command_->cursorPosition();
    QString text = command_->text();
    text.insert(caret, code);
    // The result is cut at the limit, so the caret is bounded as well: a 4-character code added at
    // the end of 254 characters gives 258, cut to 255 with the caret at 255.
    command_->setText(text.left(commandLimit));
    command_->setCursorPosition(std::min(int(caret + code.size()), int(command_->text().size())));
}

void TfrmTaskEditSendCmd::showEvent(QShowEvent* event) {
    TfrmTaskEditBase::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // The controls have no skins, only the application's own look: the memo reads white on it.
    QPalette p = memo_->palette();
    p.setColor(QPalette::Base, QColor(Qt::white));
    memo_->setPalette(p);
}

void TfrmTaskEditSendCmd::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    if (auto* t = dynamic_cast<const automation::TpvSendCommand*>(&task)) {
        // The flags go in before the text because setText triggers a preview that reads them; the
        // other way round, an as-is command could be parsed for control tokens and raise the
        // failure message.
        asIs_->setChecked(t->AsIs);
        addReturn_->setChecked(t->AddReturn);
        addLineFeed_->setChecked(t->AddLineFeed);
        command_->setText(t->Command);
    }
    // An unchanged text fires no textChanged, so a reload that differs only in its flags needs
    // this call to bring the preview up to date.
    pUpdatePreview();
}

void TfrmTaskEditSendCmd::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    if (auto* t = dynamic_cast<automation::TpvSendCommand*>(&task)) {
        t->Command = command_->text();
        t->AsIs = asIs_->isChecked();
        t->AddReturn = addReturn_->isChecked();
        t->AddLineFeed = addLineFeed_->isChecked();
    }
}

bool TfrmTaskEditSendCmd::fValidateEntries() {
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    // Spaces count as a command, since the text is tested untrimmed. The append boxes alone are
    // not enough: a bare carriage return has to be entered as a control code.
    if (command_->text().isEmpty())
        return refuseEntry(*this, RefuseBox::Warning, QStringLiteral("You must enter a command string."),
                           command_);
    return true;
}

} // namespace admintasks
