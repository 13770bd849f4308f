/*
 * Shows a cart file's header for viewing and editing and writes changed fields back into the file.
 * pvShowKubRecord creates the dialog, and fLoadKubRecord reads the header into rec_, turns it into
 * display texts in disp_ and fills the widgets. Both stay as the baseline: pCommitKubRecord
 * compares the widgets with them, alters a copy of rec_ and writes that copy. After a successful
 * write the header is read again as the new baseline. Loading must also record the trim rows and
 * the original time texts, since committing and resetting depend on them.
 */
#include "corvane/admin/frmKubRecord.h"

#include "common/eventlog/pvAppEventLog.h"
#include "platform/dialogservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace admin {

using formats::TKubHeaderClass;
namespace kubhdr = formats::kubhdr;
namespace kubext = formats::kubext;

namespace {

const QString kSource = QStringLiteral("Kub Header Edit");
// The masks as the edits describe them; their blanks only space them out.
const char* const timeMask = R"((0?\d | 1\d | 2[0-3]) : [0-5]\d : [0-5]\d \.\d{3,3})";
// Up to three digits may stand before the colon, and 00 to 60 must follow it: ":30" and "120:60"
// pass, while "30" and "1:61" do not.
const char* const logLengthMask = R"(\d?\d?\d?:([0-5]\d|[6][0]))";
const QString invalidInput = QStringLiteral("Invalid input value.");

// "+6 dB" down to "-10 dB".
constexpr int trimTop = 6, trimItems = 17;

// The blanks are removed from the pattern only, so blanks in the typed text still fail. The
// anchored pattern has to cover the whole text: "1:02:03.456x" does not match timeMask.
bool matches(const char* pattern, const QString& text) {
    const QString compact = QString::fromLatin1(pattern).remove(QLatin1Char(' '));
    return QRegularExpression(QRegularExpression::anchoredPattern(compact)).match(text).hasMatch();
}

// "hh:mm:ss.zzz" as a time of day.
platform::TDateTime timeOfText(const QString& text) {
    // The last group is passed on as milliseconds without scaling, so ".5" would count as 5 ms;
    // timeMask asks for three digits, which makes it ".500" and 500. A text of another form gives
    // 0, the same value as midnight.
    const QRegularExpression re(QStringLiteral(R"(^(\d+):(\d+):(\d+)\.(\d+)$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0;
    return platform::EncodeTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt());
}

// A date typed in the program's short date order (day, month and year numbers between its
// separators).
bool parseShortDate(const QString& text, platform::TDateTime& date) {
    const platform::FormatSettings& fs = platform::formatSettings();
    // Reduces the format to the order in which d, m and y first appear: "M/d/yyyy" gives "mdy" and
    // "dd.mm.yyyy" gives "dmy". A format lacking one of them gives no usable order, and the text
    // is refused below.
    QString order;
    for (QChar c : fs.shortDateFormat.toLower())
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    const QStringList parts = text.trimmed().split(fs.dateSeparator);
    if (order.size() != 3 || parts.size() != 3)
        return false;
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Month names fail here, for each part has to be a whole number. A year of one or two
        // digits is put into the 2000s: 24 becomes 2024, and 99 becomes 2099, which checkText then
        // refuses as past its maximum.
        const int v = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
        if (order[i] == QLatin1Char('d'))
            day = v;
        else if (order[i] == QLatin1Char('m'))
            month = v;
        else
            year = parts[i].trimmed().size() <= 2 ? 2000 + v : v;
    }
    return platform::TryEncodeDate(year, month, day, date);
}

// A maxLength of 0 leaves Qt's own limit in place, and a helpContext of 0 sets no property.
QLineEdit* lineEdit(QWidget* parent, int maxLength, int helpContext = 0) {
    auto* e = new QLineEdit(parent);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (helpContext)
        e->setProperty("helpContext", helpContext);
    return e;
}

QLabel* valueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// ---- date edit

TKubDateEdit::TKubDateEdit(QWidget* parent, std::function<void(const QString&)> inform)
    : QWidget(parent), inform_(std::move(inform)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    today_ = new QPushButton(QStringLiteral("Today"), this);
    layout->addWidget(edit_, 1);
    layout->addWidget(today_);
    // DatePart drops the time of day, so that date_ gets a whole day, like a typed date.
    connect(today_, &QPushButton::clicked, this,
            [this] { setDate(platform::DatePart(platform::fromQDateTime(QDateTime::currentDateTime()))); });
    // editingFinished comes on Enter and on loss of focus; checkText restores the old date itself,
    // so its result is not needed here.
    connect(edit_, &QLineEdit::editingFinished, this, [this] { checkText(); });
}

platform::TDateTime TKubDateEdit::minimumDate() {
    return platform::EncodeDate(1970, 1, 1);
}
platform::TDateTime TKubDateEdit::maximumDate() {
    return platform::EncodeDate(2037, 12, 31);
}

// Value and text change together here. setText does not emit editingFinished, so this does not
// start another check.
void TKubDateEdit::setDate(platform::TDateTime date) {
    date_ = date;
    edit_->setText(platform::DateToStr(date));
}

// Accepts the typed date or goes back to date_, the last one set. An empty text restores that date
// without a message. Both limits are inclusive, so 31 December 2037 passes and 1 January 2038 is
// refused. On refusal the message comes first, then the old date returns and the field gets the
// focus.
bool TKubDateEdit::checkText() {
    const QString value = edit_->text().trimmed();
    if (value.isEmpty()) {
        setDate(date_);
        return true;
    }
    platform::TDateTime typed = 0;
    QString message;
    if (!parseShortDate(value, typed))
        message =
            value + " : " + QStringLiteral("is not a valid date") + "\r\n" + "Date reset to original value.";
    else if (typed < minimumDate())
        message = value + " is prior to the minimum date allowed." + "\r\n" +
                  "Minimum Date: " + platform::DateToStr(minimumDate()) + "\r\n" +
                  "Date reset to original value.";
    else if (typed > maximumDate())
        message = value + " is past than the maximum date allowed." + "\r\n" +
                  "Maximum Date: " + platform::DateToStr(maximumDate()) + "\r\n" +
                  "Date reset to original value.";
    if (message.isEmpty()) {
        setDate(typed);
        return true;
    }
    if (inform_)
        inform_(message);
    setDate(date_);
    edit_->setFocus();
    return false;
}

// ---- the dialog

TfrmKubRecord::TfrmKubRecord(QWidget* owner) : QDialog(owner) {
    auto* main = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    MultiCutImage = new QLabel(QStringLiteral("[M]"), this);
    MultiCutImage->setToolTip(QStringLiteral("Cart is multi-cut header"));
    CartLabel = new QLabel(this);
    top->addWidget(MultiCutImage);
    top->addWidget(CartLabel, 1);
    main->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* form = new QFormLayout;
    DescriptionEdit = lineEdit(this, 24, 264);
    AgencyEdit = lineEdit(this, 15, 265);
    LogLengthEdit = lineEdit(this, 0, 266);
    AuxMarkEdit = lineEdit(this, 0, 267);
    LengthEdit = lineEdit(this, 0, 268);
    // Both date edits report through the dialog, so their messages have it as owner.
    auto informer = [this](const QString& text) { inform(text); };
    StartDateEdit = new TKubDateEdit(this, informer);
    StartDateEdit->setProperty("helpContext", 269);
    EndDateEdit = new TKubDateEdit(this, informer);
    EndDateEdit->setProperty("helpContext", 270);
    OwnerSpin = new QSpinBox(this);
    OwnerSpin->setToolTip(QStringLiteral("Owner node is zero-based"));
    OwnerSpin->setProperty("helpContext", 274);
    form->addRow(QStringLiteral("Description"), DescriptionEdit);
    form->addRow(QStringLiteral("Agency"), AgencyEdit);
    form->addRow(QStringLiteral("Log Length"), LogLengthEdit);
    form->addRow(QStringLiteral("Aux Mark"), AuxMarkEdit);
    form->addRow(QStringLiteral("Length"), LengthEdit);
    form->addRow(QStringLiteral("Start Date"), StartDateEdit);
    form->addRow(QStringLiteral("End Date"), EndDateEdit);
    form->addRow(QStringLiteral("Owner"), OwnerSpin);
    body->addLayout(form, 1);

    DistributionGroup = new QGroupBox(QStringLiteral(" Distribution "), this);
    DistributionGroup->setProperty("helpContext", 271);
    auto* distLayout = new QVBoxLayout(DistributionGroup);
    DistributionList = new QListWidget(DistributionGroup);
    DistributionList->setProperty("helpContext", 271);
    DistributionList->setContextMenuPolicy(Qt::CustomContextMenu);
    distLayout->addWidget(DistributionList);
    connect(DistributionList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Check All"), this, [this] { checkAllNodes(true); });
        menu.addAction(QStringLiteral("Uncheck (Clear) All"), this, [this] { checkAllNodes(false); });
        menu.exec(DistributionList->viewport()->mapToGlobal(pos));
    });
    body->addWidget(DistributionGroup);
    main->addLayout(body);

