/*
 * A list widget that does its own drag and drop. A press notes the row in dragSource_, a far
 * enough move starts a drag carrying that row, and the drop comes back to D2QueueDragDrop, which
 * moves the line; other accepted data is turned into a line by the window's lineFor. The event
 * handlers only unpack Qt events for the D2Queue methods. The edits made here end in changed(),
 * which tells the window through onChanged.
 */
#include "corvane/onair/audioClipboard.h"

#include "corvane/logedit/dragItem.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace onair {

TAudioClipboard::TAudioClipboard(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("D2Queue"));
    setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop); // drags and drops are ours
    // Must come after setDragDropMode, which in NoDragDrop mode switches the accepting of drops
    // off again; without it no drop would reach the list.
    viewport()->setAcceptDrops(true);
}

QStringList TAudioClipboard::lines() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

QString TAudioClipboard::firstLine() const {
    return count() > 0 ? item(0)->text() : QString();
}

void TAudioClipboard::removeFirst() {
    if (count() > 0) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete takeItem(0);
        changed();
    }
}

void TAudioClipboard::addLine(const QString& line) {
    addItem(line);
    changed();
}

void TAudioClipboard::changed() {
    if (onChanged)
        onChanged();
}

std::unique_ptr<QMimeData> TAudioClipboard::rowMimeData(int row) const {
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(kClipboardRowMimeType), QByteArray::number(row));
    return data;
}

bool TAudioClipboard::D2QueueDragOver(const QMimeData* data) const {
    return data && (data->hasFormat(QLatin1String(kClipboardRowMimeType)) ||
                    data->hasFormat(QLatin1String(logedit::kLogRowMimeType)) ||
                    data->hasFormat(QLatin1String(logedit::kInventoryCartMimeType)));
}

void TAudioClipboard::D2QueueDragDrop(const QMimeData* data, const QPoint& at) {
    if (!data)
        return;
    // A point below the last line has no index; target -1 then means appending.
    const QModelIndex under = indexAt(at);
    const int target = under.isValid() ? under.row() : -1;
    if (data->hasFormat(QLatin1String(kClipboardRowMimeType))) {
        // A line of the list moves to the row under the point, or to the end.
        bool ok = false;
        const int from = data->data(QLatin1String(kClipboardRowMimeType)).toInt(&ok);
        // The row must be a number, lie inside the list and equal the row noted at the press;
        // otherwise the drop changes nothing.
        if (!ok || from < 0 || from >= count() || from != dragSource_)
            return;
        QListWidgetItem* moved = takeItem(from);
        // The line ends up at the row it was dropped on, since taking it out first moves the later
        // rows up. From A B C D, row 0 dropped on row 2 leaves B C D, and the insert at 2 gives B
        // C A D.
        insertItem(target < 0 ? count() : std::min(target, count()), moved);
        setCurrentItem(moved);
        changed();
        return;
    }
    const QString line = lineFor ? lineFor(data) : QString();
    // No hook, or a hook that finds no line for the data, leaves the list alone and onChanged is
    // not called.
    if (line.isEmpty())
        return;
    if (target < 0)
        addItem(line);
    else
        insertItem(target, line);
    changed();
}

void TAudioClipboard::D2QueueMouseDown(Qt::MouseButton button, const QPoint& at) {
    if (button != Qt::LeftButton)
        return;
    const QModelIndex under = indexAt(at);
    // A press on the empty area sets -1, which keeps mouseMoveEvent from starting a drag.
    dragSource_ = under.isValid() ? under.row() : -1;
    if (dragSource_ >= 0)
        setCurrentRow(dragSource_);
}

bool TAudioClipboard::D2QueueKeyDown(int key) {
    if (key != Qt::Key_Delete)
        return false;
    const int row = currentRow();
    // Delete counts as handled even without a current row, so the base class does not see it.
    if (row < 0)
        return true;
    delete takeItem(row);
    if (count() > 0)
        setCurrentRow(std::min(row, count() - 1));
    changed();
    return true;
}

// The base class is not called, so the selection by mouse comes from D2QueueMouseDown alone.
void TAudioClipboard::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position().toPoint();
    D2QueueMouseDown(event->button(), pressAt_);
    event->accept();
}

void TAudioClipboard::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || dragSource_ < 0 ||
        (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, hence the release.
    drag->setMimeData(rowMimeData(dragSource_).release());
    // Returns only when the drag has ended; a drop on this same list has changed its rows by then.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void TAudioClipboard::keyPressEvent(QKeyEvent* event) {
    if (!D2QueueKeyDown(event->key()))
        QListWidget::keyPressEvent(event);
}

void TAudioClipboard::dragEnterEvent(QDragEnterEvent* event) {
    if (D2QueueDragOver(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TAudioClipboard::dragMoveEvent(QDragMoveEvent* event) {
    if (D2QueueDragOver(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TAudioClipboard::dropEvent(QDropEvent* event) {
    D2QueueDragDrop(event->mimeData(), event->position().toPoint());
    event->acceptProposedAction();
}

} // namespace onair
