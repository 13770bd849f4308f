#pragma once
// TAudioClipboard: the audio clipboard of decks 2 and 3 (the list "D2Queue"), one line a cart:
// the cart number, a blank and its description. The operator fills it by dragging carts from the
// inventory view or log rows from the grids, orders it by dragging its own lines, and removes a
// line with Delete. Decks 2 and 3 play its first line when their source is "Que".

#include <QListWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMimeData;

namespace onair {

// A line of the clipboard being dragged: its row as text.
inline constexpr const char* kClipboardRowMimeType = "application/x-corvane-clipboard-row";

class TAudioClipboard : public QListWidget {
    Q_OBJECT
public:
    explicit TAudioClipboard(QWidget* parent = nullptr);

    // The window turns a dropped inventory cart or log row into a clipboard line (empty: none).
    std::function<QString(const QMimeData*)> lineFor;
    // After every change of the lines (the decks' Play buttons follow it).
    std::function<void()> onChanged;

    QStringList lines() const;
    bool isEmpty() const { return count() == 0; }
    QString firstLine() const;
    void removeFirst();
    void addLine(const QString& line);
    int dragSourceIndex() const { return dragSource_; }
    // The data of a drag of the line at the row.
    std::unique_ptr<QMimeData> rowMimeData(int row) const;

    bool D2QueueDragOver(const QMimeData* data) const;
    // A drop at a point of the list's viewport.
    void D2QueueDragDrop(const QMimeData* data, const QPoint& at);
    void D2QueueMouseDown(Qt::MouseButton button, const QPoint& at);
    bool D2QueueKeyDown(int key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void changed();
    int dragSource_ = -1;
    QPoint pressAt_;
};

} // namespace onair
