#pragma once
// TfrmLogViewSearch: the binary log viewer's search dialog: the text (with the recent ones), the
// column, from the beginning of the field or anywhere in it, and the direction.

#include <QDialog>
#include <QStringList>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace ui {

class TfrmLogViewSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogViewSearch(QWidget* owner = nullptr);

    // The columns offered: caption and column number.
    void setFields(const std::vector<std::pair<QString, int>>& fields);
    void setRecent(const QStringList& texts);
    void setSearch(int column, const QString& text, bool anywhere, bool backward);
    void setShowBackward(bool show);

    int column() const; // -1 when none is chosen
    QString text() const;
    bool anywhere() const;
    bool backward() const;

    QComboBox* textBox() const { return text_; }
    QComboBox* fieldBox() const { return field_; }
    QRadioButton* beginningOption() const { return beginning_; }
    QRadioButton* anywhereOption() const { return anywhere_; }
    QCheckBox* backwardBox() const { return backward_; }
    QPushButton* searchButton() const { return search_; }

private:
    void updateButton();

    QComboBox* text_;
    QComboBox* field_;
    QRadioButton* beginning_;
    QRadioButton* anywhere_;
    QCheckBox* backward_;
    QPushButton* search_;
};

} // namespace ui
