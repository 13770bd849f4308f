#pragma once
// The binary log viewer's custom filter: conditions on "Aired OK", "Line Type" and "Cart No",
// joined by all or any, kept as a small INI file, and the dialog that edits them.

#include "common/formats/RiboLogList.h"

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QVBoxLayout;

namespace ui {

enum class FilterField { AiredOK = 0, LineType = 1, CartNo = 2 };
enum class FilterOp { Equals = 0, NotEquals = 1, BeginsWith = 2, Contains = 3 };

struct FilterCondition {
    FilterField field = FilterField::CartNo;
    FilterOp op = FilterOp::Equals;
    QString value; // "True" or "False" for "Aired OK"; other texts compare without regard to case
    bool operator==(const FilterCondition&) const = default;
};

struct FilterSet {
    bool matchAll = true;
    std::vector<FilterCondition> conditions;
    bool isEmpty() const { return conditions.empty(); }
    bool operator==(const FilterSet&) const = default;
};

// An empty set passes every item.
bool filterMatches(const FilterSet& set, const formats::TRiboLogItem& item);
// "Cart No begins with AB and Line Type equals C".
QString filterDescription(const FilterSet& set);

QString filterFieldCaption(FilterField field); // "Aired OK", "Line Type", "Cart No"
QString filterOpCaption(FilterOp op);          // "equals", "does not equal", "begins with", "contains"

// [Filter] Match=All|Any, Count=n; [Condition1..n] Field=CartNo, Operator=BeginsWith, Value=AB.
bool saveFilterSet(const QString& path, const FilterSet& set, QString* error = nullptr);
// False (the set untouched) with the reason when the file is missing or is no filter file.
bool loadFilterSet(const QString& path, FilterSet& set, QString* error = nullptr);

// The condition dialog: one row per condition (field, operator, value), all or any, and its
// file commands; the open and save dialogs start in the program folder.
class TfrmLogFilter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogFilter(QWidget* owner = nullptr);
    void setFilterSet(const FilterSet& set);
    FilterSet filterSet() const;
    void addCondition(const FilterCondition& condition = {});
    void clearConditions();
    int conditionCount() const;

    void OpenFilter();
    void SaveFilter();

private:
    QComboBox* match_;
    QVBoxLayout* rows_;
    struct Row {
        QWidget* widget;
        QComboBox* field;
        QComboBox* op;
        QComboBox* value;
    };
    std::vector<Row> conditionRows_;
};

} // namespace ui
