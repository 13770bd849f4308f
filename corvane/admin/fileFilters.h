#pragma once
// File-dialog filters as the station's dialogs describe them ("Text Files (*.TXT)|*.TXT|All
// Files (*.*)|*.*": descriptions and patterns by turns) in the form the Qt dialogs take.

#include <QString>
#include <QStringList>

namespace admin {

inline QString dialogFilter(const QString& described) {
    const QStringList parts = described.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i < parts.size(); i += 2)
        filters << parts[i];
    return filters.join(QStringLiteral(";;"));
}

} // namespace admin
