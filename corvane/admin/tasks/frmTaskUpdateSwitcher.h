#pragma once
// TfrmTaskUpdateSwitcher: the editor of a task that turns switcher inputs on or off per output
// row: a grid of three-state boxes (greyed: leave the input as it is), rows 1 to 4, inputs 1 to
// 16, each box numbered row x 100 + input, laid out to the chosen device's rows and inputs.

#include "corvane/admin/tasks/frmTaskEditSwitcherBase.h"

#include <array>

class QGroupBox;

namespace admintasks {

class TfrmTaskUpdateSwitcher : public TfrmTaskEditSwitcherBase {
    Q_OBJECT
public:
    static constexpr int Rows = 4;
    static constexpr int Inputs = 16;

    explicit TfrmTaskUpdateSwitcher(QWidget* owner = nullptr);
    void pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) override;
    void pSaveToTask(automation::TpvTaskObject& task, QString& taskName) override;
    bool fValidateEntries() override;

    void pSetGridSize(int inputs, int rows);
    // The row menu's commands on row 1 to 4: greyed, checked or unchecked for all 16 boxes.
    void setRowState(int row, Qt::CheckState state);

    // Row 1 to 4, input 1 to 16.
    QCheckBox* box(int row, int input) const { return boxes_[row - 1][input - 1]; }
    QWidget* rowPanel(int row) const { return rows_[row - 1]; }
    QLabel* headerLabel(int input) const { return headers_[input - 1]; }
    QMenu* rowMenu(int row) const { return menus_[row - 1]; }
    QGroupBox* settingsGroup() const { return group_; }

protected:
    void deviceChanged() override;
    void showEvent(QShowEvent* event) override;

private:
    std::array<std::array<QCheckBox*, Inputs>, Rows> boxes_{};
    std::array<QWidget*, Rows> rows_{};
    std::array<QLabel*, Inputs> headers_{};
    std::array<QMenu*, Rows> menus_{};
    QGroupBox* group_;
    bool shown_ = false;
};

} // namespace admintasks