    Pages = new QTabWidget(this);
    // Info.
    InfoTab = new QWidget(Pages);
    InfoTab->setToolTip(QStringLiteral("For information only, data cannot be changed"));
    {
        auto* layout = new QVBoxLayout(InfoTab);
        auto* group = new QGroupBox(QStringLiteral(" Miscellaneous Information "), InfoTab);
        auto* f = new QFormLayout(group);
        FileSizeValue = valueLabel(group);
        FileDateValue = valueLabel(group);
        FileTypeValue = valueLabel(group);
        SampleRateValue = valueLabel(group);
        FilePathValue = valueLabel(group);
        RevisionValue = valueLabel(group);
        VersionValue = valueLabel(group);
        StereoCheck = new QCheckBox(QStringLiteral("Stereo:"), group);
        StereoCheck->setEnabled(false);
        BitRateValue = valueLabel(group);
        f->addRow(QStringLiteral("File Size:"), FileSizeValue);
        f->addRow(QStringLiteral("File Date:"), FileDateValue);
        f->addRow(QStringLiteral("File Type:"), FileTypeValue);
        f->addRow(QStringLiteral("Sample Rate:"), SampleRateValue);
        f->addRow(QStringLiteral("File Path:"), FilePathValue);
        f->addRow(QStringLiteral("Revision:"), RevisionValue);
        f->addRow(QStringLiteral("Kub File Version:"), VersionValue);
        f->addRow(StereoCheck);
        f->addRow(QStringLiteral("Bit Rate:"), BitRateValue);
        layout->addWidget(group);
    }
    Pages->addTab(InfoTab, QStringLiteral("Info"));
    // Multi-cut rotations: never editable here, its lists stay empty.
    MultiCutTab = new QWidget(Pages);
    {
        auto* f = new QFormLayout(MultiCutTab);
        f->addRow(QStringLiteral("Next to Play"), new QLabel(MultiCutTab));
        f->addRow(QStringLiteral("Current Rotation"), new QListWidget(MultiCutTab));
        f->addRow(QStringLiteral("Available Cuts"), new QListWidget(MultiCutTab));
    }
    Pages->addTab(MultiCutTab, QStringLiteral("Multi-Cut Rotations"));
    // Trim levels.
    TrimTab = new QWidget(Pages);
    {
        auto* f = new QFormLayout(TrimTab);
        AnalogTrimCombo = new QComboBox(TrimTab);
        DigitalTrimCombo = new QComboBox(TrimTab);
        // Row i stands for 6 - i dB: row 0 is +6, row 6 is 0 and row 16 is -10. trimIndexOf and
        // pCommitKubRecord rely on this arithmetic and not on the texts, so all three have to
        // change together.
        for (QComboBox* c : {AnalogTrimCombo, DigitalTrimCombo})
            for (int i = 0; i < trimItems; ++i) {
                const int db = trimTop - i;
                c->addItem(db > 0 ? QStringLiteral("+%1 dB").arg(db) : QStringLiteral("%1 dB").arg(db));
            }
        AnalogTrimCombo->setProperty("helpContext", 272);
        DigitalTrimCombo->setProperty("helpContext", 273);
        FactoryAnalogValue = valueLabel(TrimTab);
        FactoryDigitalValue = valueLabel(TrimTab);
        f->addRow(QStringLiteral("Analog Gain Trim"), AnalogTrimCombo);
        f->addRow(QStringLiteral("Digital Gain Trim"), DigitalTrimCombo);
        f->addRow(QStringLiteral("Factory Analog Gain Trim"), FactoryAnalogValue);
        f->addRow(QStringLiteral("Factory Digital Gain Trim"), FactoryDigitalValue);
    }
    Pages->addTab(TrimTab, QStringLiteral("Trim Levels"));
    // Extension texts.
    ExtTextTab = new QWidget(Pages);
    {
        auto* f = new QFormLayout(ExtTextTab);
        ArtistEdit = lineEdit(ExtTextTab, 64);
        AlbumEdit = lineEdit(ExtTextTab, 64);
        OutCueEdit = lineEdit(ExtTextTab, 64);
        CategoryEdit = lineEdit(ExtTextTab, 16);
        SpotIdEdit = lineEdit(ExtTextTab, 16);
        PreLinkEdit = lineEdit(ExtTextTab, 8);
        PostLinkEdit = lineEdit(ExtTextTab, 8);
        f->addRow(QStringLiteral("Artist Name"), ArtistEdit);
        f->addRow(QStringLiteral("Album Name"), AlbumEdit);
        f->addRow(QStringLiteral("Out Cue"), OutCueEdit);
        f->addRow(QStringLiteral("Category"), CategoryEdit);
        f->addRow(QStringLiteral("Spot ID"), SpotIdEdit);
        f->addRow(QStringLiteral("PreLink Cart"), PreLinkEdit);
        f->addRow(QStringLiteral("PostLink Cart"), PostLinkEdit);
    }
    Pages->addTab(ExtTextTab, QStringLiteral("Ext Text"));
    // Extension times and tag.
    ExtTimesTab = new QWidget(Pages);
    {
        auto* f = new QFormLayout(ExtTimesTab);
        IntroEdit = lineEdit(ExtTimesTab, 0);
        OutroEdit = lineEdit(ExtTimesTab, 0);
        HookStartEdit = lineEdit(ExtTimesTab, 0);
        HookEndEdit = lineEdit(ExtTimesTab, 0);
        FadeStartEdit = lineEdit(ExtTimesTab, 0);
        TagTextEdit = new QPlainTextEdit(ExtTimesTab);
        f->addRow(QStringLiteral("Intro"), IntroEdit);
        f->addRow(QStringLiteral("Outro"), OutroEdit);
        f->addRow(QStringLiteral("Hook Start"), HookStartEdit);
        f->addRow(QStringLiteral("Hook End"), HookEndEdit);
        f->addRow(QStringLiteral("Fade Start"), FadeStartEdit);
        f->addRow(QStringLiteral("Tag Text"), TagTextEdit);
    }
    Pages->addTab(ExtTimesTab, QStringLiteral("Ext Times/Tag"));
    ExtRotationTab = new QWidget(Pages);
    {
        auto* f = new QFormLayout(ExtRotationTab);
        RotationListEdit = new QPlainTextEdit(ExtRotationTab);
        RotationListEdit->setReadOnly(true);
        f->addRow(QStringLiteral("Current Rotation List"), RotationListEdit);
    }
    Pages->addTab(ExtRotationTab, QStringLiteral("Ext Rotation List"));
    Pages->setCurrentIndex(0);
    main->addWidget(Pages);

