/*
 * Edits a recording task on three tabs: the cart's data, the workstations that receive the file
 * and the audio format. The storage method drives the format controls, as it decides which sample
 * rates are offered and whether bit rates are shown. User changes run through pStorageChanged and
 * pStereoChanged, which pick defaults, while a load fills the same lists itself from the stored
 * values. The node list has to be filled before pLoadFromTask, which checks only the rows it
 * finds. Values that the lists cannot show are mostly left unchosen, and pSaveToTask then keeps
 * what the task holds.
 */
#include "corvane/admin/tasks/frmTaskEditStartRecord.h"

#include "common/settings/cartCategories.h"
#include "corvane/admin/tasks/frmCartMacroHelp.h"
#include "corvane/admin/tasks/recordChannels.h"
#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace admintasks {

namespace {

// Exactly four characters: letters, digits or the listed signs, so both "AB12" and "12##" match.
const char* const CartMask = R"([a-zA-Z0-9\{\}\!\%\#\@\^\=\+]{4,4})";
// Up to three digits, a colon and two digits from 00 to 60: ":30" and "2:60" match, "2:61" and an
// empty text do not.
const char* const LogLengthMask = R"(\d?\d?\d?:([0-5]\d|[6][0]))";
// Either a plus sign with one to five digits, such as "+7", or month/day/year with a two- or
// four-digit year, such as "12/31/24". Only the shape is tested, not the length of the month.
const char* const DateMask = R"(\+\d{1,5}|(0?[1-9]|1[012])/([012]?[1-9]|[123]0|31)/([123][0-9])?[0-9][0-9])";

// The values are the line numbers of the storage combo box, so the two have to keep the same
// order.
enum StorageLine { slPCM = 0, slMPEG = 1, slAptX = 2 };

// The PCM list has all four rates, MPEG the first three, apt-X 32 kHz alone.
std::vector<int> ratesOf(int storageIndex) {
    // The MPEG branch takes the first three entries of this table, so it relies on the table's
    // order and on there being at least three.
    const std::vector<int>& all = automation::SampleRates();
    if (storageIndex == slMPEG)
        return {all.begin(), all.begin() + 3};
    if (storageIndex == slAptX)
        return {32000};
    return all;
}

QString rateText(int rate) {
    // A rate that is not in the table gets a negative index and is shown as its plain number
    // instead of a name.
    const int i = automation::SampleRateIndex(rate);
    return i < 0 ? QString::number(rate) : automation::SampleRateNames()[i];
}

QString bitRateText(int rate) {
    // Integer division: 256000 becomes "256 kbs", and a remainder below 1000 is dropped.
    return QStringLiteral("%1 kbs").arg(rate / 1000);
}

void fillValues(QComboBox& combo, const std::vector<int>& values, QString (*text)(int)) {
    // The choice is remembered by value, not by line, so it survives a refill in which its line
    // moves. A value the new list lacks gives -1 from findData and leaves nothing chosen.
    const QVariant chosen = combo.currentData();
    // Clearing and adding would emit index changes and mark the form as modified; callers that
    // handle a user's change do the marking themselves.
    QSignalBlocker block(combo);
    combo.clear();
    for (int v : values)
        combo.addItem(text(v), v);
    // Needed even when nothing was chosen, because adding to an empty combo box selects its first
    // line.
    combo.setCurrentIndex(chosen.isValid() ? combo.findData(chosen) : -1);
}

// Hands the three pages back through its reference parameters so that the constructor can fill
// them; the tab widget becomes their parent.
QTabWidget* makeTabs(QWidget*& cart, QWidget*& dist, QWidget*& rec) {
    auto* tabs = new QTabWidget;
    cart = new QWidget;
    dist = new QWidget;
    rec = new QWidget;
    tabs->addTab(cart, QStringLiteral("Cart Properties"));
    tabs->addTab(dist, QStringLiteral("File Distribution"));
    tabs->addTab(rec, QStringLiteral("Recording Properties"));
    return tabs;
}

} // namespace

