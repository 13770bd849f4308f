/*
 * Computes, shows and places the program's message and input dialogs. A TMessageForm measures its
 * text first, derives its fixed size from text, icon and buttons, and then creates the child
 * widgets at computed positions. The Create routines build and place a form, and the show routines
 * run one modally and report the answer through notifyDialogAnswered. MsgDlg and its neighbours
 * instead hand the request to the dialog service. The help handler is shared by the whole program
 * and guarded by a mutex; a form's HelpContext is read when Help is clicked, so it may be set
 * after construction.
 */
#include "common/ui/messageForm.h"

#include "common/ui/monitors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <mutex>

namespace ui {

using namespace platform;

// The product is formed in 64 bits so that two large ints do not overflow. Numerator and divisor
// are doubled so that half the divisor can be added exactly: for 1 * 6 / 4, (12 + 4) / 8 gives 2,
// where the plain quotient is 1.5. The sign is put back last, so -1.5 becomes -2.
int mulDiv(int a, int b, int c) {
    if (c == 0)
        return 0;
    long long p = (long long)a * b;
    long long q = (std::llabs(p) * 2 + std::llabs((long long)c)) / (2 * std::llabs((long long)c));
    return int(((p < 0) != (c < 0)) ? -q : q);
}

// With cx 7, a width of 50 units is 350 / 4 = 87.5, rounded to 88 pixels.
int DialogUnits::h(int units) const {
    return mulDiv(units, cx, 4);
}
int DialogUnits::v(int units) const {
    return mulDiv(units, cy, 8);
}

DialogUnits dialogUnits(const QFont& font) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The division by the 52 letters drops the remainder, so an advance of 370 pixels gives cx 7.
    QFontMetrics fm(font);
    return DialogUnits{fm.horizontalAdvance(letters) / 52, fm.height()};
}

namespace {

// Layout of the message dialog in dialog units.
constexpr int mcHorzMargin = 8;
constexpr int mcVertMargin = 8;
constexpr int mcHorzSpacing = 10;
constexpr int mcVertSpacing = 10;
constexpr int mcButtonWidth = 50;
constexpr int mcButtonHeight = 14;
constexpr int mcButtonSpacing = 4;
// Unlike the constants above, this is in pixels and does not grow with the font.
constexpr int iconSize = 32;

// Guards helpHandler, which setHelpHandler may replace while another thread reads it.
std::mutex helpMutex;
std::function<void(int)> helpHandler;

// Copies the handler under the lock and calls it after releasing it. The handler can therefore
// call setHelpHandler without deadlocking, and stays alive if it is replaced during the call.
void callHelp(int context) {
    std::function<void(int)> h;
    {
        std::lock_guard lock(helpMutex);
        h = helpHandler;
    }
    if (h)
        h(context);
}

QStyle::StandardPixmap iconOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::mtError:
        return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MsgDlgType::mtCustom:
        break;
    }
    // Reached for mtCustom, which has no icon; the form does not ask for one in that case.
    return QStyle::SP_CustomBase;
}

// The width of the primary monitor, the screen the texts are measured against.
int screenWidth() {
    QRect r = monitorRect(primaryMonitorIndex());
    return r.isValid() ? r.width() : 1024;
}

QRect screenRect() {
    QRect r = monitorRect(primaryMonitorIndex());
    return r.isValid() ? r : QRect(0, 0, 1024, 768);
}

// Centres a window over a rectangle and keeps it inside the monitor.
void centreOver(QWidget* w, const QRect& over) {
    // The window goes to the monitor that holds most of the rectangle. The upper limit is applied
    // before the lower one, so a window larger than the monitor keeps its top left corner visible.
    // Example: on a monitor from 0 to 1920, a window 400 wide centred over left 1700, width 300
    // would start at 1650 and is moved to 1520.
    QRect mon = monitorRect(monitorIndexOf(over));
    QPoint p = centredIn(over, w->size());
    if (mon.isValid()) {
        p.setX(std::max(mon.left(), std::min(p.x(), mon.left() + mon.width() - w->width())));
        p.setY(std::max(mon.top(), std::min(p.y(), mon.top() + mon.height() - w->height())));
    }
    w->move(p);
}

void centreOverMainWindow(QWidget* w) {
    if (QWidget* main = mainWindow())
        centreOver(w, main->frameGeometry());
    else
        centreOver(w, screenRect());
}

