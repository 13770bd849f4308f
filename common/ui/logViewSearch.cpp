/*
 * Builds the search dialog in code and keeps its state nowhere but in the widgets: the setters
 * write into them and the getters read them back after the dialog has closed. The Search button
 * accepts and Cancel rejects; the caller does the searching. Call setFields before setSearch,
 * because setSearch looks the column up among the items and setFields drops the current choice.
 * Changes to the text or the column run updateButton, so an incomplete search cannot be accepted
 * with the button.
 */
#include "common/ui/logViewSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ui {

TfrmLogViewSearch::TfrmLogViewSearch(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogViewSearch"));
    setWindowTitle(QStringLiteral("Search"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    text_ = new QComboBox(this);
    text_->setEditable(true);
    text_->setMaxVisibleItems(15);
    // Enter does not add the typed text to the list; the recent texts change only through
    // setRecent.
    text_->setInsertPolicy(QComboBox::NoInsert);
    field_ = new QComboBox(this);
    form->addRow(QStringLiteral("Search For:"), text_);
    form->addRow(QStringLiteral("Search Field:"), field_);
    outer->addLayout(form);

    auto* options = new QGroupBox(QStringLiteral(" Search Options "), this);
    auto* optionsLayout = new QVBoxLayout(options);
    beginning_ = new QRadioButton(QStringLiteral("Search Text from Beginning of Field"), options);
    anywhere_ = new QRadioButton(QStringLiteral("Search for Text Anywhere in Field"), options);
    beginning_->setChecked(true);
    optionsLayout->addWidget(beginning_);
    optionsLayout->addWidget(anywhere_);
    outer->addWidget(options);
    backward_ = new QCheckBox(QStringLiteral("Search Backward"), this);
    // A hidden box keeps its check mark, so backward() still returns what setSearch gave it.
    backward_->hide();
    outer->addWidget(backward_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    search_ = new QPushButton(QStringLiteral("&Search"), this);
    search_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(search_);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(search_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(text_, &QComboBox::editTextChanged, this, &TfrmLogViewSearch::updateButton);
    connect(field_, &QComboBox::currentIndexChanged, this, &TfrmLogViewSearch::updateButton);
    updateButton();
}

void TfrmLogViewSearch::setFields(const std::vector<std::pair<QString, int>>& fields) {
    field_->clear();
    for (const auto& [caption, column] : fields)
        field_->addItem(caption, column);
    // Adding the first item to an empty combo box selects it. This undoes that, so the user has to
    // choose a column.
    field_->setCurrentIndex(-1);
    updateButton();
}

void TfrmLogViewSearch::setRecent(const QStringList& texts) {
    // Clearing and refilling the box also changes its edit text, so what was typed is saved and
    // put back.
    const QString current = text_->currentText();
    text_->clear();
    text_->addItems(texts);
    text_->setEditText(current);
}

void TfrmLogViewSearch::setSearch(int column, const QString& text, bool anywhere, bool backward) {
    // An unknown column gives index -1, which leaves no field chosen and Search disabled.
    field_->setCurrentIndex(field_->findData(column));
    text_->setEditText(text);
    (anywhere ? anywhere_ : beginning_)->setChecked(true);
    backward_->setChecked(backward);
    updateButton();
}

void TfrmLogViewSearch::setShowBackward(bool show) {
    backward_->setVisible(show);
}

int TfrmLogViewSearch::column() const {
    // Without this test an absent choice would convert to 0 and look like column 0.
    return field_->currentIndex() < 0 ? -1 : field_->currentData().toInt();
}

QString TfrmLogViewSearch::text() const {
    return text_->currentText();
}

bool TfrmLogViewSearch::anywhere() const {
    return anywhere_->isChecked();
}

bool TfrmLogViewSearch::backward() const {
    return backward_->isChecked();
}

void TfrmLogViewSearch::updateButton() {
    // The text is not trimmed, so a single space can be searched for.
    search_->setEnabled(!text_->currentText().isEmpty() && field_->currentIndex() >= 0);
}

} // namespace ui
