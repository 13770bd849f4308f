#pragma once
// TLogGridView: a log grid on the screen, a table view over a TLogGridModel. It drops the model's
// row cache before every paint (so that each row is decoded once per paint), tells the model
// which row has the focus, and follows the model's enabled state. The headings row is the
// horizontal header; row numbers are not shown.

#include <QTableView>

namespace logedit {

class TLogGridModel;

class TLogGridView : public QTableView {
    Q_OBJECT
public:
    explicit TLogGridView(TLogGridModel* model, QWidget* parent = nullptr);
    TLogGridModel* logModel() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TLogGridModel* model_;
};

} // namespace logedit
