/*
 * Carries the column layout of the two log grids between the ini file and the live widgets, and
 * sets their font, row height and hour labels. A layout is split in two: the model holds which
 * field a column shows and its caption, the view holds width and hidden flag, so the methods that
 * load, save or swap columns touch both. Loading builds a complete map locally and hands it to the
 * model in one step; saving reads the same values back from model and view. Each method that needs
 * settings opens its own ini object, so no settings are kept between calls.
 */
#include "corvane/logedit/columnMaps.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "corvane/logedit/logGridModel.h"
#include "corvane/logedit/logGridView.h"
#include "corvane/logedit/logPages.h"
#include "corvane/logedit/mainLogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>

namespace logedit {

namespace {

const QString kSource = QStringLiteral("pLoadColumnMap");

// Joins prefix and display column, so key("CN", 3) is "CN3". Loading and saving both build their
// key names here and therefore agree on them.
QString key(const char* prefix, int i) {
    return QLatin1String(prefix) + QString::number(i);
}

} // namespace

QString hourLabelText(const formats::TRiboLogArray* log, int topRecord, const QString& current) {
    // A log of a single record counts as empty here. A topRecord of -1 is what
    // OvcLogTableTopLeftCellChanged passes when the grid has no row at its top edge.
    if (!log || log->size() <= 1 || topRecord < 0 || topRecord >= int(log->size()))
        return {};
    const formats::TRiboLogRec& r = (*log)[size_t(topRecord)];
    bool ok = false;
    // Only the first two characters are read: a time starting "13" gives 13 and ends as "1 pm",
    // one starting "07" gives "7 am".
    const int hour = QString::fromLatin1(r.LogTime.data(), 2).toInt(&ok);
    if (!ok)
        return current;
    // A number that is no hour, such as 24, clears the label, while unreadable characters above
    // keep the old text.
    if (hour < 0 || hour > 23)
        return {};
    if (hour == 0)
        return QStringLiteral("12 am");
    if (hour < 12)
        return QString::number(hour) + " am";
    if (hour == 12)
        return QStringLiteral("12 Noon");
    return QString::number(hour - 12) + " pm";
}

// The two branches meet without a jump: 16 and 17 both give 23, 18 gives 24.
int logRowHeight(int textHeight) {
    return textHeight > 16 ? textHeight + 6 : 23;
}

TColumnMaps::TColumnMaps(TMainLogs& logs, TLogPages& pages) : logs_(logs), pages_(pages) {}

QString TColumnMaps::section(TLogDay day) const {
    return day == TLogDay::Today ? QStringLiteral("MainTableColMap") : QStringLiteral("TomorrowTableColMap");
}

// The stored layout is used only if its Count equals the model's column count. Otherwise the model
// gets the identity map and the grid's widths, hidden flags and captions stay as they are.
void TColumnMaps::pLoadColumnMap(TLogDay day) {
    TLogGridView* grid = pages_.grid(day);
    TLogGridModel& model = logs_.gridModel(day);
    const int columns = model.columnCount();
    std::vector<int> map(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        map[size_t(i)] = i;
    settings::TpvMemIniFile ini(settings::fGetIniFileName());
    const QString s = section(day);
    const int count = ini.ReadInteger(s, QStringLiteral("Count"), 0);
    // A missing Count reads as 0 and is passed over silently, since a layout that was never saved
    // is no error.
    if (count != 0 && count != columns)
        eventlog::pLogEvent(kSource,
                            "[" + s + "] Count " + QString::number(count) + " is not the grid's " +
                                QString::number(columns) + " columns; the designed columns are used.",
                            eventlog::llNormal);
    if (count == 0 || count != columns) {
        model.setColumnMap(map);
        return;
    }
    QHeaderView* header = grid->horizontalHeader();
    // setColumnWidth and setColumnHidden make the header emit a signal for each changed section.
    // Blocking them keeps listeners from acting on a half-applied layout.
    header->blockSignals(true);
    for (int i = 0; i < columns; ++i) {
        // -1 is both the default and a legal value, so a missing key gives an empty column. With
        // 10 columns, -1 to 9 pass, while 10 is logged and becomes -1.
        int field = ini.ReadInteger(s, key("CN", i), -1);
        if (field < -1 || field >= columns) {
            eventlog::pLogEvent(kSource,
                                "[" + s + "] CN" + QString::number(i) + "=" + QString::number(field) +
                                    " names no field; the column shows none.",
                                eventlog::llNormal);
            field = -1;
        }
        map[size_t(i)] = field;
        // The column's present width is the default, so a missing key changes nothing. Zero is
        // accepted; only negative numbers are refused.
        int width = ini.ReadInteger(s, key("CW", i), grid->columnWidth(i));
        if (width < 0) {
            eventlog::pLogEvent(kSource,
                                "[" + s + "] CW" + QString::number(i) + "=" + QString::number(width) +
                                    " is no width; the column keeps its own.",
                                eventlog::llNormal);
            width = grid->columnWidth(i);
        }
        grid->setColumnWidth(i, width);
        bool hidden = ini.ReadBool(s, key("CH", i), grid->isColumnHidden(i));
        // The leading columns are shown even if the ini file marks them hidden.
        if (i < firstHideable(day))
            hidden = false;
        grid->setColumnHidden(i, hidden);
        model.setColumnCaption(i, ini.ReadString(s, key("CC", i), QString()));
    }
    header->blockSignals(false);
    // The map goes in last and whole, so the model never works with a partly read one.
    model.setColumnMap(map);
}

// Writes the same keys that pLoadColumnMap reads, for both days, with Count taken from the model
// so that the next load accepts the section. A failed UpdateFile is only logged; the grids keep
// their layout.
void TColumnMaps::pSaveColumnMaps() {
    settings::TpvMemIniFile ini(settings::fGetIniFileName());
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        TLogGridView* grid = pages_.grid(day);
        TLogGridModel& model = logs_.gridModel(day);
        const QString s = section(day);
        const int columns = model.columnCount();
        ini.WriteInteger(s, QStringLiteral("Count"), columns);
        for (int i = 0; i < columns; ++i) {
            ini.WriteInteger(s, key("CN", i), model.fieldOfColumn(i));
            ini.WriteString(s, key("CC", i), model.columnCaption(i));
            ini.WriteInteger(s, key("CW", i), grid->columnWidth(i));
            ini.WriteBool(s, key("CH", i), grid->isColumnHidden(i));
        }
    }
    if (!ini.UpdateFile())
        eventlog::pLogEvent(QStringLiteral("pSaveColumnMaps"),
                            QStringLiteral("The column maps could not be saved."), eventlog::llNormal);
}

// The exchange is made in the model's map: {0,1,2,3} with columns 1 and 3 becomes {0,3,2,1}. Equal
// or out-of-range columns change nothing.
void TColumnMaps::OvcLogTableColumnsChanged(TLogDay day, int column1, int column2) {
    TLogGridModel& model = logs_.gridModel(day);
    const int columns = model.columnCount();
    if (column1 < 0 || column2 < 0 || column1 >= columns || column2 >= columns || column1 == column2)
        return;
    std::vector<int> map(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        map[size_t(i)] = model.fieldOfColumn(i);
    std::swap(map[size_t(column1)], map[size_t(column2)]);
    // The heading, width and hidden flag move with the field.
    TLogGridView* grid = pages_.grid(day);
    // Captions and widths of both columns are read before either is set, because the first
    // assignment would overwrite the value that the second one needs.
    const QString c1 = model.columnCaption(column1), c2 = model.columnCaption(column2);
    const int w1 = grid->columnWidth(column1), w2 = grid->columnWidth(column2);
    model.setColumnMap(map);
    model.setColumnCaption(column1, c2);
    model.setColumnCaption(column2, c1);
    grid->setColumnWidth(column1, w2);
    grid->setColumnWidth(column2, w1);
}

void TColumnMaps::mnuSetLogColumnVisibilityClick(TLogDay day) {
    if (!chooseLogColumns)
        return;
    TLogGridView* grid = pages_.grid(day);
    TLogGridModel& model = logs_.gridModel(day);
    std::vector<TLogColumnItem> items;
    // Items are added in column order, so an item's index is its column number when the answer is
    // applied below.
    for (int i = 0; i < model.columnCount(); ++i)
        items.push_back({model.columnCaption(i), !grid->isColumnHidden(i), i >= firstHideable(day)});
    if (!chooseLogColumns(QStringLiteral("Select Log Columns"), QStringLiteral("Checked items are displayed"),
                          items))
        return;
    // The callback may change the length of the list, so the loop stops at the shorter of the two
    // counts.
    for (int i = 0; i < model.columnCount() && i < int(items.size()); ++i) {
        model.setColumnCaption(i, items[size_t(i)].caption);
        // A fixed leading column takes its new caption but keeps its visibility, whatever its item
        // says.
        if (i >= firstHideable(day))
            grid->setColumnHidden(i, !items[size_t(i)].visible);
    }
    grid->viewport()->update();
}

void TColumnMaps::mnuMakeAllLogColumnsVisibleClick(TLogDay day) {
    TLogGridView* grid = pages_.grid(day);
    for (int i = 0; i < logs_.gridModel(day).columnCount(); ++i)
        grid->setColumnHidden(i, false);
}

void TColumnMaps::pSetLogFonts() {
    settings::TpvMemIniFile ini(settings::fGetIniFileName());
    QFont font(
        ini.ReadString(QStringLiteral("Colors"), QStringLiteral("LogFontName"), QStringLiteral("Arial")),
        ini.ReadInteger(QStringLiteral("Colors"), QStringLiteral("LogFontSize"), 10));
    const bool bold = ini.ReadBool(QStringLiteral("Colors"), QStringLiteral("LogFontBold"), false);
    font.setBold(bold);
    const int height = logRowHeight(settings::fGetFontTextHeight(font, 17));
    for (TLogDay day : {TLogDay::Today, TLogDay::Tomorrow}) {
        TLogGridView* grid = pages_.grid(day);
        // Updates are off while font, model and row height change, so the grid is not drawn with a
        // mixture of old and new.
        grid->setUpdatesEnabled(false);
        grid->setFont(font);
        logs_.gridModel(day).setBaseFont(font);
        logs_.gridModel(day).setLogFontBold(bold);
        grid->verticalHeader()->setDefaultSectionSize(height);
        grid->setUpdatesEnabled(true);
    }
}

void TColumnMaps::OvcLogTableTopLeftCellChanged(TLogDay day) {
    QLabel* label =
        day == TLogDay::Today ? pages_.hourLabel(TLogDay::Today) : pages_.hourLabel(TLogDay::Tomorrow);
    // rowAt(0) is the row at the viewport's top edge, or -1 if there is none; -1 is passed on and
    // empties the label.
    const int row = pages_.grid(day)->rowAt(0);
    const int top = row < 0 ? -1 : TLogGridModel::recordOfRow(row);
    label->setText(hourLabelText(logs_.arrays().log(day), top, label->text()));
}

int TColumnMaps::hourFontSize() const {
    return pages_.hourList()->font().pointSize();
}

void TColumnMaps::setHourFontSize(int points) {
    // The font is copied, changed and set again, so its family and weight survive the new size.
    QFont f = pages_.hourList()->font();
    f.setPointSize(points);
    pages_.hourList()->setFont(f);
}

void TColumnMaps::pumnuMakeHourTotalsTextLargerClick() {
    // At 16 points or more nothing changes and nothing is logged.
    if (hourFontSize() >= 16)
        return;
    setHourFontSize(hourFontSize() + 1);
    eventlog::pLogEvent(QStringLiteral("Corvane 2"),
                        QStringLiteral("Font size in Hour Totals increased 2 points."), eventlog::llHigh);
}

void TColumnMaps::pumnuMakeHourTotalsTextSmallerClick() {
    if (hourFontSize() <= 8)
        return;
    setHourFontSize(hourFontSize() - 1);
    eventlog::pLogEvent(QStringLiteral("Corvane 2"),
                        QStringLiteral("Font size in Hour Totals decreased 2 points."), eventlog::llHigh);
}

void TColumnMaps::pumnuHourTotalsResetClick() {
    setHourFontSize(8);
}

} // namespace logedit
