#pragma once
// "Edit Cart Mask": one four-character cart mask. The caller puts the mask to edit into
// MaskEdit (empty for a new one) and reads mask() back when the dialog closes with OK.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace admin {

// The characters a mask may hold: "0"-"9", "A"-"Z", "!", "#", "*", "?", "{", "}".
bool isCartMaskChar(QChar c);
// The information a mask gets on OK: empty when it may be kept (wild cards aside).
QString cartMaskProblem(const QString& mask);

class TfrmEditCartMask : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditCartMask(QWidget* owner = nullptr);
    QString mask() const;

    QLineEdit* MaskEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // A mask of the wrong length or with a character outside the set keeps the dialog open with
    // the reason; a mask of wild cards only closes it after the operator's Yes.
    void accept() override;
};

} // namespace admin
