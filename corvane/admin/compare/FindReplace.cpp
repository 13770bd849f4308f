/*
 * Builds a dialog for a search text and its options in code, and runs it as a find dialog. The
 * constructor lays out the full replace form, whose buttons each end it with their own result
 * code. fRunFindDialog then rearranges that form, hides the replace parts and, on OK, copies the
 * input into the caller's settings. The form stays a child of its owner between calls, so a later
 * call meets the widgets as the previous one left them.
 */
#include "corvane/admin/compare/FindReplace.h"

#include "platform/dialogservice.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace compare {

TFindForm::TFindForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Replace text"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Qt does not hand a parent's font down to a child that is a window of its own, so it is
    // copied here.
    if (owner)
        setFont(owner->font());
    setFixedSize(304, 231);

    findLabel = new QLabel(QStringLiteral("&Text to Find:"), this);
    findLabel->setGeometry(15, 17, 70, 16);
    findEdit = new QLineEdit(this);
    findEdit->setGeometry(88, 14, 190, 21);
    // The buddy gives the label's underlined letter its effect: Alt+T moves the focus to the edit
    // field.
    findLabel->setBuddy(findEdit);
    replaceLabel = new QLabel(QStringLiteral("&Replace with:"), this);
    replaceLabel->setGeometry(15, 44, 70, 16);
    replaceEdit = new QLineEdit(this);
    replaceEdit->setGeometry(88, 41, 190, 21);
    replaceLabel->setBuddy(replaceEdit);

    optionsGroup = new QGroupBox(QStringLiteral("Options"), this);
    optionsGroup->setGeometry(15, 72, 148, 84);
    caseSensitiveCheck = new QCheckBox(QStringLiteral("&Case Sensitive"), optionsGroup);
    caseSensitiveCheck->setGeometry(8, 19, 134, 17);
    wholeWordsCheck = new QCheckBox(QStringLiteral("&Whole Words Only"), optionsGroup);
    wholeWordsCheck->setGeometry(8, 39, 134, 17);
    promptCheck = new QCheckBox(QStringLiteral("&Prompt on Replace"), optionsGroup);
    promptCheck->setGeometry(8, 59, 134, 17);
    promptCheck->setChecked(true);

    directionGroup = new QGroupBox(QStringLiteral("Direction"), this);
    directionGroup->setGeometry(176, 72, 102, 84);
    // Radio buttons with the same parent exclude each other, so both directions must be children
    // of this group box.
    forwardsRadio = new QRadioButton(QStringLiteral("&Forwards"), directionGroup);
    forwardsRadio->setGeometry(8, 24, 88, 17);
    forwardsRadio->setChecked(true);
    backwardsRadio = new QRadioButton(QStringLiteral("&Backwards"), directionGroup);
    backwardsRadio->setGeometry(8, 48, 88, 17);

    replaceOneButton = new QPushButton(QStringLiteral("Replace &One"), this);
    replaceOneButton->setGeometry(15, 165, 75, 25);
    replaceOneButton->setDefault(true);
    replaceAllButton = new QPushButton(QStringLiteral("Replace &All"), this);
    replaceAllButton->setGeometry(111, 165, 75, 25);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setGeometry(204, 165, 75, 25);

    connect(replaceOneButton, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(replaceAllButton, &QPushButton::clicked, this, [this] { done(platform::mrYes); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    connect(findEdit, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // No textChanged has come yet for the empty field, so this first call disables both replace
    // buttons.
    updateButtons();
}

void TFindForm::updateButtons() {
    const bool any = !findEdit->text().isEmpty();
    replaceOneButton->setEnabled(any);
    replaceAllButton->setEnabled(any);
}

bool fRunFindDialog(QWidget* owner, TSearchSettings& settings) {
    auto* form = owner ? owner->findChild<TFindForm*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!form)
        form = new TFindForm(owner);
    form->setWindowTitle(QStringLiteral("Find text"));
    // Only the pattern comes in from the settings; the check boxes and radio buttons keep the
    // state the form last had. A changed text also fires textChanged, which sets whether OK is
    // enabled.
    form->findEdit->setText(settings.pattern);
    form->findEdit->selectAll();

    // Rearranged as a find dialog: no replace text, no replace-all, no prompt.
    form->optionsGroup->setGeometry(15, 41, 148, 65);
    form->directionGroup->setGeometry(176, 41, 102, 65);
    form->caseSensitiveCheck->move(8, 19);
    form->wholeWordsCheck->move(8, 39);
    // At its old place, 48 with a height of 17, the lower button would reach 65, the full height
    // of the shortened group, so both move up.
    form->forwardsRadio->move(8, 19);
    form->backwardsRadio->move(8, 39);
    form->replaceOneButton->setText(QStringLiteral("&OK"));
    form->replaceOneButton->move(63, 119);
    form->cancelButton->move(156, 119);
    form->replaceAllButton->hide();
    form->promptCheck->hide();
    form->replaceLabel->hide();
    form->replaceEdit->hide();
    form->setFixedSize(304, 182);
    form->findEdit->setFocus();
    if (owner) {
        const QRect frame = owner->frameGeometry();
        form->move(frame.center() - QPoint(form->width() / 2, form->height() / 2));
    }

    if (form->exec() != platform::mrOk)
        return false;
    settings.pattern = form->findEdit->text();
    settings.ignoreCase = !form->caseSensitiveCheck->isChecked();
    settings.wholeWords = form->wholeWordsCheck->isChecked();
    settings.forwards = form->forwardsRadio->isChecked();
    return true;
}

} // namespace compare
