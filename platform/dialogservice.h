#pragma once
// The one road by which any unit asks an operator something. A window service (the message
// dialogs of the main program) or the headless service answers; preset answers from the file
// named by CORVANE_ANSWERS come first, so that tests and an unattended studio never wait for a
// person. Dialogs with a time-out answer themselves when it runs out.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace platform {

// Dialog types, numbered as the settings and callers expect.
enum class MsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Buttons: bit n for button n, laid out in bit order.
enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;                  // 3
constexpr MsgDlgButtons mbOKOnly = mbOK;                         // 4
constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel; // 11
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr MsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Modal results.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// The button table: bit, component name, caption, modal result.
struct ButtonInfo {
    MsgDlgBtn bit;
    const char* name;
    const char* caption;
    int result;
};
const std::vector<ButtonInfo>& buttonTable();
// The default button's bit of a set: OK when present, else Yes, else Retry (0 when none).
MsgDlgBtn defaultButton(MsgDlgButtons buttons);
// The cancel button's bit: Cancel when present, else No, else OK (0 when none).
MsgDlgBtn cancelButton(MsgDlgButtons buttons);
int resultOfButton(MsgDlgBtn bit);
// "Warning", "Error", "Information", "Confirm", or the application's title for a custom dialog.
QString dialogCaption(MsgDlgType type);
// A modal result from an answer text: a button name ("Yes", "OK", "NoToAll"), its caption
// without "&", or the number; nullopt when it names none.
std::optional<int> parseAnswer(const QString& answer);
QString resultName(int result);

struct MessageRequest {
    QString message;
    MsgDlgType type = MsgDlgType::mtInformation;
    MsgDlgButtons buttons = mbOK;
    int helpContext = 0;
    QObject* owner = nullptr;   // the window to centre over; null: the main window
    int timeoutMs = 0;          // 0: waits for an answer; else closes itself after this time
    int timeoutResult = mrNone; // the answer given when the time runs out
};

struct InputRequest {
    QString caption;
    QString prompt;
    int x = -1, y = -1; // both not below 0: the position; else centred over the main window
    QString value;      // in: shown selected; out: the text on OK
    // A secret entry (a password): the observer is told "****" instead of the text, and a preset
    // answer "Cancel" cancels.
    bool secret = false;
    // The window shown instead of the plain input box when no preset answers (it fills value and
    // returns true on OK); null: the plain input box.
    std::function<bool(QString& value)> window;
};

// A choice from a list, with an optional check box ("Select DB Server"). OK needs a selected
// item (else emptySelectionText is shown as information and the list stays open); a double click
// on an item is OK. With a time-out the dialog closes itself as cancelled when it runs out.
// Preset answers (matched against the caption, then the prompt): the item's text or its number
// from 1, followed by "|checked" to tick the check box; "Cancel" cancels.
struct ChoiceRequest {
    QString caption;
    QString prompt;
    QStringList items;
    int selected = -1;          // in: the preselected item; out: the chosen one
    QString checkText;          // empty: no check box
    bool checked = false;       // in: preset; out: the box's state on OK
    QString emptySelectionText; // shown when OK is pressed without a selection
    QObject* owner = nullptr;   // the window to centre over; null: the main window
    int timeoutMs = 0;          // 0: waits for an answer
};
// The answer to a choice from a preset answer text; false for "Cancel" or a text that names no
// item.
bool answerChoice(ChoiceRequest& request, const QString& answer);
// The text a choice is asked and reported by: its caption, else its prompt.
QString choiceQuestion(const ChoiceRequest& request);
// The answer as the observer gets it: the chosen item's text, with "|checked" when the box is
// ticked, or "Cancel".
QString choiceAnswerText(const ChoiceRequest& request, bool chosen);

