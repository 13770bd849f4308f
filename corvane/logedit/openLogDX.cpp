/*
 * Lets the user pick a station and a day, and marks on a calendar the days for which the station's
 * folder holds a log. Choosing a station scans its folder into one shared list, which the cell
 * painter, the day lookup and the scan information all read. The first scan is started by a
 * message the dialog posts to itself on its first show; until that is handled, station changes
 * start no scan. The station columns and public options therefore have to be set before the first
 * show. A separate helper asks for a file to open, with patterns that ignore letter case.
 */
#include "corvane/logedit/openLogDX.h"

#include "common/settings/generalDataSet.h"
#include "common/settings/stations.h"
#include "common/ui/dxBusy.h"
#include "corvane/logedit/logFileNames.h"
#include "corvane/logedit/mainLogs.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>

namespace logedit {

namespace {

QDate qDateOf(platform::TDateTime date) {
    return platform::toQDateTime(date).date();
}

// The check-mark picture of the picker's image.
QPixmap makeCheckPicture() {
    QPixmap p(12, 12);
    // A new pixmap has undefined contents, so it must be cleared before the antialiased strokes
    // are blended onto it.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2));
    painter.drawLine(2, 6, 5, 9);
    painter.drawLine(5, 9, 10, 2);
    return p;
}

// A wildcard pattern whose letters match either case ("S?.LOG" -> "[Ss]?.[Ll][Oo][Gg]").
QString caseBlindPattern(const QString& pattern) {
    QString r;
    for (QChar c : pattern) {
        // Only characters with two distinct cases become a bracket pair; digits, dots and the
        // wildcards pass through, so "A1*.LOG" gives "[Aa]1*.[Ll][Oo][Gg]".
        if (c.isLetter() && c.toLower() != c.toUpper())
            r += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            r += c;
    }
    return r;
}

} // namespace

std::vector<TLogScanObject> scanLogFolder(const QString& folder, const QString& stationCode) {
    std::vector<TLogScanObject> found;
    // Each question mark takes exactly one character: with the code KX, 123456KX.LOG matches and
    // 1234567KX.LOG does not.
    const QString pattern = QString::asprintf("??????%s.LOG", qPrintable(stationCode));
    QDir dir(folder);
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    // Without QDir::CaseSensitive the patterns match names of either case. The companions are
    // looked up in one listing of the folder's ".MOD" files, not one folder search per log.
    const QStringList names = dir.entryList(QStringList{pattern}, filters, QDir::Name);
    QSet<QString> companions;
    for (const QString& mod : dir.entryList(QStringList{QStringLiteral("*.MOD")}, filters))
        companions.insert(mod.toUpper());
    found.reserve(size_t(names.size()));
    for (const QString& name : names) {
        TLogScanObject o;
        o.FileName = dir.filePath(name);
        // A log whose name holds no date stays in the result with LogDate 0, so it is counted and
        // listed but never matched to a calendar day.
        if (!fLogDateFromFileName(name, o.LogDate))
            o.LogDate = 0;
        // The set holds bare upper-case names, so the companion's name is cut to its last part and
        // upper-cased before the lookup.
        o.HasCompanion = companions.contains(QFileInfo(fModFileName(name)).fileName().toUpper());
        found.push_back(o);
    }
    // The sort is stable, so logs of the same date keep the name order of the directory listing,
    // and foundOn returns the first of them.
    std::stable_sort(found.begin(), found.end(),
                     [](const TLogScanObject& a, const TLogScanObject& b) { return a.LogDate > b.LogDate; });
    return found;
}

// ---- the information list

TfrmListBoxDlgDX::TfrmListBoxDlgDX(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TfrmListBoxDlgDX"));
    setWindowTitle(QStringLiteral("Information"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    layout->addWidget(list_, 1);
    panel_ = new QWidget(this);
    panel_->setFixedHeight(40);
    layout->addWidget(panel_);
    ok_ = new QPushButton(QStringLiteral("&OK"), panel_);
    ok_->resize(75, 25);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // The panel has no layout to place its button; the filter watches the panel's resizes and
    // re-centres the button after each one.
    panel_->installEventFilter(this);
    resize(380, 320);
}

void TfrmListBoxDlgDX::BottomPanelResize() {
    // Integer division rounds down: in a panel 360 wide and 40 high, the 75 by 25 button goes to
    // (142, 7).
    ok_->move((panel_->width() - ok_->width()) / 2, (panel_->height() - ok_->height()) / 2);
}

bool TfrmListBoxDlgDX::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Resize)
        BottomPanelResize();
    return QDialog::eventFilter(watched, event);
}

// ---- the calendar

TLogCalendar::TLogCalendar(TfrmOpenLogDX& picker, QWidget* parent)
    : QCalendarWidget(parent), picker_(picker) {
    setObjectName(QStringLiteral("LogCalendar"));
    setGridVisible(true);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
}

// Draws one day in layers: border, face, day number, then the log marks. The same painter serves
// other cells too, so the save and restore pair keeps this cell's pen and font from leaking into
// them.
void TLogCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    painter->save();
    const QColor face = palette().color(QPalette::Button);
    painter->setPen(face);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so the right and bottom edges are pulled in to stay inside the cell.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    // The grid also shows days of the neighbouring months; they get a flat fill and no log marks,
    // even if a log was found for them.
    const bool inMonth = date.month() == monthShown() && date.year() == yearShown();
    if (inMonth) {
        QStyleOptionButton option;
        option.rect = inner;
        option.palette = palette();
        option.state =
            QStyle::State_Enabled | (date == selectedDate() ? QStyle::State_Sunken : QStyle::State_Raised);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, painter, this);
    } else {
        // The fourth colour of the calendar's set: the neighbouring months' days.
        painter->fillRect(inner, palette().color(QPalette::Midlight));
    }
    painter->setPen(Qt::black);
    painter->drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QString::number(date.day()));
    if (inMonth) {
        if (const TLogScanObject* log = picker_.foundOn(date)) {
            QFont bold = painter->font();
            bold.setBold(true);
            // The mark uses 70 percent of the day number's size but at least 5 points: 10 becomes
            // 7, while 6 would give 4.2 and becomes 5. A font sized in pixels reports -1 and also
            // ends at 5.
            bold.setPointSizeF(std::max(5.0, bold.pointSizeF() * 0.7));
            painter->setFont(bold);
            painter->setPen(QColor(0, 128, 0));
            painter->drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignHCenter | Qt::AlignBottom,
                              QStringLiteral("LOG"));
            if (log->HasCompanion) {
                painter->setPen(Qt::red);
                painter->drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignRight | Qt::AlignVCenter,
                                  QStringLiteral("MOD"));
            }
            painter->drawPixmap(rect.left() + 4, rect.top() + 7, picker_.checkPicture());
            bold.setBold(false);
            painter->setFont(bold);
        }
    }
    painter->restore();
}

