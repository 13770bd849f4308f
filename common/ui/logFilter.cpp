/*
 * Tests log items against a set of conditions, stores such a set as an INI file and lets the user
 * edit it in a dialog. A condition is judged by turning the chosen field into text and comparing
 * that with the condition's value. The dialog keeps no FilterSet of its own: setFilterSet builds
 * one row of widgets per condition, and filterSet reads the widgets back. Enum values double as
 * array indexes and as combo box positions throughout, so the enums, the key and caption arrays
 * and the order in which items are added have to change together.
 */
#include "common/ui/logFilter.h"

#include "common/settings/pvIniFile.h"
#include "common/ui/textListFile.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// These keys are what stands in saved files, indexed by enum value. After a change to one of them,
// loadFilterSet rejects files that hold the old text.
const char* const fieldKeys[] = {"AiredOK", "LineType", "CartNo"};
const char* const opKeys[] = {"Equals", "NotEquals", "BeginsWith", "Contains"};
const QString filterFileFilter = QStringLiteral("Filter Files (*.FLT)|*.FLT|All Files (*.*)|*.*");

// The flag is given as "True" or "False" so that it goes through the same text comparisons as the
// other fields.
QString fieldText(const formats::TRiboLogItem& item, FilterField field) {
    switch (field) {
    case FilterField::AiredOK:
        return item.AiredOK ? QStringLiteral("True") : QStringLiteral("False");
    case FilterField::LineType:
        return item.LineType;
    case FilterField::CartNo:
        break;
    }
    return item.CartNo;
}

// Blanks at either end are ignored on both sides, and so is case: "begins with" and the value "ab
// " accept the cart "AB123". An empty value makes "equals" accept a blank field, while "begins
// with" and "contains" then accept any text.
bool conditionMatches(const FilterCondition& c, const formats::TRiboLogItem& item) {
    const QString text = fieldText(item, c.field).trimmed();
    const QString value = c.value.trimmed();
    switch (c.op) {
    case FilterOp::Equals:
        return text.compare(value, Qt::CaseInsensitive) == 0;
    case FilterOp::NotEquals:
        return text.compare(value, Qt::CaseInsensitive) != 0;
    case FilterOp::BeginsWith:
        return text.startsWith(value, Qt::CaseInsensitive);
    case FilterOp::Contains:
        break;
    }
    return text.contains(value, Qt::CaseInsensitive);
}

// The position of the key in the array is the enum value. When no key fits, an empty text
// included, out keeps its value and the result is false.
template <typename E, size_t N> bool enumFromKey(const char* const (&keys)[N], const QString& key, E& out) {
    for (size_t i = 0; i < N; ++i)
        if (key.compare(QLatin1String(keys[i]), Qt::CaseInsensitive) == 0) {
            out = E(i);
            return true;
        }
    return false;
}

} // namespace

bool filterMatches(const FilterSet& set, const formats::TRiboLogItem& item) {
    // Without this test an empty set joined by "any" would reach the final return and reject the
    // item.
    if (set.conditions.empty())
        return true;
    for (const FilterCondition& c : set.conditions) {
        const bool m = conditionMatches(c, item);
        if (set.matchAll && !m)
            return false;
        if (!set.matchAll && m)
            return true;
    }
    // Getting here means that no condition settled the matter early: under "all" none failed, so
    // the item passes; under "any" none matched, so it does not.
    return set.matchAll;
}

QString filterFieldCaption(FilterField field) {
    static const char* const captions[] = {"Aired OK", "Line Type", "Cart No"};
    return QString::fromLatin1(captions[int(field)]);
}

QString filterOpCaption(FilterOp op) {
    static const char* const captions[] = {"equals", "does not equal", "begins with", "contains"};
    return QString::fromLatin1(captions[int(op)]);
}

// An empty set gives an empty text.
QString filterDescription(const FilterSet& set) {
    QStringList parts;
    for (const FilterCondition& c : set.conditions)
        parts << filterFieldCaption(c.field) + ' ' + filterOpCaption(c.op) + ' ' + c.value;
    return parts.join(set.matchAll ? QStringLiteral(" and ") : QStringLiteral(" or "));
}

