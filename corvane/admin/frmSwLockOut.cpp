/*
 * Shows one spin box per device input for its lock-out time in seconds and lets the user accept or
 * cancel the edited list. The constructor fills the rows once; after that the spin boxes are the
 * only store of the values, and reading, printing and the bulk commands all reach them through
 * valueEditor. A change enables Apply by way of markModified, and Apply merely accepts the dialog.
 * Nothing is sent to a device here: the result is what Values() returns.
 */
#include "corvane/admin/frmSwLockOut.h"

#include "common/ui/pvPrintStrings.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

namespace {
// The lock-out cell's up-down editor. Any whole number may be typed, so that a value out of range
// reaches the check: on leaving the cell (or Enter) it is refused with the editor's error text and
// the range, and the cell shows its previous value again.
class TLockOutEditor : public QSpinBox {
public:
    explicit TLockOutEditor(QWidget* dialog) : dialog_(dialog) {
        setRange(0, 59);
        // The value changes when the typed text is taken, so a refused text leaves it as it was.
        setKeyboardTracking(false);
    }

protected:
    // An out-of-range whole number is Intermediate rather than Invalid, since Invalid would block
    // the keystroke. So "75" can stand until the cell is left and then goes through fixup. Empty
    // text or a lone sign takes the same path, while "abc" or "1.5" cannot be typed at all.
    QValidator::State validate(QString& input, int&) const override {
        const QString text = input.trimmed();
        if (text.isEmpty() || text == QStringLiteral("-") || text == QStringLiteral("+"))
            return QValidator::Intermediate;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            return QValidator::Invalid;
        return value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void fixup(QString& input) const override {
        const QString text = QStringLiteral("Invalid value \"%1\"").arg(input.trimmed()) +
                             QStringLiteral(" - Values must be between 0 and 59 seconds.");
        // With keyboard tracking off, value() is still the last accepted number, so the old text
        // comes back and passes the check that follows.
        input = textFromValue(value());
        // Shown once the editor is done with its text, not from inside its own check.
        QTimer::singleShot(0, dialog_, [dialog = dialog_, text] { platform::ShowWarning(text, dialog); });
    }

private:
    QPointer<QWidget> dialog_;
};
} // namespace

TfrmSwLockOut::TfrmSwLockOut(const QString& heading, const QStringList& labels, const QList<int>& values,
                             QWidget* owner)
    : QDialog(owner), heading_(heading) {
    setObjectName(QStringLiteral("frmSwLockOut"));
    setWindowTitle(QStringLiteral("Modify Device Input Relay Lock-Out"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    headingLabel_ = new QLabel(heading);
    table_ = new QTableWidget(int(labels.size()), 3);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("Input Name"), QStringLiteral("Lock-Out")});
    table_->verticalHeader()->hide();
    table_->setToolTip(QStringLiteral("Lock-out values are in seconds"));
    for (int i = 0; i < labels.size(); ++i) {
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setFlags(Qt::ItemIsEnabled);
        auto* name = new QTableWidgetItem(labels[i]);
        name->setFlags(Qt::ItemIsEnabled);
        table_->setItem(i, 0, number);
        table_->setItem(i, 1, name);
        auto* spin = new TLockOutEditor(this);
        // A missing entry gives 0 and an out-of-range one is clamped, so 75 becomes 59. The value
        // is set before valueChanged is connected, which keeps Apply disabled until something is
        // edited.
        spin->setValue(std::clamp(values.value(i), 0, 59));
        connect(spin, &QSpinBox::valueChanged, this, &TfrmSwLockOut::markModified);
        table_->setCellWidget(i, 2, spin);
    }
    table_->horizontalHeader()->setStretchLastSection(true);

    menu_ = new QMenu(table_);
    reset_ = menu_->addAction(QStringLiteral("Reset All Lock-Out Values to Zero"));
    print_ = menu_->addAction(QStringLiteral("Print Lock-Out Information"));
    setAll_ = menu_->addAction(QStringLiteral("Set All Lock-Out Values to .."));
    const bool rows = !labels.isEmpty();
    reset_->setEnabled(rows);
    // Printer availability is read once, when the dialog is built; a printer added while it is
    // open does not enable the command.
    print_->setEnabled(rows && ui::fPrinterAvailable());
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(table_->viewport()->mapToGlobal(pos)); });
    connect(reset_, &QAction::triggered, this, &TfrmSwLockOut::ResetAll);
    connect(print_, &QAction::triggered, this, &TfrmSwLockOut::PrintLockOuts);
    connect(setAll_, &QAction::triggered, this, &TfrmSwLockOut::SetAllValues);

    apply_ = new QPushButton(QStringLiteral("&Apply"));
    apply_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(420, 480);
}

QSpinBox* TfrmSwLockOut::valueEditor(int row) const {
    // Null for a row without an editor. The loops in this class stay within rowCount(), where the
    // constructor has put an editor in each row.
    return qobject_cast<QSpinBox*>(table_->cellWidget(row, 2));
}

QList<int> TfrmSwLockOut::Values() const {
    QList<int> out;
    for (int i = 0; i < table_->rowCount(); ++i)
        out << valueEditor(i)->value();
    return out;
}

void TfrmSwLockOut::markModified() {
    apply_->setEnabled(true);
}

void TfrmSwLockOut::ResetAll() {
    for (int i = 0; i < table_->rowCount(); ++i)
        valueEditor(i)->setValue(0);
    // setValue signals only when the number changes, so with all rows already at 0 it is this call
    // that enables Apply.
    markModified();
}

// Both checks come before any row is touched, so a refused answer leaves the values alone. Empty
// text, "abc" and "1.5" fail in toInt and get the first warning; "75" parses and gets the second.
bool TfrmSwLockOut::applySetAll(const QString& answer) {
    bool ok = false;
    const int value = answer.trimmed().toInt(&ok);
    if (!ok) {
        platform::ShowWarning(QStringLiteral("You must enter a numeric value between 0 and 59."), this);
        return false;
    }
    if (value < 0 || value > 59) {
        platform::ShowWarning(QStringLiteral("The value must be between 0 and 59."), this);
        return false;
    }
    for (int i = 0; i < table_->rowCount(); ++i)
        valueEditor(i)->setValue(value);
    markModified();
    return true;
}

void TfrmSwLockOut::SetAllValues() {
    platform::InputRequest request;
    request.caption = QStringLiteral("Set All Values");
    request.prompt = QStringLiteral("Enter Value (in seconds):");
    if (platform::dialogs().inputQuery(request))
        applySetAll(request.value);
}

QStringList TfrmSwLockOut::printLines() const {
    QStringList lines;
    const QList<int> values = Values();
    // The row number is padded to two digits: the first row with a value of 5 prints as "01 : name
    // [ 5 Seconds ]".
    for (int i = 0; i < table_->rowCount(); ++i)
        lines << QString::asprintf("%2.2d : %s [ %d Seconds ]", i + 1, qPrintable(table_->item(i, 1)->text()),
                                   values[i]);
    return lines;
}

void TfrmSwLockOut::PrintLockOuts() {
    const int pages = ui::printStringsStandard(printLines(), table_->font(),
                                               QStringLiteral("Input Relay Lock-Outs - ") + heading_);
    // The message is headed with the title of the owner's top-level window, or with this dialog's
    // own title when it has no owner.
    const QString caption = parentWidget() ? parentWidget()->window()->windowTitle() : windowTitle();
    platform::ShowInformation(caption + QStringLiteral(": %1 pages printed").arg(pages), this);
}

} // namespace admin