// ---- the picker

TfrmOpenLogDX::TfrmOpenLogDX(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TfrmOpenLogDX"));
    setWindowTitle(QStringLiteral("Select Station and Log Date"));
    check_ = makeCheckPicture();
    auto* layout = new QVBoxLayout(this);
    auto* stationBox = new QGroupBox(QStringLiteral(" Select Station "), this);
    auto* stationLayout = new QHBoxLayout(stationBox);
    combo_ = new QComboBox(stationBox);
    combo_->setObjectName(QStringLiteral("StationCombo"));
    stationLayout->addWidget(combo_, 1);
    layout->addWidget(stationBox);
    auto* dateBox = new QGroupBox(QStringLiteral(" Select Date "), this);
    auto* dateLayout = new QVBoxLayout(dateBox);
    // The picker is still being built here; the calendar's constructor only stores the reference
    // and must not call back through it.
    calendar_ = new TLogCalendar(*this, dateBox);
    dateLayout->addWidget(calendar_);
    layout->addWidget(dateBox, 1);
    auto* buttons = new QHBoxLayout;
    checkImage_ = new QLabel(this);
    checkImage_->setObjectName(QStringLiteral("ImgChk"));
    checkImage_->setPixmap(check_);
    scanInfo_ = new QLabel(this);
    scanInfo_->setObjectName(QStringLiteral("ImgScanInfo"));
    scanInfo_->setText(QStringLiteral("?"));
    scanInfo_->setToolTip(QStringLiteral("Double-Click for Log Search Info"));
    // QLabel has no double-click signal, so the event filter picks that event up.
    scanInfo_->installEventFilter(this);
    // Stays hidden until showEvent applies ShowScanInfo, which the caller can set only after
    // construction.
    scanInfo_->hide();
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(checkImage_);
    buttons->addWidget(scanInfo_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This also fires while fillStations changes the box; stationChanged sorts those calls out by
    // its flags.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { stationChanged(); });
    // The calendar emits this for a double click and for Enter. The option is tested when the
    // signal arrives, so it may be set after construction.
    connect(calendar_, &QCalendarWidget::activated, this, [this] {
        if (AllowDoubleClick)
            accept();
    });
}

TfrmOpenLogDX::~TfrmOpenLogDX() = default;

// Only the pointer is kept, and each scan reads the folder and number through it, so the data set
// has to outlive the use of the dialog.
void TfrmOpenLogDX::pSetStationColumns(settings::TGeneralDataSet* stations, int guid, int name, int id,
                                       int number, int logFolder, int useInventory, int inventoryFile) {
    stations_ = stations;
    cGuid_ = guid;
    cName_ = name;
    cId_ = id;
    cNumber_ = number;
    cFolder_ = logFolder;
    cUseInv_ = useInventory;
    cInvFile_ = inventoryFile;
}

int TfrmOpenLogDX::selectedStation() const {
    // fillStations adds one item per record in record order, so the box index is also the record
    // index.
    return combo_->currentIndex();
}

platform::TDateTime TfrmOpenLogDX::selectedDate() const {
    return platform::fromQDateTime(calendar_->selectedDate().startOfDay());
}

const TLogScanObject* TfrmOpenLogDX::foundOn(QDate date) const {
    // Zero marks a name without a date and must not be converted to a day. The returned pointer
    // refers to an element of found_ and is invalid once the next scan replaces the list.
    for (const TLogScanObject& o : found_)
        if (o.LogDate != 0 && qDateOf(o.LogDate) == date)
            return &o;
    return nullptr;
}

QString TfrmOpenLogDX::stationText(int column) const {
    const settings::TGeneralDataRecord* r =
        stations_ ? stations_->GetRecord(combo_->currentIndex()) : nullptr;
    return r ? r->text(column) : QString();
}

void TfrmOpenLogDX::fillStations() {
    // While this is false, stationChanged ignores the index changes caused by clearing, filling
    // and selecting below.
    filled_ = false;
    if (stations_ && stations_->Count() > 0) {
        combo_->clear();
        for (int i = 0; i < stations_->Count(); ++i) {
            const settings::TGeneralDataRecord* r = stations_->GetRecord(i);
            combo_->addItem(r->text(cName_) + " ( " + r->text(cId_) + " )");
        }
    }
    // The first station is the default. The initial GUID replaces it only if the record found has
    // the same whole GUID, ignoring case; otherwise the first one stays selected.
    int select = combo_->count() > 0 ? 0 : -1;
    if (!InitialStationGUID.isEmpty() && stations_) {
        const int found = stations_->FindText(InitialStationGUID, false, cGuid_, 0, false);
        if (found >= 0 &&
            stations_->GetRecord(found)->text(cGuid_).compare(InitialStationGUID, Qt::CaseInsensitive) == 0)
            select = found;
    }
    combo_->setCurrentIndex(select);
    filled_ = true;
}

void TfrmOpenLogDX::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show keeps the station, date and found logs of the previous one.
    if (!firstShowing_)
        return;
    scanInfo_->setVisible(ShowScanInfo);
    calendar_->setSelectedDate(qDateOf(platform::Date()));
    fillStations();
    // Posted instead of called, so the show event finishes before the scan starts.
    platform::postMessage(this, platform::msg::WM_CV_STARTUP);
}

