/*
 * Builds and takes apart the text lines of an action's task list, and converts the list to and
 * from its stored bytes in the station's text encoding.
 */
#include "common/database/taskList.h"

#include "platform/textcodec.h"

namespace database {

QString TaskListLine(const QString& taskName, const QString& taskInfo, int taskID) {
    return taskName + " : " + taskInfo + " = " + QString::number(taskID);
}

bool TaskLineID(const QString& line, int& taskID) {
    int eq = line.lastIndexOf('=');
    if (eq < 0)
        return false;
    // The caller's taskID is written only on success.
    bool ok = false;
    int id = line.mid(eq + 1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    taskID = id;
    return true;
}

QString TaskLineName(const QString& line) {
    int eq = line.lastIndexOf('=');
    // The blank before the "=" stays: "News : x = 12" gives "News : x ".
    return eq < 0 ? line : line.left(eq);
}

QStringList taskListFromData(const QByteArray& data) {
    QString text = platform::fromStationText(data);
    QStringList lines;
    int start = 0;
    while (start < text.size()) {
        int end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines << text.mid(start, end - start);
        // A pair of carriage return and line feed is one line end, either alone is too. Empty
        // lines between ends are kept.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            end += 2;
        else if (end < text.size())
            end += 1;
        start = end;
    }
    return lines;
}

QByteArray taskListToData(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += platform::toStationText(line);
        out += "\r\n";
    }
    return out;
}

} // namespace database
