/*
 * Turns each request for an operator's decision into an answer, from an installed window service
 * or from preset texts when nobody is there. The shortcut functions at the end fill a request and
 * pass it to dialogs(), which picks the installed service or the headless one. Presets are looked
 * up by text prefix, then parsed into a modal result, list index, path or colour text, and the
 * observer hears the outcome before the caller does. The service pointer and the observer are
 * shared between threads under one mutex, which is released before either is called.
 */
#include "platform/dialogservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdlib>
#include <mutex>

namespace platform {

// Lookups scan from the top and take the first hit. Help carries mrNone, so parseAnswer("Help")
// succeeds with 0, while resultName(0) gives "None" because it tests mrNone before reading the
// table.
const std::vector<ButtonInfo>& buttonTable() {
    static const std::vector<ButtonInfo> table = {
        {mbYes, "Yes", "&Yes", mrYes},
        {mbNo, "No", "&No", mrNo},
        {mbOK, "OK", "OK", mrOk},
        {mbCancel, "Cancel", "Cancel", mrCancel},
        {mbAbort, "Abort", "&Abort", mrAbort},
        {mbRetry, "Retry", "&Retry", mrRetry},
        {mbIgnore, "Ignore", "&Ignore", mrIgnore},
        {mbAll, "All", "&All", mrAll},
        {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll},
        {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
        {mbHelp, "Help", "&Help", mrNone},
    };
    return table;
}

// The tests run in order of preference, not bit order: mbYesNoCancel is 11, lacks the OK bit and
// gives mbYes; abort, retry and ignore together give mbRetry.
MsgDlgBtn defaultButton(MsgDlgButtons b) {
    if (b & mbOK)
        return mbOK;
    if (b & mbYes)
        return mbYes;
    if (b & mbRetry)
        return mbRetry;
    return MsgDlgBtn(0);
}

// A set with OK alone gives mbOK here and in defaultButton, so the single button plays both roles.
MsgDlgBtn cancelButton(MsgDlgButtons b) {
    if (b & mbCancel)
        return mbCancel;
    if (b & mbNo)
        return mbNo;
    if (b & mbOK)
        return mbOK;
    return MsgDlgBtn(0);
}

int resultOfButton(MsgDlgBtn bit) {
    for (const auto& info : buttonTable())
        if (info.bit == bit)
            return info.result;
    return mrNone;
}

QString dialogCaption(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case MsgDlgType::mtError:
        return QStringLiteral("Error");
    case MsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case MsgDlgType::mtConfirmation:
        return QStringLiteral("Confirm");
    case MsgDlgType::mtCustom:
        break;
    }
    return QCoreApplication::applicationName();
}

// A number is tried first and returned as it stands, without regard to the table or the buttons on
// offer: "6" is mrYes and "42" is 42.
std::optional<int> parseAnswer(const QString& answer) {
    QString a = answer.trimmed();
    bool ok = false;
    int n = a.toInt(&ok);
    if (ok)
        return n;
    for (const auto& info : buttonTable()) {
        // The accelerator mark goes before the comparison, so "no to all" matches "N&o to All" and
        // gives mrNoToAll, as "NoToAll" does by name.
        QString caption = QString::fromLatin1(info.caption).remove('&');
        if (a.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0 ||
            a.compare(caption, Qt::CaseInsensitive) == 0)
            return info.result;
    }
    return std::nullopt;
}

QString resultName(int result) {
    if (result == mrNone)
        return QStringLiteral("None");
    for (const auto& info : buttonTable())
        if (info.result == result)
            return QLatin1String(info.name);
    return QString::number(result);
}

// Entries are appended to those already held, in line order, which match() depends on. False means
// the file could not be opened; lines without "=" are passed over.
bool PresetAnswers::load(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString line = in.readLine();
        QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
            continue;
        // Splitting at the last "=" lets a prefix contain one: "Set A=1? = Yes" gives "Set A=1?"
        // and "Yes". An answer therefore cannot hold "=".
        int eq = line.lastIndexOf('=');
        if (eq < 0)
            continue;
        add(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return true;
}

void PresetAnswers::add(const QString& prefix, const QString& answer) {
    entries_.emplace_back(prefix, answer);
}

// The first match wins, not the longest: with "Delete" ahead of "Delete all", the second is never
// reached, so the more specific prefix has to come first.
std::optional<QString> PresetAnswers::match(const QString& message) const {
    for (const auto& [prefix, answer] : entries_)
        if (message.startsWith(prefix, Qt::CaseInsensitive))
            return answer;
    return std::nullopt;
}

// Reads the file afresh on each call. A failed load leaves the set empty, so callers go on as if
// there were no presets.
PresetAnswers presetAnswersFromEnvironment() {
    PresetAnswers p;
    const char* file = std::getenv("CORVANE_ANSWERS");
    if (file && *file)
        p.load(QString::fromLocal8Bit(file));
    return p;
}

int HeadlessDialogService::messageDlg(const MessageRequest& r) {
    int result = mrNone;
    // A matching preset settles the question even when parseAnswer cannot read its text: the
    // result then stays mrNone, and neither the time-out answer nor the default button is
    // consulted.
    if (auto preset = presets_.match(r.message)) {
        if (auto n = parseAnswer(*preset))
            result = *n;
    } else if (r.timeoutMs > 0) {
        result = r.timeoutResult;
    } else {
        MsgDlgBtn def = defaultButton(r.buttons);
        // A set without OK, Yes or Retry has no default bit, and mrCancel stands in for it.
        result = def ? resultOfButton(def) : mrCancel;
    }
    notifyDialogAnswered(r.message, resultName(result));
    return result;
}

std::optional<QString> PresetAnswers::matchInput(const InputRequest& r) const {
    auto preset = match(r.prompt.isEmpty() ? r.caption : r.prompt);
    if (!preset && !r.caption.isEmpty())
        preset = match(r.caption);
    return preset;
}

std::optional<QString> PresetAnswers::matchChoice(const ChoiceRequest& r) const {
    auto preset = match(choiceQuestion(r));
    if (!preset && !r.prompt.isEmpty())
        preset = match(r.prompt);
    return preset;
}

bool HeadlessDialogService::inputQuery(InputRequest& r) {
    const QString key = r.prompt.isEmpty() ? r.caption : r.prompt;
    const auto preset = presets_.matchInput(r);
    // The word "Cancel" cancels a secret entry; in an ordinary one it is taken as the text typed.
    // On false, r.value keeps what the caller put there.
    if (!preset || (r.secret && preset->compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)) {
        notifyDialogAnswered(key, QStringLiteral("Cancel"));
        return false;
    }
    r.value = *preset;
    notifyDialogAnswered(key, r.secret ? QStringLiteral("****") : *preset);
    return true;
}

// Leaves the request untouched unless an item is found. With items "Alpha" and "Beta" and a check
// text, "2|checked" splits at the bar, finds no item named "2", takes it as a number and sets
// selected to 1 and checked to true.
bool answerChoice(ChoiceRequest& r, const QString& answer) {
    QString a = answer.trimmed();
    bool check = false;
    int bar = a.lastIndexOf('|');
    if (bar >= 0) {
        check = a.mid(bar + 1).trimmed().compare("checked", Qt::CaseInsensitive) == 0;
        a = a.left(bar).trimmed();
    }
    int chosen = -1;
    for (int i = 0; i < r.items.size() && chosen < 0; ++i)
        if (r.items[i].compare(a, Qt::CaseInsensitive) == 0)
            chosen = i;
    bool ok = false;
    int n = a.toInt(&ok);
    // Item texts take precedence over numbers, so in a list "2", "1" the answer "1" picks the
    // second item by its text.
    if (chosen < 0 && ok && n >= 1 && n <= r.items.size())
        chosen = n - 1;
    if (chosen < 0)
        return false;
    r.selected = chosen;
    r.checked = r.checkText.isEmpty() ? false : check;
    return true;
}

QString choiceQuestion(const ChoiceRequest& r) {
    return r.caption.isEmpty() ? r.prompt : r.caption;
}

QString choiceAnswerText(const ChoiceRequest& r, bool chosen) {
    // The range test guards the index below, since selected may still be -1 or come from the
    // caller.
    if (!chosen || r.selected < 0 || r.selected >= r.items.size())
        return QStringLiteral("Cancel");
    return r.items[r.selected] + (r.checked ? QStringLiteral("|checked") : QString());
}

namespace {

bool choiceFromPresets(const PresetAnswers& presets, ChoiceRequest& r) {
    const auto preset = presets.matchChoice(r);
    // answerChoice has to run before the report, because choiceAnswerText reads the selection it
    // stores.
    const bool chosen = preset && answerChoice(r, *preset);
    notifyDialogAnswered(choiceQuestion(r), choiceAnswerText(r, chosen));
    return chosen;
}

} // namespace

QString fileRequestTitle(const FileRequest& r) {
    if (!r.title.isEmpty())
        return r.title;
    switch (r.kind) {
    case FileRequestKind::Open:
        return QStringLiteral("Open");
    case FileRequestKind::Save:
        return QStringLiteral("Save As");
    case FileRequestKind::Folder:
        break;
    }
    return QStringLiteral("Select Folder");
}

// "Text Files (*.TXT)|*.TXT|Data|*.A;*.B" gives "Text Files (*.TXT)" and "Data (*.A *.B)", as Qt
// separates patterns by spaces. A last name without patterns is dropped.
QStringList qtFileFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        // "Text Files (*.TXT)" already names its patterns; a bare name gets them appended.
        if (name.endsWith('(' + patterns + ')', Qt::CaseInsensitive))
            out << name;
        else
            out << name + QStringLiteral(" (") + patterns + ')';
    }
    return out;
}

