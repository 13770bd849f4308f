/*
 * Edits one cart mask in a small modal form and lets it close with OK only when the mask passes.
 * Typed letters are raised to upper case as they arrive, the OK button leads to accept, and accept
 * runs cartMaskProblem before it asks about masks made of wild cards alone.
 */
#include "corvane/admin/dxCartMaskEdit.h"

#include "corvane/admin/dialogButtons.h"
#include "platform/dialogservice.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {

// Letters typed appear in upper case.
class UpperCaseEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Enter moves the focus on; the event stays accepted, so it doesn't reach the dialog and
        // press the default button.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            focusNextChild();
            return;
        }
        const QString text = e->text();
        // Only typed keys pass here. Text that comes in by pasting or setText keeps its case, and
        // accept then refuses its small letters.
        if (!text.isEmpty() && text != text.toUpper()) {
            QKeyEvent upper(e->type(), e->key(), e->modifiers(), text.toUpper(), e->isAutoRepeat(),
                            e->count());
            QLineEdit::keyPressEvent(&upper);
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

} // namespace

bool isCartMaskChar(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || QStringLiteral("!#*?{}").contains(c);
}

QString cartMaskProblem(const QString& mask) {
    if (mask.size() != 4)
        return QStringLiteral("Mask must be 4 characters long");
    // The first bad character is the one named: "A1b?" reports "b".
    for (QChar c : mask)
        if (!isCartMaskChar(c))
            return QStringLiteral("Invalid mask character: ") + c;
    return {};
}

TfrmEditCartMask::TfrmEditCartMask(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmEditCartMask"));
    setWindowTitle(QStringLiteral("Edit Cart Mask"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Cart Mask (exactly 4 characters)"), this));
    MaskEdit = new UpperCaseEdit(this);
    // The edit cuts longer text, so in this dialog the length message can only come up for a mask
    // that is too short.
    MaskEdit->setMaxLength(4);
    layout->addWidget(MaskEdit);
    const TDialogButtons buttons = addDialogButtons(this, layout, QStringLiteral("&OK"));
    OKButton = buttons.ok;
    CancelButton = buttons.cancel;
}

QString TfrmEditCartMask::mask() const {
    return MaskEdit->text();
}

void TfrmEditCartMask::accept() {
    const QString m = mask();
    const QString problem = cartMaskProblem(m);
    if (!problem.isEmpty()) {
        platform::ShowInformation(problem, this);
        MaskEdit->setFocus();
        return;
    }
    bool wild = true;
    for (QChar c : m)
        wild = wild && (c == QLatin1Char('?') || c == QLatin1Char('*'));
    if (wild && platform::MessageDlg(
                    QStringLiteral("All mask characters are wild cards.\r\nAny cart number will "
                                   "match this mask.\r\nAre you sure you want this mask?"),
                    platform::MsgDlgType::mtConfirmation, platform::mbYesNoCancel) != platform::mrYes)
        return;
    QDialog::accept();
}

} // namespace admin
