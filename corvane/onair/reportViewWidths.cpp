// Column widths of the named views of a report view.

#include "corvane/onair/reportViewWidths.h"

#include "common/settings/iniEditor.h"

#include <QHeaderView>

namespace onair {

// The number of columns comes from currentWidths, not from the file: with five widths, keys 0 to 4
// are read for each view. Views missing from the list are dropped from the map.
void TReportViewWidths::load(const settings::TIniEditor& ini, const QString& prefix, const QStringList& views,
                             const QList<int>& currentWidths) {
    widths_.clear();
    for (const QString& view : views) {
        QList<int> w;
        for (int i = 0; i < currentWidths.size(); ++i)
            w << ini.ReadInt(prefix + '.' + view, QString::number(i), currentWidths[i]);
        widths_[view] = w;
    }
}

void TReportViewWidths::save(settings::TIniEditor& ini, const QString& prefix) const {
    for (const auto& [view, w] : widths_)
        for (int i = 0; i < w.size(); ++i)
            ini.WriteInt(prefix + '.' + view, QString::number(i), w[i]);
}

// An unknown view gives an empty list, which applyWidths takes as nothing to change.
QList<int> TReportViewWidths::widths(const QString& view) const {
    const auto it = widths_.find(view);
    return it == widths_.end() ? QList<int>() : it->second;
}

void TReportViewWidths::setWidths(const QString& view, const QList<int>& widths) {
    widths_[view] = widths;
}

QList<int> TReportViewWidths::headerWidths(const QHeaderView* header) {
    QList<int> w;
    for (int i = 0; i < header->count(); ++i)
        w << header->sectionSize(i);
    return w;
}

// headerWidths records a hidden column as 0, and skipping 0 here keeps such a column from being
// resized to nothing. Surplus widths or columns are ignored.
void TReportViewWidths::applyWidths(QHeaderView* header, const QList<int>& widths) {
    for (int i = 0; i < widths.size() && i < header->count(); ++i)
        if (widths[i] > 0)
            header->resizeSection(i, widths[i]);
}

} // namespace onair
