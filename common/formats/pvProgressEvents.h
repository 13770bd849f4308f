#pragma once
// The progress events that the file components raise while they load, save or repair. An unset
// handler is skipped.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace formats {

// Begin: the percent done (0), whether the operation saves, and the file or log name.
using TProgressBeginEvent =
    std::function<void(QObject* sender, int percent, bool saving, const QString& name)>;
using TProgressEvent = std::function<void(QObject* sender, int percent)>;
using TProgressEndEvent = std::function<void(QObject* sender, int percent, bool success)>;
// The lines that a load could not take.
using TLoadSaveErrorEvent = std::function<void(QObject* sender, const QStringList& list)>;

} // namespace formats