TfrmTaskEditStartRecord::TfrmTaskEditStartRecord(QWidget* owner) : TfrmTaskEditBase(owner) {
    setObjectName(QStringLiteral("frmTaskEditStartRecord"));
    setWindowTitle(QStringLiteral("Update Start Record Properties"));
    auto* layout = new QVBoxLayout(editorArea(*this));
    auto* channelLabel = new QLabel(QStringLiteral("Record Channel"));
    channel_ = new QComboBox;
    channelLabel->setBuddy(channel_);
    autoStart_ = new QCheckBox(QStringLiteral("Auto-Start Recording"));
    tabs_ = makeTabs(cartPage_, distPage_, recPage_);
    layout->addWidget(channelLabel);
    layout->addWidget(channel_);
    layout->addWidget(autoStart_);
    layout->addWidget(tabs_);

    // Cart Properties
    auto* cg = new QGridLayout(cartPage_);
    cart_ = new TMaskEdit(QString::fromLatin1(CartMask));
    description_ = new QLineEdit;
    // The limit holds for setText as well as for typing, so a longer stored description is cut to
    // 24 characters on load.
    description_->setMaxLength(24);
    agency_ = new QLineEdit;
    agency_->setMaxLength(15);
    logLength_ = new TMaskEdit(QString::fromLatin1(LogLengthMask));
    maxLength_ = new TMaskEdit(QString::fromLatin1(DurationMask));
    auxMark_ = new TMaskEdit(QString::fromLatin1(DurationMask));
    startDate_ = new TMaskEdit(QString::fromLatin1(DateMask));
    endDate_ = new TMaskEdit(QString::fromLatin1(DateMask));
    macroHelp_ = new QPushButton(QStringLiteral("M&acro Help"));
    // One table drives labels, grid rows and change signals. A new field has to be a QLineEdit or
    // derive from it, or the cast below gives null and its edits go unnoticed.
    const QList<QPair<QString, QWidget*>> cartFields{
        {QStringLiteral("Cart No."), cart_},        {QStringLiteral("Description"), description_},
        {QStringLiteral("Agency"), agency_},        {QStringLiteral("Log Length"), logLength_},
        {QStringLiteral("Max Length"), maxLength_}, {QStringLiteral("Aux Mark"), auxMark_},
        {QStringLiteral("Start Date"), startDate_}, {QStringLiteral("End Date"), endDate_}};
    for (int i = 0; i < cartFields.size(); ++i) {
        auto* label = new QLabel(cartFields[i].first);
        label->setBuddy(cartFields[i].second);
        cg->addWidget(label, i, 0);
        cg->addWidget(cartFields[i].second, i, 1);
        connect(qobject_cast<QLineEdit*>(cartFields[i].second), &QLineEdit::textChanged, this,
                &TfrmTaskEditBase::pMarkModified);
    }
    cg->addWidget(macroHelp_, 0, 2);

    // File Distribution
    auto* dg = new QGridLayout(distPage_);
    auto* nodesLabel = new QLabel(QStringLiteral("Select WorkStations to Receive File"));
    nodes_ = new QListWidget;
    nodesLabel->setBuddy(nodes_);
    selectAll_ = new QPushButton(QStringLiteral("Select &All"));
    clearAll_ = new QPushButton(QStringLiteral("Cl&ear All"));
    auto* ownerLabel = new QLabel(QStringLiteral("Owner Node"));
    owner_ = new QSpinBox;
    owner_->setRange(0, 63);
    ownerLabel->setBuddy(owner_);
    dg->addWidget(nodesLabel, 0, 0);
    dg->addWidget(nodes_, 1, 0, 4, 1);
    dg->addWidget(selectAll_, 1, 1);
    dg->addWidget(clearAll_, 2, 1);
    dg->addWidget(ownerLabel, 3, 1);
    dg->addWidget(owner_, 4, 1);

    // Recording Properties
    auto* rv = new QVBoxLayout(recPage_);
    auto* audio = new QGroupBox(QStringLiteral(" Audio Storage Properties "));
    auto* ag = new QGridLayout(audio);
    storage_ = new QComboBox;
    // The line order has to match StorageLine, since line numbers are compared with it throughout.
    storage_->addItems({QStringLiteral("PCM (16-bit)"), QStringLiteral("MPEG 2"), QStringLiteral("apt-X")});
    sampleRate_ = new QComboBox;
    bitRate_ = new QComboBox;
    stereo_ = new QCheckBox(QStringLiteral("Stereo"));
    stereo_->setChecked(true);
    auto* storageLabel = new QLabel(QStringLiteral("Storage Method"));
    sampleRateLabel_ = new QLabel(QStringLiteral("Sample Rate"));
    bitRateLabel_ = new QLabel(QStringLiteral("Bit Rate"));
    storageLabel->setBuddy(storage_);
    sampleRateLabel_->setBuddy(sampleRate_);
    bitRateLabel_->setBuddy(bitRate_);
    ag->addWidget(storageLabel, 0, 0);
    ag->addWidget(storage_, 0, 1);
    ag->addWidget(sampleRateLabel_, 1, 0);
    ag->addWidget(sampleRate_, 1, 1);
    ag->addWidget(bitRateLabel_, 2, 0);
    ag->addWidget(bitRate_, 2, 1);
    ag->addWidget(stereo_, 3, 0, 1, 2);
    rv->addWidget(audio);
    auto* saveAs = new QGroupBox(QStringLiteral(" Save Audio File As... "));
    auto* sg = new QGridLayout(saveAs);
    fileType_ = new QButtonGroup(this);
    const QStringList types{QStringLiteral(".Kub"), QStringLiteral(".Wyf"), QStringLiteral(".WAV")};
    for (int i = 0; i < types.size(); ++i) {
        auto* b = new QRadioButton(types[i]);
        // The ids 0 to 2 are the stored FileType values, so the order of the names must not
        // change.
        fileType_->addButton(b, i);
        sg->addWidget(b, 0, i);
    }
    fileType_->button(0)->setChecked(true);
    rv->addWidget(saveAs);
    auto* og = new QGridLayout;
    cartExists_ = new QComboBox;
    // Here and in the busy list below, the line number is what the task stores, so new lines
    // belong at the end.
    cartExists_->addItems({QStringLiteral("Do Nothing"), QStringLiteral("Overwrite Existing")});
    busy_ = new QComboBox;
    busy_->addItems({QStringLiteral("Do Nothing"), QStringLiteral("Stop Auto-Recording"),
                     QStringLiteral("Stop Any Recording")});
    og->addWidget(new QLabel(QStringLiteral("If Cart Exists:")), 0, 0);
    og->addWidget(cartExists_, 0, 1);
    og->addWidget(new QLabel(QStringLiteral("If Record Channel Busy:")), 1, 0);
    og->addWidget(busy_, 1, 1);
    rv->addLayout(og);

    // The storage box already stands on its first line, PCM, and its signal is not connected yet,
    // so the matching rates are filled by hand. No rate is chosen at this point.
    fillSampleRates(slPCM);
    showRates(true, false);

    // Field checks when a field is left with a text its mask refuses.
    cart_->OnExitCheck = [this] {
        // The size tells the two failures apart: "AB" is too short, while "AB-1" has four
        // characters and so must contain a refused one.
        platform::ShowInformation(cart_->text().size() > 3
                                      ? TMaskEdit::MaskErrorText()
                                      : QStringLiteral("The Cart Number must be 4-characters long."),
                                  this);
        cart_->setFocus();
    };
    auto lengthCheck = [this](TMaskEdit* field, const QString& lead) {
        // The handler outlives the constructor, so the field and the lead text are captured by
        // value.
        field->OnExitCheck = [this, field, lead] {
            platform::ShowInformation(lead + field->text() + QLatin1Char(' ') + TMaskEdit::MaskErrorText() +
                                          QStringLiteral("\r\nThe value must be in hh:mm:ss.xxx"),
                                      this);
            field->setFocus();
        };
    };
    lengthCheck(maxLength_, QStringLiteral("Length: "));
    lengthCheck(auxMark_, QStringLiteral("AuxMark: "));
    auto dateCheck = [this](TMaskEdit* field, const char* wrongText, const char* emptyText) {
        // The two texts are captured as bare pointers, which works because the callers pass string
        // literals; a temporary buffer would be gone by the time the field is left.
        field->OnExitCheck = [this, field, wrongText, emptyText] {
            platform::ShowInformation(QString::fromUtf8(field->text().isEmpty() ? emptyText : wrongText),
                                      this);
            field->setFocus();
        };
    };
    // clang-format off
    dateCheck(startDate_, "Start Date must be entered as +xx days or mm/dd/yy.", "A Start Date is required.\r\nEnter date as +xx days or mm/dd/yy.");
    dateCheck(endDate_, "End Date must be entered as +xx days or mm/dd/yy.", "An End Date is required.\r\nEnter date as +xx days or mm/dd/yy.");
    // clang-format on

    connect(channel_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(autoStart_, &QCheckBox::toggled, this, &TfrmTaskEditBase::pMarkModified);
    connect(macroHelp_, &QPushButton::clicked, this, &TfrmTaskEditStartRecord::pShowMacroHelp);
    connect(nodes_, &QListWidget::itemChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(selectAll_, &QPushButton::clicked, this, [this] { setAllNodes(true); });
    connect(clearAll_, &QPushButton::clicked, this, [this] { setAllNodes(false); });
    connect(owner_, &QSpinBox::valueChanged, this, &TfrmTaskEditBase::pMarkModified);
    // Storage and stereo go to their own slots, which adjust the lists and then mark the form, so
    // they have no direct connection to pMarkModified.
    connect(storage_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditStartRecord::pStorageChanged);
    connect(stereo_, &QCheckBox::toggled, this, &TfrmTaskEditStartRecord::pStereoChanged);
    connect(sampleRate_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(bitRate_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(fileType_, &QButtonGroup::idToggled, this, &TfrmTaskEditBase::pMarkModified);
    connect(cartExists_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
    connect(busy_, &QComboBox::currentIndexChanged, this, &TfrmTaskEditBase::pMarkModified);
}

QRadioButton* TfrmTaskEditStartRecord::fileTypeButton(int index) const {
    return qobject_cast<QRadioButton*>(fileType_->button(index));
}

void TfrmTaskEditStartRecord::pSetRecordChannels(const QStringList& channels) {
    // The constructor leaves the channel list empty, so it has no lines until this is called.
    fillRecordChannels(*channel_, channels);
}

void TfrmTaskEditStartRecord::pSetDistributionNodes(const QString& commaText) {
    // Setting flags and check states emits itemChanged, which would mark the form as modified
    // while it is only being filled.
    QSignalBlocker block(nodes_);
    nodes_->clear();
    for (const QString& node : settings::fromCommaText(commaText)) {
        // Giving the list as parent appends the item and makes the list its owner. The row it
        // lands on is also its bit number in DistributionNodes, so the order of the names matters.
        auto* item = new QListWidgetItem(node, nodes_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every refill starts unchecked, so filling the list after a load loses the loaded
        // selection.
        item->setCheckState(Qt::Unchecked);
    }
}

void TfrmTaskEditStartRecord::setAllNodes(bool checked) {
    for (int i = 0; i < nodes_->count(); ++i)
        nodes_->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // Marks the form even when each row already had the wanted state and no itemChanged was
    // emitted.
    pMarkModified();
}

void TfrmTaskEditStartRecord::fillSampleRates(int storageIndex) {
    fillValues(*sampleRate_, ratesOf(storageIndex), rateText);
}

void TfrmTaskEditStartRecord::fillBitRates(bool stereo) {
    // The offered bit rates depend on stereo; a chosen rate is kept if the other set has it too.
    fillValues(*bitRate_, automation::BitRates(stereo), bitRateText);
}

void TfrmTaskEditStartRecord::showRates(bool sampleRate, bool bitRate) {
    sampleRateLabel_->setVisible(sampleRate);
    sampleRate_->setVisible(sampleRate);
    bitRateLabel_->setVisible(bitRate);
    bitRate_->setVisible(bitRate);
}

void TfrmTaskEditStartRecord::pStorageChanged() {
    // pLoadFromTask sets the storage method and fills the lists itself; without this guard its
    // setter would trigger defaults and mark the form during the load.
    if (Loading())
        return;
    switch (storage_->currentIndex()) {
    case slPCM:
        fillSampleRates(slPCM);
        // The refill keeps a rate both methods offer. Going from PCM's fourth rate to MPEG finds
        // no match in the three offered, so the first is chosen.
        if (sampleRate_->currentIndex() < 0)
            sampleRate_->setCurrentIndex(0);
        showRates(true, false);
        break;
    case slMPEG:
        fillSampleRates(slMPEG);
        // Reused to fill the bit rates and choose a default. It acts only when the storage box
        // stands on MPEG, which is already true here.
        pStereoChanged();
        if (sampleRate_->currentIndex() < 0)
            sampleRate_->setCurrentIndex(0);
        showRates(true, true);
        break;
    case slAptX:
        fillSampleRates(slAptX);
        // There is one rate to choose, so it is selected without asking and both rate rows are
        // hidden.
        sampleRate_->setCurrentIndex(0);
        showRates(false, false);
        break;
    default:
        break;
    }
    pMarkModified();
}

void TfrmTaskEditStartRecord::pStereoChanged() {
    if (Loading())
        return;
    // Stereo changes the lists only for MPEG; with the other methods the change just marks the
    // form.
    if (storage_->currentIndex() == slMPEG) {
        fillBitRates(stereo_->isChecked());
        if (bitRate_->currentIndex() < 0)
            bitRate_->setCurrentIndex(0);
    }
    pMarkModified();
}

void TfrmTaskEditStartRecord::pShowMacroHelp() {
    TfrmCartMacroHelp help(this);
    // exec blocks until the help is closed, so the dialog can live on the stack.
    help.exec();
}

void TfrmTaskEditStartRecord::pLoadFromTask(const automation::TpvTaskObject& task, const QString& taskName) {
    TfrmTaskEditBase::pLoadFromTask(task, taskName);
    auto* t = dynamic_cast<const automation::TpvStartRecord*>(&task);
    // A task of another type gets the base class part only, and the controls here keep their
    // contents.
    if (!t)
        return;
    chooseRecordChannel(*channel_, t->RecordDevice, t->RecordChannel);
    autoStart_->setChecked(t->AutoStart);
    cart_->setText(t->CartNumber);
    description_->setText(t->Description);
    agency_->setText(t->Agency);
    logLength_->setText(t->LogLength);
    startDate_->setText(t->StartDate);
    endDate_->setText(t->EndDate);
    // The task holds milliseconds and the field a time text; pSaveToTask converts the other way.
    maxLength_->setText(durationText(automation::MsToDateTime(t->Length)));
    auxMark_->setText(durationText(automation::MsToDateTime(t->AuxMark)));
    // Loading a changed value fires pStereoChanged, which returns at once while Loading is true;
    // the bit rates are filled further down.
    stereo_->setChecked(t->Stereo);
    const int storage = automation::StorageMethodIndex(t->StorageMethod);
    // A method outside the three lines leaves the box empty, which pSaveToTask reads as "keep the
    // stored method".
    storage_->setCurrentIndex(storage >= slPCM && storage <= slAptX ? storage : -1);
    // fillValues carries the chosen value over, so both choices are cleared first; otherwise a
    // rate from an earlier load could stay selected for this task.
    sampleRate_->setCurrentIndex(-1);
    bitRate_->setCurrentIndex(-1);
    switch (storage) {
    case slPCM:
        fillSampleRates(slPCM);
        // findData gives -1 for a rate that is not offered. The box is then empty and a save keeps
        // the stored rate.
        sampleRate_->setCurrentIndex(sampleRate_->findData(t->SampleRate));
        showRates(true, false);
        break;
    case slAptX:
        // The rate stays unchosen here because its row is hidden and a save writes the fixed rate
        // without reading the box.
        fillSampleRates(slAptX);
        showRates(false, false);
        break;
    case slMPEG:
        fillSampleRates(slMPEG);
        sampleRate_->setCurrentIndex(sampleRate_->findData(t->SampleRate));
        // The stereo flag comes from the task, and the list has to be filled before the stored bit
        // rate can be looked up in it.
        fillBitRates(t->Stereo);
        bitRate_->setCurrentIndex(bitRate_->findData(t->BitRate));
        showRates(true, true);
        break;
    default:
        break;
    }
    // There is no button for an id above 2, so button would return null and the call on it would
    // crash.
    if (t->FileType <= 2)
        fileType_->button(t->FileType)->setChecked(true);
    // A stored value past the last line, such as 2 in this two-line box, shows as no choice and is
    // kept on save.
    cartExists_->setCurrentIndex(t->CartExists < cartExists_->count() ? t->CartExists : -1);
    busy_->setCurrentIndex(t->DeviceBusy < busy_->count() ? t->DeviceBusy : -1);
    owner_->setValue(t->OwnerNode);
    // Bit i belongs to row i: a mask of 5, binary 101, checks rows 0 and 2 and clears the others.
    // The limit of 64 keeps the shift inside the mask's width.
    for (int i = 0; i < nodes_->count() && i < 64; ++i)
        nodes_->item(i)->setCheckState((t->DistributionNodes >> i & 1) ? Qt::Checked : Qt::Unchecked);
}

void TfrmTaskEditStartRecord::pSaveToTask(automation::TpvTaskObject& task, QString& taskName) {
    TfrmTaskEditBase::pSaveToTask(task, taskName);
    auto* t = dynamic_cast<automation::TpvStartRecord*>(&task);
    if (!t)
        return;
    int device = 0, channel = 0;
    chosenRecordChannel(*channel_, device, channel);
    t->RecordDevice = device;
    t->RecordChannel = channel;
    t->AutoStart = autoStart_->isChecked();
    // The mask lets small letters through, so the cart number is put in upper case here: "ab12" is
    // stored as "AB12".
    t->CartNumber = cart_->text().toUpper();
    t->Description = description_->text();
    t->Agency = agency_->text();
    t->LogLength = logLength_->text();
    t->StartDate = startDate_->text();
    t->EndDate = endDate_->text();
    double d = 0;
    // A text that is not a duration leaves the stored length alone. The variable is shared with
    // the aux mark below, which is fine because it is read only after a successful conversion.
    if (durationOfText(maxLength_->text(), d))
        t->Length = std::int32_t(automation::TimeToMs(d));
    if (durationOfText(auxMark_->text(), d))
        t->AuxMark = std::int32_t(automation::TimeToMs(d));
    // Has to be stored before the switch, because the MPEG branch reads it back from the task.
    t->Stereo = stereo_->isChecked();
    // A list with no line chosen (a stored value the lists do not hold) keeps the stored value.
    const int storage = storage_->currentIndex();
    if (storage >= 0)
        t->StorageMethod = automation::StorageMethodTags()[std::size_t(storage)];
    switch (storage) {
    case slPCM:
        if (sampleRate_->currentIndex() >= 0)
            t->SampleRate = sampleRate_->currentData().toInt();
        // The bit rate row is hidden for this method, so fixed values replace whatever an earlier
        // MPEG setting left in the task.
        t->BitRate = 256000;
        t->MpegLayer = 0;
        t->MpegMode = 0;
        break;
    case slAptX:
        // Written without looking at the rate box, which a load leaves with nothing chosen for
        // this method.
        t->SampleRate = 32000;
        t->BitRate = 256000;
        t->MpegLayer = 0;
        t->MpegMode = 0;
        break;
    case slMPEG:
        if (sampleRate_->currentIndex() >= 0)
            t->SampleRate = sampleRate_->currentData().toInt();
        if (bitRate_->currentIndex() >= 0)
            t->BitRate = bitRate_->currentData().toInt();
        t->MpegLayer = 2;
        // The mode follows from the stereo flag just stored: 1 with stereo, 8 without.
        t->MpegMode = t->Stereo ? 1 : 8;
        break;
    default:
        break;
    }
    // As with the storage method, an id or index of -1 means no choice and must not reach the
    // unsigned cast, where it would become 255.
    if (fileType_->checkedId() >= 0)
        t->FileType = std::uint8_t(fileType_->checkedId());
    if (cartExists_->currentIndex() >= 0)
        t->CartExists = std::uint8_t(cartExists_->currentIndex());
    if (busy_->currentIndex() >= 0)
        t->DeviceBusy = std::uint8_t(busy_->currentIndex());
    t->OwnerNode = owner_->value();
    // The mask is rebuilt from zero, so rows that were unchecked lose their bit. Bits that have no
    // row in the list are cleared too.
    t->DistributionNodes = 0;
    // The one is widened to 64 bits before the shift; a plain int could not be shifted to the
    // upper rows. Checked rows 1 and 3 give 2 + 8 = 10.
    for (int i = 0; i < nodes_->count() && i < 64; ++i)
        if (nodes_->item(i)->checkState() == Qt::Checked)
            t->DistributionNodes |= std::uint64_t(1) << i;
}

bool TfrmTaskEditStartRecord::refuseOn(QWidget* page, const QString& message, QWidget* focus) {
    // The page is brought to the front first, since the refused field may sit on a tab that is
    // hidden and could not show the focus.
    tabs_->setCurrentWidget(page);
    return refuseEntry(*this, RefuseBox::Information, message, focus);
}

bool TfrmTaskEditStartRecord::fValidateEntries() {
    // The base class checks come first, and each check returns at its first failure, so the user
    // sees one message at a time.
    if (!TfrmTaskEditBase::fValidateEntries())
        return false;
    // Only the length is tested here; which characters are allowed is the matter of the field's
    // mask.
    if (cart_->text().size() != 4)
        return refuseOn(cartPage_,
                        QStringLiteral("Cart Number is a required field and must be 4-characters."), cart_);
    if (description_->text().isEmpty())
        return refuseOn(cartPage_, QStringLiteral("Please enter a description for this cart."), description_);
    double length = 0;
    // The number is looked at only after the conversion succeeded. An unreadable text and a zero
    // duration are refused with the same message.
    if (!durationOfText(maxLength_->text(), length) || length <= 0)
        return refuseOn(cartPage_, QStringLiteral("You must enter a maximum record length."), maxLength_);
    // Only an empty date is refused here; a wrongly formed one is reported when the field is left.
    if (startDate_->text().isEmpty())
        return refuseOn(cartPage_,
                        QStringLiteral("You must enter a Start Date.\r\nEnter date as +xx days or mm/dd/yy."),
                        startDate_);
    if (endDate_->text().isEmpty())
        return refuseOn(cartPage_,
                        QStringLiteral("You must enter a End Date.\r\nEnter date as +xx days or mm/dd/yy."),
                        endDate_);
    bool anyNode = false;
    // Stops at the first checked row. With an empty node list nothing can be checked, so the
    // entries are refused until pSetDistributionNodes has supplied names.
    for (int i = 0; i < nodes_->count() && !anyNode; ++i)
        anyNode = nodes_->item(i)->checkState() == Qt::Checked;
    if (!anyNode)
        return refuseOn(distPage_, QStringLiteral("You must select at least one node for distribution."),
                        nodes_);
    return true;
}

} // namespace admintasks
