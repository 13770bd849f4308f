/*
 * Checks the rules dialogs share, such as the default button, the reading of answers and the
 * completing of file names, and then a headless service that answers requests without a user. The
 * service is given presets that pair a text with an answer, and looks them up by a request's
 * message, prompt or title. Without a match, a message falls back to its timeout result or default
 * button, and the other requests count as cancelled. An observer, set apart from the service, is
 * told each question and its answer; a test that sets one clears it before it ends.
 */
#include "platform/dialogservice.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace platform;

TEST(DialogService, DefaultAndCancelButtonsFollowTheButtonSet) {
    struct Case {
        MsgDlgButtons set;
        // OK alone serves as both buttons. Abort, Retry and Ignore have no cancel button, which
        // shows as the value 0.
        MsgDlgBtn def, cancel;
    } cases[] = {{mbYesNo, mbYes, mbNo},
                 {mbOKOnly, mbOK, mbOK},
                 {mbYesNoCancel, mbYes, mbCancel},
                 {mbOKCancel, mbOK, mbCancel},
                 {mbAbortRetryIgnore, mbRetry, MsgDlgBtn(0)}};
    for (const auto& c : cases) {
        EXPECT_EQ(defaultButton(c.set), c.def) << c.set;
        EXPECT_EQ(cancelButton(c.set), c.cancel) << c.set;
    }
    // The sets are bit masks with pinned values: Yes and No make 3, and Cancel adds 8 to give 11.
    EXPECT_EQ(mbYesNo, 3u);
    EXPECT_EQ(mbYesNoCancel, 11u);
}

TEST(DialogService, HeadlessAnswersPresetThenTimeOutThenDefault) {
    PresetAnswers presets;
    // A preset needs to match only part of the message, and without regard to case: this one
    // answers "close the engine too?".
    presets.add("Close the engine", "No");
    presets.add("Save changes", "YesToAll");
    HeadlessDialogService service(presets);
    MessageRequest r;
    r.message = "close the engine too?";
    r.buttons = mbYesNo;
    EXPECT_EQ(service.messageDlg(r), mrNo);
    r.message = "Save changes to today's log?";
    EXPECT_EQ(service.messageDlg(r), mrYesToAll);
    // No preset fits this message, so the nonzero timeout decides and timeoutResult is the answer.
    r.message = "Exit Corvane?";
    r.timeoutMs = 10000;
    r.timeoutResult = mrYes;
    r.buttons = mbYesNo;
    EXPECT_EQ(service.messageDlg(r), mrYes);
    // Zero means no timeout: the mrYes still held in timeoutResult is passed over, and the default
    // button of the set, Retry, answers.
    r.timeoutMs = 0;
    r.buttons = mbAbortRetryIgnore;
    EXPECT_EQ(service.messageDlg(r), mrRetry);
    // An empty set has no default button, and the answer falls to mrCancel.
    r.buttons = 0;
    EXPECT_EQ(service.messageDlg(r), mrCancel);
}

TEST(DialogService, PresetFileAndObserver) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    {
        QTextStream out(&file);
        // Spaces around the equals sign do not count, so the last line answers "Station name" with
        // "WXYZ-FM".
        out << "; comment\n"
            << "Select DB Server = Cancel\n"
            << "Station name = WXYZ-FM\n";
    }
    // The text must be on disk before load opens the file by its name; closing writes it out, and
    // the file itself stays until the object is destroyed.
    file.close();
    PresetAnswers presets;
    ASSERT_TRUE(presets.load(file.fileName()));
    HeadlessDialogService service(presets);
    QStringList seen;
    // The lambda holds seen by reference, so the observer has to be cleared before seen goes out
    // of scope.
    setDialogObserver([&](const QString& m, const QString& a) { seen << m + "=" + a; });
    MessageRequest r;
    r.message = "Select DB Server from the list";
    r.buttons = mbOKCancel;
    EXPECT_EQ(service.messageDlg(r), mrCancel);
    InputRequest in;
    in.prompt = "Station name";
    EXPECT_TRUE(service.inputQuery(in));
    EXPECT_EQ(in.value, QString("WXYZ-FM"));
    // Without a preset the call returns false and leaves value as the caller set it, while the
    // observer is still told "Cancel".
    InputRequest none;
    none.prompt = "Something else";
    none.value = "kept";
    EXPECT_FALSE(service.inputQuery(none));
    EXPECT_EQ(none.value, QString("kept"));
    setDialogObserver(nullptr);
    EXPECT_EQ(seen, QStringList({"Select DB Server from the list=Cancel", "Station name=WXYZ-FM",
                                 "Something else=Cancel"}));
}

TEST(DialogService, AnswerNames) {
    // Case and spaces do not count in a name, a plain number is taken as the result code itself,
    // and other text gives no value instead of a guess.
    EXPECT_EQ(parseAnswer("yes"), mrYes);
    EXPECT_EQ(parseAnswer("No to All"), mrNoToAll);
    EXPECT_EQ(parseAnswer("7"), 7);
    EXPECT_FALSE(parseAnswer("maybe").has_value());
}

