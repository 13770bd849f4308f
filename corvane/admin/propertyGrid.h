#pragma once
// TPropertyGrid: a vertical property grid. Category rows (bold, spanning both columns) group the
// rows, which show their caption in the first column (200 pixels wide) and their editor in the
// second; a row may hold rows of its own, and a row may be hidden. Enter and Tab move the focus to
// the editor of the next visible row. The context menu holds "Expand All" and "Collapse All";
// owners may add more to it. Every editor tells the grid when its value changes, and the grid
// tells its owner by valueChanged().

#include <QComboBox>
#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

class QAction;
class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QStandardItemModel;
class QToolButton;
class QValidator;

namespace ui {
class TColorPicker;
}

namespace admin {

// A radio group of the values 0 to n-1 laid out in columns.
class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    TRadioGroup(const QStringList& items, int columns, QWidget* parent = nullptr);
    // The checked button's value, or the value last set when no button has it.
    int value() const;
    void setValue(int value);
    QButtonGroup* group() const { return group_; }

signals:
    void changed();

private:
    QButtonGroup* group_;
    int value_ = -1;
};

// A pick list over the rows of a table: the first column is the text shown in the row, the
// popup shows every column that is not hidden; each row has an ID. No selection is ID 0.
class TLookupList : public QComboBox {
    Q_OBJECT
public:
    TLookupList(const QStringList& headers, QList<int> hiddenColumns = {}, QWidget* parent = nullptr);
    void setRows(const QList<QStringList>& rows, const QList<int>& ids);
    int currentId() const;
    QString currentName() const;
    // Selects the row of the ID; none (the text cleared) when no row has it.
    void setCurrentId(int id);
    // The column of the selected row (empty when none).
    QString columnText(int column) const;

private:
    QStandardItemModel* model_;
    QList<int> hidden_;
};

// The editor of one row: the widgets of the row side by side, each reporting its changes.
class TPropertyEditor : public QWidget {
    Q_OBJECT
public:
    explicit TPropertyEditor(QWidget* parent = nullptr);

    // A check box, posting its value at once, with an optional fixed label beside it.
    QCheckBox* addCheck(const QString& fixedLabel = QString());
    QLabel* addLabel(const QString& text, const QString& hint = QString());
    QSpinBox* addSpin(int minimum, int maximum, int step = 1);
    QComboBox* addList(const QStringList& items = {});
    QComboBox* addEditableList(const QStringList& items);
    QLineEdit* addText(QValidator* validator = nullptr);
    QToolButton* addButton(const QString& text, const QString& hint = QString());
    TRadioGroup* addRadio(const QStringList& items, int columns);
    TLookupList* addLookup(const QStringList& headers, const QList<int>& hiddenColumns = {});
    ui::TColorPicker* addColor();
    // A sample drawn in the row's font and colours, not editable.
    QLabel* addSample(const QString& text);
    void addStretch();

    // The first widget of the row that takes the focus.
    QWidget* focusTarget() const;

signals:
    void changed();

private:
    template <class W> W* add(W* w);
    QHBoxLayout* layout_;
};

class TPropertyGrid : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int CaptionWidth = 200;

    explicit TPropertyGrid(QWidget* parent = nullptr);

    QTreeWidgetItem* addCategory(const QString& caption, bool expanded = true);
    // A row under a category or under another row; the grid takes the editor.
    TPropertyEditor* addRow(QTreeWidgetItem* parent, const QString& caption,
                            QTreeWidgetItem** item = nullptr);

    // The row or category of the caption (the first found), null when none.
    QTreeWidgetItem* findRow(const QString& caption) const;
    TPropertyEditor* editorOf(QTreeWidgetItem* item) const;
    bool isCategory(QTreeWidgetItem* item) const;
    QList<QTreeWidgetItem*> categories() const;

    // Focuses the editor of the visible row after the one given (the first row when null);
    // false when there is none.
    bool focusNextRow(QTreeWidgetItem* after);
    // Focuses the row's editor, showing the row (its parents expanded).
    void focusRow(QTreeWidgetItem* item);

    void expandAllRows() { expandAll(); }
    void collapseAllRows() { collapseAll(); }

    QMenu* ContextMenu;
    QAction* ExpandAllAction;
    QAction* CollapseAllAction;

signals:
    void valueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidgetItem* rowOfWidget(QObject* widget) const;
    void watchFocus(QWidget* w);
};

} // namespace admin
