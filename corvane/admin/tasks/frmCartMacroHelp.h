#pragma once
// TfrmCartMacroHelp: the table of the macro characters a cart number may hold.

#include <QDialog>

namespace admintasks {

class TfrmCartMacroHelp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCartMacroHelp(QWidget* owner = nullptr);
    // The characters and their descriptions, in the order shown.
    static const QList<QPair<QString, QString>>& MacroDefinitions();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace admintasks