    MultiCutWarning = new QLabel(this);
    MultiCutWarning->hide();
    main->addWidget(MultiCutWarning);

    auto* bottom = new QHBoxLayout;
    CommitButton = new QPushButton(QStringLiteral("&Commit Changes"), this);
    CommitButton->setToolTip(QStringLiteral("Save changes"));
    CloseButton = new QPushButton(QStringLiteral("Cl&ose"), this);
    SaveTypeLabel = new QLabel(this);
    bottom->addWidget(CommitButton);
    bottom->addWidget(CloseButton);
    bottom->addWidget(SaveTypeLabel, 1);
    main->addLayout(bottom);
    // Commit leaves the dialog open, so several commits can follow one another; whether one
    // succeeded is kept in tag_, not in the dialog result.
    connect(CommitButton, &QPushButton::clicked, this, [this] { pCommitKubRecord(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { accept(); });

    // Each entry pairs an edit with the start of its error message, the closing line of that
    // message and the text to go back to. That text is empty until fLoadKubRecord stores the
    // loaded one. An edit missing here is passed by checkTimeEdit without a look at its text.
    const std::pair<QLineEdit*, TimeEditInfo> times[] = {
        {AuxMarkEdit, {QStringLiteral("AuxMark: "), QStringLiteral("AuxMark reset to original value"), {}}},
        {LengthEdit, {QStringLiteral("Length: "), QStringLiteral("Length reset to original value"), {}}},
        {IntroEdit, {QStringLiteral("Intro Length: "), QStringLiteral("Reset to original value"), {}}},
        {OutroEdit, {QStringLiteral("Outro Length: "), QStringLiteral("Reset to original value"), {}}},
        {HookStartEdit, {QStringLiteral("Hook Start: "), QStringLiteral("Reset to original value"), {}}},
        {HookEndEdit, {QStringLiteral("Hook End: "), QStringLiteral("Reset to original value"), {}}},
        {FadeStartEdit, {QStringLiteral("Fade Start: "), QStringLiteral("Reset to original value"), {}}},
    };
    for (const auto& t : times) {
        timeEdits_.push_back(t);
        QLineEdit* edit = t.first;
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { checkTimeEdit(edit); });
    }
    connect(LogLengthEdit, &QLineEdit::editingFinished, this, [this] {
        if (!matches(logLengthMask, LogLengthEdit->text())) {
            // The message quotes the typed text, so it has to come before the text from the header
            // is put back.
            inform(QStringLiteral("Log Length: ") + LogLengthEdit->text() + " " + invalidInput);
            LogLengthEdit->setText(disp_.LogLength);
            LogLengthEdit->setFocus();
        }
    });
    fileName_.clear();
}

TfrmKubRecord::~TfrmKubRecord() = default;

void TfrmKubRecord::setCommitEnabled(bool enabled) {
    CommitButton->setEnabled(enabled);
}

void TfrmKubRecord::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SaveTypeLabel->setText(QStringLiteral("(as .Kub)"));
    SaveTypeLabel->setToolTip(QStringLiteral("Edited carts will be saved %s files")
                                  .replace(QStringLiteral("%s"), QStringLiteral("as .Kub")));
}

