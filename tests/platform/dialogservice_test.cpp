#include "platform/dialogservice.h"

#include <QTemporaryFile>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace platform;

TEST(DialogService, DefaultAndCancelButtonsFollowTheButtonSet) {
    struct Case {
        MsgDlgButtons set;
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
    EXPECT_EQ(mbYesNo, 3u);
    EXPECT_EQ(mbYesNoCancel, 11u);
}

TEST(DialogService, HeadlessAnswersPresetThenTimeOutThenDefault) {
    PresetAnswers presets;
    presets.add("Close the engine", "No");
    presets.add("Save changes", "YesToAll");
    HeadlessDialogService service(presets);
    MessageRequest r;
    r.message = "close the engine too?";
    r.buttons = mbYesNo;
    EXPECT_EQ(service.messageDlg(r), mrNo);
    r.message = "Save changes to today's log?";
    EXPECT_EQ(service.messageDlg(r), mrYesToAll);
    r.message = "Exit Corvane?";
    r.timeoutMs = 10000;
    r.timeoutResult = mrYes;
    r.buttons = mbYesNo;
    EXPECT_EQ(service.messageDlg(r), mrYes);
    r.timeoutMs = 0;
    r.buttons = mbAbortRetryIgnore;
    EXPECT_EQ(service.messageDlg(r), mrRetry);
    r.buttons = 0;
    EXPECT_EQ(service.messageDlg(r), mrCancel);
}

TEST(DialogService, PresetFileAndObserver) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    {
        QTextStream out(&file);
        out << "; comment\n"
            << "Select DB Server = Cancel\n"
            << "Station name = WXYZ-FM\n";
    }
    file.close();
    PresetAnswers presets;
    ASSERT_TRUE(presets.load(file.fileName()));
    HeadlessDialogService service(presets);
    QStringList seen;
    setDialogObserver([&](const QString& m, const QString& a) { seen << m + "=" + a; });
    MessageRequest r;
    r.message = "Select DB Server from the list";
    r.buttons = mbOKCancel;
    EXPECT_EQ(service.messageDlg(r), mrCancel);
    InputRequest in;
    in.prompt = "Station name";
    EXPECT_TRUE(service.inputQuery(in));
    EXPECT_EQ(in.value, QString("WXYZ-FM"));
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
    EXPECT_EQ(parseAnswer("yes"), mrYes);
    EXPECT_EQ(parseAnswer("No to All"), mrNoToAll);
    EXPECT_EQ(parseAnswer("7"), 7);
    EXPECT_FALSE(parseAnswer("maybe").has_value());
}
