/*
 * Sets up the window the log tests run in and keeps what the logs report in public members that a
 * test can read back. The constructor makes the pages, toolbar actions and status labels first,
 * because the setters and getters later look them up by button or panel number. The next-to-play
 * search is the one part that reads today's log, and it writes its answer into the shared session.
 */
#include "logHostWindow.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

namespace logfix {

using logedit::TLogButton;

TLogHostWindow::TLogHostWindow() {
    setWindowTitle(QStringLiteral("Corvane 2"));
    pages = new logedit::TLogPages(logs, this);
    setCentralWidget(pages);

    auto* bar = addToolBar(QStringLiteral("Log"));
    for (const auto& [button, name] : logedit::kLogButtonCaptions) {
        QAction* a = bar->addAction(QLatin1String(name));
        // Actions start disabled, so an enabled one shows that setLogButtonEnabled was called for
        // it.
        a->setEnabled(false);
        buttons[button] = a;
    }

    const int widths[9] = {0, 15, 120, 120, 18, 18, 18, 60, 1};
    for (int i = 0; i < 9; ++i) {
        panels[size_t(i)] = new QLabel(this);
        if (widths[i] > 0)
            panels[size_t(i)]->setMinimumWidth(widths[i]);
        if (i == 0)
            statusBar()->addWidget(panels[0], 1);
        else
            statusBar()->addPermanentWidget(panels[size_t(i)]);
    }
    resize(1400, 620);
}

TLogHostWindow::~TLogHostWindow() = default;

void TLogHostWindow::setNextToPlayAfter(int index) {
    const formats::TRiboLogArray* log = logs.arrays().today();
    // Cleared before the search, so a missing log or a search without a match leaves -1.
    session.NextToPlay = -1;
    if (!log)
        return;
    // Row 0 is never a candidate: index -1 starts at row 1, index 4 at row 5.
    for (int i = std::max(index + 1, 1); i < int(log->size()); ++i) {
        const formats::TRiboLogRec& r = (*log)[size_t(i)];
        const bool cart = r.LineType == 'C' && r.bodyField(4, 7) != QLatin1String("****");
        const bool playCart = (r.LineType == 'D' || r.LineType == 'd') && r.bodyField(1, 2).toUpper() == "PC";
        if (cart || playCart) {
            session.NextToPlay = i;
            return;
        }
    }
}

QString TLogHostWindow::panelText(int panel) const {
    return panels[size_t(panel)]->text();
}

bool TLogHostWindow::buttonEnabled(TLogButton b) const {
    return buttons.at(b)->isEnabled();
}

void TLogHostWindow::setStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < 9)
        panels[size_t(panel)]->setText(text);
}

void TLogHostWindow::setStatusImage(int panel, int image) {
    if (panel >= 0 && panel < 9)
        images[size_t(panel)] = image;
}

void TLogHostWindow::setLogButtonEnabled(TLogButton button, bool enabled) {
    buttons.at(button)->setEnabled(enabled);
}

void TLogHostWindow::setCaption(const QString& text) {
    caption = text;
    setWindowTitle(text);
}

} // namespace logfix
