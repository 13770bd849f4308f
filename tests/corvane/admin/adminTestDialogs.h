#pragma once
// The dialog service of the administration windows' tests, installed for the life of the object:
// every message is kept, questions get Yes or No as told, input boxes the preset answer (none:
// cancelled), file requests the headless service's presets. AppFirst, as a first member, makes
// the widget application before any window of a fixture.

#include "common/ui/uiTestApp.h"
#include "platform/dialogservice.h"

#include <QStringList>

#include <optional>

namespace admintest {

struct AppFirst {
    AppFirst() { uitest::app(); }
};

class Dialogs : public platform::HeadlessDialogService {
public:
    Dialogs() { platform::setDialogService(this); }
    ~Dialogs() override { platform::setDialogService(nullptr); }
    int messageDlg(const platform::MessageRequest& r) override {
        messages << r.message;
        if (r.buttons & platform::mbYes)
            return answerYes ? platform::mrYes : platform::mrNo;
        return platform::mrOk;
    }
    bool inputQuery(platform::InputRequest& r) override {
        asked << r.caption + "|" + r.prompt + "|" + r.value;
        if (!answer)
            return false;
        r.value = *answer;
        return true;
    }
    QStringList messages;
    QStringList asked;
    bool answerYes = true;
    std::optional<QString> answer;
};

} // namespace admintest