// A file or folder request. The filter is written "Name|*.X|Name|*.Y;*.Z" (pairs of a name and
// its patterns); the default extension is added to a chosen name without one. Preset answers
// (matched against the title, or "Open" / "Save As" / "Select Folder" when it is empty): a path
// (a relative one lies in the start folder) or "Cancel".
enum class FileRequestKind { Open, Save, Folder };
struct FileRequest {
    FileRequestKind kind = FileRequestKind::Open;
    QString title;                // empty: "Open", "Save As" or "Select Folder"
    QString filter;               // "Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*"
    int filterIndex = 1;          // the filter shown first, from 1
    QString defaultExtension;     // "TXT", without the dot
    QString folder;               // the start folder; empty: the current one
    QString fileName;             // in: the name proposed; out: the full path chosen
    bool overwritePrompt = false; // Save: ask before replacing an existing file
    QObject* owner = nullptr;
};
// The title a file request is asked and reported by.
QString fileRequestTitle(const FileRequest& request);
// The filter pairs in the form of Qt's file dialog: "Text Files (*.TXT)", "All Files (*.*)".
QStringList qtFileFilters(const QString& filter);
// A chosen name completed as the dialog completes it: a relative name is taken in the start
// folder, and a name without an extension gets the default one.
QString completeFileName(const FileRequest& request, const QString& chosen);
// The question asked before a save replaces an existing file.
QString overwriteQuestion(const QString& path);

// A colour request: the start colour and the answer as a colour text ("#rrggbb" or a colour
// name); preset answers are matched against the title ("Color" when it is empty).
struct ColorRequest {
    QString title;
    QString color; // in: the start colour; out: the colour chosen ("#rrggbb", or a preset's text)
    QObject* owner = nullptr;
};
QString colorRequestTitle(const ColorRequest& request);

// Preset answers: lines "text prefix = answer"; the first line whose prefix starts the message
// (without regard to case) gives the answer. Lines starting with ";" or "#" are comments.
class PresetAnswers {
public:
    bool load(const QString& fileName);
    void add(const QString& prefix, const QString& answer);
    std::optional<QString> match(const QString& message) const;
    // The answer for an input box: matched against the prompt (the caption when there is none),
    // then the caption.
    std::optional<QString> matchInput(const InputRequest& request) const;
    // The answer for a choice: matched against the caption (the prompt when there is none), then
    // the prompt.
    std::optional<QString> matchChoice(const ChoiceRequest& request) const;
    bool isEmpty() const { return entries_.empty(); }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual int messageDlg(const MessageRequest& request) = 0;
    virtual bool inputQuery(InputRequest& request) = 0;
    virtual void beep() = 0;
    // A service without a list window of its own answers from the environment's presets and
    // otherwise cancels, so that no caller waits for a window that does not exist.
    virtual bool chooseItem(ChoiceRequest& request);
    // File and colour requests: the same rule (presets of the environment, else cancelled).
    virtual bool chooseFile(FileRequest& request);
    virtual bool chooseColor(ColorRequest& request);
};

// Answers without a window: a preset answer when one matches, else the time-out answer of a
// self-closing dialog, else the default button. Every question and its answer is reported to
// the observer (the program logs them).
class HeadlessDialogService : public DialogService {
public:
    explicit HeadlessDialogService(PresetAnswers presets = {}) : presets_(std::move(presets)) {}
    int messageDlg(const MessageRequest& request) override;
    bool inputQuery(InputRequest& request) override;
    bool chooseItem(ChoiceRequest& request) override;
    bool chooseFile(FileRequest& request) override;
    bool chooseColor(ColorRequest& request) override;
    void beep() override {}
    PresetAnswers& presets() { return presets_; }

private:
    PresetAnswers presets_;
};

// The presets named by CORVANE_ANSWERS (empty when it is not set or cannot be read).
PresetAnswers presetAnswersFromEnvironment();

// The service in use: a headless one with the environment's presets unless a program or test
// installed another (which must outlive its use). Installing null restores the headless one.
DialogService& dialogs();
void setDialogService(DialogService* service);

// Called with every question and the answer it got; the program connects it to its event log.
using DialogObserver = std::function<void(const QString& message, const QString& answer)>;
void setDialogObserver(DialogObserver observer);
void notifyDialogAnswered(const QString& message, const QString& answer);

// Shortcuts.
int MessageDlg(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0);
int TimedMessageDlg(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext,
                    int timeoutResult, QObject* owner, int timeoutMs);
// The platform's standard boxes (information or warning with OK) through the service.
void ShowInformation(const QString& message, QObject* owner = nullptr);
void ShowWarning(const QString& message, QObject* owner = nullptr);
// A file request with the usual fields; returns the chosen path, empty when cancelled.
QString PromptForFileName(FileRequestKind kind, const QString& title, const QString& filter,
                          const QString& defaultExtension, const QString& folder,
                          const QString& fileName = QString(), bool overwritePrompt = false,
                          QObject* owner = nullptr);

} // namespace platform
