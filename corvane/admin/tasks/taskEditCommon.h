#pragma once
// What the task editors share beyond the base dialog: the mask fields (a line edit held to a
// regular expression, with a field check when it is left holding a text the expression does not
// accept), the lookup combos over a table of the database module (actions, external devices),
// and the refusal of a close check (message, Main page, focus).

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace database {
class TDMNexus;
}

namespace admintasks {

class TfrmTaskEditBase;

// The mask of the duration fields: hours 0 to 23, minutes and seconds, a point, two digits of
// hundredths and a fixed 0.
extern const char* const DurationMask;

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(const QString& pattern, QWidget* parent = nullptr);
    // The text matches the whole expression.
    bool IsMaskSatisfied() const;
    // The field's own error text, shown inside the editors' messages.
    static QString MaskErrorText() { return QStringLiteral("Invalid input value"); }
    // Runs the field check when the text does not satisfy the mask; the editors set it.
    void pCheckOnExit();
    std::function<void()> OnExitCheck;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// A fixed-list combo over the rows of a table: a text column shown, further columns in the
// drop-down, one value per line.
class TLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TLookupCombo(QWidget* parent = nullptr);
    struct Line {
        QStringList Columns;
        QVariant Value;
    };
    // The lines in the given order; headers empty: no header line in the drop-down.
    void setLines(const QList<Line>& lines, const QStringList& headers, const QList<int>& widths);
    // The value of the chosen line; null with no line chosen.
    QVariant value() const;
    // Chooses the line of the value; no line when none holds it.
    void setValue(const QVariant& value);
    bool hasValue() const { return currentIndex() >= 0; }
};

// The actions of the module sorted by name, with their IDs: "Action Name", "Action ID".
void fillActionLookup(TLookupCombo& combo, database::TDMNexus* dm, bool withHeader);
// The external devices sorted by name: "Device Name", "Port", the type (zero width); the value
// of a line is the pair (DeviceID, DeviceType) as a variant list.
void fillDeviceLookup(TLookupCombo& combo, database::TDMNexus* dm);
QVariant deviceValue(int deviceID, int deviceType);
int deviceIDOf(const QVariant& value);
int deviceTypeOf(const QVariant& value);

enum class RefuseBox { Warning, Information };
// A failed close or field check: the message in its box with OK, the Main page shown, the control
// focused (when given); always false.
bool refuseEntry(TfrmTaskEditBase& dlg, RefuseBox box, const QString& message, QWidget* focus);

// The time of a "hh:mm:ss.zzz" text as a day fraction; false when it is no time.
bool durationOfText(const QString& text, double& dayFraction);
// A day fraction as "hh:mm:ss.zzz", rounded to the millisecond.
QString durationText(double dayFraction);

} // namespace admintasks

namespace admintasks {
// The area of the Main page below the task name where an editor lays out its own controls.
QWidget* editorArea(TfrmTaskEditBase& dlg);
// A group box with a word-wrapped, centred text: the property notes of the editors.
QWidget* noteGroup(const QString& title, const QString& text);
} // namespace admintasks
