#pragma once
// TfrmdxBusy: the borderless "Please Wait" window with a title and a message on a picture, shown
// while the program starts, closes or works.

#include <QDialog>
#include <QImage>

class QLabel;

namespace ui {

class TfrmdxBusy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmdxBusy(QWidget* owner = nullptr);
    void SetMessage(const QString& title, const QString& message);
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QImage background_;
    QLabel* title_;
    QLabel* message_;
};

} // namespace ui
