/*
 * A combo box of colour swatches whose value is a text, not an index. Both a choice by the
 * operator and a call from outside end in setColorText, which stores the text, selects the
 * matching entry and emits colorChanged, even if the text is the same as before.
 */
#include "common/ui/colorPicker.h"

#include "common/settings/settingsFiles.h"
#include "platform/dialogservice.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

namespace {

QIcon swatch(const QColor& c) {
    QPixmap pm(32, 14);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

} // namespace

const QStringList& TColorPicker::namedColors() {
    static const QStringList names = QColor::colorNames();
    return names;
}

TColorPicker::TColorPicker(QWidget* parent) : QComboBox(parent) {
    setIconSize(QSize(32, 14));
    for (const QString& name : namedColors()) {
        addItem(swatch(QColor::fromString(name)), QString(), name);
        setItemData(count() - 1, name, Qt::ToolTipRole);
    }
    addItem(QStringLiteral("..."), QString()); // any other colour
    connect(this, &QComboBox::activated, this, &TColorPicker::chosen);
    setColorText(QStringLiteral("clBlack"));
}

QColor TColorPicker::color() const {
    // Black stands unless colorFromText writes another colour.
    QColor c(Qt::black);
    settings::colorFromText(text_, c);
    return c;
}

void TColorPicker::setColorText(const QString& text) {
    text_ = text;
    showColor();
    emit colorChanged();
}

void TColorPicker::showColor() {
    const QColor c = color();
    setting_ = true;
    int found = -1;
    // The last entry is left out of the search. Names that share a colour, such as aqua and cyan,
    // resolve to the first in the list.
    for (int i = 0; i + 1 < count(); ++i)
        if (QColor::fromString(itemData(i).toString()) == c) {
            found = i;
            break;
        }
    if (found < 0) {
        found = count() - 1;
        setItemIcon(found, swatch(c));
    }
    setCurrentIndex(found);
    setting_ = false;
}

void TColorPicker::chosen(int index) {
    if (setting_)
        return;
    if (index == count() - 1) {
        platform::ColorRequest r;
        r.title = QStringLiteral("Color");
        r.color = color().name();
        r.owner = this;
        if (platform::dialogs().chooseColor(r)) {
            QColor c(r.color);
            if (c.isValid() || settings::colorFromText(r.color, c)) {
                setColorText(settings::colorToText(c));
                return;
            }
        }
        // The box has already moved to the last entry, so a cancelled or unreadable choice must
        // put the old selection back; no signal is sent.
        showColor();
        return;
    }
    setColorText(settings::colorToText(QColor::fromString(itemData(index).toString())));
}

} // namespace ui
