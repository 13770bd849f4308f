#pragma once
// The task list of an action (the Data field of an Actions row): one line per task in running
// order, lines ended by a carriage return and a line feed, each line "name : info = id" with the
// task's TaskName, TaskInfo and TaskID. The identity is the text after the line's last "=" (a
// task's information text may itself hold an "="); the text before it is for display.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace database {

// Format("%s : %s = %s", name, info, id).
QString TaskListLine(const QString& taskName, const QString& taskInfo, int taskID);
// The task identity of a line: the decimal number after its last "=", blanks trimmed. False for
// a line without "=" or without a number there.
bool TaskLineID(const QString& line, int& taskID);
// The part of a line before its last "=" (the whole line when there is none).
QString TaskLineName(const QString& line);

// The lines of a stored task list (station text; a last line without an end counts; an empty
// list has no lines).
QStringList taskListFromData(const QByteArray& data);
// The stored form: every line followed by a carriage return and a line feed.
QByteArray taskListToData(const QStringList& lines);

} // namespace database