// Count tells loadFilterSet how many sections to read, and the sections are numbered from 1, so
// two conditions give [Condition1] and [Condition2]. The result and the error text are those of
// writeTextListFile.
bool saveFilterSet(const QString& path, const FilterSet& set, QString* error) {
    QStringList lines{QStringLiteral("[Filter]"), QStringLiteral("Match=") + (set.matchAll ? "All" : "Any"),
                      QStringLiteral("Count=%1").arg(set.conditions.size())};
    int n = 0;
    for (const FilterCondition& c : set.conditions) {
        lines << QStringLiteral("[Condition%1]").arg(++n)
              << QStringLiteral("Field=") + QLatin1String(fieldKeys[int(c.field)])
              << QStringLiteral("Operator=") + QLatin1String(opKeys[int(c.op)])
              << QStringLiteral("Value=") + c.value;
    }
    return writeTextListFile(path, lines, error);
}

bool loadFilterSet(const QString& path, FilterSet& set, QString* error) {
    // Lets each check report its reason and return false in one statement; error may be null.
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The filter file %1 does not exist.").arg(path));
    settings::TpvMemIniFile ini(path);
    if (!ini.SectionExists(QStringLiteral("Filter")))
        return fail(QStringLiteral("%1 is not a filter file.").arg(path));
    // Everything is read into a local set and assigned at the end, so a bad condition halfway
    // through leaves the caller's set as it was.
    FilterSet read;
    // Any text other than "Any", or none at all, means that all conditions must match.
    read.matchAll = ini.ReadString("Filter", "Match", "All").compare("Any", Qt::CaseInsensitive) != 0;
    const int count = ini.ReadInteger("Filter", "Count", 0);
    // Count alone decides how far to read: sections beyond it are ignored, and a count of 0 gives
    // an empty set, which passes every item. An unknown field or operator key fails the whole
    // file, since skipping the condition would change what the filter lets through.
    for (int i = 1; i <= count; ++i) {
        const QString section = QStringLiteral("Condition%1").arg(i);
        FilterCondition c;
        if (!enumFromKey(fieldKeys, ini.ReadString(section, "Field", ""), c.field) ||
            !enumFromKey(opKeys, ini.ReadString(section, "Operator", ""), c.op))
            return fail(
                QStringLiteral("%1 holds a condition that is not understood ([%2]).").arg(path, section));
        c.value = ini.ReadString(section, "Value", "");
        read.conditions.push_back(c);
    }
    set = read;
    return true;
}