void TfrmOpenLogDX::customEvent(QEvent* event) {
    if (event->type() != platform::PostedMessage::eventType())
        return;
    if (static_cast<platform::PostedMessage*>(event)->msg() != platform::msg::WM_CV_STARTUP)
        return;
    // Lets the dialog paint itself before the scan occupies the main thread.
    QCoreApplication::processEvents();
    if (combo_->currentIndex() >= 0)
        scanFolder();
    // Cleared only after the scan, because scanFolder tests it: a first scan that finds nothing
    // shows no warning, a later one does.
    firstShowing_ = false;
}

void TfrmOpenLogDX::stationChanged() {
    if (firstShowing_ || !filled_)
        return;
    // The list is closed and pending events are run first, so the drop-down does not stay on the
    // screen during the scan.
    combo_->hidePopup();
    QCoreApplication::processEvents();
    scanFolder();
}

void TfrmOpenLogDX::scanFolder() {
    TBusyCursor cursor;
    {
        // The inner block ends the busy window's life before the warning below can open; the busy
        // cursor lasts until the method returns.
        ui::TfrmdxBusy busy(this);
        busy.SetMessage(QStringLiteral("Scanning Files"),
                        QStringLiteral("... Searching for matching documents ..."));
        busy.show();
        QCoreApplication::processEvents();
        found_.clear();
        const QString folder = platform::fromStoredPath(stationText(cFolder_));
        const QString code = settings::fStationNoToCode(stationText(cNumber_));
        found_ = scanLogFolder(folder, code);
    }
    // clang-format off
    static const char* const kNoFiles =
        "No %s files were found for %s.\r\nIf %s files are on a network drive, make sure you are logged in.";
    // clang-format on
    if (found_.empty() && !firstShowing_)
        platform::MessageDlg(QString::asprintf(kNoFiles, "log", qPrintable(combo_->currentText()), "log"),
                             platform::MsgDlgType::mtWarning, platform::mbOK);
    // The calendar does not notice changes to found_, so its cells have to be told to redraw with
    // the new marks.
    calendar_->repaintDays();
}

