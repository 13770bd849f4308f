/*
 * Supplies the field types and helpers that the task editors build on. The lookup combos are
 * filled from database tables: the fill functions gather and sort lines, and setLines turns them
 * into a model with one value per line, which value and setValue then use. Durations pass between
 * text and a fraction of a day, and refuseEntry gives failed checks a common ending.
 */
#include "corvane/admin/tasks/taskEditCommon.h"

#include "common/database/DMNexus.h"
#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "platform/dialogservice.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTime>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace admintasks {

// The hour may have one digit and the last digit must be 0: "9:05:00.250" fits, while
// "9:05:00.255" and "24:00:00.000" do not.
extern const char* const DurationMask = R"((0?\d|1\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{2,2}0)";

TMaskEdit::TMaskEdit(const QString& pattern, QWidget* parent) : QLineEdit(parent) {
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

// The validator lets an unfinished text such as "12:3" stand while it is being typed, as
// Intermediate; only Acceptable counts here. The text is copied because validate takes a reference
// it may change.
bool TMaskEdit::IsMaskSatisfied() const {
    QString t = text();
    int pos = 0;
    return validator()->validate(t, pos) == QValidator::Acceptable;
}

void TMaskEdit::pCheckOnExit() {
    if (!IsMaskSatisfied() && OnExitCheck)
        OnExitCheck();
}

void TMaskEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the editor as a whole (Cancel, another window) is no exit of the field.
    if (window()->isActiveWindow())
        pCheckOnExit();
}

TLookupCombo::TLookupCombo(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// Builds a fresh model and drop-down view on each call. The model has as many columns as the
// longest line, and at least one.
void TLookupCombo::setLines(const QList<Line>& lines, const QStringList& headers, const QList<int>& widths) {
    int columns = 1;
    for (const Line& l : lines)
        columns = std::max(columns, int(l.Columns.size()));
    auto* model = new QStandardItemModel(int(lines.size()), columns, this);
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < lines[r].Columns.size(); ++c) {
            auto* item = new QStandardItem(lines[r].Columns[c]);
            // The value sits under the user role of the first column, which is where itemData and
            // findData look for it by default.
            if (c == 0)
                item->setData(lines[r].Value, Qt::UserRole);
            model->setItem(r, c, item);
        }
    if (!headers.isEmpty())
        model->setHorizontalHeaderLabels(headers);
    auto* view = new QTreeView;
    view->setRootIsDecorated(false);
    view->setHeaderHidden(headers.isEmpty());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view has no columns until it gets the combo's model in setView, so the widths can only
    // be applied after that.
    setModel(model);
    setView(view);
    // A negative width leaves the column at its default and 0 hides it: {-1, 70, 0} gives a
    // default first column, a second of 70 and a hidden third.
    for (int c = 0; c < widths.size() && c < columns; ++c)
        if (widths[c] >= 0) {
            view->setColumnWidth(c, widths[c]);
            view->setColumnHidden(c, widths[c] == 0);
        }
    // Setting a model chooses its first line, so the choice is cleared to let the caller decide.
    setCurrentIndex(-1);
}

QVariant TLookupCombo::value() const {
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

void TLookupCombo::setValue(const QVariant& v) {
    setCurrentIndex(findData(v));
}

void fillActionLookup(TLookupCombo& combo, database::TDMNexus* dm, bool withHeader) {
    QList<TLookupCombo::Line> lines;
    if (dm) {
        database::TDbTable& t = dm->nxTblActions;
        for (int r = 0; r < t.RecordCount(); ++r) {
            const int id = t.RowValue(r, QStringLiteral("ActionID")).toInt();
            lines.append({{t.RowValue(r, QStringLiteral("ActionName")).toString(), QString::number(id)}, id});
        }
    }
    // Names compare without regard to case, and equal names keep their table order. Columns[0]
    // exists in each line, since the loop above always adds a name.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TLookupCombo::Line& a, const TLookupCombo::Line& b) {
                         return a.Columns[0].compare(b.Columns[0], Qt::CaseInsensitive) < 0;
                     });
    combo.setLines(lines,
                   withHeader ? QStringList{QStringLiteral("Action Name"), QStringLiteral("Action ID")}
                              : QStringList{},
                   {-1, 70});
}

// Both numbers make up the value, so TLookupCombo::setValue finds a device only when its ID and
// type both match: (7, 3) does not choose a line that holds (7, 2).
QVariant deviceValue(int deviceID, int deviceType) {
    return QVariantList{deviceID, deviceType};
}

// A null value becomes an empty list, and value(0) then falls back to an empty variant, so no
// choice reads as ID 0.
int deviceIDOf(const QVariant& value) {
    return value.toList().value(0).toInt();
}

int deviceTypeOf(const QVariant& value) {
    return value.toList().value(1).toInt();
}

void fillDeviceLookup(TLookupCombo& combo, database::TDMNexus* dm) {
    QList<TLookupCombo::Line> lines;
    if (dm) {
        database::TDbTable& t = dm->nxTblExtDevices;
        for (int r = 0; r < t.RecordCount(); ++r) {
            const int id = t.RowValue(r, QStringLiteral("DeviceID")).toInt();
            const int type = t.RowValue(r, QStringLiteral("DeviceType")).toInt();
            lines.append({{t.RowValue(r, QStringLiteral("DeviceName")).toString(),
                           t.RowValue(r, QStringLiteral("PortString")).toString(), QString::number(type)},
                          deviceValue(id, type)});
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TLookupCombo::Line& a, const TLookupCombo::Line& b) {
                         return a.Columns[0].compare(b.Columns[0], Qt::CaseInsensitive) < 0;
                     });
    combo.setLines(lines, {}, {-1, 70, 0});
}

// Returns false so that a check can report and fail in one return statement. The page is switched
// before the focus is set, because a control on a page that is not showing cannot take the
// keyboard.
bool refuseEntry(TfrmTaskEditBase& dlg, RefuseBox box, const QString& message, QWidget* focus) {
    if (box == RefuseBox::Warning)
        platform::ShowWarning(message, &dlg);
    else
        platform::ShowInformation(message, &dlg);
    if (dlg.pages()->currentWidget() != dlg.mainPage())
        dlg.switchPage();
    if (focus)
        focus->setFocus();
    return false;
}

// Divides by the 86400000 milliseconds of a day: "6:00:00.000" is 21600000 ms and gives 0.25. On
// failure dayFraction keeps its old value.
bool durationOfText(const QString& text, double& dayFraction) {
    const QTime t = QTime::fromString(text, QStringLiteral("h:mm:ss.zzz"));
    if (!t.isValid())
        return false;
    dayFraction = t.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

QString durationText(double dayFraction) {
    // Rounding absorbs the small errors of binary fractions. The remainder wraps a full day to
    // zero: 1.0 gives 86400000, which QTime cannot hold, and so becomes "00:00:00.000".
    const qint64 ms = std::llround(dayFraction * 86400000.0) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

} // namespace admintasks

namespace admintasks {

QWidget* editorArea(TfrmTaskEditBase& dlg) {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("editorArea"));
    // Takes row 1 of the main page's grid across both columns.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.mainPage()->layout()))
        grid->addWidget(area, 1, 0, 1, 2);
    return area;
}

QWidget* noteGroup(const QString& title, const QString& text) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    auto* label = new QLabel(text);
    // Wrapping keeps a long note from forcing the dialog as wide as its text.
    label->setWordWrap(true);
    layout->addWidget(label);
    return group;
}

} // namespace admintasks
