#pragma once
// The program's own message dialog, built in code for each message (an icon, the word-wrapped
// text and a row of buttons, sized from the text and the font), its placement over a window,
// the one-line input box and the self-closing dialog.
//
// Callers ask through the dialog service (MsgDlgOverForm, MsgDlg, MsgDlgStd, InputQueryPos here,
// platform::MessageDlg and platform::TimedMessageDlg), so that preset answers and the headless
// service answer them in tests and in an unattended studio. The show* routines are the windows
// behind the service (WidgetDialogService); they show the window whatever the presets say.

#include "platform/dialogservice.h"

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace ui {

// Dialog units of a font: cx is the average width of the letters A-Z and a-z, cy their height.
struct DialogUnits {
    int cx = 0;
    int cy = 0;
    int h(int units) const; // units * cx / 4, rounded
    int v(int units) const; // units * cy / 8, rounded
};
DialogUnits dialogUnits(const QFont& font);
// a * b / c rounded to the nearest integer, halves away from zero (0 when c is 0).
int mulDiv(int a, int b, int c);

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog for the message; it is not placed yet (CreateMsgDialog and
    // CreateMsgDialogOver place it).
    TMessageForm(const QString& message, platform::MsgDlgType type, platform::MsgDlgButtons buttons,
                 QWidget* parent = nullptr);

    int HelpContext = 0;

    QLabel* image() const { return image_; }     // "Image"; null for a custom dialog
    QLabel* message() const { return message_; } // "Message"
    QPushButton* button(platform::MsgDlgBtn bit) const;
    QList<QPushButton*> buttons() const { return buttons_; }
    QPushButton* defaultButton() const { return default_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The result given when the time runs out, after the time in milliseconds (0: never).
    void setTimeOut(int milliseconds, int result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override; // closing the window otherwise: the cancel result

private:
    QLabel* image_ = nullptr;
    QLabel* message_ = nullptr;
    QList<QPushButton*> buttons_;
    QPushButton* default_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Called with the help context when a dialog's Help button is pressed; the dialog stays open.
// No handler: the button does nothing.
void setHelpHandler(std::function<void(int helpContext)> handler);
// Opens the help topic through the handler (nothing without one): the windows' "&Help" buttons.
void showHelp(int helpContext);

// The main window the dialogs centre over: the first visible main window of the application,
// null when there is none.
QWidget* mainWindow();

// The position of a dialog placed over a form lying on the given monitor: centred over the
// form; a dialog that would leave the monitor on the right moves 20 pixels inside its right
// edge, one that would leave it at the bottom moves up by its own height plus 20, one left of or
// above 0 goes to 20; then it moves only as far as needed to lie inside the monitor.
QPoint centerOverFormPos(const QRect& form, const QSize& dialog, const QRect& monitor);
// Places the dialog over the form by the rules above, on the form's monitor.
void CenterOverForm(QWidget* form, QWidget* dialog);
// Places a dialog asked over an owner: over it by CenterOverForm and kept above it; without an
// owner, centred over the main window (else the primary monitor).
void placeDialogOver(QWidget* dialog, QWidget* owner);

std::unique_ptr<TMessageForm> CreateMsgDialog(const QString& message, platform::MsgDlgType type,
                                              platform::MsgDlgButtons buttons);
std::unique_ptr<TMessageForm> CreateMsgDialogOver(const QString& message, platform::MsgDlgType type,
                                                  platform::MsgDlgButtons buttons, QWidget* owner);

// Entry points through the dialog service; they return the modal result.
int MsgDlgOverForm(const QString& message, platform::MsgDlgType type, platform::MsgDlgButtons buttons,
                   QWidget* owner, int helpContext = 0);
int MsgDlg(const QString& message, platform::MsgDlgType type, platform::MsgDlgButtons buttons,
           int helpContext = 0);
int MsgDlgStd(const QString& message, platform::MsgDlgType type, platform::MsgDlgButtons buttons,
              int helpContext = 0);
// Asks for one line of text; with x and y both not below 0 the box is placed there, otherwise it
// is centred over the main window. True and the text on OK; false and the value unchanged else.
bool InputQueryPos(const QString& caption, const QString& prompt, int x, int y, QString& value);

// The windows themselves (main thread only).
int showMsgDlgOverForm(const QString& message, platform::MsgDlgType type, platform::MsgDlgButtons buttons,
                       QWidget* owner, int helpContext);
int showMsgDlg(const QString& message, platform::MsgDlgType type, platform::MsgDlgButtons buttons,
               int helpContext);
// Centred on the screen (over the owner when given), closes itself after timeoutMs with
// timeoutResult; returns that or the button pressed.
int showTimedMessageDlg(const QString& message, platform::MsgDlgType type, platform::MsgDlgButtons buttons,
                        int helpContext, int timeoutResult, QWidget* owner, int timeoutMs);
bool showInputQueryPos(const QString& caption, const QString& prompt, int x, int y, QString& value);

} // namespace ui
