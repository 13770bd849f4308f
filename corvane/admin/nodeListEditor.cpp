/*
 * Lets the user tick and rename station nodes in a popup list, and converts between stored comma
 * text and what is shown. pEditNodeList builds the dialog from the names and the stored selection,
 * runs it modally, then reads both back from the list widget, which holds the edits while the
 * dialog is open. A row's position is its node index, so reordering or removing rows would change
 * what a stored selection means. Indexes are stored from 0 and displayed from 1.
 */
#include "corvane/admin/nodeListEditor.h"

#include "common/settings/cartCategories.h"
#include "platform/dialogservice.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

// The result has exactly kStationNodeCount names. Surplus names are dropped from the end, and gaps
// are named by position: a text of three names continues with "Station Node 04".
QStringList stationNodeNames(const QString& commaText) {
    QStringList names = commaText.isEmpty() ? QStringList() : settings::fromCommaText(commaText);
    while (names.size() > kStationNodeCount)
        names.removeLast();
    for (int i = int(names.size()); i < kStationNodeCount; ++i)
        names << QStringLiteral("Station Node %1").arg(i + 1, 2, 10, QLatin1Char('0'));
    return names;
}

// Parts that are not whole numbers are left out, and spaces around a number are accepted: "0, x,5"
// gives "1,6".
QString nodeSelectionDisplay(const QString& selection) {
    QStringList out;
    for (const QString& part : selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok)
            out << QString::number(n + 1);
    }
    return out.join(QLatin1Char(','));
}

TNodeListEditor::TNodeListEditor(const QStringList& names, const QString& selection, QWidget* owner)
    : QDialog(owner, Qt::Popup) {
    setObjectName(QStringLiteral("NodeListEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Edit Include List (F2=Edit Names)"), this));
    NodeList = new QListWidget(this);
    layout->addWidget(NodeList);
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    layout->addWidget(CloseButton);
    QList<int> checked;
    for (const QString& part : selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok)
            checked << n;
    }
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(names[i], NodeList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An index beyond the list matches no row, so it is gone when the selection is read back.
        // A text without a readable number, such as "x", is not empty and leaves each row
        // unchecked.
        item->setCheckState(selection.isEmpty() || checked.contains(i) ? Qt::Checked : Qt::Unchecked);
    }
    // With this policy the right-click menu is built from the list's own actions, so they must be
    // added to NodeList and not to the dialog.
    NodeList->setContextMenuPolicy(Qt::ActionsContextMenu);
    CheckAllAction = new QAction(QStringLiteral("Check All"), this);
    UncheckAllAction = new QAction(QStringLiteral("Uncheck (Clear) All"), this);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    EditNameAction = new QAction(QStringLiteral("Edit Station Name"), this);
    NodeList->addActions({CheckAllAction, UncheckAllAction, separator, EditNameAction});
    connect(CheckAllAction, &QAction::triggered, this, [this] { checkAll(true); });
    connect(UncheckAllAction, &QAction::triggered, this, [this] { checkAll(false); });
    connect(EditNameAction, &QAction::triggered, this, &TNodeListEditor::editName);
    connect(NodeList, &QListWidget::itemDoubleClicked, this, &TNodeListEditor::editName);
    // accept() is virtual, so the button reaches the override below and its check for an empty
    // selection.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

QStringList TNodeListEditor::names() const {
    QStringList out;
    for (int i = 0; i < NodeList->count(); ++i)
        out << NodeList->item(i)->text();
    return out;
}

// Walking the rows from the top puts the indexes in ascending order without duplicates: a dialog
// opened with "5,0,0" returns "0,5".
QString TNodeListEditor::selection() const {
    QStringList out;
    for (int i = 0; i < NodeList->count(); ++i)
        if (NodeList->item(i)->checkState() == Qt::Checked)
            out << QString::number(i);
    return out.join(QLatin1Char(','));
}

void TNodeListEditor::checkAll(bool checked) {
    for (int i = 0; i < NodeList->count(); ++i)
        NodeList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TNodeListEditor::editName() {
    QListWidgetItem* item = NodeList->currentItem();
    if (!item)
        return;
    platform::InputRequest r;
    r.caption = QStringLiteral("Edit Station Name");
    r.prompt = QStringLiteral("Enter New Name");
    r.value = item->text();
    if (platform::dialogs().inputQuery(r))
        item->setText(r.value);
}

void TNodeListEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F2) {
        editName();
        return;
    }
    // The other keys must go on to QDialog, which closes on Escape by rejecting, without passing
    // through accept().
    QDialog::keyPressEvent(e);
}

void TNodeListEditor::accept() {
    if (selection().isEmpty()) {
        platform::ShowWarning(QStringLiteral("You must select at least one station for distribution."), this);
        return;
    }
    QDialog::accept();
}

bool pEditNodeList(QStringList& nodeNames, QString& selection, QWidget* owner) {
    TNodeListEditor editor(nodeNames, selection, owner);
    const bool closed = editor.exec() == QDialog::Accepted;
    // Renamed nodes are kept even when nothing is checked.
    nodeNames = editor.names();
    // Only an accepted dialog has passed the check for at least one station, so a dismissed one
    // leaves the caller's selection untouched.
    if (closed)
        selection = editor.selection();
    return closed;
}

} // namespace admin