// Blank input comes back empty, which fileFromPresets treats as cancelled. With folder "/data" and
// extension "TXT", "out" becomes "/data/out.TXT"; "out.csv" keeps its suffix, and a trailing dot,
// as in "out.", keeps the extension off.
QString completeFileName(const FileRequest& r, const QString& chosen) {
    QString path = chosen.trimmed();
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).isRelative() && !r.folder.isEmpty())
        path = QDir(r.folder).filePath(path);
    if (r.kind != FileRequestKind::Folder && !r.defaultExtension.isEmpty() &&
        QFileInfo(path).suffix().isEmpty() && !path.endsWith('.'))
        path += '.' + r.defaultExtension;
    return QDir::cleanPath(path);
}

QString overwriteQuestion(const QString& path) {
    return path + QStringLiteral(" already exists.\nDo you want to replace it?");
}

QString colorRequestTitle(const ColorRequest& r) {
    return r.title.isEmpty() ? QStringLiteral("Color") : r.title;
}

namespace {

bool fileFromPresets(DialogService& asker, const PresetAnswers& presets, FileRequest& r) {
    const QString title = fileRequestTitle(r);
    const auto preset = presets.match(title);
    QString path;
    if (preset && preset->compare(QLatin1String("Cancel"), Qt::CaseInsensitive) != 0)
        path = completeFileName(r, *preset);
    // The name is already completed here, so the existence test sees the file that would really be
    // replaced.
    if (!path.isEmpty() && r.kind == FileRequestKind::Save && r.overwritePrompt && QFileInfo::exists(path)) {
        MessageRequest q;
        q.message = overwriteQuestion(path);
        q.type = MsgDlgType::mtConfirmation;
        q.buttons = mbYesNo;
        q.owner = r.owner;
        // The question goes through the asking service, so a window may show it or a preset answer
        // it. Headless without a matching preset, the default of Yes and No is mrYes and the save
        // goes ahead. Another answer empties the path, which is reported as "Cancel".
        if (asker.messageDlg(q) != mrYes)
            path.clear();
    }
    notifyDialogAnswered(title, path.isEmpty() ? QStringLiteral("Cancel") : path);
    if (path.isEmpty())
        return false;
    r.fileName = path;
    return true;
}

bool colorFromPresets(const PresetAnswers& presets, ColorRequest& r) {
    const QString title = colorRequestTitle(r);
    const auto preset = presets.match(title);
    // An empty preset counts as cancelled; other text is passed on without a check that it names a
    // colour.
    const bool chosen =
        preset && !preset->isEmpty() && preset->compare(QLatin1String("Cancel"), Qt::CaseInsensitive) != 0;
    notifyDialogAnswered(title, chosen ? *preset : QStringLiteral("Cancel"));
    if (chosen)
        r.color = *preset;
    return chosen;
}

} // namespace

