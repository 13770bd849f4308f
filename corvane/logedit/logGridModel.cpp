/*
 * Presents one day's log to a grid view as a table, one row per record, without copying the log.
 * Most cell queries pass through decoded(), which refuses records that can't be shown, and then
 * row(), which decodes a record once and keeps it while the view asks for its other columns and
 * roles. Because of that cache, whoever changes the log or a setting that affects its display has
 * to report it here, through logChanged(), recordsChanged() or refresh(), or old text stays on
 * screen. Columns pass through an optional map from shown position to log field.
 */
#include "corvane/logedit/logGridModel.h"

#include "corvane/logedit/logSession.h"
#include "corvane/logedit/logWindow.h"

namespace logedit {

TLogGridModel::TLogGridModel(TLogDay day, TLogArrays& arrays, TLogSession& session, TLogWindow& window,
                             QObject* parent)
    : QAbstractTableModel(parent), day_(day), arrays_(arrays), session_(session), window_(window) {}

// Disabling leaves the row count as it is, but decoded() then yields nothing and flags() makes the
// cells inert, so the views have to ask for everything again.
void TLogGridModel::setGridEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    refresh();
    emit gridEnabledChanged(enabled);
}

void TLogGridModel::setActiveRecord(int recordIndex) {
    if (recordIndex == activeRecord_)
        return;
    const int old = activeRecord_;
    activeRecord_ = recordIndex;
    // Both rows need repainting, as cellAttributes() withholds colours from the active one only.
    // The old or new index may be -1 for none, or lie past the end of the log, and is then
    // skipped.
    for (int r : {old, recordIndex})
        if (r >= 1 && rowOfRecord(r) < rowCount())
            emit dataChanged(indexOfRecord(r, 0), indexOfRecord(r, LogColumnCount - 1));
}

void TLogGridModel::setBaseFont(const QFont& font) {
    baseFont_ = font;
    refresh();
}

void TLogGridModel::setLogFontBold(bool bold) {
    logFontBold_ = bold;
    refresh();
}

// Closes the reset that beginLogChange() opens, so the two must be called as a pair with the log
// replaced between them. The active record is cleared without a signal of its own, since the reset
// makes views read everything anew.
void TLogGridModel::endLogChange() {
    invalidateRowCache();
    activeRecord_ = -1; // the view forgets its current row with the old log
    endResetModel();
}

void TLogGridModel::logChanged() {
    beginLogChange();
    endLogChange();
}

// Only for records changed in place: it announces new contents, not added or removed rows. The
// range is cut to the existing rows, and nothing is sent when none of it remains.
void TLogGridModel::recordsChanged(int firstIndex, int lastIndex) {
    invalidateRowCache();
    const int rows = rowCount();
    const int first = std::max(0, rowOfRecord(firstIndex));
    const int last = std::min(rows - 1, rowOfRecord(lastIndex));
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, LogColumnCount - 1));
}

void TLogGridModel::refresh() {
    invalidateRowCache();
    // rowCount() is at least 1, so the last index is valid even for an empty log.
    emit dataChanged(index(0, 0), index(rowCount() - 1, LogColumnCount - 1));
}

const TLogRowCache& TLogGridModel::row(int recordIndex) const {
    // The index alone is not enough, since the same record may have changed since it was decoded;
    // the generation must match too. The returned reference is to the single cached row, so asking
    // for another record overwrites what it shows.
    if (cache_.index != recordIndex || cacheGeneration_ != generation_) {
        // The cache always stands for the last row asked for.
        formats::TRiboLogArray* l = log();
        TLogRowContext ctx;
        ctx.day = day_;
        ctx.session = &session_;
        ctx.window = &window_;
        ctx.lengths = {arrays_.inventory(), session_.useInventoryLengths()};
        ctx.logFontBold = logFontBold_;
        if (l) {
            decodeLogRow(cache_, *l, recordIndex, ctx);
        } else {
            // Start from a blank row so that nothing of the previously decoded record shows
            // through.
            cache_ = TLogRowCache();
            cache_.index = recordIndex;
        }
        cacheGeneration_ = generation_;
        ++decodes_;
    }
    return cache_;
}

