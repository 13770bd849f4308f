#pragma once
// TfrmSelectNxServer: the window of a choice from a list ("Select DB Server": the remote database
// servers, with the check box "Set as Default Server"). OK needs a selected item, otherwise the
// request's empty-selection text is shown as information and the list stays open; a double click
// on an item is OK; Cancel, Escape and closing the window cancel. With a time-out the window
// closes itself as cancelled when the time runs out, so that an unattended start never waits.
//
// Callers ask through the dialog service (platform::dialogs().chooseItem), so that preset
// answers and the headless service answer them; showChooseItem is the window behind the service
// (WidgetDialogService).

#include "platform/dialogservice.h"

#include <QDeadlineTimer>
#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace ui {

class TfrmSelectNxServer : public QDialog {
    Q_OBJECT
public:
    // Builds the window for the request: its caption, prompt, items, preselected item and check
    // box (hidden when the request has no check text). It is not placed yet.
    explicit TfrmSelectNxServer(const platform::ChoiceRequest& request, QWidget* parent = nullptr);

    QLabel* promptLabel() const { return prompt_; }       // "lblSelect"
    QListWidget* serverList() const { return list_; }     // "cxLBServers"
    QCheckBox* defaultServerBox() const { return box_; }  // "cxChkBoxDefServer"
    QPushButton* okButton() const { return ok_; }         // "btnOK"
    QPushButton* cancelButton() const { return cancel_; } // "btnCancel"

    // The chosen item (-1 when none is selected) and the box's state.
    int selectedIndex() const;
    bool defaultServerChecked() const;

    // Closes the window as cancelled after the time in milliseconds (0: never).
    void setTimeOut(int milliseconds);

protected:
    void reject() override; // Escape and closing the window: cancelled

private:
    void tryAccept();

    QString emptySelectionText_;
    QLabel* prompt_ = nullptr;
    QListWidget* list_ = nullptr;
    QCheckBox* box_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
    QDeadlineTimer deadline_ = QDeadlineTimer::Forever;
};

// Shows the window for the request, placed over the request's owner (else centred over the main
// window), and waits for its answer; on OK the request's selected item and check box state are
// set and true is returned. The answer is reported to the dialog observer. Main thread only.
bool showChooseItem(platform::ChoiceRequest& request);

} // namespace ui
