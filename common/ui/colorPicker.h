#pragma once
// TColorPicker: the colour selector of the settings windows. It lists the X11 named colours in
// their order as swatches (their names are not shown) and, last, "other", which asks for any
// colour through the dialog service. The chosen colour is kept as the colour text of the settings
// files, so a stored name such as "clBtnFace" comes back as it was.

#include <QColor>
#include <QComboBox>
#include <QString>

namespace ui {

class TColorPicker : public QComboBox {
    Q_OBJECT
public:
    explicit TColorPicker(QWidget* parent = nullptr);

    QString colorText() const { return text_; }
    QColor color() const;
    // Selects the named swatch of the colour, or shows it as the "other" entry.
    void setColorText(const QString& text);

    // The named colours in the order the picker lists them.
    static const QStringList& namedColors();

signals:
    void colorChanged();

private:
    void chosen(int index);
    void showColor();
    QString text_;
    bool setting_ = false;
};

} // namespace ui
