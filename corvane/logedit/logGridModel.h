#pragma once
// TLogGridModel: the table model of one log grid (today's or tomorrow's). It holds no data of its
// own: it reads the day's log array directly, one model row per log item (model row r shows
// record r + 1; the information record 0 is the headings row, the horizontal header), in the 15
// logical columns of logRowCache.h. Before the cells of a row are read the record is decoded once
// into the row cache; the cache is dropped at every paint of the grid and at every refresh, so a
// row is decoded once per paint. Texts come through the display role (the Air OK column through
// the check-state role), colours and bold through the background, foreground and font roles.
//
// A grid without a log, or with only its information record, shows one empty row. A disabled
// grid shows nothing. Main thread only.

#include "corvane/logedit/logRowCache.h"

#include <QAbstractTableModel>
#include <QFont>

#include <vector>

namespace logedit {

class TLogSession;
class TLogWindow;

class TLogGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TLogGridModel(TLogDay day, TLogArrays& arrays, TLogSession& session, TLogWindow& window,
                  QObject* parent = nullptr);

    TLogDay day() const { return day_; }
    formats::TRiboLogArray* log() const { return arrays_.log(day_); }

    // The record a model row shows, and the model row of a record.
    static int recordOfRow(int row) { return row + 1; }
    static int rowOfRecord(int index) { return index - 1; }
    QModelIndex indexOfRecord(int recordIndex, int column) const {
        return index(rowOfRecord(recordIndex), column);
    }

    bool gridEnabled() const { return enabled_; }
    void setGridEnabled(bool enabled);
    // The focused record (-1 none): its row keeps the grid's own colours.
    int activeRecord() const { return activeRecord_; }
    void setActiveRecord(int recordIndex);
    // The grid's font, made bold where a row asks for it; [Colors] LogFontBold for carts.
    void setBaseFont(const QFont& font);
    void setLogFontBold(bool bold);
    bool logFontBold() const { return logFontBold_; }

    // The log was replaced, or records were added or removed: the rows are counted again.
    void beginLogChange() { beginResetModel(); }
    void endLogChange();
    void logChanged();
    // Records changed in place: the cache is dropped and the grid repaints them.
    void recordsChanged(int firstIndex, int lastIndex);
    // Repaints every row (after the session's marks, the inventory or the colours changed).
    void refresh();
    // Drops the row cache; the grid calls it before each paint.
    void invalidateRowCache() { ++generation_; }

    // The decoded row of a record (decoded now unless the cache holds it).
    const TLogRowCache& row(int recordIndex) const;
    // The text and the colours of a record's cell, as the grid shows them.
    QString cellText(int recordIndex, int column) const;
    TCellAttributes cellAttributes(int recordIndex, int column) const;
    // How many times a row was decoded (tests: once per row and paint).
    int decodeCount() const { return decodes_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void gridEnabledChanged(bool enabled);

private:
public:
    // The column map: display column i shows the record field map[i]; -1 is an empty text
    // column. Without a map (or beyond it) a column shows its own field.
    const std::vector<int>& columnMap() const { return map_; }
    void setColumnMap(std::vector<int> map);
    int fieldOfColumn(int column) const;
    // The heading of a display column (empty: the field's own heading).
    void setColumnCaption(int column, const QString& caption);
    QString columnCaption(int column) const;

private:
    std::vector<int> map_;
    std::vector<QString> captions_;
    // The record decoded, or null when the row shows nothing (disabled, past the last record).
    const TLogRowCache* decoded(int recordIndex) const;

    TLogDay day_;
    TLogArrays& arrays_;
    TLogSession& session_;
    TLogWindow& window_;
    bool enabled_ = false;
    int activeRecord_ = -1;
    QFont baseFont_;
    bool logFontBold_ = false;
    mutable TLogRowCache cache_;
    mutable unsigned cacheGeneration_ = 0;
    mutable unsigned generation_ = 1;
    mutable int decodes_ = 0;
};

} // namespace logedit