// OK, Enter and an accepted double click all end here, so this one check covers them. Returning
// without the base call keeps the dialog open; Cancel passes even with no station.
void TfrmOpenLogDX::done(int result) {
    if (result == QDialog::Accepted && combo_->currentIndex() < 0) {
        platform::MessageDlg(QStringLiteral("You must select a station."),
                             platform::MsgDlgType::mtInformation, platform::mbOK);
        combo_->setFocus();
        return;
    }
    QDialog::done(result);
}

// Builds four heading lines and then one per log in found_ order, so two logs give six lines. The
// folder is shown as stored, without the path conversion that scanFolder applies.
QStringList TfrmOpenLogDX::scanInfoLines() const {
    QStringList lines;
    lines << QString::number(found_.size()) + " log files for " + combo_->currentText();
    lines << "Source Folder: " + stationText(cFolder_);
    lines << QStringLiteral("Date\tMod File") << QStringLiteral("----\t--------");
    for (const TLogScanObject& o : found_)
        lines << platform::FormatDateTime(QStringLiteral("mm/dd/yyyy"), o.LogDate) + "\t" +
                     (o.HasCompanion ? QStringLiteral("Yes") : QStringLiteral("---"));
    return lines;
}

void TfrmOpenLogDX::showScanInfo() {
    if (combo_->currentIndex() < 0) {
        platform::MessageDlg(QStringLiteral("You must select a station."),
                             platform::MsgDlgType::mtInformation, platform::mbOK);
        return;
    }
    TfrmListBoxDlgDX list(this);
    {
        // The block restores the normal cursor before the modal list opens.
        TBusyCursor cursor;
        list.list()->addItems(scanInfoLines());
    }
    list.exec();
}

bool TfrmOpenLogDX::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scanInfo_ && event->type() == QEvent::MouseButtonDblClick) {
        showScanInfo();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the open-file dialog

QString fileOpenDialog(const QString& title, const QString& filters, int filterIndex, QWidget* owner) {
    // The patterns match names of either case, as on the station's Windows folders.
    QStringList parts = filters.split('|');
    // Names and patterns alternate, so the odd positions are the patterns: in "Logs|*.LOG|All|*"
    // only "*.LOG" and "*" are passed through, and the names keep their spelling.
    for (int i = 1; i < parts.size(); i += 2)
        parts[i] = caseBlindPattern(parts[i]);
    platform::FileRequest request;
    request.kind = platform::FileRequestKind::Open;
    request.title = title;
    request.filter = parts.join('|');
    request.filterIndex = filterIndex;
    request.owner = owner;
    return platform::dialogs().chooseFile(request) ? request.fileName : QString();
}

} // namespace logedit