// Without a LogWriter the line is dropped, so logging is optional for the caller.
void TfrmKubRecord::log(const QString& text) {
    if (LogWriter)
        LogWriter(eventlog::logEventText(kSource, text));
}

void TfrmKubRecord::inform(const QString& text) {
    platform::TimedMessageDlg(text, platform::MsgDlgType::mtInformation, platform::mbOK, 0, platform::mrNone,
                              this, 0);
}

void TfrmKubRecord::warn(const QString& text) {
    platform::TimedMessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrNone,
                              this, 0);
}

// Returns null for an edit that is not in timeEdits_. fLoadKubRecord writes through the result
// directly, so the time edits it fills must stay registered in the constructor. The pointer leads
// into timeEdits_ and should not be kept while that list grows.
TfrmKubRecord::TimeEditInfo* TfrmKubRecord::timeInfo(QLineEdit* edit) {
    for (auto& t : timeEdits_)
        if (t.first == edit)
            return &t.second;
    return nullptr;
}

// Unregistered, disabled and read-only edits pass, which lets the locked time fields of a
// multi-cut cart through whatever they hold. A wrong text is named in the message, replaced by the
// original one and focused. The return is false even though the text has been put back, so a
// commit stops and the user sees the reset before trying again.
bool TfrmKubRecord::checkTimeEdit(QLineEdit* edit) {
    TimeEditInfo* info = timeInfo(edit);
    if (!info || !edit->isEnabled() || edit->isReadOnly() || matches(timeMask, edit->text()))
        return true;
    inform(info->label + edit->text() + " " + invalidInput + "\r\n" + "The value must be in hh:mm:ss.xxx" +
           "\r\n" + info->resetText);
    edit->setText(info->original);
    edit->setFocus();
    return false;
}