// This fallback reads the environment's presets on each call, whereas the headless override uses
// the set it holds.
bool DialogService::chooseFile(FileRequest& r) {
    return fileFromPresets(*this, presetAnswersFromEnvironment(), r);
}

bool DialogService::chooseColor(ColorRequest& r) {
    return colorFromPresets(presetAnswersFromEnvironment(), r);
}

bool HeadlessDialogService::chooseFile(FileRequest& r) {
    return fileFromPresets(*this, presets_, r);
}

bool HeadlessDialogService::chooseColor(ColorRequest& r) {
    return colorFromPresets(presets_, r);
}

bool DialogService::chooseItem(ChoiceRequest& r) {
    return choiceFromPresets(presetAnswersFromEnvironment(), r);
}

bool HeadlessDialogService::chooseItem(ChoiceRequest& r) {
    return choiceFromPresets(presets_, r);
}

namespace {
std::mutex serviceMutex;
DialogService* installedService = nullptr;
DialogObserver observer;

// Built on first use, so CORVANE_ANSWERS is read once for this instance and later changes do not
// reach it. dialogs() calls this with serviceMutex held, so nothing in the construction may take
// that lock.
HeadlessDialogService& headless() {
    static HeadlessDialogService service(presetAnswersFromEnvironment());
    return service;
}
} // namespace

