#pragma once
// TfrmActionEdit: the editor of an action's task list. Tasks are dragged from the "Available
// Tasks" grid (the Tasks table of the module, by name, its rows groupable by a column) onto the list, lines
// are moved within it by dragging, deleted after a question, refreshed from their task by a double click;
// tasks can be created and edited from the grid, and an edited task's lines are rewritten in every action.

#include <QDialog>
#include <QListWidget>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

namespace database {
class TDMNexus;
}

namespace admin {

class TDbEditModel;
class TGridGroupModel;

// The MIME types of a drag: a task from the grid (its TaskID) and a line of the list (its row).
extern const char* const TaskIdMimeType;
extern const char* const TaskLineMimeType;

// The list of the action editor and of the action page: drops add or move lines.
class TActionTaskList : public QListWidget {
    Q_OBJECT
public:
    explicit TActionTaskList(QWidget* parent = nullptr);
    // The widest line + 10 when it is wider than the list, else 0; the list scrolls to it.
    void fitScrollWidth();
    // A new line at the row (-1: at the end), the scroll width grown to it.
    void insertLine(int row, const QString& line);
    int scrollWidth() const { return scrollWidth_; }
    QStringList lines() const;
    void setLines(const QStringList& lines);

    // Builds the line of a task by its ID; empty when there is none.
    std::function<QString(int taskID)> LineOfTask;

signals:
    void linesChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int lineWidth(const QString& line) const;
    int scrollWidth_ = 0;
};

class TfrmActionEdit : public QDialog {
    Q_OBJECT
public:
    TfrmActionEdit(database::TDMNexus& nexus, QWidget* owner = nullptr);

    void SetActionName(const QString& name);
    QString ActionName() const;
    void SetTaskLines(const QStringList& lines);
    QStringList TaskLines() const { return list_->lines(); }

    // The commands.
    void DeleteSelectedItem();
    void RefreshLine(QListWidgetItem* item);
    void CreateNewTask();
    void EditSelectedTask();
    void Validate();
    void PrintList();
    void CopyList();
    // Groups the grid's rows by a field's shown text; an empty field shows them ungrouped again.
    void GroupTasks(const QString& field);

    // True when the grid's focused row is a group row rather than a task.
    bool focusedGroupRow() const;
    // The drag of the grid's focused task (its TaskID); null on a group row or without a row.
    QMimeData* focusedTaskDrag() const;

    QLineEdit* nameEdit() const { return name_; }
    QTreeView* taskGrid() const { return grid_; }
    TActionTaskList* taskList() const { return list_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* validateButton() const { return validate_; }
    QMenu* listMenu() const { return listMenu_; }
    QMenu* gridMenu() const { return gridMenu_; }
    QAction* deleteItemAction() const { return deleteItem_; }
    QAction* printAction() const { return print_; }
    QAction* copyAction() const { return copy_; }
    QAction* editTaskAction() const { return editTask_; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void markModified();
    void updateCommands();
    QString lineOfTask(int taskID) const;
    // The TaskID of a grid row; null for a group row.
    QVariant gridTaskID(const QModelIndex& index) const;
    // The grid's row of a task, invalid when it shows none.
    QModelIndex gridIndexOf(const QVariant& taskID) const;
    bool locateGridTask(const QModelIndex& index);
    void showGridRows();
    void editTaskRow();

    database::TDMNexus& nexus_;
    bool loading_ = true;
    QLineEdit* name_;
    QTreeView* grid_;
    TDbEditModel* tasksView_;
    QSortFilterProxyModel* sortedTasks_;
    TGridGroupModel* groupedTasks_;
    TActionTaskList* list_;
    QPushButton* apply_;
    QPushButton* cancel_;
    QPushButton* validate_;
    QWidget* gridPanel_;
    QWidget* buttonPanel_;
    QMenu* listMenu_;
    QMenu* gridMenu_;
    QAction* deleteItem_;
    QAction* print_;
    QAction* copy_;
    QAction* createTask_;
    QAction* editTask_;
};

// The edit of the task on the Tasks table's current row, shared by the setup window's Tasks page
// and the action editor: the task in its kind's editor and, when applied, the row stored. False
// when the editor was cancelled or the row refused (its warning shown, error set).
struct TTaskRowEdit {
    int taskID = 0;
    QString line; // the task's new line in the action task lists
};
bool editTaskRow(database::TDMNexus& nexus, QWidget* owner, bool logDetails, TTaskRowEdit& result,
                 QString& error);
// The text a task grid shows for a TaskType: its kind's name, "*Unknown Task*" for none.
QVariant TaskKindText(const QVariant& type);

} // namespace admin