// Row p is bit p of the node set, while the caption counts from one: row 0 reads "Station Node
// 01". The owner box counts from zero instead.
void TfrmKubRecord::buildDistributionList(int count) {
    DistributionList->clear();
    for (int p = 0; p < count; ++p) {
        auto* item = new QListWidgetItem(QString::asprintf("Station Node %2.2d", p + 1), DistributionList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TfrmKubRecord::checkAllNodes(bool checked) {
    for (int i = 0; i < DistributionList->count(); ++i)
        DistributionList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The level is rounded to whole decibels and mapped to a row: 2.6 dB rounds to 3 and gives row 3,
// and -10 dB gives row 16. Below -10 or above +6 the combo has no row, and the result is -1.
int TfrmKubRecord::trimIndexOf(std::uint8_t level) const {
    const int db = int(std::lround(TKubHeaderClass::fLevelToDB(level)));
    if (db > trimTop || db < trimTop - trimItems + 1)
        return -1;
    return trimTop - db;
}

// A level outside the combo's range leaves the row as it was. fLoadKubRecord then records that row
// as the loaded one, so an untouched combo does not overwrite the header's gain.
void TfrmKubRecord::fillTrimCombo(QComboBox* combo, std::uint8_t level) {
    const int index = trimIndexOf(level);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

bool TfrmKubRecord::fLoadKubRecord(const QString& fileName, bool buildList) {
    // Read into a local record first, so a failed read leaves rec_, fileName_ and the widgets as
    // they were.
    formats::TKubFileRec rec;
    if (!TKubHeaderClass::fReadFileHeader(fileName, rec))
        return false;
    rec_ = rec;
    fileName_ = fileName;
    const formats::TKubMainHeader& h = rec_.Header;
    // Carts with extended distribution get 64 nodes, others 16. Without buildList the present list
    // is kept, and its length decides the owner range below and how applyDistribution stores the
    // nodes.
    if (buildList)
        buildDistributionList(h[kubhdr::ExtendedDist] != 0 ? 64 : 16);
    disp_ = {};
    TKubHeaderClass::fHeaderToDisplay(rec_, disp_);

    CartLabel->setText(QStringLiteral("Cart Number: ") + disp_.Cart.left(22));
    DescriptionEdit->setText(disp_.Description);
    // Commit compares with the trimmed text as well, so padding in the header does not count as an
    // edit.
    AgencyEdit->setText(disp_.Agency.trimmed());
    LogLengthEdit->setText(disp_.LogLength);
    // The range goes first, because QSpinBox clamps a value to the range in force: 20 set under a
    // maximum of 15 would become 15.
    OwnerSpin->setRange(0, DistributionList->count() <= 16 ? 15 : 63);
    OwnerSpin->setValue(h[kubhdr::OwnerNode]);

    const auto setEditable = [](QLineEdit* e, bool on) {
        e->setEnabled(on);
        e->setReadOnly(!on);
    };
    const int multiCutIndex = Pages->indexOf(MultiCutTab);
    const int trimIndex = Pages->indexOf(TrimTab);
    const int rotationIndex = Pages->indexOf(ExtRotationTab);
    // A multi-cut cart has its times, dates and trims locked, and its rotation list can be looked
    // at but not edited. Description, agency, log length, owner and distribution stay open to
    // editing.
    if (disp_.Kind == 'M') {
        MultiCutImage->show();
        for (QLineEdit* e : {AuxMarkEdit, LengthEdit})
            setEditable(e, false);
        for (TKubDateEdit* d : {StartDateEdit, EndDateEdit}) {
            d->setEnabled(false);
            d->edit()->setReadOnly(true);
        }
        Pages->setTabEnabled(trimIndex, false);
        StereoCheck->hide();
        MultiCutWarning->setText(QStringLiteral("Cut rotations cannot be edited in single-cart mode."));
        MultiCutWarning->show();
        Pages->setTabEnabled(multiCutIndex, false);
        Pages->setTabEnabled(rotationIndex, true);
        for (QLineEdit* e : {IntroEdit, OutroEdit, HookStartEdit, HookEndEdit, FadeStartEdit})
            setEditable(e, false);
        RotationListEdit->setEnabled(false);
    } else {
        MultiCutImage->hide();
        for (QLineEdit* e : {AuxMarkEdit, LengthEdit})
            setEditable(e, true);
        AuxMarkEdit->setText(disp_.AuxMarkText);
        LengthEdit->setText(disp_.LengthText);
        Pages->setTabEnabled(multiCutIndex, false);
        Pages->setTabEnabled(trimIndex, true);
        fillTrimCombo(AnalogTrimCombo, h[kubhdr::AnalogGain]);
        fillTrimCombo(DigitalTrimCombo, h[kubhdr::DigitalGain]);
        FactoryAnalogValue->setText(disp_.FactoryAnalogGain + " dB");
        FactoryDigitalValue->setText(disp_.FactoryDigitalGain + " dB");
        Pages->setTabEnabled(rotationIndex, false);
    }
    // Recorded after the combos are filled. Commit writes a gain only when its row has moved,
    // since a level rounded to whole decibels and converted back could differ from the stored
    // byte.
    analogIndexLoaded_ = AnalogTrimCombo->currentIndex();
    digitalIndexLoaded_ = DigitalTrimCombo->currentIndex();
    timeInfo(AuxMarkEdit)->original = disp_.AuxMarkText;
    timeInfo(LengthEdit)->original = disp_.LengthText;

    StartDateEdit->setDate(disp_.StartDate);
    EndDateEdit->setDate(disp_.EndDate);
    // Bit p of NodeSet is row p: a value of 5 checks rows 0 and 2, Station Nodes 01 and 03.
    for (int p = 0; p < DistributionList->count(); ++p)
        DistributionList->item(p)->setCheckState((disp_.NodeSet >> p) & 1u ? Qt::Checked : Qt::Unchecked);
    // Distribution and owner of a kind 'C' cart are shown but locked; commit likewise skips
    // applyDistribution for that kind.
    const bool cut = disp_.Kind == 'C';
    DistributionList->setEnabled(!cut);
    OwnerSpin->setEnabled(!cut);

    // The extension pages are hidden for headers that are not version 1.4, and commit leaves the
    // extension alone under the same test.
    const bool v14 = TKubHeaderClass::fIsVersion14(h);
    for (QWidget* tab : {ExtTextTab, ExtTimesTab, ExtRotationTab})
        Pages->setTabVisible(Pages->indexOf(tab), v14);
    if (v14) {
        ArtistEdit->setText(disp_.Artist);
        AlbumEdit->setText(disp_.Album);
        OutCueEdit->setText(disp_.OutCue);
        CategoryEdit->setText(disp_.Category);
        SpotIdEdit->setText(disp_.SpotId);
        PreLinkEdit->setText(disp_.PreLinkCart);
        PostLinkEdit->setText(disp_.PostLinkCart);
        const std::pair<QLineEdit*, QString> times[] = {{IntroEdit, disp_.Intro},
                                                        {OutroEdit, disp_.Outro},
                                                        {HookStartEdit, disp_.HookStart},
                                                        {HookEndEdit, disp_.HookEnd},
                                                        {FadeStartEdit, disp_.FadeStart}};
        // The same text goes to the edit and to its original, so checkTimeEdit can restore it and
        // commit can tell an untouched time.
        for (const auto& [edit, text] : times) {
            edit->setText(text);
            timeInfo(edit)->original = text;
        }
        TagTextEdit->setPlainText(disp_.TagText.left(kubext::TagLen));
        RotationListEdit->setPlainText(disp_.RotationList);
    }

    // The English locale groups the digits with commas whatever the system's settings: 1234567
    // becomes 1,234,567.
    FileSizeValue->setText(QLocale(QLocale::English).toString(qlonglong(rec_.FileSize)));
    FileDateValue->setText(platform::DateTimeToStr(rec_.FileDate));
    FileTypeValue->setText(disp_.FileType);
    SampleRateValue->setText(disp_.SampleRate);
    FilePathValue->setText(disp_.Path);
    RevisionValue->setText(QString::number(disp_.Revision));
    VersionValue->setText(QString::number(disp_.Version, 'f', 1));
    StereoCheck->setChecked(disp_.Stereo);
    BitRateValue->setText(QString::number(disp_.BitRate));
    return true;
}

// Checks the fields and works out the length and the aux mark in blocks for pCommitKubRecord. For
// kinds other than C and S it returns before setting the two results, and the caller uses them for
// C and S only. A failed check tells the user why, puts the focus on the field and ends the commit
// before anything is written.
bool TfrmKubRecord::commitChecks(std::uint32_t& lengthBlocks, std::uint32_t& auxBlocks) {
    if (DescriptionEdit->text().isEmpty()) {
        inform(QStringLiteral("You must enter a cart description."));
        DescriptionEdit->setFocus();
        return false;
    }
    const char kind = char(std::toupper(static_cast<unsigned char>(rec_.Kind)));
    if (kind != 'C' && kind != 'S')
        return true;
    for (QLineEdit* e : {AuxMarkEdit, LengthEdit})
        if (!checkTimeEdit(e))
            return false;
    // A text left as shown keeps the header's value: the shown time is cut to the millisecond, and
    // turned back into blocks it can come out one block short.
    const int kbps = TKubHeaderClass::fGetBitRate(rec_.Header);
    const std::uint32_t headerBlocks = formats::getLE(rec_.Header.data() + kubhdr::Blocks, 4);
    const std::uint32_t headerAux = formats::getLE(rec_.Header.data() + kubhdr::AuxMark, 4);
    lengthBlocks = LengthEdit->text() == disp_.LengthText
                       ? headerBlocks
                       : TKubHeaderClass::fTimeToBlocks(kbps, timeOfText(LengthEdit->text()));
    // The audio can be shortened but not extended: a header of 1000 blocks accepts 900 and refuses
    // 1001.
    if (lengthBlocks > headerBlocks) {
        inform(QStringLiteral("Cart Length cannot be longer than ") + disp_.LengthText);
        LengthEdit->setText(disp_.LengthText);
        LengthEdit->setFocus();
        return false;
    }
    // An aux mark of 0 in the header is not taken over; the shown text is converted instead, so
    // the test below works with the position the user sees.
    auxBlocks = AuxMarkEdit->text() == disp_.AuxMarkText && headerAux != 0
                    ? headerAux
                    : TKubHeaderClass::fTimeToBlocks(kbps, timeOfText(AuxMarkEdit->text()));
    // Measured against the new length, so shortening a cart below its aux mark needs the mark
    // moved too: 950 with a length of 900 is refused, while 900 is allowed.
    if (auxBlocks > lengthBlocks) {
        inform(QStringLiteral("Aux Mark cannot be set beyond end of audio."));
        AuxMarkEdit->setFocus();
        return false;
    }
    return true;
}

// Works on the commit's edit copy, so nothing here reaches rec_ or the file. Up to 16 rows go into
// the first distribution field alone; a longer list uses the fields for 1 to 16, 17 to 32 and 33
// to 64 and sets ExtendedDist. The length of the list decides this, not the nodes checked.
void TfrmKubRecord::applyDistribution(formats::TKubMainHeader& h) {
    const bool v14 = TKubHeaderClass::fIsVersion14(h);
    const double version = TKubHeaderClass::fGetHeaderVersion(h);
    // The engine finds a version 1.2 cart's audio at byte 256 and a later one's at 2048: the
    // version text changes only where the audio stays where it is.
    const auto rewriteVersion = [&](const char* text, double target) {
        // Padding with zeros to 35 bytes makes the comparison and the copy cover the whole text
        // area, so no tail of a longer old text remains. text must not be longer than 35
        // characters.
        QByteArray wanted(text);
        wanted.append(QByteArray(35 - wanted.size(), '\0'));
        if (std::memcmp(h.data(), wanted.constData(), 35) == 0)
            return;
        // Both versions must be 1.2 or neither may be: from 1.2 to 1.3 the test is true == false,
        // so the text is kept and the refusal logged. A version of 0 is refused as well. The
        // doubles are compared exactly, so fGetHeaderVersion has to yield 1.2 itself.
        const bool sameStart = version != 0 && (version == 1.2) == (target == 1.2);
        if (!sameStart) {
            log("Version text of " + fileName_ + " kept as \"" + TKubHeaderClass::fGetVersionText(h) +
                "\": a change to \"" + QString::fromLatin1(text) + "\" would move the start of its audio.");
            return;
        }
        std::memcpy(h.data(), wanted.constData(), 35);
    };
    const int count = DistributionList->count();
    if (count <= 16) {
        // Row p becomes bit p: rows 0 and 3 checked give 1 + 8 = 9.
        std::uint16_t mask = 0;
        for (int p = 0; p < count; ++p)
            if (DistributionList->item(p)->checkState() == Qt::Checked)
                mask |= std::uint16_t(1u << p);
        if (!v14) {
            rewriteVersion(formats::KubVersion12Text, 1.2);
            // The version is read again because rewriteVersion may have kept the old text;
            // ExtendedDist is cleared only when the header really is 1.2 now.
            if (TKubHeaderClass::fGetHeaderVersion(h) == 1.2)
                h[kubhdr::ExtendedDist] = 0;
        }
        if (formats::getLE(h.data() + kubhdr::Dist1to16, 2) != mask)
            formats::putLE(h.data() + kubhdr::Dist1to16, 2, mask);
        return;
    }
    if (!v14)
        rewriteVersion(formats::KubVersion13Text, 1.3);
    work1to16_ = 0;
    work17to32_ = 0;
    work33to64_ = 0;
    std::uint8_t w1[2] = {}, w2[2] = {}, w3[4] = {};
    // Each part numbers its bits from 0, so row 20 is bit 4 of w2 and row 35 is bit 3 of w3. The
    // parts are then read back as little-endian numbers, the form in which they are compared with
    // the header.
    for (int p = 0; p < count && p < 64; ++p) {
        const bool on = DistributionList->item(p)->checkState() == Qt::Checked;
        if (p < 16)
            TKubHeaderClass::pvSetHeaderBit(p, on, 2, w1);
        else if (p < 32)
            TKubHeaderClass::pvSetHeaderBit(p - 16, on, 2, w2);
        else
            TKubHeaderClass::pvSetHeaderBit(p - 32, on, 4, w3);
    }
    work1to16_ = std::uint16_t(formats::getLE(w1, 2));
    work17to32_ = std::uint16_t(formats::getLE(w2, 2));
    work33to64_ = formats::getLE(w3, 4);
    // Loading takes any value but 0 as extended, so one that is already set is kept as it is.
    if (h[kubhdr::ExtendedDist] == 0)
        h[kubhdr::ExtendedDist] = 1;
    if (formats::getLE(h.data() + kubhdr::Dist1to16, 2) != work1to16_)
        formats::putLE(h.data() + kubhdr::Dist1to16, 2, work1to16_);
    if (formats::getLE(h.data() + kubhdr::Dist17to32, 2) != work17to32_)
        formats::putLE(h.data() + kubhdr::Dist17to32, 2, work17to32_);
    if (formats::getLE(h.data() + kubhdr::Dist33to64, 4) != work33to64_)
        formats::putLE(h.data() + kubhdr::Dist33to64, 4, work33to64_);
}

// Goes from the checks through the time stamp to an edited copy and the write. The returns ahead
// of fWriteHeaderDirect leave the file and rec_ as they were and the dialog open.
void TfrmKubRecord::pCommitKubRecord() {
    std::uint32_t lengthBlocks = 0, auxBlocks = 0;
    if (!commitChecks(lengthBlocks, auxBlocks))
        return;

    // 2. The file must not have changed under the dialog unnoticed.
    const platform::TDateTime now = TKubHeaderClass::fGetFileTime(fileName_);
    if (now == 0) {
        log("Unable to retrieve time stamp of file: " + fileName_ + " when committing changes. " +
            "Commit operation aborted.");
        warn("Commit aborted. Unable to retrieve time stamp of file: " + fileName_);
        return;
    }
    // Only a later stamp raises the question. A successful commit reads the header again and with
    // it the new time, so the dialog's own write does not raise it at the next commit.
    if (now > rec_.FileDate) {
        const QString text =
            "The file " + fileName_ + " has a time stamp later than it was when the edit began. " +
            "Original: " + platform::DateTimeToStr(rec_.FileDate) + " Now: " + platform::DateTimeToStr(now);
        log(text);
        if (platform::TimedMessageDlg(text + "\r\n" + "Commit anyway?", platform::MsgDlgType::mtConfirmation,
                                      platform::mbYesNo, 0, platform::mrNone, this, 0) != platform::mrYes) {
            log(QStringLiteral("User canceled commit operation."));
            return;
        }
        log(QStringLiteral("User confirmed commit over newer-dated file."));
    }

    // 3. The edit copy, each field written only where the dialog differs from the header.
    formats::TKubFileRec edit = rec_;
    // h and x refer to the copy, not to rec_: a commit given up halfway must not alter the loaded
    // values, which the next attempt compares with again.
    formats::TKubMainHeader& h = edit.Header;
    formats::TKubHeaderExt& x = edit.HeaderExt;
    // One character less than the field is taken, so with a width of 16 at most 15 characters are
    // stored.
    const auto putField = [](std::uint8_t* p, int width, const QString& text) {
        // Terminated within the field.
        formats::putText(p, width, text.left(width - 1));
    };
    if (DescriptionEdit->text() != disp_.Description)
        putField(h.data() + kubhdr::Description, kubhdr::DescriptionLen, DescriptionEdit->text());
    if (AgencyEdit->text() != disp_.Agency.trimmed())
        putField(h.data() + kubhdr::Agency, kubhdr::AgencyLen, AgencyEdit->text());
    if (LogLengthEdit->text() != disp_.LogLength)
        putField(h.data() + kubhdr::LogLength, kubhdr::LogLengthLen, LogLengthEdit->text());
    if (OwnerSpin->value() != h[kubhdr::OwnerNode])
        h[kubhdr::OwnerNode] = std::uint8_t(OwnerSpin->value());
    // Compared in the header's own form, as 16-bit words, so a date that converts to the stored
    // word is not written.
    const std::uint16_t startWord = TKubHeaderClass::fDateToWord(StartDateEdit->date());
    const std::uint16_t endWord = TKubHeaderClass::fDateToWord(EndDateEdit->date());
    if (startWord != formats::getLE(h.data() + kubhdr::StartDay, 2))
        formats::putLE(h.data() + kubhdr::StartDay, 2, startWord);
    if (endWord != formats::getLE(h.data() + kubhdr::EndDay, 2))
        formats::putLE(h.data() + kubhdr::EndDay, 2, endWord);

    const char kind = char(std::toupper(static_cast<unsigned char>(rec_.Kind)));
    if (kind != 'C')
        applyDistribution(h);

    const bool v14 = TKubHeaderClass::fIsVersion14(h);
    if (kind == 'C' || kind == 'S') {
        // An aux mark shown with the same text as the length, at the very end of the cart, is not
        // written; the header keeps its mark.
        if (AuxMarkEdit->text() != LengthEdit->text() &&
            auxBlocks != formats::getLE(h.data() + kubhdr::AuxMark, 4))
            formats::putLE(h.data() + kubhdr::AuxMark, 4, auxBlocks);
        if (lengthBlocks != formats::getLE(h.data() + kubhdr::Blocks, 4))
            formats::putLE(h.data() + kubhdr::Blocks, 4, lengthBlocks);
        // Row 4 gives 6 - 4 = +2 dB. An unmoved row leaves the stored gain byte exactly as it was.
        const int analog = AnalogTrimCombo->currentIndex(), digital = DigitalTrimCombo->currentIndex();
        if (analog >= 0 && analog != analogIndexLoaded_)
            h[kubhdr::AnalogGain] = TKubHeaderClass::fDBToLevel(trimTop - analog);
        if (digital >= 0 && digital != digitalIndexLoaded_)
            h[kubhdr::DigitalGain] = TKubHeaderClass::fDBToLevel(trimTop - digital);
        // The revision rises with each commit of a C or S cart, even if no other field changed. It
        // is one byte wide, so 255 is followed by 0.
        h[kubhdr::Revision] = std::uint8_t(h[kubhdr::Revision] + 1);
        if (v14) {
            const std::pair<QLineEdit*, int> times[] = {{IntroEdit, kubext::Intro},
                                                        {OutroEdit, kubext::Outro},
                                                        {HookStartEdit, kubext::HookStart},
                                                        {HookEndEdit, kubext::HookEnd},
                                                        {FadeStartEdit, kubext::FadeStart}};
            for (const auto& [e, offset] : times) {
                // Returning from inside the loop writes nothing to the file, since the earlier
                // times went into the copy only.
                if (!checkTimeEdit(e))
                    return;
                if (e->text() == timeInfo(e)->original)
                    continue;
                const auto ms = std::uint32_t(TKubHeaderClass::fTimeToMs(timeOfText(e->text())));
                if (ms != formats::getLE(x.data() + offset, 4))
                    formats::putLE(x.data() + offset, 4, ms);
            }
        }
    }
    if (v14) {
        // Each row holds the edited text, the text from the header, the offset in the extension
        // and the field width. These texts are compared for multi-cut carts too, unlike the times
        // above.
        const std::tuple<QString, QString, int, int> texts[] = {
            {ArtistEdit->text(), disp_.Artist, kubext::Artist, kubext::TextLen},
            {AlbumEdit->text(), disp_.Album, kubext::Album, kubext::TextLen},
            {OutCueEdit->text(), disp_.OutCue, kubext::OutCue, kubext::TextLen},
            {CategoryEdit->text(), disp_.Category, kubext::Category, kubext::ShortTextLen},
            {SpotIdEdit->text(), disp_.SpotId, kubext::SpotId, kubext::ShortTextLen},
            {PreLinkEdit->text(), disp_.PreLinkCart, kubext::PreLink, kubext::LinkLen},
            {PostLinkEdit->text(), disp_.PostLinkCart, kubext::PostLink, kubext::LinkLen},
            {TagTextEdit->toPlainText(), disp_.TagText, kubext::Tag, kubext::TagLen},
        };
        for (const auto& [text, shown, offset, width] : texts)
            if (text != shown)
                formats::putText(x.data() + offset, width, text);
    }

    // 7. Written in place, over a file that still holds its whole header.
    QString message;
    bool ok = false;
    // QFileInfo reports a size of 0 for a file that is gone, so a cart deleted since the time
    // check ends here as well, and the write does not start.
    if (QFileInfo(fileName_).size() < formats::KubHeaderSize)
        message = "File " + fileName_ + " is shorter than its " + QString::number(formats::KubHeaderSize) +
                  " header bytes.";
    else
        ok = TKubHeaderClass::fWriteHeaderDirect(edit, message);
    // tag_ and rec_ are not touched on failure, so the user can deal with the cause and commit
    // again from the open dialog.
    if (!ok) {
        log("Cart change direct commit failed with error: " + message);
        warn("Cart change direct commit failed with error: " + QStringLiteral("\r\n") + message);
        return;
    }
    log("Commit success, direct write. (" + CartLabel->text() + ")" + " Msg: " + message);
    inform(CartLabel->text() + " updated.");
    // pvShowKubRecord takes this as the sign of a commit. It is not cleared here, so a later
    // failed attempt in the same dialog still ends as Committed.
    tag_ = 1;
    // The next commit compares with what is now in the file, and with its new time.
    formats::TKubFileRec reread;
    if (TKubHeaderClass::fReadFileHeader(fileName_, reread)) {
        rec_ = reread;
        TKubHeaderClass::fHeaderToDisplay(rec_, disp_);
        // The trim rows now stand for what the file holds, so they become the loaded rows;
        // otherwise a gain changed once would be written again at each later commit.
        analogIndexLoaded_ = AnalogTrimCombo->currentIndex();
        digitalIndexLoaded_ = DigitalTrimCombo->currentIndex();
        RevisionValue->setText(QString::number(disp_.Revision));
    }
}

TKubRecordResult pvShowKubRecord(QWidget* owner, const QString& fileName, bool allowEdit,
                                 std::function<void(const QString& line)> logWriter) {
    // Unreadable is returned before the dialog appears. The result of exec is ignored, because the
    // way of closing says nothing about commits: Committed means that at least one write
    // succeeded. allowEdit sets the title and the Commit button.
    TfrmKubRecord dialog(owner);
    dialog.LogWriter = std::move(logWriter);
    dialog.setCommitEnabled(allowEdit);
    dialog.setWindowTitle(allowEdit ? QStringLiteral("View/Edit Cart Properties")
                                    : QStringLiteral("View Cart Properties"));
    dialog.SingleCartMode = true;
    dialog.DirectWrite = true;
    if (!dialog.fLoadKubRecord(fileName, true))
        return TKubRecordResult::Unreadable;
    dialog.exec();
    return dialog.tag() == 1 ? TKubRecordResult::Committed : TKubRecordResult::Closed;
}

} // namespace admin
