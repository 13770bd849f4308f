/*
 * Collects the name, switcher model, port and optional host of a new resource and lets the dialog
 * close as accepted only with a name and a model. The constructor fills the boxes before
 * connecting their signals; after that an edit runs markModified, which enables Apply once the
 * dialog has been shown. A change of model also runs showCapabilities, which rewrites the count
 * labels kept in caps_. The getters turn the state of the boxes into values for the caller.
 */
#include "corvane/admin/frmAddResource.h"

#include "common/database/DMNexus.h"
#include "common/ui/messageForm.h"
#include "corvane/automation/pvSwitchers.h"
#include "platform/dialogservice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

TfrmAddResource::TfrmAddResource(const QList<QPair<QString, int>>& workStations, QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmAddResource"));
    setWindowTitle(QStringLiteral("Add Resource"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    name_ = new QLineEdit;
    name_->setMaxLength(30);
    model_ = new QComboBox;
    // The loop stops before swtUnknown, so that value is not offered; each line carries its type
    // as data for ModelIndex.
    for (int type = 0; type < automation::swtUnknown; ++type)
        model_->addItem(automation::SwitcherTypeName(type), type);
    // QComboBox selects the first line added to it; -1 clears that, so a model has to be chosen on
    // purpose.
    model_->setCurrentIndex(-1);
    port_ = new QComboBox;
    for (int p = 0; p <= 8; ++p)
        port_->addItem(database::PortString(p), p);
    port_->setCurrentIndex(0);
    host_ = new QComboBox;
    QList<QPair<QString, int>> hosts = workStations;
    // Pairs compare by name first and by ID for equal names. QString's comparison is
    // case-sensitive, so "Zeta" comes before "alpha".
    std::sort(hosts.begin(), hosts.end());
    // Added ahead of the sorted names so that the blank line stays first; its ID 0 means no host.
    host_->addItem(QString(), 0);
    for (const auto& [name, id] : hosts)
        host_->addItem(name, id);

    auto* capsGroup = new QGroupBox(QStringLiteral(" Resource Capabilties "));
    auto* capsLayout = new QFormLayout(capsGroup);
    for (const char* text : {"Analog Inputs:", "Analog Outputs:", "TTL Inputs:", "TTL Outputs:",
                             "Digital Audio Inputs:", "Digital Audio Outputs:"}) {
        auto* value = new QLabel(QStringLiteral("0"));
        caps_ << value;
        capsLayout->addRow(QString::fromLatin1(text), value);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Resource Name"), name_);
    form->addRow(QStringLiteral("Select Resource"), model_);
    form->addRow(capsGroup);
    form->addRow(QStringLiteral("Select Port"), port_);
    form->addRow(QStringLiteral("Select Host WorkStation (optional)"), host_);
    apply_ = new QPushButton(QStringLiteral("&Apply"));
    apply_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_, &QLineEdit::textChanged, this, &TfrmAddResource::markModified);
    connect(model_, &QComboBox::currentIndexChanged, this, [this] {
        showCapabilities();
        markModified();
    });
    connect(port_, &QComboBox::currentIndexChanged, this, &TfrmAddResource::markModified);
    connect(host_, &QComboBox::currentIndexChanged, this, &TfrmAddResource::markModified);
}

QString TfrmAddResource::ResourceName() const {
    return name_->text();
}
int TfrmAddResource::ModelIndex() const {
    return model_->currentIndex() < 0 ? -1 : model_->currentData().toInt();
}
int TfrmAddResource::PortIndex() const {
    return std::max(0, port_->currentIndex());
}
int TfrmAddResource::HostID() const {
    return host_->currentIndex() < 0 ? 0 : host_->currentData().toInt();
}

void TfrmAddResource::showCapabilities() {
    automation::TSwitcherCaps caps;
    if (ModelIndex() >= 0)
        automation::GetSwitcherCaps(ModelIndex(), caps);
    // Same order as the captions in the constructor, since label i takes counts[i]; a new caption
    // needs its count here at the same place.
    const int counts[] = {caps.AnalogInputs, caps.AnalogOutputs, caps.TTLInputs,
                          caps.TTLOutputs,   caps.DigitalInputs, caps.DigitalOutputs};
    for (int i = 0; i < caps_.size(); ++i)
        caps_[i]->setText(QString::number(counts[i]));
}

void TfrmAddResource::markModified() {
    // Until showEvent clears loading_, changes made to the boxes count as setting up and leave
    // Apply disabled.
    if (!loading_)
        apply_->setEnabled(true);
}

void TfrmAddResource::done(int result) {
    // accept() ends in done(), so the checks sit here; returning without QDialog::done keeps the
    // dialog open. A rejected result skips them.
    if (result == QDialog::Accepted) {
        if (name_->text().isEmpty()) {
            platform::ShowWarning(QStringLiteral("You must enter a resource name."), this);
            name_->setFocus();
            return;
        }
        if (ModelIndex() < 0) {
            platform::ShowWarning(QStringLiteral("Select a resource."), this);
            model_->setFocus();
            return;
        }
    }
    QDialog::done(result);
}

void TfrmAddResource::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // True only at the first showing, so a dialog shown again is not centred a second time.
    if (loading_) {
        if (parentWidget())
            ui::CenterOverForm(parentWidget(), this);
        loading_ = false;
    }
}

} // namespace admin
