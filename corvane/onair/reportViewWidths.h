#pragma once
// The column widths of a report view with named views (the inventory's AllCarts, ExpCarts,
// FutCarts and UserCarts): each view keeps its own widths, in the section prefix + "." + view
// name, one key per column numbered from 0.

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

class QHeaderView;

namespace settings {
class TIniEditor;
}

namespace onair {

class TReportViewWidths {
public:
    // Reads every view's widths; a missing key keeps the width given for that column.
    void load(const settings::TIniEditor& ini, const QString& prefix, const QStringList& views,
              const QList<int>& currentWidths);
    // Writes every view's widths.
    void save(settings::TIniEditor& ini, const QString& prefix) const;
    QList<int> widths(const QString& view) const;
    void setWidths(const QString& view, const QList<int>& widths);

    // The header's section widths, and setting them.
    static QList<int> headerWidths(const QHeaderView* header);
    static void applyWidths(QHeaderView* header, const QList<int>& widths);

private:
    std::map<QString, QList<int>> widths_;
};

} // namespace onair