TEST(DialogService, FileFiltersAndChosenNames) {
    // Descriptions and patterns alternate, split at '|'. A description that already shows its
    // pattern is not given it twice.
    EXPECT_EQ(qtFileFilters("Binary Log File (*.BLF)|*.BLF|All Files (*.*)|*.*"),
              QStringList({"Binary Log File (*.BLF)", "All Files (*.*)"}));
    // Patterns joined by ';' become a list with spaces in parentheses, the form Qt expects, and a
    // last description without a pattern is dropped.
    EXPECT_EQ(qtFileFilters("Pictures|*.BMP;*.PNG|Odd half"), QStringList({"Pictures (*.BMP *.PNG)"}));
    EXPECT_TRUE(qtFileFilters("").isEmpty());

    struct Case {
        FileRequestKind kind;
        // Only Open and Save names gain the default extension, and only when they have none:
        // "list" becomes "list.TXT" but "list.csv" stays. The folder goes before a relative name
        // and not before an absolute one, and a blank choice gives an empty name.
        QString folder, ext, chosen, expected;
    } cases[] = {
        {FileRequestKind::Save, "/st", "TXT", "list", "/st/list.TXT"},
        {FileRequestKind::Save, "/st", "TXT", "list.csv", "/st/list.csv"},
        {FileRequestKind::Save, "/st", "TXT", "/tmp/x/list", "/tmp/x/list.TXT"},
        {FileRequestKind::Open, "", "BLF", "a/b", "a/b.BLF"},
        {FileRequestKind::Folder, "/st", "TXT", "sub", "/st/sub"},
        {FileRequestKind::Save, "/st", "", "noext", "/st/noext"},
        {FileRequestKind::Save, "/st", "TXT", "  ", ""},
    };
    for (const auto& c : cases) {
        FileRequest r;
        r.kind = c.kind;
        r.folder = c.folder;
        r.defaultExtension = c.ext;
        EXPECT_EQ(completeFileName(r, c.chosen), c.expected) << c.chosen.toStdString();
    }
}

TEST(DialogService, HeadlessFileAndColourRequestsTakePresetsByTitle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file has to exist on disk, or the overwrite question would not come up.
    QFile existing(dir.filePath("old.TXT"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    PresetAnswers presets;
    presets.add("Save Application Info", "info");
    presets.add("Open", "in.BLF");
    presets.add("Save As", "old");
    presets.add("Pick Colour", "#112233");
    presets.add("Choose Folder", "Cancel");
    // The key contains the full path, so it must be the one that "old" is completed to: the
    // folder, the name and ".TXT".
    presets.add(overwriteQuestion(dir.filePath("old.TXT")), "No");
    HeadlessDialogService service(presets);
    QStringList seen;
    setDialogObserver([&](const QString& m, const QString& a) { seen << m + "=" + a; });

    FileRequest save;
    save.kind = FileRequestKind::Save;
    save.title = "Save Application Info";
    save.folder = dir.path();
    save.defaultExtension = "TXT";
    EXPECT_TRUE(service.chooseFile(save));
    EXPECT_EQ(save.fileName, dir.filePath("info.TXT"));

    // No title: the kind's own ("Open", "Save As").
    FileRequest open;
    open.folder = dir.path();
    EXPECT_TRUE(service.chooseFile(open));
    EXPECT_EQ(open.fileName, dir.filePath("in.BLF"));

    // Replacing an existing file is asked first; "No" cancels and keeps the proposed name.
    FileRequest replace;
    replace.kind = FileRequestKind::Save;
    replace.folder = dir.path();
    replace.defaultExtension = "TXT";
    replace.fileName = "proposed";
    replace.overwritePrompt = true;
    EXPECT_FALSE(service.chooseFile(replace));
    EXPECT_EQ(replace.fileName, "proposed");
    // With the prompt off, the same existing file is accepted unasked, so the log holds the
    // question only once.
    replace.overwritePrompt = false;
    EXPECT_TRUE(service.chooseFile(replace));
    EXPECT_EQ(replace.fileName, dir.filePath("old.TXT"));

    FileRequest folder;
    folder.kind = FileRequestKind::Folder;
    folder.title = "Choose Folder";
    EXPECT_FALSE(service.chooseFile(folder));
    FileRequest unanswered;
    unanswered.title = "Import Music";
    EXPECT_FALSE(service.chooseFile(unanswered));

    ColorRequest colour;
    colour.title = "Pick Colour";
    colour.color = "#00ff00";
    EXPECT_TRUE(service.chooseColor(colour));
    EXPECT_EQ(colour.color, "#112233");
    // With no title the request is logged as "Color"; no preset fits, so the colour stays as it
    // was.
    ColorRequest plain;
    plain.color = "#00ff00";
    EXPECT_FALSE(service.chooseColor(plain));
    EXPECT_EQ(plain.color, "#00ff00");
    setDialogObserver(nullptr);

    // A request is logged once it is decided, which is why the overwrite question comes before the
    // "Save As" that it cancels.
    EXPECT_EQ(seen, QStringList({"Save Application Info=" + dir.filePath("info.TXT"),
                                 "Open=" + dir.filePath("in.BLF"),
                                 overwriteQuestion(dir.filePath("old.TXT")) + "=No", "Save As=Cancel",
                                 "Save As=" + dir.filePath("old.TXT"), "Choose Folder=Cancel",
                                 "Import Music=Cancel", "Pick Colour=#112233", "Color=Cancel"}));
}
