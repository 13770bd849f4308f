#pragma once
// The dialog service of the main program: preset answers first (so that tests and an unattended
// studio never wait), then the program's own message, input and list windows. A question asked outside the
// main thread, or without a widget application, is answered as the headless service answers it.
//
// A program installs it once its QApplication exists:
//     ui::WidgetDialogService service(platform::presetAnswersFromEnvironment());
//     platform::setDialogService(&service);

#include "platform/dialogservice.h"

namespace ui {

class WidgetDialogService : public platform::DialogService {
public:
    explicit WidgetDialogService(platform::PresetAnswers presets = {});
    int messageDlg(const platform::MessageRequest& request) override;
    bool inputQuery(platform::InputRequest& request) override;
    // The list window TfrmSelectNxServer, unless a preset answers.
    bool chooseItem(platform::ChoiceRequest& request) override;
    // QFileDialog (never the desktop's own) and QColorDialog, unless a preset answers.
    bool chooseFile(platform::FileRequest& request) override;
    bool chooseColor(platform::ColorRequest& request) override;
    void beep() override;
    platform::PresetAnswers& presets() { return headless_.presets(); }

private:
    // Whether a window may be shown here: a widget application and its thread.
    static bool canShowWindows();
    platform::HeadlessDialogService headless_;
};

} // namespace ui
