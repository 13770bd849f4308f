#pragma once
// The node-list editor of the inventory rows ("Limit Displayed Inventory to ..."): a check list
// of the 64 station node names, whose checked indexes (from 0) become the row's value as comma
// text ("0,1,2"); the names themselves may be renamed (F2, a double click, "Edit Station Name").

#include <QDialog>
#include <QStringList>

class QAction;
class QListWidget;
class QPushButton;

namespace admin {

constexpr int kStationNodeCount = 64;

// The station node names of [Params] DefSiteNames (comma text): "Station Node 01" to
// "Station Node 64" where the text is empty; a shorter list is filled up the same way.
QStringList stationNodeNames(const QString& commaText);
// The row's text: each stored index plus one ("0,1,2" shows "1,2,3").
QString nodeSelectionDisplay(const QString& selection);

class TNodeListEditor : public QDialog {
    Q_OBJECT
public:
    // The names and the row's value; an empty value checks every name.
    TNodeListEditor(const QStringList& names, const QString& selection, QWidget* owner = nullptr);

    QStringList names() const;
    // The comma text of the checked indexes.
    QString selection() const;
    void checkAll(bool checked);
    void editName();

    QListWidget* NodeList;
    QPushButton* CloseButton;
    QAction* CheckAllAction;
    QAction* UncheckAllAction;
    QAction* EditNameAction;

    // Closing with nothing checked warns and keeps the panel open.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Opens the editor on the row's value; returns true when it closed. The names (when renamed)
// and the value (when changed) are handed back; the caller marks the window modified.
bool pEditNodeList(QStringList& nodeNames, QString& selection, QWidget* owner = nullptr);

} // namespace admin