// Keeps a modal window above the window it was asked over.
void setTransientOwner(QWidget* w, QWidget* owner) {
    if (!owner)
        return;
    // Asking for the id creates the native window. Before that windowHandle() is null and the call
    // below would dereference it.
    w->winId();
    // The owner may be a child widget, so its top-level window is used; if that has no native
    // window yet, no link is made.
    if (QWindow* own = owner->window()->windowHandle())
        w->windowHandle()->setTransientParent(own);
}

// Blocks until the dialog closes, then reports the message together with the name of the result,
// including results given by a timeout or by closing the window.
int execAndNotify(QDialog& dlg, const QString& message) {
    int result = dlg.exec();
    notifyDialogAnswered(message, resultName(result));
    return result;
}

} // namespace

void setHelpHandler(std::function<void(int)> handler) {
    std::lock_guard lock(helpMutex);
    helpHandler = std::move(handler);
}

void showHelp(int helpContext) {
    callHelp(helpContext);
}

QWidget* mainWindow() {
    // The widget list belongs to QApplication, so a program running without one, such as a console
    // one, gets null here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

// The order matters: the font fixes the dialog units, the units and the wrapped text fix the size,
// and the widgets are placed from these numbers. No layout manager is involved, so a changed
// margin must be carried through both the size and the positions.
TMessageForm::TMessageForm(const QString& text, MsgDlgType type, MsgDlgButtons buttonSet, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MessageForm"));
    setFont(QApplication::font("QMessageBox"));
    const DialogUnits du = dialogUnits(font());
    const int hMargin = du.h(mcHorzMargin), vMargin = du.v(mcVertMargin);
    const int hSpacing = du.h(mcHorzSpacing), vSpacing = du.v(mcVertSpacing);
    const int buttonWidth = du.h(mcButtonWidth), buttonHeight = du.v(mcButtonHeight);
    const int buttonSpacing = du.h(mcButtonSpacing);

    QFontMetrics fm(font());
    // Text wraps at half the primary monitor's width. The rectangle's height of 0 does not limit
    // the result, which grows with the number of lines.
    QRect textRect =
        fm.boundingRect(QRect(0, 0, screenWidth() / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    textRect.moveTo(0, 0);
    const bool hasIcon = type != MsgDlgType::mtCustom;
    int iconTextWidth = textRect.width();
    int iconTextHeight = textRect.height();
    // The icon widens the block by its own size and a gap, and a one-line text still reserves the
    // icon's full height.
    if (hasIcon) {
        iconTextWidth += iconSize + hSpacing;
        iconTextHeight = std::max(iconTextHeight, iconSize);
    }

    int buttonCount = 0;
    // Counts by the same table that the loop creating the buttons uses, so the group width matches
    // what is built; a bit missing from the table takes no space.
    for (const auto& info : buttonTable())
        if (buttonSet & info.bit)
            ++buttonCount;
    // There is one gap fewer than there are buttons: three buttons of 88 pixels with gaps of 7
    // need 264 + 14 = 278.
    const int groupWidth =
        buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * hMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
    setFixedSize(clientWidth, clientHeight);
    setWindowTitle(dialogCaption(type));

    if (hasIcon) {
        image_ = new QLabel(this);
        image_->setObjectName(QStringLiteral("Image"));
        image_->setGeometry(hMargin, vMargin, iconSize, iconSize);
        image_->setPixmap(style()->standardIcon(iconOf(type), nullptr, this).pixmap(iconSize, iconSize));
    }
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setWordWrap(true);
    // Plain text keeps a message containing angle brackets from being interpreted as markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setMargin(0);
    message_->setText(text);
    // Taking the text width back off the block leaves the left margin alone, or the margin plus
    // icon and gap when there is an icon.
    message_->setGeometry(iconTextWidth + hMargin - textRect.width(), vMargin, textRect.width(),
                          textRect.height());

    const MsgDlgBtn def = platform::defaultButton(buttonSet);
    const MsgDlgBtn cancel = platform::cancelButton(buttonSet);
    int x = (clientWidth - groupWidth) / 2;
    const int y = vMargin + iconTextHeight + vSpacing;
    // Buttons appear from left to right in table order, whatever the order in which the caller
    // combined the bits.
    for (const auto& info : buttonTable()) {
        if (!(buttonSet & info.bit))
            continue;
        auto* b = new QPushButton(QString::fromLatin1(info.caption), this);
        b->setObjectName(QLatin1String(info.name));
        b->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        const int result = info.result;
        if (info.bit == mbHelp) {
            // Otherwise Help would become the default button on receiving focus, and Enter would
            // open help instead of answering.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this] { callHelp(HelpContext); });
        } else {
            // The result is captured by value because the loop variable is gone by the time of the
            // click.
            connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        }
        if (info.bit == def) {
            b->setDefault(true);
            default_ = b;
        }
        if (info.bit == cancel)
            cancel_ = b;
        buttons_.append(b);
    }
    if (default_)
        default_->setFocus();
}

// Finds the button by the object name given in the constructor; a bit this dialog was not built
// with gives null.
QPushButton* TMessageForm::button(MsgDlgBtn bit) const {
    for (const auto& info : buttonTable())
        if (info.bit == bit)
            return findChild<QPushButton*>(QLatin1String(info.name), Qt::FindDirectChildrenOnly);
    return nullptr;
}

void TMessageForm::setTimeOut(int milliseconds, int result) {
    // A new call replaces the running countdown, and 0 or less just cancels it. The pointer is
    // cleared so that the next call does not delete the same timer twice.
    delete timer_;
    timer_ = nullptr;
    if (milliseconds <= 0)
        return;
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(milliseconds);
    // Ends the dialog the same way a button does, so exec() returns the timeout result.
    connect(timer_, &QTimer::timeout, this, [this, result] {
        timer_->stop();
        done(result);
    });
    // The time runs from this call, not from the moment the window appears.
    timer_->start();
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
    // Escape acts as a click on the cancel button. In a dialog without one the key is swallowed,
    // because QDialog would otherwise call reject() and close a question that offers no way to
    // cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cancel_)
            cancel_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Callers can receive mrCancel even from a dialog without a Cancel button, so they must handle it.
void TMessageForm::reject() {
    done(mrCancel);
}

// Example on a 1920 x 1080 monitor at 0, 0: a 400 x 300 dialog over a 200 x 150 form at 1700, 900
// is first centred at 1600, 825. It would end at 2000 and 1125, so left becomes 1920 - 400 - 20 =
// 1500 and top becomes 825 - 320 = 505.
QPoint centerOverFormPos(const QRect& form, const QSize& dialog, const QRect& monitor) {
    int left = form.left() + (form.width() - dialog.width()) / 2;
    if (monitor.left() + monitor.width() < left + dialog.width())
        left = monitor.left() + monitor.width() - dialog.width() - 20;
    else if (left < 0)
        left = 20;
    int top = form.top() + (form.height() - dialog.height()) / 2;
    if (monitor.top() + monitor.height() < top + dialog.height())
        top = top - (dialog.height() + 20);
    else if (top < 0)
        top = 20;
    // Only as far as needed to lie inside the monitor (a dialog larger than the monitor keeps
    // its top left corner on it).
    if (monitor.isValid()) {
        left = std::min(left, monitor.left() + monitor.width() - dialog.width());
        left = std::max(left, monitor.left());
        top = std::min(top, monitor.top() + monitor.height() - dialog.height());
        top = std::max(top, monitor.top());
    }
    return QPoint(left, top);
}

void CenterOverForm(QWidget* form, QWidget* dialog) {
    if (!form || !dialog)
        return;
    // Uses the top-level window's frame, so passing a child widget centres over the whole window,
    // title bar included.
    const QRect f = form->window()->frameGeometry();
    dialog->move(centerOverFormPos(f, dialog->frameGeometry().size(), monitorRect(monitorIndexOf(f))));
}

// The caller owns the returned form. It has no widget parent; being kept above the main window
// comes from the transient link, which is skipped when there is no main window.
std::unique_ptr<TMessageForm> CreateMsgDialog(const QString& message, MsgDlgType type,
                                              MsgDlgButtons buttons) {
    auto dlg = std::make_unique<TMessageForm>(message, type, buttons);
    centreOverMainWindow(dlg.get());
    setTransientOwner(dlg.get(), mainWindow());
    return dlg;
}

void placeDialogOver(QWidget* dialog, QWidget* owner) {
    if (owner) {
        CenterOverForm(owner, dialog);
        setTransientOwner(dialog, owner);
    } else {
        centreOverMainWindow(dialog);
    }
}

std::unique_ptr<TMessageForm> CreateMsgDialogOver(const QString& message, MsgDlgType type,
                                                  MsgDlgButtons buttons, QWidget* owner) {
    auto dlg = std::make_unique<TMessageForm>(message, type, buttons);
    placeDialogOver(dlg.get(), owner);
    return dlg;
}

// Takes the timed entry point because that one accepts an owner; a timeout of 0 is the value for
// which setTimeOut starts no timer.
int MsgDlgOverForm(const QString& message, MsgDlgType type, MsgDlgButtons buttons, QWidget* owner,
                   int helpContext) {
    return TimedMessageDlg(message, type, buttons, helpContext, mrNone, owner, 0);
}

int MsgDlg(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext) {
    return platform::MessageDlg(message, type, buttons, helpContext);
}

// Makes the same service call as MsgDlg with the same arguments.
int MsgDlgStd(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext) {
    return platform::MessageDlg(message, type, buttons, helpContext);
}

// The request carries text both ways: the starting value goes in and the answer comes back in the
// same field, copied to the caller only on success.
bool InputQueryPos(const QString& caption, const QString& prompt, int x, int y, QString& value) {
    InputRequest r;
    r.caption = caption;
    r.prompt = prompt;
    r.x = x;
    r.y = y;
    r.value = value;
    if (!dialogs().inputQuery(r))
        return false;
    value = r.value;
    return true;
}

int showMsgDlgOverForm(const QString& message, MsgDlgType type, MsgDlgButtons buttons, QWidget* owner,
                       int helpContext) {
    auto dlg = CreateMsgDialogOver(message, type, buttons, owner);
    dlg->HelpContext = helpContext;
    return execAndNotify(*dlg, message);
}

int showMsgDlg(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext) {
    auto dlg = CreateMsgDialog(message, type, buttons);
    dlg->HelpContext = helpContext;
    return execAndNotify(*dlg, message);
}

// The form is first centred on the primary monitor and moved again if there is an owner. The timer
// is already running before exec(), whose event loop delivers the timeout.
int showTimedMessageDlg(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext,
                        int timeoutResult, QWidget* owner, int timeoutMs) {
    TMessageForm dlg(message, type, buttons);
    centreOver(&dlg, screenRect());
    dlg.HelpContext = helpContext;
    dlg.setTimeOut(timeoutMs, timeoutResult);
    if (owner) {
        CenterOverForm(owner, &dlg);
        setTransientOwner(&dlg, owner);
    }
    return execAndNotify(dlg, message);
}

bool showInputQueryPos(const QString& caption, const QString& prompt, int x, int y, QString& value) {
    // This box gets neither a parent nor a transient owner, so the top-most hint is what keeps it
    // above the program's windows.
    QDialog dlg(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    dlg.setObjectName(QStringLiteral("InputQueryPos"));
    dlg.setFont(QApplication::font());
    dlg.setWindowTitle(caption);
    const DialogUnits du = dialogUnits(dlg.font());
    // The positions below assume this width of 180 units: the edit line leaves 8 on both sides (8
    // + 164 + 8), and the two buttons leave 38 (38 + 50 + 4 + 50 + 38).
    dlg.setFixedSize(du.h(180), du.v(63));

    auto* label = new QLabel(prompt, &dlg);
    label->setObjectName(QStringLiteral("Prompt"));
    label->setTextFormat(Qt::PlainText);
    label->move(du.h(8), du.v(8));
    label->adjustSize();
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(QStringLiteral("Edit"));
    // A longer starting value is cut to this length too, so OK would return the shortened text.
    edit->setMaxLength(255);
    edit->setGeometry(label->x(), du.v(19), du.h(164), edit->sizeHint().height());
    edit->setText(value);
    edit->selectAll();
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.h(38), du.v(41), du.h(50), du.v(14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dlg);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(du.h(92), du.v(41), du.h(50), du.v(14));
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(mrCancel); });
    edit->setFocus();

    // A given position is used as it is, without moving the box back onto a monitor.
    if (x >= 0 && y >= 0)
        dlg.move(x, y);
    else
        centreOverMainWindow(&dlg);

    const int result = dlg.exec();
    // The answer is reported under the prompt, or under the caption when the prompt is empty.
    const QString key = prompt.isEmpty() ? caption : prompt;
    // Escape and the title bar end a plain QDialog with its own rejected result, so whatever is
    // not mrOk counts as Cancel.
    if (result != mrOk) {
        notifyDialogAnswered(key, QStringLiteral("Cancel"));
        return false;
    }
    value = edit->text();
    notifyDialogAnswered(key, value);
    return true;
}

} // namespace ui
