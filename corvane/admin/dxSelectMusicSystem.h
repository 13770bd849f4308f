#pragma once
// "Music System Selection": the choice of the music scheduling system whose export file is to be
// imported, with the chosen system's description.

#include <QDialog>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace admin {

class TfrmSelectMusicSystemCX : public QDialog {
    Q_OBJECT
public:
    // The four systems sorted by name, the one of kind preselected when it is 0 or above.
    explicit TfrmSelectMusicSystemCX(int preselectedKind = -1, QWidget* owner = nullptr);

    // The chosen system's kind; -1 when none is chosen.
    int selectedKind() const;
    void selectKind(int kind);

    QListWidget* SystemList;
    QGroupBox* DescriptionGroup;
    QLabel* DescriptionLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // OK without a choice warns and keeps the dialog open.
    void accept() override;
};

} // namespace admin
