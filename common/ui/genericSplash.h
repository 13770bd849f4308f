#pragma once
// TfrmGenericSplash: the borderless "Program Starting" window with a picture and a notice line,
// shown while the main program starts. A click anywhere hides it.

#include <QDialog>
#include <QImage>

class QLabel;

namespace ui {

// The notice line: bold white text with a silver raised edge, on a transparent ground.
class TRaisedLabel : public QWidget {
    Q_OBJECT
public:
    explicit TRaisedLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class TfrmGenericSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGenericSplash(QWidget* owner = nullptr);
    void SetNotice(const QString& text);
    // Shows the bitmap and sizes the window to it.
    void SetImage(const QImage& bitmap);
    TRaisedLabel* noticeLabel() const { return notice_; }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void centreOnScreen();
    QImage image_;
    TRaisedLabel* notice_;
};

} // namespace ui