DialogService& dialogs() {
    std::lock_guard lock(serviceMutex);
    return installedService ? *installedService : headless();
}

void setDialogService(DialogService* service) {
    std::lock_guard lock(serviceMutex);
    installedService = service;
}

void setDialogObserver(DialogObserver o) {
    std::lock_guard lock(serviceMutex);
    observer = std::move(o);
}

// The observer is copied under the lock and called outside it, so it may call dialogs() or
// setDialogObserver() without deadlock. A call already under way can still reach an observer just
// replaced.
void notifyDialogAnswered(const QString& message, const QString& answer) {
    DialogObserver o;
    {
        std::lock_guard lock(serviceMutex);
        o = observer;
    }
    if (o)
        o(message, answer);
}

int MessageDlg(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext) {
    return TimedMessageDlg(message, type, buttons, helpContext, mrNone, nullptr, 0);
}

int TimedMessageDlg(const QString& message, MsgDlgType type, MsgDlgButtons buttons, int helpContext,
                    int timeoutResult, QObject* owner, int timeoutMs) {
    MessageRequest r;
    r.message = message;
    r.type = type;
    r.buttons = buttons;
    r.helpContext = helpContext;
    r.owner = owner;
    r.timeoutMs = timeoutMs;
    r.timeoutResult = timeoutResult;
    return dialogs().messageDlg(r);
}

void ShowInformation(const QString& message, QObject* owner) {
    TimedMessageDlg(message, MsgDlgType::mtInformation, mbOK, 0, mrNone, owner, 0);
}

void ShowWarning(const QString& message, QObject* owner) {
    TimedMessageDlg(message, MsgDlgType::mtWarning, mbOK, 0, mrNone, owner, 0);
}

// The proposed fileName matters to a service with a window; the preset path ignores it and builds
// the result from the answer text.
QString PromptForFileName(FileRequestKind kind, const QString& title, const QString& filter,
                          const QString& defaultExtension, const QString& folder, const QString& fileName,
                          bool overwritePrompt, QObject* owner) {
    FileRequest r;
    r.kind = kind;
    r.title = title;
    r.filter = filter;
    r.defaultExtension = defaultExtension;
    r.folder = folder;
    r.fileName = fileName;
    r.overwritePrompt = overwritePrompt;
    r.owner = owner;
    return dialogs().chooseFile(r) ? r.fileName : QString();
}

} // namespace platform
