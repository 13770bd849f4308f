/*
 * Asks for the target file and options of a data export. The caller sets the kind and any starting
 * values, runs the dialog and reads the values back from the same widgets, which hold the state;
 * only the export kind is kept apart from them. Browse fills the name field through the platform's
 * file prompt, and accept lets the dialog close only with a name in that field.
 */
#include "common/ui/qGridExportProperties.h"

#include "common/ui/monitors.h"
#include "platform/dialogservice.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

TfrmQGridExportProperties::TfrmQGridExportProperties(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmQGridExportProperties"));
    setWindowTitle(QStringLiteral("Data Export Properties"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("File Name"), this));
    auto* fileRow = new QHBoxLayout;
    file_ = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    // Without this the browse button would become the default while it has the focus, and Enter
    // would open the file prompt instead of pressing OK.
    browse->setAutoDefault(false);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    outer->addLayout(fileRow);
    expand_ = new QCheckBox(QStringLiteral("Expand All Grouped Data"), this);
    all_ = new QCheckBox(QStringLiteral("Export All Displayed Records "), this);
    all_->setToolTip(QStringLiteral(
        "If checked, all records are exported, if not checked, only SELECTED records are exported."));
    // Exporting all records is the starting choice, while expanding groups starts off; callers
    // change either through the setters.
    all_->setChecked(true);
    outer->addWidget(expand_);
    outer->addWidget(all_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, &TfrmQGridExportProperties::Browse);
    connect(ok_, &QPushButton::clicked, this, &TfrmQGridExportProperties::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 160);
}

// Takes effect at the next Browse; a name already in the field keeps its extension.
void TfrmQGridExportProperties::setKind(ExportKind kind) {
    kind_ = kind;
}

// Trimmed, so a name of nothing but spaces counts as empty in both Browse and accept.
QString TfrmQGridExportProperties::fileName() const {
    return file_->text().trimmed();
}

void TfrmQGridExportProperties::setFileName(const QString& name) {
    file_->setText(name);
}

bool TfrmQGridExportProperties::exportAll() const {
    return all_->isChecked();
}

void TfrmQGridExportProperties::setExportAll(bool all) {
    all_->setChecked(all);
}

bool TfrmQGridExportProperties::expandGroups() const {
    return expand_->isChecked();
}

void TfrmQGridExportProperties::setExpandGroups(bool expand) {
    expand_->setChecked(expand);
}

// Starts the prompt from the name in the field, split into folder and file: "C:/logs/day.html"
// gives the folder "C:/logs" and the name "day.html". With an empty field both are passed as empty
// strings.
void TfrmQGridExportProperties::Browse() {
    const QString current = fileName();
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).path();
    const QString chosen = platform::PromptForFileName(
        platform::FileRequestKind::Save, QStringLiteral("Save Current Extended Inventory"),
        exportFilter(kind_), exportExtension(kind_), folder,
        current.isEmpty() ? QString() : QFileInfo(current).fileName(), true, this);
    // An empty answer means nothing was chosen, so the typed name stays.
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

// Returning before QDialog::accept keeps the dialog open, with the focus in the field to be
// filled.
void TfrmQGridExportProperties::accept() {
    if (fileName().isEmpty()) {
        platform::ShowInformation(QStringLiteral("You must select a target file name for exported data."),
                                  this);
        file_->setFocus();
        return;
    }
    QDialog::accept();
}

// Centred on every show, before the base class handles the event, so a reused dialog follows its
// parent window.
void TfrmQGridExportProperties::showEvent(QShowEvent* event) {
    centreOverParentWindow(this);
    QDialog::showEvent(event);
}

} // namespace ui