TfrmLogFilter::TfrmLogFilter(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogFilter"));
    setWindowTitle(QStringLiteral("Custom Filter"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Show the rows that meet"), this));
    match_ = new QComboBox(this);
    // The order matters: setFilterSet and filterSet take index 0 as "all".
    match_->addItems({QStringLiteral("all of the conditions"), QStringLiteral("any of the conditions")});
    top->addWidget(match_);
    top->addStretch();
    outer->addLayout(top);
    // Condition rows get a layout of their own ahead of the stretch, so rows added later still
    // appear above the empty space and the commands.
    rows_ = new QVBoxLayout;
    outer->addLayout(rows_);
    outer->addStretch();

    auto* commands = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add Condition"), this);
    auto* clear = new QPushButton(QStringLiteral("C&lear"), this);
    auto* open = new QPushButton(QStringLiteral("&Open..."), this);
    auto* save = new QPushButton(QStringLiteral("Save &As..."), this);
    for (auto* b : {add, clear, open, save}) {
        // Push buttons in a dialog are auto-default unless told otherwise; these would then
        // compete with OK for the Enter key pressed in a value field.
        b->setAutoDefault(false);
        commands->addWidget(b);
    }
    outer->addLayout(commands);
    // The clicked signal carries a bool, which addCondition does not take; the lambda calls it
    // with the default condition, "Cart No equals" and an empty value.
    connect(add, &QPushButton::clicked, this, [this] { addCondition(); });
    connect(clear, &QPushButton::clicked, this, &TfrmLogFilter::clearConditions);
    connect(open, &QPushButton::clicked, this, &TfrmLogFilter::OpenFilter);
    connect(save, &QPushButton::clicked, this, &TfrmLogFilter::SaveFilter);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK just closes the dialog. The conditions remain in the widgets, where filterSet can still
    // read them.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(box);
    resize(480, 260);
}

void TfrmLogFilter::addCondition(const FilterCondition& c) {
    Row row;
    row.widget = new QWidget(this);
    auto* h = new QHBoxLayout(row.widget);
    h->setContentsMargins(0, 0, 0, 0);
    row.field = new QComboBox(row.widget);
    // Items are added in enum order because the index is cast to and from the enum, here and in
    // filterSet.
    for (FilterField f : {FilterField::AiredOK, FilterField::LineType, FilterField::CartNo})
        row.field->addItem(filterFieldCaption(f));
    row.op = new QComboBox(row.widget);
    for (FilterOp o : {FilterOp::Equals, FilterOp::NotEquals, FilterOp::BeginsWith, FilterOp::Contains})
        row.op->addItem(filterOpCaption(o));
    row.value = new QComboBox(row.widget);
    row.value->setEditable(true);
    auto* remove = new QPushButton(QStringLiteral("Remove"), row.widget);
    remove->setAutoDefault(false);
    h->addWidget(row.field);
    h->addWidget(row.op);
    h->addWidget(row.value, 1);
    h->addWidget(remove);
    row.field->setCurrentIndex(int(c.field));
    row.op->setCurrentIndex(int(c.op));
    if (c.field == FilterField::AiredOK)
        row.value->addItems({QStringLiteral("True"), QStringLiteral("False")});
    // The box is editable, so the text is put in its edit field even when it is not in the list.
    row.value->setCurrentText(c.value);
    QWidget* w = row.widget;
    // Connected after the row has been filled, so that setting the initial field does not run the
    // handler. On a later change of field the old list goes, and "Aired OK" offers its two values
    // again.
    connect(row.field, &QComboBox::currentIndexChanged, row.value, [v = row.value](int index) {
        v->clear();
        if (FilterField(index) == FilterField::AiredOK)
            v->addItems({QStringLiteral("True"), QStringLiteral("False")});
    });
    // The row is looked up by its widget, since positions shift as other rows are removed. Its
    // entry goes first, so that conditionRows_ keeps no pointer to a dying widget.
    connect(remove, &QPushButton::clicked, this, [this, w] {
        for (auto it = conditionRows_.begin(); it != conditionRows_.end(); ++it)
            if (it->widget == w) {
                conditionRows_.erase(it);
                break;
            }
        // The button that was clicked is a child of this widget and its signal is still being
        // delivered, so the deletion has to wait for the event loop.
        w->deleteLater();
    });
    rows_->addWidget(row.widget);
    conditionRows_.push_back(row);
}

// Deletes at once, as neither the Clear button nor setFilterSet acts from inside a row. Each row
// widget takes its boxes and its button with it.
void TfrmLogFilter::clearConditions() {
    for (const Row& r : conditionRows_)
        delete r.widget;
    conditionRows_.clear();
}

int TfrmLogFilter::conditionCount() const {
    return int(conditionRows_.size());
}

// Replaces the rows shown; without the clearing, opening a second filter would add its conditions
// to the first.
void TfrmLogFilter::setFilterSet(const FilterSet& set) {
    clearConditions();
    match_->setCurrentIndex(set.matchAll ? 0 : 1);
    for (const FilterCondition& c : set.conditions)
        addCondition(c);
}

// The values are returned as typed; conditionMatches does the trimming.
FilterSet TfrmLogFilter::filterSet() const {
    FilterSet set;
    set.matchAll = match_->currentIndex() == 0;
    for (const Row& r : conditionRows_)
        set.conditions.push_back(
            {FilterField(r.field->currentIndex()), FilterOp(r.op->currentIndex()), r.value->currentText()});
    return set;
}

void TfrmLogFilter::OpenFilter() {
    const QString path = platform::PromptForFileName(
        platform::FileRequestKind::Open, QStringLiteral("Open Filter"), filterFileFilter,
        QStringLiteral("FLT"), platform::programFolder(), QString(), false, this);
    if (path.isEmpty())
        return;
    // Loaded into a separate set, so a file that cannot be used gives a warning and leaves the
    // rows on screen alone.
    FilterSet set;
    QString error;
    if (!loadFilterSet(path, set, &error)) {
        platform::ShowWarning(error, this);
        return;
    }
    setFilterSet(set);
}

// Saves what the rows show at this moment, whether or not the dialog is later accepted. An empty
// path ends the command without a message.
void TfrmLogFilter::SaveFilter() {
    const QString path = platform::PromptForFileName(
        platform::FileRequestKind::Save, QStringLiteral("Save Filter As"), filterFileFilter,
        QStringLiteral("FLT"), platform::programFolder(), QString(), true, this);
    if (path.isEmpty())
        return;
    QString error;
    if (!saveFilterSet(path, filterSet(), &error))
        platform::ShowWarning(QStringLiteral("Unable to save the filter to %1: %2").arg(path, error), this);
}

} // namespace ui