// The gate for cell contents: null while the grid is disabled, for record 0 and below, and past
// the end of the log. Callers turn null into an empty cell.
const TLogRowCache* TLogGridModel::decoded(int recordIndex) const {
    if (!enabled_ || recordIndex < 1 || recordIndex >= arrays_.count(day_))
        return nullptr;
    return &row(recordIndex);
}

QString TLogGridModel::cellText(int recordIndex, int column) const {
    const TLogRowCache* c = decoded(recordIndex);
    return c ? logedit::cellText(*c, column, session_.spotTimesDisplay()) : QString();
}

TCellAttributes TLogGridModel::cellAttributes(int recordIndex, int column) const {
    const TLogRowCache* c = decoded(recordIndex);
    // The focused row keeps the grid's own colours.
    if (!c || recordIndex == activeRecord_)
        return {};
    return logedit::cellAttributes(*c, column);
}

int TLogGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // Record 0 is counted but not shown, so a count of 11 gives 10 rows. An empty log still has
    // one row, which stays blank because decoded() finds no valid record for it.
    return std::max(1, arrays_.count(day_) - 1);
}

int TLogGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : LogColumnCount;
}

QVariant TLogGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int rec = recordOfRow(index.row());
    const int column = fieldOfColumn(index.column());
    // A negative entry in the column map leaves that column empty.
    if (column < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // This column is drawn as a check box, so it gives no text.
        if (column == lcAirOK)
            return {};
        const TLogRowCache* c = decoded(rec);
        if (!c)
            return {};
        const QString text = logedit::cellText(*c, column, session_.spotTimesDisplay());
        // Hands out the decoded ID itself in place of its text; a row whose ID text is empty stays
        // empty.
        if (column == lcRecID && !text.isEmpty())
            return c->recordId;
        return text;
    }
    case Qt::CheckStateRole: {
        if (column != lcAirOK)
            return {};
        const TLogRowCache* c = decoded(rec);
        if (!c || c->kind == 0 || c->kind == 'I')
            return {};
        // Any value other than 0 or 1 shows as the partly checked state.
        return c->aired == 0 ? Qt::Unchecked : c->aired == 1 ? Qt::Checked : Qt::PartiallyChecked;
    }
    case Qt::TextAlignmentRole:
        if (column == lcRecID)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        const TCellAttributes a = cellAttributes(rec, column);
        // Without attributes of its own, as on the active row, the cell falls back to the view's
        // colours and font.
        if (!a.set)
            return {};
        if (role == Qt::BackgroundRole)
            return a.back;
        if (role == Qt::ForegroundRole)
            return a.text;
        QFont f = baseFont_;
        f.setBold(a.bold);
        return f;
    }
    default:
        return {};
    }
}

QVariant TLogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return columnCaption(section);
    return recordOfRow(section);
}

Qt::ItemFlags TLogGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !enabled_)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TLogGridModel::setColumnMap(std::vector<int> map) {
    map_ = std::move(map);
    refresh();
}

int TLogGridModel::fieldOfColumn(int column) const {
    // Positions beyond the map keep their own number: with a map of {3, -1}, column 0 shows field
    // 3, column 1 is blank and column 2 still shows field 2.
    return column >= 0 && column < int(map_.size()) ? map_[size_t(column)] : column;
}

void TLogGridModel::setColumnCaption(int column, const QString& caption) {
    if (column < 0 || column >= LogColumnCount)
        return;
    // The list stays empty until a first caption is set, then grows to full size with null
    // entries, which columnCaption() takes as not set.
    if (captions_.size() < size_t(LogColumnCount))
        captions_.resize(size_t(LogColumnCount));
    captions_[size_t(column)] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TLogGridModel::columnCaption(int column) const {
    // Set captions belong to the shown position, not to the mapped field. A null caption brings
    // back the field's standard heading, while an empty one that is not null leaves the heading
    // blank.
    if (column >= 0 && column < int(captions_.size()) && !captions_[size_t(column)].isNull())
        return captions_[size_t(column)];
    const int f = fieldOfColumn(column);
    return f < 0 ? QString() : logColumnHeading(f);
}

} // namespace logedit
